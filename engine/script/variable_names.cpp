// Variable-name registries: global names, instance names and their map, the
// flat list of the older data format, and scripts' local names.
#include "engine/script/variable_names.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime/data_view.h"
#include "engine/runtime/hash_map.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/scripts.h"

namespace {

constexpr const char* kUnknownVariable = "<unknown variable>";
// A script's code entry is named after it with this prefix.
constexpr const char* kScriptCodePrefix = "vtl_Script_";
constexpr int32_t kNameArrayStep = 8;
constexpr int32_t kInstanceMapCapacity = 128;
// Key ids start above every id a code's variable reference can hold (28
// bits), so no code reads or writes an object's member by a key id.
constexpr int32_t kKeyIdBase = 1 << 28;

// A growable array of owned name copies. A store without a slot goes into the
// first empty item below the count, or at the end (the array doubling, at
// least by the step). Items are only ever emptied all at once, so every item
// below firstFree is known to hold a name: the search for the first empty
// one resumes there, and adding n names costs O(n) in all.
struct NameArray {
    char** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t firstFree = 0;
    // Name to the lowest slot holding it, keyed by the items' own copies;
    // made again on the next Find after a slot's name was replaced (its
    // key freed), kept up to date as names fill empty slots.
    CHashMap<const char*, int32_t>* index = nullptr;

    ~NameArray() { DropIndex(); }
    void DropIndex() {
        delete index;
        index = nullptr;
    }
    void BuildIndex() {
        index = new CHashMap<const char*, int32_t>(std::max(count, kNameArrayStep) * 2);
        for (int32_t i = 0; i < count; ++i) {
            if (items[i] && !index->Find(items[i])) index->InsertName(items[i], i);
        }
    }

    void FreeItems() {
        DropIndex();
        for (int32_t i = 0; i < count; ++i) MemoryManager::Free(items[i]);
        if (items) std::memset(static_cast<void*>(items), 0, sizeof(char*) * capacity);
        count = 0;
        firstFree = 0;
    }
    void Release() {
        FreeItems();
        MemoryManager::Free(items);
        items = nullptr;
        capacity = 0;
    }
    // Frees the items and makes the array exactly n items large.
    void Resize(int32_t n) {
        Release();
        if (n <= 0) return;
        items = static_cast<char**>(
            MemoryManager::Alloc(sizeof(char*) * static_cast<size_t>(n), __FILE__, __LINE__, true));
        if (items) capacity = n;
    }
    void Grow(int32_t n) {
        items = static_cast<char**>(MemoryManager::Realloc(
            items, sizeof(char*) * static_cast<size_t>(n), __FILE__, __LINE__));
        std::memset(static_cast<void*>(items + capacity), 0,
                    sizeof(char*) * static_cast<size_t>(n - capacity));
        capacity = n;
    }
    // Stores a copy at slot (0 <= slot < capacity).
    void Set(int32_t slot, const char* name) {
        if (items[slot]) DropIndex();
        MemoryManager::Free(items[slot]);
        items[slot] = DuplicateString(name);
        if (count < slot + 1) count = slot + 1;
        if (!index || !items[slot]) return;
        if (int32_t* found = index->Find(items[slot])) {
            if (*found > slot) *found = slot;
        } else {
            index->InsertName(items[slot], slot);
        }
    }
    int32_t Add(const char* name) {
        int32_t slot = firstFree;
        while (slot < count && items[slot]) ++slot;
        if (slot >= capacity) Grow(capacity + std::max(capacity, kNameArrayStep));
        Set(slot, name);
        firstFree = slot + 1;
        return slot;
    }
    // Lowest slot holding the name, or -1.
    int32_t Find(const char* name) {
        if (!name) return -1;
        if (!index) BuildIndex();
        const int32_t* found = index->Find(name);
        return found ? *found : -1;
    }
    const char* At(int32_t slot) const {
        return (slot >= 0 && slot < count) ? items[slot] : nullptr;
    }
};

// The instance map's keys: copies packed one after another into blocks of the
// memory manager, all given back with the map (the map never drops a key on
// its own). Keys copied one by one were freed in the map's slot order, which
// is their hash order: that left the small-block pool's free list shuffled,
// so each name registered after a release took a cold line on another page,
// and registering grew slower per name the more names there were.
class KeyStore {
public:
    KeyStore() = default;
    KeyStore(const KeyStore&) = delete;
    KeyStore& operator=(const KeyStore&) = delete;
    ~KeyStore() { FreeAll(); }

