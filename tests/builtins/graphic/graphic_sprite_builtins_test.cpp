// Sprite and background drawing built-ins drawn off-screen: the frame a
// sub-image selects, scale, rotation, blend and alpha of draw_sprite_ext,
// stretched, part and tiled draws, backgrounds, and the reports for what
// cannot be drawn.
#include <gtest/gtest.h>

#include <vector>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/background.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "tests/common/builtin_call.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

class SpriteBuiltins : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        FreeBuiltinFunctions();
        InitGraphicFunctions();
        GR_Texture_Set_Interpolation(false);
        GR_D3D_Clear(kBlack, 0, 7, 1.0f);
        room.m_width = room.m_height = kSize;
        RunRooms.current = &room;
    }
    void TearDown() override {
        RunRooms.current = nullptr;
        DrawColour = CDrawColour();
        FreeBuiltinFunctions();
        PixelTest::TearDown();
    }
    // A sprite of three 8 x 8 frames: red, green, blue.
    static int32_t Frames() {
        std::vector<uint32_t> strip;
        for (int y = 0; y < 8; ++y)
            for (uint32_t c : {kRed, kGreen, kBlue})
                for (int x = 0; x < 8; ++x) strip.push_back(c);
        const int32_t index = Sprite_AddNew();
        const std::vector<uint8_t> rgba = RgbaOf(strip);
        EXPECT_TRUE(Sprite_Data(index)->LoadFromPixels(rgba.data(), 24, 8, 3, false, false, false,
                                                       0, 0, true));
        return index;
    }
    // One w x h frame of one colour with the origin given.
    static int32_t Solid(int32_t w, int32_t h, uint32_t colour, int32_t xo = 0, int32_t yo = 0) {
        const std::vector<uint8_t> rgba =
            RgbaOf(std::vector<uint32_t>(static_cast<size_t>(w) * h, colour));
        const int32_t index = Sprite_AddNew();
        EXPECT_TRUE(Sprite_Data(index)->LoadFromPixels(rgba.data(), w, h, 1, false, false, false,
                                                       xo, yo, true));
        return index;
    }
    bool At(int32_t x, int32_t y, uint32_t colour) {
        const std::vector<uint8_t> screen = Screen();
        const ::testing::AssertionResult r = Near(screen, kSize, x, y, colour);
        if (!r) ADD_FAILURE() << r.message();
        return r;
    }

    CRoom room;
};

TEST_F(SpriteBuiltins, ANegativeSubImageIsTheCallersFrameFlooredAndFramesWrap) {
    const int32_t s = Frames();
    CInstance self{0, 0, 100001, -1, false};
    self.i_imageindex = 2.7f;
    CallBuiltinAs(&self, &self, "draw_sprite", {N(s), N(-1), N(0), N(0)});
    CallBuiltinAs(&self, &self, "draw_sprite", {N(s), N(7), N(16), N(0)});
    self.i_imageindex = 1.2f;
    CallBuiltinAs(&self, &self, "draw_sprite", {N(s), N(-3), N(32), N(0)});
    // Floored, not truncated: -0.5 is frame -1, the last.
    self.i_imageindex = -0.5f;
    CallBuiltinAs(&self, &self, "draw_sprite", {N(s), N(-1), N(48), N(0)});
    EXPECT_TRUE(At(4, 4, kBlue));
    EXPECT_TRUE(At(20, 4, kGreen));
    EXPECT_TRUE(At(36, 4, kGreen));
    EXPECT_TRUE(At(52, 4, kBlue));
    // draw_sprite_pos takes -1 as it stands, the last frame, whatever the
    // caller's image index.
    self.i_imageindex = 0;
    CallBuiltinAs(&self, &self, "draw_sprite_pos",
                  {N(s), N(-1), N(0), N(16), N(8), N(16), N(8), N(24), N(0), N(24), N(1)});
    EXPECT_TRUE(At(4, 20, kBlue));
    EXPECT_EQ(Errors(), "");
}

TEST_F(SpriteBuiltins, ExtScalesTurnsTintsAndFadesAboutTheOrigin) {
    const int32_t s = Solid(8, 4, kWhite);
    // Turned 90 degrees counter-clockwise about (20, 40) and scaled by 2 x 1:
    // the 16 x 4 strip now runs upward from the pivot, 4 wide to its right.
    CallBuiltin("draw_sprite_ext",
                {N(s), N(0), N(20), N(40), N(2), N(1), N(90), N(0x0000FF), N(0.5)});
    // Half of red over black; the alpha channel blends as well.
    EXPECT_TRUE(At(21, 30, 0xBF00007Fu));
    EXPECT_TRUE(At(21, 25, 0xBF00007Fu));
    EXPECT_TRUE(At(21, 41, kBlack));
    EXPECT_TRUE(At(25, 30, kBlack));
    EXPECT_TRUE(At(18, 30, kBlack));
    // White at alpha 1 looks like the plain draw.
    CallBuiltin("draw_sprite_ext", {N(s), N(0), N(40), N(10), N(1), N(1), N(0), N(0xFFFFFF), N(1)});
    EXPECT_TRUE(At(41, 11, kWhite));
}

