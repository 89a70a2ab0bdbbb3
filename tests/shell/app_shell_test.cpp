// The application shell's state machine as the runner program drives it: a
// fixture game played on the virtual clock, its state changes read from the
// log.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/runtime/command_line.h"
#include "tests/common/fixture_game.h"
#include "tests/common/temp_dir.h"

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

class AppShellTest : public testing::Test {
protected:
    // The runner leaves the parsed command line (-headless ...) behind.
    void SetUp() override { CommandLine_ResetAll(); }
    void TearDown() override { CommandLine_ResetAll(); }
    int Play(const std::vector<std::string>& extra) {
        const std::string path = temp.File("game.ios");
        std::string error;
        EXPECT_TRUE(game.file.WriteTo(path, &error)) << error;
        std::vector<std::string> args = {"tessrift",     "-game",
                                         path,           "--video=null",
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

}  // namespace
