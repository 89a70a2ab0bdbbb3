// What the compiled game's sources use and define, read from their text.
//
// Game code names every variable and built-in through a name record of the
// generated header (game_names.h):
//   bv::image_angle    a built-in variable
//   uv::hp             a variable of the game's own (global or instance)
//   bf::room_goto_next a built-in function, or a script called by name
// The scan collects every such name (comments and string literals left
// out), so the generated header declares exactly what the code uses; a use
// the scan could not see is not declared and fails the build. A name that is
// a C++ keyword or a standard macro is written with a trailing underscore
// (uv::delete_ for "delete").
//
// It also finds the compiled functions the sources define: a name starting
// "vtl_Script_", "vtl_Object_", "vtl_Room_", "vtl_RoomCC_", "vtl_GlobalInit_"
// or "Timeline_" followed by its parameter list and a body.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/gamepack/json_fields.h"

namespace gamepack {

struct GameSources {
    std::set<std::string> builtinVariables;
    std::set<std::string> userVariables;
    std::set<std::string> builtinFunctions;
    std::map<std::string, std::string> definitions;  // function name -> file
    // A function defined a second time: its name and the second file.
    std::vector<std::pair<std::string, std::string>> redefinitions;
};

// Scans every .cpp and .h file under the folder (in name order), adding to
// what out already holds, so several folders make one game. False when the
// folder cannot be read, a file uses a name two ways or a function is defined
// twice (reported).
bool ScanGameSources(const std::string& folder, GameSources* out, Messages& messages);
// Scans one file's text into out.
void ScanSourceText(const std::string& text, const std::string& file, GameSources* out);

// The C++ identifier of a script name, and back.
std::string CppName(const std::string& name);
std::string ScriptName(const std::string& cppName);

}  // namespace gamepack