    // A copy of the text that stays until FreeAll, or null without memory.
    const char* Copy(const char* text) {
        const size_t bytes = std::strlen(text) + 1;
        char* copy = nullptr;
        if (bytes > kBlockBytes) {
            // A block of its own; the block being filled stays so.
            copy = NewBlock(bytes);
        } else {
            if (!m_fill || bytes > kBlockBytes - m_used) {
                m_fill = NewBlock(kBlockBytes);
                m_used = 0;
            }
            if (m_fill) {
                copy = m_fill + m_used;
                m_used += bytes;
            }
        }
        if (copy) std::memcpy(copy, text, bytes);
        return copy;
    }
    void FreeAll() {
        for (char* block : m_blocks) MemoryManager::Free(block);
        m_blocks.clear();
        m_fill = nullptr;
        m_used = 0;
    }

private:
    // The memory manager's large pool element: a block a pool hands out.
    static constexpr size_t kBlockBytes = 16384;

    char* NewBlock(size_t bytes) {
        auto* block = static_cast<char*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        if (block) m_blocks.push_back(block);
        return block;
    }

    std::vector<char*> m_blocks;
    char* m_fill = nullptr;  // the block keys are packed into
    size_t m_used = 0;       // its bytes taken
};

// The two ids of a name. instance: its slot in instances and in the global
// object, -1 while neither keeps it. object: the id every other object keeps
// it under, which is the instance slot for a name the game registered or one
// first added by name, and a key id for a name first met as a parsed key.
// Both stay fixed once given: objects already holding the name keep finding
// it.
struct NameIds {
    int32_t instance;
    int32_t object;
};

struct ScriptLocals {
    char* scriptName;
    int32_t count;
    char** names;

    const char* Name(int32_t index) const {
        return (index >= 0 && index < count && names[index]) ? names[index] : kUnknownVariable;
    }
};

struct Registries {
    NameArray globals;
    NameArray instances;
    // Every instance name and parsed key; keys are copies held by mapKeys.
    CHashMap<const char*, NameIds>* instanceMap = nullptr;
    KeyStore mapKeys;
    // The names of the key ids in order (mapKeys' copies).
    std::vector<const char*> keys;
    char** flat = nullptr;
    int32_t flatCount = 0;
    ScriptLocals* locals = nullptr;
    int32_t localsCount = 0;
    // Variable_NamesEpoch.
    uint32_t epoch = 0;

    Registries() {
        globals.Grow(kNameArrayStep);
        instances.Grow(kNameArrayStep);
        instanceMap = new CHashMap<const char*, NameIds>(kInstanceMapCapacity);
    }
    ~Registries() { FreeAll(); }

