// The heads-up display's red texts cast their shadow on every map: drawn over
// the floor of each onslaught arena at noon and at night, alone and in co-op,
// the pixels just below the glyphs and beside them there are at most half as
// bright as the floor just above the glyphs, in every line of text; and in
// co-op each player's health label and bar stay in that player's half of the
// frame while the kill line and the turret bar caption stand on the split,
// and a thin dark line marks where the two views meet.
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

// The luminance of a pixel's green and blue: the texts are pure red, so a
// glyph's smoothed edge adds nothing to it, and what it shows is how dark
// the floor under the edge is.
double GreenBlueLuminance(const uint8_t* p) {
    return (0.7152 * Linear(p[1]) + 0.0722 * Linear(p[2])) / (0.7152 + 0.0722);
}

// The HUD's texts are pure red (the draw colour 255); no floor, prop or
// figure of the arenas is.
bool Fill(const uint8_t* p) {
    return p[0] >= 200 && p[1] <= 40 && p[2] <= 40;
}

// A line of text: the box round its fill pixels, their number, and the mean
// green-blue luminances of the pixels below its glyphs and above them.
struct Line {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, fill = 0;  // x1, y1: one past the last
    double below = 0, above = 0;
};

// The lines of text in the top third of the frame, where the HUD's texts
// stand (lower down, the health packs' crosses, the mini-map's icons and the
// pointer's middle are red too, and are no text): bands of rows with fill
// pixels, a band ending at two rows without any, each cut into runs of
// columns wherever more than 12 columns hold no fill.
std::vector<Line> TextLines(const std::vector<uint8_t>& rgba, int32_t w, int32_t top) {
    auto fillAt = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < top &&
               Fill(&rgba[(static_cast<size_t>(y) * w + x) * 4]);
    };
    auto anyFill = [&](int y0, int y1, int x0, int x1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (fillAt(x, y)) return true;
        return false;
    };
    std::vector<Line> lines;
    for (int y = 0; y < top; ++y) {
        if (!anyFill(y, y + 1, 0, w)) continue;
        int y1 = y + 1;
        while (y1 < top && anyFill(y1, y1 + 2, 0, w)) ++y1;
        for (int x = 0; x < w; ++x) {
            if (!anyFill(y, y1, x, x + 1)) continue;
            Line line;
            line.x0 = x, line.y0 = y, line.y1 = y1;
            for (int gap = 0; x < w && gap <= 12; ++x) {
                gap = anyFill(y, y1, x, x + 1) ? 0 : gap + 1;
                if (gap == 0) line.x1 = x + 1;
            }
            lines.push_back(line);
        }
        y = y1;
    }
    return lines;
}

// The shadow's side of a line and the other: the two rows under the lowest
// fill pixel of each column of the line, from two columns left of it to two
// right (where the copies one unit below, left and right, fall), and the two
// rows over the highest, as wide; a pixel that is both counts as below.
// Fill pixels count as neither.
void MeasureSides(const std::vector<uint8_t>& rgba, int32_t w, int32_t top, Line* line) {
    auto at = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; };
    enum : uint8_t { kNone, kBelow, kAbove };
    std::vector<uint8_t> side(static_cast<size_t>(w) * top, kNone);
    auto mark = [&](int x, int y, uint8_t s) {
        if (x < 0 || y < 0 || x >= w || y >= top || Fill(at(x, y))) return;
        uint8_t& m = side[static_cast<size_t>(y) * w + x];
        if (m != kBelow) m = s;
    };
    line->fill = 0;
    for (int x = line->x0; x < line->x1; ++x) {
        int first = -1, last = -1;
        for (int y = line->y0; y < line->y1; ++y)
            if (Fill(at(x, y))) {
                if (first < 0) first = y;
                last = y;
                ++line->fill;
            }
        if (first < 0) continue;
        for (int dx = -2; dx <= 2; ++dx)
            for (int d = 1; d <= 2; ++d) {
                mark(x + dx, last + d, kBelow);
                mark(x + dx, first - d, kAbove);
            }
    }
    double below = 0, above = 0;
    int belows = 0, aboves = 0;
    for (int y = std::max(0, line->y0 - 2); y < std::min(top, line->y1 + 2); ++y)
        for (int x = std::max(0, line->x0 - 2); x < std::min(w, line->x1 + 2); ++x) {
            const uint8_t s = side[static_cast<size_t>(y) * w + x];
            if (s == kBelow) below += GreenBlueLuminance(at(x, y)), ++belows;
            if (s == kAbove) above += GreenBlueLuminance(at(x, y)), ++aboves;
        }
    line->below = belows ? below / belows : 1;
    line->above = aboves ? above / aboves : 0;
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

TEST_F(HudContrastScenario, RedTextsCastTheirShadowOnEveryArenaAtNoonAndNight) {
    for (const char* room : kArenas)
        for (const int weather : {0, 2})
            for (const int coop : {0, 1}) {
                const std::string name = std::string(room) + (weather ? " at night" : " at noon") +
                                         (coop ? ", co-op" : ", alone");
                SCOPED_TRACE(name);
                int32_t w = 0, h = 0;
                const std::vector<uint8_t> rgba = Frame(room, weather, coop, &w, &h);
                std::vector<Line> lines = TextLines(rgba, w, h / 3);
                // Health, kills and the turret caption at least; health
                // packs alone, a second health label in co-op.
                int fill = 0;
                for (Line& line : lines) {
                    MeasureSides(rgba, w, h / 3, &line);
                    fill += line.fill;
                    EXPECT_LE(line.below, line.above / 2)
                        << "the line from (" << line.x0 << ", " << line.y0 << ") to ("
                        << line.x1 << ", " << line.y1 << "), " << line.fill
                        << " fill pixels: below " << line.below << ", above " << line.above;
                }
                EXPECT_GE(fill, 300) << "the texts were not found";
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
