// The PNG writer: files in the save area that libpng reads back as the same
// 8-bit RGBA pixels, first row at the top.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "engine/graphics/png_writer.h"
#include "engine/support/save_area.h"
#include "tests/common/file_areas.h"
#include "tests/common/graphics_fixture.h"

namespace {

// libpng reads in two steps: the begin call fills in the size from the header, and only then can
// the buffer be sized for the finish call. w and h are written last, so a false return leaves them
// untouched, though rgba may already have been resized.
bool ReadPng(const std::string& path, std::vector<uint8_t>* rgba, int32_t* w, int32_t* h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Makes libpng convert to four bytes per pixel. It has to precede PNG_IMAGE_SIZE, which
    // depends on the format: 3 x 2 pixels then need 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    rgba->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) return false;
    *w = static_cast<int32_t>(image.width);
    *h = static_cast<int32_t>(image.height);
    return true;
}

TEST(PngWriter, AFileInANewFolderReadsBackWithEveryPixel) {
    ScopedFileAreas areas;
    // Six different pixels in a 3 x 2 image, so swapped rows, columns or sides would show.
    const std::vector<uint8_t> rgba =
        RgbaOf({0xFF0000FF, 0x00000000, 0x80FF8040, 0xFFFFFFFF, 0xFFFF0000, 0x12345678});
    ASSERT_TRUE(write_png_file_Support("shots/first.png", rgba.data(), 3, 2));
    char path[2048];
    ASSERT_TRUE(MakeSaveAreaPath(path, sizeof path, "shots/first.png"));
    std::vector<uint8_t> back;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(ReadPng(path, &back, &w, &h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(back, rgba);
}

TEST(PngWriter, RefusedNamesAndEmptyImagesWriteNothing) {
    ScopedFileAreas areas;
    const std::vector<uint8_t> rgba(16, 0xFF);
    // 2 x 2 x 4 is the full 16 bytes, so only the name can cause this refusal.
    EXPECT_FALSE(write_png_file_Support("../outside.png", rgba.data(), 2, 2));
    EXPECT_FALSE(write_png_file_Support("empty.png", rgba.data(), 0, 2));
    EXPECT_FALSE(write_png_file_Support("null.png", nullptr, 2, 2));
    EXPECT_FALSE(SaveFileExists("empty.png"));
}

}  // namespace
