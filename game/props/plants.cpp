// Plants: three swaying trees, whose transform is built at every draw with
// the controller's sway factors added to their size, and six low plants
// with a room-start matrix (the tall grass a flat patch drawn as a fan at a
// random height). Every plant rolls its heading and size at creation.
#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/props/prop_matrix.h"
#include "game/world/model_fill.h"

namespace {

// How ModelFill_Draw is to join a model's vertices: the tall grass is drawn as a fan, the other
// plants and the trees as lists.
constexpr double kTriangleList = 4, kTriangleFan = 6;

RValue Real(double value) {
    return RValue::Real(value);
}

// A real number from 0 up to n, n itself excluded. Each call moves the runner's one random
// sequence on, so adding, dropping or swapping calls changes what later rolls get under the same
// seed.
double Random(CInstance* self, CInstance* other, double n) {
    RValue r;
    return Num(CallBuiltin(bf::random, self, other, r, Real(n)));
}

// Called from the Step_2 events, which the runner runs after the ordinary step and before drawing,
// so the result counts for the same frame.
void Cull(CInstance* self, CInstance* other) {
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
}

// The size is rolled before the heading, the reverse of LowCreate. It goes into the instance's own
// scale variable and leaves the image scales as they were, because TreeDraw reads it back and adds
// the sway afresh each time.
void TreeCreate(CInstance* self, CInstance* other, double base, double range) {
    SetVar(self, uv::scale, Real(base + Random(self, other, range)));
    SetVar(self, bv::direction, Real(Random(self, other, 360)));
}

// Turned, scaled by size plus sway along the room's axes, placed.
void TreeDraw(CInstance* self, CInstance* other, const CompiledVariableRef& model,
              const CompiledVariableRef& texture) {
    RValue r;
    const double scale = Num(GetVar(self, uv::scale));
    // The set call replaces whatever transform an earlier drawer left; the two add calls then
    // build on it. Scaling after the turn is what keeps the sway on the room's axes whatever the
    // heading, and translating last keeps the position from being scaled too.
    CallBuiltin(bf::d3d_transform_set_rotation_z, self, other, r, GetVar(self, bv::direction));
    // The sway is added, not multiplied, and only across the ground: with scale 3, sizex 0.1 and
    // sizey -0.1 the tree is drawn at 3.1 by 2.9 and stays 3 high. Both factors are globals, so
    // all trees sway in step, and a small tree sways relatively more than a big one.
    CallBuiltin(bf::d3d_transform_add_scaling, self, other, r,
                Real(scale + Num(GlobalVar(uv::sizex))), Real(scale + Num(GlobalVar(uv::sizey))),
                Real(scale));
    CallBuiltin(bf::d3d_transform_add_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(0));
    ModelFill_Draw(self, other, GlobalVar(model).Get(), kTriangleList, GlobalVar(texture).Get());
}

// Heading first, then the size s in both image scales.
void LowCreate(CInstance* self, CInstance* other) {
    SetVar(self, bv::direction, Real(Random(self, other, 360)));
    SetVar(self, bv::image_xscale, Real(1 + Random(self, other, 0.3)));
    // Copied rather than rolled again, so both scales stay equal and the random sequence moves by
    // two rolls per plant, not three.
    SetVar(self, bv::image_yscale, GetVar(self, bv::image_xscale));
}

// Runs at room start, after the Create event has set the heading and size it reads. The matrix is
// built once, so a later change to position, heading or size does not show until it is stored
// again. Callers pass equal sx and sy, so the heading never skews the shape.
void LowRoomStart(CInstance* self, CInstance* other, double z, double sx, double sy, double sz) {
    RValue matrix;
    CallBuiltin(bf::matrix_build, self, other, matrix, GetVar(self, bv::x), GetVar(self, bv::y),
                Real(z), Real(0), Real(0), GetVar(self, bv::direction), Real(sx), Real(sy),
                Real(sz));
    PropMatrix_Store(self, matrix);
}

// Relies on the matrix LowRoomStart stored for this instance. The primitive has to match the way
// the model's vertices are laid out.
void LowDraw(CInstance* self, CInstance* other, const CompiledVariableRef& model,
             const CompiledVariableRef& texture, double primitive) {
    PropMatrix_SetWorld(self, other);
    ModelFill_Draw(self, other, GlobalVar(model).Get(), primitive, GlobalVar(texture).Get());
}

// Reads image_xscale alone, so it also serves the tall grass, which never sets image_yscale.
double S(CInstance* self) {
    return Num(GetVar(self, bv::image_xscale));
}

}  // namespace

