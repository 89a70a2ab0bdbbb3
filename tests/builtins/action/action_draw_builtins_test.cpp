// The Action family's drawing actions. Sprites and life images: the quads
// that reach the batch (frame, place, colour and alpha). Shapes, health bars
// and snapshots: drawn on Mesa's off-screen context and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/builtins/action/action_builtins.h"
#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/builtins/interaction/interaction_builtins.h"
#include "engine/data/embedded_images.h"
#include "engine/data/sprite_table.h"
#include "engine/data/text_draw.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/graphics/window_state.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/high_score.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/code.h"
#include "engine/shell/window_delegate.h"
#include "tests/common/batch_capture.h"
#include "tests/common/builtin_call.h"
#include "tests/common/file_areas.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/loader_fixture.h"
#include "tests/common/pixel_colours.h"
#include "tools/writer/data_file.h"
#include "tools/writer/texture_chunks.h"

namespace {

// A sprite of three 8 x 8 frames whose page entries lie one pixel further
// right each, so a drawn quad's left edge tells its frame.
class ActionSpriteDraw : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        FreeBuiltinFunctions();
        InitActionFunctions();
        GR_Batch_Reset();
        Viewport.cull = {0, 0, 200, 200};
        const int16_t page = static_cast<int16_t>(GR_Texture_Create(32, 8, false, 0, 4));
        for (int16_t k = 0; k < 3; ++k)
            frames[k] = ZKTPageEntry{static_cast<int16_t>(8 * k), 0, 8, 8, k, 0, 8, 8, 8, 8, page};
        sprite = Sprite_AddNew();
        CSprite* s = Sprite_Data(sprite);
        s->m_numb = 3;
        s->m_width = s->m_height = 8;
        s->m_boundingRadius = 12;
        s->m_ppTPE = {&frames[0], &frames[1], &frames[2]};
        DrawColour = CDrawColour();
    }
    void TearDown() override {
        SetArgumentRelative(0);
        RunState_Reset();
        GR_Batch_Reset();
        GR_Texture_FreeAll();
        Viewport = CViewport{};
        DrawColour = CDrawColour();
        FreeBuiltinFunctions();
        LoaderTest::TearDown();
    }
    size_t Quads() const { return static_cast<size_t>(Batch.count / 6); }
    const Vertex24& Corner(size_t quad) const {
        return reinterpret_cast<const Vertex24*>(Batch.store.data())[quad * 6];
    }
    // Each quad's top-left corner less its frame's shift, its frame, and its
    // colour word: "x,y frame colour".
    std::string Drawn() const {
        std::string all;
        for (size_t q = 0; q < Quads(); ++q) {
            const Vertex24& v = Corner(q);
            const long frame = std::lround(v.x) % 8;
            char line[64];
            std::snprintf(line, sizeof line, "%s%ld,%ld f%ld %08X", all.empty() ? "" : " ",
                          std::lround(v.x) - frame, std::lround(v.y), frame, v.colour);
            all += line;
        }
        return all;
    }

    ZKTPageEntry frames[3]{};
    int32_t sprite = -1;
    CInstance instance{40, 40, 100001, -1, false};
};

TEST_F(ActionSpriteDraw, ASpriteIsDrawnWhiteAndOpaqueAtTheFrameAskedFor) {
    GR_Draw_Set_Alpha(0.5f);
    instance.i_imageindex = 2.7f;
    CallBuiltinAs(&instance, &instance, "action_draw_sprite", {N(sprite), N(8), N(16), N(-1)});
    CallBuiltinAs(&instance, &instance, "action_draw_sprite", {N(sprite), N(8), N(16), N(1)});
    SetArgumentRelative(1);
    CallBuiltinAs(&instance, &instance, "action_draw_sprite", {N(sprite), N(8), N(16), N(0)});
    EXPECT_EQ(Drawn(), "8,16 f2 FFFFFFFF 8,16 f1 FFFFFFFF 48,56 f0 FFFFFFFF");
    CallBuiltinAs(&instance, &instance, "action_draw_sprite", {N(sprite + 1), N(0), N(0), N(0)});
    EXPECT_TRUE(Raised("Trying to draw a non-existing sprite."));
    EXPECT_EQ(Quads(), 3u);
}

