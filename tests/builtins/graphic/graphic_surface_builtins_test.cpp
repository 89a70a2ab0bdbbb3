// Surface built-ins drawn off-screen: creation and its refused sizes, the
// target stack's depth, pixels read back, copies that replace alpha, the
// application surface's deferred resize, drawing a surface, saving a
// clipped rectangle into the save area, and a display reset freeing them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/graphics/gl_caps.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/texture_values.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "tests/common/builtin_call.h"
#include "tests/common/file_areas.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

// Runs the surface built-ins by name against a real off-screen device and checks them through
// returned values, raised messages, pixels read back and the engine's own tables. Tests fill a
// surface by making it the target, clearing it and popping it again, then read it with the
// getpixel built-ins or draw it to the screen and sample that. Surfaces, TextureTable and RunRooms
// are globals shared by the tests, so each test starts from a reset surface table and teardown
// undoes what a test left. Built-ins must be registered before the first call by name, which is
// why setup does it ahead of everything but the base fixture.
class SurfaceBuiltins : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        FreeBuiltinFunctions();
        InitGraphicFunctions();
        GR_Surface_Reset();
        // With interpolation on, scaled draws would mix neighbouring texels and the edge samples
        // would no longer be plain colours.
        GR_Texture_Set_Interpolation(false);
        GR_D3D_Clear(kBlack, 0, 7, 1.0f);
    }
    // The order matters: targets still on the stack, for instance after a failed ASSERT, are
    // popped before their surfaces are freed, and the base fixture goes last because this work
    // still needs its device. The depth switch is put back by hand, and the room pointer is
    // cleared because it may point at a room local to the test body.
    void TearDown() override {
        while (Surfaces.length > 0) GR_Surface_Reset_Target();
        GR_Surface_Free_All();
        GR_Surface_Reset();
        TextureTable.surfaceDepth = true;
        RunRooms.current = nullptr;
        FreeBuiltinFunctions();
        PixelTest::TearDown();
    }
    // Gives only the numeric part of the result. A test that must tell an undefined result from a
    // number calls CallBuiltin and looks at Kind() instead.
    static double Call(const char* name, std::vector<RValue> args = {}) {
        return CallBuiltin(name, std::move(args)).val;
    }
    // A new w x h surface cleared to the colour (0xBBGGRR) and alpha.
    static int32_t Filled(int32_t w, int32_t h, uint32_t colour, double alpha) {
        // The target is pushed and popped within the helper, so the stack depth is the same before
        // and after. The colour has red in its low byte: 0x0000FF is red and 0x00FF00 is green.
        const auto id = static_cast<int32_t>(Call("surface_create", {N(w), N(h)}));
        EXPECT_EQ(Call("surface_set_target", {N(id)}), 1);
        CallBuiltin("draw_clear_alpha", {N(colour), N(alpha)});
        EXPECT_EQ(Call("surface_reset_target"), 1);
        return id;
    }
};

