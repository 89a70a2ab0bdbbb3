// What each pass of a frame sees and leaves: the viewport, view area, port
// scales and view index of the pre-draw, view and post-draw passes, the GUI
// space, the cursor, the application surface's upkeep and the draw events'
// walk over the room's instances.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/viewport.h"
#include "engine/graphics/window_state.h"
#include "engine/room/layers.h"
#include "engine/room/room_table.h"
#include "engine/room/room_views.h"
#include "engine/room/window_mapping.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"
#include "tests/room/room_draw_fixture.h"

namespace {

// The view index, viewport, view area and port scales a pass draws with.
std::string PassState() {
    char text[160];
    std::snprintf(text, sizeof text, "v%d p%d,%d,%d,%d a%g,%g,%g,%g s%g,%g",
                  DisplayState.viewCurrent, Viewport.x, Viewport.y, Viewport.width, Viewport.height,
                  Viewport.areaX, Viewport.areaY, Viewport.areaWidth, Viewport.areaHeight,
                  ViewTable.portScaleX, ViewTable.portScaleY);
    return text;
}

using RoomFrameTest = RoomDrawTest;

// Pre-draw and post-draw see the whole window at port scale 1; each visible
// view draws with its own index, its port scaled to the application surface
// (truncated) or its surface's size, and its view rectangle; without views
// the room is drawn whole into the application surface. Afterwards the view
// index is 0 and the port scales are the views' again.
TEST_F(RoomFrameTest, EachPassSeesItsViewportViewAreaPortScaleAndViewIndex) {
    const int obj = game.AddObject("obj_probe");
    for (const auto& [subtype, label] :
         {std::pair{EVENT_DRAW_PRE, "pre "}, std::pair{EVENT_DRAW_BEGIN, "begin "},
          std::pair{EVENT_DRAW_POST, "post "}}) {
        const std::string prefix = label;
        game.On(obj, EVENT_DRAW, subtype, "",
                [prefix](CInstance*) { EventLog_Add(prefix + PassState()); });
    }
    ASSERT_TRUE(game.Load());
    CRoom& room = Room();
    game.Spawn(obj);
    const int32_t surface = GR_Surface_Create(16, 16, -1);

    // Without views: a room of 48 x 40.
    room.m_width = 48;
    room.m_height = 40;
    Frame();
    EventLog().clear();
    Frame();
    EXPECT_EQ(EventLog(),
              (Lines{"pre v0 p0,0,64,64 a0,0,64,64 s1,1", "begin v0 p0,0,64,64 a0,0,48,40 s1,1",
                     "post v0 p0,0,64,64 a0,0,64,64 s1,1"}));
    // The room is drawn over the whole application surface, whose size may
    // differ from the window's.
    Surfaces.applicationResizePending = true;
    Surfaces.applicationPendingWidth = Surfaces.applicationPendingHeight = 32;
    EventLog().clear();
    Frame();
    ASSERT_EQ(EventLog().size(), 3u);
    EXPECT_EQ(EventLog()[1], "begin v0 p0,0,32,32 a0,0,48,40 s1,1");
    Surfaces.applicationResizePending = true;
    Surfaces.applicationPendingWidth = Surfaces.applicationPendingHeight = kSize;

    // Views 1 and 3: the ports span 48 x 24, so a port pixel is 4/3 x 8/3
    // pixels of the 64 x 64 surface; view 3 draws into its own surface.
    room.m_enableViews = true;
    RoomView& v1 = room.m_Views[1];
    v1.visible = true;
    v1.viewX = v1.viewY = 0;
    v1.viewWidth = 32;
    v1.viewHeight = 16;
    v1.portX = 8;
    v1.portY = 4;
    v1.portWidth = 40;
    v1.portHeight = 20;
    RoomView& v3 = room.m_Views[3];
    v3.visible = true;
    v3.viewX = v3.viewY = 16;
    v3.viewWidth = v3.viewHeight = 24;
    v3.portX = v3.portY = 0;
    v3.portWidth = v3.portHeight = 24;
    v3.surfaceId = surface;
    Frame();
    EventLog().clear();
    Frame();
    EXPECT_EQ(EventLog(), (Lines{"pre v0 p0,0,64,64 a0,0,64,64 s1,1",
                                 "begin v1 p10,10,53,53 a0,0,32,16 s1.33333,2.66667",
                                 "begin v3 p0,0,16,16 a16,16,24,24 s1.33333,2.66667",
                                 "post v7 p0,0,64,64 a0,0,64,64 s1,1"}));
    EXPECT_EQ(DisplayState.viewCurrent, 0);
    EXPECT_FLOAT_EQ(ViewTable.portScaleX, 64.0f / 48);
    EXPECT_FLOAT_EQ(ViewTable.portScaleY, 64.0f / 24);
    room.m_enableViews = false;
    v1 = v3 = RoomView{};
    GR_Surface_Free(surface, true);
}

// In the layer format no camera is left active once the views are drawn, and
// the GUI events draw at depth 0 whatever depth the last layer left.
TEST_F(RoomFrameTest, LayerFormatViewsLeaveNoCameraActiveAndTheGuiAtDepthZero) {
    const int obj = game.AddObject("obj_probe");
    // The pre-draw pass looks at the whole window through the room drawing
    // camera.
    game.On(obj, EVENT_DRAW, EVENT_DRAW_PRE, "", [](CInstance*) {
        const CCamera* c = Camera_Get(CameraManager.defaultCameraId);
        EventLog_Add("pre area " + std::to_string(c ? static_cast<int>(c->m_viewWidth) : -1) +
                     " " + std::to_string(c ? static_cast<int>(c->m_viewHeight) : -1));
    });
    game.On(obj, EVENT_DRAW, EVENT_DRAW_POST, "", [](CInstance*) {
        const CCamera* active = Camera_GetActive();
        EventLog_Add("post camera " + std::to_string(active ? active->m_id : -1));
    });
    game.On(obj, EVENT_DRAW, EVENT_DRAW_GUI, "", [](CInstance*) {
        EventLog_Add("gui depth " + std::to_string(static_cast<int>(MatrixState.depth)));
    });
    ASSERT_TRUE(game.Load());
    Header_SetSecondGeneration(true);
    GraphicsDevice.newMode = true;
    DisplayState.appSurfaceEnabled = false;
    Camera_CreateDefault();
    CRoom& room = Room();
    room.m_enableViews = true;
    RoomView& view = room.m_Views[0];
    view.visible = true;
    view.viewWidth = view.viewHeight = view.portWidth = view.portHeight = kSize;
    view.cameraId = Camera_CreateForView(0, 0, kSize, kSize, -1, -1, 0, 0, -1)->m_id;
    Layer_AddInstanceToLayer(&room, Layer_Create(&room, 100, "deep"), game.Spawn(obj));
    Frame();
    EXPECT_EQ(EventLog(), (Lines{"pre area 64 64", "post camera -1", "gui depth 0"}));
    Layer_DestroyAll(&room);
    view = RoomView{};
    room.m_enableViews = false;
    CameraManager_FreeAll();
    ViewCameraCache_Free();
    GraphicsDevice.newMode = false;
    Header_SetSecondGeneration(false);
}

// GUI space: a GUI size of -1 follows the application surface; a maximised
// GUI takes its scale and offset. Window pixels map into GUI space through
// the inverse of the GUI matrix, and the GUI events cull against the window
// in GUI space.
TEST_F(RoomFrameTest, GuiSpaceFollowsTheSurfaceOrTheMaximisedScaleAndOffset) {
    const int obj = game.AddObject("obj_gui");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_GUI, "", [](CInstance*) {
        const tagZKRECT& b = Viewport.bounds;
        EventLog_Add(std::to_string(b.left) + "," + std::to_string(b.top) + "," +
                     std::to_string(b.right) + "," + std::to_string(b.bottom));
    });
    ASSERT_TRUE(game.Load());
    Room();
    game.Spawn(obj);
    RoomDisplayState& d = Room_DisplayState();
    const struct {
        const char* what;
        int32_t surfaceSize;  // the application surface's side
        bool maximise;
        float scale;
        double offset;
        float gx, gy;  // window pixel (48, 16) in GUI space
        const char* bounds;
    } cases[] = {
        {"the surface's size", 16, false, 1, 2147483648.0, 12, 4, "0,0,16,16"},
        {"maximised", 64, true, 2, 10, 19, 3, "-5,-5,27,27"},
        {"maximised without an offset", 64, true, 4, 2147483648.0, 12, 4, "0,0,16,16"},
        // Bounds reach out to whole GUI pixels: floor on the left and top,
        // ceiling on the right and bottom.
        {"maximised at a fractional scale", 64, true, 2.5f, 10, 15.2f, 2.4f, "-4,-4,22,22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Surfaces.applicationResizePending = true;
        Surfaces.applicationPendingWidth = Surfaces.applicationPendingHeight = c.surfaceSize;
        d.guiMaximise = c.maximise;
        d.guiMaximiseScaleX = d.guiMaximiseScaleY = c.scale;
        d.guiMaximiseOffsetX = d.guiMaximiseOffsetY = c.offset;
        EventLog().clear();
        Frame();
        EXPECT_EQ(EventLog(), (Lines{c.bounds}));
        float gx = 0, gy = 0;
        GUI_DeviceToGui(48, 16, &gx, &gy);
        EXPECT_FLOAT_EQ(gx, c.gx);
        EXPECT_FLOAT_EQ(gy, c.gy);
    }
    // A letterbox 3 pixels wide (a 3 x 64 surface kept in proportion): the
    // GUI's centre lies on a whole pixel, half a pixel off the box's.
    d = RoomDisplayState{};
    GraphicsDevice.keepAspect = true;
    Surfaces.applicationResizePending = true;
    Surfaces.applicationPendingWidth = 3;
    Surfaces.applicationPendingHeight = kSize;
    EventLog().clear();
    Frame();
    GraphicsDevice.keepAspect = false;
    EXPECT_EQ(EventLog(), (Lines{"-31,0,33,64"}));
}

// The cursor sprite is drawn last, at the mouse, in the frame the cursor's
// image index names; a sprite that does not exist draws nothing.
TEST_F(RoomFrameTest, TheCursorSpriteIsDrawnAtTheMouseInItsFrame) {
    ASSERT_TRUE(game.Load());
    Room();
    static int32_t cursor = -1;
    cursor = FramesSprite({0xFFFFFFFFu, 0xFF00FF00u});
    RoomDraw.cursorSprite = [] { return cursor; };
    WindowMapping.mouseX[0] = 40;
    WindowMapping.mouseY[0] = 8;
    const struct {
        int32_t frame;
        bool exists;
        uint32_t at, beside;
    } cases[] = {{0, true, kWhite, kBlack}, {1, true, kGreen, kBlack}, {1, false, kBlack, kBlack}};
    for (const auto& c : cases) {
        Room_DisplayState().cursorImageIndex = c.frame;
        if (!c.exists) cursor = 99;
        const std::vector<uint8_t> screen = Frame();
        EXPECT_TRUE(Near(screen, kSize, 48, 16, c.at)) << c.frame;
        EXPECT_TRUE(Near(screen, kSize, 32, 16, c.beside)) << c.frame;
    }
    // The cursor lies outside the GUI's bounds (a GUI of 16 x 16 pixels
    // scaled over the window) and is still drawn: it is never culled.
    cursor = FramesSprite({0xFFFFFFFFu});
    Room_DisplayState().cursorImageIndex = 0;
    Room_DisplayState().guiWidth = Room_DisplayState().guiHeight = 16;
    EXPECT_TRUE(Near(Frame(), kSize, 48, 16, kWhite));
    Room_DisplayState().guiWidth = Room_DisplayState().guiHeight = -1;
    RoomDraw.cursorSprite = nullptr;
    Room_DisplayState().cursorImageIndex = 0;
}

// Switched off, the application surface is freed and the room drawn straight
// into the window; switched on again it is made anew.
TEST_F(RoomFrameTest, TheApplicationSurfaceGoesWhenSwitchedOff) {
    ASSERT_TRUE(game.Load());
    Room().m_colour = 0x0000FF;
    Frame();
    const int32_t made = Surfaces.applicationSurface;
    ASSERT_TRUE(GR_Surface_Exists(made));
    DisplayState.appSurfaceEnabled = false;
    EXPECT_TRUE(Near(Frame(), kSize, 10, 10, kRed));
    EXPECT_FALSE(GR_Surface_Exists(made));
    EXPECT_EQ(DisplayState.applicationSurface, -1);
    DisplayState.appSurfaceEnabled = true;
    EXPECT_TRUE(Near(Frame(), kSize, 10, 10, kRed));
    EXPECT_TRUE(GR_Surface_Exists(Surfaces.applicationSurface));
    // Made anew at the size saved when it was switched off (here 32 x 16).
    DisplayState.appSurfaceDefaultWidth = 32;
    DisplayState.appSurfaceDefaultHeight = 16;
    DisplayState.appSurfaceEnabled = false;
    Frame();
    EXPECT_EQ(DisplayState.appSurfaceWidth, kSize);  // the window's while off
    DisplayState.appSurfaceEnabled = true;
    Frame();
    EXPECT_EQ(GR_Surface_Get_Width(Surfaces.applicationSurface), 32);
    EXPECT_EQ(GR_Surface_Get_Height(Surfaces.applicationSurface), 16);
    DisplayState.appSurfaceDefaultWidth = DisplayState.appSurfaceDefaultHeight = 0;
}

// With its flag set the room clears what the views leave uncovered with the
// window colour before it draws them.
TEST_F(RoomFrameTest, TheViewBackgroundIsClearedBeforeTheViews) {
    ASSERT_TRUE(game.Load());
    const uint32_t savedColour = WindowState.colour;
    WindowState.colour = 0xFF00FF00u;
    CRoom& room = Room();
    room.m_enableViews = true;
    room.m_showColour = true;
    room.m_colour = 0xFF0000;
    // View 0 covers the bottom-right quarter, view 1 the top-left pixel, so
    // a port pixel is a surface pixel.
    RoomView& v = room.m_Views[0];
    v.visible = true;
    v.portX = v.portY = 32;
    v.portWidth = v.portHeight = 32;
    v.viewWidth = v.viewHeight = 32;
    RoomView& corner = room.m_Views[1];
    corner.visible = true;
    corner.portX = corner.portY = 0;
    corner.portWidth = corner.portHeight = 1;
    corner.viewWidth = corner.viewHeight = 1;
    for (const bool clear : {true, false}) {
        room.m_clearViewBackground = clear;
        GR_Surface_Free(Surfaces.applicationSurface, true);
        const std::vector<uint8_t> screen = Frame();
        // Uncleared, the new surface is transparent black there.
        const uint8_t* uncovered = &screen[(10 * kSize + 10) * 4];
        EXPECT_EQ(uncovered[1], clear ? 255 : 0) << clear;
        EXPECT_TRUE(Near(screen, kSize, 50, 50, kBlue)) << clear;
    }
    v = corner = RoomView{};
    room.m_enableViews = room.m_clearViewBackground = false;
    WindowState.colour = savedColour;
}

// The presentation sends its plain states to the device behind the state
// manager's back, then has every state sent again: a half-transparent
// rectangle of the GUI still blends.
TEST_F(RoomFrameTest, TheGuiDrawsWithTheGamesStatesAfterThePresentation) {
    const int obj = game.AddObject("obj_gui");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_GUI, "", [](CInstance*) {
        GR_Draw_Set_Colour(0x0000FF);
        GR_Draw_Set_Alpha(0.5f);
        GR_Draw_Rectangle(false, 0, 0, 31, 31);
        GR_Draw_Set_Alpha(1.0f);
    });
    ASSERT_TRUE(game.Load());
    Room().m_colour = 0xFF0000;
    game.Spawn(obj);
    RenderStateManager.SetRenderState(kRsBlendEnable, 1);
    const std::vector<uint8_t> screen = Frame();
    const uint8_t* blended = &screen[(10 * kSize + 10) * 4];
    EXPECT_NEAR(blended[0], 128, 3);  // red over blue, half and half
    EXPECT_NEAR(blended[2], 128, 3);
    EXPECT_TRUE(Near(screen, kSize, 50, 50, kBlue));
}

