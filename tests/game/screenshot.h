// A runner's --screenshot PNG read back as RGBA rows, for the scenario
// tests' pixel checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Shot {
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    const uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                     4];
    }
};

// False when the file is missing or no PNG.
bool ReadShot(const std::string& file, Shot* shot);