TEST_F(SurfaceBuiltins, SizesTheTextureCannotHaveMakeNoSurface) {
    const double id = Call("surface_create", {N(16), N(8)});
    ASSERT_GE(id, 0);
    EXPECT_EQ(Call("surface_exists", {N(id)}), 1);
    EXPECT_EQ(Call("surface_get_width", {N(id)}), 16);
    EXPECT_EQ(Call("surface_get_height", {N(id)}), 8);
    EXPECT_EQ(CallBuiltin("surface_get_texture", {N(id)}).Kind(), VALUE_PTR);

    EXPECT_EQ(Call("surface_create", {N(0), N(8)}), -1);
    EXPECT_TRUE(Raised("Can't create a surface with either a width or height of 0"));
    EXPECT_EQ(Call("surface_create", {N(-4), N(-4)}), -1);
    // One more than the device's own limit, so the row holds whatever that limit is.
    EXPECT_EQ(Call("surface_create", {N(GLCaps.maxTextureSize + 1), N(4)}), -1);
    EXPECT_EQ(Call("surface_create_ext", {N(4), N(4), N(0)}), -1);
    EXPECT_TRUE(Raised("surface_create_ext() not supported"));

    // The texture value goes stale with the surface, even when a new texture
    // takes its handle over.
    const RValue texture = CallBuiltin("surface_get_texture", {N(id)});
    // The handle is noted while the surface lives, to compare with the one the next surface gets.
    const int32_t handle = GR_Surface_Get_Texture(static_cast<int32_t>(id));
    EXPECT_EQ(GR_TextureValue_Resolve(texture.v64).kind, TextureValueKind::Handle);
    EXPECT_EQ(GR_TextureValue_Resolve(texture.v64).handle, handle);
    CallBuiltin("surface_free", {N(id)});
    const double next = Call("surface_create", {N(16), N(8)});
    // Proves that the handle really was reused. Without this the Invalid result below could come
    // merely from an empty slot, not from the value being tied to the freed texture.
    EXPECT_EQ(GR_Surface_Get_Texture(static_cast<int32_t>(next)), handle);
    EXPECT_EQ(GR_TextureValue_Resolve(texture.v64).kind, TextureValueKind::Invalid);
    // The new surface took over the texture handle but not the surface id, so the old id still
    // names nothing.
    EXPECT_EQ(Call("surface_exists", {N(id)}), 0);
    EXPECT_EQ(Call("surface_get_width", {N(id)}), -1);
    EXPECT_EQ(Call("surface_get_texture", {N(id)}), -1);
    CallBuiltin("draw_surface", {N(id), N(0), N(0)});
    EXPECT_TRUE(Raised("Trying to use non-existing surface."));
}

TEST_F(SurfaceBuiltins, OpaqueRedReadsBackAsItsColourAndItsWord) {
    const int32_t id = Filled(4, 4, 0x0000FF, 1);
    EXPECT_EQ(Call("surface_getpixel", {N(id), N(1), N(2)}), 255);
    // 4278190335 is 0xFF0000FF: alpha 255 in the top byte, then blue 0, green 0 and red 255. The
    // plain form above leaves the alpha out and gives 255.
    EXPECT_EQ(Call("surface_getpixel_ext", {N(id), N(1), N(2)}), 4278190335.0);
    // Outside the surface nothing is read.
    EXPECT_EQ(Call("surface_getpixel_ext", {N(id), N(4), N(0)}), 0);
    // Only one surface has been made since the reset, so the next id is free.
    EXPECT_EQ(Call("surface_getpixel", {N(id + 1), N(0), N(0)}), 0);
    EXPECT_TRUE(Raised("Trying to use non-existing surface."));
}

TEST_F(SurfaceBuiltins, TheTargetStackHoldsThirtySixLevels) {
    const double id = Call("surface_create", {N(4), N(4)});
    // The same surface is pushed each time: a level is used per push, not per distinct surface.
    for (int level = 0; level < 36; ++level)
        ASSERT_EQ(Call("surface_set_target", {N(id)}), 1) << level;
    // The 37th push is refused by its return value alone, with no error raised, and it must not
    // take a level: exactly 36 pops succeed below.
    EXPECT_EQ(Call("surface_set_target", {N(id)}), 0);
    EXPECT_FALSE(Error_Occurred());
    for (int level = 0; level < 36; ++level) ASSERT_EQ(Call("surface_reset_target"), 1) << level;
    EXPECT_EQ(Call("surface_reset_target"), 0);
    // The stack is empty again here, so this 0 does not come from a full stack.
    EXPECT_EQ(Call("surface_set_target_ext", {N(4), N(id)}), 0);
}

