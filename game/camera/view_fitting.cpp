// obj_hud's end step: the message pulse, then the views fitted to the
// window. The picture fills the window's height; the world width shown
// follows the window's aspect between 4:3 for the whole picture
// (letter-boxed below it) and 1.9:1 per player (pillar-boxed above it),
// with 480 world units of view height. It runs every end step, so a new
// window size takes effect at once.
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/camera/view_fit.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

constexpr double kPulseHigh = 1.5, kPulseLow = 1, kPulseStep = 0.02;

RValue Real(double value) {
    return RValue::Real(value);
}

// The turns compare within the value epsilon: the scale turns only once
// past 1.5 or below 1 by more than it, so it swings between 0.98 and 1.52.
void Pulse(CInstance* self) {
    const double scale = Num(GetVar(self, uv::message_scale));
    const double epsilon = ValueSettings.epsilon;
    if (scale - kPulseHigh > epsilon)
        SetVar(self, uv::message_scale_grow, Real(-1));
    else if (scale - kPulseLow < -epsilon)
        SetVar(self, uv::message_scale_grow, Real(1));
    SetVar(self, uv::message_scale,
           Real(Num(GetVar(self, uv::message_scale)) +
                Num(GetVar(self, uv::message_scale_grow)) * kPulseStep));
}

void ApplyFit(CInstance* self, CInstance* other, const ViewFit& fit) {
    for (int32_t v = 0; v < fit.views; ++v) {
        Var(self, bv::view_wview, v) = fit.view[v].wview;
        Var(self, bv::view_wport, v) = fit.view[v].wport;
        Var(self, bv::view_hport, v) = fit.view[v].hport;
        if (v == 1) Var(self, bv::view_xport, v) = fit.view[v].xport;
    }
    RValue r;
    if (fit.boxed) {
        CallBuiltin(bf::application_surface_enable, self, other, r, Real(1));
        CallBuiltin(bf::application_surface_draw_enable, self, other, r, Real(1));
    }
    // The intro draws without the application surface and it is made again
    // at the next draw: a level entered straight after it has none yet.
    const RValue surface = GetVar(self, bv::application_surface);
    if (Num(CallBuiltin(bf::surface_exists, self, other, r, surface)) > 0.5)
        CallBuiltin(bf::surface_resize, self, other, r, surface, Real(fit.surfaceWidth),
                    Real(fit.surfaceHeight));
}

}  // namespace

void vtl_Object_obj_hud_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pulse(self);
    RValue w, h;
    CallBuiltin(bf::window_get_width, self, other, w);
    CallBuiltin(bf::window_get_height, self, other, h);
    const ViewFit fit = ViewFit_ForWindow(Num(w), Num(h), Num(GlobalVar(uv::coop)) > 0.5);
    if (fit.views > 0) ApplyFit(self, other, fit);
    // The margins follow view 0's size, also when the fitting was skipped.
    CInstance* it_self = self;
    CInstance* it_other = other;
    for (WithStatement with(it_self, it_other, res::obj_score_control); with.More(); with.Next()) {
        RValue r;
        CallBuiltin(bf::event_user, it_self, it_other, r, Real(0));
    }
}
