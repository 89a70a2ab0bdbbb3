// The jungle mission's player code, which fits none of the table families:
// it turns the player and starts both players on 20 health. It runs right
// after the player's create event, which gave both 100, so the mission
// begins with a fifth of the usual health.
#include "engine/runtime/instance.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"

namespace {

constexpr double kJungleAim = 190;
constexpr double kJungleHealth = 20;

}  // namespace

// Aim first, then player 1's built-in health through its setter, then the
// global that holds player 2's.
void vtl_RoomCC_rm_mission_jungle_1018_Create(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Var(self, uv::direction_aim) = kJungleAim;
    SetVar(self, bv::health, RValue::Real(kJungleHealth));
    GlobalVar(uv::health2) = kJungleHealth;
}