TEST_F(SurfaceBuiltins, ACopyReplacesTheDestinationsPixelsAlphaIncluded) {
    const int32_t destination = Filled(8, 8, 0x00FF00, 1);
    const int32_t source = Filled(4, 4, 0x0000FF, 0.5);
    // The 4 x 4 source lands on columns and rows 2 to 5, so (3, 3) is inside it and (1, 1) is not.
    CallBuiltin("surface_copy", {N(destination), N(2), N(2), N(source)});
    const double inside = Call("surface_getpixel_ext", {N(destination), N(3), N(3)});
    const auto word = static_cast<uint32_t>(inside);
    // Blending at alpha 0.5 would have left some green in the word. Exactly red, with the source's
    // alpha of about 127.5 in the top byte, shows that the pixel was replaced.
    EXPECT_EQ(word & 0xFFFFFFu, 0x0000FFu);
    EXPECT_NEAR(static_cast<double>(word >> 24), 127.5, 1.0);
    EXPECT_EQ(Call("surface_getpixel_ext", {N(destination), N(1), N(1)}), 0xFF00FF00u);
    // A part: the source's column 0 at the destination's right edge.
    CallBuiltin("surface_copy_part",
                {N(destination), N(7), N(0), N(source), N(0), N(0), N(1), N(1)});
    EXPECT_EQ(Call("surface_getpixel", {N(destination), N(7), N(0)}), 255);
    EXPECT_EQ(Call("surface_getpixel", {N(destination), N(6), N(0)}), 0x00FF00);
    // A refused copy has to leave the target stack balanced too, which the length check below
    // covers.
    CallBuiltin("surface_copy", {N(destination), N(0), N(0), N(source + 10)});
    EXPECT_TRUE(Raised("Trying to use non-existing surface."));
    // The target is back on the window.
    EXPECT_EQ(Surfaces.length, 0);
}

TEST_F(SurfaceBuiltins, TheApplicationSurfaceResizesAtTheNextFrameAndIsNotFreed) {
    const double app = Call("surface_create", {N(32), N(32)});
    // The role is given directly through the global; 32 x 32 is the size that must survive until
    // the pending resize is carried out.
    Surfaces.applicationSurface = static_cast<int32_t>(app);
    Surfaces.applicationWidth = Surfaces.applicationHeight = 32;
    // 8192 is accepted and 8193 is refused below, so the limit itself is still a valid size. The
    // call answers 1 although only the pending fields change and the width read back stays 32.
    EXPECT_EQ(Call("surface_resize", {N(app), N(8192), N(8192)}), 1);
    EXPECT_TRUE(Surfaces.applicationResizePending);
    EXPECT_EQ(Surfaces.applicationPendingWidth, 8192);
    EXPECT_EQ(Call("surface_get_width", {N(app)}), 32);
    for (const auto& size : {std::pair{8193, 10}, std::pair{10, 0}}) {
        EXPECT_TRUE(CallBuiltin("surface_resize", {N(app), N(size.first), N(size.second)}).Kind() ==
                    VALUE_UNDEFINED);
        EXPECT_TRUE(Raised("Invalid surface dimensions"));
    }
    // Freeing the application surface is ignored without harm to it: it still exists afterwards.
    CallBuiltin("surface_free", {N(app)});
    EXPECT_EQ(Call("surface_exists", {N(app)}), 1);
    // Another surface is resized at once.
    const double other = Call("surface_create", {N(4), N(4)});
    EXPECT_EQ(Call("surface_resize", {N(other), N(6), N(5)}), 1);
    EXPECT_EQ(Call("surface_get_width", {N(other)}), 6);
    CallBuiltin("surface_resize", {N(other + 1), N(6), N(5)});
    EXPECT_TRUE(Raised("Surface does not exist"));
    Surfaces.applicationSurface = kApplicationSurfaceNone;
}

