// Variable-name registries: global names, instance names and their map, the
// flat list of the older data format, and scripts' local names.
#include "engine/script/variable_names.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/runtime/data_view.h"
#include "engine/runtime/hash_map.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/global_object.h"

namespace {

constexpr const char* kUnknownVariable = "<unknown variable>";
constexpr int32_t kNameArrayStep = 8;
constexpr int32_t kInstanceMapCapacity = 128;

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

struct ScriptLocals {
    char* scriptName;
    int32_t count;
    char** names;
};

struct Registries {
    NameArray globals;
    NameArray instances;
    // Keys are private copies owned by the map.
    CHashMap<const char*, int32_t>* instanceMap = nullptr;
    char** flat = nullptr;
    int32_t flatCount = 0;
    ScriptLocals* locals = nullptr;
    int32_t localsCount = 0;
    // Variable_NamesEpoch.
    uint32_t epoch = 0;

    Registries() {
        globals.Grow(kNameArrayStep);
        instances.Grow(kNameArrayStep);
        instanceMap = new CHashMap<const char*, int32_t>(kInstanceMapCapacity);
    }
    ~Registries() { FreeAll(); }

    void FreeMap() {
        if (!instanceMap) return;
        auto* entries = instanceMap->Entries();
        for (int32_t i = 0; i < instanceMap->Capacity(); ++i) {
            if (entries[i].hash != 0) MemoryManager::Free(const_cast<char*>(entries[i].key));
        }
        delete instanceMap;
        instanceMap = nullptr;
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
    CHashMap<const char*, int32_t>& Map() {
        if (!instanceMap) instanceMap = new CHashMap<const char*, int32_t>(kInstanceMapCapacity);
        return *instanceMap;
    }
    // Enters the name with its slot, or gives an entry of that name the slot.
    void MapName(const char* name, int32_t slot) {
        if (int32_t* found = Map().Find(name)) {
            *found = slot;
            return;
        }
        Map().InsertName(DuplicateString(name), slot);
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
    const int32_t* slot = Names().Map().Find(name);
    return slot ? *slot : -1;
}

int32_t FindVariableSlot(ZKObjectBase* object, const char* name) {
    if (!name) return -1;
    if (UsesGlobalNames(object)) return Names().globals.Find(name);
    return FindInstanceVariableSlot(name);
}

int32_t GetOrAddVariableSlot(ZKObjectBase* object, const char* name) {
    if (!name) return -1;
    const int32_t found = FindVariableSlot(object, name);
    if (found >= 0) return found;
    Registries& r = Names();
    if (UsesGlobalNames(object)) return r.globals.Add(name);
    const int32_t slot = r.instances.Add(name);
    r.MapName(name, slot);
    return slot;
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
        for (int32_t i = 0; i < r.localsCount; ++i) {
            const ScriptLocals& l = r.locals[i];
            if (!l.scriptName || std::strcmp(l.scriptName, scriptName) != 0) continue;
            return (index < l.count && l.names[index]) ? l.names[index] : kUnknownVariable;
        }
        return kUnknownVariable;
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
    const auto* entries = r.Map().Entries();
    for (int32_t i = 0; i < r.Map().Capacity(); ++i) {
        if (entries[i].hash != 0 && entries[i].value == slot) return entries[i].key;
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
