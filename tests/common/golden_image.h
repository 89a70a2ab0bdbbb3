// Comparing a drawn frame with a golden PNG in the source tree: every channel
// of every pixel (alpha too) within the tolerance, no pixel excused. With the
// environment variable VT_WRITE_GOLDEN set to anything but "" or "0", the
// frame is first written as the new golden image (its folder must exist), so
// that the comparison passes; inspect the picture before committing it. A
// golden image that is missing or unreadable fails the comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Every channel of every pixel within tolerance of the golden image at
// path (relative to the source tree). The failure names the worst pixel,
// its channel and difference, and how many pixels lie outside.
::testing::AssertionResult MatchesGolden(const std::vector<uint8_t>& rgba, int32_t width,
                                         int32_t height, const std::string& path,
                                         int tolerance = 2);
