// Stand-in bodies' shared helpers (see stub_support.h).
#include "game/stub_support.h"

#include <cstring>
#include <unordered_map>

#include "engine/builtins/typed_forms.h"
#include "engine/data/sprite_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"

namespace {

// Keyed by the name's address: each stub passes its own __func__.
std::unordered_map<const char*, int64_t>& Counts() {
    static std::unordered_map<const char*, int64_t> counts;
    return counts;
}

}  // namespace

void GameStub_Called(const char* name) {
    if (++Counts()[name] == 1) ReleaseConsole.Output("Game function %s is a stub\n", name);
}

int64_t GameStub_CallCount(const char* name) {
    for (const auto& [key, count] : Counts())
        if (std::strcmp(key, name) == 0) return count;
    return 0;
}

void GameStub_ResetCounts() {
    Counts().clear();
}

// As default drawing, an instance without a sprite draws nothing (draw_self
// would report it).
void GameStub_DrawDefault(CInstance* self) {
    if (self && Sprite_Exists(self->i_spriteindex)) draw_self_direct(self);
}
