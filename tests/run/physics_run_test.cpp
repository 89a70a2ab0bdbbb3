// The physics games played by the runner off-screen. The sandbox for 300
// steps: every box and ball comes to rest on the floor (positions from the
// game's log), the collision-event pair and the sensor report, and the last
// frame shows the boxes' red only in the band above the floor. The pendulum
// for 300 steps: the bob swings to both sides on its joint, and the liquid
// settles in its box below where it started, drawn where it lies.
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

// The screenshot's RGBA pixels, checked to be w x h.
std::vector<uint8_t> ReadShot(const std::string& shot, int32_t w, int32_t h) {
    std::ifstream in(shot, std::ios::binary);
    EXPECT_TRUE(in) << shot;
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    int32_t width = 0, height = 0;
    const uint8_t* rgba = PNG_Decode(file.data(), file.size(), &width, &height, false);
    if (!rgba) {
        ADD_FAILURE() << "no picture in " << shot;
        return {};
    }
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    std::vector<uint8_t> pixels(rgba, rgba + 4 * static_cast<size_t>(width) * height);
    PNG_Free_Decoded();
    return width == w && height == h ? pixels : std::vector<uint8_t>{};
}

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
    const int32_t w = 320, h = 240;
    const std::vector<uint8_t> rgba = ReadShot(shot, w, h);
    ASSERT_FALSE(rgba.empty());
    int red = 0, misplaced = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = rgba.data() + 4 * (static_cast<size_t>(y) * w + x);
            if (p[0] < 200 || p[1] > 60 || p[2] > 60) continue;
            ++red;
            if (y < 179 || y > 212) ++misplaced;
        }
    }
    EXPECT_EQ(misplaced, 0);
    EXPECT_NEAR(red, 5 * 16 * 16, 5 * 16 * 2);
}

struct ParticleLine {
    int count = 0;
    float centre = 0, top = 0, bottom = 0, left = 0, right = 0;
};

bool ParseParticles(const std::string& line, const char* what, ParticleLine* p) {
    const std::string format = std::string(what) + " %d %f %f %f %f %f";
    return std::sscanf(line.c_str(), format.c_str(), &p->count, &p->centre, &p->top, &p->bottom,
                       &p->left, &p->right) == 6;
}

TEST_F(PhysicsRunTest, ThePendulumSwingsAndTheLiquidSettlesInItsBox) {
    ASSERT_TRUE(FixtureGame_Make("physics_pendulum", &game));
    const std::string path = temp.File("pendulum.ios"), shot = temp.File("shot.png");
    std::string error;
    ASSERT_TRUE(game.file.WriteTo(path, &error)) << error;
    ASSERT_EQ(game.RunMain({"tessrift", "-game", path, "--video=egl", "--audio=null",
                            "--clock=virtual", "--no-splash", "--max-steps=300",
                            "--screenshot=299:" + shot}),
              0);

    std::vector<float> angles;
    float stretch = 0;  // the farthest the bob came from 60 pixels off the pivot
    ParticleLine start, end;
    bool started = false, ended = false;
    for (const std::string& line : EventLog()) {
        float angle = 0, distance = 0;
        if (std::sscanf(line.c_str(), "pendulum %f %f", &angle, &distance) == 2) {
            angles.push_back(angle);
            stretch = std::max(stretch, std::fabs(distance - 60));
        }
        started = started || ParseParticles(line, "start", &start);
        ended = ended || ParseParticles(line, "end", &end);
    }
    // From the right (90 degrees) through the bottom to the left and back:
    // the angle's sign changes at least twice, and it never rises above
    // where it started.
    ASSERT_EQ(angles.size(), 300u);
    EXPECT_LT(stretch, 1);  // held by the joint
    int changes = 0;
    for (size_t i = 1; i < angles.size(); ++i)
        changes += (angles[i - 1] > 0) != (angles[i] > 0) ? 1 : 0;
    EXPECT_GE(changes, 2);
    EXPECT_LT(*std::min_element(angles.begin(), angles.end()), -60);
    EXPECT_LT(*std::max_element(angles.begin(), angles.end()), 91);

    // The block started above the middle of the box and came down onto its
    // floor (top y = 195), staying between its walls (x 190 .. 300).
    ASSERT_TRUE(started);
    ASSERT_TRUE(ended);
    EXPECT_GT(start.count, 100);
    EXPECT_EQ(end.count, start.count);
    EXPECT_NEAR(start.centre, 120, 2);
    EXPECT_GT(end.top, start.centre);      // every particle below the start's centre
    EXPECT_GT(end.centre, start.bottom);   // the middle below the start's bottom
    EXPECT_LE(end.bottom, 195.0f - 1.9f);  // resting on the floor, not in it
    EXPECT_GT(end.bottom, 195.0f - 4.0f);
    EXPECT_GE(end.left, 190.0f + 1.9f);
    EXPECT_LE(end.right, 300.0f - 1.9f);

    // The last frame: blue drops only inside the box, from the floor up to
    // the top of the settled liquid.
    const int32_t w = 320, h = 240;
    const std::vector<uint8_t> rgba = ReadShot(shot, w, h);
    ASSERT_FALSE(rgba.empty());
    int blue = 0, misplaced = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = rgba.data() + 4 * (static_cast<size_t>(y) * w + x);
            if (p[2] < 200 || p[0] > 60 || p[1] > 60) continue;
            ++blue;
            if (x < 190 || x >= 300 || y >= 195 || y < end.top - 3) ++misplaced;
        }
    }
    EXPECT_EQ(misplaced, 0);
    EXPECT_GT(blue, end.count);
}

}  // namespace
