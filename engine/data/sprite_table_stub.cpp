// Sprite table (stand-in until sprites are built in this folder).
#include "engine/data/sprite_table_stub.h"

#include <memory>
#include <vector>

namespace {

// The table is created on first use and is never deleted, so it stays valid while other static
// objects are destroyed at exit.
std::vector<std::unique_ptr<CSprite>>& Table() {
    static auto* table = new std::vector<std::unique_ptr<CSprite>>();
    return *table;
}

}  // namespace

// The skeleton data belongs to this sprite alone, which is why copying is deleted; for a bitmap
// sprite the pointer is null and nothing happens.
CSprite::~CSprite() {
    delete m_pSkeletonSprite;
}

bool Sprite_Exists(int32_t index) {
    return Sprite_Data(index) != nullptr;
}

CSprite* Sprite_Data(int32_t index) {
    const auto& t = Table();
    if (index < 0 || static_cast<size_t>(index) >= t.size()) return nullptr;
    return t[static_cast<size_t>(index)].get();
}

int32_t Sprite_Count() {
    return static_cast<int32_t>(Table().size());
}

int32_t Sprite_AddNew() {
    Table().push_back(std::make_unique<CSprite>());
    return Sprite_Count() - 1;
}

void Sprite_Init() {
    Table().clear();
}
