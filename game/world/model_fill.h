// The prop models' fill light in fog and at night (see model_fill.cpp).
#pragma once

#include "engine/runtime/rvalue.h"

class CInstance;

// Draws the model as vtl_Script_d3d_model_draw_2 does; in fog and at night
// with an ambient colour of its own for that one draw.
void ModelFill_Draw(CInstance* self, CInstance* other, const RValue& model, double primitive,
                    const RValue& texture);
