// Comparing a drawn frame with a golden PNG in the source tree. With the
// environment variable VT_WRITE_GOLDEN set, the frame is written as the new
// golden image first (then inspect it before committing).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Every channel of every pixel within tolerance of the golden image at
// path (relative to the source tree).
::testing::AssertionResult MatchesGolden(const std::vector<uint8_t>& rgba, int32_t width,
                                         int32_t height, const std::string& path,
                                         int tolerance = 2);
