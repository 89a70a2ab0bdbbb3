// The player's step (saw blade removal, revive by touching the partner), end
// step (game over) and alarms 0-7 (mother zombie, fire rate, music, voice
// lines, the attack sound's hold-off, the second and third SMG shots).
#include "engine/runtime/console.h"
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

// Health per step of contact with the partner: from 0 to 100 takes 125 steps.
constexpr double kReviveRate = 0.8;
constexpr double kFullHealth = 100;
constexpr double kPausedVoiceRetry = 4;
constexpr double kPathSpeed = 0.6;

bool Exists(CInstance* self, CInstance* other, const RValue& id) {
    RValue r;
    return IsSet(CallBuiltin(bf::instance_exists, self, other, r, id));
}

void DialogStop(CInstance* self, CInstance* other) {
    RValue r;
    CallScript(vtl_Script_scr_dialog_stop, self, other, r);
}

// Destroys only the blade whose id this player holds in got_saw, so a partner's blade keeps
// running.
void RemoveBlade(CInstance* self, CInstance* other) {
    const double blade = Num(GetVar(self, uv::got_saw));
    {
        CInstance* it_self = self;
        CInstance* it_other = other;
        for (WithStatement with(it_self, it_other, res::obj_blade); with.More(); with.Next()) {
            if (!Equal(Num(GetVar(it_self, bv::id)), blade)) continue;
            RValue r;
            CallBuiltin(bf::instance_destroy, it_self, it_other, r);
        }
    }
    // Must follow the destroy, because the sound stops only if no blade is left.
    PlayerStopSawWithoutBlades(self, other);
    Var(self, uv::got_saw) = 0;
}

// Health of this player: the built-in for player 1, global.health2 for 2.
CompiledVar Health(CInstance* self, bool second) {
    // The result refers to the variable itself, so assigning to it in Revive changes the stored
    // health.
    return second ? GlobalVar(uv::health2) : Var(self, bv::health);
}

void Revive(CInstance* self, CInstance* other) {
    const double player = Num(GetVar(self, uv::player));
    // Health below zero is lifted to 0 first, so a player who fell to -20 needs no longer to
    // revive than one at 0.
    if (Equal(player, 1) && Num(GetVar(self, bv::health)) < -kEpsilon)
        Var(self, bv::health) = 0;
    else if (Equal(player, 2) && Num(GlobalVar(uv::health2)) < -kEpsilon)
        GlobalVar(uv::health2) = 0;
    RValue touching;
    // Tested where the player stands; an instance does not meet itself, so a hit means another
    // player is touching.
    CallBuiltin(bf::place_meeting, self, other, touching, GetVar(self, bv::x), GetVar(self, bv::y),
                Real(res::obj_player));
    if (IsSet(touching)) {
        const bool notPlayer1 = !PlayerIsFirst(self);
        const CompiledVar health = Health(self, notPlayer1);
        health = Num(health.Get()) + kReviveRate;
    }
    for (int32_t role = 1; role <= 2; ++role) {
        if (!Equal(player, role)) continue;
        const CompiledVar health = Health(self, role == 2);
        // Below full health the player stays down and nothing more happens this step. Health
        // gained so far is kept if the partner walks away.
        if (Num(health.Get()) < kFullHealth - kEpsilon) return;
        health = kFullHealth;
        // The blade was removed when the player went down, so a player still holding the saw gets
        // a new one. Its id goes into got_saw, where 0 means no blade.
        if (Equal(Num(GetVar(self, uv::got_saw)), 0) &&
            Equal(Num(Var(self, uv::pistol, 0).Get()), kWeaponSaw))
            Var(self, uv::got_saw) = PlayerCreate(self, other, 0, 0, res::obj_blade);
        Var(self, uv::down) = 0;
        return;
    }
}

// Stops the line being spoken before starting the new one, so voices do not overlap. Each sound id
// must be passed with its matching name.
void Speak(CInstance* self, CInstance* other, int32_t english, const char* englishName,
           int32_t spanish, const char* spanishName) {
    DialogStop(self, other);
    if (IsSet(GlobalVar(uv::is_spanish)))
        PlayerPlaySound(self, other, spanish, spanishName);
    else
        PlayerPlaySound(self, other, english, englishName);
}

}  // namespace

