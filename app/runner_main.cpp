#include "app/runner_main.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "engine/builtins/common/builtin_families.h"
#include "engine/data/runner_load.h"
#include "engine/run/runner_options.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/timing.h"
#include "engine/shell/app_shell.h"
#include "engine/shell/input_script.h"
#include "engine/support/save_area.h"
#include "platform/audio/audio_out.h"
#include "platform/clock.h"
#include "platform/http/http_client.h"
#include "platform/video/video.h"

#ifndef VT_VERSION
#define VT_VERSION "0.1"
#endif

namespace {

constexpr const char kRunnerVersion[] = VT_VERSION;

constexpr int kStatusBadOption = 2;
constexpr int kStatusNoGame = 1;

constexpr const char kHelp[] =
    "Usage: tessrift [runner options] [game options]\n"
    "\n"
    "Runner options:\n"
    "  --video=sdl|egl|null        window (default sdl), off-screen Mesa, or no GL\n"
    "  --audio=sdl|wav:FILE|null   audio output (default sdl; wav mixes into FILE)\n"
    "  --clock=real|virtual        virtual: one frame of time per tick, no sleeping\n"
    "  --max-steps=N               stop after N game steps\n"
    "  --seed=N                    fixed seed of the random generator\n"
    "  --screenshot=STEP:FILE.png  save the frame of step STEP (repeatable)\n"
    "  --draw-only-shots           fill only the frames saved by --screenshot (the others\n"
    "                              run their drawing without drawing a pixel)\n"
    "  --input=FILE                scripted input by step\n"
    "  --room=NAME                 after the first step, go to room NAME (logged)\n"
    "  --global=NAME=VALUE         set game global NAME (a number, else text) as\n"
    "                              --room's room starts (repeatable)\n"
    "  --no-splash                 no splash screen\n"
    "  --list-builtins             print the built-in functions the data file gets, one a\n"
    "                              line (family, name, argument count, the earlier name\n"
    "                              sharing its function; tab-separated), and stop\n"
    "  --help, --version           this text, the version\n"
    "\n"
    "Runner keys (in the window):\n"
    "  Ctrl+F1                     About: the game's name, version and copyright\n"
    "  Ctrl+F9                     run (end a pause)\n"
    "  Ctrl+F10                    pause (not while a message window is open)\n"
    "  Ctrl+F11                    single step: one game step, then paused (not\n"
    "                              while a message window is open)\n"
    "  Ctrl+F12                    stop the game and quit\n"
    "  F5                          while a development download runs: retry now\n"
    "\n"
    "Game options:\n"
    "  -game FILE                  the game data file (default <executable dir>/assets/game.ios)\n"
    "  -headless                   nothing on standard output, no windows or dialogs, no splash\n"
    "  -output FILE                append the debug console to FILE\n"
    "  -debugoutput FILE           append the log console to FILE, show debug lines\n"
    "  -debug                      debug mode\n"
    "  -noerrors                   no error dialogs\n"
    "  -noaudio                    no sound\n"
    "  -inawindow                  windowed, not full screen\n"
    "  -record FILE, -playback FILE  record or play back the input\n"
    "  -profiledump                write the profiler's figures at the end\n"
    "  -sleepmargin N              milliseconds the frame wait keeps awake\n"
    "  -exit FILE                  the game to go back to when this one ends\n"
    "\n"
    "Without a game file a run (not -headless, no --max-steps) downloads one:\n"
    "http://HOST:PORT/GameAssetsMac.zip (host and port in runner_settings.ini in the\n"
    "save area, 127.0.0.1 and 51268 at first) is unpacked into the save area and\n"
    "its assets/game.ios played.\n"
    "\n"
    "Exit status: 0 the game ended or reached --max-steps; 1 the game could not be\n"
    "loaded or started, the window could not open, a fatal error stopped it, or a\n"
    "--screenshot could not be saved or its step was never reached; 2 a bad runner\n"
    "option; 3 the game ended otherwise well but the last store of one of its saves\n"
    "failed (the log says which).\n";

// The --input script: a file that cannot be read is reported and the run goes
// on without it; a bad line is reported and left out.
std::vector<InputScriptEvent> LoadInputScript(const RunnerOptions& options) {
    std::vector<InputScriptEvent> events;
    std::string error;
    if (options.inputFile.empty() || InputScript_Load(options.inputFile, &events, &error))
        return events;
    std::istringstream problems(error);
    for (std::string line; std::getline(problems, line);)
        ErrorConsole.Output(line.rfind(options.inputFile + ", line ", 0) == 0
                                ? "tessrift: --input: %s; the line is left out\n"
                                : "tessrift: --input ignored: %s\n",
                            line.c_str());
    return events;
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
    if (!Engine.audioOut) {
        // Without the wanted output the game plays silently.
        ErrorConsole.Output("tessrift: %s; no sound\n", error.c_str());
        Engine.audioOut = AudioOut_Create(AudioOutKind::Null, "", &error);
    }
    // Without libcurl every request fails, as without a network.
    Engine.http = HttpClient_CreateCurl(HttpClientSettings{}, &error);
    if (!Engine.http) ErrorConsole.Output("tessrift: %s; no HTTP\n", error.c_str());
    // Controllers are read only where a person plays: headless runs stay
    // reproducible whatever is plugged in.
    Engine.gamepads = Gamepads_Create(options.video == VideoBackendKind::Sdl ? GamepadsKind::Sdl
                                                                             : GamepadsKind::Null);
}

// The engine back in the state of a fresh process: the back ends released,
// then every module reset (the timing's on the system clock again); the exit
// status.
int Finish(int status) {
    Engine_ReleasePlatform();
    Modules_Reset(Engine_Modules());
    return status;
}

// --list-builtins: the runner's start-up up to the data file's header, which
// registers the built-ins, then the table on standard output instead of the
// game. The video and audio back ends are the null ones. Meanwhile the
// runner's log, a failure's message included, goes to standard error, so
// that standard output holds the table alone.
int ListBuiltins(const RunnerConfig& config) {
    std::fflush(stdout);
    const int out = dup(STDOUT_FILENO);
    if (out >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
    const bool loaded = RunnerStartup(config);
    const std::string listing = loaded ? BuiltinFamilies_Listing() : std::string();
    const std::string why = LoadGame_Error();
    ShutdownGame(config);
    std::fflush(stdout);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        close(out);
    }
    if (!loaded) {
        std::fprintf(stderr, "tessrift: the data file could not be loaded%s%s\n",
                     why.empty() ? "" : ": ", why.c_str());
        return kStatusNoGame;
    }
    std::fputs(listing.c_str(), stdout);
    return 0;
}

// A game file the command line names whose extension is exactly "zip" (a
// name ending in "ZIP" is a game file) is a package to unpack before the
// runner starts: its absolute path when it exists (as given, in the bundle
// or in the save area, as the game file is looked for), else "".
std::string NamedPackage(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        name.compare(dot + 1, std::string::npos, "zip") != 0)
        return "";
    std::string path;
    char mapped[4096];
    if (File_IsRegular(name))
        path = name;
    else if (BundleFileExists(name.c_str()) && MakeBundlePath(mapped, sizeof mapped, name.c_str()))
        path = mapped;
    else if (SaveFileExists(name.c_str()) && MakeSaveAreaPath(mapped, sizeof mapped, name.c_str()))
        path = mapped;
    if (path.empty()) return "";
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::string() : absolute.lexically_normal().string();
}

}  // namespace

