/*
 * Checks how the runner's own options are read from a command line into a RunnerOptions, with one
 * message per problem in a list of errors. The parse calls return false as soon as anything was
 * refused, yet keep the good options, so the tests look at the return value, the messages and the
 * fields together. Game options such as -game and -headless may stand on the same line and cause
 * no error. The last test turns this round and gives runner options to the game's own command-line
 * reader, whose settings are shared by the whole process.
 */
#include "engine/run/runner_options.h"

#include <gtest/gtest.h>

#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"

namespace {

TEST(RunnerOptions, DefaultsWhenNoneAreGiven) {
    RunnerOptions o;
    std::vector<std::string> errors;
    EXPECT_TRUE(RunnerOptions_ParseLine("-game g.ios -headless", &o, &errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(o.video, VideoBackendKind::Sdl);
    EXPECT_EQ(o.audio, AudioOutKind::Sdl);
    EXPECT_EQ(o.clock, ClockKind::Real);
    // An empty optional means the option was not given, which stays distinct from a given 0.
    EXPECT_FALSE(o.maxSteps.has_value());
    EXPECT_FALSE(o.seed.has_value());
    EXPECT_TRUE(o.screenshots.empty());
    EXPECT_EQ(o.inputFile, "");
    EXPECT_FALSE(o.noSplash);
    EXPECT_FALSE(o.drawOnlyShots);
    EXPECT_FALSE(o.listBuiltins);
}

TEST(RunnerOptions, EveryOptionIsRead) {
    RunnerOptions o;
    std::vector<std::string> errors;
    EXPECT_TRUE(RunnerOptions_ParseLine(
        "--video=null --audio=wav:\"/tmp/out put.wav\" --clock=virtual --max-steps=600 "
        "--seed=-42 --screenshot=10:a.png --screenshot=0:/shots/B.PNG --input=keys.txt "
        "--no-splash --draw-only-shots --list-builtins -game g.ios",
        &o, &errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(o.video, VideoBackendKind::Null);
    EXPECT_EQ(o.audio, AudioOutKind::Wav);
    EXPECT_EQ(o.audioFile, "/tmp/out put.wav");
    EXPECT_EQ(o.clock, ClockKind::Virtual);
    // An empty optional equals no number, so this also proves that the option was stored.
    EXPECT_EQ(o.maxSteps, 600);
    EXPECT_EQ(o.seed, -42);
    // Stops the test here on a wrong count, since the lines below index the list. The entries keep
    // command-line order and are not sorted by step: 10 comes before 0.
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[0].step, 10);
    EXPECT_EQ(o.screenshots[0].file, "a.png");
    EXPECT_EQ(o.screenshots[1].step, 0);
    EXPECT_EQ(o.screenshots[1].file, "/shots/B.PNG");
    EXPECT_EQ(o.inputFile, "keys.txt");
    EXPECT_TRUE(o.noSplash);
    EXPECT_TRUE(o.drawOnlyShots);
    EXPECT_TRUE(o.listBuiltins);

    // A later value replaces an earlier one.
    EXPECT_TRUE(RunnerOptions_ParseLine("--audio=null --video=egl --clock=real", &o, &errors));
    EXPECT_EQ(o.audio, AudioOutKind::Null);
    // The same object is parsed into twice, so the path from the earlier wav: value must be
    // cleared along with the kind.
    EXPECT_EQ(o.audioFile, "");
    EXPECT_EQ(o.video, VideoBackendKind::Egl);
    EXPECT_EQ(o.clock, ClockKind::Real);
}

TEST(RunnerOptions, BadValuesAreReportedNotGuessed) {
    // Each entry breaks one rule. For example, 4294967295 is beyond a signed 32-bit seed, 5x has
    // text after its number, 2map starts a name with a digit, and --Video differs only in case.
    const char* bad[] = {
        "--video=opengl",
        "--video=",
        "--video",
        "--audio=wav:",
        "--audio=wav",
        "--audio=alsa",
        "--clock=fast",
        "--max-steps=-1",
        "--max-steps=1e3",
        "--max-steps= 5",
        "--max-steps=5x",
        "--seed=4294967295",
        "--seed=abc",
        "--screenshot=10",
        "--screenshot=x:a.png",
        "--screenshot=5:a.jpg",
        "--screenshot=5:.png",
        "--screenshot=-1:a.png",
        "--input=",
        "--room=",
        "--global=map",
        "--global==1",
        "--global=2map=1",
        "--global=game mode=1",
        "--no-splash=1",
        "--list-builtins=yes",
        "--draw-only-shots=1",
        "--vidoe=null",
        "--Video=null",
    };
    for (const char* token : bad) {
        SCOPED_TRACE(token);
        RunnerOptions o;
        const RunnerOptions before = o;
        std::vector<std::string> errors;
        // The token is passed as a ready-made argument, because splitting a line would cut
        // "--max-steps= 5" at its space.
        EXPECT_FALSE(RunnerOptions_Parse({token}, &o, &errors));
        // Exactly one message: a malformed --global is reported for itself, without a second
        // complaint about the absent room.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(token, 0), 0u) << errors[0];  // names the token
        EXPECT_EQ(o.video, before.video);
        EXPECT_EQ(o.audio, before.audio);
        EXPECT_EQ(o.clock, before.clock);
        EXPECT_FALSE(o.maxSteps || o.seed);
        EXPECT_TRUE(o.screenshots.empty());
    }
}

// A scenario names a room and the globals it starts with: numbers where the
// whole value reads as one, text otherwise, in command-line order.
TEST(RunnerOptions, ScenarioRoomAndGlobals) {
    RunnerOptions o;
    std::vector<std::string> errors;
    EXPECT_TRUE(RunnerOptions_ParseLine(
        "--room=rm_onslaught_facility --global=game_mode=1 --global=weather=-2.5 "
        "--global=name=Ana --global=empty= --global=gap=\" 3\"",
        &o, &errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(o.room, "rm_onslaught_facility");
    ASSERT_EQ(o.globals.size(), 5u);
    // The text is kept as written even for numbers, and number stays 0 for text. The quoted " 3"
    // counts as text because of its leading space.
    const struct {
        const char* name;
        bool isText;
        double number;
        const char* text;
    } expected[] = {{"game_mode", false, 1.0, "1"},
                    {"weather", false, -2.5, "-2.5"},
                    {"name", true, 0.0, "Ana"},
                    {"empty", true, 0.0, ""},
                    {"gap", true, 0.0, " 3"}};
    for (size_t i = 0; i < o.globals.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(o.globals[i].name, expected[i].name);
        EXPECT_EQ(o.globals[i].isText, expected[i].isText);
        EXPECT_EQ(o.globals[i].number, expected[i].number);
        EXPECT_EQ(o.globals[i].text, expected[i].text);
    }

    // Globals are set as the scenario's room starts: without a room they
    // are refused.
    RunnerOptions alone;
    errors.clear();
    // Uses a fresh object, as o already holds a room. The value itself is well formed, so the
    // message names only the option and not the whole token.
    EXPECT_FALSE(RunnerOptions_ParseLine("--global=map=3", &alone, &errors));
    EXPECT_EQ(errors, std::vector<std::string>{"--global: needs --room=NAME"});
}

TEST(RunnerOptions, ErrorsAreCollectedAndGoodOptionsStillApply) {
    RunnerOptions o;
    std::vector<std::string> errors;
    EXPECT_FALSE(
        RunnerOptions_ParseLine("--video=null --clock=slow --seed=x --no-splash", &o, &errors));
    // One message each for slow and x; parsing goes on past both, so the --no-splash after them
    // still counts.
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(o.video, VideoBackendKind::Null);
    EXPECT_TRUE(o.noSplash);
}

TEST(RunnerOptions, TheGameOptionsIgnoreThem) {
    CommandLine_ResetAll();
    ProcessCommandLine("--video=null -headless --max-steps=3");
    EXPECT_TRUE(CommandLine_Settings().headless);
    // All three arguments are counted, including the two that mean nothing to the game.
    EXPECT_EQ(CommandLine_ParameterCount(), 3);
    // Puts the shared state back so that later tests in this process do not start out headless.
    CommandLine_ResetAll();
    Console_Reset();
}

}  // namespace
