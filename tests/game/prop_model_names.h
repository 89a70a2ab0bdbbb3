// The globals of the 38 prop models, in the order the loader builds them
// (and the controller's focus-loss rebuild destroys them). Written out here
// rather than read from the game, so that a change of the game's order shows
// as a failing test. mod_snow_pile is not among them: no loader builds it.
#pragma once

#include <array>

// Holds a fixed list of global variable names in which the position of a name matters as much as
// the name. The loader test walks it by index, reads each global's model handle, expects the
// handles to rise along the list, and pairs entry k with entry k of kLoadedCounts in
// prop_models_test.cpp. A name that is moved, added or removed therefore needs the same change in
// that table. The size is spelled out: one name too many does not compile, while one too few
// leaves a null pointer at the end. Being inline constexpr, the list can be included by several
// test sources without duplicate definitions.
inline constexpr std::array<const char*, 38> kPropModelNames = {"mod_bush",
                                                                "mod_big_leaves",
                                                                "mod_mushroom",
                                                                "mod_bush_yellow_flower",
                                                                "mod_tree",
                                                                "mod_cactus",
                                                                "mod_car",
                                                                "mod_car_2",
                                                                "mod_car_3",
                                                                "mod_light_pole",
                                                                "mod_light_pole_light",
                                                                "mod_fire_hydrant",
                                                                "mod_big_rock",
                                                                "mod_plant_potted",
                                                                "mod_desk",
                                                                "mod_zombie_spawner",
                                                                "mod_broken_crate",
                                                                "mod_hay_pile",
                                                                "mod_crate",
                                                                "mod_crate_cracked",
                                                                "mod_metal_crate",
                                                                "mod_door",
                                                                "mod_ground_fog",
                                                                "mod_bales",
                                                                "mod_round_bale",
                                                                "mod_tractor",
                                                                "mod_palm_tree",
                                                                "mod_beach_umbrella",
                                                                "mod_cooler",
                                                                "mod_terminal",
                                                                "mod_water_raft",
                                                                "mod_pine_tree",
                                                                "mod_bush_red_fruit",
                                                                "mod_road_block",
                                                                "mod_couch",
                                                                "mod_tall_grass",
                                                                "mod_paper_on_floor",
                                                                "mod_door_floor"};
