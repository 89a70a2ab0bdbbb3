// The runner's embedded image table and its accessors.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <vector>

#include "engine/data/embedded_images.h"

namespace {

// The top byte is widened to unsigned before the shift, since a value of 0x80 or more shifted by
// 24 would not fit a signed int.
uint32_t LE(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t BE(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

class EmbeddedImagesTest : public ::testing::Test {
protected:
    // Registers the runner's table again before each test, so a test that installs another table
    // does not affect the next.
    void SetUp() override {
        size_t size = 0;
        const uint8_t* table = EmbeddedImages_RunnerTable(&size);
        EmbeddedImages_Init(table, size);
    }
};

}  // namespace

TEST_F(EmbeddedImagesTest, EntriesHaveTheListedKindsAndSizes) {
    struct Case {
        int entry;
        bool png;
        uint32_t width, height;
    } cases[] = {{0, false, 64, 64},    {1, false, 64, 64}, {14, false, 64, 64},
                 {15, false, 256, 128}, {16, true, 64, 64}, {17, true, 1920, 1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const uint8_t* d = EmbeddedImage_GetData(c.entry);
        const int32_t size = EmbeddedImage_GetSize(c.entry);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 4, 0u);
        EXPECT_TRUE(EmbeddedImages_Contains(d));
        if (c.png) {
            // Width and height sit at bytes 16 to 23, after the 8-byte signature and the first
            // chunk's length and tag, so 24 bytes must exist before they are read.
            ASSERT_GE(size, 24);
            EXPECT_EQ(std::memcmp(d, "\x89PNG", 4), 0);
            EXPECT_EQ(BE(d + 16), c.width);
            EXPECT_EQ(BE(d + 20), c.height);
        } else {
            EXPECT_EQ(std::memcmp(d, "RAW ", 4), 0);
            EXPECT_EQ(LE(d + 4), c.width);
            EXPECT_EQ(LE(d + 8), c.height);
            // A 16-byte header, then 4 bytes a pixel: 64 x 64 gives 16400.
            EXPECT_EQ(static_cast<uint32_t>(size), 16 + 4 * c.width * c.height);
        }
    }
}

// The PNG entries decode to images of one colour: every row unfiltered and
// every pixel the first one, the chunk checksums and the zlib checksum right.
TEST_F(EmbeddedImagesTest, PngEntriesDecodeToTheirColour) {
    struct Case {
        int entry;
        uint8_t rgba[4];
    } cases[] = {{16, {255, 255, 255, 255}}, {17, {16, 20, 24, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const uint8_t* d = EmbeddedImage_GetData(c.entry);
        const size_t size = static_cast<size_t>(EmbeddedImage_GetSize(c.entry));
        const uint32_t width = BE(d + 16), height = BE(d + 20);
        std::vector<uint8_t> packed;
        // Starts past the signature. A chunk costs 12 bytes besides its data: length, tag and
        // checksum. The checksum covers tag and data but not the length, hence length + 4. Image
        // data may be split over several IDAT chunks, which form one zlib stream and are joined
        // before unpacking.
        for (size_t at = 8; at + 12 <= size;) {
            const uint32_t length = BE(d + at);
            ASSERT_LE(at + 12 + length, size);
            EXPECT_EQ(crc32(0, d + at + 4, length + 4), BE(d + at + 8 + length));
            if (std::memcmp(d + at + 4, "IDAT", 4) == 0)
                packed.insert(packed.end(), d + at + 8, d + at + 8 + length);
            at += 12 + length;
        }
        // Each row is led by a filter byte, so a width of 1920 takes 7681 bytes.
        const size_t rowBytes = 1 + 4 * static_cast<size_t>(width);
        // The spare byte lets a stream one byte too long unpack and then fail the size check
        // below, instead of ending as a full buffer.
        std::vector<uint8_t> pixels(rowBytes * height + 1);
        uLongf unpacked = static_cast<uLongf>(pixels.size());
        ASSERT_EQ(uncompress(pixels.data(), &unpacked, packed.data(),
                             static_cast<uLong>(packed.size())),
                  Z_OK);
        ASSERT_EQ(unpacked, rowBytes * height);
        // Mismatches are counted and checked once, so a wrong colour gives one failure rather than
        // one for each pixel.
        size_t wrong = 0;
        for (size_t y = 0; y < height; ++y) {
            wrong += pixels[y * rowBytes] != 0;
            for (size_t x = 0; x < width; ++x)
                wrong += std::memcmp(&pixels[y * rowBytes + 1 + 4 * x], c.rgba, 4) != 0;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(EmbeddedImagesTest, NumbersOutsideTheTableGiveNothing) {
    // The count itself is the first number past the last entry.
    for (int n : {kEmbeddedImageCount, -1, 1000}) {
        EXPECT_EQ(EmbeddedImage_GetData(n), nullptr) << n;
        EXPECT_EQ(EmbeddedImage_GetSize(n), 0) << n;
    }
    EXPECT_FALSE(EmbeddedImages_Contains(&kEmbeddedImageCount));
}

// A table registered to be made when wanted is made at the first look at an
// entry, once.
TEST_F(EmbeddedImagesTest, TableIsMadeWhenAnEntryIsFirstWanted) {
    static int made = 0;
    // The static keeps its value if the test runs again in the same process, so it is reset here.
    made = 0;
    EmbeddedImages_InitWhenWanted([](size_t* size) {
        ++made;
        return EmbeddedImages_RunnerTable(size);
    });
    EXPECT_EQ(made, 0);
    // Asking whether an address lies in the table must not cause the table to be made; only
    // fetching an entry does.
    EXPECT_FALSE(EmbeddedImages_Contains(&made));
    EXPECT_EQ(made, 0);
    EXPECT_NE(EmbeddedImage_GetData(kEmbeddedSplashImage), nullptr);
    EXPECT_EQ(EmbeddedImage_GetSize(kEmbeddedDebugTexture), 16 + 4 * 256 * 128);
    // Both accessors above share the one table made by the first of them.
    EXPECT_EQ(made, 1);
}

TEST_F(EmbeddedImagesTest, TableWhoseEntriesLeaveItIsNotUsed) {
    // The table is 12 bytes long, so its single entry starts right at the end and would run to
    // byte 112.
    const uint8_t bad[12] = {1, 0, 0, 0, 100, 0, 0, 0, 12, 0, 0, 0};  // 100 bytes at 12
    EmbeddedImages_Init(bad, sizeof bad);
    EXPECT_EQ(EmbeddedImage_GetData(0), nullptr);
    EXPECT_EQ(EmbeddedImage_GetSize(0), 0);
}