int Runner_Main(int argc, const char* const* argv, CompiledGame_GetLinkFn getLink) {
    // A write past the file-size limit then fails with EFBIG, which the save
    // road reports while keeping the old file, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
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
    if (options.help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("tessrift %s\n", kRunnerVersion);
        return 0;
    }
    if (options.listBuiltins) {
        options.video = VideoBackendKind::Null;
        options.audio = AudioOutKind::Null;
    }
    GiveEnginePlatform(options);

    // The shell hands the command line to the parser once, then finds the
    // game file: the one the command line names, else the bundle's.
    const std::string firstLine = CommandLine_Build(argc, argv, nullptr, CommandLineSettings{});
    ProcessCommandLine(firstLine.c_str());
    // Without one, a run a person watches fetches one from a development
    // machine (the shell's download states); -headless runs, step-limited
    // runs and --list-builtins stop here.
    std::string gamePath;
    int status = 0;
    bool download = false;
    const std::string package = NamedPackage(CommandLine_Settings().gameFile);
    if (!package.empty()) {
        // The user chose the package: the unpacker may read it where it is.
        Bundle_AllowPath(package.c_str());
        download = !options.listBuiltins && !CommandLine_Settings().headless && !options.maxSteps;
    } else if (CommandLine_Settings().gameFile.empty()) {
        gamePath = Bundle_GetDirectory() + "game.ios";
        if (!File_IsRegular(gamePath)) {
            download = !options.listBuiltins && !CommandLine_Settings().headless &&
                       !options.maxSteps;
            if (download) {
                gamePath.clear();
            } else {
                ErrorConsole.Output("tessrift: game file not found: %s\n", gamePath.c_str());
                status = kStatusNoGame;
            }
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
        if (options.listBuiltins) return Finish(ListBuiltins(config));

        ShellOptions shellOptions;
        shellOptions.splash = !options.noSplash;
        shellOptions.drawOnlyShots = options.drawOnlyShots;
        shellOptions.maxSteps = options.maxSteps;
        shellOptions.screenshots = options.screenshots;
        shellOptions.input = LoadInputScript(options);
        shellOptions.scenario.room = options.room;
        shellOptions.scenario.globals = options.globals;
        shellOptions.download = download;
        shellOptions.package = package;
        CAppShell shell(shellOptions, std::move(config));
        while (!shell.Finished()) shell.Tick();
        status = shell.ExitStatus();
    }
    return Finish(status);
}
