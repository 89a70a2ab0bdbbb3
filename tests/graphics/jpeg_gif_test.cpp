// JPEG and GIF decoding in memory: colours, GIF transparency and frames, and
// damaged data refused without ending or hanging the process.
#include <gtest/gtest.h>

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>

#include <vector>

#include "engine/graphics/image_jpeg_gif.h"
#include "engine/runtime/memory_manager.h"
#include "tests/common/loader_fixture.h"

namespace {

// A w x h JPEG of one colour (components 1 or 3), at full quality.
std::vector<uint8_t> Jpeg(int w, int h, int components, const uint8_t* colour) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row;
    for (int x = 0; x < w; ++x) row.insert(row.end(), colour, colour + components);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

struct GifFrame {
    int left, top, width, height;
    std::vector<uint8_t> indices;
    int transparent = -1;  // graphic control extension before the frame
    bool localMap = false;
    // Whether the extension's flags mark its index as transparent; a
    // second extension after it, when not -1.
    bool flagged = true;
    int secondTransparent = -1;
};

int AppendGif(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// A GIF with a logical screen, an optional global map of four colours (red,
// green, blue, white) and the frames given; local maps are all black.
std::vector<uint8_t> Gif(int w, int h, bool globalMap, const std::vector<GifFrame>& frames) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGif, &error);
    const GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* global = globalMap ? GifMakeMapObject(4, colours) : nullptr;
    const GifColorType black[4] = {};
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 2, 0, global);
    for (const GifFrame& f : frames) {
        if (f.transparent >= 0) {
            const GifByteType gce[4] = {static_cast<GifByteType>(f.flagged ? 1 : 0), 0, 0,
                                        static_cast<GifByteType>(f.transparent)};
            EGifPutExtension(gif, 0xF9, 4, gce);
        }
        if (f.secondTransparent >= 0) {
            const GifByteType gce[4] = {1, 0, 0, static_cast<GifByteType>(f.secondTransparent)};
            EGifPutExtension(gif, 0xF9, 4, gce);
        }
        ColorMapObject* local = f.localMap ? GifMakeMapObject(4, black) : nullptr;
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, local);
        std::vector<GifPixelType> indices(f.indices.begin(), f.indices.end());
        for (int y = 0; y < f.height; ++y) EGifPutLine(gif, indices.data() + y * f.width, f.width);
        if (local) GifFreeMapObject(local);
    }
    EGifCloseFile(gif, &error);
    if (global) GifFreeMapObject(global);
    return out;
}

// The decoded pixels as 0xAABBGGRR words (R in the low byte); empty on failure.
using Decoder = uint8_t* (*)(const uint8_t*, size_t, int32_t*, int32_t*);
std::vector<uint32_t> Words(Decoder decode, const std::vector<uint8_t>& data,
                            int32_t* width = nullptr) {
    int32_t w = 0, h = 0;
    uint8_t* block = decode(data.data(), data.size(), &w, &h);
    if (width) *width = w;
    std::vector<uint32_t> words;
    if (!block) return words;
    for (int32_t i = 0; i < w * h; ++i)
        words.push_back(uint32_t{block[4 * i]} | uint32_t{block[4 * i + 1]} << 8 |
                        uint32_t{block[4 * i + 2]} << 16 | uint32_t{block[4 * i + 3]} << 24);
    VT_FREE(block);
    return words;
}

class JpegGifTest : public LoaderTest {};

TEST_F(JpegGifTest, JpegsDecodeToOpaquePixelsOfTheirColour) {
    const uint8_t grey[1] = {128};
    const uint8_t orange[3] = {250, 120, 10};
    int32_t w = 0;
    std::vector<uint32_t> g = Words(JPEG_Decode, Jpeg(8, 8, 1, grey));
    ASSERT_EQ(g.size(), 64u);
    EXPECT_EQ(g[27], 0xFF808080u);
    const std::vector<uint8_t> rgb = Jpeg(16, 8, 3, orange);
    std::vector<uint32_t> c = Words(JPEG_Decode, rgb, &w);
    ASSERT_EQ(c.size(), 128u);
    EXPECT_EQ(w, 16);
    EXPECT_NEAR(static_cast<int>(c[40] & 0xFF), 250, 2);
    EXPECT_NEAR(static_cast<int>(c[40] >> 8 & 0xFF), 120, 2);
    EXPECT_NEAR(static_cast<int>(c[40] >> 16 & 0xFF), 10, 2);
    EXPECT_EQ(c[40] >> 24, 255u);
}

