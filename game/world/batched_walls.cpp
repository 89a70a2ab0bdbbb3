// Blocks and walls drawn as one model per family: at room start the first
// visible piece of a family merges the boxes of every piece of it (the
// vertical twins included) into one triangle list, hides the others and
// alone draws the model from then on. A hidden piece overlapping an
// invisible wall is removed. The five block models hold the same boxes so
// the blocks can animate by choosing model and texture together.
#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/world/batch_models.h"

namespace {

constexpr int32_t kBlockModels = 5;
constexpr double kBlockHalf = 16, kBlockHeight = 32;
constexpr double kWallLong = 32, kWallShort = 8;

struct WallFamily {
    int32_t vertical;
    const CompiledVariableRef* model;
    const CompiledVariableRef* texture;
    double height;
};

RValue Real(double value) {
    return RValue::Real(value);
}

bool IsSet(const RValue& value) {
    return Num(value) > 0.5;
}

// Every piece of the object adds its box; each but the builder is hidden.
void AddPieces(CInstance* builder, CInstance* other, int32_t object, const RValue& model, double lx,
               double ly, double height) {
    const double builderId = Num(GetVar(builder, bv::id));
    CInstance* it_self = builder;
    CInstance* it_other = other;
    for (WithStatement with(it_self, it_other, object); with.More(); with.Next()) {
        RValue r;
        CallScript(vtl_Script_scr_add_to_block_model, it_self, it_other, r, model, Real(lx),
                   Real(ly), Real(height));
        if (Num(GetVar(it_self, bv::id)) != builderId) SetVar(it_self, bv::visible, Real(0));
    }
}

bool HittingInvisibleWall(CInstance* self, CInstance* other) {
    RValue hit;
    return IsSet(CallScript(vtl_Script_scr_hitting_invisible_wall, self, other, hit));
}

void DestroyIfInInvisibleWall(CInstance* self, CInstance* other) {
    if (!HittingInvisibleWall(self, other)) return;
    BatchModel_Destroy(self, other);
}

void WallRoomStart(CInstance* self, CInstance* other, int32_t horizontal, const WallFamily& family,
                   const char* name) {
    if (IsSet(GetVar(self, bv::visible))) {
        const RValue model = BatchModel_Begin(self, other, GlobalVar(*family.model), name);
        AddPieces(self, other, horizontal, model, kWallLong, kWallShort, family.height);
        AddPieces(self, other, family.vertical, model, kWallShort, kWallLong, family.height);
        BatchModel_End(self, other, model);
    } else {
        DestroyIfInInvisibleWall(self, other);
    }
    CInstance* it_self = self;
    CInstance* it_other = other;
    for (WithStatement with(it_self, it_other, family.vertical); with.More(); with.Next())
        DestroyIfInInvisibleWall(it_self, it_other);
}

void DrawBatch(CInstance* self, CInstance* other, const RValue& model, const RValue& texture) {
    BatchModel_Identity(self, other);
    BatchModel_DrawRepeated(self, other, model, texture);
}

// Element k of a global array, read as compiled array reads are: an index
// outside the array is a runtime error (a block sprite of other than five
// frames would ask for one), never a read past its end.
RValue GlobalElement(const CompiledVariableRef& ref, int32_t k) {
    RValue array = GlobalVar(ref).Get();
    return *array[k];
}

const WallFamily kRockWall = {res::obj_ver_rock_wall, &uv::mod_rock_wall, &uv::txt_rock_wall, 26};
const WallFamily kSheetRock = {res::obj_ver_sheet_rock, &uv::mod_sheet_rock, &uv::txt_sheet_rock,
                               32};
const WallFamily kWall = {res::obj_ver_wall, &uv::mod_wall, &uv::txt_wall, 32};

}  // namespace

void vtl_Object_obj_block_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!IsSet(GetVar(self, bv::visible))) {
        DestroyIfInInvisibleWall(self, other);
        return;
    }
    for (int32_t i = kBlockModels - 1; i >= 0; --i) {
        const RValue model =
            BatchModel_Begin(self, other, Var(g_pGlobal, uv::mod_block, i), "mod_block");
        AddPieces(self, other, res::obj_block, model, kBlockHalf, kBlockHalf, kBlockHeight);
        BatchModel_End(self, other, model);
    }
}

void vtl_Object_obj_block_Step_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    SetVar(self, bv::image_speed, Real(IsSet(GlobalVar(uv::pause)) ? 0 : 0.5));
}

// The model and texture at image_index truncated: the block sprite has five
// frames, one per model.
void vtl_Object_obj_block_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const int32_t k = static_cast<int32_t>(Num(GetVar(self, bv::image_index)));
    DrawBatch(self, other, GlobalElement(uv::mod_block, k), GlobalElement(uv::txt_block, k));
}

void vtl_Object_obj_hoz_rock_wall_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    WallRoomStart(self, other, res::obj_hoz_rock_wall, kRockWall, "mod_rock_wall");
}

void vtl_Object_obj_hoz_rock_wall_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawBatch(self, other, GlobalVar(uv::mod_rock_wall), GlobalVar(uv::txt_rock_wall));
}

void vtl_Object_obj_hoz_sheet_rock_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    WallRoomStart(self, other, res::obj_hoz_sheet_rock, kSheetRock, "mod_sheet_rock");
}

void vtl_Object_obj_hoz_sheet_rock_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawBatch(self, other, GlobalVar(uv::mod_sheet_rock), GlobalVar(uv::txt_sheet_rock));
}

void vtl_Object_obj_hoz_wall_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    WallRoomStart(self, other, res::obj_hoz_wall, kWall, "mod_wall");
}

void vtl_Object_obj_hoz_wall_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawBatch(self, other, GlobalVar(uv::mod_wall), GlobalVar(uv::txt_wall));
}
