// The repeated pieces of the heads-up display, drawn with the HUD as self:
// one mini-map icon per instance of an object, and one weapon's turret
// unlock bar. The mini-map shows world distances at a tenth, up to 400
// units, so every icon lies within 40 of its centre (oh + 52, map_y).
#include <cmath>

#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/hud/hud_support.h"

using namespace hud;

namespace {

constexpr double kMapReach = 400, kMapScale = 10, kMapLeft = 52;
constexpr double kIconImage = 2;
constexpr double kBarFilling = 2572662, kBarFull = 2313636, kBarAllTurrets = 133, kBlack = 0;
constexpr double kBarHeight = 10, kFull = 100;
constexpr int32_t kAllTurrets = 4;
constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) {
    return degrees * kPi / 180;
}

}  // namespace

// Arguments: object (with its descendants), sprite, scale.
RValue* vtl_Script_scr_draw_object_mini(CInstance* self, CInstance* other, RValue* result, int argc,
                                        RValue** args) {
    StackTraceScope frame(__func__);
    const int32_t object = static_cast<int32_t>(Num(Arg(argc, args, 0)));
    const double sprite = Num(Arg(argc, args, 1)), scale = Num(Arg(argc, args, 2));
    const double aim = Player1(uv::direction_aim);
    // The aim points up on a turning mini-map.
    const double turn = IsSet(GlobalVar(uv::cam_rotating)) ? 90 - aim : 0;
    const double px = Player1(bv::x), py = Player1(bv::y);
    const double cx = Num(GlobalVar(uv::overscan_h)) + kMapLeft;
    const double cy = Num(GetVar(self, uv::map_y));
    CInstance* it_self = self;
    CInstance* it_other = other;
    for (WithStatement with(it_self, it_other, object); with.More(); with.Next()) {
        // A health pack that is healing someone is already taken.
        if (Equal(Num(GetVar(it_self, bv::object_index)), res::obj_health) &&
            IsSet(GetVar(it_self, uv::heal)))
            continue;
        const double x = Num(GetVar(it_self, bv::x)), y = Num(GetVar(it_self, bv::y));
        const double dir = gamesupport::PointDirection(it_self, it_other, px, py, x, y);
        const double dist =
            std::fmin(Call(bf::distance_to_point, it_self, it_other, px, py), kMapReach) /
            kMapScale;
        DrawSpriteExt(it_self, it_other, sprite, kIconImage,
                      cx + dist * std::cos(Radians(dir + turn)),
                      cy + dist * std::sin(Radians(-dir - turn)), scale, scale, 0, kWhite, 1);
    }
    *result = Real(0);
    return result;
}

// Arguments: weapon k (1-5), vertical offset, fill (0-100), left x, top of
// the panel, right x. A weapon not owned has no bar.
RValue* vtl_Script_scr_draw_turret_bar(CInstance* self, CInstance* other, RValue* result, int argc,
                                       RValue** args) {
    StackTraceScope frame(__func__);
    *result = Real(0);
    const int32_t weapon = static_cast<int32_t>(Num(Arg(argc, args, 0)));
    if (!(Player1(uv::pistol, weapon) > 0.5)) return result;
    const double offset = Num(Arg(argc, args, 1)), top = Num(Arg(argc, args, 4));
    double amount = Num(Arg(argc, args, 2));
    double colour;
    if (Equal(Num(GetVar(self, uv::turret)), kAllTurrets)) {
        colour = kBarAllTurrets;
        amount = kFull;
    } else {
        colour = Below(amount, kFull) ? kBarFilling : kBarFull;
    }
    RValue r;
    CallScript(vtl_Script_draw_healthbar_2, self, other, r, Arg(argc, args, 3),
               Real(top + offset - kBarHeight), Arg(argc, args, 5), Real(top + offset),
               Real(amount), Real(kBlack), Real(colour), Real(colour), Real(0), Real(1), Real(1));
    return result;
}
