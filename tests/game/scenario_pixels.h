// Reading the scenario screenshots of the game rooms: the placeholder art's
// colours, and hues found near a point (the camera's projection is
// scenario::LevelView).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/scenario_shots.h"

namespace scenario {

// The colour of a placeholder image's pixel (x, y), counted from its bottom
// left when y is negative; empty when the image cannot be read.
inline std::vector<uint8_t> ImageColour(const std::string& image, int x, int y) {
    Shot picture;
    if (!ReadShot(std::string(VT_ART_DIR) + "/" + image, &picture)) return {};
    const uint8_t* p = picture.At(x, y < 0 ? picture.h + y : y);
    return {p[0], p[1], p[2]};
}

// The placeholder texture's own colour, off its seams and label.
inline std::vector<uint8_t> TextureColour(const std::string& image) {
    return ImageColour(image, 8, -8);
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
