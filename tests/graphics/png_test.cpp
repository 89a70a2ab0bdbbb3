// PNG reading: every colour type and depth to 8-bit R, G, B, A, the decode
// slot, rows handed to a sink and bitmaps decoded in place (interlaced files
// too), halving by the global texture scale, and damaged data refused.
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "engine/graphics/bitmap32.h"
#include "engine/graphics/image_png.h"
#include "tests/common/loader_fixture.h"

// Specs list only the fields that matter to each row.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// One image to encode. The tests fill it by position, so the order of the fields matters, and the
// defaults stand for whatever a row leaves out at the end.
struct PngSpec {
    int width = 2, height = 1, colourType = PNG_COLOR_TYPE_RGB, depth = 8;
    std::vector<uint8_t> rows;  // packed rows as libpng takes them
    std::vector<png_color> palette;
    std::vector<uint8_t> trns;  // palette alpha
    int interlace = PNG_INTERLACE_NONE;
};

void Append(png_structp png, png_bytep data, png_size_t n) {
    // The vector given to png_set_write_fn. libpng calls this many times for one file, so the
    // bytes are added at the end.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

std::vector<uint8_t> Encode(const PngSpec& s) {
    std::vector<uint8_t> out;
    // No error callbacks and no setjmp, so an image that libpng rejects ends in its default error
    // handling. The specs have to be valid.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType, s.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency must be set before png_write_info, which writes the chunks that
    // come ahead of the pixels.
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.trns.empty())
        png_set_tRNS(png, info, s.trns.data(), static_cast<int>(s.trns.size()), nullptr);
    png_write_info(png, info);
    // The whole image at once: libpng writes an interlaced one pass by pass.
    const size_t rowBytes = s.rows.size() / s.height;
    // A copy, because png_write_image takes pointers to bytes that are not const.
    std::vector<uint8_t> rows = s.rows;
    std::vector<png_bytep> pointers;
    for (int y = 0; y < s.height; ++y) pointers.push_back(rows.data() + rowBytes * y);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& data, int32_t* w, int32_t* h,
                            bool halve = false) {
    const uint8_t* p = PNG_Decode(data.data(), data.size(), w, h, halve);
    std::vector<uint8_t> pixels;
    // The pixels belong to the decode slot, so they are copied before the slot is freed. Freeing
    // it on each call also makes the next decode read its own data.
    if (p) pixels.assign(p, p + size_t(*w) * *h * 4);
    PNG_Free_Decoded();
    return pixels;
}

class PngTest : public LoaderTest {
protected:
    void TearDown() override {
        PNG_Free_Decoded();
        // The scale is a global that one test changes, and 1 means no halving.
        PngState.globalTextureScale = 1;
        LoaderTest::TearDown();
    }
};

TEST_F(PngTest, EveryColourTypeAndDepthGivesFourBytesPerPixel) {
    struct Row {
        const char* name;
        PngSpec spec;
        std::vector<uint8_t> expected;
    } rows[] = {
        {"rgb", {2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}}, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"rgba", {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4}}, {1, 2, 3, 4}},
        {"grey", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 200}}, {7, 7, 7, 255, 200, 200, 200, 255}},
        {"grey 1 bit", {2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x80}}, {255, 255, 255, 255, 0, 0, 0, 255}},
        {"grey alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {9, 99}}, {9, 9, 9, 99}},
        {"rgb 16 bit",
         {1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}},
         {0x12, 0xAB, 0xFF, 255}},
        {"palette",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{10, 20, 30}, {40, 50, 60}}},
         {40, 50, 60, 255, 10, 20, 30, 255}},
        {"palette 4 bit with alpha",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x10}, {{10, 20, 30}, {40, 50, 60}}, {0, 128}},
         {40, 50, 60, 128, 10, 20, 30, 0}},
    };
    // In the packed rows the leftmost pixel has the highest bits: 0x80 is a 1 then a 0, white then
    // black, and 0x10 is palette entry 1 then entry 0. Of 16-bit samples the high byte is kept, so
    // 0x1234 gives 0x12.
    for (const Row& r : rows) {
        int32_t w = 0, h = 0;
        EXPECT_EQ(Decode(Encode(r.spec), &w, &h), r.expected) << r.name;
        EXPECT_EQ(w, r.spec.width) << r.name;
        EXPECT_EQ(h, r.spec.height) << r.name;
    }
}

