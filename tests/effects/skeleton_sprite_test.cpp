// Skeleton sprites loaded from ".json" files beside their atlas and page, and
// from data-file records: the record's lengths checked against the chunk, a
// rejected skeleton kept as a sprite that is not valid.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/skeleton/skeleton_sprite.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/instance.h"
#include "tests/common/file_areas.h"
#include "tests/common/fixture_game.h"
#include "tests/common/loader_fixture.h"
#include "tests/common/skeleton_fixture.h"
#include "tools/writer/sprite_chunk.h"

namespace {

// Makes skeleton sprites by the two routes the engine offers, Sprite_Add on a ".json" path and a
// "SPRT" chunk built by FixtureGame, then looks at the result through the sprite table. The routes
// fail differently: a bad file gives -1 and no sprite, a record whose lengths overrun the chunk
// fails the load, and a record that fits but holds a bad skeleton loads as a sprite that is not
// valid. Log checks count lines, so the log is cleared before the load they concern.
class SkeletonSpriteTest : public LoaderTest {
protected:
    ScopedFileAreas areas;

    static int32_t Add(const char* name) {
        return Sprite_Add(name, 1, false, true, false, true, 0, 0);
    }
    static const CSkeletonSprite* SkeletonOf(int32_t index) {
        const CSprite* s = Sprite_Data(index);
        // Null means either no such sprite or one without a skeleton. The pointer is borrowed from
        // the sprite, so it is fetched again after each load.
        return s ? s->m_pSkeletonSprite.get() : nullptr;
    }
};

TEST_F(SkeletonSpriteTest, AJsonPathReadsTheAtlasBesideItAndPagesFromItsFolder) {
    std::filesystem::create_directories(areas.save.File("chars"));
    skeleton_fixture::WriteFiles(areas.save.File("chars"));
    ClearLog();
    // The path is relative to the save area, where the files were just written.
    const int32_t index = Add("chars/hero.json");
    ASSERT_GE(index, 0);
    const CSprite* sprite = Sprite_Data(index);
    EXPECT_EQ(sprite->m_kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(sprite->GetCount(), kSkeletonFrameCount);
    const CSkeletonSprite* skeleton = SkeletonOf(index);
    ASSERT_NE(skeleton, nullptr);
    ASSERT_TRUE(skeleton->IsValid());
    const SkAtlasPage& page = skeleton->Atlas()->pages[0];
    // The atlas names its page only as "hero.png", so a live texture shows that the image was
    // found in "chars".
    EXPECT_TRUE(GR_Texture_Exists(page.texture));
    EXPECT_EQ(page.width, 64);
    EXPECT_EQ(CountLines("First region name: limb, x: 0, y: 0"), 1);
    EXPECT_EQ(CountLines("First page name: hero.png, size: 64, 64"), 1);
    EXPECT_EQ(CountLines("Default skin name: default"), 1);
}

TEST_F(SkeletonSpriteTest, AJsonSpriteWithoutItsAtlasOrWithABadDocumentIsDiscarded) {
    skeleton_fixture::WriteFiles(areas.save.Path());
    std::filesystem::remove(areas.save.File("hero.atlas"));
    EXPECT_EQ(Add("hero.json"), -1);
    // This atlas is good and shares the document's base name, so only the document can be at
    // fault. Each temporary stream closes at the end of its statement, so the files are complete
    // before Add reads them.
    std::ofstream(areas.save.File("bad.atlas")) << skeleton_fixture::Atlas();
    std::ofstream(areas.save.File("bad.json")) << "{\"bones\": []}";
    ClearLog();
    const int32_t count = Sprite_Count();
    EXPECT_EQ(Add("bad.json"), -1);
    // The rejected sprite must not keep a place in the table.
    EXPECT_EQ(Sprite_Count(), count);
    EXPECT_EQ(CountLines("Error: the skeleton has no bones"), 1);
}

// The record: a word, the JSON, atlas and image lengths, the page size, then
// the texts and the image.
TEST_F(SkeletonSpriteTest, ARecordLoadsWhenItsLengthsFitTheChunk) {
    FixtureGame game;
    const std::vector<uint8_t> page = skeleton_fixture::PagePng();
    const int hero = game.file.AddSkeletonSprite("spr_hero", skeleton_fixture::Json(),
                                                 skeleton_fixture::Atlas(), page, 64, 64);
    std::string error;
    ASSERT_TRUE(game.LoadChunks(game.file.Build(), {"SPRT"}, &error)) << error;
    ASSERT_NE(SkeletonOf(hero), nullptr);
    EXPECT_TRUE(SkeletonOf(hero)->IsValid());
    EXPECT_EQ(SkeletonOf(hero)->Data()->animations.size(), 2u);
    EXPECT_TRUE(GR_Texture_Exists(SkeletonOf(hero)->Atlas()->pages[0].texture));

    // Each length word in turn made to reach past the chunk.
    for (size_t word = 1; word <= 3; ++word) {
        // The body is built anew each time, so just one length is wrong per pass.
        std::vector<uint8_t> body = vtwriter::SkeletonSpriteBody(
            skeleton_fixture::Json(), skeleton_fixture::Atlas(), page, 64, 64);
        // Words are little-endian, so byte 3 of a word is its highest: for word 1 that is byte 7,
        // and the length becomes at least 0x7F000000, about 2.1 billion. It stays positive even as
        // a signed value, so it is refused for its size and not its sign.
        body[4 * word + 3] = 0x7F;
        game.file.sprites[static_cast<size_t>(hero)]->kindBody = body;
        EXPECT_FALSE(game.LoadChunks(game.file.Build(), {"SPRT"}, &error)) << word;
        EXPECT_NE(error.find("skeleton texts"), std::string::npos) << error;
    }
}

TEST_F(SkeletonSpriteTest, ARecordWhoseSkeletonIsRejectedLeavesASpriteThatIsNotValid) {
    FixtureGame game;
    // The lengths fit and the JSON parses, but "bones" is a number; the fault appears only when
    // the skeleton itself is read.
    const int hero = game.file.AddSkeletonSprite("spr_hero", "{\"bones\": 3}",
                                                 skeleton_fixture::Atlas(),
                                                 skeleton_fixture::PagePng(), 64, 64);
    std::string error;
    ClearLog();
    // The load as a whole succeeds: a bad skeleton is logged and does not stop the data file.
    ASSERT_TRUE(game.LoadChunks(game.file.Build(), {"SPRT"}, &error)) << error;
    EXPECT_EQ(Sprite_Data(hero)->m_kind, SPRITE_KIND_SKELETON);
    ASSERT_NE(SkeletonOf(hero), nullptr);
    EXPECT_FALSE(SkeletonOf(hero)->IsValid());
    EXPECT_EQ(CountLines("Error: skeleton: \"bones\" is not a list"), 1);
    // Drawing it draws nothing and its instances get no skeleton.
    SpriteDraw(Sprite_Data(hero), 0, 0xFFFFFF, 10, 10, 1, 1, 0, 1);
    // The instance is built directly and given the sprite by index; with no usable skeleton behind
    // it, it must report 0 images.
    CInstance inst(0, 0, 100001, -1, false);
    inst.i_spriteindex = hero;
    EXPECT_EQ(inst.GetImageNumber(), 0);
}

}  // namespace
