// A game started after another in one process begins as in a process of its
// own: the fresh-start game, whose end changes what a game may change, is
// played by the runner program twice in this process (the engine reset
// between them as the program's end resets it) and once by the fixture
// runner as a process of its own; the start each logs and the frame each
// keeps must match.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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
// of the frame it kept.
struct Start {
    Lines log;
    std::string shot;
};

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FreshEngineTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(FixtureGame_Make("fresh_start", &game));
        std::string error;
        ASSERT_TRUE(game.file.WriteTo(temp.File("fresh.ios"), &error)) << error;
    }

    // Off-screen on the virtual clock: the kept frame, and two steps after
    // it, so that the game's surface change reaches the display.
    Lines Arguments(const std::string& shot) const {
        const int step = vttest::kFreshStartShotStep;
        return {"-game",          temp.File("fresh.ios"),
                "--video=egl",    "--audio=null",
                "--clock=virtual", "--no-splash",
                "--max-steps=" + std::to_string(step + 2),
                "--screenshot=" + std::to_string(step) + ":" + temp.File(shot)};
    }

    // The runner program in this process.
    Start RunHere(const std::string& shot) {
        EventLog().clear();
        // The console's routing is this test's choice, not the game's.
        Console_SetSilent(true);
        Lines args = {"tessrift"};
        for (const std::string& a : Arguments(shot)) args.push_back(a);
        EXPECT_EQ(game.RunMain(args), 0) << Log();
        return {EventLog(), FileBytes(temp.File(shot))};
    }

    // The fixture runner program as a process of its own.
    Start RunAlone(const std::string& shot) {
        const std::string log = temp.File("alone.log");
        Lines args = {"fresh_start", log};
        for (const std::string& a : Arguments(shot)) args.push_back(a);
        std::string out;
        EXPECT_EQ(RunProgram(vttest::FixtureRunnerProgram(), args, &out), 0) << out;
        Start start;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) start.log.push_back(line);
        start.shot = FileBytes(temp.File(shot));
        return start;
    }
};

TEST_F(FreshEngineTest, AGameAfterAnotherStartsAsInAProcessOfItsOwn) {
    const Start alone = RunAlone("alone.png");
    ASSERT_EQ(alone.log.size(), 2u);
    ASSERT_FALSE(alone.shot.empty());
    const Start first = RunHere("first.png");
    const Start second = RunHere("second.png");
    EXPECT_EQ(first.log, alone.log);
    EXPECT_TRUE(first.shot == alone.shot) << "the first game's frame differs";
    EXPECT_EQ(second.log, alone.log);
    EXPECT_TRUE(second.shot == alone.shot) << "the second game's frame differs";
}

}  // namespace