// A layer room whose colour is not shown still clears depth and stencil for
// each pass, so what an earlier frame drew nearer does not hide what this
// one draws farther away.
TEST_F(RoomFrameTest, ALayerRoomWithoutItsColourStillClearsDepth) {
    static uint32_t colour = 0;
    const int obj = game.AddObject("obj_deep");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_NORMAL, "", [](CInstance*) {
        RenderStateManager.SetRenderState(kRsZTestEnable, 1);
        RenderStateManager.SetRenderState(kRsZWriteEnable, 1);
        FillQuarter(colour);
        GR_Batch_Flush();
        RenderStateManager.SetRenderState(kRsZTestEnable, 0);
        RenderStateManager.SetRenderState(kRsZWriteEnable, 0);
    });
    ASSERT_TRUE(game.Load());
    Header_SetSecondGeneration(true);
    GraphicsDevice.newMode = true;
    CRoom& room = Room();
    room.m_showColour = false;
    CLayer* layer = Layer_Create(&room, -100, "moving");
    Layer_AddInstanceToLayer(&room, layer, game.Spawn(obj));
    colour = 0x0000FF;
    Frame();
    Layer_SetDepth(&room, layer, 100);
    colour = 0x00FF00;
    EXPECT_TRUE(Near(Frame(), kSize, 10, 10, kGreen));
    Layer_DestroyAll(&room);
    GraphicsDevice.newMode = false;
    Header_SetSecondGeneration(false);
}