void vtl_Object_obj_player_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (IsSet(GlobalVar(uv::pause))) return;
    const RValue blade = GetVar(self, uv::got_saw);
    // A blade is removed when its player is down or has changed weapon. The existence check comes
    // last and skips ids whose instance is already gone.
    if (!Equal(Num(blade), 0) &&
        (static_cast<int64_t>(Num(GetVar(self, uv::down))) >= 1 ||
         !Equal(Num(Var(self, uv::pistol, 0).Get()), kWeaponSaw)) &&
        Exists(self, other, blade))
        RemoveBlade(self, other);
    if (IsSet(GetVar(self, uv::down))) Revive(self, other);
}

// Game over sets the pause, so the next end step takes the paused branch
// and the line plays once.
void vtl_Object_obj_player_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (IsSet(GlobalVar(uv::pause))) {
        // A pause must stop path movement and animation explicitly; the path speed is set again by
        // each unpaused step.
        Var(self, bv::path_speed) = 0;
        Var(self, bv::image_speed) = 0;
        return;
    }
    Var(self, bv::path_speed) = kPathSpeed;
    // One-player mode counts the partner as down, so player 1's health alone decides. In co-op
    // both must be at zero or below.
    const bool partnerDown = !IsSet(GlobalVar(uv::coop)) || Num(GlobalVar(uv::health2)) <= kEpsilon;
    if (!Equal(Num(GetVar(self, uv::player)), 1) || Num(GetVar(self, bv::health)) > kEpsilon ||
        !partnerDown)
        return;
    GlobalVar(uv::player_died) = 1;
    GlobalVar(uv::mission_complete) = 0;
    GlobalVar(uv::pause) = 1;
    ReleaseConsole.Output("Player 1 down: game over\n");
    const double r = PlayerRandom(self, other, 3);
    DialogStop(self, other);
    const bool spanish = IsSet(GlobalVar(uv::is_spanish));
    // random gives a real number from 0 up to 3, so each line gets a third of the range: 0.4 picks
    // 0, 1.7 picks 1 and 2.6 picks 2.
    const int line = r < 1 - kEpsilon ? 0 : r < 2 - kEpsilon ? 1 : 2;
    static const char* const kEnglish[] = {"snd_en_gameover_1", "snd_en_gameover_2",
                                           "snd_en_gameover_3"};
    static const char* const kSpanish[] = {"snd_es_gameover_1", "snd_es_gameover_2",
                                           "snd_es_gameover_3"};
    // The line is added to the first id, so the three sounds of each language must have
    // consecutive ids in the order of the name tables.
    const int32_t first = spanish ? res::snd_es_gameover_1 : res::snd_en_gameover_1;
    PlayerPlaySound(self, other, first + line, spanish ? kSpanish[line] : kEnglish[line]);
}

void vtl_Object_obj_player_Alarm_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // The create event sets this alarm only in mode 1; the mode is checked again because 5400
    // steps pass in between.
    if (Equal(Num(GlobalVar(uv::game_mode)), 1))
        PlayerCreate(self, other, 0, 0, res::obj_mother_zombie);
}

void vtl_Object_obj_player_Alarm_1(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    // Ends the wait after a shot. can_fire also ends the shotgun's pump sprite in the draw event.
    Var(self, uv::shoot) = 1;
    Var(self, uv::can_fire) = 1;
}

// Every player's create event sets this alarm, but one track plays at a
// time: in co-op only player 1 starts it, or two songs would sound at once.
void vtl_Object_obj_player_Alarm_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!PlayerIsFirst(self)) return;
    RValue r;
    CallScript(vtl_Script_scr_play_music, self, other, r);
}

void vtl_Object_obj_player_Alarm_3(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Speak(self, other, res::snd_en_nuke, "snd_en_nuke", res::snd_es_nuke, "snd_es_nuke");
}

void vtl_Object_obj_player_Alarm_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // While paused the alarm sets itself again every 4 steps, so the line is postponed and not
    // lost.
    if (IsSet(GlobalVar(uv::pause))) {
        Var(self, bv::alarm, 4) = kPausedVoiceRetry;
        return;
    }
    Speak(self, other, res::snd_en_health_pickup, "snd_en_health_pickup", res::snd_es_health_pickup,
          "snd_es_health_pickup");
}

void vtl_Object_obj_player_Alarm_5(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    // Ends the hold-off that AttackSound starts, letting the next zombie contact be heard.
    Var(self, uv::can_play_zombie_attack_sound) = 1;
}

void vtl_Object_obj_player_Alarm_6(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Alarms 6 and 7 both run user event 1, so a change to that event alters both shots.
    UserEvent(self, other, 1);
}

void vtl_Object_obj_player_Alarm_7(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    UserEvent(self, other, 1);
}