TEST_F(ActionSpriteDraw, LifeImagesAreFrameZeroOncePerLifeOneWidthApart) {
    GR_Draw_Set_Alpha(0.5f);
    struct Case {
        int lives;
        int sprite;
        bool relative;  // the caller stands at (40, 40)
        const char* drawn;
    };
    const Case cases[] = {
        {3, sprite, false, "16,20 f0 FFFFFFFF 24,20 f0 FFFFFFFF 32,20 f0 FFFFFFFF"},
        {2, sprite, true, "56,60 f0 FFFFFFFF 64,60 f0 FFFFFFFF"},
        {0, sprite, false, ""},
        {-2, sprite, false, ""},
        {2, sprite + 5, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lives);
        GR_Batch_Reset();
        RunState.lives = c.lives;
        SetArgumentRelative(c.relative ? 1 : 0);
        CallBuiltinAs(&instance, &instance, "action_draw_life_images", {N(16), N(20), N(c.sprite)});
        SetArgumentRelative(0);
        EXPECT_EQ(Drawn(), c.drawn);
    }
    EXPECT_FALSE(Error_Occurred());
}

// 64 x 64 off-screen, cleared to grey, drawing in white.
class ActionPixels : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        FreeBuiltinFunctions();
        InitActionFunctions();
        GR_Init_Circle_Table();
        DrawColour = CDrawColour();
        GR_Draw_Clear(kGrey);
        GR_Draw_Set_Colour(0xFFFFFF);
    }
    void TearDown() override {
        SetArgumentRelative(0);
        DrawColour = CDrawColour();
        FreeBuiltinFunctions();
        PixelTest::TearDown();
    }
    RValue Act(const char* name, std::vector<RValue> args) {
        return CallBuiltinAs(&instance, &instance, name, std::move(args));
    }

    CInstance instance{20, 10, 100001, -1, false};
};

TEST_F(ActionPixels, RelativeShapesMoveByTheCallersPlace) {
    SetArgumentRelative(1);
    Act("action_draw_rectangle", {N(0), N(0), N(10), N(10), N(0)});
    Act("action_draw_rectangle", {N(0), N(20), N(10), N(30), N(1)});
    SetArgumentRelative(0);
    const std::vector<uint8_t> s = Screen();
    EXPECT_TRUE(Near(s, kSize, 20, 10, kWhite));
    EXPECT_TRUE(Near(s, kSize, 25, 15, kWhite));  // filled
    EXPECT_TRUE(Near(s, kSize, 30, 20, kWhite));
    EXPECT_TRUE(Near(s, kSize, 31, 15, kGrey));
    EXPECT_TRUE(Near(s, kSize, 19, 15, kGrey));
    EXPECT_TRUE(Near(s, kSize, 20, 30, kWhite));  // the outline
    EXPECT_TRUE(Near(s, kSize, 25, 35, kGrey));   // its inside
}

TEST_F(ActionPixels, GradientsRunLeftToRightAndTopToBottom) {
    Act("action_draw_gradient_hor", {N(0), N(0), N(63), N(9), N(0x0000FF), N(0xFF0000)});
    Act("action_draw_gradient_vert", {N(0), N(20), N(9), N(63), N(0x0000FF), N(0xFF0000)});
    const std::vector<uint8_t> s = Screen();
    // Red against blue at a pixel: the interpolation leaves a few steps.
    const auto redness = [&](int x, int y) {
        const uint8_t* p = s.data() + (static_cast<size_t>(y) * kSize + x) * 4;
        return p[0] - p[2];
    };
    EXPECT_GT(redness(0, 5), 240);
    EXPECT_LT(redness(63, 5), -240);
    EXPECT_GT(redness(5, 20), 240);
    EXPECT_LT(redness(5, 63), -240);
    EXPECT_NEAR(redness(31, 5), 0, 12);
    EXPECT_TRUE(Near(s, kSize, 40, 40, kGrey));
    // The draw colour is left as it was.
    EXPECT_EQ(GR_Draw_Get_Colour() & 0xFFFFFFu, 0xFFFFFFu);
}

