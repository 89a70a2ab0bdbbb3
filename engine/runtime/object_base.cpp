// Object base, object slot table and object pool.
#include "engine/runtime/object_base.h"

#include <cstdlib>
#include <cstring>

#include "engine/runtime/gc_context.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_pool.h"

namespace {

constexpr int32_t kInitialSlotTableCapacity = 128;
// New maps start at this capacity, and FreeVarMap compares against it to tell whether a map ever
// grew.
constexpr int32_t kVariableMapCapacity = 8;
// Emptied variable maps kept for the next objects: objects come and go by
// the thousand (a collection releases whole structures at once), and a map
// from the heap and back cost more than the object itself. As many are kept
// as this, plus one for every object waiting in the object pool (which keeps
// every released object), so that a structure released whole is made again
// from the pools alone. Only maps that never grew are kept: a reused map
// must place its entries (and so list them) as a new one would.
constexpr int32_t kMapPoolSize = 1024;

// One process-wide instance holds the slot table, the released objects and the emptied maps. An
// object is either listed in the table or waiting in the pool, because Release unlists it before
// pooling it and Alloc registers it again.
struct ObjectBaseState {
    ObjectSlotTableState slotTable{nullptr, 0, 0, 0};
    // Released objects kept for reuse, linked through m_PoolNext.
    ZKObjectBase* poolHead = nullptr;
    int32_t poolCount = 0;
    CVariableMap** maps = nullptr;
    int32_t mapCount = 0;
    int32_t mapCapacity = 0;
    // At exit only the slot array and the kept maps are freed; objects still
    // listed or pooled are not released.
    ~ObjectBaseState() {
        MemoryManager::Free(slotTable.entries);
        slotTable = ObjectSlotTableState{nullptr, 0, 0, 0};
        while (mapCount > 0) delete maps[--mapCount];
        MemoryManager::Free(maps);
        maps = nullptr;
        mapCapacity = 0;
    }
};
ObjectBaseState g_objects;

void RegisterObject(ZKObjectBase* o) {
    ObjectSlotTableState& t = g_objects.slotTable;
    if (t.capacity == 0 || t.liveCount >= t.capacity) {
        // Grows by half: 128 entries become 192, then 288.
        const int32_t capacity = t.capacity == 0 ? kInitialSlotTableCapacity : t.capacity * 3 / 2;
        t.entries = static_cast<ZKObjectBase**>(MemoryManager::Realloc(
            t.entries, sizeof(ZKObjectBase*) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        // A null entry means free, so the added tail must be cleared before the search below reads
        // it. Going from 128 to 192 clears the 64 entries from index 128 on.
        std::memset(static_cast<void*>(t.entries + t.capacity), 0,
                    sizeof(ZKObjectBase*) * static_cast<size_t>(capacity - t.capacity));
        t.capacity = capacity;
    }
    o->m_SlotTableIndex = -1;
    // Visits each entry at most once, starting at the hint and wrapping to 0: with a capacity of
    // 128 and a hint of 127 the order is 127, 0, 1 and so on. The growth above leaves liveCount
    // below capacity, so there is a free entry to find.
    for (int32_t n = 0, i = t.hint; n < t.capacity; ++n, i = (i + 1 == t.capacity) ? 0 : i + 1) {
        if (!t.entries[i]) {
            t.entries[i] = o;
            t.hint = i;
            o->m_SlotTableIndex = i;
            break;
        }
    }
    ++t.liveCount;
}

void UnregisterObject(ZKObjectBase* o) {
    ObjectSlotTableState& t = g_objects.slotTable;
    const int32_t i = o->m_SlotTableIndex;
    // Makes a second call harmless: the destructor also comes here for objects that Release has
    // already unlisted. Comparing the entry with o protects another object that has since taken
    // the same index.
    if (i < 0 || i >= t.capacity || t.entries[i] != o) return;
    t.entries[i] = nullptr;
    if (i < t.hint) t.hint = i;
    --t.liveCount;
}

void SetCellKinds(RValue* cells, int32_t count, uint32_t kind) {
    for (int32_t i = 0; i < count; ++i) cells[i].kind = kind;
}

// Grows o's slot array to n zero-filled cells (the number 0).
void GrowSlotArray(ZKObjectBase* o, int32_t n) {
    o->m_Slots = static_cast<RValue*>(MemoryManager::Realloc(
        o->m_Slots, sizeof(RValue) * static_cast<size_t>(n), __FILE__, __LINE__));
    // m_SlotCapacity must still be the old cell count here, so callers update it only afterwards.
    // Growing from 4 to 10 cells clears the 6 cells from index 4.
    std::memset(static_cast<void*>(o->m_Slots + o->m_SlotCapacity), 0,
                sizeof(RValue) * static_cast<size_t>(n - o->m_SlotCapacity));
}

// Whether the map pool takes one more map, growing its list when it must.
bool KeepsAnotherMap() {
    // The limit follows the object pool: with 24 objects pooled, up to 1048 maps are kept. Taking
    // an object from the pool lowers the limit but does not trim maps already kept.
    if (g_objects.mapCount >= kMapPoolSize + g_objects.poolCount) return false;
    if (g_objects.mapCount == g_objects.mapCapacity) {
        const int32_t capacity = g_objects.mapCapacity ? 2 * g_objects.mapCapacity : kMapPoolSize;
        auto* grown = static_cast<CVariableMap**>(MemoryManager::Realloc(
            g_objects.maps, sizeof(CVariableMap*) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        // On failure the old list and its capacity stay in use, and the caller deletes its map
        // instead.
        if (!grown) return false;
        g_objects.maps = grown;
        g_objects.mapCapacity = capacity;
    }
    return true;
}

// Releases every cell of a variable map, gives the cells back to the value
// pool and keeps the emptied map, or deletes it.
void FreeVarMap(CVariableMap* map) {
    if (!map) return;
    ValuePool& pool = GetValuePool();
    CVariableMap::Entry* entries = map->Entries();
    // Entries with hash 0 are empty. The cells go back to the value pool here, so the map holds
    // stale pointers until its keys are deleted or the map itself is.
    for (int32_t i = 0; i < map->Capacity(); ++i) {
        if (entries[i].hash == 0) continue;
        entries[i].value->ReleaseAndClear();
        pool.FreeCell(entries[i].value);
    }
    if (map->Capacity() == kVariableMapCapacity && KeepsAnotherMap()) {
        // The keys are gathered before the first Delete, so the walk over the entries does not
        // depend on what Delete does to them. A map of 8 entries cannot hold more than 8 keys,
        // which bounds the array.
        int32_t keys[kVariableMapCapacity];
        int32_t n = 0;
        for (int32_t i = 0; i < kVariableMapCapacity; ++i)
            if (entries[i].hash != 0) keys[n++] = entries[i].key;
        for (int32_t i = 0; i < n; ++i) map->Delete(keys[i]);
        g_objects.maps[g_objects.mapCount++] = map;
        return;
    }
    delete map;
}

// A kept map is already empty and has the starting capacity, so callers can treat it like a new
// one.
CVariableMap* NewVarMap() {
    if (g_objects.mapCount > 0) return g_objects.maps[--g_objects.mapCount];
    return new CVariableMap(kVariableMapCapacity);
}

}  // namespace

// The reference stays good, but a registration that grows the table may move the entries array, so
// do not hold on to that pointer while objects are being made.
const ObjectSlotTableState& ObjectSlotTable() {
    return g_objects.slotTable;
}

// Gives null both for an index outside the table and for a free entry.
ZKObjectBase* ObjectSlotTable_Get(int32_t index) {
    const ObjectSlotTableState& t = g_objects.slotTable;
    return (index >= 0 && index < t.capacity) ? t.entries[index] : nullptr;
}

ZKObjectBase::ZKObjectBase(int32_t slotCount, uint32_t initialKind) {
    InitFields(slotCount, initialKind);
    RegisterObject(this);
}

void ZKObjectBase::InitFields(int32_t slotCount, uint32_t initialKind) {
    m_SlotCount = slotCount > 0 ? slotCount : 0;
    // Counts as capacity although no array exists yet. A null m_Slots, not a zero capacity, is
    // what tells that the object keeps its variables in the map.
    m_SlotCapacity = m_SlotCount;
    m_Flags = OBJECT_FLAG_EXTENSIBLE;
    m_TextMark = 0;
    m_GCStamp = GC_Epoch();
    m_CreationEpoch = GC_Epoch();
    m_Generation = 0;
    m_ElementWrites = 0;
    m_SlotTableIndex = -1;
    m_ObjectKind = OBJECT_KIND_PLAIN;
    m_GetOwnPropertyHook = nullptr;
    m_InitialKind = initialKind;
}

ZKObjectBase::~ZKObjectBase() {
    FreeVariables();
    m_TraceContext = nullptr;
    m_TraceText = nullptr;
    m_Prototype = nullptr;
    m_SlotCount = 0;
    // An object deleted while still listed leaves no dangling entry.
    UnregisterObject(this);
}

// Runs from the destructor as well as from the release paths, so each pointer is cleared once
// freed and a second run finds nothing to do.
void ZKObjectBase::FreeVariables() {
    if (m_Slots) {
        // Walks the capacity rather than the count, so that cells beyond m_SlotCount are released
        // too.
        for (int32_t i = 0; i < m_SlotCapacity; ++i) m_Slots[i].ReleaseAndClear();
        MemoryManager::Free(m_Slots);
        m_Slots = nullptr;
    }
    m_SlotCapacity = 0;
    m_SlotCount = 0;
    FreeVarMap(m_VarMap);
    m_VarMap = nullptr;
    for (void*& handle : m_RegexHandles) {
        std::free(handle);
        handle = nullptr;
    }
}

ZKObjectBase* ZKObjectBase::Alloc(int32_t slotCount, uint32_t initialKind, bool makeSlotArray) {
    const int32_t n = slotCount > 0 ? slotCount : 0;
    ZKObjectBase* o;
    if (g_objects.poolHead) {
        o = g_objects.poolHead;
        g_objects.poolHead = o->m_PoolNext;
        o->m_PoolNext = nullptr;
        --g_objects.poolCount;
        // FreeVariables left the pooled object with no array and capacity 0, so for n above 0 this
        // makes the whole array. Without makeSlotArray only the number is recorded, as the
        // constructor does.
        if (o->m_SlotCapacity < n) {
            if (makeSlotArray) GrowSlotArray(o, n);
            o->m_SlotCapacity = n;
        }
        o->m_SlotCount = n;
        o->m_InitialKind = initialKind;
        o->m_ObjectKind = OBJECT_KIND_PLAIN;
        o->m_ElementWrites = 0;
        // The cells are zero-filled, and VALUE_UNDEFINED leaves them that way; other kinds are
        // written into each cell.
        if (initialKind != VALUE_UNDEFINED && o->m_Slots) SetCellKinds(o->m_Slots, n, initialKind);
        // A pooled object has to be listed again here, whereas the constructor in the other branch
        // registers by itself.
        RegisterObject(o);
    } else {
        o = new ZKObjectBase(n, initialKind);
    }
    // Reached with work to do only for a newly constructed object, since a pooled one got its
    // array above.
    if (makeSlotArray && !o->m_Slots && n > 0) {
        o->m_Slots = static_cast<RValue*>(MemoryManager::Alloc(
            sizeof(RValue) * static_cast<size_t>(n), __FILE__, __LINE__, true));
        o->m_SlotCapacity = n;
        if (initialKind != VALUE_UNDEFINED) SetCellKinds(o->m_Slots, n, initialKind);
    }
    o->m_Generation = 0;
    o->m_CreationEpoch = GC_Epoch();
    return o;
}

void ZKObjectBase::Release(ZKObjectBase* o) {
    // A negative index marks an object already released, which is what makes a second release do
    // nothing.
    if (!o || o->m_SlotTableIndex < 0) return;
    if (o->m_ObjectKind == OBJECT_KIND_INSTANCE) return;
    UnregisterObject(o);
    // Set before dispose runs below, so a Release of the same object from inside that method
    // returns at once instead of pooling it twice.
    o->m_SlotTableIndex = -1;
    // The pool hands its objects out again as plain ZKObjectBase objects, so a script reference,
    // which is a larger class, must not enter it.
    if (o->m_ObjectKind == OBJECT_KIND_SCRIPTREF) {
        delete o;
        return;
    }
    o->m_Generation = 0;
    // The method is called after the object has left the table but before its prototype and
    // variables are dropped, so it can still use them.
    if (o->m_ObjectKind == OBJECT_KIND_PLAIN && !o->m_Slots && GC_ReleaseDisposeOn()) {
        RValue result = RValue::Unset();
        ScriptObjects_CallMethod(o, "dispose", &result);
    }
    o->m_ClassName = nullptr;
    o->m_Prototype = nullptr;
    FreeContents(o);
    // The last object released is the first one reused. The object joins the pool only after its
    // contents are freed, since Alloc relies on finding it empty.
    o->m_PoolNext = g_objects.poolHead;
    o->m_ScopeParent = nullptr;
    g_objects.poolHead = o;
    ++g_objects.poolCount;
}

void ZKObjectBase::ReleaseInstanceContents(ZKObjectBase* o) {
    if (!o || o->m_SlotTableIndex < 0) return;
    UnregisterObject(o);
    // With the index at -1, a later Release or ReleaseInstanceContents returns early, and the
    // destructor finds nothing left to unlist.
    o->m_SlotTableIndex = -1;
    o->FreeVariables();
}

void ZKObjectBase::FreeContents(ZKObjectBase* o) {
    o->FreeVariables();
    o->m_ClassName = nullptr;
}

void ZKObjectBase::FreePool() {
    while (g_objects.poolHead) {
        ZKObjectBase* o = g_objects.poolHead;
        g_objects.poolHead = o->m_PoolNext;
        delete o;
    }
    // Without pooled objects the limit for maps falls back to kMapPoolSize: of 1500 kept maps, 476
    // are deleted.
    g_objects.poolCount = 0;
    while (g_objects.mapCount > kMapPoolSize) delete g_objects.maps[--g_objects.mapCount];
}

int32_t ZKObjectBase::PoolCount() {
    return g_objects.poolCount;
}

int32_t ZKObjectBase::MapPoolCount() {
    return g_objects.mapCount;
}

RValue* ZKObjectBase::GetOrCreateVar(int32_t slot) {
    // Goes to the variable map even when the object has a slot array; LocateSlot is the call that
    // chooses between the two.
    return FindOrAllocVar(slot);
}

RValue* ZKObjectBase::FindOrAllocVar(int32_t slot) {
    if (!m_VarMap) m_VarMap = NewVarMap();
    // The map stores pointers to cells, so a cell handed out keeps its address when the map grows.
    if (RValue** found = m_VarMap->Find(slot)) return *found;
    RValue* cell = GetValuePool().AllocCell();
    // Payload, flags and kind are all set, so nothing depends on what the pooled cell held before.
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = m_InitialKind;
    m_VarMap->Insert(slot, cell);
    return cell;
}

namespace {

// The cell of slot in o's slot array (grown when the slot lies beyond it) or
// in its variable map.
RValue* SlotCell(ZKObjectBase* o, int32_t slot) {
    // Object_FindSlot and Object_FindOrAddSlot give -1 when there is no slot, so name lookups can
    // pass their result straight in and get null back.
    if (slot < 0) return nullptr;
    if (!o->m_Slots) return o->FindOrAllocVar(slot);
    if (slot >= o->m_SlotCapacity) {
        // Grows to just fit: slot 9 with a capacity of 4 gives n = 10, and cells 4 to 9 receive
        // the initial kind. The capacity is updated last because both steps before it need the old
        // value.
        const int32_t n = slot + 1;
        GrowSlotArray(o, n);
        if (o->m_InitialKind != VALUE_UNDEFINED) {
            SetCellKinds(o->m_Slots + o->m_SlotCapacity, n - o->m_SlotCapacity, o->m_InitialKind);
        }
        o->m_SlotCapacity = n;
        if (o->m_SlotCount < n) o->m_SlotCount = n;
    }
    // This points into the array, so a later growth of the same object may leave it dangling. Use
    // the cell before locating a higher slot.
    return &o->m_Slots[slot];
}

}  // namespace

CVariableSlotHooks VariableSlots;

int32_t Object_FindSlot(ZKObjectBase* object, const char* name) {
    return VariableSlots.find ? VariableSlots.find(object, name) : -1;
}

int32_t Object_FindOrAddSlot(ZKObjectBase* object, const char* name) {
    return VariableSlots.findOrAdd ? VariableSlots.findOrAdd(object, name) : -1;
}

RValue* ZKObjectBase::LocateSlot(int32_t slot) {
    return SlotCell(this, slot);
}

RValue* ZKObjectBase::FindVarByName(const char* name) {
    // Null when the name has no slot. When it has one, the cell is made if absent, so a lookup can
    // add a variable cell to the object.
    return SlotCell(this, Object_FindSlot(this, name));
}

RValue* ZKObjectBase::GetOrCreateVarByName(const char* name) {
    return SlotCell(this, Object_FindOrAddSlot(this, name));
}

bool ZKObjectBase::HasVar(const char* name) {
    if (!m_VarMap) return false;
    const int32_t slot = Object_FindSlot(this, name);
    if (slot < 0) return false;
    // Asks the map directly instead of using SlotCell, so the test creates no cell. A cell that
    // exists but is VALUE_UNSET counts as absent.
    RValue** cell = m_VarMap->Find(slot);
    return cell && (*cell)->kind != VALUE_UNSET;
}

RValue* ZKObjectBase::PropertyCell(const char* name) {
    if (!IsExtensible()) return nullptr;
    RValue* cell = SlotCell(this, Object_FindOrAddSlot(this, name));
    // The old content goes before the caller writes payload, kind and flags, so a value that could
    // depend on this cell has to be secured before the call, as AddString does.
    if (cell) cell->ReleaseAndClear();
    return cell;
}

void ZKObjectBase::AddObject(const char* name, ZKObjectBase* value, uint32_t propertyFlags) {
    if (RValue* c = PropertyCell(name)) {
        c->pObj = value;
        c->kind = VALUE_OBJECT;
        c->flags = propertyFlags;
    }
}

void ZKObjectBase::AddBool(const char* name, bool value, uint32_t propertyFlags) {
    if (RValue* c = PropertyCell(name)) {
        c->val = value ? 1.0 : 0.0;
        c->kind = VALUE_BOOL;
        c->flags = propertyFlags;
    }
}

void ZKObjectBase::AddInt(const char* name, int32_t value, uint32_t propertyFlags) {
    // Stored as a real; a double holds each int32_t exactly. AddInt64 keeps its own kind instead.
    AddReal(name, static_cast<double>(value), propertyFlags);
}

void ZKObjectBase::AddReal(const char* name, double value, uint32_t propertyFlags) {
    if (RValue* c = PropertyCell(name)) {
        c->val = value;
        c->kind = VALUE_REAL;
        c->flags = propertyFlags;
    }
}

void ZKObjectBase::AddInt64(const char* name, int64_t value, uint32_t propertyFlags) {
    if (RValue* c = PropertyCell(name)) {
        c->v64 = value;
        c->kind = VALUE_INT64;
        c->flags = propertyFlags;
    }
}

void ZKObjectBase::AddString(const char* name, const char* value, uint32_t propertyFlags) {
    // The text may belong to the cell about to be released: copy it first.
    RValue text;
    MakeStringValue(&text, value);
    if (RValue* c = PropertyCell(name)) {
        c->pString = text.pString;
        c->kind = VALUE_STRING;
        c->flags = propertyFlags;
        // The cell has taken over the string, so the local lets go of it and the text is not
        // released twice.
        text.SetCleared();
    }
}

void ZKObjectBase::AddPtr(const char* name, void* value, uint32_t propertyFlags) {
    if (RValue* c = PropertyCell(name)) {
        c->ptr = value;
        c->kind = VALUE_PTR;
        c->flags = propertyFlags;
    }
}

void ZKObjectBase::AddNull(const char* name, uint32_t propertyFlags) {
    if (RValue* c = PropertyCell(name)) {
        c->kind = VALUE_NULL;
        c->flags = propertyFlags;
    }
}

void ZKObjectBase::AddValue(const char* name, const RValue* value, uint32_t propertyFlags) {
    if (!IsExtensible()) return;
    AddValueAt(Object_FindOrAddSlot(this, name), value, propertyFlags);
}

void ZKObjectBase::AddValueAt(int32_t slot, const RValue* value, uint32_t propertyFlags) {
    // Tested before the context is pushed, so this early return leaves push and pop balanced.
    if (!IsExtensible()) return;
    GCContext_Push(this);
    // The copy is taken first because value may point into this object: SlotCell can move the slot
    // array, and ReleaseAndClear can empty the very cell being read.
    const RValueBits held = RValue::TakeCopy(*value);
    RValue* c = SlotCell(this, slot);
    if (c) {
        c->ReleaseAndClear();
        c->PlaceCopy(held);
        c->flags = propertyFlags;
    } else {
        // No cell took the copy, as for slot -1, so it is given up here.
        RValue::DropCopy(held);
    }
    GCContext_Pop();
}

void ZKObjectBase::CopyVarMap(ZKObjectBase* target, ZKObjectBase* source) {
    // A source without a map leaves target as it was. Copying an object onto itself is skipped
    // too.
    if (!source->m_VarMap || target == source) return;
    auto* map = NewVarMap();
    ValuePool& pool = GetValuePool();
    const CVariableMap::Entry* entries = source->m_VarMap->Entries();
    for (int32_t i = 0; i < source->m_VarMap->Capacity(); ++i) {
        if (entries[i].hash == 0) continue;
        RValue* cell = pool.AllocCell();
        cell->PlaceCopy(RValue::TakeCopy(*entries[i].value));
        map->Insert(entries[i].key, cell);
    }
    // The old map goes only once the new one is filled. Its cells return to the value pool, so
    // pointers to target's former variables are stale from here on.
    FreeVarMap(target->m_VarMap);
    target->m_VarMap = map;
}

CScriptRef::CScriptRef(int32_t slotCount, uint32_t initialKind)
    : ZKObjectBase(slotCount, initialKind) {
    // The base constructor has marked and listed the object as plain. Release reads this kind to
    // delete the reference rather than pool it.
    m_ObjectKind = OBJECT_KIND_SCRIPTREF;
}