TEST_F(SpriteBuiltins, StretchedIgnoresTheOriginAndAZeroSizeDrawsNothing) {
    const int32_t s = Solid(8, 8, kGreen, 4, 4);
    CallBuiltin("draw_sprite_stretched", {N(s), N(0), N(10), N(10), N(20), N(6)});
    EXPECT_TRUE(At(10, 10, kGreen));
    EXPECT_TRUE(At(29, 15, kGreen));
    EXPECT_TRUE(At(30, 15, kBlack));
    EXPECT_TRUE(At(9, 9, kBlack));
    // draw_sprite puts the origin (the centre) at the position.
    CallBuiltin("draw_sprite", {N(s), N(0), N(50), N(50)});
    EXPECT_TRUE(At(46, 46, kGreen));
    EXPECT_TRUE(At(45, 45, kBlack));
    CallBuiltin("draw_sprite_stretched_ext",
                {N(s), N(0), N(40), N(20), N(0), N(10), N(0xFF), N(1)});
    EXPECT_TRUE(At(40, 22, kBlack));
    // The plain form draws at the draw alpha.
    GR_Draw_Set_Alpha(0.5f);
    CallBuiltin("draw_sprite_stretched", {N(s), N(0), N(0), N(40), N(8), N(8)});
    GR_Draw_Set_Alpha(1.0f);
    EXPECT_TRUE(At(4, 44, 0xBF007F00u));
    EXPECT_EQ(Errors(), "");
}

TEST_F(SpriteBuiltins, PartCutsTheFrameAndTiledCoversTheRoom) {
    const int32_t s = Frames();
    // Rows 2..5 of frame 1's left half, scaled by 2.
    CallBuiltin("draw_sprite_part_ext",
                {N(s), N(1), N(0), N(2), N(4), N(4), N(10), N(10), N(2), N(2), N(0xFFFFFF), N(1)});
    EXPECT_TRUE(At(10, 10, kGreen));
    EXPECT_TRUE(At(17, 17, kGreen));
    EXPECT_TRUE(At(18, 17, kBlack));
    // Tiled from (4, 4) in steps of 8: the whole room, the left edge included.
    GR_D3D_Clear(kBlack, 0, 7, 1.0f);
    CallBuiltin("draw_sprite_tiled", {N(s), N(2), N(4), N(4)});
    EXPECT_TRUE(At(0, 0, kBlue));
    EXPECT_TRUE(At(63, 63, kBlue));
    // A negative scale draws nothing.
    GR_D3D_Clear(kBlack, 0, 7, 1.0f);
    CallBuiltin("draw_sprite_tiled_ext", {N(s), N(0), N(0), N(0), N(-1), N(1), N(0xFFFFFF), N(1)});
    EXPECT_TRUE(At(10, 10, kBlack));
}

TEST_F(SpriteBuiltins, GeneralGivesEachCornerItsColour) {
    const int32_t s = Solid(8, 8, kWhite);
    CallBuiltin("draw_sprite_general",
                {N(s), N(0), N(0), N(0), N(8), N(8), N(0), N(0), N(4), N(4), N(0), N(0x0000FF),
                 N(0x0000FF), N(0xFF0000), N(0xFF0000), N(1)});
    // Red along the top edge, blue along the bottom, mixed between.
    const std::vector<uint8_t> screen = Screen();
    const uint8_t* top = screen.data() + (0 * kSize + 16) * 4;
    const uint8_t* bottom = screen.data() + (31 * kSize + 16) * 4;
    const uint8_t* middle = screen.data() + (16 * kSize + 16) * 4;
    EXPECT_GT(top[0], 240);
    EXPECT_LT(top[2], 16);
    EXPECT_GT(bottom[2], 240);
    EXPECT_LT(bottom[0], 16);
    EXPECT_NEAR(middle[0], 127, 12);
    EXPECT_NEAR(middle[2], 127, 12);
    EXPECT_TRUE(At(32, 16, kBlack));
}

TEST_F(SpriteBuiltins, LegacyBackgroundsDrawFromTheirTopLeft) {
    const int32_t b = Background_AddNew();
    Background_Data(b)->CreateColour(16, 16, kYellow, true);
    CallBuiltin("draw_background", {N(b), N(8), N(8)});
    EXPECT_TRUE(At(8, 8, kYellow));
    EXPECT_TRUE(At(23, 23, kYellow));
    EXPECT_TRUE(At(24, 24, kBlack));
    GR_D3D_Clear(kBlack, 0, 7, 1.0f);
    CallBuiltin("draw_background_stretched_ext",
                {N(b), N(0), N(0), N(4), N(40), N(0x00FF00), N(1)});
    EXPECT_TRUE(At(3, 39, kGreen));
    EXPECT_TRUE(At(4, 39, kBlack));
    GR_D3D_Clear(kBlack, 0, 7, 1.0f);
    CallBuiltin("draw_background_tiled", {N(b), N(-3), N(5)});
    EXPECT_TRUE(At(0, 0, kYellow));
    EXPECT_TRUE(At(63, 63, kYellow));
    EXPECT_EQ(Errors(), "");
}

