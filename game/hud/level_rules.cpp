// The level's referee, obj_hud: the level state reset at creation, the
// zombie speed by mode and kills, the won test, the waves of the arena
// modes (a wave ends at 75, 150, 225 and 300 kills; the intermission of 390
// steps starts with a gong once the last zombie is dead), turret unlocks,
// awards 1 and 5, the heart-beat warning and the counter texts.
//
// Within a step the begin steps run first, then the alarms, the steps and
// the end steps: a level won in the begin step is paused when the step runs.
#include <cmath>
#include <string>

#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/hud/hud_level.h"
#include "game/hud/hud_support.h"

using namespace hud;

namespace {

constexpr double kDrawDistanceWide = 520, kDrawDistance = 410;
// Arena speed: one step up per 25 kills; once above 4.24 it is held at 4.25.
constexpr double kArenaKillsPerStep = 25, kArenaHeld = 4.24, kArenaSpeed = 4.25;
constexpr double kDefenceFactor = 0.42, kCoopDefenceFactor = 0.97;
// Mission speed: one step up per 20 kills from 0.9 + difficulty + map / 8.
constexpr double kMissionKillsPerStep = 20, kMissionBase = 0.9;
constexpr double kWinKills = 400, kSurvivalWinKills = 999999;
constexpr double kIntermissionSteps = 390;
constexpr double kBarFull = 99.9;
constexpr int32_t kTurretsMost = 4;
constexpr int32_t kTurretAward = 1, kSkullAward = 5;
constexpr double kSkullsForAward = 19;
constexpr double kLowHealth = 20;
constexpr double kWaveEnds[] = {75, 150, 225, 300};

const CompiledVariableRef* const kBars[] = {&uv::pistol, &uv::saw, &uv::ak, &uv::shotgun, &uv::smg};

double GameMode() {
    return Num(GlobalVar(uv::game_mode));
}

void ZombieSpeed(CInstance* self) {
    const double kills = Num(GetVar(self, bv::score));
    const double speed = Num(GetVar(self, uv::zombie_speed));
    double next;
    if (Equal(GameMode(), 0)) {
        const double map = Num(GlobalVar(uv::map)), difficulty = Num(GlobalVar(uv::difficulty));
        const double limit = (3.99 + map / 35) * 2 - 1;
        // The cap lies 0.02 above the limit, so once reached it holds.
        next = AtMost(speed, limit)
                   ? std::floor(kills / kMissionKillsPerStep) + kMissionBase + difficulty + map / 8
                   : (4 + map / 35) * 2 - 1;
    } else {
        // The test reads the previous step's value: from 250 kills on in
        // defence the product falls back under 4.24, so the speed alternates
        // step by step between the count's value and the held one.
        next = Above(speed, kArenaHeld) ? kArenaSpeed : std::floor(kills / kArenaKillsPerStep) + 1;
        if (Equal(GameMode(), 2)) {
            next *= kDefenceFactor;
            if (IsSet(GlobalVar(uv::coop))) next *= kCoopDefenceFactor;
        }
    }
    SetVar(self, uv::zombie_speed, Real(next));
}

void WonTest(CInstance* self, CInstance* other) {
    if (IsSet(GlobalVar(uv::mission_complete))) return;
    const double kills = Num(GetVar(self, bv::score));
    if (IsSet(GlobalVar(uv::survival_mode)) && Below(kills, kSurvivalWinKills)) return;
    const bool mission = Equal(GameMode(), 0);
    const bool done =
        !Below(kills, kWinKills) || (mission && !Exists(self, other, res::obj_zombie_bomb));
    if (!done || Exists(self, other, res::obj_par_zombie) ||
        Exists(self, other, res::obj_mother_zombie))
        return;
    GlobalVar(uv::mission_complete) = 1;
    GlobalVar(uv::pause) = 1;
    GlobalVar(uv::player_died) = 0;
    if (mission)
        PlayVoice(self, other, res::snd_es_mission_complete, "snd_es_mission_complete",
                  res::snd_en_mission_complete, "snd_en_mission_complete");
    else
        PlayVoice(self, other, res::snd_es_objective_complete, "snd_es_objective_complete",
                  res::snd_en_objective_complete, "snd_en_objective_complete");
}

void Intermission(CInstance* self, CInstance* other) {
    if (IsSet(GlobalVar(uv::wave_started)) || Above(Num(Var(self, bv::alarm, 0).Get()), 0) ||
        Exists(self, other, res::obj_par_zombie))
        return;
    PlaySound(self, other, res::snd_gong, false, "snd_gong");
    Var(self, bv::alarm, 0) = kIntermissionSteps;
}

void GlyphFlags(CInstance* self) {
    double pad;
    if (IsSet(GlobalVar(uv::coop))) {
        pad = Num(GlobalVar(uv::gp_1)) >= -kEpsilon ? 1 : 0;
        Var(self, uv::joy_hud, 1) = 1;
        Var(self, uv::joy_hud, 0) = pad;
        return;
    }
    pad = Equal(Num(GlobalVar(uv::input_mode)), gamesupport::kInputGamepad) ? 1 : 0;
    Var(self, uv::joy_hud, 1) = pad;
    Var(self, uv::joy_hud, 0) = pad;
}

// At most one turret a step, and never a fifth.
void TurretUnlock(CInstance* self, CInstance* other) {
    const double turrets = Num(GetVar(self, uv::turret));
    if (!Below(turrets, kTurretsMost)) return;
    for (const CompiledVariableRef* bar : kBars)
        if (!Above(Num(GetVar(self, *bar)), kBarFull)) return;
    PlayVoice(self, other, res::snd_es_turret_unlock, "snd_es_turret_unlock",
              res::snd_en_turret_unlock, "snd_en_turret_unlock");
    SetVar(self, uv::turret, Real(turrets + 1));
    for (const CompiledVariableRef* bar : kBars) SetVar(self, *bar, Real(0));
}

// The in-memory flag is set before the saves are written, so the award is
// written once.
void Award(CInstance* self, CInstance* other, bool earned, int32_t award) {
    if (!earned || !Equal(Num(Var(g_pGlobal, uv::award, award).Get()), 0)) return;
    Var(g_pGlobal, uv::award, award) = 1;
    WriteAwardToPlayingSaves(self, other, award);
}

// Starts when either player is at or below 20 (and the sound is not still
// playing); stops only when both are above 20.
void HeartBeat(CInstance* self, CInstance* other) {
    const double h1 = Num(GetVar(self, bv::health)), h2 = Num(GlobalVar(uv::health2));
    const bool heart = IsSet(GetVar(self, uv::heart));
    RValue r;
    if ((AtMost(h1, kLowHealth) || AtMost(h2, kLowHealth)) && !heart &&
        !IsSet(
            CallScript(vtl_Script_audio_is_playing_2, self, other, r, Real(res::snd_heart_beat)))) {
        PlaySound(self, other, res::snd_heart_beat, true, "snd_heart_beat");
        SetVar(self, uv::heart, Real(1));
    } else if (Above(h1, kLowHealth) && Above(h2, kLowHealth) &&
               std::trunc(Num(GetVar(self, uv::heart))) > 0) {
        CallScript(vtl_Script_audio_stop_sound_2, self, other, r, Real(res::snd_heart_beat));
        SetVar(self, uv::heart, Real(0));
    }
}

std::string NumberText(CInstance* self, CInstance* other, const RValue& value) {
    RValue text;
    CallBuiltin(bf::string, self, other, text, value);
    return gamesupport::TextOf(text);
}

}  // namespace

