// scr_load_models: every prop model built into its global in one fixed
// order (the controller's alarm 1 destroys them in the same order before
// calling it again): the model scripts, the four crate-like models filled
// into handles created here, and three floor decals as textured quads.
// mod_snow_pile is not built here; nothing draws it.
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

RValue Real(double value) {
    return RValue::Real(value);
}

void Run(CompiledScriptFn script, CInstance* self, CInstance* other) {
    RValue r;
    CallScript(script, self, other, r);
}

// A new model into the global, filled by the script given it as argument 0.
void Filled(const CompiledVariableRef& global, CompiledScriptFn fill, CInstance* self,
            CInstance* other) {
    RValue model, r;
    CallScript(vtl_Script_d3d_model_create_2, self, other, model);
    GlobalVar(global) = model;
    CallScript(fill, self, other, r, model);
}

// A white, once-stretched square from (x1, y1, z1) to (x2, y2, z2).
void Decal(const CompiledVariableRef& global, double x1, double y1, double z1, double x2, double y2,
           double z2, CInstance* self, CInstance* other) {
    RValue model;
    CallScript(vtl_Script_d3d_create_floor, self, other, model, Real(x1), Real(y1), Real(z1),
               Real(x2), Real(y2), Real(z2), Real(1), Real(1), Real(16777215), Real(1));
    GlobalVar(global) = model;
}

}  // namespace

RValue* vtl_Script_scr_load_models(CInstance* self, CInstance* other, RValue* result, int,
                                   RValue**) {
    StackTraceScope frame(__func__);
    *result = Real(0);
    const CompiledScriptFn first[] = {
        vtl_Script_scr_mod_bush,
        vtl_Script_scr_mod_big_leaves,
        vtl_Script_scr_mod_mushroom,
        vtl_Script_scr_mod_bush_yellow_flower,
        vtl_Script_scr_mod_tree,
        vtl_Script_scr_mod_cactus,
        vtl_Script_scr_mod_car,
        vtl_Script_scr_mod_car_2,
        vtl_Script_scr_mod_car_3,
        vtl_Script_scr_mod_light_pole,
        vtl_Script_scr_mod_light_pole_light,
        vtl_Script_scr_mod_fire_hydrant,
        vtl_Script_scr_mod_big_rock,
        vtl_Script_scr_mod_plant_potted,
        vtl_Script_scr_mod_desk,
        vtl_Script_scr_mod_zombie_spawner,
    };
    for (CompiledScriptFn s : first) Run(s, self, other);
    frame.SetLine(2);
    Filled(uv::mod_broken_crate, vtl_Script_scr_mod_broken_crate, self, other);
    Filled(uv::mod_hay_pile, vtl_Script_scr_mod_broken_crate, self, other);
    Filled(uv::mod_crate, vtl_Script_scr_mod_crate, self, other);
    Filled(uv::mod_crate_cracked, vtl_Script_scr_mod_crate, self, other);
    frame.SetLine(3);
    const CompiledScriptFn second[] = {
        vtl_Script_scr_mod_metal_crate,    vtl_Script_scr_mod_door,
        vtl_Script_scr_mod_ground_fog,     vtl_Script_scr_mod_bales,
        vtl_Script_scr_mod_round_bale,     vtl_Script_scr_mod_tractor,
        vtl_Script_scr_mod_palm_tree,      vtl_Script_scr_mod_beach_umbrella,
        vtl_Script_scr_mod_cooler,         vtl_Script_scr_mod_terminal,
        vtl_Script_scr_mod_water_raft,     vtl_Script_scr_mod_pine_tree,
        vtl_Script_scr_mod_bush_red_fruit, vtl_Script_scr_mod_road_block,
        vtl_Script_scr_mod_couch,
    };
    for (CompiledScriptFn s : second) Run(s, self, other);
    frame.SetLine(4);
    // The corners as the decals were laid out: the grass and door squares
    // from the positive corner, the paper from the negative one.
    Decal(uv::mod_tall_grass, 13, 13, 1, -13, -13, 1, self, other);
    Decal(uv::mod_paper_on_floor, -24, -24, 0, 24, 24, 0, self, other);
    Decal(uv::mod_door_floor, -17, -17, 1, 17, 17, 1, self, other);
    return result;
}
