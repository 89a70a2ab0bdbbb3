/*
 * Checks a drawn RGBA frame against a stored PNG and reports the single worst channel difference.
 * The frame's size is checked first, then the file is optionally rewritten, read back, decoded and
 * compared byte by byte. A rewritten image goes through the same reading and comparison, so a bad
 * write still fails.
 */
#include "tests/common/golden_image.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/shell/png_file.h"
#include "tests/common/build_paths.h"

namespace {

bool WriteRequested() {
    const char* write = std::getenv("VT_WRITE_GOLDEN");
    return write && *write && std::strcmp(write, "0") != 0;
}

}  // namespace

::testing::AssertionResult MatchesGolden(const std::vector<uint8_t>& rgba, int32_t width,
                                         int32_t height, const std::string& path, int tolerance) {
    const std::string file = std::string(vttest::SourceDir()) + "/" + path;
    // Checked before writing, so a buffer of the wrong size never replaces the golden image.
    if (rgba.size() != static_cast<size_t>(width) * height * 4)
        return ::testing::AssertionFailure()
               << rgba.size() << " bytes drawn for " << width << " x " << height;
    std::string error;
    if (WriteRequested() && !Png_WriteFile(file, rgba.data(), width, height, &error))
        return ::testing::AssertionFailure() << "cannot write " << file << ": " << error;
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::vector<uint8_t> expected;
    int32_t w = 0, h = 0;
    // A missing file gives no bytes and leaves the error text empty, so the message then omits the
    // reason.
    if (bytes.empty() || !Png_Decode(bytes.data(), bytes.size(), &expected, &w, &h, &error))
        return ::testing::AssertionFailure()
               << "cannot read " << file << (error.empty() ? "" : ": " + error)
               << " (VT_WRITE_GOLDEN=1 writes the drawn frame there)";
    // Equal sizes also keep the index into expected within bounds in the loop below.
    if (w != width || h != height || expected.size() != rgba.size())
        return ::testing::AssertionFailure()
               << file << " is " << w << " x " << h << ", the frame " << width << " x " << height;
    int worst = 0;
    size_t at = 0, outside = 0;
    for (size_t p = 0; p < rgba.size(); p += 4) {
        bool off = false;
        for (size_t i = p; i < p + 4; ++i) {
            const int d = std::abs(int(rgba[i]) - int(expected[i]));
            off = off || d > tolerance;
            // Strictly greater, so among equal differences the first one found is reported.
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        // Counts a pixel once, however many of its channels are off.
        outside += off;
    }
    // The byte index gives the place: at width 64, byte 1030 is channel 2 of pixel 257, which is
    // (1, 4).
    if (worst > tolerance)
        return ::testing::AssertionFailure()
               << file << ": pixel (" << (at / 4) % width << ", " << (at / 4) / width
               << ") channel " << at % 4 << " differs by " << worst << " (tolerance "
               << tolerance << "); " << outside << " pixels outside";
    return ::testing::AssertionSuccess();
}
