// What the scenario tests share: the runner's off-screen options and the
// screenshots it saves, decoded to RGBA.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/graphics/image_png.h"

namespace scenario {

inline std::vector<std::string> Offscreen(const std::vector<std::string>& more) {
    std::vector<std::string> args = {"--video=egl", "--clock=virtual", "--no-splash"};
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

}  // namespace scenario
