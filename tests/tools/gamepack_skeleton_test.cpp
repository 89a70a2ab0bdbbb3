// gamepack packs a skeleton sprite from its JSON, atlas and page files into
// a record the runner loads as the same skeleton.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/skeleton/skeleton_sprite.h"
#include "tests/common/fixture_game.h"
#include "tests/common/loader_fixture.h"
#include "tests/common/skeleton_fixture.h"
#include "tools/gamepack/game_description.h"

namespace {

// Packs a description holding a plain sprite and a skeleton sprite, then loads the result through
// the runner's own chunk loaders and looks at the sprite that comes out. The skeleton, atlas and
// page files must be in the temporary folder before packing, because the description names them by
// file name. A second description then replaces the first to check how a wrong page file is
// refused.
class GamepackSkeletonTest : public LoaderTest {};

TEST_F(GamepackSkeletonTest, ASkeletonSpriteIsPackedWholeAndLoadsBack) {
    skeleton_fixture::WriteFiles(temp.Path());
    temp.Write("game.json", R"({"sprites": [{"name": "spr_box", "size": [2, 2]},
        {"name": "spr_hero", "skeleton": "hero.json", "atlas": "hero.atlas", "page": "hero.png"}],
        "rooms": [{"index": 0, "name": "rm_a"}]})");
    std::vector<std::string> errors;
    ASSERT_TRUE(gamepack::PackFile(temp.File("game.json"), temp.File("game.ios"), &errors))
        << (errors.empty() ? "" : errors[0]);
    std::ifstream in(temp.File("game.ios"), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    FixtureGame game;
    std::string error;
    ASSERT_TRUE(game.LoadChunks(bytes, {"TXTR", "TPAG", "SPRT"}, &error)) << error;
    // The description lists spr_box first and spr_hero second, so the skeleton sprite has index 1.
    const CSprite* hero = Sprite_Data(1);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->m_kind, SPRITE_KIND_SKELETON);
    ASSERT_NE(hero->m_pSkeletonSprite, nullptr);
    ASSERT_TRUE(hero->m_pSkeletonSprite->IsValid());
    EXPECT_EQ(hero->m_pSkeletonSprite->Data()->animations.size(), 2u);
    EXPECT_EQ(hero->m_pSkeletonSprite->Atlas()->pages[0].width, 64);

    // Here the page names the atlas text, which exists but is no image, so the message must name
    // the "page" key.
    temp.Write("game.json", R"({"sprites": [{"name": "spr_hero", "skeleton": "hero.json",
        "atlas": "hero.atlas", "page": "hero.atlas"}]})");
    EXPECT_FALSE(gamepack::PackFile(temp.File("game.json"), temp.File("game.ios"), &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("\"page\""), std::string::npos) << errors[0];
}

}  // namespace