TEST_F(JpegGifTest, DamagedJpegsAreRefused) {
    const uint8_t orange[3] = {250, 120, 10};
    const std::vector<uint8_t> good = Jpeg(64, 64, 3, orange);
    std::vector<std::vector<uint8_t>> bad = {
        std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
        std::vector<uint8_t>(good.begin(), good.begin() + 20),
        {0xFF, 0xD8, 0xFF},
        {1, 2, 3, 4},
    };
    // A frame header of 60000 x 60000 is refused before any pixels.
    std::vector<uint8_t> huge = good;
    for (size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0xEA;
            huge[i + 6] = huge[i + 8] = 0x60;
            break;
        }
    }
    bad.push_back(huge);
    int32_t w = 0, h = 0;
    for (const auto& data : bad) {
        EXPECT_EQ(JPEG_Decode(data.data(), data.size(), &w, &h), nullptr) << data.size();
        EXPECT_EQ(w, -1);
    }
    const std::string log = Log();
    size_t lines = 0;
    for (size_t at = log.find("JPEG_Decode :: "); at != std::string::npos;
         at = log.find("JPEG_Decode :: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, bad.size()) << log;
}

// A few hundred bytes of JPEG announcing 8192 x 8192 would take 256 MiB of
// pixels before its data ran out: JPEGs are bound as GIFs are, 4096 pixels
// per byte of the file or 4 M pixels whatever the file, as soon as the
// header is read.
TEST_F(JpegGifTest, AJpegFarLargerThanItsFileIsRefusedAtItsHeader) {
    const uint8_t grey[1] = {128};
    const auto Announcing = [&](uint16_t side) {
        std::vector<uint8_t> data = Jpeg(8, 8, 1, grey);
        for (size_t i = 0; i + 8 < data.size(); ++i) {
            if (data[i] == 0xFF && data[i + 1] == 0xC0) {
                data[i + 5] = data[i + 7] = static_cast<uint8_t>(side >> 8);
                data[i + 6] = data[i + 8] = static_cast<uint8_t>(side & 0xFF);
                break;
            }
        }
        return data;
    };
    const std::vector<uint8_t> hostile = Announcing(8192);
    ASSERT_LT(hostile.size(), 1000u);
    int32_t w = 0, h = 0;
    EXPECT_EQ(JPEG_Decode(hostile.data(), hostile.size(), &w, &h), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_NE(Log().find("JPEG_Decode :: image too large for its file"), std::string::npos)
        << Log();
    // 2048 x 2048 (4 M pixels) passes the bound whatever the file.
    int32_t width = 0;
    EXPECT_EQ(Words(JPEG_Decode, Announcing(2048), &width).size(), 2048u * 2048u);
    EXPECT_EQ(width, 2048);
}

TEST_F(JpegGifTest, GifsGiveTheirFirstFrameWithTransparency) {
    // Frame 1 covers the 3 x 2 screen; index 0 is transparent. Frame 2 would
    // paint everything white.
    const std::vector<uint8_t> gif =
        Gif(3, 2, true, {{0, 0, 3, 2, {0, 1, 2, 3, 0, 1}, 0}, {0, 0, 3, 2, {3, 3, 3, 3, 3, 3}}});
    const std::vector<uint32_t> px = Words(GIF_Decode, gif);
    EXPECT_EQ(px, (std::vector<uint32_t>{0x000000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF, 0x000000FF,
                                         0xFF00FF00}));
    // An extension whose flags do not mark the index leaves every pixel
    // opaque; of two extensions the last one counts.
    const struct {
        const char* what;
        bool flagged;
        int second;
        std::vector<uint32_t> alpha;
    } rows[] = {
        {"not flagged", false, -1, {255, 255, 255, 255, 255, 255}},
        {"the last of two", true, 1, {255, 0, 255, 255, 255, 0}},
    };
    for (const auto& r : rows) {
        GifFrame frame{0, 0, 3, 2, {0, 1, 2, 3, 0, 1}, 0};
        frame.flagged = r.flagged;
        frame.secondTransparent = r.second;
        std::vector<uint32_t> alpha;
        for (uint32_t w : Words(GIF_Decode, Gif(3, 2, true, {frame}))) alpha.push_back(w >> 24);
        EXPECT_EQ(alpha, r.alpha) << r.what;
    }
}

TEST_F(JpegGifTest, ASmallFrameIsPlacedOnATransparentScreenWithItsOwnMap) {
    const std::vector<uint8_t> gif = Gif(3, 3, true, {{1, 1, 2, 1, {3, 1}, -1, true}});
    const std::vector<uint32_t> px = Words(GIF_Decode, gif);
    ASSERT_EQ(px.size(), 9u);
    // The local map is all black.
    EXPECT_EQ(px, (std::vector<uint32_t>{0, 0, 0, 0, 0xFF000000, 0xFF000000, 0, 0, 0}));
}

// A 35-byte GIF whose screen is 8192 x 8192 around one 1 x 1 frame would
// take 256 MiB of pixels: a picture may have 4096 pixels per byte of its
// file, or 4 M pixels whatever its file.
TEST_F(JpegGifTest, AScreenFarLargerThanItsFileIsRefused) {
    const auto Tiny = [](uint16_t side) {
        const uint8_t lo = side & 0xFF, hi = side >> 8;
        return std::vector<uint8_t>{
            'G', 'I', 'F', '8', '9', 'a', lo, hi, lo, hi, 0x80, 0, 0,  // screen, 2-colour map
            0, 0, 0, 255, 255, 255,                                     // black, white
            ',', 0, 0, 0, 0, 1, 0, 1, 0, 0,                             // frame 1 x 1 at 0, 0
            2, 2, 0x4C, 0x01, 0,                                        // LZW: clear, 1, end
            ';'};
    };
    const std::vector<uint8_t> hostile = Tiny(8192);
    ASSERT_EQ(hostile.size(), 35u);
    int32_t w = 0, h = 0;
    EXPECT_EQ(GIF_Decode(hostile.data(), hostile.size(), &w, &h), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_NE(Log().find("GIF_Decode :: screen too large for its file"), std::string::npos)
        << Log();
    // 2048 x 2048 (4 M pixels) is allowed whatever the file.
    const std::vector<uint32_t> px = Words(GIF_Decode, Tiny(2048));
    ASSERT_EQ(px.size(), 2048u * 2048u);
    EXPECT_EQ(px[0], 0xFFFFFFFFu);
    EXPECT_EQ(px[1], 0u);
}

TEST_F(JpegGifTest, DamagedGifsAreRefused) {
    const std::vector<uint8_t> good =
        Gif(16, 16, true, {{0, 0, 16, 16, std::vector<uint8_t>(256, 2)}});
    const std::vector<std::vector<uint8_t>> bad = {
        Gif(4, 4, false, {{0, 0, 4, 4, std::vector<uint8_t>(16, 1)}}),  // no colour map
        Gif(0, 4, true, {}),                                            // no pixels
        Gif(4, 4, true, {}),                                            // no frame
        std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() - 12)),
        {'G', 'I', 'F', '8'},
    };
    int32_t w = 0, h = 0;
    for (const auto& data : bad) {
        ClearLog();
        EXPECT_EQ(GIF_Decode(data.data(), data.size(), &w, &h), nullptr) << data.size();
        EXPECT_NE(Log().find("GIF_Decode :: "), std::string::npos);
    }
}

}  // namespace
