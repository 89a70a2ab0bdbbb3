// Frames of the levels at night and in fog, drawn off-screen. The street
// lamps' light: a frame of the farm mission at night is compared with the
// same frame drawn with the lamps' light cones emptied; where the light
// falls the ground must get lighter, keep its texture, and the pool must
// fade out at its rim rather than end in a hard outline. The trees: every
// face of a tree near the player, the faces turned from the one light over
// the player included, shows its material rather than pure black.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/game/game_harness.h"
#include "tests/game/scenario_shots.h"

namespace {

using scenario::Shot;

int Brightness(const uint8_t* p) {
    return p[0] + p[1] + p[2];
}

class NightFogFrameTest : public GameHarness {
protected:
    NightFogFrameTest() { offscreen = true; }

    Shot Frame() const {
        Shot shot;
        shot.rgba = Screen(&shot.w, &shot.h);
        return shot;
    }

    void Enter(const char* room, double mode, double weather) {
        ReleaseLevelModels();
        SetGlobal("game_mode", mode);
        SetGlobal("coop", 0);
        SetGlobal("weather", weather);
        SetGlobal("weatherSelected", weather);
        GotoRoom(room);
        StartPlay();
    }
};

TEST_F(NightFogFrameTest, TheLampLightFallsOnTheGroundAndFadesAtItsRim) {
    Enter("rm_mission_farm", 0, 2);
    Step(3);
    CInstance* player = First("obj_player");
    const std::vector<CInstance*> poles = Instances("obj_light_pole");
    ASSERT_NE(player, nullptr);
    ASSERT_FALSE(poles.empty());
    const Shot lit = Frame();
    ASSERT_EQ(lit.w, 1280);
    ASSERT_EQ(lit.h, 720);

    // The same frame with every cone one triangle of no area, as the model
    // scripts build a model: what differs is the light alone (one step
    // later; nothing near the lamp moves meanwhile).
    RValue none, format, r;
    const RValue zero = RValue::Real(0), one = RValue::Real(1);
    CallScript(vtl_Script_d3d_model_create_2, player, player, none);
    CallScript(vtl_Script_d3d_model_create_format_2, player, player, format, one, one, zero);
    CallScript(vtl_Script_d3d_model_primitive_begin_2, player, player, r, none, format,
               RValue::Real(4));
    for (int k = 0; k < 3; ++k)
        CallScript(vtl_Script_d3d_model_vertex_texture_2, player, player, r, none, zero, zero, zero,
                   zero, zero);
    CallScript(vtl_Script_d3d_model_primitive_end_2, player, player, r, none);
    SetGlobal("mod_light_pole_light", none);
    Step(1);
    const Shot dark = Frame();

    // The pool round the nearest lamp: the pixels the light changed within
    // 160 pixels of the pole's foot.
    CInstance* pole = poles[0];
    for (CInstance* p : poles)
        if (std::hypot(Real(p, "x") - Real(player, "x"), Real(p, "y") - Real(player, "y")) <
            std::hypot(Real(pole, "x") - Real(player, "x"), Real(pole, "y") - Real(player, "y")))
            pole = p;
    const scenario::LevelView view(Real(player, "x"), Real(player, "y"));
    const int cx = view.X(Real(pole, "x")), cy = view.Y(Real(pole, "y"));
    const int x0 = std::max(1, cx - 160), x1 = std::min(lit.w - 2, cx + 160);
    const int y0 = std::max(1, cy - 160), y1 = std::min(lit.h - 2, cy + 160);
    const int w = x1 - x0 + 1;
    std::vector<char> pool(static_cast<size_t>(w * (y1 - y0 + 1)), 0);
    auto in = [&](int x, int y) {
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && pool[(y - y0) * w + (x - x0)];
    };
    int count = 0, brighter = 0, maxGain = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const int gain = Brightness(lit.At(x, y)) - Brightness(dark.At(x, y));
            if (std::abs(gain) <= 6) continue;
            pool[(y - y0) * w + (x - x0)] = 1;
            ++count;
            brighter += gain > 0;
            maxGain = std::max(maxGain, gain);
        }
    ASSERT_GT(count, 1500) << "no pool of light round the lamp at (" << cx << ", " << cy << ")";
    // Light, not shade: the pool makes the ground lighter.
    EXPECT_GE(brighter, 0.95 * count) << brighter << " of " << count;

    // The ground's texture shows through: its detail within the pool (the
    // brightness steps between neighbours both in it) is kept to half.
    double detailLit = 0, detailDark = 0;
    int rimCount = 0;
    double rimGain = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (!in(x, y)) continue;
            if (in(x + 1, y)) {
                detailLit += std::abs(Brightness(lit.At(x, y)) - Brightness(lit.At(x + 1, y)));
                detailDark += std::abs(Brightness(dark.At(x, y)) - Brightness(dark.At(x + 1, y)));
            }
            if (!in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1)) {
                ++rimCount;
                rimGain += Brightness(lit.At(x, y)) - Brightness(dark.At(x, y));
            }
        }
    ASSERT_GT(detailDark, 0);
    EXPECT_GE(detailLit, 0.5 * detailDark) << "lit " << detailLit << ", dark " << detailDark;
    // A soft rim: at the pool's edge the light adds a small part of what it
    // adds at its brightest.
    ASSERT_GT(rimCount, 0);
    EXPECT_LE(rimGain / rimCount, 0.25 * maxGain)
        << "rim " << rimGain / rimCount << ", brightest " << maxGain;
}

// A broad-leaved tree and a pine planted 180 units up the screen and to the
// left of the player, so that the camera sees the sides of their crowns and
// cards turned away from the light over the player.
TEST_F(NightFogFrameTest, TreeFacesShowTheirMaterialAtNightAndInFog) {
    for (const double weather : {1.0, 2.0}) {
        SCOPED_TRACE(weather == 1 ? "fog" : "night");
        Enter("rm_onslaught_jungle", 1, weather);
        CInstance* player = First("obj_player");
        ASSERT_NE(player, nullptr);
        const double px = Real(player, "x"), py = Real(player, "y");
        const struct {
            const char* object;
            double dx, dy;
        } trees[] = {{"obj_tree", 0, -180}, {"obj_pine_tree", -180, 0}};
        const scenario::LevelView view(px, py);
        for (const auto& t : trees)
            Create(t.object, static_cast<float>(px + t.dx), static_cast<float>(py + t.dy));
        Step(3);
        const Shot shot = Frame();
        ASSERT_EQ(shot.w, 1280);
        for (const auto& t : trees) {
            SCOPED_TRACE(t.object);
            // The crown's box on the screen (the tallest tree reaches 129
            // units up, about 60 units out from its trunk).
            const int x0 = view.X(px + t.dx - 70, 130), x1 = view.X(px + t.dx + 70, 130);
            const int y0 = view.Y(py + t.dy - 70, 130), y1 = view.Y(py + t.dy + 70, 130);
            int green = 0, black = 0;
            for (int y = std::max(0, y0); y <= std::min(shot.h - 1, y1); ++y)
                for (int x = std::max(0, x0); x <= std::min(shot.w - 1, x1); ++x) {
                    const uint8_t* p = shot.At(x, y);
                    green += p[1] > p[0] + 20 && p[1] > p[2] + 20;
                    black += Brightness(p) < 12;
                }
            ASSERT_GT(green, 2000)
                << "no tree drawn in " << x0 << "-" << x1 << ", " << y0 << "-" << y1;
            EXPECT_EQ(black, 0) << "of " << green << " green pixels";
        }
    }
}

}  // namespace
