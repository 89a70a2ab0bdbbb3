// The player's collisions and room events: damage from whatever harmful
// thing it touches (per step of contact), the bump and the slide along a
// solid, and the room start and end.
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

// Taken for each step of contact, before the level's multiplier: at a multiplier of 1.75 a touch
// costs 0.8 * 1.75 = 1.4 health per step.
constexpr double kContactDamage = 0.8;
constexpr double kFireDamage = 0.175;
constexpr double kWebSteps = 37;
constexpr double kAttackSoundHold = 15;
constexpr int32_t kOsUwp = 18, kOsWin8Native = 9, kOsWinPhone = 7;

// The tolerance lets a health that rounding left a hair under zero still count as zero.
bool AtLeastZero(double value) {
    return value >= -kEpsilon;
}

double Id(CInstance* instance) {
    return Num(GetVar(instance, bv::id));
}

// instance_destroy without arguments removes the instance that calls it, so the target goes in as
// the caller and the player as its other.
void Destroy(CInstance* self, CInstance* other, CInstance* target) {
    RValue r;
    CallBuiltin(bf::instance_destroy, target, self, r);
}

// The health this hit may lower: player 1's while at least 0, else player
// 2's while at least 0; none once below zero.
void Hurt(CInstance* self, double amount) {
    // The test comes before the subtraction, so one hit may carry health below zero: 0.5 less 1.4
    // leaves -0.9, and from then on no hit lowers it. Player 2's health is a global, while player
    // 1's is the instance's own variable.
    const double id = Id(self);
    if (Equal(id, Num(GlobalVar(uv::player1))) && AtLeastZero(Num(GetVar(self, bv::health))))
        Var(self, bv::health) = Num(GetVar(self, bv::health)) - amount;
    else if (Equal(id, Num(GlobalVar(uv::player2))) && AtLeastZero(Num(GlobalVar(uv::health2))))
        GlobalVar(uv::health2) = Num(GlobalVar(uv::health2)) - amount;
}

// Picks which half of the HUD turns red: 0 in one-player mode or for player 1, 1 for player 2. An
// instance that is neither in co-op keeps -1 and flashes nothing.
void RedFlash(CInstance* self, CInstance* other) {
    const double id = Id(self);
    int32_t half = -1;
    if (Equal(Num(GlobalVar(uv::coop)), 0) || Equal(id, Num(GlobalVar(uv::player1))))
        half = 0;
    else if (Equal(id, Num(GlobalVar(uv::player2))))
        half = 1;
    if (half < 0) return;
    CInstance* it_self = self;
    CInstance* it_other = other;
    // The loop rebinds it_self to each HUD instance, so the half had to be worked out from the
    // player beforehand.
    for (WithStatement with(it_self, it_other, res::obj_hud); with.More(); with.Next())
        Var(it_self, uv::red_tint, half) = 1;
}

// Contact runs this each step, so the flag and alarm 5 space the sounds out. The flag is cleared
// only once a zombie type is confirmed, so touching fire or blood does not use up the turn.
void AttackSound(CInstance* self, CInstance* other, int32_t object) {
    if (static_cast<int64_t>(Num(GetVar(self, uv::can_play_zombie_attack_sound))) <= 0) return;
    if (object != res::obj_zombie && object != res::obj_zombie_ranged &&
        object != res::obj_zombie_crawling)
        return;
    Var(self, uv::can_play_zombie_attack_sound) = 0;
    RValue r;
    // irandom includes its upper bound, so 3 gives 0 to 3, one value for each of the four names.
    const int32_t pick =
        static_cast<int32_t>(Num(CallBuiltin(bf::irandom, self, other, r, Real(3))));
    static const char* const kNames[] = {"snd_zombie_attack_1", "snd_zombie_attack_2",
                                         "snd_zombie_attack_3", "snd_zombie_attack_4"};
    // The clamp keeps the pick inside kNames. The same number is added to the first sound's id, so
    // the four sound ids must stay consecutive and in the order of the names.
    const int32_t k = pick < 0 ? 0 : pick > 3 ? 3 : pick;
    PlayerPlaySound(self, other, res::snd_zombie_attack_1 + k, kNames[k]);
    // Alarm 5 sets the flag back to 1 after this many steps.
    Var(self, bv::alarm, 5) = kAttackSoundHold;
}

// Tests against the one instance touched, by its id, and not against every solid; a second wall
// beside it is not noticed here.
bool Meets(CInstance* self, CInstance* other, double x, double y) {
    RValue r;
    return IsSet(
        CallBuiltin(bf::place_meeting, self, other, r, Real(x), Real(y), GetVar(other, bv::id)));
}

}  // namespace

