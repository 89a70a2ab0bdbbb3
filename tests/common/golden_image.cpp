#include "tests/common/golden_image.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/shell/png_file.h"
#include "tests/common/build_paths.h"

::testing::AssertionResult MatchesGolden(const std::vector<uint8_t>& rgba, int32_t width,
                                         int32_t height, const std::string& path, int tolerance) {
    const std::string file = std::string(vttest::SourceDir()) + "/" + path;
    if (std::getenv("VT_WRITE_GOLDEN") && !Png_WriteFile(file, rgba.data(), width, height, nullptr))
        return ::testing::AssertionFailure() << "cannot write " << file;
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::vector<uint8_t> expected;
    int32_t w = 0, h = 0;
    std::string error;
    if (bytes.empty() || !Png_Decode(bytes.data(), bytes.size(), &expected, &w, &h, &error))
        return ::testing::AssertionFailure() << "cannot read " << file << " " << error;
    if (w != width || h != height || expected.size() != rgba.size())
        return ::testing::AssertionFailure() << file << " is " << w << " x " << h;
    int worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < rgba.size(); ++i) {
        const int d = std::abs(int(rgba[i]) - int(expected[i]));
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    if (worst > tolerance)
        return ::testing::AssertionFailure()
               << "pixel (" << (at / 4) % width << ", " << (at / 4) / width << ") channel "
               << at % 4 << " differs by " << worst;
    return ::testing::AssertionSuccess();
}