void vtl_Object_obj_hud_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Equal(GameMode(), 0))
        SetVar(self, uv::enemy_count, Real(Count(self, other, res::obj_par_enemy)));
    SetVar(self, uv::zombie_speed, Real(1));
    for (const CompiledVariableRef* bar : kBars) SetVar(self, *bar, Real(0));
    SetVar(self, uv::turret, Real(1));
    SetVar(self, uv::skulls, Real(0));
    GlobalVar(uv::not_hit) = 1;
    GlobalVar(uv::supplies_under_attack) = 0;
    SetVar(self, uv::closest_turret, Real(-1));
    GlobalVar(uv::mission_complete) = 0;
    GlobalVar(uv::level_time) = 0;
    SetVar(self, uv::heart, Real(0));
    const double second = Equal(Num(GlobalVar(uv::coop)), 1) ? 1 : 0;
    Var(self, bv::view_visible, 0) = 1;
    Var(self, bv::view_visible, 1) = second;
    SetVar(self, uv::player_pickup, Real(0));
    Var(self, uv::red_tint, 1) = 0;
    Var(self, uv::red_tint, 0) = 0;
    Call(bf::instance_create, self, other, 0, 0, res::obj_view_fix);
    GlobalVar(uv::wave_started) = 1;
    GlobalVar(uv::player_died) = 0;
    GlobalVar(uv::supplies_destroyed) = 0;
    GlobalVar(uv::mission_complete) = 0;
    SetVar(self, uv::message_scale, Real(1));
    SetVar(self, uv::message_scale_grow, Real(1));
    Call(bf::texture_set_interpolation, self, other, 0);
    HudLevel_SetLabels(self);
    RValue width;
    CallBuiltin(bf::string_width, self, other, width, GetVar(self, uv::str_health));
    SetVar(self, uv::w_str_health, Real(Num(width) / 2));
}

