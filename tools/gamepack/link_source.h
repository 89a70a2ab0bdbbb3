// The compiled game's link record as generated C++: a header of name records,
// resource indices and compiled function declarations (game_names.h) that the
// game's sources include, and the record itself (game_link.cpp): the name
// records with their values as compiled, the compiled function table in the
// data file's code-index order and CompiledGame_GetLink.
#pragma once

#include <string>
#include <vector>

#include "tools/gamepack/game_description.h"
#include "tools/gamepack/game_sources.h"

namespace gamepack {

struct LinkInputs {
    std::vector<std::string> codeNames;         // by code index
    std::vector<std::string> userVariables;     // slot order
    std::vector<std::string> builtinVariables;  // sorted
    std::vector<std::string> builtinFunctions;  // sorted
    std::vector<ResourceName> resources;
};

// The user variables in slot order: sorted by name, so that the slots do not
// depend on the order files are read in.
LinkInputs MakeLinkInputs(const std::vector<vtwriter::CodeDesc>& codes, const GameSources& sources,
                          const std::vector<ResourceName>& resources);

std::string NamesHeaderText(const LinkInputs& in);
std::string LinkSourceText(const LinkInputs& in);

// Every code entry must have a compiled function in the sources and every
// compiled function a code entry; each difference is reported.
void CheckDefinitions(const LinkInputs& in, const GameSources& sources, const std::string& folder,
                      Messages& messages);

}  // namespace gamepack
