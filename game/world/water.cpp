// Water, its edges and the beach towels, merged per room like the floors
// but with one texture stretched over each piece (UVs 0 to 1) at a fixed
// height. Water tiles other than the builder are hidden, not destroyed,
// because position tests against obj_water must keep finding them. Edges
// merge at room start (their creation code sets direction first) and turn
// their texture by direction. Towels are shared at random between two
// models for two looks.
#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/world/batch_models.h"
#include "game/world/model_vertices.h"

namespace {

constexpr double kWaterHeight = 7.5, kTowelHeight = 2;
constexpr double kTriangleList = 4;
// Play draws with alpha-test reference 128; water and shore texels as faint
// as 1/255 are kept.
constexpr double kWaterAlphaRef = 1, kPlayAlphaRef = 128;

RValue Real(double value) {
    return RValue::Real(value);
}

struct Uv {
    double u, v;
};

// Corners A (x-, y-), B (x+, y-), C (x+, y+), D (x-, y+).
struct CornerUvs {
    Uv a, b, c, d;
};

constexpr CornerUvs kPlain = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// v is 0 along the side the edge's direction points to: tested 90, 0, 270;
// anything else is laid as 180.
CornerUvs EdgeUvs(const RValue& direction) {
    if (direction == 90.0) return kPlain;
    if (direction == 0.0) return {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    if (direction == 270.0) return {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    return {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
}

void AppendQuad(CInstance* self, CInstance* other, const RValue& model, double z,
                const CornerUvs& uvs) {
    const double x = Num(GetVar(self, bv::x)), y = Num(GetVar(self, bv::y));
    const double w = Num(GetVar(self, bv::sprite_width)), h = Num(GetVar(self, bv::sprite_height));
    const double l = x - w / 2, r = x + w / 2, t = y - h / 2, b = y + h / 2;
    const struct {
        double x, y;
        Uv uv;
    } corners[6] = {{l, t, uvs.a}, {r, t, uvs.b}, {r, b, uvs.c},
                    {r, b, uvs.c}, {l, b, uvs.d}, {l, t, uvs.a}};
    ModelPiece piece(self, other, model, ModelVertexScript::kNormalTexture);
    for (const auto& c : corners) piece.Put(c.x, c.y, z, 0, 0, 1, c.uv.u, c.uv.v);
}

void DrawModel(CInstance* self, CInstance* other, const RValue& model, const RValue& texture) {
    RValue r;
    CallScript(vtl_Script_d3d_model_draw_2, self, other, r, model, Real(kTriangleList), texture);
}

void DrawWithLowAlphaRef(CInstance* self, CInstance* other, const RValue& model,
                         const RValue& texture) {
    RValue r;
    BatchModel_Identity(self, other);
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(kWaterAlphaRef));
    DrawModel(self, other, model, texture);
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(kPlayAlphaRef));
}

double IdOf(CInstance* instance) {
    return Num(GetVar(instance, bv::id));
}

}  // namespace

void vtl_Object_obj_water_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Num(GlobalVar(uv::mod_water)) != -1) return;
    const RValue model = BatchModel_Begin(self, other, GlobalVar(uv::mod_water), "mod_water");
    CInstance* it_self = self;
    CInstance* it_other = other;
    for (WithStatement with(it_self, it_other, res::obj_water); with.More(); with.Next()) {
        BatchModel_UserEvent(it_self, it_other, 0);
        if (IdOf(it_self) != IdOf(self)) SetVar(it_self, bv::visible, Real(0));
    }
    BatchModel_End(self, other, model);
}

void vtl_Object_obj_water_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    AppendQuad(self, other, GlobalVar(uv::mod_water), kWaterHeight, kPlain);
}

void vtl_Object_obj_water_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawWithLowAlphaRef(self, other, GlobalVar(uv::mod_water), GlobalVar(uv::txt_water));
}

void vtl_Object_obj_water_edge_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Num(GlobalVar(uv::mod_water_edge)) != -1) return;
    const RValue model =
        BatchModel_Begin(self, other, GlobalVar(uv::mod_water_edge), "mod_water_edge");
    CInstance* it_self = self;
    CInstance* it_other = other;
    for (WithStatement with(it_self, it_other, res::obj_water_edge); with.More(); with.Next()) {
        BatchModel_UserEvent(it_self, it_other, 0);
        if (IdOf(it_self) != IdOf(self)) BatchModel_Destroy(it_self, it_other);
    }
    BatchModel_End(self, other, model);
}

void vtl_Object_obj_water_edge_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    AppendQuad(self, other, GlobalVar(uv::mod_water_edge), kWaterHeight,
               EdgeUvs(GetVar(self, bv::direction)));
}

void vtl_Object_obj_water_edge_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawWithLowAlphaRef(self, other, GlobalVar(uv::mod_water_edge), GlobalVar(uv::txt_water_edge));
}

// The first towel the with yields always goes into the first model; each
// other one with probability one half (a draw is made for every towel). The
// rest go into the second model; every towel but the builder is destroyed.
void vtl_Object_obj_beach_towel_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    int32_t inFirst = 0;
    bool builderInFirst = false, needSecond = false;
    if (Num(GlobalVar(uv::mod_beach_towel_1)) == -1) {
        const RValue model =
            BatchModel_Begin(self, other, GlobalVar(uv::mod_beach_towel_1), "mod_beach_towel_1");
        CInstance* it_self = self;
        CInstance* it_other = other;
        for (WithStatement with(it_self, it_other, res::obj_beach_towel); with.More();
             with.Next()) {
            RValue r;
            const double pick = Num(CallBuiltin(bf::irandom, it_self, it_other, r, Real(1)));
            if (pick == 0 || inFirst == 0) {
                BatchModel_UserEvent(it_self, it_other, 0);
                if (IdOf(it_self) != IdOf(self))
                    BatchModel_Destroy(it_self, it_other);
                else
                    builderInFirst = true;
                ++inFirst;
            } else {
                needSecond = true;
            }
        }
        BatchModel_End(self, other, model);
    }
    if (Num(GlobalVar(uv::mod_beach_towel_2)) == -1 && needSecond) {
        const RValue model =
            BatchModel_Begin(self, other, GlobalVar(uv::mod_beach_towel_2), "mod_beach_towel_2");
        CInstance* it_self = self;
        CInstance* it_other = other;
        for (WithStatement with(it_self, it_other, res::obj_beach_towel); with.More();
             with.Next()) {
            const bool isBuilder = IdOf(it_self) == IdOf(self);
            if (!(isBuilder && builderInFirst)) BatchModel_UserEvent(it_self, it_other, 1);
            if (!isBuilder) BatchModel_Destroy(it_self, it_other);
        }
        BatchModel_End(self, other, model);
    }
}

void vtl_Object_obj_beach_towel_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    AppendQuad(self, other, GlobalVar(uv::mod_beach_towel_1), kTowelHeight, kPlain);
}

void vtl_Object_obj_beach_towel_Other_11(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    AppendQuad(self, other, GlobalVar(uv::mod_beach_towel_2), kTowelHeight, kPlain);
}

void vtl_Object_obj_beach_towel_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    BatchModel_Identity(self, other);
    DrawModel(self, other, GlobalVar(uv::mod_beach_towel_1), GlobalVar(uv::txt_beach_towel_1));
    if (Num(GlobalVar(uv::mod_beach_towel_2)) != -1)
        DrawModel(self, other, GlobalVar(uv::mod_beach_towel_2), GlobalVar(uv::txt_beach_towel_2));
}
