// PVRTC decoding: colour layouts, modulation, punch-through, block order
// and the sizes and data lengths it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/pvrtc.h"

namespace {

// Opaque colours: A has 5, 5, 4 bits above the mode bit; B 5, 5, 5.
uint32_t OpaqueA(uint32_t r, uint32_t g, uint32_t b4) {
    return 0x8000 | r << 10 | g << 5 | b4 << 1;
}
uint32_t OpaqueB(uint32_t r, uint32_t g, uint32_t b) {
    return (0x8000 | r << 10 | g << 5 | b) << 16;
}

void PutBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t colour) {
    for (int k = 0; k < 4; ++k) {
        data[8 * index + k] = static_cast<uint8_t>(modulation >> (8 * k));
        data[8 * index + 4 + k] = static_cast<uint8_t>(colour >> (8 * k));
    }
}

std::vector<uint8_t> Uniform(size_t blocks, uint32_t modulation, uint32_t colour) {
    std::vector<uint8_t> data(8 * blocks);
    for (size_t i = 0; i < blocks; ++i) PutBlock(data, i, modulation, colour);
    return data;
}

std::vector<uint8_t> Pixel(const std::vector<uint8_t>& image, int w, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * w + x) * 4;
    return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

TEST(Pvrtc, ModulationBlendsColourAIntoColourB) {
    const uint32_t colour = OpaqueB(0, 0, 31) | OpaqueA(31, 0, 0);
    std::vector<uint8_t> out(4 * 4 * 4);
    // A 4 x 4 image at 4 bpp still has 2 x 2 blocks: 32 bytes.
    ASSERT_TRUE(PVRTC_Decompress(Uniform(4, 0, colour).data(), 32, false, 4, 4, out.data()));
    EXPECT_EQ(Pixel(out, 4, 3, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
    ASSERT_TRUE(
        PVRTC_Decompress(Uniform(4, 0xFFFFFFFF, colour).data(), 32, false, 4, 4, out.data()));
    EXPECT_EQ(Pixel(out, 4, 0, 2), (std::vector<uint8_t>{0, 0, 255, 255}));
    // Value 1 weighs B by 3/8: (0 - 255) x 3 + 255 x 8 = 1275, / 8 = 159.
    ASSERT_TRUE(
        PVRTC_Decompress(Uniform(4, 0x55555555, colour).data(), 32, false, 4, 4, out.data()));
    EXPECT_EQ(Pixel(out, 4, 1, 1), (std::vector<uint8_t>{159, 0, 95, 255}));
}

TEST(Pvrtc, PunchThroughValueTwoIsTransparentAtTheAverageColour) {
    const uint32_t colour = OpaqueB(0, 0, 31) | OpaqueA(31, 0, 0) | 1;
    std::vector<uint8_t> out(4 * 4 * 4);
    ASSERT_TRUE(
        PVRTC_Decompress(Uniform(4, 0xAAAAAAAA, colour).data(), 32, false, 4, 4, out.data()));
    EXPECT_EQ(Pixel(out, 4, 2, 2), (std::vector<uint8_t>{127, 0, 127, 0}));
    // Value 1 in punch-through mode weighs 4/8 and stays opaque.
    ASSERT_TRUE(
        PVRTC_Decompress(Uniform(4, 0x55555555, colour).data(), 32, false, 4, 4, out.data()));
    EXPECT_EQ(Pixel(out, 4, 2, 2), (std::vector<uint8_t>{127, 0, 127, 255}));
}

TEST(Pvrtc, TranslucentColoursCarryTheirAlpha) {
    // A translucent: alpha 7 of 3 bits, red 15 of 4; B the same.
    const uint32_t a = 0x7000 | 0xF00, b = (0x7000 | 0xF00) << 16;
    std::vector<uint8_t> out(4 * 4 * 4);
    ASSERT_TRUE(PVRTC_Decompress(Uniform(4, 0, a | b).data(), 32, false, 4, 4, out.data()));
    EXPECT_EQ(Pixel(out, 4, 0, 0), (std::vector<uint8_t>{255, 0, 0, 238}));
}

TEST(Pvrtc, BlocksAreAddressedInMortonOrder) {
    // 8 x 16 at 4 bpp: 2 x 4 blocks. Block (bx, by) sits at word index
    // (by & 1) | (bx & 1) << 1 | (by >> 1) << 2.
    const int order[8][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}};
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < 8; ++i) {
        const uint32_t red = static_cast<uint32_t>(order[i][0] * 8 + order[i][1] * 2);
        PutBlock(data, i, 0, OpaqueA(red, 0, 0));
    }
    std::vector<uint8_t> out(8 * 16 * 4);
    ASSERT_TRUE(PVRTC_Decompress(data.data(), data.size(), false, 8, 16, out.data()));
    // At a block's centre its own colour A is the whole of the blend.
    for (int bx = 0; bx < 2; ++bx) {
        for (int by = 0; by < 4; ++by) {
            const int r5 = bx * 8 + by * 2;
            EXPECT_EQ(Pixel(out, 8, bx * 4 + 2, by * 4 + 2)[0], (r5 << 3) | (r5 >> 2)) << bx << by;
        }
    }
    // Between centres the blocks blend bilinearly: halfway across from red 0
    // to 8, halfway down from 0 to 2; and the neighbourhood wraps, so the
    // corner pixel is the mean of the four corner blocks (14, 6, 8, 0 → 7).
    EXPECT_EQ(Pixel(out, 8, 4, 2)[0], 33);
    EXPECT_EQ(Pixel(out, 8, 2, 4)[0], 8);
    EXPECT_EQ(Pixel(out, 8, 0, 0)[0], 57);
}

TEST(Pvrtc, TwoBitsPerPixelUseEightByFourBlocks) {
    const uint32_t colour = OpaqueB(31, 31, 31) | OpaqueA(0, 0, 0);
    std::vector<uint8_t> out(16 * 8 * 4);
    // One bit per pixel: all set is B everywhere.
    ASSERT_TRUE(
        PVRTC_Decompress(Uniform(4, 0xFFFFFFFF, colour).data(), 32, true, 16, 8, out.data()));
    EXPECT_EQ(Pixel(out, 16, 9, 5), (std::vector<uint8_t>{255, 255, 255, 255}));
    // Interpolated mode: stored values 3 (bit 0 clear picks both
    // neighbours), so every unstored pixel averages to 8 as well.
    ASSERT_TRUE(
        PVRTC_Decompress(Uniform(4, 0xFFFFFFFE, colour | 1).data(), 32, true, 16, 8, out.data()));
    EXPECT_EQ(Pixel(out, 16, 1, 0), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(out, 16, 0, 0), (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST(Pvrtc, SizesThatAreNoPowerOfTwoAndShortDataAreRefused) {
    std::vector<uint8_t> data(1024);
    std::vector<uint8_t> out(16 * 16 * 4, 0xAB);
    EXPECT_FALSE(PVRTC_Decompress(data.data(), data.size(), false, 12, 16, out.data()));
    EXPECT_FALSE(PVRTC_Decompress(data.data(), data.size(), false, 0, 16, out.data()));
    EXPECT_FALSE(PVRTC_Decompress(data.data(), data.size(), false, 16, 1 << 20, out.data()));
    EXPECT_EQ(PVRTC_DataSize(false, 16, 16), 128u);
    EXPECT_FALSE(PVRTC_Decompress(data.data(), 127, false, 16, 16, out.data()));
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_TRUE(PVRTC_Decompress(data.data(), 128, false, 16, 16, out.data()));
}

}  // namespace
