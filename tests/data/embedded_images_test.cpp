// The runner's embedded image table and its accessors.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/data/embedded_images.h"

namespace {

uint32_t LE(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t BE(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

class EmbeddedImagesTest : public ::testing::Test {
protected:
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
            ASSERT_GE(size, 24);
            EXPECT_EQ(std::memcmp(d, "\x89PNG", 4), 0);
            EXPECT_EQ(BE(d + 16), c.width);
            EXPECT_EQ(BE(d + 20), c.height);
        } else {
            EXPECT_EQ(std::memcmp(d, "RAW ", 4), 0);
            EXPECT_EQ(LE(d + 4), c.width);
            EXPECT_EQ(LE(d + 8), c.height);
            EXPECT_EQ(static_cast<uint32_t>(size), 16 + 4 * c.width * c.height);
        }
    }
}

TEST_F(EmbeddedImagesTest, NumbersOutsideTheTableGiveNothing) {
    for (int n : {kEmbeddedImageCount, -1, 1000}) {
        EXPECT_EQ(EmbeddedImage_GetData(n), nullptr) << n;
        EXPECT_EQ(EmbeddedImage_GetSize(n), 0) << n;
    }
    EXPECT_FALSE(EmbeddedImages_Contains(&kEmbeddedImageCount));
}

TEST_F(EmbeddedImagesTest, TableWhoseEntriesLeaveItIsNotUsed) {
    const uint8_t bad[12] = {1, 0, 0, 0, 100, 0, 0, 0, 12, 0, 0, 0};  // 100 bytes at 12
    EmbeddedImages_Init(bad, sizeof bad);
    EXPECT_EQ(EmbeddedImage_GetData(0), nullptr);
    EXPECT_EQ(EmbeddedImage_GetSize(0), 0);
}
