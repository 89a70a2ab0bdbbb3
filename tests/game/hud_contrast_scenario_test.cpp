// The heads-up display's red texts read on every map: drawn over the floor of
// each onslaught arena at noon and at night, alone and in co-op, the texts'
// fill stands at least 3 : 1 against the pixels around its glyphs, in every
// patch of the frame that holds text; and in co-op each player's health
// label and bar stay in that player's half of the frame while the kill line
// and the turret bar caption stand on the split, and a thin dark line marks
// where the two views meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/game_harness.h"

namespace {

const char* const kArenas[] = {"rm_onslaught_facility", "rm_onslaught_snow",
                               "rm_onslaught_jungle",   "rm_onslaught_office",
                               "rm_onslaught_desert",   "rm_onslaught_farm",
                               "rm_onslaught_labs",     "rm_onslaught_beach"};

double Linear(uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Luminance(const uint8_t* p) {
    return 0.2126 * Linear(p[0]) + 0.7152 * Linear(p[1]) + 0.0722 * Linear(p[2]);
}

// The HUD's texts are pure red (the draw colour 255); no floor, prop or
// figure of the arenas is.
bool Fill(const uint8_t* p) {
    return p[0] >= 200 && p[1] <= 40 && p[2] <= 40;
}

// A glyph's smoothed edge: red mixed with what lies under it.
bool Reddish(const uint8_t* p) {
    return p[0] > p[1] + 40 && p[0] > p[2] + 40;
}

struct Patch {
    int x = 0, y = 0, fill = 0;
    double contrast = 0;
};

// The mini-map's corner (bottom left, alone): its enemy and health-pack icons
// are red too, and are no text.
bool MiniMapCorner(int x, int y, int32_t h, int coop) {
    return coop == 0 && x < 224 && y >= h - 192;
}

// The frame cut into 32 x 16 patches; for every patch with text in it, the
// contrast of its fill's mean luminance against the mean luminance of the
// pixels next to the glyphs (the 8 neighbours of a fill pixel that are not
// red themselves).
std::vector<Patch> TextPatches(const std::vector<uint8_t>& rgba, int32_t w, int32_t h,
                               int coop) {
    auto at = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; };
    std::vector<Patch> patches;
    for (int py = 0; py < h; py += 16)
        for (int px = 0; px < w; px += 32) {
            if (MiniMapCorner(px, py, h, coop)) continue;
            double fill = 0, around = 0;
            int fills = 0, arounds = 0;
            for (int y = py; y < std::min(h, py + 16); ++y)
                for (int x = px; x < std::min(w, px + 32); ++x) {
                    if (Fill(at(x, y))) {
                        fill += Luminance(at(x, y));
                        ++fills;
                        continue;
                    }
                    if (Reddish(at(x, y))) continue;
                    bool next = false;
                    for (int dy = -1; dy <= 1 && !next; ++dy)
                        for (int dx = -1; dx <= 1 && !next; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            next = nx >= 0 && ny >= 0 && nx < w && ny < h && Fill(at(nx, ny));
                        }
                    if (next) {
                        around += Luminance(at(x, y));
                        ++arounds;
                    }
                }
            if (fills < 6 || arounds == 0) continue;
            const double lf = fill / fills, la = around / arounds;
            Patch p;
            p.x = px;
            p.y = py;
            p.fill = fills;
            p.contrast = (std::max(lf, la) + 0.05) / (std::min(lf, la) + 0.05);
            patches.push_back(p);
        }
    return patches;
}

class HudContrastScenario : public GameHarness {
protected:
    HudContrastScenario() { offscreen = true; }

    std::vector<uint8_t> Frame(const char* room, int weather, int coop, int32_t* w, int32_t* h,
                               int spanish = 0) {
        SetGlobal("game_mode", 1);
        SetGlobal("coop", coop);
        SetGlobal("gp_1", -2);
        SetGlobal("gp_2", 0);
        SetGlobal("weather", weather);
        SetGlobal("weatherSelected", weather);
        SetGlobal("is_spanish", spanish);
        // Each frame of a new arena, with its own floor models.
        ReleaseLevelModels();
        GotoRoom(room);
        StartPlay();
        // The pointer (red in its middle) away from the texts.
        Input("1 mouse move 640 650\n");
        StepUnfilled(2);
        Step(1);
        return Screen(w, h);
    }
};

TEST_F(HudContrastScenario, RedTextsReadOnEveryArenaAtNoonAndNight) {
    for (const char* room : kArenas)
        for (const int weather : {0, 2})
            for (const int coop : {0, 1}) {
                const std::string name = std::string(room) + (weather ? " at night" : " at noon") +
                                         (coop ? ", co-op" : ", alone");
                SCOPED_TRACE(name);
                int32_t w = 0, h = 0;
                const std::vector<uint8_t> rgba = Frame(room, weather, coop, &w, &h);
                const std::vector<Patch> patches = TextPatches(rgba, w, h, coop);
                // Health, kills and the turret caption at least; health
                // packs alone, a second health label in co-op.
                int fill = 0;
                for (const Patch& p : patches) fill += p.fill;
                EXPECT_GE(fill, 300) << "the texts were not found";
                for (const Patch& p : patches)
                    EXPECT_GE(p.contrast, 3.0)
                        << "patch at (" << p.x << ", " << p.y << "), " << p.fill << " fill pixels";
            }
}

// The health label and its bar stand apart, in English and Spanish, with the
// fonts a player comes to the level with (the menus' text font current): the
// label's last red pixel lies at least 3 pixels left of the bar's first.
TEST_F(HudContrastScenario, TheHealthLabelStandsApartFromItsBar) {
    for (const int spanish : {0, 1}) {
        SCOPED_TRACE(spanish ? "Spanish" : "English");
        SetGlobal("is_spanish", spanish);
        GotoRoom("rm_main_menu");
        Step(3);
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgba = Frame("rm_onslaught_facility", 0, 0, &w, &h, spanish);
        const auto at = [&](int32_t x, int32_t y) {
            return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                         4];
        };
        const auto green = [&](int32_t x, int32_t y) {
            const uint8_t* p = at(x, y);
            return p[1] > 120 && p[0] < 80 && p[2] < 80;
        };
        const auto red = [&](int32_t x, int32_t y) {
            const uint8_t* p = at(x, y);
            return p[0] > 150 && p[1] < 80 && p[2] < 80;
        };
        // The bar: the first green pixel of the top left quarter, row by row.
        int32_t barX = -1, barY = -1;
        for (int32_t y = 0; y < h / 4 && barX < 0; ++y)
            for (int32_t x = 0; x < w / 4; ++x)
                if (green(x, y)) {
                    barX = x, barY = y;
                    break;
                }
        ASSERT_GE(barX, 0) << "no health bar";
        // The label: red pixels in the bar's rows and a few above (the
        // label stands a little higher than the bar; the kill line below
        // starts lower), up to a little past the bar's start.
        int32_t labelRight = -1;
        for (int32_t y = std::max(0, barY - 8); y < barY + 8; ++y)
            for (int32_t x = 0; x < barX + 10; ++x)
                if (red(x, y) && x > labelRight) labelRight = x;
        ASSERT_GE(labelRight, 0) << "no health label";
        EXPECT_GE(barX - labelRight, 3) << "label ends at " << labelRight << ", bar starts at "
                                        << barX;
    }
}

