// The object base of everything scripts can reference as an object (plain
// objects, instances, accessor pairs, script references), the process-wide
// object slot table and the pool of released plain objects.
//
// Variables live either in the slot array (index = slot) or in the variable
// map (slot -> a 16-byte cell from the value pool). Instances, the global
// object and locals objects have no slot array; the script object runtime's
// objects use one.
//
// Slot table: every live object has an entry; it starts with 128 entries and
// grows by 1.5x when full. A new object takes the first free entry at or
// after the free-entry hint (wrapping), which then becomes the hint; a
// released entry lowers the hint to its index.
#pragma once

#include <cstdint>

#include "engine/runtime/hash_map.h"
#include "engine/runtime/rvalue.h"

class CInstance;

// The root of the object classes; no data, no virtual functions.
class CInstanceBase {};

enum : int32_t {
    OBJECT_KIND_PLAIN = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,
    OBJECT_KIND_SCRIPTREF = 3,
};
// Object flags.
constexpr uint32_t OBJECT_FLAG_EXTENSIBLE = 1u;
constexpr uint32_t OBJECT_FLAG_DISPOSED = 2u;

using CVariableMap = CHashMap<int32_t, RValue*>;

class ZKObjectBase : public CInstanceBase {
public:
    // Constructs with n slots and the kind new variable cells receive, and
    // registers in the slot table.
    ZKObjectBase(int32_t slotCount, uint32_t initialKind);
    virtual ~ZKObjectBase();
    ZKObjectBase(const ZKObjectBase&) = delete;
    ZKObjectBase& operator=(const ZKObjectBase&) = delete;

    // The cell of a variable slot, made (with the initial kind) when absent.
    virtual RValue* GetOrCreateVar(int32_t slot);
    RValue* FindOrAllocVar(int32_t slot);
    // The cell of a slot: in the slot array (grown when the slot lies beyond
    // it) when the object has one, else in the variable map (made with the
    // initial kind when absent). Null for a negative slot.
    RValue* LocateSlot(int32_t slot);

    // A plain object, reused from the object pool when one is waiting.
    static ZKObjectBase* Alloc(int32_t slotCount, uint32_t initialKind, bool makeSlotArray);
    // Takes the object out of the slot table; script references are deleted,
    // plain objects emptied and pooled. Releasing twice does nothing, and
    // instances are left to their own deletion.
    static void Release(ZKObjectBase* object);
    static void FreeContents(ZKObjectBase* object);
    // The collector's release of an instance that nothing reaches: it leaves
    // the slot table and frees what it holds, but stays allocated, since its
    // room code owns and deletes it.
    static void ReleaseInstanceContents(ZKObjectBase* instance);
    // Frees every pooled object, and the kept variable maps past the few
    // kept without them.
    static void FreePool();
    static int32_t PoolCount();
    // Emptied variable maps kept for the next objects.
    static int32_t MapPoolCount();

    // Variables by name (names get slots from the variable-name table).
    RValue* FindVarByName(const char* name);
    RValue* GetOrCreateVarByName(const char* name);
    bool HasVar(const char* name);
    bool IsExtensible() const { return (m_Flags & OBJECT_FLAG_EXTENSIBLE) != 0; }

    // Named properties; each does nothing on a non-extensible object and
    // leaves the cell's flags equal to propertyFlags.
    void AddObject(const char* name, ZKObjectBase* value, uint32_t propertyFlags);
    void AddBool(const char* name, bool value, uint32_t propertyFlags);
    void AddInt(const char* name, int32_t value, uint32_t propertyFlags);
    void AddReal(const char* name, double value, uint32_t propertyFlags);
    void AddInt64(const char* name, int64_t value, uint32_t propertyFlags);
    void AddString(const char* name, const char* value, uint32_t propertyFlags);
    void AddPtr(const char* name, void* value, uint32_t propertyFlags);
    void AddNull(const char* name, uint32_t propertyFlags);
    void AddValue(const char* name, const RValue* value, uint32_t propertyFlags);
    // As AddValue, at a slot the caller has from the variable-name table.
    void AddValueAt(int32_t slot, const RValue* value, uint32_t propertyFlags);

