// Opaque colours as the off-screen tests read pixels back: RGBA bytes taken
// as one little-endian word, so red is the low byte.
#pragma once

#include <cstdint>

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kGrey = 0xFF808080u;
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;
constexpr uint32_t kYellow = 0xFF00FFFFu;
