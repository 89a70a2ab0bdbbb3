// A loader test that runs the fixture game: the event log starts and ends
// empty, and the game's room lets go of its instances before the loader's
// reset deletes them.
#pragma once

#include <string>

#include "engine/run/frame_loop.h"
#include "tests/common/fixture_game.h"
#include "tests/common/loader_fixture.h"

// The step being run, as text: the counter rises at the end of each complete
// step.
inline std::string StepNumber() {
    return std::to_string(FrameLoop.stepCounter);
}

class GameTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        EventLog().clear();
    }
    void TearDown() override {
        EventLog().clear();
        game.Reset();
        LoaderTest::TearDown();
    }

    FixtureGame game;
};
