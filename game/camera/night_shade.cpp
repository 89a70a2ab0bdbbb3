// scr_get_shade: at night a world sprite left white fades to black with its
// distance from the nearest player (white beside a player, black from 400 on);
// in any other weather, or with a colour of its own, it keeps its colour. Old
// macOS (10.6.8 and before) draws it unshaded, as its lighting differs there.
#include <cmath>

#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_support.h"
#include "game/game_values.h"

namespace {

constexpr double kWhite = 16777215;
constexpr double kNight = 2;
constexpr double kFadeDistance = 400;
constexpr double kMacOs = 1;
constexpr double kSnowLeopardLast = 167796744;  // 10.6.8: 10 * 2^24 + 6 * 2^12 + 8

}  // namespace

RValue* vtl_Script_scr_get_shade(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    const RValue colour = GetVar(self, uv::color);
    const bool oldMac = Num(GetVar(self, bv::os_type)) == kMacOs &&
                        Num(GetVar(self, bv::os_version)) - kSnowLeopardLast <= 1e-10;
    if (!gamesupport::Equal(Num(colour), kWhite) ||
        !gamesupport::Equal(Num(GlobalVar(uv::weather)), kNight) || oldMac) {
        *result = colour;
        return result;
    }
    RValue gap, clamped;
    const double d =
        Num(CallBuiltin(bf::distance_to_object, self, other, gap, RValue::Real(res::obj_player)));
    const double v = std::trunc(Num(CallBuiltin(bf::clamp, self, other, clamped,
                                                RValue::Real(-255 * (d / kFadeDistance - 1)),
                                                RValue::Real(0), RValue::Real(255))));
    // make_colour_rgb(v, v, v): blue, green and red bytes alike.
    const auto grey = static_cast<int32_t>(v);
    *result = RValue::Real(grey | grey << 8 | grey << 16);
    return result;
}
