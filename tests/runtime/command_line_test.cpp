/*
 * Feeds command lines to the parser and checks the settings, parameter list and log text that come
 * out, then goes the other way and checks the lines built from argv or for a restart. Most tests
 * call ProcessCommandLine, which changes process-wide state that the settings, the parameter
 * calls, the consoles and the frame timing then show. That state outlives a test, so the fixture
 * resets it on both sides of each one. Where log text matters, the call sits between the start and
 * the end of a stdout capture.
 */
#include "engine/runtime/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/runtime/console.h"
#include "engine/runtime/timing.h"
#include "platform/clock.h"
#include "tests/common/engine_clock.h"
#include "tests/common/temp_dir.h"

namespace {

using Tokens = std::vector<std::string>;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Rebuilds the stored list through the index calls. Each index below the count must give a
// non-null pointer, because a std::string cannot be made from null.
Tokens Parameters() {
    Tokens out;
    for (int i = 0; i < CommandLine_ParameterCount(); ++i)
        out.push_back(CommandLine_ParameterString(i));
    return out;
}

// A parse also reaches the console routing and the sleep margin, so TearDown puts those back too.
// Without that, a -headless or -sleepmargin line would change what later tests print or how long
// they wait.
class CommandLineTest : public testing::Test {
protected:
    void SetUp() override { CommandLine_ResetAll(); }
    void TearDown() override {
        CommandLine_ResetAll();
        Console_Reset();
        Timing_SetSleepMargin(10);
    }
    // Fetches the settings on each use, so an expectation sees the state left by the latest parse.
    const CommandLineSettings& S() { return CommandLine_Settings(); }
};

TEST(CommandLineTokens, SeparatorsQuotesAndEmptyPairs) {
    struct Case {
        const char* text;
        Tokens tokens;
    };
    // Control bytes such as 0x01 and 0x1f separate tokens like blanks, while UTF-8 bytes above
    // 0x7f belong to the token. Quotes are dropped and only switch splitting off: ab"c d"e becomes
    // the one token abc de, a bare pair gives an empty token, and an unclosed quote runs to the
    // end. The literal with the control bytes is written in pieces because a hex escape would
    // swallow the letter after it.
    const Case cases[] = {
        {"", {}},
        {" \t\r\n ", {}},
        {"a b", {"a", "b"}},
        {"  a\t\tb\n", {"a", "b"}},
        {"\x01"
         "a\x1f"
         "b",
         {"a", "b"}},
        {"-game \"/path/with space/game.ios\" -noaudio",
         {"-game", "/path/with space/game.ios", "-noaudio"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"ab\"c d\"e", {"abc de"}},
        {"\"a\tb\"", {"a\tb"}},
        {"\"never closed x", {"never closed x"}},
        {"caf\xc3\xa9 \xe2\x82\xac", {"caf\xc3\xa9", "\xe2\x82\xac"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CommandLine_Tokenize(c.text), c.tokens);
    }
    // Null text gives no tokens, just like empty text.
    EXPECT_TRUE(CommandLine_Tokenize(nullptr).empty());
}

TEST_F(CommandLineTest, EveryTokenIsAParameterAndArgumentsFillTheSettings) {
    ProcessCommandLine("-game \"/path/with space/game.ios\" -noaudio");
    EXPECT_EQ(Parameters(), (Tokens{"-game", "/path/with space/game.ios", "-noaudio"}));
    EXPECT_EQ(S().gameFile, "/path/with space/game.ios");
    EXPECT_TRUE(S().noAudio);
    // Three tokens fill indexes 0 to 2; an index on either side of that range gives null.
    EXPECT_EQ(CommandLine_ParameterString(3), nullptr);
    EXPECT_EQ(CommandLine_ParameterString(-1), nullptr);

    // The last -game wins, and -profiledump takes two values, a file and a period. Values count as
    // parameters as well: 4 for the two -game pairs, 3 for -profiledump and 2 each for -dir and
    // -exit make 11.
    ProcessCommandLine("-game a.ios -game b.ios -profiledump prof.txt 10 -dir d -exit e.ios");
    EXPECT_EQ(S().gameFile, "b.ios");
    EXPECT_EQ(S().profileDumpFile, "prof.txt");
    EXPECT_EQ(S().profileDumpPeriod, 10);
    EXPECT_EQ(S().dir, "d");
    EXPECT_EQ(S().exitFile, "e.ios");
    EXPECT_EQ(CommandLine_ParameterCount(), 11);
}

TEST_F(CommandLineTest, AnOptionWithoutItsValueIsRefused) {
    testing::internal::CaptureStdout();
    // -record stands last with nothing to take, so its switch stays off, but the token still
    // enters the parameter list.
    ProcessCommandLine("-playback in.rec -record");
    EXPECT_TRUE(S().playback);
    EXPECT_EQ(S().playbackFile, "in.rec");
    EXPECT_FALSE(S().record);
    EXPECT_EQ(S().refused, (Tokens{"-record needs a value"}));
    EXPECT_EQ(Parameters(), (Tokens{"-playback", "in.rec", "-record"}));

    // -profiledump does not accept -game as its period, and -game is then examined in its own
    // right and refused too. A refused option writes nothing, so the game file of the parse before
    // survives.
    ProcessCommandLine("-game kept.ios");
    ProcessCommandLine("-profiledump prof.txt -game");
    EXPECT_EQ(S().profileDumpFile, "");
    EXPECT_EQ(S().gameFile, "kept.ios");
    EXPECT_EQ(S().refused, (Tokens{"-profiledump needs a value", "-game needs a value"}));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("CommandLine: -game needs a value"),
              std::string::npos);
    ProcessCommandLine("-noaudio");
    EXPECT_TRUE(S().refused.empty());  // each parse starts afresh
}

TEST_F(CommandLineTest, ArgumentsTheLineCannotCarryAreRefused) {
    // The path is 1 + 4095 + 9 = 4105 bytes, over the limit by itself. The string must outlive the
    // table, which keeps only its c_str pointer.
    const std::string longPath = "/" + std::string(kMaxTokenBytes, 'd') + "/game.ios";
    // Argument numbers in the messages are argv indexes with the program name as 0, so the path
    // after -game is argument 2. A known option is not taken as a value: -game followed by
    // -debugoutput is refused, while log.txt still goes to -debugoutput.
    struct Case {
        std::vector<const char*> argv;
        Tokens errors;
    } cases[] = {
        {{"tessrift", "-game", "/games/a b.ios", "-noaudio", "--video=null"}, {}},
        {{"tessrift", "-game", "/games/a\"b.ios"},
         {"argument 2 (/games/a\"b.ios) holds a double quote, which the command line cannot "
          "carry"}},
        {{"tessrift", "-game", longPath.c_str()},
         {"argument 2 is " + std::to_string(longPath.size()) + " bytes long (at most 4095)"}},
        {{"tessrift", "--no-splash", "-game"}, {"-game needs a value"}},
        {{"tessrift", "-game", "-debugoutput", "log.txt"}, {"-game needs a value"}},
        {{"tessrift", "-profiledump", "p.txt"}, {"-profiledump needs a value"}},
        {{"tessrift", "-profiledump", "p.txt", "5"}, {}},
    };
    for (const Case& c : cases) {
        Tokens errors;
        // The return value is true exactly when no error was added to the list.
        EXPECT_EQ(CommandLine_CheckArguments(static_cast<int>(c.argv.size()), c.argv.data(),
                                             &errors),
                  c.errors.empty());
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(CommandLineTest, DebugCountsOnlyBeforeTheGameFile) {
    ProcessCommandLine("-debug -game g.ios -audiodebug");
    EXPECT_EQ(S().debugFlags, 0x12);
    EXPECT_TRUE(S().debugMode);
    EXPECT_TRUE(S().physicsAssertHandler);

    // With the file name first, -debug has no effect, and the flags set by the parse above are
    // gone as well.
    ProcessCommandLine("-game g.ios -debug");
    EXPECT_EQ(S().debugFlags, 0);
    EXPECT_FALSE(S().debugMode);
    EXPECT_FALSE(S().physicsAssertHandler);
}

TEST_F(CommandLineTest, EachParseResetsItsGroupAndKeepsTheRest) {
    // The switches fall into two groups. Those checked just below are cleared at the start of a
    // parse, while the tracing, graphics and similar ones stay on across parses.
    ProcessCommandLine(
        "-noaudio -inawindow -ext -oldexec -record r -playback p -trace -vmtrace -noerrors "
        "-steam -intel -networkdebug -software -vanillaGFX -multivb -novb -compresstextures "
        "-manualvsync -nodirectinput");
    EXPECT_FALSE(S().newExecution);
    EXPECT_TRUE(S().noAudio && S().inAWindow && S().externalCallDebug && S().record &&
                S().playback);
    ProcessCommandLine("-game x.ios");
    EXPECT_FALSE(S().noAudio || S().inAWindow || S().externalCallDebug || S().record ||
                 S().playback);
    // -oldexec works in reverse: it turns newExecution off, and the next parse turns it on again.
    EXPECT_TRUE(S().newExecution);
    EXPECT_TRUE(S().scriptTrace && S().objectTrace && S().noErrors && S().steam && S().intel &&
                S().networkDebug && S().software && S().vanillaGfx && S().multiVb && S().noVb &&
                S().compressTextures && S().manualVsync && S().noDirectInput);
    EXPECT_EQ(S().recordFile, "r");  // the text stays; the switch is off

    // An empty line keeps the parameter list.
    ProcessCommandLine("");
    EXPECT_EQ(Parameters(), (Tokens{"-game", "x.ios"}));
}

TEST_F(CommandLineTest, OptionNamesAreExactAndCaseSensitive) {
    // Wrong case, a trailing letter, a missing dash and an extra dash each stop a match. The six
    // tokens are still stored, and -Game does not claim g as its value.
    ProcessCommandLine("-NOAUDIO -noaudiox noaudio --noaudio -Game g");
    EXPECT_FALSE(S().noAudio);
    EXPECT_EQ(S().gameFile, "");
    EXPECT_EQ(CommandLine_ParameterCount(), 6);
}

TEST_F(CommandLineTest, PlayerTokenCarriesTheLaunchArguments) {
    const std::pair<const char*, const char*> cases[] = {
        {"vtplayer://abc/", "abc"}, {"vtplayer:abc", "abc"},      {"vtplayer:", ""},
        {"vtplayer://", ""},        {"vtplayer://a/b//", "a/b/"}, {"vtplayer:/x", "/x"},
    };
    for (const auto& [token, args] : cases) {
        SCOPED_TRACE(token);
        ProcessCommandLine(token);
        EXPECT_EQ(S().launchArgs, args);
    }
    // Neither token matches, one by case and one for lack of the colon, so the arguments of the
    // last table entry remain.
    ProcessCommandLine("VTPLAYER:zzz vtplayer");
    EXPECT_EQ(S().launchArgs, "/x");
}

TEST_F(CommandLineTest, SleepMarginSetsTheFrameWait) {
    VirtualClock& clock = UseClock();
    ProcessCommandLine("-sleepmargin 2");
    EXPECT_TRUE(S().sleepMarginGiven);
    EXPECT_EQ(Timing_GetSleepMargin(), 2);
    // The margin is in milliseconds and the wait in microseconds: of 16000, all but the last 2 ms
    // are slept (14000) and the remaining 2000 are spun, which keeps the end of the wait precise.
    Timing_Wait(16000);
    EXPECT_EQ(clock.GetRecord().sleptUs, 14000);
    EXPECT_EQ(clock.GetRecord().spunUs, 2000);
    // The virtual clock is global, so it is swapped out before the test ends.
    UseSystemClock();

    // Integer arguments read as atoi does, clamped instead of overflowing.
    const std::pair<const char*, int32_t> cases[] = {
        {"-sleepmargin abc", 0},
        {"-sleepmargin 7ms", 7},
        {"-sleepmargin -3", -3},
        {"-sleepmargin 99999999999", 2147483647},
        {"-sleepmargin -99999999999", -2147483647 - 1},
    };
    // Text without leading digits reads as 0 and trailing letters are ignored. The lowest value is
    // written as a subtraction because 2147483648 does not fit an int literal.
    for (const auto& [line, margin] : cases) {
        SCOPED_TRACE(line);
        ProcessCommandLine(line);
        EXPECT_EQ(Timing_GetSleepMargin(), margin);
    }
}

TEST_F(CommandLineTest, ConsoleOptionsRouteTheLogs) {
    TempDir dir;
    const std::string out = dir.File("out.txt");
    const std::string debug = dir.File("debug.txt");
    ProcessCommandLine(
        ("-output \"" + out + "\" -debugoutput \"" + debug + "\" -headless").c_str());
    EXPECT_TRUE(S().headless);
    // Capturing starts after the parse, so only the two console lines count; -headless must keep
    // both off stdout.
    testing::internal::CaptureStdout();
    ReleaseConsole.Output("release line\n");
    DebugConsole.Output("debug line\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Joining the files accepts either destination for a line. They are read while the consoles
    // are still set up, so a line must have reached its file by the time Output returns.
    const std::string both = ReadFile(out) + ReadFile(debug);
    EXPECT_NE(both.find("release line"), std::string::npos);
    EXPECT_NE(both.find("debug line"), std::string::npos);
}

TEST_F(CommandLineTest, OverLongInputIsCutSafely) {
    const std::string longToken(3 * kMaxTokenBytes, 'x');
    testing::internal::CaptureStdout();
    ProcessCommandLine(("-game \"" + longToken + "\" -noaudio " + longToken).c_str());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("cut"), std::string::npos);
    // A value is never cut: the option is refused, not given another file.
    EXPECT_EQ(S().gameFile, "");
    EXPECT_EQ(S().refused, (Tokens{"the value of -game is longer than 4095 bytes"}));
    EXPECT_TRUE(S().noAudio);  // the rest of the long token was skipped, not split off
    // The parameters are -game, its value, -noaudio and this token. A plain parameter is shortened
    // to the limit, unlike an option's value.
    EXPECT_EQ(CommandLine_ParameterString(3), std::string(kMaxTokenBytes, 'x'));

    std::string many;
    // The list holds 100 entries, so p0 to p99 fill it and p100 to p299 are left out; -inawindow
    // comes after them all.
    for (int i = 0; i < 3 * kMaxParameters; ++i) many.append("p").append(std::to_string(i)).append(" ");
    many += "-inawindow";
    testing::internal::CaptureStdout();
    ProcessCommandLine(many.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(CommandLine_ParameterCount(), kMaxParameters);
    EXPECT_STREQ(CommandLine_ParameterString(kMaxParameters - 1), "p99");
    EXPECT_TRUE(S().inAWindow);  // options past the list still count
}

TEST_F(CommandLineTest, StartUpLineKeepsEachArgumentOneToken) {
    const char* argv[] = {"tessrift", "-noaudio", "/path/with space/x.ios", "", "a\"b", nullptr};
    CommandLineSettings s;
    // The program name is skipped. Quotes are added only where an argument is empty or holds a
    // blank, and each argument ends with a blank so that more can be appended.
    EXPECT_EQ(CommandLine_Build(5, argv, nullptr, s),
              "-noaudio \"/path/with space/x.ios\" \"\" a\"b ");

    s.debugOutputFile = "/logs/d bug.txt";
    s.outputFile = "out.txt";
    // An argument count of 2 takes only -noaudio from argv. File names that come from the settings
    // or the shell are quoted even without a blank, as out.txt shows.
    const std::string line = CommandLine_Build(2, argv, "/bundle/game.ios", s);
    EXPECT_EQ(line,
              "-noaudio -game \"/bundle/game.ios\" -debugoutput \"/logs/d bug.txt\" -output "
              "\"out.txt\" ");
    EXPECT_EQ(CommandLine_Tokenize(line.c_str()),
              (Tokens{"-noaudio", "-game", "/bundle/game.ios", "-debugoutput", "/logs/d bug.txt",
                      "-output", "out.txt"}));

    // The -game text already set wins over the shell's path; a name that cannot
    // be quoted is left out.
    s = CommandLineSettings{};
    s.gameFile = "set.ios";
    EXPECT_EQ(CommandLine_Build(1, argv, "/bundle/game.ios", s), "-game \"set.ios\" ");
    testing::internal::CaptureStdout();
    EXPECT_EQ(CommandLine_Build(1, argv, "/odd\"dir/game.ios", CommandLineSettings{}), "");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("double quote"), std::string::npos);
}

TEST_F(CommandLineTest, RestartLines) {
    // A game started with -exit returns to that game when it ends.
    ProcessCommandLine("-game first.ios -exit other.ios");
    // With no launch request, the exit file becomes the next -game.
    RestartCommand r = Runner_RestartCommandLine(nullptr, S().exitFile);
    EXPECT_TRUE(r.restart);
    EXPECT_EQ(r.commandLine, "-game \"other.ios\"");
    EXPECT_FALSE(r.launchedGame);
    EXPECT_TRUE(r.dropGameFile);
    ProcessCommandLine(r.commandLine.c_str());
    EXPECT_EQ(S().gameFile, "other.ios");

    LaunchRequest launch{"/games/next game.ios", "", "", ""};
    // A launch request takes precedence over the exit file, which is not carried into the new line
    // either.
    r = Runner_RestartCommandLine(&launch, "other.ios");
    EXPECT_TRUE(r.restart && r.launchedGame && !r.dropGameFile);
    EXPECT_EQ(r.commandLine, "-game \"/games/next game.ios\"");

    launch.returnFile = "/games/menu.ios";
    testing::internal::CaptureStdout();
    r = Runner_RestartCommandLine(&launch, "");
    // The restart line is printed once with a line break, and nothing else may appear.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "-game \"/games/next game.ios\" -exit \"/games/menu.ios\"\n");
    EXPECT_EQ(r.commandLine, "-game \"/games/next game.ios\" -exit \"/games/menu.ios\"");

    r = Runner_RestartCommandLine(nullptr, "");
    EXPECT_FALSE(r.restart);
    EXPECT_EQ(r.commandLine, "");
}

TEST_F(CommandLineTest, RestartRefusesNamesThatWouldAddOptions) {
    // A quote in a script-supplied name would close the quoting and smuggle in
    // an option of its own ("-output" here).
    LaunchRequest launch{"x.ios\" -output \"/tmp/stolen", "", "", ""};
    testing::internal::CaptureStdout();
    // A refused launch falls back to the exit file, so a restart still happens but does not count
    // as a launched game.
    RestartCommand r = Runner_RestartCommandLine(&launch, "back.ios");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Cannot launch"), std::string::npos);
    EXPECT_EQ(r.commandLine, "-game \"back.ios\"");
    EXPECT_FALSE(r.launchedGame);

    // One bad name refuses the whole request even though the game name is fine, and with no exit
    // file there is nothing to restart.
    launch = LaunchRequest{"ok.ios", "ret\".ios", "", ""};
    testing::internal::CaptureStdout();
    r = Runner_RestartCommandLine(&launch, "");
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(r.restart);

    // An empty game name is no launch either. The capture only keeps the log out of the test
    // output.
    launch = LaunchRequest{"", "", "", ""};
    testing::internal::CaptureStdout();
    r = Runner_RestartCommandLine(&launch, "");
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(r.restart);
}

}  // namespace
