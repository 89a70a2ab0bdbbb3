// Sections: [module table] [runner progress] [start-up] [start-up phases]
// [shutdown]
#include "engine/run/runner_startup.h"

#include <string>
#include <vector>

#include "engine/data/data_image.h"
#include "engine/data/game_header.h"
#include "engine/data/runner_load.h"
#include "engine/effects/particles.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/run/frame_loop.h"
#include "engine/run/high_score.h"
#include "engine/run/input_state.h"
#include "engine/run/load_and_start.h"
#include "engine/run/profiler.h"
#include "engine/run/room_switch.h"
#include "engine/run/run_state.h"
#include "engine/runtime/bounds_checking.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/error_report.h"
#include "engine/script/vm/vm_frame.h"

// [module table] --------------------------------------------------------------

void Modules_Install(EngineModules modules) {
    // A module may leave any hook null. Install hooks run in table order, so a module can rely
    // only on the entries before it.
    for (const EngineModule& m : modules)
        if (m.install) m.install();
}

void Modules_Init(EngineModules modules) {
    for (const EngineModule& m : modules)
        if (m.init) m.init();
}

void Modules_Free(EngineModules modules) {
    // Frees in the same order as init, not in reverse: a module's free hook runs after those of
    // the modules listed before it.
    for (const EngineModule& m : modules)
        if (m.free) m.free();
}

void Modules_Reset(EngineModules modules) {
    // All free hooks finish before the first reset hook starts, so a reset hook must not expect
    // another module's resources to be still there.
    Modules_Free(modules);
    for (const EngineModule& m : modules)
        if (m.reset) m.reset();
}

// [runner progress] -----------------------------------------------------------

namespace {

// What the runner keeps between its start-up, its phases and its shutdown.
struct RunnerProgress {
    // The command line of the next start-up ("": build it).
    std::string commandLine;
    // Chooses what the next Runner_StartupPhase call runs; both start-up and shutdown set it back
    // to true.
    bool firstPhase = true;
    // The game asked to run next. ShutdownGame turns it into a command line and then empties it.
    std::optional<LaunchRequest> launch;
    // Set by each ShutdownGame to say whether another start-up is to follow.
    bool restartRequested = false;
};
RunnerProgress g_runner;

constexpr const char* kStars = "***************************************";  // 39

}  // namespace

void Runner_RequestLaunch(const LaunchRequest& request) {
    g_runner.launch = request;
}

const LaunchRequest* Runner_PendingLaunch() {
    // Points into g_runner, so it must not be kept past ShutdownGame or Runner_Reset, which
    // destroy the request.
    return g_runner.launch ? &*g_runner.launch : nullptr;
}

bool Runner_RestartRequested() {
    return g_runner.restartRequested;
}

RunnerRestart Runner_Restart() {
    // Copies out what the next start-up needs, so that it can outlast a Runner_Reset and be put
    // back with Runner_SetRestart. A pending launch is not included.
    return {g_runner.commandLine, g_runner.restartRequested};
}

void Runner_SetRestart(const RunnerRestart& restart) {
    g_runner.commandLine = restart.commandLine;
    g_runner.restartRequested = restart.requested;
}

void Runner_Reset() {
    g_runner = RunnerProgress{};
}

void ProcessMessages() {}

CReleaseModeHooks ReleaseModeHooks;

void Runner_SetReleaseMode(bool checks) {
    // The flag and both accessor sets must agree, so change the mode through this function rather
    // than by setting the flag alone. A hook that is not installed is skipped.
    BoundsChecking.enabled = checks;
    if (ReleaseModeHooks.bindGridAccessors) ReleaseModeHooks.bindGridAccessors(checks);
    if (ReleaseModeHooks.bindVertexWriters) ReleaseModeHooks.bindVertexWriters(checks);
}

// [start-up] ------------------------------------------------------------------

bool RunnerStartup(const RunnerConfig& config) {
    ReleaseConsole.Output("\n%s\n", kStars);
    ReleaseConsole.Output("*     Zeko Games Mac Runner V0.1      *\n");
    ReleaseConsole.Output("%s\t \n\n", kStars);

    CommandLineSettings& settings = CommandLine_Settings();
    // A restart has left its command line in g_runner, and rebuilding from the arguments would
    // lose it. A launched game is never given the original arguments, even if its line is empty.
    if (!RuntimeErrors.launchedGame && g_runner.commandLine.empty()) {
        std::vector<const char*> argv;
        // These pointers borrow the strings in config.arguments and serve only for the call below.
        for (const std::string& a : config.arguments) argv.push_back(a.c_str());
        g_runner.commandLine = CommandLine_Build(
            static_cast<int>(argv.size()), argv.data(),
            config.shellGamePath.empty() ? nullptr : config.shellGamePath.c_str(), settings);
    }
    ReleaseConsole.Output("CommandLine: %s\n", g_runner.commandLine.c_str());

    MemoryManager::Init();
    ReleaseConsole.Output("MemoryManager allocated: %d\n",
                          static_cast<int32_t>(MemoryManager::BytesInUse()));
    ReleaseConsole.Output("Processing command line %s\n", g_runner.commandLine.c_str());
    ProcessCommandLine(g_runner.commandLine.c_str());
    // Returns before Modules_Init, so a refused command line leaves no module initialised by this
    // call.
    if (!settings.refused.empty()) {
        for (const std::string& why : settings.refused)
            ErrorConsole.Output("The command line was refused: %s\n", why.c_str());
        return false;
    }
    // The error module's switches of the command line.
    if (settings.noErrors) Error_SetDialogsOn(false);
    if (settings.headless) Error_SetHeadless(true);

    // Comes after the command line is processed, so that init hooks can read its settings.
    Modules_Init(config.modules);
    ProcessMessages();
    g_runner.firstPhase = true;
    // Runs phase one only. After true the caller must call Runner_StartupPhase again for phase
    // two, which loads and starts the game.
    return Runner_StartupPhase(config);
}