TEST_F(PngTest, TheSlotAnswersItsImageUntilFreed) {
    PngSpec a{1, 1, PNG_COLOR_TYPE_GRAY, 8, {1}}, b{2, 1, PNG_COLOR_TYPE_GRAY, 8, {2, 3}};
    const std::vector<uint8_t> da = Encode(a), db = Encode(b);
    int32_t w = 0, h = 0;
    const uint8_t* first = PNG_Decode(da.data(), da.size(), &w, &h, false);
    const uint8_t* again = PNG_Decode(db.data(), db.size(), &w, &h, false);
    // The second call is given other data, yet returns the held image and its width of 1. A caller
    // has to free the slot before it can decode something else.
    EXPECT_EQ(first, again);
    EXPECT_EQ(w, 1);
    PNG_Free_Decoded();
    EXPECT_NE(PNG_Decode(db.data(), db.size(), &w, &h, false), nullptr);
    EXPECT_EQ(w, 2);
}

// Collects the rows a decode hands over, in order.
class RowCollector final : public IPngRowSink {
public:
    bool Start(int32_t width, int32_t height) override {
        size = {width, height};
        return true;
    }
    void Row(int32_t y, const uint8_t* rgba) override {
        // Rows must come as 0, 1, 2 and so on without gaps, for interlaced files as well.
        EXPECT_EQ(y, next++);
        // The row length comes from the size, so Start has to be called before the first row.
        pixels.insert(pixels.end(), rgba, rgba + 4 * size[0]);
    }
    std::vector<int32_t> size;
    std::vector<uint8_t> pixels;
    int32_t next = 0;
};

// A bitmap's words (0xAARRGGBB) as R, G, B, A bytes.
std::vector<uint8_t> BitmapRgba(const CBitmap32& b) {
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < b.GetWidth() * b.GetHeight(); ++i) {
        const uint32_t w = b.GetData()[i];
        // For example 0x80102030 becomes the bytes 10, 20, 30, 80 in hex.
        out.insert(out.end(), {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(w >> 24)});
    }
    return out;
}

TEST_F(PngTest, RowsAndBitmapsGiveTheSlotsPixels) {
    // Every pixel different, so a row or a pass out of place shows.
    std::vector<uint8_t> rgba;
    // The products wrap at 256, but the first byte is i itself, 0 to 62, and already tells the
    // pixels apart.
    for (int i = 0; i < 9 * 7; ++i)
        rgba.insert(rgba.end(), {uint8_t(i), uint8_t(3 * i), uint8_t(255 - i), uint8_t(7 * i)});
    PngSpec plain{9, 7, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba};
    PngSpec interlaced = plain;  // the same pixels in seven passes
    interlaced.interlace = PNG_INTERLACE_ADAM7;
    for (const PngSpec* spec : {&plain, &interlaced}) {
        const std::vector<uint8_t> data = Encode(*spec);
        int32_t w = 0, h = 0;
        EXPECT_EQ(Decode(data, &w, &h), rgba) << spec->interlace;
        RowCollector rows;
        ASSERT_TRUE(PNG_DecodeRows(data.data(), data.size(), &rows));
        EXPECT_EQ(rows.size, (std::vector<int32_t>{9, 7}));
        EXPECT_EQ(rows.pixels, rgba) << spec->interlace;
        const std::unique_ptr<CBitmap32> bitmap = PNG_DecodeBitmap32(data.data(), data.size());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(BitmapRgba(*bitmap), rgba) << spec->interlace;
        // Neither the row decode nor the bitmap decode may leave an image in the slot.
        EXPECT_FALSE(PngState.held);
    }
    // A held slot answers its own image, as PNG_Decode does.
    const std::vector<uint8_t> other = Encode(PngSpec{1, 1, PNG_COLOR_TYPE_GRAY, 8, {9}});
    int32_t w = 0, h = 0;
    ASSERT_NE(PNG_Decode(other.data(), other.size(), &w, &h, false), nullptr);
    const std::vector<uint8_t> data = Encode(plain);
    // The slot holds the grey pixel, so that is the answer although the data is the 9 x 7 image.
    EXPECT_EQ(BitmapRgba(*PNG_DecodeBitmap32(data.data(), data.size())),
              (std::vector<uint8_t>{9, 9, 9, 255}));
    // Damaged data: null and the decoder's line.
    ClearLog();
    // The closing IEND chunk is 12 bytes long, so cutting 20 also takes 8 bytes from the end of
    // the image data chunk.
    const std::vector<uint8_t> truncated(data.begin(), data.end() - 20);
    // Without this the slot would answer with the held pixel and the damaged data would not be
    // looked at.
    PNG_Free_Decoded();
    EXPECT_EQ(PNG_DecodeBitmap32(truncated.data(), truncated.size()), nullptr);
    EXPECT_EQ(CountLines("ReadPNG :: a PNG error occured"), 1) << Log();
}

