// tessrift_fixture: the runner program with a fixture game's compiled code
// linked in, for tests that run the real process.
//
//   tessrift_fixture GAME EVENT_LOG [runner arguments...]
//
// GAME names a prepared fixture game (prepared_games.h); every logging
// function it calls appends its line to EVENT_LOG. The test writes the same
// game's data file and names it with -game.
#include <cstdio>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "tests/common/fixture_game.h"
#include "tests/common/prepared_games.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s GAME EVENT_LOG [runner arguments...]\n", argv[0]);
        return 64;
    }
    FixtureGame game;
    if (!FixtureGame_Make(argv[1], &game)) {
        std::fprintf(stderr, "%s: no fixture game named %s\n", argv[0], argv[1]);
        return 64;
    }
    Engine_InstallHooks();
    EventLog_SetFile(argv[2]);
    std::vector<std::string> args = {argv[0]};
    for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
    return game.RunMain(args);
}
