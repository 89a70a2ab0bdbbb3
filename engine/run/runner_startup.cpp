// Sections: [host] [start-up] [start-up phases] [built-in families]
// [shutdown]
#include "engine/run/runner_startup.h"

#include <string>
#include <vector>

#include "engine/audio/audio_hooks.h"
#include "engine/builtins/builtin_families.h"
#include "engine/data/background_table.h"
#include "engine/data/data_image.h"
#include "engine/data/embedded_images.h"
#include "engine/data/game_header.h"
#include "engine/data/resource_hooks.h"
#include "engine/data/runner_load.h"
#include "engine/data/sprite_table.h"
#include "engine/data/timeline.h"
#include "engine/effects/particle_hooks.h"
#include "engine/effects/physics.h"
#include "engine/graphics/frame_hooks.h"
#include "engine/net/net_hooks.h"
#include "engine/room/room_layers.h"
#include "engine/room/room_table.h"
#include "engine/run/high_score.h"
#include "engine/run/input_events.h"
#include "engine/run/input_state.h"
#include "engine/run/load_and_start.h"
#include "engine/run/profiler.h"
#include "engine/run/room_switch.h"
#include "engine/run/run_hooks.h"
#include "engine/run/run_state.h"
#include "engine/runtime/console.h"
#include "engine/runtime/crc32.h"
#include "engine/runtime/gc_collector.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/timing.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/constants.h"
#include "engine/script/error_report.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"
#include "engine/script/runtime_error.h"
#include "engine/script/scripts.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm_hooks.h"
#include "engine/shell/os_hooks.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_handles.h"
#include "engine/support/support_hooks.h"

namespace {

// [host] ----------------------------------------------------------------------

struct RunnerHost {
    CompiledGame_GetLinkFn getLink = nullptr;
    std::vector<std::string> arguments;  // argv[0] first
    std::string shellGamePath;
    std::optional<int32_t> seed;
    // The command line of the next start-up ("": build it).
    std::string commandLine;
    bool firstPhase = true;
    std::optional<LaunchRequest> launch;
    bool restartRequested = false;
};
RunnerHost g_host;

constexpr const char* kStars = "***************************************";  // 39

}  // namespace

void Runner_SetCompiledGame(CompiledGame_GetLinkFn getLink) {
    g_host.getLink = getLink;
}

void Runner_SetProcessArguments(int argc, const char* const* argv) {
    g_host.arguments.clear();
    for (int i = 0; i < argc && argv; ++i) g_host.arguments.emplace_back(argv[i] ? argv[i] : "");
}

void Runner_SetShellGamePath(const std::string& path) {
    g_host.shellGamePath = path;
}

void Runner_SetSeed(std::optional<int32_t> seed) {
    g_host.seed = seed;
}

std::optional<int32_t> Runner_Seed() {
    return g_host.seed;
}

void Runner_ResetHost() {
    g_host = RunnerHost{};
}

const std::string& Runner_CommandLine() {
    return g_host.commandLine;
}

void Runner_RequestLaunch(const LaunchRequest& request) {
    g_host.launch = request;
}

const LaunchRequest* Runner_PendingLaunch() {
    return g_host.launch ? &*g_host.launch : nullptr;
}

bool Runner_RestartRequested() {
    return g_host.restartRequested;
}

void ProcessMessages() {}

// [start-up] ------------------------------------------------------------------

bool RunnerStartup() {
    ReleaseConsole.Output("\n%s\n", kStars);
    ReleaseConsole.Output("*     Zeko Games Mac Runner V0.1      *\n");
    ReleaseConsole.Output("%s\t \n\n", kStars);

    CommandLineSettings& settings = CommandLine_Settings();
    if (!LaunchedGameFlag && g_host.commandLine.empty()) {
        std::vector<const char*> argv;
        for (const std::string& a : g_host.arguments) argv.push_back(a.c_str());
        g_host.commandLine = CommandLine_Build(
            static_cast<int>(argv.size()), argv.data(),
            g_host.shellGamePath.empty() ? nullptr : g_host.shellGamePath.c_str(), settings);
    }
    ReleaseConsole.Output("CommandLine: %s\n", g_host.commandLine.c_str());

    MemoryManager::Init();
    ReleaseConsole.Output("MemoryManager allocated: %d\n",
                          static_cast<int32_t>(MemoryManager::BytesInUse()));
    ReleaseConsole.Output("Processing command line %s\n", g_host.commandLine.c_str());
    ProcessCommandLine(g_host.commandLine.c_str());
    // The error module's switches of the command line.
    if (settings.noErrors) Error_SetDialogsOn(false);
    if (settings.headless) Error_SetHeadless(true);

    InitAllSubsystems();
    g_host.firstPhase = true;
    return Runner_StartupPhase();
}

bool InitAllSubsystems() {
    size_t tableSize = 0;
    const uint8_t* table = EmbeddedImages_RunnerTable(&tableSize);
    EmbeddedImages_Init(table, tableSize);
    Timing_Init();
    Crc32_BuildTable();
    GR_Circle_InitTable();
    RegisterBuiltinConstants();
    GR_Window_Reset_Views();
    Particle_InitAll();

    // The game-state defaults of the run-command module. The steps run and
    // the exit status count for the whole process, across restarts.
    RunState_Reset();
    RValue caption;
    MakeStringValue(&caption, "Health: ");
    RunState.captionHealth = caption.pString;
    ++RunState.captionHealth->m_RefCount;
    const int64_t stepsRun = FrameLoop.stepsRun;
    const int32_t exitStatus = FrameLoop.exitStatus;
    FrameLoop_Reset();
    FrameLoop.stepsRun = stepsRun;
    FrameLoop.exitStatus = exitStatus;

    InitBuiltinVariables();
    Path_Init();
    HighScore_Init();
    ObjectChangeQueue.Clear();
    DepthChangeQueue.Clear();
    GR_Camera_Register_Builtins();
    ProcessMessages();
    return true;
}

