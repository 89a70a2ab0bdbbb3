// The prop pattern: one shared model and texture per kind, a world matrix
// built at room start (position, height, a turn with its jitter, scales),
// draw-distance culling every step, and a draw that sets the matrix and
// submits the model. The members differ only by the values of the table;
// the big rock culls by a fixed distance, the umbrella sways, and the light
// pole culls one phase early (its draw is with the crates).
#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/props/prop_matrix.h"
#include "game/world/model_fill.h"

namespace {

constexpr double kTriangleList = 4, kTriangleFan = 6;
constexpr double kRockReach = 720, kLargeRock = 1.5;

RValue Real(double value) {
    return RValue::Real(value);
}

double Random(CInstance* self, CInstance* other, double n) {
    RValue r;
    return Num(CallBuiltin(bf::random, self, other, r, Real(n)));
}

// Where a member's turn about the vertical comes from.
enum class Turn { kImageAngle, kDirection, kRandom, kNone };
// Which built-in scales feed SX, SY, SZ (1 where none).
enum class Scales { kOne, kXYY, kXYX, kXY1, kScale };

struct Member {
    const CompiledVariableRef* model;
    const CompiledVariableRef* texture;
    double z;
    Turn turn;
    double jitter;  // the turn varies by +/- jitter, drawn at room start
    Scales scales;
    double primitive;
};

double ScaleOf(CInstance* self, const Scales s, int axis) {
    const double xs = Num(GetVar(self, bv::image_xscale)), ys = Num(GetVar(self, bv::image_yscale));
    switch (s) {
        case Scales::kOne:
            return 1;
        case Scales::kXYY:
            return axis == 0 ? xs : ys;
        case Scales::kXYX:
            return axis == 1 ? ys : xs;
        case Scales::kXY1:
            return axis == 0 ? xs : axis == 1 ? ys : 1;
        case Scales::kScale:
            return Num(GetVar(self, uv::scale));
    }
    return 1;
}

void RoomStart(CInstance* self, CInstance* other, const Member& m) {
    double angle = 0;
    switch (m.turn) {
        case Turn::kImageAngle:
            angle = Num(GetVar(self, bv::image_angle));
            break;
        case Turn::kDirection:
            angle = Num(GetVar(self, bv::direction));
            break;
        case Turn::kRandom:
            angle = Random(self, other, 360);
            break;
        case Turn::kNone:
            break;
    }
    if (m.jitter > 0) angle = angle - m.jitter + Random(self, other, 2 * m.jitter);
    RValue matrix;
    CallBuiltin(bf::matrix_build, self, other, matrix, GetVar(self, bv::x), GetVar(self, bv::y),
                Real(m.z), Real(0), Real(0), Real(angle), Real(ScaleOf(self, m.scales, 0)),
                Real(ScaleOf(self, m.scales, 1)), Real(ScaleOf(self, m.scales, 2)));
    PropMatrix_Store(self, matrix);
}

void Cull(CInstance* self, CInstance* other) {
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
}

void Draw(CInstance* self, CInstance* other, const Member& m) {
    RValue r;
    PropMatrix_SetWorld(self, other);
    // Read at every draw: a focus-loss rebuild replaces the handle.
    ModelFill_Draw(self, other, GlobalVar(*m.model).Get(), m.primitive,
                   GlobalVar(*m.texture).Get());
}

const Member kBales = {&uv::mod_bales, &uv::txt_hay, 0, Turn::kImageAngle, 0,
                       Scales::kOne,   kTriangleList};
const Member kBigRock = {&uv::mod_big_rock, &uv::txt_brown_rock, 0, Turn::kImageAngle, 0,
                         Scales::kXYY,      kTriangleList};
const Member kCactus = {&uv::mod_cactus, &uv::txt_cactus, 0, Turn::kDirection, 0,
                        Scales::kScale,  kTriangleList};
const Member kCouch = {&uv::mod_couch, &uv::txt_couch, 0, Turn::kImageAngle, 1,
                       Scales::kOne,   kTriangleList};
const Member kDesk = {&uv::mod_desk, &uv::txt_desk, 0, Turn::kImageAngle, 1,
                      Scales::kOne,  kTriangleList};
const Member kHydrant = {&uv::mod_fire_hydrant, &uv::txt_red_metal, 0, Turn::kDirection, 0,
                         Scales::kOne,          kTriangleList};
const Member kLightPole = {&uv::mod_light_pole, &uv::txt_light_pole, 0, Turn::kDirection, 0,
                           Scales::kOne,        kTriangleList};
const Member kMetalCrate = {&uv::mod_metal_crate, &uv::txt_metal_crate, 0, Turn::kNone, 0,
                            Scales::kXYX,         kTriangleList};
const Member kPotted = {&uv::mod_plant_potted, &uv::txt_plant_potted, 0, Turn::kRandom, 0,
                        Scales::kOne,          kTriangleList};
const Member kRoadBlock = {
    &uv::mod_road_block, &uv::txt_cement_painted, 0, Turn::kImageAngle, 3, Scales::kXY1,
    kTriangleList};
const Member kRoundBale = {&uv::mod_round_bale, &uv::txt_bales, 0, Turn::kImageAngle, 0,
                           Scales::kOne,        kTriangleList};
const Member kTerminal = {&uv::mod_terminal, &uv::txt_terminal, 0, Turn::kImageAngle, 0,
                          Scales::kOne,      kTriangleList};
const Member kTractor = {&uv::mod_tractor, &uv::txt_tractor, 0, Turn::kImageAngle, 2,
                         Scales::kOne,     kTriangleList};
const Member kCooler = {&uv::mod_cooler, &uv::txt_cooler, 0, Turn::kImageAngle, 0,
                        Scales::kOne,    kTriangleList};
const Member kPaper = {&uv::mod_paper_on_floor,
                       &uv::txt_paper_on_floor,
                       1,
                       Turn::kDirection,
                       0,
                       Scales::kOne,
                       kTriangleFan};
const Member kRaft = {&uv::mod_water_raft, &uv::txt_water_raft, 5, Turn::kRandom, 0,
                      Scales::kOne,        kTriangleList};

// Player 2 counts only in co-op, whose whole part is tested.
bool NearAPlayer(CInstance* self, CInstance* other) {
    const double x = Num(GetVar(self, bv::x)), y = Num(GetVar(self, bv::y));
    auto near = [&](const CompiledVariableRef& player) {
        CInstance* inst = Instance_FindById(static_cast<int32_t>(Num(GlobalVar(player))));
        if (!inst) return false;
        RValue d;
        CallBuiltin(bf::point_distance, self, other, d, GetVar(inst, bv::x), GetVar(inst, bv::y),
                    Real(x), Real(y));
        return Num(d) < kRockReach;
    };
    if (near(uv::player1)) return true;
    if (static_cast<int64_t>(Num(GlobalVar(uv::coop))) >= 1) return near(uv::player2);
    return false;
}

}  // namespace

