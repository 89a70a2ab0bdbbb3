// The farm mission's one moving layout code: in layout 8 its prop stands 96
// units further down; in every other layout, and when the layout number is
// not a number, nothing happens. Only y changes.
#include "engine/runtime/instance.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"

namespace {

constexpr int kMovedLayout = 8;
constexpr double kDrop = 96;

}  // namespace

void vtl_RoomCC_rm_mission_farm_1269_Create(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    // Equality within the global epsilon; a value that is not a number
    // never equals the layout.
    if (!(GlobalVar(uv::room_randomizer).Get() == kMovedLayout)) return;
    const RValue y = GetVar(self, bv::y);
    SetVar(self, bv::y, y + kDrop);
}
