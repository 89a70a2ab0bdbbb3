// In fog and at night the camera lights the world with one point light over
// each player and no ambient colour. A face turned away from that light gets
// nothing from it, so the far side of a tree's crown or of a pine's cards is
// drawn pure black although the light's range covers it. The props are drawn
// within the draw distance, inside that range, so every prop model is drawn
// with a dim ambient colour, a fraction of the weather's light: such a face
// shows its material, darker than the faces the light meets. The ground and
// the walls are drawn without it and keep the night's falloff to black; at
// noon the two sun lights reach every face turned up and nothing is added.
#include "game/world/model_fill.h"

#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

constexpr double kFoggy = 1, kNight = 2;
// About a third of the fog's white light and of the night's grey (187).
constexpr double kFogFill = 0x505050, kNightFill = 0x3C3C3C;

}  // namespace

void ModelFill_Draw(CInstance* self, CInstance* other, const RValue& model, double primitive,
                    const RValue& texture) {
    const double weather = Num(GlobalVar(uv::weather));
    const double fill = weather == kFoggy ? kFogFill : weather == kNight ? kNightFill : 0;
    RValue r;
    if (fill != 0) CallBuiltin(bf::d3d_light_define_ambient, self, other, r, RValue::Real(fill));
    CallScript(vtl_Script_d3d_model_draw_2, self, other, r, model, RValue::Real(primitive),
               texture);
    if (fill != 0) CallBuiltin(bf::d3d_light_define_ambient, self, other, r, RValue::Real(0));
}
