// Entering an onslaught arena as the level benchmarks enter it: the
// ground's batch models released first, as a visit from a menu finds them,
// single player or co-op, arena mode in the weather asked for (noon unless
// told otherwise), the same seed every time and the start-up screen left,
// so that every entry plays the same opening.
#pragma once

#include "bench/packed_game.h"
#include "engine/run/room_switch.h"
#include "engine/runtime/random.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "game/game_names.h"

namespace level_bench_detail {

// The ground's batch models, which a level room builds only while they are
// -1: the menu screens release them between two visits, so each entry here
// releases them first, as a visit from a menu finds them.
inline const CompiledVariableRef* const kBatchModels[] = {&uv::mod_cement,
                                                          &uv::mod_dirt_floor,
                                                          &uv::mod_grass_floor,
                                                          &uv::mod_grass_edge,
                                                          &uv::mod_heli_pad,
                                                          &uv::mod_metal_mesh,
                                                          &uv::mod_road_floor,
                                                          &uv::mod_rock,
                                                          &uv::mod_sand_floor,
                                                          &uv::mod_snow_floor,
                                                          &uv::mod_snow_edge,
                                                          &uv::mod_wood_floor,
                                                          &uv::mod_wood_varnish_floor,
                                                          &uv::mod_rock_wall,
                                                          &uv::mod_sheet_rock,
                                                          &uv::mod_wall,
                                                          &uv::mod_water,
                                                          &uv::mod_water_edge,
                                                          &uv::mod_beach_towel_1,
                                                          &uv::mod_beach_towel_2};
constexpr int kFloorModels = 9, kBlockModels = 5;

inline void ReleaseModel(CInstance* self, const CompiledVariableRef& ref, int32_t index) {
    const RValue model = index < 0 ? GlobalVar(ref).Get() : Var(g_pGlobal, ref, index).Get();
    if (model.Kind() == VALUE_REAL && model.val == -1) return;
    RValue r;
    CallScript(vtl_Script_d3d_model_destroy_2, self, self, r, model);
    if (index < 0)
        GlobalVar(ref) = -1;
    else
        Var(g_pGlobal, ref, index) = -1;
}

inline void ReleaseBatchModels() {
    for (const CompiledVariableRef* ref : kBatchModels) ReleaseModel(nullptr, *ref, -1);
    for (int k = kFloorModels - 1; k >= 0; --k) ReleaseModel(nullptr, uv::mod_floor, k);
    for (int k = kBlockModels - 1; k >= 0; --k) ReleaseModel(nullptr, uv::mod_block, k);
}

}  // namespace level_bench_detail

// The arena's weathers, as the game numbers them.
enum class LevelWeather { kNoon = 0, kFog = 1, kNight = 2 };

// The arena entered anew; the caller runs the steps that let it settle.
// The weather is chosen, never drawn at random (the arena draws it only
// while the chosen one reads "random").
inline void LevelBench_Enter(bool coop, int32_t room = res::rm_onslaught_facility,
                             LevelWeather weather = LevelWeather::kNoon) {
    level_bench_detail::ReleaseBatchModels();
    GlobalVar(uv::coop) = coop ? 1 : 0;
    GlobalVar(uv::game_mode) = 1;
    GlobalVar(uv::weather) = static_cast<double>(weather);
    GlobalVar(uv::weatherSelected) = static_cast<double>(weather);
    GlobalVar(uv::room_randomizer) = 3;
    SeedRandom(12345);
    SwitchRoom(room);
    PackedGame_PauseEvent(0);
}