void vtl_Object_obj_hud_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Call(bf::draw_set_alpha_test_ref_value, self, other, 128);
    gamesupport::UserEvent(self, other, 0);
}

void vtl_Object_obj_hud_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const bool wide = IsSet(GlobalVar(uv::cam_rotating)) || IsSet(GlobalVar(uv::coop));
    GlobalVar(uv::draw_distance) = wide ? kDrawDistanceWide : kDrawDistance;
    Var(self, uv::red_tint, 1) = 0;
    Var(self, uv::red_tint, 0) = 0;
    ZombieSpeed(self);
    Call(bf::draw_set_colour, self, other, kWhite);
    WonTest(self, other);
}

void vtl_Object_obj_hud_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Intermission(self, other);
    GlyphFlags(self);
    TurretUnlock(self, other);
    Award(self, other, Equal(Num(GetVar(self, uv::turret)), kTurretsMost), kTurretAward);
    Award(self, other, Above(Num(GetVar(self, uv::skulls)), kSkullsForAward), kSkullAward);
    HeartBeat(self, other);
}

void vtl_Object_obj_hud_Alarm_0(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
    GlobalVar(uv::wave_started) = 1;
}

// The counter texts: health packs left, and kills (with the mission's
// enemy total in missions).
void vtl_Object_obj_hud_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const std::string packs = gamesupport::TextOf(GetVar(self, uv::str_health_packs)) +
                              NumberText(self, other, GlobalVar(uv::health_packs));
    SetVar(self, uv::str_health_packs_left, RValue::Text(packs.c_str()));
    std::string kills = gamesupport::TextOf(GetVar(self, uv::str_kills)) +
                        NumberText(self, other, GetVar(self, bv::score));
    if (Equal(GameMode(), 0)) {
        kills += '/';
        kills += NumberText(self, other, GetVar(self, uv::enemy_count));
    }
    SetVar(self, uv::str_score, RValue::Text(kills.c_str()));
}

// Each player's begin step performs it; a turret a player touches sets
// closest_turret again later in the step.
void vtl_Object_obj_hud_Other_11(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    SetVar(self, uv::closest_turret, Real(-1));
}

RValue* vtl_Script_scr_trigger_wave_end(CInstance* self, CInstance* other, RValue* result, int,
                                        RValue**) {
    StackTraceScope frame(__func__);
    CInstance* it_self = self;
    CInstance* it_other = other;
    for (WithStatement with(it_self, it_other, res::obj_hud); with.More(); with.Next())
        gamesupport::UserEvent(it_self, it_other, 0);
    const double kills = Num(GetVar(self, bv::score));
    if (!Equal(GameMode(), 0) && std::trunc(Num(GlobalVar(uv::wave_started))) > 0)
        for (double end : kWaveEnds)
            if (Equal(kills, end)) GlobalVar(uv::wave_started) = 0;
    *result = Real(0);
    return result;
}