// A draw event reaches the visible instances that are neither destroyed nor
// deactivated, the deepest first; in a layer room it skips invisible layers,
// also where one instance alone runs the event.
TEST_F(RoomFrameTest, DrawEventsReachVisibleLiveInstancesDeepestFirst) {
    const int obj = game.AddObject("obj_begin");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_BEGIN, "begin");
    ASSERT_TRUE(game.Load());
    CRoom& room = Room();
    const auto at = [&](float depth) {
        CInstance* i = game.Spawn(obj);
        i->i_depth = depth;
        room.UnlinkInstance(i);
        room.AddToActiveByDepth(i);
        return i;
    };
    CInstance* front = at(-5);
    CInstance* back = at(10);
    at(20)->i_visible = false;
    at(30)->i_marked = true;
    at(40)->i_deactivated = true;
    const RoomDrawRect rect{0, 0, kSize, kSize};
    Room_PerformDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_BEGIN);
    EXPECT_EQ(EventLog(), (Lines{"begin " + std::to_string(back->i_id),
                                 "begin " + std::to_string(front->i_id)}));

    // A layer room: one instance on an invisible layer runs nothing, alone or
    // beside another on a visible layer.
    room.DeleteActiveInstances();
    Header_SetSecondGeneration(true);
    Layer_FreeScriptInstance();
    CLayer* hidden = Layer_Create(&room, 0, "hidden");
    hidden->m_visible = false;
    Layer_AddInstanceToLayer(&room, hidden, game.Spawn(obj));
    EventLog().clear();
    Room_PerformDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_BEGIN);
    EXPECT_EQ(EventLog(), Lines{});
    CInstance* shown = game.Spawn(obj);
    Layer_AddInstanceToLayer(&room, Layer_Create(&room, 5, "shown"), shown);
    Room_PerformDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_BEGIN);
    EXPECT_EQ(EventLog(), (Lines{"begin " + std::to_string(shown->i_id)}));
    Layer_DestroyAll(&room);
    Header_SetSecondGeneration(false);
}

}  // namespace
