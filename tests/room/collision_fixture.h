// Sprites and instances for the collision tests: sprites are made in the
// sprite table with a box, an origin and optional masks; instances stand
// alone (no object, no room) unless a test files them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/options.h"
#include "engine/data/sprite_table.h"
#include "engine/runtime/instance.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

struct SpriteSpec {
    int32_t width = 16, height = 16;
    tagZKRECT box = {0, 0, 15, 15};
    int32_t xorigin = 0, yorigin = 0;
    int32_t frames = 1;
    bool precise = false;
    bool rotated = false;
    // Masks as rows of '#' (solid) and '.', height rows of width characters.
    std::vector<std::vector<std::string>> masks;
};

// Adds a sprite built from the description to the sprite table; returns its index.
int32_t MakeSprite(const SpriteSpec& spec);

class CollisionTest : public RecordErrorsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A standalone instance at (x, y) showing the sprite.
    CInstance* NewInstance(int32_t sprite, float x, float y);
    // Collision tree and box rounding options.
    static void SetRounding(bool collisionTree, bool boxRounding);

    FixtureGame game;
    std::vector<std::unique_ptr<CInstance>> instances;
};
