// Reading the scenario screenshots of the game rooms: the art's key colours
// (the palette table the art generator draws from), and hues found near a
// point (the camera's projection is scenario::LevelView).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/game/scenario_shots.h"

namespace scenario {

// The key colour of an image or palette entry ("spr_55", "bg_fog",
// "player"): the hue most of the image's pixels carry, read from the art's
// palette table assets/art/palette.json; empty when it is not listed.
inline std::vector<uint8_t> KeyColour(const std::string& name) {
    std::ifstream in(std::string(vttest::SourceDir()) + "/assets/art/palette.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string stem = name.substr(0, name.rfind(".png"));
    const size_t at = text.find("\"" + stem + "\": [");
    if (at == std::string::npos) return {};
    std::vector<uint8_t> out;
    const char* p = text.c_str() + at + stem.size() + 5;
    for (int c = 0; c < 3; ++c) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p || v < 0 || v > 255) return {};
        out.push_back(static_cast<uint8_t>(v));
        p = end;
        while (*p == ',' || *p == ' ') ++p;
    }
    return out;
}

// Some pixel within reach of (x, y) has the colour's hue.
inline bool HueNear(const Shot& shot, int x, int y, int reach, const uint8_t* colour) {
    for (int yy = std::max(0, y - reach); yy <= std::min(shot.h - 1, y + reach); ++yy)
        for (int xx = std::max(0, x - reach); xx <= std::min(shot.w - 1, x + reach); ++xx)
            if (SameHue(shot.At(xx, yy), colour, 0.02)) return true;
    return false;
}

// The pixels of the rectangle [x0, x1] x [y0, y1] (cut to the frame) that
// have the colour's hue.
inline int HueCount(const Shot& shot, int x0, int y0, int x1, int y1, const uint8_t* colour,
                    double tolerance) {
    int count = 0;
    for (int y = std::max(0, y0); y <= std::min(shot.h - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(shot.w - 1, x1); ++x)
            count += SameHue(shot.At(x, y), colour, tolerance);
    return count;
}

}  // namespace scenario
