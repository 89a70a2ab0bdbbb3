// Sprites and backgrounds made from the back buffer and from surfaces, drawn
// off-screen: the rectangle clipped to the screen, a surface rectangle that
// is empty or leaves the surface refused before anything is read back, and
// the grabbed pixels in the new frames.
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

TEST_F(ResourceGrabTest, SurfaceRectanglesMustLieInsideTheSurface) {
    const int32_t surface = GR_Surface_Create(8, 4, -1);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_Set_Target(0, surface));
    GR_D3D_Clear(0xFF00FF00, 0, 7, 1);  // green
    ASSERT_TRUE(GR_Surface_Reset_Target());
    struct Row {
        std::vector<RValue> rect;
        const char* frame;
    } rows[] = {
        {{N(2), N(1), N(4), N(2)}, "4x2 FF00FF00"},
        {{N(0), N(0), N(8), N(4)}, "8x4 FF00FF00"},
        {{N(-2), N(0), N(4), N(4)}, "empty"},
        {{N(6), N(0), N(4), N(1)}, "empty"},
        {{N(0), N(0), N(0), N(4)}, "empty"},
        {{N(0), N(0), N(2000000000), N(2000000000)}, "empty"},
    };
    for (const Row& r : rows) {
        std::vector<RValue> args = {N(surface)};
        args.insert(args.end(), r.rect.begin(), r.rect.end());
        args.insert(args.end(), {N(0), N(0), N(0), N(0)});
        EXPECT_EQ(Frame(CallBuiltin("sprite_create_from_surface", args)), r.frame)
            << ResultText(r.rect[0]) << "," << ResultText(r.rect[2]);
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
    GR_Surface_Free(surface, true);
}

}  // namespace