// Health 50 with bar index 0 fills the left half yellow; back index 0 shows
// no back, 20 a black one, 4 a white one.
TEST_F(ActionPixels, TheHealthBarTakesItsColoursFromTheTables) {
    RunState.health = 50;
    struct Case {
        int back, bar;
        uint32_t left, right;
    };
    const Case cases[] = {
        {0, 0, kYellow, kGrey},  {20, 0, kYellow, kBlack},
        {4, 0, kYellow, kWhite}, {0, 1, kGrey, kGrey},  // black-gray-white: gray at 50
        {0, 12, kRed, kGrey},                           // one colour: c_red
        {0, 40, kBlack, kGrey},                         // any other index: black
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "back " << c.back << " bar " << c.bar);
        GR_Draw_Clear(kGrey);
        Act("action_draw_health", {N(2), N(20), N(61), N(40), N(c.back), N(c.bar)});
        const std::vector<uint8_t> s = Screen();
        EXPECT_TRUE(Near(s, kSize, 10, 30, c.left));
        EXPECT_TRUE(Near(s, kSize, 50, 30, c.right));
        EXPECT_TRUE(Near(s, kSize, 2, 30, kBlack));  // the border
    }
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file is what the window shows: opaque, also where only a transparent
// clear reached.
TEST_F(ActionPixels, ASnapshotIsOpaqueWhateverTheDrawingsAlpha) {
    ScopedFileAreas areas;
    GR_Draw_Clear_Alpha(0x000000, 0.0f);
    Act("action_draw_rectangle", {N(0), N(0), N(9), N(9), N(0)});
    Act("action_snapshot", {S("shots/shot.png")});
    const std::vector<uint8_t> png = ReadFile(areas.save.File("shots/shot.png"));
    ASSERT_FALSE(png.empty());
    int32_t w = 0, h = 0;
    const uint8_t* rgba = PNG_Decode(png.data(), png.size(), &w, &h, false);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(w, kSize);
    EXPECT_EQ(h, kSize);
    EXPECT_EQ(rgba[(5 * w + 5) * 4 + 3], 255);
    EXPECT_EQ(rgba[(5 * w + 5) * 4 + 0], 255);
    EXPECT_EQ(rgba[(30 * w + 30) * 4 + 3], 255);
    EXPECT_EQ(rgba[(30 * w + 30) * 4 + 0], 0);
    PNG_Free_Decoded();
    Act("action_snapshot", {S("")});
    EXPECT_TRUE(Raised("Trying to save screen to empty image file name."));
}

TEST_F(ActionPixels, FullScreenModeZeroSwitchesTheStateLastAskedFor) {
    WindowState.fullscreen = false;
    Act("action_fullscreen", {N(0)});
    Act("action_fullscreen", {N(0)});
    EXPECT_FALSE(GR_Window_Get_Fullscreen());
    Act("action_fullscreen", {N(0)});
    EXPECT_TRUE(GR_Window_Get_Fullscreen());
    Act("action_fullscreen", {N(2)});
    EXPECT_TRUE(GR_Window_Get_Fullscreen());
    Act("action_fullscreen", {N(1)});
    EXPECT_FALSE(GR_Window_Get_Fullscreen());
    GR_Window_ResetState();
}

// The box is 200 x 200 about the room's centre, the room's size halved in
// whole pixels: in a room of 205 x 201 it is (2, 0) .. (202, 200), which
// puts the names and the first rows in the 64 x 64 window.
TEST_F(ActionPixels, TheHighScoreBoxIsCentredInTheRoom) {
    EmbeddedImages_InitRunnerTable();
    HighScore_Init();
    HighScore_Add("Zed", 9);
    CRoom room;
    room.m_width = 205;
    room.m_height = 201;
    RunRooms.current = &room;
    GR_Draw_Clear(kBlack);
    HighScore_DrawTable(2, 0, 202, 200);
    const std::vector<uint8_t> expected = Screen();
    GR_Draw_Clear(kBlack);
    std::vector<RValue> unread(11, N(5000));
    Act("action_highscore_show", unread);
    const std::vector<uint8_t> drawn = Screen();
    RunRooms.current = nullptr;
    HighScore_Init();
    GR_Text_Free();
    int lit = 0;
    for (size_t i = 0; i < drawn.size(); i += 4) lit += drawn[i] > 128;
    EXPECT_GT(lit, 20);
    EXPECT_TRUE(drawn == expected);
}

