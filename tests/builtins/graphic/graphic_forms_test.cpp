// The Graphic family's typed forms: the frame a negative sub-image stands
// for, what reaches the batch from draw_sprite, draw_sprite_ext and draw_self,
// the report for a sprite that does not exist, the text state and
// make_colour_rgb.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/builtins/common/typed_forms.h"
#include "engine/data/font.h"
#include "engine/data/sprite_table.h"
#include "engine/data/text_draw.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/room/room_draw.h"
#include "engine/runtime/instance.h"
#include "tests/common/loader_fixture.h"

namespace {

// A sprite of three 8 x 8 frames whose page entries lie one pixel further
// right each, so a drawn quad's left edge tells its frame.
class GraphicFormsTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        GR_Batch_Reset();
        Viewport.cull = {0, 0, 100, 100};
        const int16_t page = static_cast<int16_t>(GR_Texture_Create(32, 8, false, 0, 4));
        for (int16_t k = 0; k < 3; ++k)
            frames[k] = ZKTPageEntry{static_cast<int16_t>(8 * k), 0, 8, 8, k, 0, 8, 8, 8, 8, page};
        index = Sprite_AddNew();
        CSprite* sprite = Sprite_Data(index);
        sprite->m_numb = 3;
        sprite->m_width = sprite->m_height = 8;
        sprite->m_boundingRadius = 12;
        sprite->m_ppTPE = {&frames[0], &frames[1], &frames[2]};
    }
    void TearDown() override {
        GR_Batch_Reset();
        GR_Texture_FreeAll();
        GR_Text_Free();
        Viewport = CViewport{};
        LoaderTest::TearDown();
    }
    size_t Quads() const { return static_cast<size_t>(Batch.count / 6); }
    const Vertex24& Corner(size_t quad, int corner) const {
        return reinterpret_cast<const Vertex24*>(Batch.store.data())[quad * 6 + corner];
    }
    // The frame of the last quad drawn at x = 40 without scale or turn.
    int LastFrame() const { return static_cast<int>(std::lround(Corner(Quads() - 1, 0).x - 40)); }

    ZKTPageEntry frames[3]{};
    int32_t index = -1;
    CInstance instance{40, 40, 100001, -1, false};
};