    void FreeMap() {
        keys.clear();
        keys.shrink_to_fit();
        delete instanceMap;
        instanceMap = nullptr;
        mapKeys.FreeAll();
    }
    void FreeFlat() {
        for (int32_t i = 0; i < flatCount; ++i) MemoryManager::Free(flat[i]);
        MemoryManager::Free(flat);
        flat = nullptr;
        flatCount = 0;
    }
    void FreeLocals() {
        for (int32_t i = 0; i < localsCount; ++i) {
            for (int32_t k = 0; k < locals[i].count; ++k) MemoryManager::Free(locals[i].names[k]);
            MemoryManager::Free(locals[i].names);
            MemoryManager::Free(locals[i].scriptName);
        }
        MemoryManager::Free(locals);
        locals = nullptr;
        localsCount = 0;
    }
    void FreeAll() {
        globals.Release();
        instances.Release();
        FreeMap();
        FreeFlat();
        FreeLocals();
    }
    const ScriptLocals* FindLocals(const char* scriptName) const {
        for (int32_t i = 0; i < localsCount; ++i) {
            if (locals[i].scriptName && std::strcmp(locals[i].scriptName, scriptName) == 0) return &locals[i];
        }
        return nullptr;
    }
    CHashMap<const char*, NameIds>& Map() {
        if (!instanceMap) instanceMap = new CHashMap<const char*, NameIds>(kInstanceMapCapacity);
        return *instanceMap;
    }
    // Enters the name with its slot, or gives an entry of that name the slot
    // (as its object id too, unless objects keep it under a key id).
    void MapName(const char* name, int32_t slot) {
        if (NameIds* found = Map().Find(name)) {
            found->instance = slot;
            if (found->object < kKeyIdBase) found->object = slot;
            return;
        }
        if (const char* key = mapKeys.Copy(name)) Map().InsertName(key, NameIds{slot, slot});
    }
};

Registries& Names() {
    static Registries registries;
    return registries;
}

bool IsInstanceScope(int32_t scope) {
    return scope == -1 || scope == -9 || scope == -11 || scope > VARIABLE_ID_USER_BASE;
}

bool UsesGlobalNames(ZKObjectBase* object) {
    return object && object == g_pGlobal && !ScriptObjects.on;
}

// Instances and the global object keep every variable under its instance
// slot (their saves and listings go by the instance names), and so do objects
// with a slot array, which a key id would grow to its size.
bool KeepsInstanceSlots(const ZKObjectBase* object) {
    return !object || object->m_ObjectKind == OBJECT_KIND_INSTANCE || object == g_pGlobal ||
           object->m_Slots;
}

}  // namespace

void InitVariableNames(int32_t globalCount, int32_t instanceCount, int32_t /*localCount*/) {
    Registries& r = Names();
    ++r.epoch;
    r.globals.Resize(globalCount);
    r.instances.Resize(instanceCount);
    r.FreeMap();
    r.Map();
}

int32_t AddVariableName(const char* name, int32_t scope, int32_t slot) {
    if (!name) return -1;
    Registries& r = Names();
    switch (scope) {
        case VARIABLE_SCOPE_INSTANCE:
            ++r.epoch;
            if (slot >= 0 && slot < r.instances.capacity) r.instances.Set(slot, name);
            r.MapName(name, slot);
            return VARIABLE_ID_USER_BASE + slot;
        case VARIABLE_SCOPE_GLOBAL:
            // The slot comes from the data file: one outside the sized array
            // would be stored out of bounds.
            if (slot < 0 || slot >= r.globals.capacity) return -1;
            r.globals.Set(slot, name);
            return VARIABLE_ID_USER_BASE + slot;
        case VARIABLE_SCOPE_ANY: {
            const int32_t global = r.globals.Find(name);
            if (global >= 0) return VARIABLE_ID_USER_BASE + global;
            const int32_t instance = FindInstanceVariableSlot(name);
            if (instance >= 0) return VARIABLE_ID_USER_BASE + instance;
            return FindBuiltinVariable(name);
        }
        default:
            return VARIABLE_ID_USER_BASE + slot;
    }
}

int32_t FindFlatVariableId(const char* name) {
    if (!name) return -1;
    const Registries& r = Names();
    for (int32_t i = 0; i < r.flatCount; ++i) {
        if (std::strcmp(r.flat[i], name) == 0) return VARIABLE_ID_USER_BASE + i;
    }
    return -1;
}

int32_t FlatVariableCount() {
    return Names().flatCount;
}