// [start-up phases] -----------------------------------------------------------

namespace {

bool StartupPhaseOne(const RunnerConfig& config) {
    DebugConsole.Output("Create Error Form\n");
    Error_CreateForm();
    ReleaseConsole.Output("\n%s\n", kStars);
    ReleaseConsole.Output("*     Zeko Games Runner v%d.%d(%d)[r%d]    *\n", 1, 0, 9999, 45024);
    ReleaseConsole.Output("%s\t \n\n", kStars);
    // Cleared before the steps that can fail, so a false return does not make phase one repeat;
    // the caller has to stop there.
    g_runner.firstPhase = false;
    // Zero means success here, unlike the bool steps around it. The scan below needs the data
    // image this call provides.
    if (RunnerLoadGame(config.getLink) != 0) return false;
    DebugConsole.Output("Get Resolution\n");
    // A file the pre-scan rejects stops here: its header is not to be
    // trusted, not even for the window's size.
    if (!ScanGameHeader(DataImage_Start(), DataImage_Size())) {
        ErrorConsole.Output("Data file %s rejected: %s\n", LoadGame_FileName().c_str(),
                            LoadGame_Error().c_str());
        ReleaseConsole.Output("Failed to load the game\n");
        return false;
    }
    DebugConsole.Output("Create Window\n");
    // Read only after the scan has accepted the file, as the window size comes from it.
    const GameHeaderInfo& header = Header_Info();
    // Without its window the game cannot be shown: start-up stops.
    return GR_GL_Set_Display_Size(static_cast<int32_t>(header.windowWidth),
                                  static_cast<int32_t>(header.windowHeight));
}

bool StartupPhaseTwo(const RunnerConfig& config) {
    DebugConsole.Output("Init Graphics\n");
    // The frame start and the particle textures below need working graphics, so a failure ends the
    // phase before them.
    if (!GraphicsInit_Step()) return false;
    DebugConsole.Output("IO Init\n");
    IO_Init();
    DebugConsole.Output("Process Messages\n");
    ProcessMessages();
    DebugConsole.Output("Splash!\n");
    DebugConsole.Output("Start Frame\n");
    Start_Frame();
    DebugConsole.Output("Part Create Textures\n");
    Particle_CreateShapeTextures();
    DebugConsole.Output("Debug Init Remote Interface\n");
    // The debugger is optional; without its hook start-up simply goes on.
    if (FrameLoopHooks.debuggerStart) FrameLoopHooks.debuggerStart();
    DebugConsole.Output("VM Init\n");
    VM_Init();
    DebugConsole.Output("Create Score Form\n");
    HighScore_CreateForm();
    DebugConsole.Output("Create Load Form\n");
    DebugConsole.Output("Do The Work\n");
    // Both tests are needed: the load can succeed and the running flag still be cleared, as
    // happens when a room index does not exist.
    return LoadAndStartGame(config.seed) && FrameLoop.running;
}

}  // namespace

bool Runner_StartupPhase(const RunnerConfig& config) {
    // Runs one phase per call, so the caller gets control back between creating the window and
    // setting up graphics.
    return g_runner.firstPhase ? StartupPhaseOne(config) : StartupPhaseTwo(config);
}

// [shutdown] ------------------------------------------------------------------

void ShutdownGame(const RunnerConfig& config) {
    if (!FrameLoop.running) EndGame();
    Modules_Free(config.modules);

    CommandLineSettings& settings = CommandLine_Settings();
    // Must come before the launch request is reset and the exit file is cleared, because the
    // restart line is worked out from both.
    const RestartCommand restart =
        Runner_RestartCommandLine(Runner_PendingLaunch(), settings.exitFile);
    g_runner.launch.reset();
    g_runner.restartRequested = restart.restart;
    if (restart.restart) {
        // RunnerStartup finds this line and uses it instead of building one from the arguments.
        g_runner.commandLine = restart.commandLine;
        RuntimeErrors.launchedGame = restart.launchedGame;
        // The way back is used once: the game returned to quits when it ends.
        if (restart.dropGameFile) settings.exitFile.clear();
    }

    RunState_Reset();
    // Emptied before the hook below is called, so whatever it works out from the settings no
    // longer sees the old game.
    settings.gameFile.clear();
    if (FrameLoopHooks.gameDirectoryChanged) FrameLoopHooks.gameDirectoryChanged();
    FrameLoop.running = false;
    // A code left over from this game, such as -100, would otherwise still be pending when the
    // next one starts.
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
    g_runner.firstPhase = true;
}
