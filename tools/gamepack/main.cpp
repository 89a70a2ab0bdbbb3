// gamepack: builds the game's data file from its description and, with the
// compiled game's sources, the link record the runner binds it by.
//
//   gamepack DESCRIPTION -o OUTPUT.ios [--files FOLDER]...
//            [--game-sources FOLDER... --link-out FOLDER]
//
// DESCRIPTION is a folder split by kind or one JSON document. Art, sound and
// font files are looked up beside the description, then in each --files
// folder. The compiled game's sources may span several --game-sources
// folders (the written code and the generated stubs). Every problem is printed, one per line, on
// standard error; the status is then 1 and nothing is written. Status 2 is a usage error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/gamepack/game_description.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: gamepack DESCRIPTION -o OUTPUT.ios [--files FOLDER]...\n"
                 "                [--game-sources FOLDER... --link-out FOLDER]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    gamepack::PackOptions options;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "-o") == 0 && hasValue) {
            options.output = argv[++i];
        } else if (std::strcmp(argv[i], "--files") == 0 && hasValue) {
            options.fileDirectories.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--game-sources") == 0 && hasValue) {
            options.gameSources.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--link-out") == 0 && hasValue) {
            options.linkOutput = argv[++i];
        } else if (options.description.empty() && argv[i][0] != '-') {
            options.description = argv[i];
        } else {
            return Usage();
        }
    }
    if (options.description.empty() || options.output.empty() ||
        options.gameSources.empty() != options.linkOutput.empty())
        return Usage();
    std::vector<std::string> errors;
    if (!gamepack::Pack(options, &errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    return 0;
}
