// Sprites and backgrounds made from the back buffer and from surfaces, drawn
// off-screen: the rectangle clipped to the screen, the part of a surface
// rectangle outside the surface grabbed as transparent black (an empty or
// oversized rectangle refused before anything is read back), and the grabbed
// pixels in the new frames.
#include <gtest/gtest.h>

#include "engine/builtins/resource/resource_builtins.h"
#include "engine/data/background.h"
#include "engine/data/game_header.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/viewport.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/common/graphics_fixture.h"

namespace {

class ResourceGrabTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        Header_SetDataGeneration(800);
        FreeBuiltinFunctions();
        InitResourceFunctions();
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        PixelTest::TearDown();
    }
    // The new sprite's size and its first pixel as a 0xAARRGGBB word; "empty"
    // without frames.
    static std::string Frame(const RValue& index) {
        const CSprite* s = Sprite_Data(static_cast<int32_t>(index.val));
        if (!s) return "none";
        if (s->GetCount() == 0 || s->m_bitmaps.empty()) return "empty";
        char text[64];
        std::snprintf(text, sizeof text, "%dx%d %08X", s->m_width, s->m_height,
                      s->m_bitmaps[0]->GetData()[0]);
        return text;
    }
    // The first frame's pixels, row by row: 'g' green, '.' transparent
    // black, '?' anything else.
    static std::string Pixels(const RValue& index) {
        const CSprite* s = Sprite_Data(static_cast<int32_t>(index.val));
        if (!s || s->m_bitmaps.empty()) return "none";
        const uint32_t* p = s->m_bitmaps[0]->GetData();
        std::string text;
        for (int32_t y = 0; y < s->m_height; ++y) {
            if (y > 0) text += '/';
            for (int32_t x = 0; x < s->m_width; ++x) {
                const uint32_t c = p[y * s->m_width + x];
                text += c == 0xFF00FF00u ? 'g' : c == 0 ? '.' : '?';
            }
        }
        return text;
    }
};

TEST_F(ResourceGrabTest, ScreenRectanglesAreClippedToTheScreen) {
    GR_D3D_Clear(0xFF0000FF, 0, 7, 1);  // red, as 0xAABBGGRR
    struct Row {
        std::vector<RValue> rect;
        const char* frame;
    } rows[] = {
        // Moved to the screen's edge with the size kept.
        {{N(-4), N(-4), N(12), N(10)}, "12x10 FFFF0000"},
        {{N(-10), N(0), N(12), N(10)}, "12x10 FFFF0000"},
        {{N(-10), N(0), N(100), N(10)}, "64x10 FFFF0000"},
        {{N(60), N(62), N(100), N(100)}, "4x2 FFFF0000"},
        {{N(64), N(0), N(8), N(8)}, "empty"},
        {{N(0), N(0), N(-8), N(8)}, "empty"},
        {{N(-2000000000), N(0), N(2000000000), N(2000000000)}, "64x64 FFFF0000"},
        {{N(2000000000), N(0), N(2000000000), N(8)}, "empty"},
    };
    for (const Row& r : rows) {
        std::vector<RValue> args = r.rect;
        args.insert(args.end(), {N(0), N(0), N(0), N(0)});
        EXPECT_EQ(Frame(CallBuiltin("sprite_create_from_screen", args)), r.frame)
            << ResultText(r.rect[0]);
    }
    // The visible area, not the window, bounds the grab.
    GR_D3D_Set_View_Area(0, 0, 32, 16, 0);
    EXPECT_EQ(Frame(CallBuiltin("sprite_create_from_screen",
                                {N(-10), N(4), N(40), N(40), N(0), N(0), N(0), N(0)})),
              "32x12 FFFF0000");
}

TEST_F(ResourceGrabTest, WhatLiesOutsideTheSurfaceIsGrabbedAsTransparentBlack) {
    const int32_t surface = GR_Surface_Create(8, 4, -1);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_Set_Target(0, surface));
    GR_D3D_Clear(0xFF00FF00, 0, 7, 1);  // green
    ASSERT_TRUE(GR_Surface_Reset_Target());
    struct Row {
        std::vector<RValue> rect;
        const char* pixels;
    } rows[] = {
        {{N(2), N(1), N(4), N(2)}, "gggg/gggg"},
        {{N(0), N(0), N(8), N(4)}, "gggggggg/gggggggg/gggggggg/gggggggg"},
        {{N(-2), N(0), N(4), N(4)}, "..gg/..gg/..gg/..gg"},
        {{N(6), N(0), N(4), N(1)}, "gg.."},
        {{N(1), N(-1), N(2), N(3)}, "../gg/gg"},
        {{N(7), N(3), N(2), N(2)}, "g./.."},
        {{N(20), N(20), N(2), N(1)}, ".."},
        {{N(0), N(0), N(0), N(4)}, "none"},
        {{N(0), N(0), N(2), N(-1)}, "none"},
        // A block over 2^26 pixels is never allocated.
        {{N(0), N(0), N(8193), N(8192)}, "none"},
        {{N(0), N(0), N(2000000000), N(2000000000)}, "none"},
    };
    for (const Row& r : rows) {
        std::vector<RValue> args = {N(surface)};
        args.insert(args.end(), r.rect.begin(), r.rect.end());
        args.insert(args.end(), {N(0), N(0), N(0), N(0)});
        EXPECT_EQ(Pixels(CallBuiltin("sprite_create_from_surface", args)), r.pixels)
            << ResultText(r.rect[0]) << "," << ResultText(r.rect[1]) << ","
            << ResultText(r.rect[2]) << "," << ResultText(r.rect[3]);
    }
    // A frame appended from the surface is rescaled to the sprite's size.
    const RValue made = CallBuiltin("sprite_create_from_surface",
                                    {N(surface), N(0), N(0), N(2), N(2), N(0), N(0), N(0), N(0)});
    CallBuiltin("sprite_add_from_surface", {made, N(surface), N(0), N(0), N(8), N(4), N(0), N(0)});
    const CSprite* s = Sprite_Data(static_cast<int32_t>(made.val));
    ASSERT_EQ(s->GetCount(), 2);
    EXPECT_EQ(s->m_bitmaps[1]->GetWidth(), 2);

    const RValue back = CallBuiltin("background_create_from_surface",
                                    {N(surface), N(1), N(1), N(3), N(2), N(0), N(0)});
    const CBackground* b = Background_Data(static_cast<int32_t>(back.val));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 3);
    EXPECT_EQ(b->GetBitmap()->GetData()[0], 0xFF00FF00u);
    // Backgrounds take the outside part as transparent black too.
    const RValue edge = CallBuiltin("background_create_from_surface",
                                    {N(surface), N(6), N(0), N(4), N(1), N(0), N(0)});
    const CBackground* e = Background_Data(static_cast<int32_t>(edge.val));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->GetWidth(), 4);
    EXPECT_EQ(e->GetBitmap()->GetData()[1], 0xFF00FF00u);
    EXPECT_EQ(e->GetBitmap()->GetData()[2], 0u);
    GR_Surface_Free(surface, true);
}

}  // namespace
