// The golden skull: one per level. Touching it marks the level's skull as
// collected for the play mode (alone or co-op) and writes the mark at once
// into the save of each player who plays on a save slot (a guest player 2
// has none). A skull collected before lies translucent. It has no parent and
// no draw event of its own: the engine's default drawing draws it.
#include <string>

#include "engine/script/stack_trace.h"
#include "game/game_support.h"
#include "game/pickups/pickup_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

constexpr double kCollectedAlpha = 0.52;
constexpr double kCollectedDepth = -2;
constexpr int32_t kGuest = -1;

int32_t PlayMode() {
    return IsSet(GlobalVar(uv::coop)) ? 1 : 0;
}

// The level's element of global.gold; a level number below 0 has none.
bool GoldElement(uint32_t* at) {
    const double level = Num(GlobalVar(uv::map));
    if (level < 0) return false;
    *at = At(PlayMode(), static_cast<int32_t>(level));
    return true;
}

std::string Text(CInstance* self, CInstance* other, double value) {
    RValue text;
    CallBuiltin(bf::string, self, other, text, Real(value));
    return TextOf(text);
}

}  // namespace

void vtl_Object_obj_gold_skull_Create_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    uint32_t at = 0;
    if (!GoldElement(&at) || !IsSet(Var(g_pGlobal, uv::gold, static_cast<int32_t>(at)).Get()))
        return;
    Var(self, bv::image_alpha) = kCollectedAlpha;
    Var(self, bv::depth) = kCollectedDepth;
}

void vtl_Object_obj_gold_skull_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pickup_VisibleIfClose(self, other);
}

// The key is the play mode + 1 followed by the level: "15" for level 5
// alone, "212" for level 12 in co-op.
void vtl_Object_obj_gold_skull_Collision_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    uint32_t at = 0;
    if (GoldElement(&at)) Var(g_pGlobal, uv::gold, static_cast<int32_t>(at)) = 1;
    const std::string key = Text(self, other, Num(GlobalVar(uv::coop)) + 1) +
                            Text(self, other, Num(GlobalVar(uv::map)));
    const bool second = PlayMode() == 1 && IdOf(GlobalVar(uv::user_p2)) != kGuest;
    RValue slot = GlobalVar(uv::user);
    for (int k = 0; k < (second ? 2 : 1); ++k) {
        PlayerSave_Open(self, other, slot);
        RValue r;
        CallScript(vtl_Script_ini_write_real2, self, other, r, RValue::Text("GoldSkull"),
                   RValue::Text(key.c_str()), Real(1));
        PlayerSave_Close(self, other, true);
        slot = GlobalVar(uv::user_p2);
    }
    PlayerPlaySound(self, other, res::snd_gold_skull, "snd_gold_skull");
    Pickup_DestroySelf(self, other);
}