// The shape actions against the Graphic built-ins they draw as, on the null
// device: the same primitives, vertices and colours. The caller stands at
// (20, 10).
class ActionShapes : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        FreeBuiltinFunctions();
        InitGraphicFunctions();
        InitActionFunctions();
        GR_Init_Circle_Table();
        DrawColour = CDrawColour();
        GR_Draw_Set_Colour(0x40FF20);
        capture.Take();
    }
    void TearDown() override {
        SetArgumentRelative(0);
        RunState_Reset();
        DrawColour = CDrawColour();
        FreeBuiltinFunctions();
        NullDeviceTest::TearDown();
    }
    // What a call drew: each primitive's kind and its vertices with colours.
    std::string Drawn(const char* name, std::vector<RValue> args) {
        CallBuiltinAs(&instance, &instance, name, std::move(args));
        std::string all;
        for (const CapturedDraw& d : capture.Take()) {
            all += "kind " + std::to_string(d.kind) + ":";
            for (const CapturedVertex& v : d.vertices) {
                char vertex[64];
                std::snprintf(vertex, sizeof vertex, " %.2f,%.2f %08X", v.x, v.y, v.colour);
                all += vertex;
            }
            all += "\n";
        }
        return all;
    }

    BatchCapture capture;
    CInstance instance{20, 10, 100001, -1, false};
};

TEST_F(ActionShapes, EachShapeActionDrawsWhatItsBuiltInDraws) {
    struct Case {
        const char* action;
        std::vector<RValue> actionArgs;
        bool relative;
        const char* builtin;
        std::vector<RValue> builtinArgs;
    };
    const double red = 0x0000FF, blue = 0xFF0000;
    const Case cases[] = {
        {"action_draw_ellipse",
         {N(0), N(0), N(20), N(10), N(1)},
         false,
         "draw_ellipse",
         {N(0), N(0), N(20), N(10), N(1)}},
        {"action_draw_ellipse",
         {N(0), N(0), N(20), N(10), N(0)},
         true,
         "draw_ellipse",
         {N(20), N(10), N(40), N(20), N(0)}},
        {"action_draw_ellipse_gradient",
         {N(0), N(0), N(20), N(10), N(red), N(blue)},
         false,
         "draw_ellipse_colour",
         {N(0), N(0), N(20), N(10), N(red), N(blue), N(0)}},
        {"action_draw_line",
         {N(1), N(2), N(30), N(40)},
         true,
         "draw_line",
         {N(21), N(12), N(50), N(50)}},
        {"action_draw_arrow",
         {N(0), N(0), N(30), N(0), N(8)},
         false,
         "draw_arrow",
         {N(0), N(0), N(30), N(0), N(8)}},
        // The outline is an integer above 0: 0.7 fills, 1 outlines.
        {"action_draw_rectangle",
         {N(1), N(2), N(30), N(40), N(0.7)},
         false,
         "draw_rectangle",
         {N(1), N(2), N(30), N(40), N(0)}},
        {"action_draw_rectangle",
         {N(1), N(2), N(30), N(40), N(1)},
         false,
         "draw_rectangle",
         {N(1), N(2), N(30), N(40), N(1)}},
        {"action_draw_gradient_hor",
         {N(1), N(2), N(30), N(40), N(red), N(blue)},
         false,
         "draw_rectangle_colour",
         {N(1), N(2), N(30), N(40), N(red), N(blue), N(blue), N(red), N(0)}},
        {"action_draw_gradient_vert",
         {N(1), N(2), N(30), N(40), N(red), N(blue)},
         true,
         "draw_rectangle_colour",
         {N(21), N(12), N(50), N(50), N(red), N(red), N(blue), N(blue), N(0)}},
        // Bar index 12 is c_red at both ends and in the middle; back 4 white.
        {"action_draw_health",
         {N(0), N(0), N(40), N(20), N(4), N(12)},
         true,
         "draw_healthbar",
         {N(20), N(10), N(60), N(30), N(30), N(0xFFFFFF), N(red), N(red), N(0), N(1), N(1)}},
    };
    RunState.health = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << (c.relative ? " relative" : ""));
        SetArgumentRelative(c.relative ? 1 : 0);
        const std::string drawn = Drawn(c.action, c.actionArgs);
        SetArgumentRelative(0);
        EXPECT_FALSE(drawn.empty());
        EXPECT_EQ(drawn, Drawn(c.builtin, c.builtinArgs));
    }
}

