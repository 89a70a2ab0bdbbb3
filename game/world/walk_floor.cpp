// The indoor floor, whose frame follows the distance walked: nine models
// with the same quads, one per frame of its texture, so that changing frame
// costs only the choice of model and texture at the draw. Each view shows
// the frame of the player it follows: position 0 in single play, 1 and 2
// for the co-op players' views 0 and 1. A position advances a frame per 5
// units moved and, once at 9 or more, the next movement sets it back to 0.
#include <cmath>

#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/world/batch_models.h"

namespace {

constexpr int32_t kFrames = 9;
constexpr double kUnitsPerFrame = 5;
constexpr double kHalfTile = 32;

RValue Real(double value) {
    return RValue::Real(value);
}

bool IsSet(const RValue& value) {
    return Num(value) > 0.5;
}

// The distance the instance (found by id or object index) moved in the last
// step.
double Moved(CInstance* self, CInstance* other, double target) {
    const int32_t t = static_cast<int32_t>(target);
    RValue d;
    CallBuiltin(bf::point_distance, self, other, d, VarOf(self, other, t, bv::x),
                VarOf(self, other, t, bv::y), VarOf(self, other, t, bv::xprevious),
                VarOf(self, other, t, bv::yprevious));
    return Num(d);
}

// a < b within the engine's tolerance, as the value comparison makes it.
bool Less(double a, double b) {
    return a < b && b - a > ValueSettings.epsilon;
}

void Advance(CInstance* self, int32_t slot, double distance) {
    if (!Less(0, distance)) return;
    const double position = Num(Var(self, uv::img_number, slot));
    if (Less(position, kFrames))
        Var(self, uv::img_number, slot) = position + distance / kUnitsPerFrame;
    else
        Var(self, uv::img_number, slot) = 0.0;
}

}  // namespace

void vtl_Object_obj_floor_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    for (int32_t slot = 2; slot >= 0; --slot) Var(self, uv::img_number, slot) = 0.0;
    if (Num(Var(g_pGlobal, uv::mod_floor, 0)) != -1) return;
    const double builderId = Num(GetVar(self, bv::id));
    SetVar(self, uv::create_i, Real(kFrames - 1));
    while (Num(GetVar(self, uv::create_i)) >= 0) {
        const int32_t pass = static_cast<int32_t>(Num(GetVar(self, uv::create_i)));
        const RValue model =
            BatchModel_Begin(self, other, Var(g_pGlobal, uv::mod_floor, pass), "mod_floor");
        CInstance* it_self = self;
        CInstance* it_other = other;
        for (WithStatement with(it_self, it_other, res::obj_floor); with.More(); with.Next()) {
            SetVar(it_self, uv::create_i, GetVar(it_other, uv::create_i));
            BatchModel_UserEvent(it_self, it_other, 0);
            if (Num(GetVar(it_self, bv::id)) != builderId &&
                Num(GetVar(it_self, uv::create_i)) == 0)
                BatchModel_Destroy(it_self, it_other);
        }
        BatchModel_End(self, other, model);
        SetVar(self, uv::create_i, Real(pass - 1));
    }
}

void vtl_Object_obj_floor_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const int32_t pass = static_cast<int32_t>(Num(GetVar(self, uv::create_i)));
    RValue r;
    CallScript(vtl_Script_scr_add_floor_to_model, self, other, r,
               RValue(Var(g_pGlobal, uv::mod_floor, pass)), Real(kHalfTile), Real(0));
}

void vtl_Object_obj_floor_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!IsSet(GlobalVar(uv::coop))) {
        Advance(self, 0, Moved(self, other, res::obj_player));
        return;
    }
    // The first pass serves player 2 (position 2), the second player 1; a
    // player not found leaves p as the previous pass chose it.
    double p = res::obj_player;
    int32_t i = 1;
    for (int pass = 0; pass < 2; ++pass) {
        CInstance* it_self = self;
        CInstance* it_other = other;
        const double player1 = Num(GlobalVar(uv::player1)), player2 = Num(GlobalVar(uv::player2));
        for (WithStatement with(it_self, it_other, res::obj_player); with.More(); with.Next()) {
            const double id = Num(GetVar(it_self, bv::id));
            if (id == player1 && i == 0)
                p = id;
            else if (id == player2 && i == 1)
                p = id;
        }
        Advance(self, i + 1, Moved(self, other, p));
        i = 0;
    }
}

void vtl_Object_obj_floor_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    BatchModel_Identity(self, other);
    const double view = Num(GetVar(self, bv::view_current));
    const int32_t slot = static_cast<int32_t>(IsSet(GlobalVar(uv::coop)) ? view + 1 : view);
    double k = std::floor(Num(Var(self, uv::img_number, slot)));
    k = k < 0 ? 0 : (k > kFrames - 1 ? kFrames - 1 : k);
    const int32_t frame_k = static_cast<int32_t>(k);
    BatchModel_DrawRepeated(self, other, Var(g_pGlobal, uv::mod_floor, frame_k),
                            Var(g_pGlobal, uv::txt_floor, frame_k));
}
