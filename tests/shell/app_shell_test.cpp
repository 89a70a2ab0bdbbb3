// The application shell's state machine as the runner program drives it: a
// fixture game played on the virtual clock, its state changes read from the
// log.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/run/frame_loop.h"
#include "engine/run/room_commands.h"
#include "engine/runtime/command_line.h"
#include "engine/script/event_info.h"
#include "engine/shell/runner_keys.h"
#include "engine/support/save_area.h"
#include "tests/common/file_areas.h"
#include "tests/common/fixture_game.h"
#include "tests/common/temp_dir.h"
#include "tests/common/watched_child.h"

namespace {

struct Entry {
    int state;
    long long time;
};

std::vector<Entry> ReadTrace(const std::string& log) {
    std::vector<Entry> trace;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        Entry e{};
        if (std::sscanf(line.c_str(), "Shell state %d at %lld", &e.state, &e.time) == 2)
            trace.push_back(e);
    }
    return trace;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
}

// A zip archive at path holding the entries (name, contents).
bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return false;
    for (const auto& [name, contents] : entries)
        zip_file_add(z, name.c_str(), zip_source_buffer(z, contents.data(), contents.size(), 0),
                     ZIP_FL_ENC_UTF_8);
    return zip_close(z) == 0;
}

class AppShellTest : public testing::Test {
protected:
    // The runner leaves the parsed command line (-headless ...) behind.
    void SetUp() override { CommandLine_ResetAll(); }
    void TearDown() override { CommandLine_ResetAll(); }
    int Play(const std::vector<std::string>& extra, const std::string& named = "") {
        const std::string path = temp.File("game.ios");
        std::string error;
        EXPECT_TRUE(game.file.WriteTo(path, &error)) << error;
        std::vector<std::string> args = {"tessrift",     "-game",
                                         named.empty() ? path : named,
                                         "--video=null",
                                         "--audio=null", "--clock=virtual",
                                         "-debugoutput", temp.File("main.txt"),
                                         "-output",      temp.File("log.txt")};
        args.insert(args.end(), extra.begin(), extra.end());
        return game.RunMain(args);
    }

    TempDir temp;
    FixtureGame game;
};

TEST_F(AppShellTest, StatesFollowTheSplashTimingOnTheVirtualClock) {
    game.file.AddRoom("rm_a");
    ASSERT_EQ(Play({"--max-steps=2"}), 0);
    const std::vector<Entry> trace = ReadTrace(temp.File("log.txt"));
    std::vector<int> states;
    for (const Entry& e : trace) states.push_back(e.state);
    ASSERT_EQ(states, (std::vector<int>{5, 6, 7, 8, 9, 11, 13}));
    // A tick outside the running state waits 10 ms, so each wait ends in the
    // first tick at or after its time.
    const auto after = [&](size_t i) { return trace[i].time - trace[i - 1].time; };
    EXPECT_GE(after(2), 200000);  // 6 -> 7: first shown after 0.2 s
    EXPECT_LT(after(2), 210001);
    EXPECT_GE(after(3), 200000);  // 7 -> 8: shown for 0.2 s
    EXPECT_LT(after(3), 210001);
    EXPECT_GE(after(4), 3000000);  // 8 -> 9: held until 3 s
    EXPECT_LT(after(4), 3010001);
    EXPECT_LT(after(5), 10001);  // 9 -> 11 at once
}

TEST_F(AppShellTest, HeadlessAndNoSplashGoStraightToTheSecondPhase) {
    game.file.AddRoom("rm_a");
    for (const char* skip : {"--no-splash", "-headless"}) {
        SCOPED_TRACE(skip);
        std::remove(temp.File("log.txt").c_str());
        ASSERT_EQ(Play({"--max-steps=1", skip}), 0);
        std::vector<int> states;
        for (const Entry& e : ReadTrace(temp.File("log.txt"))) states.push_back(e.state);
        EXPECT_EQ(states, (std::vector<int>{5, 9, 11, 13}));
    }
}