TEST_F(GraphicFormsTest, ANegativeSubImageIsTheInstancesFrameTruncated) {
    struct Case {
        float imageIndex;
        int32_t subimg;
        int frame;
    } cases[] = {
        {2.7f, -1, 2},   // the instance's frame
        {0.0f, 7, 1},    // modulo the frame count
        {-0.5f, -1, 0},  // toward zero: frame 0, not -1 (2)
        {-1.5f, -3, 2},  // -1 wraps to the last frame
        {1.0f, -4, 1},   // any negative sub-image
    };
    for (const Case& c : cases) {
        instance.i_imageindex = c.imageIndex;
        draw_sprite_direct(&instance, index, c.subimg, 40, 40);
        ASSERT_GT(Quads(), 0u);
        EXPECT_EQ(LastFrame(), c.frame) << c.imageIndex << " " << c.subimg;
        draw_sprite_ext_direct(&instance, index, c.subimg, 40, 40, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(LastFrame(), c.frame) << c.imageIndex << " " << c.subimg << " (ext)";
    }
    // Without an instance a negative sub-image stays as given.
    draw_sprite_direct(nullptr, index, -1, 40, 40);
    EXPECT_EQ(LastFrame(), 2);
    EXPECT_EQ(Errors(), "");
}

TEST_F(GraphicFormsTest, SpriteFormsPutTheOriginAtThePositionWithTheirColours) {
    CSprite* sprite = Sprite_Data(index);
    sprite->m_xorigin = sprite->m_yorigin = 4;
    GR_Draw_Set_Alpha(0.5f);
    draw_sprite_direct(nullptr, index, 0, 40, 40);
    ASSERT_EQ(Quads(), 1u);
    EXPECT_FLOAT_EQ(Corner(0, 0).x, 36);
    EXPECT_FLOAT_EQ(Corner(0, 0).y, 36);
    // White at the draw alpha.
    EXPECT_EQ(Corner(0, 0).colour, 0x7FFFFFFFu);

    // Scaled by 2 about the origin, in its own colour and alpha.
    draw_sprite_ext_direct(nullptr, index, 0, 40, 40, 2, 2, 0, 0x00FF00, 1);
    ASSERT_EQ(Quads(), 2u);
    EXPECT_FLOAT_EQ(Corner(1, 0).x, 32);
    EXPECT_FLOAT_EQ(Corner(1, 0).y, 32);
    EXPECT_EQ(Corner(1, 0).colour, 0xFF00FF00u);
    GR_Draw_Set_Alpha(1.0f);
}

TEST_F(GraphicFormsTest, DrawSelfDrawsTheInstanceAsItStands) {
    instance.i_spriteindex = index;
    instance.i_imageindex = 1.9f;
    instance.i_imagescalex = 2;
    instance.i_imageblend = 0x0000FF;
    instance.i_imagealpha = 1;
    CInstance* const drawing = RoomDraw.drawnInstance;
    draw_self_direct(&instance);
    ASSERT_EQ(Quads(), 1u);
    // Frame 1 (floor of 1.9) scaled by 2: its page entry's offset doubles.
    EXPECT_FLOAT_EQ(Corner(0, 0).x, 42);
    EXPECT_EQ(Corner(0, 0).colour, 0xFF0000FFu);
    EXPECT_EQ(RoomDraw.drawnInstance, drawing);
    // Its own frame is floored, as the registered built-in does: -0.5 is
    // frame -1, the last one.
    instance.i_imageindex = -0.5f;
    draw_self_direct(&instance);
    ASSERT_EQ(Quads(), 2u);
    EXPECT_FLOAT_EQ(Corner(1, 0).x, 44);
    EXPECT_EQ(Errors(), "");
}

TEST_F(GraphicFormsTest, ASpriteThatDoesNotExistIsReportedAndNothingIsDrawn) {
    instance.i_spriteindex = -1;
    draw_self_direct(&instance);
    EXPECT_TRUE(Raised("Trying to draw non-existing sprite."));
    draw_sprite_direct(&instance, 99, 0, 40, 40);
    EXPECT_TRUE(Raised("Trying to draw non-existing sprite."));
    draw_sprite_ext_direct(&instance, -1, 0, 40, 40, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(Raised("Trying to draw non-existing sprite."));
    EXPECT_EQ(Quads(), 0u);
}

TEST_F(GraphicFormsTest, TextStateKeepsKnownFontsAndAlignmentsOnly) {
    struct Align {
        int32_t value, kept;
    } aligns[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {5, 0}, {-1, 0}};
    for (const Align& a : aligns) {
        draw_set_halign_direct(a.value);
        EXPECT_EQ(TextState.halign, a.kept) << a.value;
        draw_set_valign_direct(a.value);
        EXPECT_EQ(TextState.valign, a.kept) << a.value;
    }
    const int32_t font = Font_AddSprite(index, 32, false, 0);
    ASSERT_TRUE(Font_Exists(font));
    draw_set_font_direct(font);
    EXPECT_EQ(TextState.font, font);
    // A font that does not exist selects the built-in one, which is made.
    draw_set_font_direct(font + 1);
    EXPECT_EQ(TextState.font, -1);
    EXPECT_NE(TextState.builtinFont, nullptr);
    draw_set_font_direct(font);
    draw_set_font_direct(-1);
    EXPECT_EQ(TextState.font, -1);
}

TEST(GraphicFormsColour, RedGreenAndBlueSpillIntoTheirNeighbours) {
    struct Case {
        int32_t r, g, b, colour;
    } cases[] = {
        {255, 0, 0, 255},          {0, 255, 0, 65280}, {0, 0, 255, 16711680},
        {255, 255, 255, 16777215}, {256, 0, 0, 256},   {0, 256, 0, 65536},
        {0, 0, 256, 16777216},     {-1, 0, 0, -1},     {0, 0, -1, -65536},
        {0, 0, 32768, INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(make_colour_rgb_direct(c.r, c.g, c.b), c.colour)
            << c.r << "," << c.g << "," << c.b;
}

}  // namespace