    // Gives target a new map holding copies of every variable of source's map.
    static void CopyVarMap(ZKObjectBase* target, ZKObjectBase* source);

    RValue* m_Slots = nullptr;
    ZKObjectBase* m_PoolNext = nullptr;
    // The next object of a scope chain: a locals object's enclosing scope
    // (the closure scope of the function it runs); null ends the chain. The
    // collector reaches the parent through it.
    ZKObjectBase* m_ScopeParent = nullptr;
    void* m_TraceContext = nullptr;
    const char* m_TraceText = nullptr;
    ZKObjectBase* m_Prototype = nullptr;
    void* m_RegexHandles[2] = {nullptr, nullptr};  // released with free()
    int32_t m_SlotCount = 0;
    uint32_t m_Flags = OBJECT_FLAG_EXTENSIBLE;
    int32_t m_SlotCapacity = 0;
    uint32_t m_TextMark = 0;
    uint32_t m_GCStamp = 0;
    int32_t m_Generation = 0;
    uint32_t m_CreationEpoch = 0;
    // Element stores: the element writes so far, the budget the dense part
    // may grow against.
    uint32_t m_ElementWrites = 0;
    const char* m_ClassName = nullptr;
    int32_t m_SlotTableIndex = -1;
    int32_t m_ObjectKind = OBJECT_KIND_PLAIN;
    void* m_GetOwnPropertyHook = nullptr;
    void* m_DeletePropertyHook = nullptr;
    void* m_DefineOwnPropertyHook = nullptr;
    uint32_t m_InitialKind = VALUE_UNSET;
    CVariableMap* m_VarMap = nullptr;

protected:
    // The cell a named property is stored in, or null on a non-extensible
    // object; the old content is released.
    RValue* PropertyCell(const char* name);

private:
    void InitFields(int32_t slotCount, uint32_t initialKind);
    void FreeVariables();
};

// A built-in called through a script reference: (result, self, other,
// argument count, arguments).
using ScriptRefNative = void (*)(RValue& result, CInstance* self, CInstance* other, int argc,
                                 RValue* args);

// A callable script or method reference.
class CScriptRef : public ZKObjectBase {
public:
    CScriptRef(int32_t slotCount, uint32_t initialKind);
    ~CScriptRef() override = default;

    ScriptRefNative m_Builtin = nullptr;
    void* m_NativeMethod = nullptr;
    RValue m_Callable = RValue::Unset();
    RValue m_BoundSelf = RValue::Unset();
    void* m_RuntimeExtra[3] = {nullptr, nullptr, nullptr};
};

// How variable names become slots. The variable-name registry sits above the
// runtime (engine/script) and fills these in when it is installed at start-up;
// until then no name has a slot and new objects get none.
struct CVariableSlotHooks {
    // The name's slot in the object, or -1; nothing is added.
    int32_t (*find)(ZKObjectBase* object, const char* name) = nullptr;
    // As find, but a new name gets a slot.
    int32_t (*findOrAdd)(ZKObjectBase* object, const char* name) = nullptr;
    // Number of instance slots in use: the slot count of new plain objects
    // and instances.
    int32_t (*instanceCount)() = nullptr;
};
extern CVariableSlotHooks VariableSlots;

// The slot count new plain objects and instances are made with.
inline int32_t Object_NewSlotCount() {
    return VariableSlots.instanceCount ? VariableSlots.instanceCount() : 0;
}
// The name's slot through VariableSlots (-1 without the registry).
int32_t Object_FindSlot(ZKObjectBase* object, const char* name);
int32_t Object_FindOrAddSlot(ZKObjectBase* object, const char* name);

// The process-wide object slot table.
struct ObjectSlotTableState {
    ZKObjectBase** entries;
    int32_t capacity;
    int32_t liveCount;
    int32_t hint;
};
const ObjectSlotTableState& ObjectSlotTable();
ZKObjectBase* ObjectSlotTable_Get(int32_t index);
