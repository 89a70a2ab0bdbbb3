#include "engine/run/load_and_start.h"

#include "engine/data/loader_hooks.h"
#include "engine/data/runner_load.h"
#include "engine/run/room_switch.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/console.h"
#include "engine/runtime/random.h"
#include "platform/clock.h"

bool LoadAndStartGame() {
    const std::optional<int32_t> seed = Runner_Seed();
    SeedRandom(seed ? *seed : static_cast<int32_t>(Clock_Current().WallMicros() / 1000000));
    if (!LoadGameData()) {
        ReleaseConsole.Output("Failed to load the game\n");
        return false;
    }
    Loader_ClearDeclaredGlobals();
    DebugConsole.Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    DebugConsole.Output("Run_Start\n");
    Run_Start();
    return true;
}
