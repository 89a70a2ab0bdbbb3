// Touch control of player 1 for one step: a movement stick on the left half
// of view 0 and an aim-and-fire stick on the right half, each centred where
// its finger came down (floating sticks) or at a fixed place, for up to two
// fingers (pointer devices 0 and 1). A finger holding one of the HUD's touch
// buttons works neither stick. The aim snaps to the nearest visible enemy
// within 25 degrees of the stick (100 pixels with the saw out, else 400).
#include <cmath>

#include "engine/script/stack_trace.h"
#include "engine/script/variable_access.h"
#include "engine/script/with_iterator.h"
#include "game/game_support.h"

using namespace gamesupport;

namespace {

// Both fingers are read into a snapshot first, then each is routed by its x position to the
// movement stick or the aim stick. Stick centres, lengths and directions live in the player's own
// variables, so a drag carries on from step to step. The movement stick turns its pull into a
// direction and speed for user event 0; the aim stick picks a target, turns the aim and calls the
// shooting script. The flags for the drawn sticks and for a held right side are reset before the
// finger loop, which sets them again. In two-player mode nothing here runs.
constexpr int32_t kFingers = 2;
constexpr int32_t kTouchButton = 1;
// Fixed stick centres sit this far from the side and bottom edges: in a view of 800 by 480 they
// are (85, 395) and (715, 395).
constexpr double kStickInset = 85;
constexpr double kWalkDeadZone = 20;
constexpr double kFullSpeedReach = 40;
constexpr double kWalkSpeed = 5;
constexpr double kFireReach = 8;
// Larger than kAimReach, so without the saw the 400-pixel limit is the one that counts.
constexpr double kNoTarget = 10000;
constexpr double kSawReach = 100;
constexpr double kAimReach = 400;
constexpr double kAimCone = 25;
constexpr double kSnapBelow = 9, kSnapAbove = 110;
constexpr double kMinTurn = 8;

struct Finger {
    bool down = false, pressed = false, onButton = false;
    double x = 0, y = 0;
};

double ViewSize(CInstance* self, const CompiledVariableRef& ref) {
    return Num(Var(self, ref, 0));
}

Finger ReadFinger(CInstance* self, CInstance* other, int32_t i) {
    Finger f;
    RValue value;
    const RValue device = Real(i);
    // The flag is read from the HUD object, one array element per finger.
    GetVariableOfTarget(res::obj_hud, uv::touch_button_down.id, static_cast<uint32_t>(i), &value);
    f.onButton = IsSet(value);
    f.x = Num(CallScript(vtl_Script_device_touch_x_2, self, other, value, device));
    f.y = Num(CallScript(vtl_Script_device_touch_y_2, self, other, value, device));
    f.down = IsSet(
        CallBuiltin(bf::device_mouse_check_button, self, other, value, device, Real(kTouchButton)));
    // True just in the step the finger comes down, while down stays true for as long as it is
    // held; the sticks take their centre from the former.
    f.pressed = IsSet(CallBuiltin(bf::device_mouse_check_button_pressed, self, other, value, device,
                                  Real(kTouchButton)));
    return f;
}

double PointDistance(CInstance* self, CInstance* other, double x1, double y1, double x2,
                     double y2) {
    RValue result;
    return Num(CallBuiltin(bf::point_distance, self, other, result, Real(x1), Real(y1), Real(x2),
                           Real(y2)));
}
double AngleDifference(CInstance* self, CInstance* other, double a, double b) {
    RValue result;
    return Num(CallBuiltin(bf::angle_difference, self, other, result, Real(a), Real(b)));
}

void MovementStick(CInstance* self, CInstance* other, const Finger& f, bool floating, double h) {
    // control_start is shared by both sticks and stays set here once a press has been seen; until
    // then a held finger moves nothing.
    if (f.pressed) {
        Var(self, uv::mx) = f.x;
        Var(self, uv::my) = f.y;
        Var(self, uv::control_start) = 1;
    }
    // This overrides the centre a press has just stored, but leaves control_start set, so fixed
    // sticks still need a first press.
    if (!floating) {
        Var(self, uv::mx) = kStickInset;
        Var(self, uv::my) = h - kStickInset;
    }
    const double mx = Num(GetVar(self, uv::mx)), my = Num(GetVar(self, uv::my));
    Var(self, uv::md) = PointDirection(self, other, mx, my, f.x, f.y);
    Var(self, uv::ms) = PointDistance(self, other, mx, my, f.x, f.y);
    if (Equal(Num(GetVar(self, uv::control_start)), 1) && f.down) {
        Var(self, uv::draw_touch_joy, 0) = 1;
        Var(self, uv::_ms) = GetVar(self, uv::ms);
        Var(self, uv::_md) = GetVar(self, uv::md);
    } else {
        // A lifted finger still has a position, so its length is zeroed to fail the dead zone test
        // below.
        Var(self, uv::ms) = 0;
    }
    const double ms = Num(GetVar(self, uv::ms));
    if (Above(ms, kWalkDeadZone)) {
        Var(self, uv::_ms) = ms;
        Var(self, uv::_md) = GetVar(self, uv::md);
        Var(self, bv::direction) = GetVar(self, uv::_md);
        // A pull of 24 pixels gives 24 / 40 * 5 = 3, and 40 or more gives the full 5. Walking
        // starts just above 2.5, because pulls up to 20 are ignored.
        Var(self, uv::_speed) = std::fmin(ms / kFullSpeedReach * kWalkSpeed, kWalkSpeed);
        UserEvent(self, other, 0);
        // The reduced speed holds just for the event call above. The keyboard path runs the same
        // event without setting _speed, so the full value has to be put back.
        Var(self, uv::_speed) = kWalkSpeed;
    }
}

// The nearest enemy in the cone with no solid between, else the stick's own
// direction.
double AutoAimTarget(CInstance* self, CInstance* other, double stick, double best) {
    const double px = Num(GetVar(self, bv::x)), py = Num(GetVar(self, bv::y));
    const RValue player = GetVar(self, bv::id);
    double target = stick;
    // The loop rebinds these two copies to each enemy, while self stays the player. The player's
    // position and id are therefore read before it starts.
    CInstance* enemy = self;
    CInstance* outer = other;
    for (WithStatement with(enemy, outer, res::obj_par_enemy); with.More(); with.Next()) {
        RValue result;
        const double d = Num(CallBuiltin(bf::distance_to_object, enemy, outer, result, player));
        // best starts at 100 with the saw out and shrinks with each accepted enemy. At equal
        // distance the first one found stays the target.
        if (!(d < best) || !(d < kAimReach)) continue;
        const double ex = Num(GetVar(enemy, bv::x)), ey = Num(GetVar(enemy, bv::y));
        const double e = PointDirection(enemy, outer, px, py, ex, ey);
        // The angle difference wraps round, so directions of 350 and 10 degrees are 20 apart and
        // inside the cone.
        if (!(std::fabs(AngleDifference(enemy, outer, e, stick)) < kAimCone)) continue;
        CallBuiltin(bf::collision_line, enemy, outer, result, Real(px), Real(py), Real(ex),
                    Real(ey), Real(res::obj_par_solid), Real(0), Real(1));
        if (Num(result) >= 0) continue;  // a solid's id: the enemy is behind a wall
        // best changes after the wall test has passed, so a near enemy behind a wall does not hide
        // a visible one further off.
        target = e;
        best = d;
    }
    return target;
}

// True when the finger loop goes on after this finger.
bool AimStick(CInstance* self, CInstance* other, const Finger& f, bool floating, double w, double h,
              bool sawOut) {
    if (f.pressed) {
        Var(self, uv::sx) = f.x;
        Var(self, uv::sy) = f.y;
        Var(self, uv::control_start) = 1;
    }
    if (!floating) {
        Var(self, uv::sx) = w - kStickInset;
        Var(self, uv::sy) = h - kStickInset;
    }
    const double sx = Num(GetVar(self, uv::sx)), sy = Num(GetVar(self, uv::sy));
    Var(self, uv::ss) = PointDistance(self, other, sx, sy, f.x, f.y);
    // With the finger exactly on the centre there is no direction, so sd keeps its earlier value.
    if (!Equal(Num(GetVar(self, uv::ss)), 0))
        Var(self, uv::sd) = PointDirection(self, other, sx, sy, f.x, f.y);
    if (Equal(Num(GetVar(self, uv::control_start)), 1) && f.down)
        Var(self, uv::draw_touch_joy, 1) = 1;
    else if (!IsSet(GetVar(self, uv::mouse_press)))
        Var(self, uv::ss) = 0;
    // Lifting the finger ends the firing, and true lets the loop look at the next finger.
    if (!f.down) {
        Var(self, uv::fire) = 0;
        return true;
    }
    GlobalVar(uv::input_mode) = kInputTouch;
    const double t =
        AutoAimTarget(self, other, Num(GetVar(self, uv::sd)), sawOut ? kSawReach : kNoTarget);
    const double aim = Num(GetVar(self, uv::direction_aim));
    const double gap = std::fabs(AngleDifference(self, other, aim, t));
    // Gaps under 9 or over 110 degrees, and a touch that has not begun to fire, snap straight to
    // the target. Between those the aim eases.
    if (gap < kSnapBelow || gap > kSnapAbove || !IsSet(GetVar(self, uv::fire))) {
        Var(self, uv::direction_aim) = t;
    } else {
        const double turn = AngleDifference(self, other, t, aim);
        // A third of the gap is turned, but at least 8 degrees: 60 gives 20, and 12 gives 8. The
        // smallest eased gap is 9, so the minimum cannot overshoot.
        Var(self, uv::direction_aim) =
            aim + (turn < 0 ? std::fmin(turn / 3, -kMinTurn) : std::fmax(turn / 3, kMinTurn));
    }
    // Once set, fire is not cleared here while the finger stays down, so sliding back within 8
    // pixels keeps the shots going.
    if (Above(Num(GetVar(self, uv::ss)), kFireReach)) Var(self, uv::fire) = 1;
    if (IsSet(GetVar(self, uv::fire))) {
        RValue shot;
        CallScript(vtl_Script_scr_player_shoot, self, other, shot);
    }
    return false;
}

}  // namespace