// A resize starts the surface again, transparent black, and pops it when it
// is the target; to the size it has, in the texture and framebuffer it has,
// unless its texture is not what a new surface would get.
TEST_F(SurfaceBuiltins, AResizeToTheSizeItHasStartsItAgainInItsOwnTexture) {
    const struct {
        const char* name;
        int32_t width;
        bool depthSwitched;  // the depth switch turned since the creation
        bool sameObjects;
    } cases[] = {
        {"the size it has", 8, false, true},
        {"another size", 9, false, false},
        {"a texture without the depth new ones get", 8, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case turns the switch off, and each case needs its surface created with depth,
        // so the switch is set anew every round.
        TextureTable.surfaceDepth = true;
        const int32_t id = Filled(8, 8, 0x0000FF, 1);
        const int32_t handle = GR_Surface_Get_Texture(id);
        const GLuint framebuffer = GR_Texture_Get(handle)->framebuffer;
        // Turned only after the surface exists. In the third case the texture has depth while a
        // new one would not, so the size matches but the texture cannot be kept.
        TextureTable.surfaceDepth = !c.depthSwitched;
        // Makes the surface the current target, so that the empty stack after the resize shows it
        // was popped.
        ASSERT_EQ(Call("surface_set_target", {N(id)}), 1);
        EXPECT_EQ(Call("surface_resize", {N(id), N(c.width), N(8)}), 1);
        EXPECT_EQ(Surfaces.length, 0);
        EXPECT_EQ(Call("surface_get_width", {N(id)}), c.width);
        // The surface was opaque red, so a word of 0 means that both colour and alpha were
        // cleared, even where the texture was kept.
        EXPECT_EQ(Call("surface_getpixel_ext", {N(id), N(3), N(3)}), 0);
        const int32_t now = GR_Surface_Get_Texture(id);
        // Both the handle and the framebuffer must match, since a rebuilt texture could come back
        // under the same handle.
        EXPECT_EQ(now == handle && GR_Texture_Get(now)->framebuffer == framebuffer, c.sameObjects);
        EXPECT_EQ(GR_Texture_Get(now)->depth, !c.depthSwitched);
        CallBuiltin("surface_free", {N(id)});
    }
}

// Drawn the way up it was drawn into: the surface's top row at the top.
TEST_F(SurfaceBuiltins, ASurfaceIsDrawnTheWayUpItWasDrawnInto) {
    const int32_t id = Filled(8, 8, 0x00FF00, 1);
    ASSERT_EQ(Call("surface_set_target", {N(id)}), 1);
    CallBuiltin("draw_set_colour", {N(0x0000FF)});
    // Paints rows 0 and 1 red over the green, which makes top and bottom distinguishable.
    CallBuiltin("draw_rectangle", {N(0), N(0), N(7), N(1), N(0)});
    CallBuiltin("draw_set_colour", {N(0xFFFFFF)});
    ASSERT_EQ(Call("surface_reset_target"), 1);
    // Reading back is checked apart from drawing, so a flip in one cannot hide a flip in the
    // other. On screen, row 0 lands at y 20 and row 7 at y 27.
    EXPECT_EQ(Call("surface_getpixel", {N(id), N(3), N(0)}), 255);
    EXPECT_EQ(Call("surface_getpixel", {N(id), N(3), N(7)}), 0x00FF00);
    CallBuiltin("draw_surface", {N(id), N(20), N(20)});
    const std::vector<uint8_t> screen = Screen();
    EXPECT_TRUE(Near(screen, kSize, 23, 20, kRed));
    EXPECT_TRUE(Near(screen, kSize, 23, 27, kGreen));
}

TEST_F(SurfaceBuiltins, SurfacesDrawScaledStretchedAndTiled) {
    const int32_t id = Filled(4, 4, 0x0000FF, 1);
    // 4 pixels at scale 2 from 10 cover 10 to 17, so 18 is the first one outside.
    CallBuiltin("draw_surface_ext", {N(id), N(10), N(10), N(2), N(2), N(0), N(0xFFFFFF), N(1)});
    std::vector<uint8_t> screen = Screen();
    EXPECT_TRUE(Near(screen, kSize, 10, 10, kRed));
    EXPECT_TRUE(Near(screen, kSize, 17, 17, kRed));
    EXPECT_TRUE(Near(screen, kSize, 18, 18, kBlack));
    CallBuiltin("draw_surface_stretched", {N(id), N(30), N(0), N(20), N(2)});
    // Screen() returns a copy of the pixels, so it is taken again after each draw.
    screen = Screen();
    // 20 x 2 from (30, 0) ends at column 49 and row 1.
    EXPECT_TRUE(Near(screen, kSize, 49, 1, kRed));
    EXPECT_TRUE(Near(screen, kSize, 49, 2, kBlack));

    // The tiled draw fills the current room, so one as large as the screen is needed. Tiles of 4
    // from 1 also start at -3 and at 61, which cover the corners 0 and 63.
    CRoom room;
    room.m_width = room.m_height = kSize;
    RunRooms.current = &room;
    GR_D3D_Clear(kBlack, 0, 7, 1.0f);
    CallBuiltin("draw_surface_tiled", {N(id), N(1), N(1)});
    screen = Screen();
    EXPECT_TRUE(Near(screen, kSize, 0, 0, kRed));
    EXPECT_TRUE(Near(screen, kSize, 63, 63, kRed));
    // The general form: a colour per corner, turned by 180 degrees about
    // (40, 40), so the part lies up and left of the point.
    GR_D3D_Clear(kBlack, 0, 7, 1.0f);
    CallBuiltin("draw_surface_general",
                {N(id), N(0), N(0), N(4), N(4), N(40), N(40), N(2), N(2), N(180), N(0xFFFFFF),
                 N(0xFFFFFF), N(0xFFFFFF), N(0xFFFFFF), N(1)});
    screen = Screen();
    // The part is 8 x 8 after scaling and reaches from 40 back to 32, so 35 is inside and 41 is on
    // the empty side of the pivot.
    EXPECT_TRUE(Near(screen, kSize, 35, 35, kRed));
    EXPECT_TRUE(Near(screen, kSize, 41, 41, kBlack));
}

TEST_F(SurfaceBuiltins, ASavedPartIsClippedToTheSurfaceAndStaysInTheSaveArea) {
    ScopedFileAreas areas;
    const int32_t id = Filled(8, 6, 0x00FF00, 1);
    // Columns -2 to 47 are cut to 0 to 7 and rows 4 to 53 to 4 and 5, which gives the 8 x 2 image
    // expected below.
    CallBuiltin("surface_save_part", {N(id), S("shots/part.png"), N(-2), N(4), N(50), N(50)});
    std::ifstream in(areas.save.File("shots/part.png"), std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    int32_t w = 0, h = 0;
    ASSERT_NE(PNG_Decode(bytes.data(), bytes.size(), &w, &h, false), nullptr);
    PNG_Free_Decoded();
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 2);
    // Nothing of the surface is inside: no file.
    CallBuiltin("surface_save_part", {N(id), S("none.png"), N(8), N(0), N(4), N(4)});
    EXPECT_FALSE(std::filesystem::exists(areas.save.File("none.png")));
    // A name leaving the save area is refused.
    CallBuiltin("surface_save", {N(id), S("../escaped.png")});
    // Looks in the parent of the save area, where the name would have led.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(areas.save.Path()).parent_path() /
                                         "escaped.png"));
}

TEST_F(SurfaceBuiltins, ADisplayModeChangeFreesEverySurfaceAtOnce) {
    const double id = Call("surface_create", {N(4), N(4)});
    const double width = Call("display_get_width");
    EXPECT_EQ(Call("display_set_size", {N(800), N(600)}), 1);
    // The call answers 1 and frees the surfaces, yet the reported display width does not change to
    // 800.
    EXPECT_EQ(Call("display_get_width"), width);
    EXPECT_EQ(Call("surface_exists", {N(id)}), 0);
}

TEST_F(SurfaceBuiltins, TheDepthSwitchIsForNewSurfaces) {
    EXPECT_EQ(Call("surface_get_depth_disable"), 0);
    CallBuiltin("surface_depth_disable", {N(1)});
    EXPECT_EQ(Call("surface_get_depth_disable"), 1);
    // The built-in's sense is the reverse of the field's: disable 1 is surfaceDepth false.
    EXPECT_FALSE(TextureTable.surfaceDepth);
}

}  // namespace
