// A game started after another in one process begins as in a process of its
// own: the fresh-start game, whose end changes what a game may change, is
// played by the fixture runner as a process of its own, and by the runner
// program in this process: twice (the engine reset between them as the
// program's end resets it), and once with itself as its way back (-exit), so
// that the runner's restart starts it again after its end. The start each
// game logs and the frame each keeps must match.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/runtime/console.h"
#include "tests/common/build_paths.h"
#include "tests/common/game_test.h"
#include "tests/common/prepared_games.h"
#include "tests/common/run_program.h"

namespace {

using Lines = std::vector<std::string>;

// What a run shows of its start: the lines the game logged and the PNG file
// of the frame it kept (TempDir::Read: "<missing>" when none was written).
struct Start {
    Lines log;
    std::string shot;
};

class FreshEngineTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(FixtureGame_Make("fresh_start", &game));
        std::string error;
        ASSERT_TRUE(game.file.WriteTo(temp.File("fresh.ios"), &error)) << error;
    }

    // Off-screen on the virtual clock; each game ends itself after
    // kFreshStartSteps steps (the step limit only guards against a run that
    // would not end). The extra arguments follow.
    Lines Arguments(const Lines& extra) const {
        Lines args = {"-game",
                      temp.File("fresh.ios"),
                      "--video=egl",
                      "--audio=null",
                      "--clock=virtual",
                      "--no-splash",
                      "--max-steps=" + std::to_string(3 * vttest::kFreshStartSteps)};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // The frame of the process's step, kept in the file.
    std::string Shot(int step, const std::string& file) const {
        return "--screenshot=" + std::to_string(step) + ":" + temp.File(file);
    }

    // The runner program in this process: the lines the games logged.
    Lines RunHere(const Lines& extra) {
        EventLog().clear();
        // The console's routing is this test's choice, not the game's.
        Console_SetSilent(true);
        Lines args = {"tessrift"};
        for (const std::string& a : Arguments(extra)) args.push_back(a);
        EXPECT_EQ(game.RunMain(args), 0) << Log();
        return EventLog();
    }

    // The fixture runner program as a process of its own.
    Start RunAlone(const std::string& shot) {
        const std::string log = temp.File("alone.log");
        Lines args = {"fresh_start", log};
        for (const std::string& a : Arguments({Shot(vttest::kFreshStartShotStep, shot)}))
            args.push_back(a);
        std::string out;
        EXPECT_EQ(RunProgram(vttest::FixtureRunnerProgram(), args, &out), 0) << out;
        Start start;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) start.log.push_back(line);
        start.shot = temp.Read(shot);
        return start;
    }
};

TEST_F(FreshEngineTest, AGameAfterAnotherStartsAsInAProcessOfItsOwn) {
    const Start alone = RunAlone("alone.png");
    ASSERT_EQ(alone.log.size(), 2u);
    ASSERT_NE(alone.shot, "<missing>");
    ASSERT_FALSE(alone.shot.empty());
    const int step = vttest::kFreshStartShotStep;
    const Lines first = RunHere({Shot(step, "first.png")});
    const Lines second = RunHere({Shot(step, "second.png")});
    EXPECT_EQ(first, alone.log);
    EXPECT_TRUE(temp.Read("first.png") == alone.shot) << "the first game's frame differs";
    EXPECT_EQ(second, alone.log);
    EXPECT_TRUE(temp.Read("second.png") == alone.shot) << "the second game's frame differs";
}

TEST_F(FreshEngineTest, AGameTheRunnerRestartsStartsAsInAProcessOfItsOwn) {
    const Start alone = RunAlone("alone.png");
    ASSERT_EQ(alone.log.size(), 2u);
    ASSERT_NE(alone.shot, "<missing>");
    ASSERT_FALSE(alone.shot.empty());
    // The process counts its steps over both games: the game returned to
    // keeps the frame of its own step kFreshStartShotStep.
    const int step = vttest::kFreshStartShotStep;
    const Lines log = RunHere({"-exit", temp.File("fresh.ios"), Shot(step, "ended.png"),
                               Shot(vttest::kFreshStartSteps + step, "returned.png")});
    Lines twice = alone.log;
    twice.insert(twice.end(), alone.log.begin(), alone.log.end());
    EXPECT_EQ(log, twice);
    EXPECT_TRUE(temp.Read("ended.png") == alone.shot) << "the ended game's frame differs";
    EXPECT_TRUE(temp.Read("returned.png") == alone.shot)
        << "the frame of the game returned to differs";
}

}  // namespace
