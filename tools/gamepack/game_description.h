// The game's data file from a JSON description.
//
//   {
//     "game": {"name": "tessrift", "display_name": "Valmorth Tessrift",
//              "window": [1280, 720], "game_id": 0},
//     "sprites": [{"name": "spr_block", "size": [32, 32], "colour": [255, 0, 0, 255],
//                  "origin": [16, 16]}],
//     "scripts": ["scr_init"],
//     "objects": [{"index": 0, "name": "obj_control", "parent": "obj_base",
//                  "sprite": "spr_block", "mask": "spr_block", "depth": -10,
//                  "visible": true, "solid": false, "persistent": true,
//                  "events": ["Create_0", "vtl_Object_obj_control_Step_0"]}],
//     "rooms": [{"index": 0, "name": "rm_start", "size": [1280, 720], "speed": 60,
//                "persistent": false, "colour": "#000000", "show_colour": true,
//                "caption": "", "creation_code": true, "views_enabled": true,
//                "views": [{"visible": true, "view": [0, 0, 640, 360],
//                           "port": [0, 0, 1280, 720], "border": [32, 32],
//                           "speed": [-1, -1], "follow": "obj_control"}],
//                "instances": [{"id": 1, "object": "obj_control", "x": 0, "y": 0,
//                               "creation_code": true, "scale": [1, 1], "angle": 0}]}],
//     "room_order": ["rm_start"]
//   }
//
// Objects and rooms carry the indices the game's code uses (gaps stay empty
// slots). An event is "<Event>_<sub-type>" or the compiled function's full
// name "vtl_Object_<object>_<Event>_<sub-type>"; event names are Create,
// Destroy, Alarm, Step, Collision, Keyboard, Mouse, Other, Draw, KeyPress,
// KeyRelease, Trigger, CleanUp, Gesture, PreCreate. A placed instance's "id" N
// is stored as 100000 + N; its creation code (true, or the function's name) is
// "vtl_RoomCC_<room>_<N>_Create", and a room's is "vtl_Room_<room>_Create".
// Sprites are one-colour placeholders, indexed by their place in the list.
//
// The file uses data format version 15 and project generation 1. Code entries,
// which the compiled game's function table follows index by index, come in
// this order: scripts in list order; object events, objects by index and
// each object's events in list order; then rooms by index, each with its own
// creation code before its instances' creation codes in list order.
#pragma once

#include <string>
#include <vector>

#include "tools/writer/data_file.h"

namespace gamepack {

// Fills file from the JSON text. False with one message per problem (each
// prefixed with source) when the description is broken; file is then
// incomplete.
bool BuildDataFile(const std::string& jsonText, const std::string& source, vtwriter::DataFile* file,
                   std::vector<std::string>* errors);

// Reads the description at input and writes the data file at output (its
// folder is created when missing).
bool PackFile(const std::string& input, const std::string& output,
              std::vector<std::string>* errors);

}  // namespace gamepack