void vtl_Object_obj_bales_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kBales);
}

void vtl_Object_obj_bales_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_bales_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kBales);
}

void vtl_Object_obj_couch_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kCouch);
}

void vtl_Object_obj_couch_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_couch_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kCouch);
}

void vtl_Object_obj_desk_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kDesk);
}

void vtl_Object_obj_desk_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_desk_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kDesk);
}

void vtl_Object_obj_fire_hydrant_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kHydrant);
}

void vtl_Object_obj_fire_hydrant_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_fire_hydrant_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kHydrant);
}

void vtl_Object_obj_metal_crate_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kMetalCrate);
}

void vtl_Object_obj_metal_crate_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_metal_crate_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kMetalCrate);
}

void vtl_Object_obj_potted_plant_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kPotted);
}

void vtl_Object_obj_potted_plant_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_potted_plant_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kPotted);
}

void vtl_Object_obj_road_block_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kRoadBlock);
}

void vtl_Object_obj_road_block_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_road_block_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kRoadBlock);
}

void vtl_Object_obj_round_bale_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kRoundBale);
}

void vtl_Object_obj_round_bale_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_round_bale_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kRoundBale);
}

void vtl_Object_obj_terminal_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kTerminal);
}

void vtl_Object_obj_terminal_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_terminal_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kTerminal);
}

void vtl_Object_obj_tractor_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kTractor);
}

void vtl_Object_obj_tractor_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_tractor_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kTractor);
}

void vtl_Object_obj_cooler_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kCooler);
}

void vtl_Object_obj_cooler_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_cooler_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kCooler);
}

void vtl_Object_obj_water_raft_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kRaft);
}

void vtl_Object_obj_water_raft_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_water_raft_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kRaft);
}

void vtl_Object_obj_cactus_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kCactus);
}

void vtl_Object_obj_cactus_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_cactus_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kCactus);
}

void vtl_Object_obj_paper_on_floor_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kPaper);
}

void vtl_Object_obj_paper_on_floor_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_paper_on_floor_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kPaper);
}

void vtl_Object_obj_big_rock_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kBigRock);
}

void vtl_Object_obj_big_rock_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, kBigRock);
}

// scale 2.2 .. 3, then the turn.
void vtl_Object_obj_cactus_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    SetVar(self, uv::scale, Real(2.2 + Random(self, other, 0.8)));
    SetVar(self, bv::direction, Real(Random(self, other, 360)));
}

void vtl_Object_obj_paper_on_floor_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    SetVar(self, bv::direction, Real(Random(self, other, 360)));
}

// A large rock keeps the visibility it was created with.
void vtl_Object_obj_big_rock_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Num(GetVar(self, bv::image_xscale)) > kLargeRock) return;
    SetVar(self, bv::visible, Real(NearAPlayer(self, other) ? 1 : 0));
}

void vtl_Object_obj_light_pole_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RoomStart(self, other, kLightPole);
}

void vtl_Object_obj_light_pole_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_beach_umbrella_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    SetVar(self, bv::direction, Real(Random(self, other, 360)));
}

void vtl_Object_obj_beach_umbrella_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

// Turned, then scaled by the sway along the room's axes, then moved.
void vtl_Object_obj_beach_umbrella_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallBuiltin(bf::d3d_transform_set_rotation_z, self, other, r, GetVar(self, bv::direction));
    CallBuiltin(bf::d3d_transform_add_scaling, self, other, r, GlobalVar(uv::sizex).Get(),
                GlobalVar(uv::sizey).Get(), Real(1));
    CallBuiltin(bf::d3d_transform_add_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(0));
    ModelFill_Draw(self, other, GlobalVar(uv::mod_beach_umbrella).Get(), kTriangleList,
                   GlobalVar(uv::txt_beach_umbrella).Get());
}
