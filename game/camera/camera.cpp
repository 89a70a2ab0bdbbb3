// obj_cam, the camera of the game rooms: at creation it draws the arena's
// random weather, enters 3D mode and sets the weather's lights; in every
// view it sets a near-vertical perspective from 600 units above the player
// the view follows (view 0 player 1, view 1 player 2 in co-op) and moves the
// fog or night light with that player. Its depth puts it first in each view,
// so everything drawn after it takes its projection and lights. It also
// ends the two timed power-ups, plays the ambient groans and stops the
// room's sound effects at room end.
//
// Sections: [constants] [create] [draw] [alarms and room end].
#include <cmath>

#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/camera/camera_lens.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

// [constants] -----------------------------------------------------------------

constexpr double kWhite = 16777215;
constexpr double kNightGrey = 12303291;  // 0xBBBBBB
constexpr double kEyeHeight = 600, kNear = 1, kFar = 750;
constexpr double kLightHeight = 192, kFogRange = 1000;
constexpr double kPi = 3.14159265358979;
constexpr double kMidday = 0, kFoggy = 1, kNight = 2;
constexpr double kRandomWeather = 3;
constexpr double kGamepadInput = 1;
constexpr double kMacOs = 1;
constexpr double kSnowLeopardLast = 167796744;  // 10.6.8: 10 * 2^24 + 6 * 2^12 + 8
constexpr double kGroanSteps = 300;

RValue Real(double value) {
    return RValue::Real(value);
}

bool IsSet(const RValue& value) {
    return Num(value) > 0.5;
}

// The script built-ins of one argument (sin, cos, tan, arctan): single
// precision, with results near 0 snapped to 0.
double Script(const CompiledFunctionRef& fn, double x) {
    RValue r;
    return Num(CallBuiltin(fn, nullptr, nullptr, r, Real(x)));
}

constexpr CameraLensTrig kScriptTrig = {[](double x) { return Script(bf::tan, x); },
                                        [](double x) { return Script(bf::arctan, x); }};

RValue Random(CInstance* self, CInstance* other, double range) {
    RValue r;
    return CallBuiltin(bf::random, self, other, r, Real(range));
}

// [create] --------------------------------------------------------------------

// d < 1 night, d < 2 midday, else fog: a third each.
void DrawWeather(CInstance* self, CInstance* other) {
    if (Num(GlobalVar(uv::game_mode)) == 0 || Num(GlobalVar(uv::weatherSelected)) != kRandomWeather)
        return;
    const double d = Num(Random(self, other, 3));
    GlobalVar(uv::weather) = d < 1 ? kNight : (d < 2 ? kMidday : kFoggy);
}

void DefineLights(CInstance* self, CInstance* other) {
    RValue r;
    if (Num(GlobalVar(uv::weather)) == kMidday) {
        CallBuiltin(bf::d3d_light_define_direction, self, other, r, Real(1), Real(1), Real(1),
                    Real(-1), Real(kWhite));
        CallBuiltin(bf::d3d_light_define_direction, self, other, r, Real(2), Real(-1), Real(-1),
                    Real(-1), Real(kWhite));
    } else if (!IsSet(GlobalVar(uv::coop))) {
        // A black light that adds nothing: light 2 is only a placeholder
        // until co-op's second view defines it.
        CallBuiltin(bf::d3d_light_define_point, self, other, r, Real(2), Real(-1000), Real(-1000),
                    Real(1000), Real(5), Real(0));
    }
    CallBuiltin(bf::d3d_light_enable, self, other, r, Real(1), Real(1));
    CallBuiltin(bf::d3d_light_enable, self, other, r, Real(2), Real(1));
}

// [draw] ----------------------------------------------------------------------

// The fog or night light over the player, on the view's own slot.
void MoveLight(CInstance* self, CInstance* other, int32_t slot, double x, double y, double aspect) {
    const double weather = Num(GlobalVar(uv::weather));
    RValue r;
    if (weather == kFoggy)
        CallBuiltin(bf::d3d_light_define_point, self, other, r, Real(slot), Real(x), Real(y),
                    Real(kLightHeight), Real(kFogRange), Real(kWhite));
    else if (weather == kNight)
        CallBuiltin(bf::d3d_light_define_point, self, other, r, Real(slot), Real(x), Real(y),
                    Real(kLightHeight), Real(CameraLens_NightLightRange(aspect)),
                    GetVar(self, uv::light_color));
}

void Project(CInstance* self, CInstance* other, double x, double y, double heading,
             const CameraLens& lens) {
    const double theta = (heading + 90) * kPi / 180;
    RValue r;
    CallBuiltin(bf::d3d_set_projection_ext, self, other, r, Real(x), Real(y), Real(kEyeHeight),
                Real(x + Script(bf::sin, theta)), Real(y + Script(bf::cos, theta)), Real(0),
                Real(0), Real(0),
                Real(1), Real(lens.verticalFov), Real(lens.aspect), Real(kNear), Real(kFar));
}

bool ViewZeroTurns(CInstance* self, CInstance* other) {
    if (IsSet(GlobalVar(uv::coop))) {
        const RValue pad = GlobalVar(uv::gp_1);
        if (Num(pad) < 0) return false;
        RValue connected;
        return IsSet(CallScript(vtl_Script_gamepad_is_connected_2, self, other, connected, pad));
    }
    return Num(GlobalVar(uv::input_mode)) == kGamepadInput;
}

// [alarms and room end] ---------------------------------------------------------