void vtl_Object_obj_palm_tree_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Sizes run from 3 up to 3.2, so these trees look nearly alike.
    TreeCreate(self, other, 3, 0.2);
}
void vtl_Object_obj_palm_tree_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}
void vtl_Object_obj_palm_tree_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    TreeDraw(self, other, uv::mod_palm_tree, uv::txt_palm_tree);
}

void vtl_Object_obj_pine_tree_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    TreeCreate(self, other, 3, 0.2);
}
void vtl_Object_obj_pine_tree_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}
void vtl_Object_obj_pine_tree_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    TreeDraw(self, other, uv::mod_pine_tree, uv::txt_pine_tree);
}

void vtl_Object_obj_tree_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // A far wider range than the other two trees: from 1.1 up to 3.
    TreeCreate(self, other, 1.1, 1.9);
}
void vtl_Object_obj_tree_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}
void vtl_Object_obj_tree_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    TreeDraw(self, other, uv::mod_tree, uv::txt_tree);
}

void vtl_Object_obj_big_leaves_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowCreate(self, other);
}
void vtl_Object_obj_big_leaves_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}
void vtl_Object_obj_big_leaves_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Twice the rolled size on each axis: a roll of 1.2 gives 2.4 across and 2.4 high.
    LowRoomStart(self, other, 0, 2 * S(self), 2 * S(self), 2 * S(self));
}
void vtl_Object_obj_big_leaves_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowDraw(self, other, uv::mod_big_leaves, uv::txt_big_leaves, kTriangleList);
}

void vtl_Object_obj_bush_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowCreate(self, other);
}
void vtl_Object_obj_bush_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}
void vtl_Object_obj_bush_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowRoomStart(self, other, 0, 2 * S(self), 2 * S(self), 2 * S(self));
}
void vtl_Object_obj_bush_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowDraw(self, other, uv::mod_bush, uv::txt_bush, kTriangleList);
}

void vtl_Object_obj_bush_red_fruit_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowCreate(self, other);
}
void vtl_Object_obj_bush_red_fruit_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}
void vtl_Object_obj_bush_red_fruit_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowRoomStart(self, other, 0, 2 * S(self), 2 * S(self), 2 * S(self));
}
void vtl_Object_obj_bush_red_fruit_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowDraw(self, other, uv::mod_bush_red_fruit, uv::txt_bush_red_fruit, kTriangleList);
}

void vtl_Object_obj_bush_yellow_flower_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowCreate(self, other);
}
void vtl_Object_obj_bush_yellow_flower_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}
void vtl_Object_obj_bush_yellow_flower_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowRoomStart(self, other, 0, 2 * S(self), 2 * S(self), 2 * S(self));
}
void vtl_Object_obj_bush_yellow_flower_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowDraw(self, other, uv::mod_bush_yellow_flower, uv::txt_yellow_flower, kTriangleList);
}

void vtl_Object_obj_mushrooms_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowCreate(self, other);
}
void vtl_Object_obj_mushrooms_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}
void vtl_Object_obj_mushrooms_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Across like the bushes, but only half the rolled size in height: a roll of 1.2 gives 2.4
    // across and 0.6 high.
    LowRoomStart(self, other, 0, 2 * S(self), 2 * S(self), 0.5 * S(self));
}
void vtl_Object_obj_mushrooms_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowDraw(self, other, uv::mod_mushroom, uv::txt_mushrooms, kTriangleList);
}

// The size in image_xscale only, then the heading.
void vtl_Object_obj_toll_grass_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Sizes run from 1 up to 3. LowCreate does not fit here, as it rolls the heading first and
    // adds at most 0.3.
    SetVar(self, bv::image_xscale, Real(1 + Random(self, other, 2)));
    SetVar(self, bv::direction, Real(Random(self, other, 360)));
}
void vtl_Object_obj_toll_grass_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}
void vtl_Object_obj_toll_grass_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // The height is rolled here and not in the Create event, so the roll comes after those of the
    // room's creation events, and each further room start rolls it anew.
    SetVar(self, uv::z, Real(Random(self, other, 6)));
    // The height scale stays 1 because the size should only widen the patch: size 2.5 and z 4 give
    // a patch scaled 2.5 both ways, lifted by 4.
    LowRoomStart(self, other, Num(GetVar(self, uv::z)), S(self), S(self), 1);
}
void vtl_Object_obj_toll_grass_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    LowDraw(self, other, uv::mod_tall_grass, uv::txt_tall_grass, kTriangleFan);
}
