// The physics sandbox played by the runner off-screen for 300 steps: every
// box and ball comes to rest on the floor (positions from the game's log),
// the collision-event pair and the sensor report, and the last frame shows
// the boxes' red only in the band above the floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/graphics/image_png.h"
#include "tests/common/game_test.h"
#include "tests/common/prepared_games.h"

namespace {

using Lines = std::vector<std::string>;

class PhysicsRunTest : public GameTest {};

struct Rest {
    int id;
    float x, y, angle;
};

TEST_F(PhysicsRunTest, TheSandboxComesToRestOnItsFloor) {
    ASSERT_TRUE(FixtureGame_Make("physics_sandbox", &game));
    const std::string path = temp.File("sandbox.ios"), shot = temp.File("shot.png");
    std::string error;
    ASSERT_TRUE(game.file.WriteTo(path, &error)) << error;
    ASSERT_EQ(game.RunMain({"tessrift", "-game", path, "--video=egl", "--audio=null",
                            "--clock=virtual", "--no-splash", "--max-steps=300",
                            "--screenshot=299:" + shot}),
              0);

    // Placed ids: floor 100001, sensor 100002, boxes 100003-100007, balls
    // 100008 and 100009.
    std::vector<Rest> rest;
    Lines lands, sensors;
    for (const std::string& line : EventLog()) {
        Rest r{};
        if (std::sscanf(line.c_str(), "rest %d %f %f %f", &r.id, &r.x, &r.y, &r.angle) == 4)
            rest.push_back(r);
        if (line.rfind("land ", 0) == 0) lands.push_back(line);
        if (line.rfind("sensor ", 0) == 0) sensors.push_back(line);
    }
    ASSERT_EQ(rest.size(), 7u);
    // The floor's top is y = 212: a 16-pixel box or ball rests with its
    // centre 8 pixels above it, the stacked box 16 above that.
    for (const Rest& r : rest) {
        const float want = r.id == 100005 ? 188 : 204;
        EXPECT_NEAR(r.y, want, 0.5) << r.id;
        EXPECT_NEAR(std::remainder(r.angle, 90.0f), 0, 1) << r.id;  // lying on a side
    }
    // The dropped boxes that reach the floor say so once each; the one that
    // lands on another never meets the floor.
    std::sort(lands.begin(), lands.end());
    EXPECT_EQ(lands, (Lines{"land 100003", "land 100004", "land 100006", "land 100007"}));
    EXPECT_EQ(sensors, Lines{"sensor 100008"});

    // The last frame: the boxes' red lies in the band of the two layers
    // above the floor, and fills five boxes' worth of it.
    std::ifstream in(shot, std::ios::binary);
    ASSERT_TRUE(in) << shot;
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    const uint8_t* rgba = PNG_Decode(file.data(), file.size(), &w, &h, false);
    ASSERT_NE(rgba, nullptr);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    int red = 0, misplaced = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = rgba + 4 * (static_cast<size_t>(y) * w + x);
            if (p[0] < 200 || p[1] > 60 || p[2] > 60) continue;
            ++red;
            if (y < 179 || y > 212) ++misplaced;
        }
    }
    PNG_Free_Decoded();
    EXPECT_EQ(misplaced, 0);
    EXPECT_NEAR(red, 5 * 16 * 16, 5 * 16 * 2);
}

}  // namespace
