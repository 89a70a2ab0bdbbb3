// What the scenario tests share: the runner's off-screen options and the
// screenshots it saves, decoded to RGBA.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/graphics/image_png.h"
#include "game/camera/camera_lens.h"

namespace scenario {

// Off-screen on the virtual clock, Mesa filling only the frames the run
// saves: the others are drawn with their draws dropped.
inline std::vector<std::string> Offscreen(const std::vector<std::string>& more) {
    std::vector<std::string> args = {"--video=egl", "--clock=virtual", "--no-splash",
                                     "--draw-only-shots"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct Shot {
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    const uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                     4];
    }
};

// A PNG file (a screenshot or a placeholder image).
inline bool ReadShot(const std::string& file, Shot* shot) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    const uint8_t* px = PNG_Decode(png.data(), png.size(), &shot->w, &shot->h, false);
    if (!px) return false;
    shot->rgba.assign(px, px + static_cast<size_t>(shot->w) * static_cast<size_t>(shot->h) * 4);
    PNG_Free_Decoded();
    return true;
}

// Colour without brightness: lighting scales a texel's channels alike.
inline bool SameHue(const uint8_t* p, const uint8_t* colour, double tolerance) {
    const double ps = p[0] + p[1] + p[2], cs = colour[0] + colour[1] + colour[2];
    if (ps < 60 || cs <= 0) return false;
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] / ps - colour[c] / cs) > tolerance) return false;
    return true;
}

// Where the level camera puts a point of the world in the 1280 x 720 frame
// of one player: the eye 600 units above the followed player at (cx, cy),
// looking straight down through the lens of view 0 (853.33 x 480 units).
// A point z units above the ground is that much nearer the eye, so its
// offsets from the centre grow by 600 / (600 - z).
struct LevelView {
    static constexpr double kEye = 600;
    double cx = 0, cy = 0;
    double scaleX = 0, scaleY = 0;  // pixels per ground unit
    explicit LevelView(double x = 640, double y = 360) : cx(x), cy(y) {
        const double aspect = 1280.0 / 720.0;
        const CameraLens lens = CameraLens_ForAspect(aspect);
        scaleY = 360.0 / (kEye * std::tan(lens.verticalFov / 2 * M_PI / 180));
        scaleX = scaleY * (1280.0 / 720.0) / aspect;
    }
    int X(double x, double z = 0) const {
        return static_cast<int>(std::lround(640 + (x - cx) * scaleX * kEye / (kEye - z)));
    }
    int Y(double y, double z = 0) const {
        return static_cast<int>(std::lround(360 + (y - cy) * scaleY * kEye / (kEye - z)));
    }
};

}  // namespace scenario