// The ext and part forms take each of their own scales and alpha.
TEST_F(SpriteBuiltins, ExtAndPartFormsTakeTheirOwnScalesAndAlpha) {
    const int32_t s = Frames();
    const int32_t b = Background_AddNew();
    Background_Data(b)->CreateColour(16, 16, kYellow, true);
    // 4 x 4 cut out, 1 across and 3 down: 4 wide, 12 high.
    CallBuiltin("draw_sprite_part_ext",
                {N(s), N(1), N(0), N(0), N(4), N(4), N(10), N(40), N(1), N(3), N(0xFFFFFF), N(1)});
    EXPECT_TRUE(At(13, 51, kGreen));
    EXPECT_TRUE(At(14, 45, kBlack));
    EXPECT_TRUE(At(10, 52, kBlack));
    CallBuiltin("draw_background_part_ext",
                {N(b), N(0), N(0), N(4), N(4), N(30), N(40), N(1), N(3), N(0xFFFFFF), N(1)});
    EXPECT_TRUE(At(33, 51, kYellow));
    EXPECT_TRUE(At(34, 45, kBlack));
    EXPECT_TRUE(At(30, 52, kBlack));
    CallBuiltin("draw_background_ext",
                {N(b), N(48), N(0), N(1), N(1), N(0), N(0xFFFFFF), N(0.5)});
    EXPECT_TRUE(At(55, 5, 0xBF007F7Fu));
    EXPECT_EQ(Errors(), "");
}

// In the layer format a background argument names a sprite: its first frame
// is drawn about the sprite's origin.
TEST_F(SpriteBuiltins, LayerFormatBackgroundsAreTheFirstFrameOfTheSprite) {
    const int32_t frames = Frames();
    const int32_t centred = Solid(8, 8, kGreen, 4, 4);
    Header_SetSecondGeneration(true);
    CallBuiltin("draw_background", {N(frames), N(8), N(8)});
    CallBuiltin("draw_background", {N(centred), N(40), N(40)});
    Header_SetSecondGeneration(false);
    EXPECT_TRUE(At(8, 8, kRed));
    EXPECT_TRUE(At(15, 15, kRed));
    EXPECT_TRUE(At(36, 36, kGreen));
    EXPECT_TRUE(At(43, 43, kGreen));
    EXPECT_TRUE(At(35, 35, kBlack));
    EXPECT_TRUE(At(44, 44, kBlack));
    EXPECT_EQ(Errors(), "");
}

TEST_F(SpriteBuiltins, WhatCannotBeDrawnIsReported) {
    const int32_t s = Solid(8, 8, kWhite);
    struct Row {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    };
    const Row rows[] = {
        {"draw_sprite", {N(999), N(0), N(0), N(0)}, "Trying to draw non-existing sprite."},
        {"draw_sprite_stretched",
         {N(-1), N(0), N(0), N(0), N(4), N(4)},
         "Trying to draw non-existing sprite."},
        {"draw_background", {N(999), N(0), N(0)}, "Trying to draw non-existing background."},
        {"draw_self", {}, "Trying to draw non-existing sprite."},
    };
    CInstance self{0, 0, 100001, -1, false};
    for (const Row& r : rows) {
        CallBuiltinAs(&self, &self, r.name, r.args);
        EXPECT_TRUE(Raised(r.message)) << r.name;
    }
    Sprite_Data(s)->m_kind = SPRITE_KIND_SKELETON;
    CallBuiltin("draw_sprite_part", {N(s), N(0), N(0), N(0), N(4), N(4), N(0), N(0)});
    EXPECT_TRUE(Raised("draw_sprite_part: not supported for skeleton based sprites"));
    Sprite_Data(s)->m_kind = SPRITE_KIND_VECTOR;
    CallBuiltin("draw_sprite_general", {N(s), N(0), N(0), N(0), N(4), N(4), N(0), N(0), N(1), N(1),
                                        N(0), N(0), N(0), N(0), N(0), N(1)});
    EXPECT_TRUE(Raised("draw_sprite_general: not supported for vector sprites"));
    Sprite_Data(s)->m_kind = SPRITE_KIND_BITMAP;
    EXPECT_TRUE(At(2, 2, kBlack));
    // collision_shape answers a boolean value; of a sprite that does not
    // exist, nothing.
    const RValue hit = CallBuiltin("collision_shape",
                                   {N(s), N(0), N(0), N(0), N(0), N(1), N(1), N(0), N(0)});
    EXPECT_EQ(hit.Kind(), VALUE_BOOL);
    EXPECT_EQ(hit.val, 0.0);
    const RValue none = CallBuiltin("collision_shape",
                                    {N(999), N(0), N(0), N(0), N(0), N(1), N(1), N(0), N(0)});
    EXPECT_EQ(none.Kind(), VALUE_UNDEFINED);
}

}  // namespace
