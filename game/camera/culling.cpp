// scr_visible_if_close: the caller is drawn only while its bounding box is
// nearer than draw_distance to some player's (the nearer player decides in
// co-op, and the one flag serves both views). A gap equal to draw_distance
// within the value epsilon hides it.
#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"

RValue* vtl_Script_scr_visible_if_close(CInstance* self, CInstance* other, RValue* result, int,
                                        RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    RValue gap;
    const double d =
        Num(CallBuiltin(bf::distance_to_object, self, other, gap, RValue::Real(res::obj_player)));
    const double limit = Num(GlobalVar(uv::draw_distance));
    const bool close = d < limit && limit - d > ValueSettings.epsilon;
    SetVar(self, bv::visible, RValue::Real(close ? 1 : 0));
    return result;
}
