#include "app/runner_main.h"

#include <memory>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "engine/run/frame_loop.h"
#include "engine/run/runner_options.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/timing.h"
#include "engine/shell/app_shell.h"
#include "engine/support/save_area.h"
#include "platform/audio/audio_out.h"
#include "platform/clock.h"
#include "platform/video/video.h"

namespace {

constexpr int kStatusBadOption = 2;
constexpr int kStatusNoGame = 1;

// Options that need parts of the runner that are not built yet.
bool RefuseUnbuilt(const RunnerOptions& options) {
    bool ok = true;
    auto refuse = [&ok](const std::string& what) {
        ErrorConsole.Output("tessrift: %s is not built yet\n", what.c_str());
        ok = false;
    };
    if (options.video != VideoBackendKind::Null)
        refuse(std::string("the ") + VideoBackend_Name(options.video) +
               " video back end (use --video=null)");
    if (options.audio != AudioOutKind::Null)
        refuse(std::string("the ") + AudioOut_Name(options.audio) +
               " audio output (use --audio=null)");
    if (!options.screenshots.empty()) refuse("--screenshot (nothing is drawn yet)");
    if (!options.inputFile.empty()) refuse("--input (no input reaches the runner yet)");
    return ok;
}

// The back ends the options choose, handed to the engine. A back end that
// cannot be made leaves its slot empty (the reason is on the console).
void GiveEnginePlatform(const RunnerOptions& options) {
    if (options.clock == ClockKind::Virtual) Engine_SetClock(std::make_unique<VirtualClock>());
    Timing_Init();
    std::string error;
    Engine.video = Video_Create(options.video, &error);
    if (!Engine.video) ErrorConsole.Output("tessrift: %s\n", error.c_str());
    Engine.audioOut = AudioOut_Create(options.audio, options.audioFile, &error);
    if (!Engine.audioOut) ErrorConsole.Output("tessrift: %s\n", error.c_str());
}

}  // namespace

int Runner_Main(int argc, const char* const* argv, CompiledGame_GetLinkFn getLink) {
    const std::vector<std::string> tokens(argv + (argc > 0 ? 1 : 0), argv + argc);
    RunnerOptions options;
    std::vector<std::string> errors;
    // An argument the command line would change (a quote dropped, a long path
    // cut, an option taking the next appended token as its value) is refused.
    CommandLine_CheckArguments(argc, argv, &errors);
    if (!RunnerOptions_Parse(tokens, &options, &errors) || !errors.empty()) {
        for (const std::string& e : errors) ErrorConsole.Output("tessrift: %s\n", e.c_str());
        return kStatusBadOption;
    }
    if (!RefuseUnbuilt(options)) return kStatusBadOption;
    GiveEnginePlatform(options);

    // The shell hands the command line to the parser once, then finds the
    // game file: the one the command line names, else the bundle's.
    const std::string firstLine = CommandLine_Build(argc, argv, nullptr, CommandLineSettings{});
    ProcessCommandLine(firstLine.c_str());
    std::string gamePath;
    int status = 0;
    if (CommandLine_Settings().gameFile.empty()) {
        gamePath = Bundle_GetDirectory() + "game.ios";
        if (!File_IsRegular(gamePath)) {
            ErrorConsole.Output("tessrift: game file not found: %s\n", gamePath.c_str());
            status = kStatusNoGame;
        }
    }
    if (status == 0) {
        RunnerConfig config;
        config.getLink = getLink;
        config.modules = Engine_Modules();
        for (int i = 0; i < argc && argv; ++i)
            config.arguments.emplace_back(argv[i] ? argv[i] : "");
        config.shellGamePath = gamePath;
        config.seed = options.seed;

        ShellOptions shellOptions;
        shellOptions.splash = !options.noSplash;
        shellOptions.maxSteps = options.maxSteps;
        CAppShell shell(shellOptions, std::move(config));
        while (!shell.Finished()) shell.Tick();
        status = shell.ExitStatus();
    }

    Engine_ReleasePlatform();
    Runner_Reset();
    FrameLoop_Reset();
    Timing_Init();
    return status;
}
