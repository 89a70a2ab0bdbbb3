// A fixture for the Game family's built-in tests: the fixture game's objects
// (added by the test's SetUp before it calls LoadGame) loaded into its room,
// only the Game family registered, and a 16 x 16 box sprite with its origin
// at the top left for the instances the test makes.
#pragma once

#include <cstdint>
#include <string>

#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

class CInstance;

class GameBuiltinsTest : public RecordErrorsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the objects, registers the Game family and makes the sprite.
    void LoadGame();
    // An instance of the object filed in the room, showing the box sprite
    // with its top left at (x, y).
    CInstance* Make(int object, float x, float y, bool solid = false);

    FixtureGame game;
    int32_t sprite = -1;
};

// "x,y" with %g (-0 shown as 0).
std::string PositionText(const CInstance* instance);
