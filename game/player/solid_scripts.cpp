// Two scripts about solids: whether the caller, at a fixed 0.95 x 0.95
// scale, overlaps an invisible wall; and undoing the caller's move against
// the one solid `other`, sliding along it axis by axis.
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/game_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

constexpr double kTestScale = 0.95;
constexpr double kBackOff = 4;

bool Meets(CInstance* self, CInstance* other, double x, double y, const RValue& what) {
    RValue r;
    return IsSet(CallBuiltin(bf::place_meeting, self, other, r, Real(x), Real(y), what));
}

}  // namespace

// Absolute scales, not the caller's times 0.95; the caller's come back.
RValue* vtl_Script_scr_hitting_invisible_wall(CInstance* self, CInstance* other, RValue* result,
                                              int, RValue**) {
    StackTraceScope frame(__func__);
    const RValue xscale = GetVar(self, bv::image_xscale);
    const RValue yscale = GetVar(self, bv::image_yscale);
    Var(self, bv::image_xscale) = kTestScale;
    Var(self, bv::image_yscale) = kTestScale;
    const bool hit = Meets(self, other, Num(GetVar(self, bv::x)), Num(GetVar(self, bv::y)),
                           Real(res::obj_invisible_wall));
    Var(self, bv::image_xscale) = xscale;
    Var(self, bv::image_yscale) = yscale;
    *result = Real(hit ? 1 : 0);
    return result;
}

RValue* vtl_Script_scr_solid_collision(CInstance* self, CInstance* other, RValue* result, int,
                                       RValue**) {
    StackTraceScope frame(__func__);
    *result = Real(0);
    const double x = Num(GetVar(self, bv::xprevious));
    const double y = Num(GetVar(self, bv::yprevious));
    Var(self, bv::x) = x;
    Var(self, bv::y) = y;
    const RValue solid = GetVar(other, bv::id);
    const double h = Num(GetVar(self, bv::hspeed));
    const double v = Num(GetVar(self, bv::vspeed));
    if (!Meets(self, other, x + h, y, solid)) {
        Var(self, bv::x) = x + h;
    } else if (!Meets(self, other, x, y + v, solid)) {
        Var(self, bv::y) = y + v;
    } else {
        Var(self, bv::speed) = 0;
        const double angle = Num(GetVar(self, bv::direction)) * 3.14159265358979 / 180;
        Var(self, bv::x) = x - kBackOff * std::cos(angle);
        Var(self, bv::y) = y + kBackOff * std::sin(angle);
    }
    return result;
}