// The 1280 x 720 frame of a co-op arena: the red texts of the top stand in
// three bands of rows. The first holds the health labels, player 1's left of
// the split and player 2's right of it, each clear of the split and of the
// frame's outer edge; the kill line and the turret bar caption below are
// centred on the split, as the HUD places them.
TEST_F(HudContrastScenario, CoopTextsKeepToTheirHalves) {
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> rgba = Frame("rm_onslaught_facility", 0, 1, &w, &h);
    ASSERT_EQ(w, 1280);
    const int split = w / 2;
    // The first and last column with text fill in rows y0 .. y1 - 1 and
    // columns x0 .. x1 - 1 (first > last when there is none).
    auto span = [&](int y0, int y1, int x0, int x1) {
        int left = x1, right = x0 - 1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Fill(&rgba[(static_cast<size_t>(y) * w + x) * 4])) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::pair<int, int>{left, right};
    };
    std::vector<std::pair<int, int>> bands;  // rows: first, one past the last
    for (int y = 0; y < h / 3; ++y) {
        const bool text = span(y, y + 1, 0, w).first < w;
        if (text && (bands.empty() || bands.back().second < y)) bands.push_back({y, y + 1});
        if (text) bands.back().second = y + 1;
    }
    ASSERT_EQ(bands.size(), 3u);
    const auto p1 = span(bands[0].first, bands[0].second, 0, split);
    const auto p2 = span(bands[0].first, bands[0].second, split, w);
    ASSERT_LE(p1.first, p1.second) << "player 1's health label";
    ASSERT_LE(p2.first, p2.second) << "player 2's health label";
    EXPECT_LT(p1.second, split - 20) << p1.first << " to " << p1.second;
    EXPECT_GT(p2.first, split + 20) << p2.first << " to " << p2.second;
    EXPECT_GT(p1.first, split / 4) << p1.first << " to " << p1.second;
    EXPECT_LT(p2.second, w - split / 4) << p2.first << " to " << p2.second;
    for (size_t b = 1; b < 3; ++b) {
        const auto line = span(bands[b].first, bands[b].second, 0, w);
        EXPECT_NEAR((line.first + line.second) / 2.0, split, 4)
            << (b == 1 ? "the kill line, " : "the bar caption, ") << line.first << " to "
            << line.second;
    }
}

// Where the co-op views meet a thin dark line runs from top to bottom: the
// two columns at the split are dark in every row between the turret bars'
// caption and the placement buttons, while the floor a few pixels either
// side is light, and the line is no wider than a few pixels.
TEST_F(HudContrastScenario, CoopViewsMeetAtAThinDarkLine) {
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> rgba = Frame("rm_onslaught_facility", 0, 1, &w, &h);
    ASSERT_EQ(w, 1280);
    const int split = w / 2;
    auto dark = [&](int x, int y) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        return std::max({p[0], p[1], p[2]}) <= 40;
    };
    int lightBeside = 0, rows = 0, unmarked = 0, firstUnmarked = -1;
    for (int y = h / 4; y < h - 120; ++y, ++rows) {
        if (!dark(split - 1, y) || !dark(split, y)) {
            if (unmarked++ == 0) firstUnmarked = y;
        }
        if (!dark(split - 6, y) && !dark(split + 6, y)) ++lightBeside;
    }
    EXPECT_EQ(unmarked, 0) << "rows without the line, the first " << firstUnmarked;
    EXPECT_GT(lightBeside, rows / 2) << "the views beside the line";
    // Thin: some column within 4 pixels of the split on each side is not
    // dark in the middle row.
    int left = split - 1, right = split;
    while (left > split - 8 && dark(left, h / 2)) --left;
    while (right < split + 8 && dark(right, h / 2)) ++right;
    EXPECT_GE(left, split - 4);
    EXPECT_LE(right, split + 4);
}

}  // namespace