void vtl_Object_obj_player_Collision_170(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (IsSet(GlobalVar(uv::pause))) return;
    double d = kContactDamage;
    // Read before anything is destroyed, since the branches below may remove other and AttackSound
    // still needs its type.
    const int32_t object = static_cast<int32_t>(Num(GetVar(other, bv::object_index)));
    // A web costs no health: it sets the webbed counter of a player still at zero health or above
    // and is used up either way. As d keeps its starting value, the red flash still shows.
    if (object == res::obj_web) {
        const double id = Id(self);
        if ((Equal(id, Num(GlobalVar(uv::player1))) &&
             AtLeastZero(Num(GetVar(self, bv::health)))) ||
            (Equal(id, Num(GlobalVar(uv::player2))) && AtLeastZero(Num(GlobalVar(uv::health2)))))
            Var(self, uv::webbed) = kWebSteps;
        Destroy(self, other, other);
    } else {
        GlobalVar(uv::not_hit) = 0;
        if (object == res::obj_fire) {
            d = kFireDamage;
            // Fire on a downed player does nothing but vanish: with d at 0, Hurt subtracts 0 and
            // the flash below is skipped.
            if (IsSet(GetVar(self, uv::down))) {
                d = 0;
                Destroy(self, other, other);
            }
        }
        const double multiplier = Num(GlobalVar(uv::damage_multiplier));
        Hurt(self, d * multiplier);
        // Blood adds its own my_damage to the contact damage already taken. Destroying it at once
        // makes that a single payment and not one per step.
        if (object == res::obj_blood) {
            Hurt(self, Num(GetVar(other, uv::my_damage)) * multiplier);
            Destroy(self, other, other);
        }
    }
    if (Above(d, 0)) RedFlash(self, other);
    AttackSound(self, other, object);
}

// Back to where the step began, then the horizontal move alone, else the
// vertical alone; in a corner the player stops.
void vtl_Object_obj_player_Collision_173(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (IsSet(GlobalVar(uv::pause))) return;
    RValue playing;
    // The event repeats while the player pushes against the wall, so the bump starts again only
    // when the last one has ended.
    if (!IsSet(CallScript(vtl_Script_audio_is_playing_2, self, other, playing, Real(res::snd_hit))))
        PlayerPlaySound(self, other, res::snd_hit, "snd_hit");
    const double x = Num(GetVar(self, bv::xprevious));
    const double y = Num(GetVar(self, bv::yprevious));
    // Both coordinates go back first, so the axis that is not moved below keeps its old value.
    // From (100, 50) with velocity (5, 3), a free horizontal move ends at (105, 50).
    Var(self, bv::x) = x;
    Var(self, bv::y) = y;
    const double h = Num(GetVar(self, uv::_hspeed));
    const double v = Num(GetVar(self, uv::_vspeed));
    if (Meets(self, other, x + h, y)) {
        if (Meets(self, other, x, y + v)) {
            // Velocity is cleared only when both single moves are blocked. While sliding, the
            // blocked component keeps its value.
            Var(self, uv::_hspeed) = 0;
            Var(self, uv::_vspeed) = 0;
        } else {
            Var(self, bv::y) = y + v;
        }
    } else {
        Var(self, bv::x) = x + h;
    }
}

void vtl_Object_obj_player_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Var(self, uv::player) = 1;
    RValue r;
    CallScript(vtl_Script_scr_stop_music, self, other, r);
    const RValue second = Real(Num(GlobalVar(uv::player2)));
    // Player 2 may not exist, as in one-player mode, so its aim is written only after this check.
    if (IsSet(CallBuiltin(bf::instance_exists, self, other, r, second)))
        SetVarOf(self, other, static_cast<int32_t>(Num(second)), uv::direction_aim,
                 GetVar(self, uv::direction_aim));
    Var(self, uv::sd) = GetVar(self, uv::direction_aim);
}

void vtl_Object_obj_player_Other_5(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Var(self, bv::health) = 100;
    // Health is refilled for each player, but the play time and the graphics state below belong to
    // the whole game and are handled once, by player 1.
    if (!PlayerIsFirst(self)) return;
    RValue r;
    CallScript(vtl_Script_scr_record_play_time, self, other, r);
    // Lights, lighting and 3D mode are switched off here so that they do not carry over into the
    // next room's drawing.
    CallBuiltin(bf::d3d_light_enable, self, other, r, Real(1), Real(0));
    CallBuiltin(bf::d3d_light_enable, self, other, r, Real(2), Real(0));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    CallBuiltin(bf::d3d_end, self, other, r);
    const int32_t os = static_cast<int32_t>(Num(GetVar(self, bv::os_type)));
    if (!IsSet(CallBuiltin(bf::shaders_are_supported, self, other, r))) return;
    if (os == kOsUwp || os == kOsWin8Native || os == kOsWinPhone) return;
    // The shader is set only if it compiled, and only on systems that passed the checks above.
    if (IsSet(CallBuiltin(bf::shader_is_compiled, self, other, r, Real(0))))
        CallBuiltin(bf::shader_set, self, other, r, Real(0));
}
