// gamepack: builds the game's data file from its JSON description.
//
//   gamepack DESCRIPTION.json -o OUTPUT.ios
//
// Every problem of the description is printed, one per line, on standard
// error; the status is then 1 and no output is written. Status 2 is a usage
// error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/gamepack/game_description.h"

int main(int argc, char** argv) {
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (input.empty() && argv[i][0] != '-') {
            input = argv[i];
        } else {
            input.clear();
            break;
        }
    }
    if (input.empty() || output.empty()) {
        std::fprintf(stderr, "usage: gamepack DESCRIPTION.json -o OUTPUT.ios\n");
        return 2;
    }
    std::vector<std::string> errors;
    if (!gamepack::PackFile(input, output, &errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    return 0;
}