RValue* vtl_Script_scr_touch_controls(CInstance* self, CInstance* other, RValue* result, int,
                                      RValue**) {
    StackTraceScope frame(__func__);
    *result = Real(0);
    if (IsSet(GlobalVar(uv::coop))) return result;
    const double w = ViewSize(self, bv::view_wview), h = ViewSize(self, bv::view_hview);
    const double half = w / 2;
    Finger fingers[kFingers];
    for (int32_t i = 0; i < kFingers; ++i) fingers[i] = ReadFinger(self, other, i);

    Var(self, uv::mouse_press) = 0;
    Var(self, uv::draw_touch_joy, 0) = 0;
    Var(self, uv::draw_touch_joy, 1) = 0;
    for (const Finger& f : fingers) {
        if (f.down && Above(f.x, half) && !f.onButton) {
            Var(self, uv::mouse_press) = 1;
            break;
        }
    }
    RValue blade;
    const bool sawOut =
        IsSet(CallBuiltin(bf::instance_exists, self, other, blade, Real(res::obj_blade)));
    const bool floating = IsSet(GlobalVar(uv::option_floating_joys));
    // This runs even when no finger reaches a stick, so fixed sticks are back at their places with
    // zero length before the loop.
    if (!floating) {
        for (const CompiledVariableRef* ref : {&uv::_ms, &uv::_md, &uv::ss, &uv::sd})
            Var(self, *ref) = 0;
        Var(self, uv::mx) = kStickInset;
        Var(self, uv::my) = h - kStickInset;
        Var(self, uv::sx) = w - kStickInset;
        Var(self, uv::sy) = h - kStickInset;
    }

    for (int32_t i = 0; i < kFingers; ++i) {
        const Finger& f = fingers[i];
        if (f.onButton) continue;
        Var(self, uv::my_mouse_x) = f.x;
        Var(self, uv::my_mouse_y) = f.y;
        // A finger exactly on the middle line belongs to the movement stick.
        if (!Above(f.x, half)) {
            MovementStick(self, other, f, floating, h);
            continue;
        }
        // If finger 1 is up but was last on the right half, passing it to AimStick would clear the
        // fire flag finger 0 has just set; the break below prevents that.
        if (AimStick(self, other, f, floating, w, h, sawOut)) continue;
        // After an aim finger that is down: finger 1 is looked at only when
        // it is down too.
        if (i > 0 || !fingers[1].down) break;
    }
    return result;
}
