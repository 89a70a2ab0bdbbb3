// The runner as a process: the fixture runner program (the runner with a
// fixture game's compiled code linked in) plays a writer-made data file, and
// its exit status and event log are checked.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/fixture_game.h"
#include "tests/common/prepared_games.h"
#include "tests/common/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

class RunnerProcessTest : public ::testing::Test {
protected:
    // Writes the named fixture game's data file; its path.
    std::string WriteGame(const std::string& name) {
        FixtureGame game;
        EXPECT_TRUE(FixtureGame_Make(name, &game));
        const std::string path = temp.File(name + ".ios");
        std::string error;
        EXPECT_TRUE(game.file.WriteTo(path, &error)) << error;
        return path;
    }

    // Runs the fixture runner with the game and the runner arguments; its exit
    // status, or -1 when it did not exit normally. Standard output and error
    // go to a file of the temporary folder (standard output to stdoutFile
    // instead when one is named).
    int Run(const std::string& game, const std::vector<std::string>& options,
            const char* stdoutFile = nullptr) {
        std::vector<std::string> args = {vttest::FixtureRunnerProgram(), game, Log()};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string output = temp.File("output.txt");
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            if (stdoutFile) {
                const int out = open(stdoutFile, O_WRONLY);
                if (out >= 0) dup2(out, 1);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Log() const { return temp.File("events.log"); }
    Lines Events() const {
        Lines lines;
        std::ifstream in(Log());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string Output() const {
        std::ifstream in(temp.File("output.txt"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs a sound game for steps steps with the WAV output and reads the
    // file back: stereo samples at 48 kHz, the frame of the first sound and
    // the frame of the game's time at which it logged the play.
    struct SoundRun {
        std::vector<float> samples;
        size_t frames = 0;
        size_t onset = 0;
        size_t playFrame = 0;
    };
    void RunSoundGame(const std::string& name, int steps, SoundRun* run);

    TempDir temp;
    const std::vector<std::string> headlessRun = {"--video=null", "--audio=null", "--clock=virtual",
                                                  "--no-splash"};
};

std::vector<std::string> With(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

}  // namespace

TEST_F(RunnerProcessTest, PlaysToTheStepLimitAndEndsTheGame) {
    const std::string game = WriteGame("build_order");
    EXPECT_EQ(Run("build_order", With(headlessRun, {"-game", game, "--max-steps=3"})), 0);
    const Lines events = Events();
    ASSERT_EQ(events.size(), 17u) << Output();
    EXPECT_EQ(events.front(), "precreate 100001");
    EXPECT_EQ(events.back(), "game_end 100002");
    EXPECT_NE(Output().find("Stopped after 3 steps"), std::string::npos);
}

TEST_F(RunnerProcessTest, HeadlessExitsRightAfterTheFirstRoomCreationCode) {
    const std::string game = WriteGame("build_order");
    EXPECT_EQ(Run("build_order", {"-game", game, "-headless", "--video=null", "--audio=null"}), 0);
    EXPECT_EQ(Events(), (Lines{"precreate 100001", "precreate_code 100001", "create 100001",
                               "creation_code 100001", "precreate 100002", "create 100002",
                               "creation_code 100002", "game_start 100001", "game_start 100002",
                               "room_code 0"}));
    // Nothing reaches standard output under -headless.
    EXPECT_EQ(Output(), "");
}

TEST_F(RunnerProcessTest, FatalRuntimeErrorEndsWithStatusOne) {
    const std::string game = WriteGame("goto_missing");
    EXPECT_EQ(Run("goto_missing", With(headlessRun, {"-game", game, "--max-steps=5"})), 1);
    EXPECT_EQ(Events(), (Lines{"begin_step 100001"}));
    EXPECT_NE(Output().find("Unexisting room number: 99"), std::string::npos) << Output();
}

// Nesting too deep aborts the game: the handler at the 33rd level does not
// run, the dispatches unwind, the rest of the step drops its events, and the
// runner stops at the end of the tick with status 1.
TEST_F(RunnerProcessTest, NestingTooDeepAbortsTheGameWithStatusOne) {
    const std::string game = WriteGame("endless_recursion");
    EXPECT_EQ(Run("endless_recursion", With(headlessRun, {"-game", game, "--max-steps=5"})), 1);
    // The begin step is the first of the 32 levels.
    EXPECT_EQ(Events(), (Lines{"begin_step 100001", "unwound after 31"}));
    EXPECT_NE(Output().find("for object obj_a:\n\n\nPerformEvent recursion depth failure"),
              std::string::npos)
        << Output();
}

// A sprite and a font added at run time hold textures; leaving by exit without
// the game's shutdown must not release them into a texture table already gone
// (the sanitizer build reports that use after free at the process's end).
TEST_F(RunnerProcessTest, ExitsWithoutShutdownLeaveAddedAssetsSafely) {
    // A 1 x 1 GIF.
    const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                                 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                                 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    const std::string image = temp.File("dot.gif");
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(gif), sizeof gif);
    setenv("VT_ADDED_IMAGE", image.c_str(), 1);
    setenv("VT_ADDED_FONT", VT_DEJAVU_DIR "/DejaVuSans.ttf", 1);
    const std::string game = WriteGame("added_assets");
    struct Road {
        const char* name;
        std::vector<std::string> options;
        int status;
    };
    const Road roads[] = {
        {"-headless", {"-game", game, "-headless", "--video=null", "--audio=null"}, 0},
        {"fatal error", With(headlessRun, {"-game", game, "--max-steps=5"}), 1},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(Run("added_assets", road.options), road.status) << Output();
        const Lines events = Events();
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[1], "sprite 1 font 1");
        EXPECT_EQ(Output().find("AddressSanitizer"), std::string::npos) << Output();
        std::remove(Log().c_str());
    }
    unsetenv("VT_ADDED_IMAGE");
    unsetenv("VT_ADDED_FONT");
}

TEST_F(RunnerProcessTest, GameFileThatCannotBeLoadedGivesAFailure) {
    EXPECT_EQ(Run("build_order", With(headlessRun, {"-game", temp.File("missing.ios")})), 1);
    EXPECT_NE(Output().find("Unable to find game!!"), std::string::npos) << Output();

    const std::string broken = temp.File("broken.ios");
    std::ofstream(broken) << "FORM this is not a data file";
    EXPECT_EQ(Run("build_order", With(headlessRun, {"-game", broken})), 1);
    EXPECT_NE(Output().find("Failed to load the game"), std::string::npos) << Output();
    EXPECT_TRUE(Events().empty());
}

TEST_F(RunnerProcessTest, BadRunnerOptionIsReported) {
    const std::string game = WriteGame("build_order");
    EXPECT_EQ(Run("build_order", {"-game", game, "--video=null", "--audio=null", "--bogus"}), 2);
    EXPECT_NE(Output().find("--bogus"), std::string::npos) << Output();
    EXPECT_EQ(Run("build_order", {"-game", game, "--video=vulkan", "--audio=null"}), 2);
    EXPECT_NE(Output().find("must be sdl, egl or null"), std::string::npos) << Output();
    EXPECT_TRUE(Events().empty());
}

TEST_F(RunnerProcessTest, LogThatCannotBeWrittenIsReportedOnStandardError) {
    const std::string game = WriteGame("build_order");
    EXPECT_EQ(Run("build_order", With(headlessRun, {"-game", game, "--max-steps=1"}), "/dev/full"),
              0);
    EXPECT_EQ(Output(),
              "Log output to standard output failed: No space left on device (later failures "
              "are not reported)\n");
    EXPECT_EQ(Events().size(), 17u);
}

namespace {

TEST_F(RunnerProcessTest, HelpListsTheOptionsAndVersionPrintsIt) {
    const std::string game = WriteGame("build_order");
    EXPECT_EQ(Run("build_order", {"-game", game, "--help"}), 0);
    for (const char* option :
         {"--video=sdl|egl|null", "--screenshot=STEP:FILE.png", "--draw-only-shots", "--no-splash",
          "--list-builtins", "-game FILE", "-headless", "-debugoutput FILE"})
        EXPECT_NE(Output().find(option), std::string::npos) << option;
    EXPECT_EQ(Run("build_order", {"-game", game, "--version"}), 0);
    EXPECT_EQ(Output().rfind("tessrift ", 0), 0u) << Output();
    EXPECT_TRUE(Events().empty());
}

TEST_F(RunnerProcessTest, ListBuiltinsPrintsTheTableTheDataFileGets) {
    // Standard output holds the table alone: one line per entry with the
    // family, the name, the argument count and the earlier name sharing its
    // function. The runner's log goes to standard error; the game does not run.
    const std::string table = temp.File("table.txt");
    auto list = [&](const std::string& game) {
        std::ofstream(table, std::ios::trunc);
        const int status = Run("build_order", {"-game", game, "--list-builtins"}, table.c_str());
        std::vector<std::vector<std::string>> rows;
        std::ifstream in(table);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            size_t at = 0;
            for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
                fields.push_back(line.substr(at, tab - at));
            fields.push_back(line.substr(at));
            EXPECT_EQ(fields.size(), 4u) << game << ": " << line;
            rows.push_back(fields);
        }
        EXPECT_EQ(status, 0) << Output();
        return rows;
    };
    auto has = [](const std::vector<std::vector<std::string>>& rows,
                  const std::vector<std::string>& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    const auto legacy = list(WriteGame("build_order"));
    ASSERT_GT(legacy.size(), 1000u);
    // Entries registered outside the families come first, without a family.
    EXPECT_EQ(legacy.front(), (std::vector<std::string>{"", "camera_create", "0", ""}));
    EXPECT_TRUE(has(legacy, {"Game..", "room_goto", "1", ""}));
    EXPECT_TRUE(has(legacy, {"Buffers..", "vertex_color", "3", "vertex_colour"}));
    EXPECT_TRUE(has(legacy, {"Zeko..", "device_mouse_x", "1", "Zeko_MouseX"}));
    EXPECT_FALSE(has(legacy, {"Interaction..", "gesture_drag_time", "1", ""}));
    // The object runtime's operators end the platform family; the harness's
    // failure calls share one body.
    EXPECT_TRUE(has(legacy, {"Zeko..", "@@NewVTLArray@@", "0", ""}));
    EXPECT_TRUE(has(legacy, {"Zeko..", "testFailed", "1", "$FAIL"}));
    // The Steam family, registered within the shaders' step, in its order.
    std::vector<std::vector<std::string>> steam;
    for (const auto& row : legacy)
        if (row[1].rfind("steam_", 0) == 0) steam.push_back(row);
    ASSERT_EQ(steam.size(), 82u);
    EXPECT_EQ(steam.front(),
              (std::vector<std::string>{"Shaders..", "steam_activate_overlay", "1", ""}));
    EXPECT_EQ(steam[50], (std::vector<std::string>{"Shaders..", "steam_ugc_download", "2", ""}));
    EXPECT_EQ(steam.back(),
              (std::vector<std::string>{"Shaders..", "steam_ugc_send_query", "1", ""}));
    EXPECT_NE(Output().find("ZKG Game launching"), std::string::npos) << Output();
    EXPECT_TRUE(Events().empty());

    // A data file whose rooms are built from layers gets the gestures (22)
    // and the particle systems' three layer built-ins too, and no
    // instance_create.
    FixtureGame layers;
    ASSERT_TRUE(FixtureGame_Make("build_order", &layers));
    layers.file.header.projectGeneration = 2;
    const std::string layered = temp.File("layers.ios");
    ASSERT_TRUE(layers.file.WriteTo(layered));
    const auto layerRows = list(layered);
    EXPECT_TRUE(has(layerRows, {"Interaction..", "gesture_drag_time", "1", ""}));
    EXPECT_TRUE(has(legacy, {"Game..", "instance_create", "3", ""}));
    EXPECT_FALSE(has(layerRows, {"Game..", "instance_create", "3", ""}));
    EXPECT_TRUE(has(layerRows, {"Particle..", "part_system_layer", "2", ""}));
    EXPECT_FALSE(has(legacy, {"Particle..", "part_system_layer", "2", ""}));
    EXPECT_TRUE(has(legacy, {"3D..", "d3d_start", "0", ""}));
    EXPECT_FALSE(has(layerRows, {"3D..", "d3d_start", "0", ""}));
    EXPECT_TRUE(has(layerRows, {"3D..", "gpu_push_state", "0", ""}));
    // 22 gesture names, 3 particle-layer names and 4 virtual-keyboard names
    // in; instance_create and the 14 joystick names out. The Resource family
    // adds the three sprite speed names and the room viewport and camera
    // names (seven) and drops the two object depth names and room_set_view;
    // the 3D family has 104 layer-format names for its 103 older ones.
    EXPECT_EQ(layerRows.size(), legacy.size() + 22 + 3 + 4 - 1 - 14 + 7 - 3 + 104 - 103);

    // A file that cannot be read: its message, status 1 and no table.
    std::ofstream(table, std::ios::trunc);
    EXPECT_EQ(
        Run("build_order", {"-game", temp.File("missing.ios"), "--list-builtins"}, table.c_str()),
        1);
    EXPECT_NE(Output().find("Unable to find game!!"), std::string::npos) << Output();
    EXPECT_EQ(temp.Read("table.txt"), "");
}

TEST_F(RunnerProcessTest, OffscreenRunSavesAScreenshotOfTheRoomsWindow) {
    const std::string game = WriteGame("build_order");
    const std::string shot = temp.File("shot.png");
    ASSERT_EQ(Run("build_order", {"-game", game, "--video=egl", "--audio=null", "--clock=virtual",
                                  "--no-splash", "--max-steps=12", "--screenshot=10:" + shot}),
              0)
        << Output();
    // The PNG header's width and height: the window, which took the size of
    // the room (not the header's).
    std::ifstream in(shot, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    ASSERT_TRUE(in) << Output();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 1, 3), "PNG");
    const auto be32 = [&](int at) {
        return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
    };
    FixtureGame fixture;
    ASSERT_TRUE(FixtureGame_Make("build_order", &fixture));
    const auto& room = *fixture.file.rooms.front();
    ASSERT_NE(room.width, static_cast<int32_t>(fixture.file.header.windowWidth));
    EXPECT_EQ(be32(16), room.width);
    EXPECT_EQ(be32(20), room.height);
}

TEST_F(RunnerProcessTest, ScreenshotsNotDeliveredAreReportedAndFailTheRun) {
    const std::string game = WriteGame("build_order");
    // A file that cannot be written: its folder does not exist.
    const std::string unwritable = temp.File("no such folder/shot.png");
    EXPECT_EQ(Run("build_order", With(headlessRun, {"-game", game, "--max-steps=3",
                                                    "--screenshot=2:" + unwritable})),
              1);
    EXPECT_NE(Output().find("The screenshot " + unwritable + " could not be saved"),
              std::string::npos)
        << Output();
    // A step the run never reaches.
    const std::string late = temp.File("late.png");
    EXPECT_EQ(Run("build_order",
                  With(headlessRun, {"-game", game, "--max-steps=3", "--screenshot=9:" + late})),
              1);
    EXPECT_NE(Output().find("The screenshot " + late +
                            " was not taken: the run ended after 3 steps, before step 9"),
              std::string::npos)
        << Output();
    // The game itself still ran to its end.
    EXPECT_EQ(Events().back(), "game_end 100002");
}

TEST_F(RunnerProcessTest, InputFilesThatAreDirectoriesAreReported) {
    const std::string game = WriteGame("build_order");
    EXPECT_EQ(Run("build_order",
                  With(headlessRun, {"-game", game, "--max-steps=2", "-playback", temp.Path()})),
              0);
    EXPECT_NE(
        Output().find("Input playback: " + temp.Path() + " is a directory; the live input is used"),
        std::string::npos)
        << Output();
    EXPECT_EQ(Run("build_order",
                  With(headlessRun, {"-game", game, "--max-steps=2", "--input=" + temp.Path()})),
              0);
    EXPECT_NE(Output().find("--input ignored: " + temp.Path() + " is a directory"),
              std::string::npos)
        << Output();
    // A file with a bad line: the line is named on standard error and left out.
    const std::string script = temp.File("input.txt");
    std::ofstream(script) << "1 key down a\n2 key down nosuchkey\n2 key up a\n";
    EXPECT_EQ(Run("build_order",
                  With(headlessRun, {"-game", game, "--max-steps=2", "--input=" + script})),
              0);
    EXPECT_NE(Output().find("--input: " + script +
                            ", line 2: unknown key \"nosuchkey\"; the line is left out\n"),
              std::string::npos)
        << Output();
    EXPECT_EQ(Output().find("--input ignored"), std::string::npos) << Output();
}

TEST_F(RunnerProcessTest, WindowThatCannotOpenStopsWithStatusOne) {
    const std::string game = WriteGame("build_order");
    // No display at all: SDL has no desktop to open a window on.
    const char* display = getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    const int status =
        Run("build_order", {"-game", game, "--video=sdl", "--audio=null", "--clock=virtual"});
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(status, 1);
    EXPECT_NE(Output().find("The window could not be opened"), std::string::npos) << Output();
    EXPECT_TRUE(Events().empty());
}

}  // namespace

namespace {

// The float samples of a 32-bit float WAV written by the wav output.
std::vector<float> ReadFloatWave(const std::string& path, int* channels, int* rate) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> samples;
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return samples;
    uint16_t tag = 0, ch = 0;
    uint32_t r = 0, size = 0;
    std::memcpy(&tag, b.data() + 20, 2);
    std::memcpy(&ch, b.data() + 22, 2);
    std::memcpy(&r, b.data() + 24, 4);
    std::memcpy(&size, b.data() + 40, 4);
    *channels = ch;
    *rate = static_cast<int>(r);
    if (tag != 3 || size > b.size() - 44) return samples;
    samples.resize(size / 4);
    std::memcpy(samples.data(), b.data() + 44, samples.size() * 4);
    return samples;
}

}  // namespace

void RunnerProcessTest::RunSoundGame(const std::string& name, int steps, SoundRun* run) {
    const std::string game = WriteGame(name);
    const std::string wav = temp.File("out.wav");
    ASSERT_EQ(Run(name, {"-game", game, "--video=null", "--audio=wav:" + wav, "--clock=virtual",
                         "--no-splash", "--max-steps=" + std::to_string(steps)}),
              0)
        << Output();
    const Lines events = Events();
    ASSERT_EQ(events.size(), 2u) << Output();
    ASSERT_EQ(events[0].rfind("start ", 0), 0u);
    ASSERT_EQ(events[1].rfind("play ", 0), 0u);
    const int64_t start = std::stoll(events[0].substr(6)), play = std::stoll(events[1].substr(5));
    run->playFrame = static_cast<size_t>((play - start) * 48000 / 1000000);
    int channels = 0, rate = 0;
    run->samples = ReadFloatWave(wav, &channels, &rate);
    ASSERT_EQ(channels, 2) << Output();
    ASSERT_EQ(rate, 48000);
    const std::vector<float>& s = run->samples;
    run->frames = s.size() / 2;
    while (run->onset < run->frames && s[2 * run->onset] == 0.0f && s[2 * run->onset + 1] == 0.0f)
        ++run->onset;
}

TEST_F(RunnerProcessTest, WavOutputPlaysTheSoundFromItsStep) {
    SoundRun run;
    ASSERT_NO_FATAL_FAILURE(RunSoundGame("sound_at_step", 20, &run));
    const std::vector<float>& s = run.samples;
    const size_t frames = run.frames, onset = run.onset;
    // About 20 frames of the game at 30 steps a second.
    EXPECT_NEAR(static_cast<double>(frames), 19 * 1600.0, 1600.0);
    // The output renders the frames of the game's time up to each step; a
    // sound played in a step starts the next block. sin(0) is silent, so the
    // first sound is the second sample.
    EXPECT_EQ(onset, run.playFrame + 1) << frames;
    ASSERT_LT(onset + 12000, frames);
    double sum = 0;
    for (size_t i = onset - 1; i < onset - 1 + 12000; ++i) {
        EXPECT_EQ(s[2 * i], s[2 * i + 1]);
        sum += s[2 * i] * s[2 * i];
    }
    const double rms = std::sqrt(sum / 12000);
    EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.01 * 0.5 / std::sqrt(2.0));
    for (size_t i = onset + 12000; i < frames; ++i) ASSERT_EQ(s[2 * i], 0.0f) << i;
}

// The sound engine end to end: a game plays a looping 440 Hz sine through the
// audio built-ins from its tenth step, at gain 0.5, into a WAV file.
TEST_F(RunnerProcessTest, AudioBuiltinsPlayTheSineFromItsStepAtItsGain) {
    SoundRun run;
    ASSERT_NO_FATAL_FAILURE(RunSoundGame("sine_from_step", 40, &run));
    const std::vector<float>& s = run.samples;
    // Nine steps of silence at 30 steps a second; sin(0) is the first frame.
    EXPECT_EQ(run.onset, run.playFrame + 1) << run.frames;
    EXPECT_NEAR(static_cast<double>(run.onset), 9 * 1600.0, 1600.0);
    // Half a second of whole periods, well past the start.
    constexpr size_t kWindow = 24000;
    const size_t from = run.onset + 4800;
    ASSERT_LT(from + kWindow, run.frames);
    double sum[2] = {0, 0};
    for (size_t i = from; i < from + kWindow; ++i)
        for (int c = 0; c < 2; ++c) sum[c] += s[2 * i + c] * s[2 * i + c];
    // A sine's RMS is 1/sqrt(2) of its peak, and a mono voice at the
    // listener is panned to the centre with equal power: 1/sqrt(2) a side.
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(std::sqrt(sum[c] / kWindow), 0.5 / std::sqrt(2.0) / std::sqrt(2.0), 0.0025)
            << "channel " << c;
}
