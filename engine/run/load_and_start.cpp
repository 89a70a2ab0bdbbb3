#include "engine/run/load_and_start.h"

#include <cstdlib>

#include "engine/audio/audio_assets.h"
#include "engine/audio/audio_voices.h"
#include "engine/audio/sound_system.h"
#include "engine/data/options.h"
#include "engine/data/runner_load.h"
#include "engine/data/sound_asset.h"
#include "engine/data/timeline.h"
#include "engine/room/room_table.h"
#include "engine/run/frame_loop.h"
#include "engine/run/room_switch.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/random.h"
#include "engine/script/declared_globals.h"
#include "engine/script/error_report.h"
#include "engine/script/object.h"
#include "engine/script/scripts.h"

namespace {

bool PrepareExtensions() {
    return !FrameLoopHooks.prepareExtensions || FrameLoopHooks.prepareExtensions();
}

// A WAV file takes exactly the frames each step mixes, so a run on the
// virtual clock can repeat itself byte for byte; streamed sounds are then
// decoded on the main thread in the sound tick, since a streaming thread
// would race a step that takes no real time (a track heard late, in bursts
// or not at all, and differently every run).
bool PrepareSounds() {
    SND_Init();
    const bool toFile = Engine.audioOut && Engine.audioOut->Kind() == AudioOutKind::Wav;
    Audio_Init(Options_AudioEngine(), !toFile);
    SoundAssets_Prepare();
    return true;
}

}  // namespace

bool PrepareGame() {
    struct Step {
        const char* log;
        bool (*run)();
        const char* failure;
    };
    const Step steps[] = {
        {"Extension_Prepare() \n", PrepareExtensions, "Failed to prepare extension packages."},
        {"Code_Constant_Prepare() \n", AddUserConstants, "Failed to define the constants."},
        {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
        {"TimeLine_Prepare() \n", TimeLine_Prepare,
         "Failed to compile the actions in the time lines."},
        {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
        {"Room_Prepare() \n", Room_Prepare, "Failed to compile the actions in the objects."},
        {"Sound_Prepare() \n", PrepareSounds, "Failed to prepare the sounds."},
    };
    for (const Step& s : steps) {
        DebugConsole.Output("%s", s.log);
        if (!s.run()) {
            Error_ShowWindow(s.failure);
            return false;
        }
    }
    Audio_Prepare();
    DebugConsole.Output("InitGraphics() \n");
    DebugConsole.Output("Finished PrepareGame() \n");
    return true;
}

bool LoadAndStartGame(std::optional<int32_t> seed) {
    // The C library's generator takes the time; the engine's keeps its state
    // (the state of seed 0 in a fresh process) until the game seeds it, so a
    // run repeats itself unless the game asks otherwise. --seed seeds it,
    // and keeps the game's own seeding from the clock from undoing that.
    std::srand(static_cast<unsigned>(Engine_Clock().WallMicros() / 1000000));
    if (seed) SeedRandom(*seed);
    SetRandomRepeatable(seed.has_value());
    if (!LoadGameData()) {
        ReleaseConsole.Output("Failed to load the game\n");
        return false;
    }
    ResetGlobalVarDeclared();
    DebugConsole.Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    DebugConsole.Output("Run_Start\n");
    Run_Start();
    return true;
}
