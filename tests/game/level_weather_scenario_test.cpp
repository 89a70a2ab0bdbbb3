// Night and fog show the ground in every level room: each room is played
// from its player's start at noon, in fog and at night (its start-up screen
// left with Escape at step 3, the frame of step 12 kept: the light and the
// fog have settled by then), and the ground in a 300 x 300 pixel box round
// the player is compared with noon's. At night the moving
// light must keep it lit (mean luminance at least a quarter of noon's); in
// fog the floor's detail must show through (local contrast at least a third
// of noon's). A floor of tiles too large for the lights, computed at a quad's
// corners, leaves the ground black round the player and fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/scenario_shots.h"

namespace {

using scenario::Offscreen;
using scenario::ReadShot;
using scenario::Shot;

struct LevelRoom {
    const char* room;
    int mode;  // 0 missions, 1 onslaught and survival, 2 defence
    bool survival = false;
};

const LevelRoom kRooms[] = {
    {"rm_mission_facility", 0},   {"rm_mission_snow", 0},       {"rm_mission_jungle", 0},
    {"rm_mission_office", 0},     {"rm_mission_desert", 0},     {"rm_mission_farm", 0},
    {"rm_mission_labs", 0},       {"rm_mission_beach", 0},      {"rm_mission_facility_2", 0},
    {"rm_mission_snow_2", 0},     {"rm_mission_jungle_2", 0},   {"rm_mission_office_2", 0},
    {"rm_mission_desert_2", 0},   {"rm_mission_farm_2", 0},     {"rm_mission_labs_2", 0},
    {"rm_mission_beach_2", 0},    {"rm_onslaught_facility", 1}, {"rm_onslaught_snow", 1},
    {"rm_onslaught_jungle", 1},   {"rm_onslaught_office", 1},   {"rm_onslaught_desert", 1},
    {"rm_onslaught_farm", 1},     {"rm_onslaught_labs", 1},     {"rm_onslaught_beach", 1},
    {"rm_defence_facility", 2},   {"rm_defence_snow", 2},       {"rm_defence_jungle", 2},
    {"rm_defence_office", 2},     {"rm_defence_desert", 2},     {"rm_defence_farm", 2},
    {"rm_defence_labs", 2},       {"rm_defence_beach", 2},      {"rm_survival_desert", 1, true},
};

void PrintTo(const LevelRoom& r, std::ostream* os) {
    *os << r.room;
}

constexpr int kNoon = 0, kFog = 1, kNight = 2;

// The 300 x 300 box round the player, who stands in the middle of the
// 1280 x 720 frame (the camera follows it).
constexpr int kX0 = 490, kY0 = 210, kSide = 300;

// sRGB relative luminance of a pixel.
double Luminance(const uint8_t* p) {
    double l = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
        const double v = p[c] / 255.0;
        l += weight[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return l;
}

// Brightness as the frame stores it (0-255 luma), for contrast.
double Luma(const uint8_t* p) {
    return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
}

double MeanLuminance(const Shot& s) {
    double sum = 0;
    for (int y = kY0; y < kY0 + kSide; ++y)
        for (int x = kX0; x < kX0 + kSide; ++x) sum += Luminance(s.At(x, y));
    return sum / (kSide * kSide);
}

// Local contrast: the mean difference of luma between neighbouring pixels.
double LocalContrast(const Shot& s) {
    double sum = 0;
    for (int y = kY0; y + 1 < kY0 + kSide; ++y)
        for (int x = kX0; x + 1 < kX0 + kSide; ++x) {
            const double l = Luma(s.At(x, y));
            sum += std::abs(l - Luma(s.At(x + 1, y))) + std::abs(l - Luma(s.At(x, y + 1)));
        }
    return sum / ((kSide - 1) * (kSide - 1));
}

class LevelWeatherScenario : public testing::TestWithParam<LevelRoom> {};

std::string ShotFile(const TempDir& dir, const LevelRoom& r, int weather) {
    return dir.File(std::string(r.room) + "-" + std::to_string(weather) + ".png");
}

// Plays the room in the weather, saving the frame; empty when the run went
// well, else its status and output.
std::string Play(const TempDir& dir, const LevelRoom& r, int weather) {
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/14-level-start.txt";
    std::vector<std::string> args = Offscreen(
        {"--audio=null", std::string("--room=") + r.room,
         "--global=game_mode=" + std::to_string(r.mode), "--global=coop=0",
         "--global=weatherSelected=" + std::to_string(weather),  // kept by an arena
         "--global=weather=" + std::to_string(weather), "--input=" + script, "--max-steps=12",
         "--seed=1", "--screenshot=12:" + ShotFile(dir, r, weather)});
    if (r.survival) args.push_back("--global=survival_mode=1");
    std::string out;
    const int status = RunProgram(vttest::RunnerProgram(), args, &out);
    return status == 0 ? "" : "status " + std::to_string(status) + "\n" + out;
}

TEST_P(LevelWeatherScenario, NightAndFogShowTheGroundRoundThePlayer) {
    const LevelRoom& r = GetParam();
    TempDir dir;
    // The three runs at once; their frames are decoded one after another
    // (the decoder keeps its image in one place).
    std::future<std::string> runs[3];
    for (int w = 0; w < 3; ++w)
        runs[w] = std::async(std::launch::async, [&, w] { return Play(dir, r, w); });
    for (int w = 0; w < 3; ++w) ASSERT_EQ(runs[w].get(), "") << "weather " << w;
    Shot shots[3];
    for (int w = 0; w < 3; ++w) {
        ASSERT_TRUE(ReadShot(ShotFile(dir, r, w), &shots[w])) << "weather " << w;
        ASSERT_EQ(shots[w].w * 720, shots[w].h * 1280);
    }
    const double noon = MeanLuminance(shots[kNoon]), night = MeanLuminance(shots[kNight]);
    ASSERT_GT(noon, 0.02) << "the ground is dark at noon";
    EXPECT_GE(night, noon / 4) << "night " << night << ", noon " << noon;
    const double detailNoon = LocalContrast(shots[kNoon]), detailFog = LocalContrast(shots[kFog]);
    EXPECT_GE(detailFog, detailNoon / 3) << "fog " << detailFog << ", noon " << detailNoon;
}

INSTANTIATE_TEST_SUITE_P(Rooms, LevelWeatherScenario, testing::ValuesIn(kRooms),
                         [](const testing::TestParamInfo<LevelRoom>& info) {
                             return std::string(info.param.room);
                         });

}  // namespace
