#include "engine/run/load_and_start.h"

#include <ctime>

#include "engine/data/loader_hooks.h"
#include "engine/data/runner_load.h"
#include "engine/runtime/console.h"
#include "engine/runtime/random.h"

bool LoadAndStartGame() {
    SeedRandom(static_cast<int32_t>(std::time(nullptr)));
    if (!LoadGameData()) {
        ReleaseConsole.Output("Failed to load the game\n");
        return false;
    }
    Loader_ClearDeclaredGlobals();
    // Run_Start follows here once the frame loop exists.
    return PrepareGame();
}
