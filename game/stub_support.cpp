// Stand-in bodies' shared helpers (see stub_support.h).
#include "game/stub_support.h"

#include "engine/builtins/typed_forms.h"
#include "engine/data/sprite_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"

void GameStub_FirstCall(bool* called, const char* name) {
    if (*called) return;
    *called = true;
    ReleaseConsole.Output("Game function %s is a stub\n", name);
}

// As default drawing, an instance without a sprite draws nothing (draw_self
// would report it).
void GameStub_DrawDefault(CInstance* self) {
    if (self && Sprite_Exists(self->i_spriteindex)) draw_self_direct(self);
}