// A single step runs one step of a held game. The run is watched from a
// child process: with the step not taken, the held game would never end.
TEST_F(AppShellTest, ASingleStepRunsOneStepOfAHeldGame) {
    if (!WatchedChild_InChild()) {
        EXPECT_TRUE(WatchedChild_RunThisTest(std::chrono::seconds(120), 1, false));
        return;
    }
    const int a = game.file.AddObject("obj_a");
    static int steps;
    steps = 0;
    game.On(a, EVENT_STEP, EVENT_STEP_NORMAL, "", [](CInstance*) {
        if (++steps == 2) {
            FrameLoop.held = true;
            RunnerKeys.singleStep = true;
        } else if (steps == 3) {
            EventLog_Add("stepped while held");
            Command_GameEnd();
        }
    });
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);
    EventLog().clear();
    EXPECT_EQ(Play({"--no-splash"}), 0);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"stepped while held"}));
    EXPECT_FALSE(RunnerKeys.singleStep);
}

// A game that cannot start (no room to enter) ends in the second start-up
// phase, with status 1.
TEST_F(AppShellTest, AGameThatCannotStartEndsTheRunWithStatusOne) {
    EXPECT_EQ(Play({"--max-steps=1", "--no-splash"}), 1);
    std::vector<int> states;
    for (const Entry& e : ReadTrace(temp.File("log.txt"))) states.push_back(e.state);
    EXPECT_EQ(states, (std::vector<int>{5, 9, 11, 13}));
}

// A game file the command line names whose extension is exactly "zip" is a
// package: it is unpacked into the save area first (state 3) and the game
// found in it starts (5). Any other name, one ending in "ZIP" included, is
// the game file itself. A package that gives no game ends a run that may not
// download (a step limit) with status 1.
TEST_F(AppShellTest, AGameFileEndingInZipIsUnpackedBeforeTheRunnerStarts) {
    game.file.AddRoom("rm_a");
    ScopedFileAreas areas;
    std::string error;
    ASSERT_TRUE(game.file.WriteTo(temp.File("game.ios"), &error)) << error;
    const std::string gameBytes = Contents(temp.File("game.ios"));
    ASSERT_TRUE(WriteZip(temp.File("pkg.zip"), {{"assets/game.ios", gameBytes}}));
    ASSERT_TRUE(WriteZip(temp.File("nogame.zip"), {{"assets/other.ios", gameBytes}}));
    ASSERT_TRUE(game.file.WriteTo(temp.File("game.ZIP"), &error)) << error;
    struct Case {
        const char* named;
        bool relative;  // named from the folder that holds it
        int status;
        std::vector<int> states;
        const char* unpacked;  // what the save area's game file holds after
    };
    const Case cases[] = {
        {"pkg.zip", false, 0, {3, 5, 9, 11, 13}, "game"},
        {"pkg.zip", true, 0, {3, 5, 9, 11, 13}, "game"},
        {"game.ZIP", false, 0, {5, 9, 11, 13}, ""},
        {"nogame.zip", false, 1, {3, 13}, ""},
    };
    char* folder = getcwd(nullptr, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.named) + (c.relative ? " (relative)" : ""));
        std::remove(temp.File("log.txt").c_str());
        std::remove(areas.save.File("game/assets/game.ios").c_str());
        CommandLine_ResetAll();
        // Each run takes the folder of the game it loads as its bundle.
        Bundle_SetDirectory(areas.bundle.Path().c_str());
        if (c.relative) {
            ASSERT_EQ(chdir(temp.Path().c_str()), 0);
        }
        const int status =
            Play({"--max-steps=1", "--no-splash"}, c.relative ? c.named : temp.File(c.named));
        if (c.relative) {
            ASSERT_EQ(chdir(folder), 0);
        }
        EXPECT_EQ(status, c.status);
        std::vector<int> states;
        for (const Entry& e : ReadTrace(temp.File("log.txt"))) states.push_back(e.state);
        EXPECT_EQ(states, c.states);
        const std::string unpacked = Contents(areas.save.File("game/assets/game.ios"));
        EXPECT_EQ(unpacked == gameBytes, *c.unpacked != 0);
    }
    free(folder);
}

}  // namespace
