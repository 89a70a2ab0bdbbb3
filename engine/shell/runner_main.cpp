/*
 * Takes the process from its arguments to its exit status. It parses and checks the options, sets
 * up clock, video and audio, finds the game file, and then ticks a CAppShell until it is finished.
 * Option errors return before anything is set up; from the clock onwards each path runs through
 * the shared cleanup at the end, so new failures there should set status instead of returning.
 */
#include "engine/shell/runner_main.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/run/command_line.h"
#include "engine/run/run_state.h"
#include "engine/run/runner_options.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/console.h"
#include "engine/runtime/timing.h"
#include "engine/shell/app_shell.h"
#include "engine/shell/save_area.h"
#include "platform/audio/audio_out.h"
#include "platform/clock.h"
#include "platform/video/video.h"

namespace {

// Exit statuses: 2 for options that cannot be parsed or served, 1 when the bundle has no game
// file. Otherwise the shell supplies the status.
constexpr int kStatusBadOption = 2;
constexpr int kStatusNoGame = 1;

// The buffer is left unwritten, which fits only an output that discards it. RefuseUnbuilt lets no
// other output through.
void SilentMix(void*, void* out, int32_t frames) {
    // The null output discards what it pulls; nothing plays yet.
    (void)out;
    (void)frames;
}

// Options that need parts of the runner that are not built yet.
bool RefuseUnbuilt(const RunnerOptions& options) {
    // Refusals are collected instead of returning at the first, so one run lists every unsupported
    // option.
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

}  // namespace

int Runner_Main(int argc, const char* const* argv, CompiledGame_GetLinkFn getLink) {
    // The program name is skipped. With argc 0 both ends are argv and the list is empty.
    const std::vector<std::string> tokens(argv + (argc > 0 ? 1 : 0), argv + argc);
    RunnerOptions options;
    std::vector<std::string> errors;
    if (!RunnerOptions_Parse(tokens, &options, &errors)) {
        for (const std::string& e : errors) ErrorConsole.Output("tessrift: %s\n", e.c_str());
        return kStatusBadOption;
    }
    if (!RefuseUnbuilt(options)) return kStatusBadOption;

    VirtualClock virtualClock;
    const bool virtualTime = options.clock == ClockKind::Virtual;
    // The clock is installed before Timing_Init, so timing starts on the clock this run will use.
    if (virtualTime) Clock_Install(&virtualClock);
    Timing_Init();

    std::string error;
    std::unique_ptr<IVideo> video = Video_Create(options.video, &error);
    std::unique_ptr<IAudioOut> audio = AudioOut_Create(options.audio, options.audioFile, &error);
    if (video) video->Open(VideoConfig{}, &error);
    // The output is started only once it has opened. A failed creation leaves a null pointer,
    // hence the checks here and at the close.
    if (audio && audio->Open(AudioFormat{}, SilentMix, nullptr, &error)) audio->Start();

    // The shell hands the command line to the parser once, then finds the
    // game file: the one the command line names, else the bundle's.
    const std::string firstLine = CommandLine_Build(argc, argv, nullptr, CommandLineSettings{});
    ProcessCommandLine(firstLine.c_str());
    // Stays empty when the command line names a game file; only the bundle's path is filled in and
    // checked here.
    std::string gamePath;
    int status = 0;
    if (CommandLine_Settings().gameFile.empty()) {
        // The name is appended directly, so the directory must end in a slash: "/games/demo/"
        // gives "/games/demo/game.ios".
        gamePath = Bundle_GetDirectory() + "game.ios";
        if (!File_IsRegular(gamePath)) {
            ErrorConsole.Output("tessrift: game file not found: %s\n", gamePath.c_str());
            status = kStatusNoGame;
        }
    }
    if (status == 0) {
        // The host's settings are handed over before the shell is constructed and ticked.
        Runner_SetCompiledGame(getLink);
        Runner_SetProcessArguments(argc, argv);
        Runner_SetShellGamePath(gamePath);
        Runner_SetSeed(options.seed);

        ShellOptions shellOptions;
        shellOptions.splash = !options.noSplash;
        shellOptions.maxSteps = options.maxSteps;
        // The shell borrows this pointer. It is destroyed at the end of this block, before the
        // video is closed and freed.
        shellOptions.video = video.get();
        CAppShell shell(shellOptions);
        while (!shell.Finished()) shell.Tick();
        status = shell.ExitStatus();
    }

    if (audio) audio->Close();
    if (video) video->Close();
    Runner_ResetHost();
    FrameLoop_Reset();
    // virtualClock lives on this stack frame, so it must be uninstalled before the function
    // returns. Timing is then initialised again on the default clock.
    if (virtualTime) {
        Clock_Install(nullptr);
        Timing_Init();
    }
    return status;
}
