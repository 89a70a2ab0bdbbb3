// Background table (stand-in until backgrounds are built in this folder).
#include "engine/data/background_table_stub.h"

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<CBackground>>& Table() {
    // Created on first use, so it is ready even for calls during static initialisation, and never
    // destroyed, so it stays usable while the program exits.
    static auto* table = new std::vector<std::unique_ptr<CBackground>>();
    return *table;
}

}  // namespace

int32_t Background_Count() {
    return static_cast<int32_t>(Table().size());
}

bool Background_Exists(int32_t index) {
    return Background_Data(index) != nullptr;
}

CBackground* Background_Data(int32_t index) {
    // The range test comes first, so the cast to size_t never sees a negative index.
    if (index < 0 || index >= Background_Count()) return nullptr;
    return Table()[static_cast<size_t>(index)].get();
}

int32_t Background_AddNew() {
    Table().push_back(std::make_unique<CBackground>());
    return Background_Count() - 1;
}

void Background_DeleteAll() {
    Table().clear();
}
