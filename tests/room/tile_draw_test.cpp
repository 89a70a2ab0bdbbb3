// One tile of a tile set drawn on Mesa's off-screen context: its image tile
// for the frame, and the corners it shows when mirrored and turned.
#include <gtest/gtest.h>

#include <vector>

#include "engine/data/background.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/png_writer.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/room/tile_draw.h"
#include "engine/room/tilemaps.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

// Tile 1 shows image tile 1 at frame 0 and nothing at frame 1.
const uint32_t kTileIds[4] = {0, 0, 1, 0};

class TileDrawTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        // Two 8 x 8 image tiles side by side: a grey one, then one whose
        // quarters are green, blue (top) and white, red (bottom).
        std::vector<uint32_t> words(16 * 8, kGrey);
        for (int y = 0; y < 8; ++y)
            for (int x = 8; x < 16; ++x)
                words[static_cast<size_t>(y * 16 + x)] =
                    y < 4 ? (x < 12 ? kGreen : kBlue) : (x < 12 ? kWhite : kRed);
        const std::vector<uint8_t> rgba = RgbaOf(words);
        png = Png_Encode(rgba.data(), 16, 8);
        index = Background_AddNew();
        set = Background_Data(index);
        ASSERT_TRUE(set->LoadFromData("tiles", png.data(), png.size(), false, false, false, true));
        set->m_tileWidth = set->m_tileHeight = 8;
        set->m_columns = 2;
        set->m_framesPerTile = 2;
        set->m_tileCount = 2;
        set->m_tiles = kTileIds;
        GR_Texture_Set_Interpolation(false);
        GR_D3D_Clear(kBlack, 0, 7, 1);
    }
    void TearDown() override {
        Background_DeleteAll();
        Tilemap_SetGlobalMask(kTileDefaultMask);
        PixelTest::TearDown();
    }
    // The four quarters of the tile drawn at (8, 8), clockwise from top-left.
    void ExpectQuarters(uint32_t tl, uint32_t tr, uint32_t br, uint32_t bl) {
        const std::vector<uint8_t> s = Screen();
        EXPECT_TRUE(Near(s, kSize, 9, 9, tl));
        EXPECT_TRUE(Near(s, kSize, 14, 9, tr));
        EXPECT_TRUE(Near(s, kSize, 14, 14, br));
        EXPECT_TRUE(Near(s, kSize, 9, 14, bl));
        EXPECT_TRUE(Near(s, kSize, 17, 9, kBlack));
    }

    std::vector<uint8_t> png;
    int32_t index = -1;
    CBackground* set = nullptr;
};

TEST_F(TileDrawTest, ATileShowsItsImageTileForTheFrame) {
    Tile_DrawSingle(set, 1, 0, 8, 8, 0);
    ExpectQuarters(kGreen, kBlue, kRed, kWhite);
}

TEST_F(TileDrawTest, ANegativeFrameIsHeldAtTheFirst) {
    Tile_DrawSingle(set, 1, -1, 8, 8, 0);
    ExpectQuarters(kGreen, kBlue, kRed, kWhite);
}

TEST_F(TileDrawTest, MirroredAndTurnedTilesMoveTheirCorners) {
    Tile_DrawSingle(set, 1 | kTileMirror | kTileRotate, 0, 8, 8, 0);
    ExpectQuarters(kRed, kBlue, kGreen, kWhite);
    GR_D3D_Clear(kBlack, 0, 7, 1);
    Tile_DrawSingle(set, 1 | kTileFlip, 0, 8, 8, 0);
    ExpectQuarters(kWhite, kRed, kBlue, kGreen);
}

// A page entry whose frame is larger than its cropped area is drawn tile by
// tile through the general drawer, to the same pixels.
TEST_F(TileDrawTest, TrimmedImagesDrawTheSameCorners) {
    auto* entry = const_cast<ZKTPageEntry*>(set->GetPageEntry());
    ASSERT_NE(entry, nullptr);
    entry->originalWidth = 20;
    TilesetTexture g;
    ASSERT_TRUE(Tileset_TextureGeometry(set, &g));
    ASSERT_FALSE(g.untrimmed);
    Tile_DrawSingle(set, 1, 0, 8, 8, 0);
    ExpectQuarters(kGreen, kBlue, kRed, kWhite);
    struct Case {
        uint32_t flags;
        uint32_t tl, tr, br, bl;
    } cases[] = {
        {kTileMirror | kTileRotate, kRed, kBlue, kGreen, kWhite},
        {kTileFlip, kWhite, kRed, kBlue, kGreen},
        {kTileRotate, kWhite, kGreen, kBlue, kRed},
        {kTileMirror | kTileFlip | kTileRotate, kBlue, kRed, kWhite, kGreen},
    };
    for (const Case& c : cases) {
        GR_D3D_Clear(kBlack, 0, 7, 1);
        Tile_DrawSingle(set, 1 | c.flags, 0, 8, 8, 0);
        SCOPED_TRACE(c.flags);
        ExpectQuarters(c.tl, c.tr, c.br, c.bl);
        entry->originalWidth = 16;
        GR_D3D_Clear(kBlack, 0, 7, 1);
        Tile_DrawSingle(set, 1 | c.flags, 0, 8, 8, 0);
        ExpectQuarters(c.tl, c.tr, c.br, c.bl);
        entry->originalWidth = 20;
    }
}

// A tile that is not square, drawn on its own and turned, stands in its
// cell's corner turned: here 8 x 4 (the top of image tile 1, green then
// blue) becomes 4 x 8, green above blue.
TEST_F(TileDrawTest, ATurnedTileThatIsNotSquareStandsTurnedInItsCorner) {
    auto* entry = const_cast<ZKTPageEntry*>(set->GetPageEntry());
    ASSERT_NE(entry, nullptr);
    entry->originalWidth = 20;
    set->m_tileHeight = 4;
    Tile_DrawSingle(set, 1 | kTileRotate, 0, 8, 8, 0);
    const std::vector<uint8_t> s = Screen();
    EXPECT_TRUE(Near(s, kSize, 9, 9, kGreen));
    EXPECT_TRUE(Near(s, kSize, 9, 14, kBlue));
    EXPECT_TRUE(Near(s, kSize, 14, 10, kBlack));
}

TEST_F(TileDrawTest, EmptyFramesIndicesAndMaskedTilesDrawNothing) {
    Tile_DrawSingle(set, 1, 1, 8, 8, 0);  // an empty frame entry
    Tile_DrawSingle(set, 0, 0, 8, 8, 0);
    Tile_DrawSingle(set, 2, 0, 8, 8, 0);  // past the tile count
    Tilemap_SetGlobalMask(0x7FF80000);
    Tile_DrawSingle(set, 1, 0, 8, 8, 0);
    ExpectQuarters(kBlack, kBlack, kBlack, kBlack);
}

}  // namespace