// The sounds the room end stops, in order, with the names passed along.
struct StoppedSound {
    int32_t index;
    const char* name;
};
constexpr StoppedSound kStoppedSounds[] = {{77, "snd_zombie_1"},
                                           {78, "snd_zombie_2"},
                                           {79, "snd_zombie_3"},
                                           {80, "snd_zombie_4"},
                                           {73, "snd_zombie_attack_1"},
                                           {74, "snd_zombie_attack_2"},
                                           {75, "snd_zombie_attack_3"},
                                           {76, "snd_zombie_attack_4"},
                                           {71, "snd_squish"},
                                           {72, "snd_spider_web"},
                                           {62, "snd_door"},
                                           {63, "snd_hit"},
                                           {64, "snd_crate"},
                                           {68, "snd_supplies_smash"},
                                           {69, "snd_supplies_smash_2"},
                                           {70, "snd_supplies_smash_3"},
                                           {65, "snd_health_pack"},
                                           {54, "snd_saw"},
                                           {55, "snd_mini_gun"},
                                           {56, "snd_shoty"},
                                           {57, "snd_gun"},
                                           {58, "snd_pickup"},
                                           {59, "snd_turret"}};

// random(300) steps. A draw of 0.5 or less rounds to 0, which never fires:
// the groans then stay silent until the next room.
void ArmGroans(CInstance* self, CInstance* other) {
    Var(self, bv::alarm, 2) = Random(self, other, kGroanSteps);
}

}  // namespace

void vtl_Object_obj_cam_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    DrawWeather(self, other);
    CallBuiltin(bf::d3d_start, self, other, r);
    const bool oldMac = Num(GetVar(self, bv::os_type)) == kMacOs &&
                        !(Num(GetVar(self, bv::os_version)) > kSnowLeopardLast);
    if (!oldMac) CallBuiltin(bf::shader_reset, self, other, r);
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
    DefineLights(self, other);
    CallBuiltin(bf::draw_set_colour, self, other, r, Real(kWhite));
    GlobalVar(uv::one_shot) = 0.0;
    GlobalVar(uv::turret_pickup) = 2.0;
    GlobalVar(uv::penetration) = 0.0;
    ArmGroans(self, other);
    if (Num(GlobalVar(uv::weather)) == kFoggy)
        CallBuiltin(bf::instance_create, self, other, r, GetVar(self, bv::x), GetVar(self, bv::y),
                    Real(res::obj_fog));
    SetVar(self, uv::light_color, Real(kNightGrey));
}

void vtl_Object_obj_cam_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double view = Num(GetVar(self, bv::view_current));
    const bool coop = IsSet(GlobalVar(uv::coop));
    if (view != 0 && !coop) return;
    const CameraLens lens =
        CameraLens_ForAspect(Num(Var(self, bv::view_wview, 0)) / Num(Var(self, bv::view_hview, 0)),
                             kScriptTrig);
    const int32_t player =
        static_cast<int32_t>(Num(GlobalVar(view == 0 ? uv::player1 : uv::player2)));
    const double px = Num(VarOf(self, other, player, bv::x));
    const double py = Num(VarOf(self, other, player, bv::y));
    double heading = 0;
    if (view == 0) {
        if (ViewZeroTurns(self, other)) {
            SetVar(self, bv::direction, VarOf(self, other, player, uv::direction_aim));
            GlobalVar(uv::cam_rotating) = 1.0;
        } else {
            SetVar(self, bv::direction, Real(90));
            GlobalVar(uv::cam_rotating) = 0.0;
        }
        heading = Num(GetVar(self, bv::direction));
        MoveLight(self, other, 1, px, py, lens.aspect);
    } else {
        SetVar(self, uv::direction2, VarOf(self, other, player, uv::direction_aim));
        heading = Num(GetVar(self, uv::direction2));
        MoveLight(self, other, 2, px, py, lens.aspect);
    }
    if (lens.valid) Project(self, other, px, py, heading, lens);
}

void vtl_Object_obj_cam_Alarm_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    (void)self;
    GlobalVar(uv::one_shot) = 0.0;
}

void vtl_Object_obj_cam_Alarm_1(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    (void)self;
    GlobalVar(uv::penetration) = 0.0;
}

void vtl_Object_obj_cam_Alarm_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    ArmGroans(self, other);
    if (IsSet(GlobalVar(uv::pause))) return;
    RValue a, b;
    const bool zombies =
        IsSet(CallBuiltin(bf::instance_exists, self, other, a, Real(res::obj_zombie))) ||
        IsSet(CallBuiltin(bf::instance_exists, self, other, b, Real(res::obj_zombie_explosive)));
    if (!zombies) return;
    RValue pick;
    const int32_t k =
        static_cast<int32_t>(Num(CallBuiltin(bf::irandom, self, other, pick, Real(3))));
    static const char* const kGroans[] = {"snd_zombies_1", "snd_zombies_2", "snd_zombies_3",
                                          "snd_zombies_4"};
    const int32_t at = k < 0 ? 0 : (k > 3 ? 3 : k);
    RValue r;
    CallScript(vtl_Script_audio_play_sound_2, self, other, r, Real(res::snd_zombies_1 + at),
               Real(1), Real(0), RValue::Text(kGroans[at]));
}

void vtl_Object_obj_cam_Other_5(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    for (const StoppedSound& s : kStoppedSounds)
        CallScript(vtl_Script_audio_stop_sound_2, self, other, r, Real(s.index),
                   RValue::Text(s.name));
}
