// Texture values: one value per owner and texture while it lives; a slot
// reused after a release gives a new value and the old one stays stale;
// plain handles, made-up numbers and freed textures.
#include <gtest/gtest.h>

#include "engine/graphics/page_entry.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/texture_values.h"

namespace {

class TextureValuesTest : public ::testing::Test {
protected:
    void TearDown() override { GR_Texture_FreeAll(); }
};

TEST_F(TextureValuesTest, AReusedSlotLeavesTheOldValueStale) {
    const int32_t page = GR_Texture_Create(64, 64, false, 0, 4);
    const ZKTPageEntry entry{8, 8, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(page)};
    int owner1 = 0, owner2 = 0;
    const int64_t first = GR_TextureValue_Make(&owner1, &entry, -1);
    EXPECT_TRUE(GR_TextureValue_IsTagged(first));
    EXPECT_EQ(GR_TextureValue_Make(&owner1, &entry, -1), first);
    const CTextureRef ref = GR_TextureValue_Resolve(first);
    EXPECT_EQ(ref.kind, TextureValueKind::Entry);
    EXPECT_EQ(ref.entry, &entry);
    EXPECT_EQ(ref.handle, page);

    GR_TextureValue_ReleaseOwner(&owner1);
    EXPECT_EQ(GR_TextureValue_Resolve(first).kind, TextureValueKind::Invalid);
    // The freed slot serves the next value under a new generation.
    const int64_t second = GR_TextureValue_Make(&owner2, &entry, -1);
    EXPECT_EQ(second & 0xFFFFFF, first & 0xFFFFFF);
    EXPECT_NE(second, first);
    EXPECT_EQ(GR_TextureValue_Resolve(first).kind, TextureValueKind::Invalid);
    EXPECT_EQ(GR_TextureValue_Resolve(second).kind, TextureValueKind::Entry);

    // Freeing the page makes every value on it stale.
    GR_Texture_Free(page);
    EXPECT_EQ(GR_TextureValue_Resolve(second).kind, TextureValueKind::Invalid);
    EXPECT_EQ(GR_TextureValue_LiveCount(), 0);
}

TEST_F(TextureValuesTest, PlainNumbers) {
    const int32_t handle = GR_Texture_Create(16, 16, false, 0, 4);
    int owner = 0;
    EXPECT_EQ(GR_TextureValue_Resolve(-1).kind, TextureValueKind::None);
    EXPECT_EQ(GR_TextureValue_Resolve(handle).kind, TextureValueKind::Handle);
    EXPECT_EQ(GR_TextureValue_Resolve(handle + 1).kind, TextureValueKind::Invalid);
    EXPECT_EQ(GR_TextureValue_Resolve(int64_t{1} << 40).kind, TextureValueKind::Invalid);
    // A value naming a handle alone resolves to the handle.
    const CTextureRef ref = GR_TextureValue_Resolve(GR_TextureValue_Make(&owner, nullptr, handle));
    EXPECT_EQ(ref.kind, TextureValueKind::Handle);
    EXPECT_EQ(ref.handle, handle);
    // Nothing to name: no value.
    EXPECT_EQ(GR_TextureValue_Make(&owner, nullptr, handle + 5), -1);
    // A tagged number whose slot was never made.
    EXPECT_EQ(GR_TextureValue_Resolve((kTextureValueTag << 48) | 4000).kind,
              TextureValueKind::Invalid);
}

}  // namespace