TEST_F(PngTest, TheGlobalTextureScaleHalvesWithABoxFilter) {
    PngSpec big{256, 128, PNG_COLOR_TYPE_GRAY, 8, std::vector<uint8_t>(256 * 128, 90)};
    PngSpec thin{1, 64, PNG_COLOR_TYPE_GRAY, 8, std::vector<uint8_t>(64, 90)};
    int32_t w = 0, h = 0;
    PngState.globalTextureScale = 4;
    Decode(Encode(big), &w, &h, true);
    // A scale of 4 is two halvings: 256 to 128 to 64, and 128 to 64 to 32.
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    // With halve false the scale is ignored.
    Decode(Encode(big), &w, &h, false);
    EXPECT_EQ(w, 256);
    PngState.globalTextureScale = 2;
    Decode(Encode(thin), &w, &h, true);
    // One column has no neighbour to average with, so the image keeps both its width and its
    // height.
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 64);
    // Nor an image one row high.
    PngSpec flat{64, 1, PNG_COLOR_TYPE_GRAY, 8, std::vector<uint8_t>(64, 90)};
    Decode(Encode(flat), &w, &h, true);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 1);
    // Each output pixel steps two columns and two rows into the source:
    // channel 0 holds 4x + 16y.
    std::vector<uint8_t> grid(4 * 4 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) grid[static_cast<size_t>(y * 4 + x) * 4] = static_cast<uint8_t>(4 * x + 16 * y);
    // Source and target are the same memory. That works because each output pixel lands on a place
    // whose source has already been read. The first output is (0 + 4 + 16 + 20) / 4 = 10.
    HalfTextureRGBA(2, 2, grid.data(), 4, 4, grid.data());
    EXPECT_EQ((std::vector<uint8_t>{grid[0], grid[4], grid[8], grid[12]}),
              (std::vector<uint8_t>{10, 18, 42, 50}));
    // Four pixels averaged per channel, truncating.
    uint8_t px[16] = {0, 10, 255, 1, 1, 10, 255, 2, 2, 10, 254, 3, 2, 11, 254, 4};
    HalfTextureRGBA(1, 1, px, 2, 2, px);
    // The channel sums are 5, 41, 1018 and 10. A quarter of each, cut down, is 1, 10, 254 and 2.
    EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{1, 10, 254, 2}));
}

TEST_F(PngTest, DamagedDataIsRefusedWithAMessage) {
    PngSpec ok{4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(48, 5)};
    const std::vector<uint8_t> good = Encode(ok);
    std::vector<uint8_t> truncated(good.begin(), good.end() - 20);
    std::vector<uint8_t> corrupt = good;
    corrupt[good.size() / 2] ^= 0xFF;
    // IHDR of 100000 x 100000: refused from the header, before any pixels.
    std::vector<uint8_t> huge = good;
    // The signature, the chunk length and the chunk type take 16 bytes, then come width and
    // height, four bytes each with the highest first. 0x000186A0 is 100000.
    for (int k = 0; k < 2; ++k) {
        huge[16 + 4 * k] = 0;
        huge[17 + 4 * k] = 0x01;
        huge[18 + 4 * k] = 0x86;
        huge[19 + 4 * k] = 0xA0;
    }
    std::vector<uint8_t> notPng = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    int32_t w = 0, h = 0;
    for (const auto* data : {&truncated, &corrupt, &huge, &notPng}) {
        ClearLog();
        EXPECT_TRUE(Decode(*data, &w, &h).empty());
        // A failed decode reports the width as -1, so a caller can tell it from a real size.
        EXPECT_EQ(w, -1);
        EXPECT_EQ(CountLines("ReadPNG :: a PNG error occured"), 1) << Log();
        EXPECT_FALSE(PngState.held);
    }
    // The log is cleared for each input, so it now holds only the lines of the last one, notPng.
    EXPECT_EQ(CountLines("Not a PNG"), 1);
    EXPECT_TRUE(PNG_ReadSize(good.data(), good.size(), &w, &h));
    EXPECT_EQ(w, 4);
    EXPECT_FALSE(PNG_ReadSize(notPng.data(), notPng.size(), &w, &h));
}

}  // namespace