// [start-up phases] -----------------------------------------------------------

namespace {

bool StartupPhaseOne() {
    DebugConsole.Output("Create Error Form\n");
    Error_CreateForm();
    ReleaseConsole.Output("\n%s\n", kStars);
    ReleaseConsole.Output("*     Zeko Games Runner v%d.%d(%d)[r%d]    *\n", 1, 0, 9999, 45024);
    ReleaseConsole.Output("%s\t \n\n", kStars);
    g_host.firstPhase = false;
    if (RunnerLoadGame(g_host.getLink) != 0) return false;
    DebugConsole.Output("Get Resolution\n");
    ScanGameHeader(DataImage_Start(), DataImage_Size());
    DebugConsole.Output("Create Window\n");
    const GameHeaderInfo& header = Header_Info();
    GR_GL_Set_Display_Size(static_cast<int32_t>(header.windowWidth),
                           static_cast<int32_t>(header.windowHeight));
    return true;
}

bool StartupPhaseTwo() {
    DebugConsole.Output("Init Graphics\n");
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
    Debug_InitRemoteInterface();
    DebugConsole.Output("VM Init\n");
    VM_Init();
    DebugConsole.Output("Create Score Form\n");
    HighScore_CreateForm();
    DebugConsole.Output("Create Load Form\n");
    DebugConsole.Output("Do The Work\n");
    return LoadAndStartGame() && FrameLoop.running;
}

}  // namespace

bool Runner_StartupPhase() {
    return g_host.firstPhase ? StartupPhaseOne() : StartupPhaseTwo();
}

// [built-in families] ---------------------------------------------------------

void InitVTLFunctions() {
    struct Family {
        const char* label;
        void (*steps[4])();
    };
    // A later registration never replaces an earlier one of the same name,
    // so this order fixes which function a name finds.
    static const Family kFamilies[] = {
        {"HighScore..", {HighScore_Load}},
        {"Game..", {InitGameFunctions}},
        {"Math..", {InitMathFunctions}},
        {"Graphic..", {InitGraphicFunctions}},
        {"Action..", {InitActionFunctions}},
        {"File..", {RegisterFileFunctions}},
        {"Resource..", {InitResourceFunctions}},
        {"Interaction..", {InitInteractionFunctions}},
        {"3D..", {Init3DFunctions}},
        {"Particle..", {InitParticleFunctions}},
        {"Misc..", {InitMiscFunctions}},
        {"DS..", {RegisterDataStructureFunctions}},
        {"Sound..", {InitSoundFunctions}},
        {"Physics..", {InitPhysicsFunctions}},
        {"Gamepad..", {InitGamepadFunctions}},
        {"Buffers..", {RegisterBufferFunctions, RegisterVertexFunctions}},
        {"Networking..", {InitNetworkingFunctions}},
        {"Shaders..",
         {GR_Shader_Register_Builtins, GR_VertexFormat_Register_Builtins, InitSteamFunctions,
          InitPushFunctions}},
        {"Zeko..", {RegisterOSFunctions, InitWin8Functions, InitLayerFunctions}},
    };
    for (const Family& family : kFamilies) {
        DebugConsole.Output("%s", family.label);
        for (void (*step)() : family.steps)
            if (step) step();
    }
    DebugConsole.Output("Fini\n");
}

// [shutdown] ------------------------------------------------------------------

namespace {

void FreeAllModules() {
    Gesture_FreeAll();
    GC_FreeAll();
    DS_FreeAll();
    OSFunctions_Quit();
    Network_Shutdown();
    AsyncRequest_FreeAll();
    Steam_Shutdown();
    HighScore_Save();
    ClearConstants();
    FreeBuiltinFunctions();
    Motion_GridFreeAll();
    Room_Shutdown();
    // Live rooms hold instances by list; they go before the instances do.
    RunRooms_SetLength(0);
    CInstance::DeleteAll();
    Run_FreeCarriedInstances();
    ObjectChangeQueue.Clear();
    DepthChangeQueue.Clear();
    ActivationQueue.Clear();
    Object_FreeEventLists();
    Object_FreeAll();
    Particle_FreeAll();
    Sprite_Init();
    VertexFormat_Free_All();
    GR_D3D_FreeDeviceObjects();
    Background_DeleteAll();
    GR_Texture_FreeAll();
    Script_FreeAll();
    Variable_FreeAll();
    Font_FreeAll();
    GR_Text_Free();
    Code_FreeTable();
    FileBin_CloseAll();
    TimeLine_FreeAll();
    RunnerShutdown_Data();
    Sound_Free();
    Profiler_Free();
    GR_D3D_Shutdown();
    Buffer_FreeAll();
}

}  // namespace

void ShutdownGame() {
    if (!FrameLoop.running) EndGame();
    IO_End();
    SND_Quit();
    Profiler_FinalDump();
    FreeAllModules();

    CommandLineSettings& settings = CommandLine_Settings();
    const RestartCommand restart =
        Runner_RestartCommandLine(Runner_PendingLaunch(), settings.exitFile);
    g_host.launch.reset();
    g_host.restartRequested = restart.restart;
    if (restart.restart) {
        g_host.commandLine = restart.commandLine;
        LaunchedGameFlag = restart.launchedGame;
        // The way back is used once: the game returned to quits when it ends.
        if (restart.dropGameFile) settings.exitFile.clear();
    }

    RunState_Reset();
    settings.gameFile.clear();
    GameDirectory_Invalidate();
    FrameLoop.running = false;
    g_PendingRoomCode = PENDING_ROOM_NONE;
    g_host.firstPhase = true;
}