// The setting actions leave the draw colour, the font and alignment, the
// cursor and the CD answers their rows give.
TEST_F(ActionShapes, SettingActionsLeaveWhatTheirRowsSay) {
    GR_Draw_Set_Alpha(0.5f);
    CallBuiltin("action_colour", {N(0x123456)});
    EXPECT_EQ(GR_Draw_Get_Colour(), 0x7F123456u);
    TextState.font = 5;
    CallBuiltin("action_font", {N(-1), N(2)});
    EXPECT_EQ(TextState.halign, 2);
    EXPECT_EQ(TextState.font, -1);
    EXPECT_EQ(CallBuiltin("action_cd_present").val, 1.0);
    EXPECT_EQ(CallBuiltin("action_cd_playing").val, 0.0);
    const uint32_t flags = WindowDelegate.optionFlags;
    CallBuiltin("action_set_cursor", {N(3), N(1)});
    EXPECT_EQ(RunState.cursorSprite, 3);
    EXPECT_NE(WindowDelegate.optionFlags & kOptionShowCursor, 0u);
    EXPECT_EQ(GR_Window_Get_Cursor(), 0);
    CallBuiltin("action_set_cursor", {N(-1), N(0.7)});  // an integer above 0
    EXPECT_EQ(RunState.cursorSprite, -1);
    EXPECT_EQ(WindowDelegate.optionFlags & kOptionShowCursor, 0u);
    EXPECT_EQ(GR_Window_Get_Cursor(), -1);
    WindowDelegate.optionFlags = flags;
    GR_Window_ResetState();
    GR_Text_Free();
}

// A background is drawn once at (x, y) or, with tiled an integer above 0,
// repeated over the room, as draw_background and draw_background_tiled draw
// it at alpha 1.
TEST_F(ActionShapes, BackgroundsDrawOnceOrTiledOverTheRoom) {
    vtwriter::DataFile f;
    const int page = f.AddTexture(vtwriter::SolidPng(16, 16, 255, 255, 255));
    vtwriter::BackgroundDesc d;
    d.name = "bg_tile";
    d.pageEntry = f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 16, 16, int16_t(page)));
    f.backgrounds = {d};
    ASSERT_TRUE(Load(f.Build()));
    FreeBuiltinFunctions();
    InitGraphicFunctions();
    InitActionFunctions();
    CRoom room;
    room.m_width = 64;
    room.m_height = 48;
    RunRooms.current = &room;
    capture.Take();
    const std::string tiled = Drawn("action_draw_background", {N(0), N(5), N(6), N(1)});
    EXPECT_EQ(tiled, Drawn("draw_background_tiled", {N(0), N(5), N(6)}));
    const std::string once = Drawn("action_draw_background", {N(0), N(5), N(6), N(0.7)});
    EXPECT_EQ(once, Drawn("draw_background", {N(0), N(5), N(6)}));
    EXPECT_GT(tiled.size(), 4 * once.size());
    EXPECT_EQ(Drawn("action_draw_background", {N(1), N(5), N(6), N(1)}), "");
    EXPECT_TRUE(Raised("Trying to draw a non-existing background."));
    RunRooms.current = nullptr;
}

// With redraw set, sleeping first draws the room, ends the frame (asking
// for it to be shown) and begins the next; without it no frame ends.
TEST_F(ActionShapes, SleepWithRedrawEndsTheFrameAndBeginsTheNext) {
    for (const bool redraw : {false, true}) {
        SCOPED_TRACE(redraw);
        const int64_t frame = GraphicsDevice.frameNumber;
        CallBuiltin("action_sleep", {N(0), N(redraw ? 1 : 0)});
        EXPECT_EQ(GraphicsDevice.frameNumber, frame + (redraw ? 1 : 0));
    }
}

}  // namespace
