// Picking a turret up again. The turrets' step clears the "a player stands
// at a turret" flags once per step (before the collision phase); each
// contact with a player raises them again and reads that player's pick-up
// inputs. global.turret_pickup stays 2 from level start until the first
// placement: until then a contact only names the turret to the HUD.
#include <initializer_list>

#include "engine/script/stack_trace.h"
#include "game/game_support.h"
#include "game/pickups/pickup_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

constexpr double kPickupOff = 2;  // no turret placed yet in the level
constexpr double kBothPlayers = 3;
constexpr int32_t kKeyV = 86, kKeyF = 70, kKeypad3 = 99;

bool KeyPressed(CInstance* self, CInstance* other, int32_t key) {
    RValue r;
    return IsSet(
        CallScript(vtl_Script_keyboard_check_pressed_2, self, other, r, Real(-1), Real(key)));
}

bool FacePressed(CInstance* self, CInstance* other, int32_t slot) {
    RValue r;
    const RValue button = Var(g_pGlobal, uv::gp_face1_2, slot).Get();
    return IsSet(
        CallScript(vtl_Script_gamepad_button_check_pressed_2, self, other, r, Real(slot), button));
}

void PickUp(CInstance* self, CInstance* other, double inputMode) {
    GlobalVar(uv::input_mode) = inputMode;
    UserEvent(self, other, 0);
}

// A key and a face button pressed in one step both perform the pick-up: the
// second finds the turret already destroyed and only plays the sound again.
void ReadPickupInputs(CInstance* self, CInstance* player) {
    const bool coop = IsSet(GlobalVar(uv::coop));
    const double id = Num(GetVar(player, bv::id));
    if (!coop || Equal(id, Num(GlobalVar(uv::player1)))) {
        for (int32_t key : {kKeyV, kKeyF, kKeypad3}) {
            if (!KeyPressed(self, player, key)) continue;
            PickUp(self, player, 0);
            break;
        }
    }
    if (!coop) {
        for (int32_t slot = static_cast<int32_t>(Num(GlobalVar(uv::gamepad_devices))); slot >= 0;
             --slot) {
            if (!FacePressed(self, player, slot)) continue;
            PickUp(self, player, kInputGamepad);
            break;
        }
        return;
    }
    const bool second = Equal(id, Num(GlobalVar(uv::player2)));
    const int32_t slot = IdOf(GlobalVar(second ? uv::gp_2 : uv::gp_1));
    if (slot > -1 && FacePressed(self, player, slot)) PickUp(self, player, kInputGamepad);
}

}  // namespace

void vtl_Object_obj_par_turret_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!Equal(Num(GlobalVar(uv::turret_pickup)), 1)) return;
    GlobalVar(uv::turret_pickup) = 0;
    SetVarOf(self, other, res::obj_hud, uv::player_pickup, Real(0));
}

void vtl_Object_obj_par_turret_Collision_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!Equal(Num(GlobalVar(uv::turret_pickup)), kPickupOff)) {
        GlobalVar(uv::turret_pickup) = 1;
        const double standing = Num(VarOf(self, other, res::obj_hud, uv::player_pickup));
        const double player = Num(GetVar(other, uv::player));
        if (!Equal(standing, player) && Below(standing, kBothPlayers))
            SetVarOf(self, other, res::obj_hud, uv::player_pickup, Real(standing + player));
        ReadPickupInputs(self, other);
    }
    SetVarOf(self, other, res::obj_hud, uv::closest_turret, GetVar(self, bv::id));
}

void vtl_Object_obj_par_turret_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    SetVarOf(self, other, res::obj_hud, uv::player_pickup, Real(0));
    GlobalVar(uv::turret_pickup) = 0;
    PlayerPlaySound(self, other, res::snd_pickup, "snd_pickup");
    Pickup_DestroySelf(self, other);
}