int32_t BindVariableName(const char* name) {
    if (!name) name = "";
    const int32_t builtin = FindBuiltinVariable(name);
    if (builtin >= 0) return builtin;
    const int32_t found = FindFlatVariableId(name);
    if (found >= 0) return found;
    Registries& r = Names();
    r.flat = static_cast<char**>(MemoryManager::Realloc(
        r.flat, sizeof(char*) * static_cast<size_t>(r.flatCount + 1), __FILE__, __LINE__));
    r.flat[r.flatCount] = DuplicateString(name);
    return VARIABLE_ID_USER_BASE + r.flatCount++;
}

int32_t FindInstanceVariableSlot(const char* name) {
    if (!name) return -1;
    const NameIds* ids = Names().Map().Find(name);
    return ids ? ids->instance : -1;
}

int32_t FindVariableSlot(ZKObjectBase* object, const char* name) {
    if (!name) return -1;
    if (UsesGlobalNames(object)) return Names().globals.Find(name);
    const NameIds* ids = Names().Map().Find(name);
    if (!ids) return -1;
    return KeepsInstanceSlots(object) ? ids->instance : ids->object;
}

int32_t GetOrAddVariableSlot(ZKObjectBase* object, const char* name) {
    if (!name) return -1;
    Registries& r = Names();
    if (UsesGlobalNames(object)) {
        const int32_t found = r.globals.Find(name);
        return found >= 0 ? found : r.globals.Add(name);
    }
    NameIds* ids = r.Map().Find(name);
    const bool instance = KeepsInstanceSlots(object);
    if (ids && !instance) return ids->object;
    if (ids && ids->instance >= 0) return ids->instance;
    const int32_t slot = r.instances.Add(name);
    if (ids) {
        ids->instance = slot;
    } else {
        if (const char* key = r.mapKeys.Copy(name)) r.Map().InsertName(key, NameIds{slot, slot});
    }
    return slot;
}

int32_t Variable_KeySlot(const char* name) {
    if (!name) return -1;
    Registries& r = Names();
    if (const NameIds* ids = r.Map().Find(name)) return ids->object;
    const auto id = static_cast<int64_t>(kKeyIdBase) + static_cast<int64_t>(r.keys.size());
    // Past the last id the variable-id space holds, new keys share the
    // instance names.
    if (id > INT32_MAX - VARIABLE_ID_USER_BASE) return GetOrAddVariableSlot(nullptr, name);
    const char* copy = r.mapKeys.Copy(name);
    if (!copy) return -1;
    r.Map().InsertName(copy, NameIds{-1, static_cast<int32_t>(id)});
    r.keys.push_back(copy);
    return static_cast<int32_t>(id);
}

int32_t Variable_KeyCount() {
    return static_cast<int32_t>(Names().keys.size());
}

int32_t Variable_AddGlobalName(const char* name) {
    return name ? Names().globals.Add(name) : -1;
}

int32_t Variable_InstanceNameCount() {
    return Names().instances.count;
}

int32_t Variable_GlobalNameCount() {
    return Names().globals.count;
}

const char* GetVariableName(const char* scriptName, int32_t scope, int32_t id) {
    Registries& r = Names();
    const int32_t index = id - VARIABLE_ID_USER_BASE;
    if (id < VARIABLE_ID_USER_BASE) return kUnknownVariable;
    if (!Header_IsBytecodeFormat()) return index < r.flatCount ? r.flat[index] : kUnknownVariable;

    if (scope == VARIABLE_SCOPE_LOCAL || scope == VARIABLE_SCOPE_LOCAL_ALT) {
        if (!scriptName) return kUnknownVariable;
        if (const ScriptLocals* l = r.FindLocals(scriptName)) return l->Name(index);
        // The object runtime's functions share their script's bytecode and
        // keep no record of their own: their locals are the owner's.
        if (!ScriptObjects.on) return kUnknownVariable;
        const int32_t owner = Script_FindBytecodeOwner(scriptName);
        if (owner < 0) return kUnknownVariable;
        const std::string ownerRecord = std::string(kScriptCodePrefix) + Script_GetName(owner);
        const ScriptLocals* l = r.FindLocals(ownerRecord.c_str());
        return l ? l->Name(index) : kUnknownVariable;
    }
    if (scope == VARIABLE_SCOPE_GLOBAL) {
        const char* name = r.globals.At(index);
        return name ? name : kUnknownVariable;
    }
    if (IsInstanceScope(scope)) {
        if (const char* name = Variable_InstanceSlotName(index)) return name;
    }
    return kUnknownVariable;
}

