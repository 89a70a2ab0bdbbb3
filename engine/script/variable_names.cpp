#include "engine/script/variable_names.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/hash_map.h"

namespace {

struct NameTable {
    std::vector<std::unique_ptr<std::string>> names;  // stable text pointers
    CHashMap<const char*, int32_t> slots{64};
};

NameTable& Names() {
    static NameTable* table = new NameTable();
    return *table;
}

}  // namespace

int32_t FindVariableSlot(ZKObjectBase*, const char* name) {
    if (!name) return -1;
    const int32_t* slot = Names().slots.Find(name);
    return slot ? *slot : -1;
}

int32_t GetOrAddVariableSlot(ZKObjectBase* object, const char* name) {
    if (!name) return -1;
    const int32_t found = FindVariableSlot(object, name);
    if (found >= 0) return found;
    NameTable& t = Names();
    t.names.push_back(std::make_unique<std::string>(name));
    const auto slot = static_cast<int32_t>(t.names.size() - 1);
    t.slots.InsertName(t.names.back()->c_str(), slot);
    return slot;
}

int32_t Variable_InstanceNameCount() {
    return static_cast<int32_t>(Names().names.size());
}