const char* Variable_InstanceSlotName(int32_t slot) {
    Registries& r = Names();
    if (const char* name = r.instances.At(slot)) return name;
    if (slot >= kKeyIdBase && static_cast<size_t>(slot - kKeyIdBase) < r.keys.size())
        return r.keys[static_cast<size_t>(slot - kKeyIdBase)];
    const auto* entries = r.Map().Entries();
    for (int32_t i = 0; i < r.Map().Capacity(); ++i) {
        if (entries[i].hash != 0 && entries[i].value.instance == slot) return entries[i].key;
    }
    return nullptr;
}

const char* GetVariableOrBuiltinName(const char* scriptName, int32_t scope, int32_t id) {
    if (id < VARIABLE_ID_USER_BASE) return GetBuiltinVariableName(id);
    return GetVariableName(scriptName, scope, id);
}

namespace {

char* CopyText(CDataView& view, uint32_t offset, const char* field) {
    const char* text = view.String(offset, field);
    return text ? DuplicateString(text) : nullptr;
}

}  // namespace

bool LoadScriptLocalNames(CDataView& view, size_t tableOffset) {
    Registries& r = Names();
    r.FreeLocals();
    if (!view.CheckList(tableOffset, 1, 4, "code locals count")) return false;
    const int32_t count = view.I32(tableOffset, "code locals count");
    // Every record is at least 8 bytes: a count check against the chunk first.
    if (!view.CheckList(tableOffset + 4, count, 8, "code locals")) return false;

    auto* records = static_cast<ScriptLocals*>(
        MemoryManager::Alloc(sizeof(ScriptLocals) * static_cast<size_t>(count > 0 ? count : 1),
                             __FILE__, __LINE__, true));
    r.locals = records;
    size_t pos = tableOffset + 4;
    for (int32_t i = 0; i < count; ++i) {
        if (!view.CheckList(pos, 1, 8, "code locals entry")) break;
        const int32_t n = view.I32(pos, "code locals entry count");
        const uint32_t nameOffset = view.U32(pos + 4, "code locals code name");
        if (!view.CheckList(pos + 8, n, 8, "code locals names")) break;
        ScriptLocals& l = records[i];
        r.localsCount = i + 1;
        l.scriptName = CopyText(view, nameOffset, "code locals code name");
        l.names = static_cast<char**>(MemoryManager::Alloc(
            sizeof(char*) * static_cast<size_t>(n > 0 ? n : 1), __FILE__, __LINE__, true));
        l.count = n;
        for (int32_t k = 0; k < n; ++k) {
            const uint32_t localOffset =
                view.U32(pos + 8 + 8 * static_cast<size_t>(k) + 4, "code locals local name");
            l.names[k] = CopyText(view, localOffset, "code locals local name");
        }
        pos += 8 + 8 * static_cast<size_t>(n);
        if (view.Failed()) break;
    }
    if (view.Failed()) {
        r.FreeLocals();
        return false;
    }
    return true;
}

int32_t Variable_ScriptLocalsCount() {
    return Names().localsCount;
}

void Variable_FreeAll() {
    Registries& r = Names();
    ++r.epoch;
    r.FreeAll();
    r.globals.Grow(kNameArrayStep);
    r.instances.Grow(kNameArrayStep);
    r.Map();
}

uint32_t Variable_NamesEpoch() {
    return Names().epoch;
}
