// Drawing a frame of the current room on Mesa's off-screen context: the depth
// merge of a room without layers, the layers of a room with them, the
// application surface presented with its aspect kept, and the frame cut
// short by a surface target left set.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/background.h"
#include "engine/data/sprite.h"
#include "engine/effects/particles.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/view_table.h"
#include "engine/graphics/window_state.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/room_table.h"
#include "engine/room/room_views.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/compiled_link.h"
#include "engine/script/event_info.h"
#include "engine/script/global_object.h"
#include "engine/script/scripts.h"
#include "tests/common/fixture_game.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"
#include "tests/common/profiled_frame.h"
#include "tests/room/room_draw_fixture.h"

namespace {

// An instance, particle systems and a tile at equal depth draw in that order;
// otherwise the deeper first.
TEST_F(RoomDrawTest, InstancesParticlesAndTilesMergeByDepth) {
    const int obj = game.AddObject("obj_red");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_NORMAL, "instance", [](CInstance*) { FillQuarter(0xFF); });
    ASSERT_TRUE(game.Load());
    const struct {
        float instance, particles;
        bool tile;  // at depth 100
        Lines log;
        uint32_t last;
    } cases[] = {
        {100, 100, true, {"instance"}, kBlue},
        {100, 100, false, {"instance"}, kGreen},
        {50, 100, true, {"instance"}, kRed},
        {100, 50, true, {"instance"}, kGreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.instance << " " << c.particles << " " << c.tile);
        CRoom& room = Room();
        room.ClearTiles();
        room.DeleteActiveInstances();
        CInstance* i = game.Spawn(obj);
        i->i_depth = c.instance;
        ParticlesAt(c.particles);
        if (c.tile) {
            RoomTile t;
            t.background = SolidBackground(0xFFFF0000u);
            t.width = t.height = 32;
            t.depth = 100;
            room.AddTileRecord(t);
        }
        EventLog().clear();
        const std::vector<uint8_t> screen = Frame();
        Lines log = EventLog();
        for (std::string& line : log) line = line.substr(0, line.find(' '));
        EXPECT_EQ(log, c.log);
        EXPECT_TRUE(Near(screen, kSize, 10, 10, c.last));
        EXPECT_TRUE(Near(screen, kSize, 50, 50, kBlack));
    }
}

// Layers draw from the deepest; a layer's elements from the most recently
// added, up to an instance that was deactivated.
TEST_F(RoomDrawTest, LayersDrawDeepestFirstAndStopAtADeactivatedInstance) {
    const int obj = game.AddObject("obj_blue");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_NORMAL, "draw", [](CInstance*) { FillQuarter(0xFF0000); });
    ASSERT_TRUE(game.Load());
    CRoom& room = Room();
    CLayer* front = Layer_Create(&room, 0, "front");
    CLayer* back = Layer_Create(&room, 10, "back");
    for (int32_t colour : {0x0000FF, 0x00FF00}) {
        auto* e = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
        if (!e->m_data) e->m_data = std::make_unique<CLayerBackgroundData>();
        e->m_data->blend = colour;
        Layer_AddElement(&room, back, e, true);
    }
    CInstance* older = game.Spawn(obj);
    CInstance* middle = game.Spawn(obj);
    CInstance* newest = game.Spawn(obj);
    for (CInstance* i : {older, middle, newest}) Layer_AddInstanceToLayer(&room, front, i);
    middle->i_deactivated = true;

    const std::vector<uint8_t> screen = Frame();
    EXPECT_EQ(EventLog(), (Lines{"draw " + std::to_string(newest->i_id)}));
    // The red background was added first, so it is drawn last of its layer.
    EXPECT_TRUE(Near(screen, kSize, 50, 50, kRed));
    EXPECT_TRUE(Near(screen, kSize, 10, 10, kBlue));
    middle->i_deactivated = false;
}

// Who a layer or camera script ran as, and the event it ran in.
std::string ScriptSelf(const CInstance* self) {
    if (self && self == reinterpret_cast<const CInstance*>(g_pGlobal)) return "global";
    if (self && self == Layer_ScriptInstance()) return "layer";
    if (self && self == CameraManager_ScriptInstance()) return "camera";
    return "?";
}
template <const char* kLabel, bool kEvent>
RValue* LogScript(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    const CurrentEventInfo& e = EventState.current;
    std::string line =
        std::string(kLabel) + " " + ScriptSelf(self) + " " + std::to_string(e.objectIndex);
    if (kEvent) line += " " + std::to_string(e.eventType) + " " + std::to_string(e.eventSubtype);
    EventLog_Add(line);
    return result;
}
constexpr char kLayerBegin[] = "layer_begin", kLayerEnd[] = "layer_end";
constexpr char kCameraUpdate[] = "camera_update", kCameraBegin[] = "camera_begin",
               kCameraEnd[] = "camera_end";

// In the layer format a layer's begin and end scripts bracket its part of
// every draw event walk, with the event object set to the layer and the event
// to the walk's; a view's camera updates before the views are drawn and its
// begin and end scripts bracket the view. They run on the shared script
// instances, or on the global object while the script object runtime is on.
TEST_F(RoomDrawTest, LayerAndCameraScriptsBracketWhatTheyDraw) {
    const int obj = game.AddObject("obj_blue");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_NORMAL, "draw");
    const int layerBegin = game.AddScript("scr_layer_begin", &LogScript<kLayerBegin, true>);
    const int layerEnd = game.AddScript("scr_layer_end", &LogScript<kLayerEnd, true>);
    const int cameraUpdate = game.AddScript("scr_camera_update", &LogScript<kCameraUpdate, false>);
    const int cameraBegin = game.AddScript("scr_camera_begin", &LogScript<kCameraBegin, false>);
    const int cameraEnd = game.AddScript("scr_camera_end", &LogScript<kCameraEnd, false>);
    ASSERT_TRUE(game.Load());
    // The scripts are read and bound to their compiled functions.
    CompiledGameLink link;
    game.GetLink(&link);
    CompiledGame_ReceiveLink(&link);
    int32_t globals = 0, instances = 0;
    CompiledGame_BindFirstPass(&link, &globals, &instances);
    std::string error;
    ASSERT_TRUE(game.LoadChunks(game.file.Build(), {"SCPT"}, &error)) << error;
    CompiledGame_BindSecondPass(&link);
    ASSERT_TRUE(Script_Prepare());
    Header_SetSecondGeneration(true);
    GraphicsDevice.newMode = true;
    Camera_CreateDefault();
    CameraManager_OnRoomStart();
    CRoom& room = Room();
    room.m_enableViews = true;
    RoomView& view = room.m_Views[0];
    view.visible = true;
    view.viewWidth = view.viewHeight = kSize;
    view.portWidth = view.portHeight = kSize;
    CCamera* camera = Camera_CreateForView(0, 0, kSize, kSize, -1, -1, 0, 0, -1);
    camera->m_updateScript = cameraUpdate;
    camera->m_beginScript = cameraBegin;
    camera->m_endScript = cameraEnd;
    view.cameraId = camera->m_id;
    CLayer* layer = Layer_Create(&room, 0, "scripted");
    layer->m_beginScript = layerBegin;
    layer->m_endScript = layerEnd;
    Layer_NoteScripts(layer);
    CInstance* drawn = game.Spawn(obj);
    Layer_AddInstanceToLayer(&room, layer, drawn);

    const std::string l = std::to_string(layer->m_id), c = std::to_string(camera->m_id);
    const auto walk = [&](int32_t subtype) {
        const std::string event = " 8 " + std::to_string(subtype);
        return Lines{"layer_begin layer " + l + event, "layer_end layer " + l + event};
    };
    Lines expected = walk(EVENT_DRAW_PRE);
    expected.push_back("camera_update camera " + c);
    expected.push_back("camera_begin camera " + c);
    for (const std::string& line : walk(EVENT_DRAW_BEGIN)) expected.push_back(line);
    expected.push_back("layer_begin layer " + l + " 8 0");
    expected.push_back("draw " + std::to_string(drawn->i_id));
    expected.push_back("layer_end layer " + l + " 8 0");
    for (const std::string& line : walk(EVENT_DRAW_END)) expected.push_back(line);
    expected.push_back("camera_end camera " + c);
    for (int32_t subtype :
         {EVENT_DRAW_POST, EVENT_DRAW_GUI_BEGIN, EVENT_DRAW_GUI, EVENT_DRAW_GUI_END})
        for (const std::string& line : walk(subtype)) expected.push_back(line);
    // The event globals are put back after each script.
    const CurrentEventInfo savedEvent = EventState.current;
    EventState.current = {77, 5, 6};
    Frame();
    EXPECT_EQ(EventLog(), expected);
    EXPECT_EQ(EventState.current.objectIndex, 77);
    EXPECT_EQ(EventState.current.eventType, 5);
    EXPECT_EQ(EventState.current.eventSubtype, 6);
    EventState.current = savedEvent;

    // With the script object runtime on, every one of them runs on the global
    // object.
    const bool madeGlobal = g_pGlobal == nullptr;
    if (madeGlobal) GlobalObject_Create(0);
    ScriptObjects.on = true;
    EventLog().clear();
    Frame();
    ScriptObjects.on = false;
    if (madeGlobal) GlobalObject_Release();
    ASSERT_EQ(EventLog().size(), expected.size());
    for (const std::string& line : EventLog()) {
        if (line.rfind("draw", 0) == 0) continue;
        EXPECT_NE(line.find(" global "), std::string::npos) << line;
    }

    // A view drawn into a surface: resetting the target makes the room
    // drawing camera active, yet the view's own camera ends the view.
    view.surfaceId = GR_Surface_Create(kSize, kSize, -1);
    EventLog().clear();
    Frame();
    EXPECT_EQ(EventLog(), expected);
    GR_Surface_Free(view.surfaceId, true);
    view.surfaceId = -1;

    CameraManager_FreeAll();
    ViewCameraCache_Free();
    GraphicsDevice.newMode = false;
    Header_SetSecondGeneration(false);
    CompiledGame_ReceiveLink(nullptr);
}

// 3-D mode in a frame: the pre-draw event keeps it in a room without layers
// and runs without it in a layer room; the post-draw and GUI events run
// without it; the frame ends in the mode the views left, so a draw event that
// switches it on or off decides the next frame's.
TEST_F(RoomDrawTest, TheFrameEndsInThe3DModeTheViewsLeft) {
    static std::string seen;
    const auto note = [](char label) {
        return [label](CInstance*) {
            seen += label;
            seen += MatrixState.mode3D ? '+' : '-';
        };
    };
    static int drawSets = -1;
    const int obj = game.AddObject("obj_modes");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_PRE, "", note('p'));
    game.On(obj, EVENT_DRAW, EVENT_DRAW_NORMAL, "", [](CInstance*) {
        seen += MatrixState.mode3D ? "d+" : "d-";
        if (drawSets >= 0) GR_D3D_Set_3D_Mode(drawSets == 1);
    });
    game.On(obj, EVENT_DRAW, EVENT_DRAW_POST, "", note('o'));
    game.On(obj, EVENT_DRAW, EVENT_DRAW_GUI, "", note('g'));
    ASSERT_TRUE(game.Load());
    const struct {
        bool layers, startOn;
        int drawSets;  // -1 leaves the mode, else switches it off (0) or on (1)
        const char* seen;
        bool after;
    } cases[] = {
        {false, false, 1, "p-d-o-g-", true}, {false, true, -1, "p+d+o-g-", true},
        {false, true, 0, "p+d+o-g-", false}, {true, true, -1, "p-d+o-g-", true},
        {true, false, 1, "p-d-o-g-", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layers << " " << c.startOn << " " << c.drawSets);
        Header_SetSecondGeneration(c.layers);
        GraphicsDevice.newMode = c.layers;
        CRoom& room = Room();
        room.DeleteActiveInstances();
        Layer_DestroyAll(&room);
        CInstance* i = game.Spawn(obj);
        if (c.layers) Layer_AddInstanceToLayer(&room, Layer_Create(&room, 0, "modes"), i);
        GR_D3D_Set_3D_Mode(c.startOn);
        drawSets = c.drawSets;
        seen.clear();
        Frame();
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(MatrixState.mode3D, c.after);
        GR_D3D_Set_3D_Mode(false);
        Layer_DestroyAll(&room);
    }
    drawSets = -1;
    GraphicsDevice.newMode = false;
    Header_SetSecondGeneration(false);
}

// In a layer room whose layers run no scripts, an event that only one
// instance can run visits that instance's layer alone, so an instance
// deactivated after it on the layer does not stop it; with a second instance
// of the object, or a layer script anywhere, the layers are walked and the
// deactivated instance ends its layer's walk.
TEST_F(RoomDrawTest, AnEventOnlyOneInstanceRunsVisitsThatInstancesLayerAlone) {
    const int obj = game.AddObject("obj_begin");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_BEGIN, "begin");
    const int quiet = game.AddObject("obj_quiet");
    ASSERT_TRUE(game.Load());
    Header_SetSecondGeneration(true);
    const struct {
        bool secondInstance, layerScript;
        bool firstRuns;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.secondInstance << " " << c.layerScript);
        CRoom& room = Room();
        room.DeleteActiveInstances();
        Layer_DestroyAll(&room);
        CLayer* layer = Layer_Create(&room, 0, "shared");
        CInstance* first = game.Spawn(obj);
        CInstance* stopper = game.Spawn(quiet);
        Layer_AddInstanceToLayer(&room, layer, first);
        Layer_AddInstanceToLayer(&room, layer, stopper);
        stopper->i_deactivated = true;
        Lines expected;
        if (c.secondInstance) {
            CInstance* second = game.Spawn(obj);
            Layer_AddInstanceToLayer(&room, Layer_Create(&room, 10, "other"), second);
            expected.push_back("begin " + std::to_string(second->i_id));
        }
        if (c.firstRuns) expected.push_back("begin " + std::to_string(first->i_id));
        CLayer* scripted = Layer_Create(&room, 20, "scripted");
        scripted->m_beginScript = c.layerScript ? 0 : -1;
        Layer_FreeScriptInstance();
        Layer_NoteScripts(scripted);
        EventLog().clear();
        Room_PerformDrawEvent({0, 0, kSize, kSize}, EVENT_DRAW, EVENT_DRAW_BEGIN);
        EXPECT_EQ(EventLog(), expected);
        stopper->i_deactivated = false;
        Layer_FreeScriptInstance();
        Layer_DestroyAll(&room);
    }
    Header_SetSecondGeneration(false);
}

// Where two objects have the event, each with one instance, every layer is
// walked: both instances run it, the deeper layer's first.
TEST_F(RoomDrawTest, AnEventTwoObjectsRunWalksEveryLayer) {
    const int one = game.AddObject("obj_one");
    game.On(one, EVENT_DRAW, EVENT_DRAW_BEGIN, "one");
    const int two = game.AddObject("obj_two");
    game.On(two, EVENT_DRAW, EVENT_DRAW_BEGIN, "two");
    ASSERT_TRUE(game.Load());
    Header_SetSecondGeneration(true);
    Layer_FreeScriptInstance();
    CRoom& room = Room();
    CInstance* near = game.Spawn(one);
    CInstance* far = game.Spawn(two);
    Layer_AddInstanceToLayer(&room, Layer_Create(&room, 0, "near"), near);
    Layer_AddInstanceToLayer(&room, Layer_Create(&room, 10, "far"), far);
    EventLog().clear();
    Room_PerformDrawEvent({0, 0, kSize, kSize}, EVENT_DRAW, EVENT_DRAW_BEGIN);
    EXPECT_EQ(EventLog(), (Lines{"two " + std::to_string(far->i_id),
                                 "one " + std::to_string(near->i_id)}));
    Layer_DestroyAll(&room);
    Header_SetSecondGeneration(false);
}

TEST(RoomDrawFit, KeepAspectCentresTheSurfaceInProportion) {
    const struct {
        float sw, sh, w, h;
        float expected[4];
    } cases[] = {
        {400, 300, 1000, 600, {100, 0, 800, 600}},
        {400, 300, 800, 900, {0, 150, 800, 600}},
        {400, 300, 800, 600, {0, 0, 800, 600}},
    };
    for (const auto& c : cases) {
        float out[4];
        Room_FitRectangle(c.sw, c.sh, 0, 0, c.w, c.h, out);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(out[k], c.expected[k]) << c.w << "x" << c.h;
    }
}

// A 64 x 32 surface in the 64 x 64 window: bars of 16 rows above and below.
TEST_F(RoomDrawTest, TheApplicationSurfaceIsPresentedWithItsAspectKept) {
    ASSERT_TRUE(game.Load());
    Room().m_colour = 0x0000FF;
    DisplayState.appSurfaceWidth = kSize;
    DisplayState.appSurfaceHeight = kSize / 2;
    GraphicsDevice.keepAspect = true;
    const std::vector<uint8_t> screen = Frame();
    EXPECT_EQ(Surfaces.applicationWidth, kSize);
    EXPECT_EQ(Surfaces.applicationHeight, kSize / 2);
    EXPECT_TRUE(Near(screen, kSize, 32, 8, kBlack));
    EXPECT_TRUE(Near(screen, kSize, 32, 17, kRed));
    EXPECT_TRUE(Near(screen, kSize, 32, 46, kRed));
    EXPECT_TRUE(Near(screen, kSize, 32, 56, kBlack));
}

// A resize asked for between frames is made by the next frame, and the
// surface keeps that size in the frames after it, also when made again.
TEST_F(RoomDrawTest, APendingResizeOfTheApplicationSurfaceIsMadeByTheNextFrame) {
    ASSERT_TRUE(game.Load());
    Room().m_colour = 0x0000FF;
    Frame();
    ASSERT_EQ(Surfaces.applicationWidth, kSize);
    Surfaces.applicationResizePending = true;
    Surfaces.applicationPendingWidth = kSize / 2;
    Surfaces.applicationPendingHeight = kSize / 4;
    EXPECT_EQ(GR_Surface_Get_Width(Surfaces.applicationSurface), kSize);
    for (int frame = 0; frame < 2; ++frame) {
        Frame();
        EXPECT_FALSE(Surfaces.applicationResizePending);
        EXPECT_EQ(GR_Surface_Get_Width(Surfaces.applicationSurface), kSize / 2) << frame;
        EXPECT_EQ(GR_Surface_Get_Height(Surfaces.applicationSurface), kSize / 4) << frame;
    }
    // Lost (as a display reset loses it), it is made again at that size.
    GR_Surface_Free(Surfaces.applicationSurface, true);
    Frame();
    EXPECT_EQ(GR_Surface_Get_Width(Surfaces.applicationSurface), kSize / 2);
    EXPECT_EQ(GR_Surface_Get_Height(Surfaces.applicationSurface), kSize / 4);
}

// A room that clears the display buffer clears the window with the window
// colour before the first pre-draw event; when no instance has one, the clear
// comes after the room is drawn instead, before the post-draw events. The
// application surface is not presented here, so the window shows only those.
TEST_F(RoomDrawTest, ClearingTheDisplayBufferFallsToThePostDrawPass) {
    const int obj = game.AddObject("obj_pre");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_PRE, "pre", [](CInstance*) { FillQuarter(0xFF0000); });
    const int quiet = game.AddObject("obj_quiet");
    ASSERT_TRUE(game.Load());
    const uint32_t savedColour = WindowState.colour;
    WindowState.colour = 0xFF00FF00u;
    DisplayState.appSurfaceDrawEnable = false;
    // Without the application surface the room draws into the window
    // itself (here without clearing it) and the window is never cleared.
    const struct {
        const char* name;
        bool clear, preDraw, surface;
        uint32_t quarter, rest;
    } cases[] = {
        {"cleared after drawing", true, false, true, kGreen, kGreen},
        {"cleared before the pre-draw event", true, true, true, kBlue, kGreen},
        {"kept", false, false, true, kRed, kBlack},
        {"kept without the application surface", true, false, false, kRed, kBlack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRoom& room = Room();
        room.m_showColour = false;
        DisplayState.appSurfaceEnabled = c.surface;
        room.DeleteActiveInstances();
        room.m_clearDisplayBuffer = c.clear;
        if (c.preDraw) game.Spawn(obj);
        GR_D3D_Clear(kBlack, 0, 7, 1.0f);
        FillQuarter(0x0000FF);
        DrawRoom();
        const std::vector<uint8_t> screen = Screen();
        EXPECT_TRUE(Near(screen, kSize, 10, 10, c.quarter));
        EXPECT_TRUE(Near(screen, kSize, 50, 50, c.rest));
    }
    // An instance without the event does not bring the clear forward: the
    // pass reports that it did not clear.
    CRoom& room = Room();
    room.DeleteActiveInstances();
    game.Spawn(quiet);
    EXPECT_FALSE(Room_PerformPreDrawEvent({0, 0, kSize, kSize}, EVENT_DRAW, EVENT_DRAW_PRE, true));
    game.Spawn(obj);
    EXPECT_TRUE(Room_PerformPreDrawEvent({0, 0, kSize, kSize}, EVENT_DRAW, EVENT_DRAW_PRE, true));
    DisplayState.appSurfaceEnabled = true;
    WindowState.colour = savedColour;
}

// A room that clears the display buffer, presented over the whole window:
// what the window held before the frame (a blue quarter) never shows. Where
// the copy covers every pixel and channel the clear needs no colour; where
// it does not (a channel left unwritten, the copy moved by a world
// transform, no presentation), the window colour (green) is under it, also
// when post-draw code is what leaves the copy short.
TEST_F(RoomDrawTest, TheWindowUnderACoveringPresentationShowsOnlyTheCopy) {
    static uint32_t postDrawWrites = 15;
    const int obj = game.AddObject("obj_post");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_POST, "post", [](CInstance*) {
        RenderStateManager.SetRenderState(kRsColourWriteEnable, postDrawWrites);
    });
    ASSERT_TRUE(game.Load());
    const uint32_t savedColour = WindowState.colour;
    WindowState.colour = 0xFF00FF00u;
    // Red and green of the copy over blue from under it.
    constexpr uint32_t kRedOverBlue = 0xFFFF00FFu;
    const struct {
        const char* name;
        uint32_t writes;  // channels writable when the frame starts
        bool postDraw;    // a post-draw event leaves blue unwritten
        float shift;      // a world transform moving the copy right
        bool present;     // application_surface_draw_enable
        uint32_t quarter, rest;
    } cases[] = {
        {"covered", 15, false, 0, true, kRed, kRed},
        {"blue not written", 11, false, 0, true, kRed, kRed},
        {"blue left unwritten by post-draw code", 15, true, 0, true, kRed, kRed},
        {"the copy moved", 15, false, 32, true, kGreen, kRed},
        {"no presentation", 15, false, 0, false, kGreen, kGreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRoom& room = Room();
        room.m_colour = 0x0000FF;
        room.m_clearDisplayBuffer = true;
        room.DeleteActiveInstances();
        if (c.postDraw) game.Spawn(obj);
        postDrawWrites = 11;
        DisplayState.appSurfaceDrawEnable = c.present;
        GR_D3D_Clear(kBlack, 0, 7, 1.0f);
        FillQuarter(0xFF0000);
        RenderStateManager.SetRenderState(kRsColourWriteEnable, c.writes);
        float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.shift, 0, 0, 1};
        GR_D3D_Set_Matrix(kMatrixWorld, world);
        DrawRoom();
        RenderStateManager.SetRenderState(kRsColourWriteEnable, 15);
        world[12] = 0;
        GR_D3D_Set_Matrix(kMatrixWorld, world);
        const std::vector<uint8_t> screen = Screen();
        EXPECT_TRUE(Near(screen, kSize, 10, 10, c.quarter));
        EXPECT_TRUE(Near(screen, kSize, 50, 50, c.rest));
        EXPECT_FALSE(Near(screen, kSize, 10, 10, kRedOverBlue));
    }
    DisplayState.appSurfaceDrawEnable = true;
    WindowState.colour = savedColour;
}

// A surface target set in the draw event and never reset: the message, and
// no GUI events that frame; with the reset the GUI events run.
TEST_F(RoomDrawTest, ASurfaceTargetLeftSetEndsTheFrameWithAMessage) {
    const int obj = game.AddObject("obj_target");
    static bool reset = false;
    static int32_t surface = -1;
    game.On(obj, EVENT_DRAW, EVENT_DRAW_NORMAL, "", [](CInstance*) {
        GR_Surface_Set_Target(0, surface);
        if (reset) GR_Surface_Reset_Target();
    });
    game.On(obj, EVENT_DRAW, EVENT_DRAW_GUI, "gui");
    ASSERT_TRUE(game.Load());
    Room();
    const CInstance* i = game.Spawn(obj);
    surface = GR_Surface_Create(16, 16, -1);
    for (const bool balanced : {true, false}) {
        reset = balanced;
        EventLog().clear();
        ClearLog();
        // An unfinished frame keeps the post-draw pass's 3D mode (off); a
        // finished one ends in the mode the views left.
        GR_D3D_Set_3D_Mode(true);
        Frame();
        EXPECT_EQ(MatrixState.mode3D, balanced);
        GR_D3D_Set_3D_Mode(false);
        const bool message = Log().find(kUnbalancedSurfaceStack) != std::string::npos;
        EXPECT_EQ(message, !balanced);
        const Lines gui = {"gui " + std::to_string(i->i_id)};
        EXPECT_EQ(EventLog(), balanced ? gui : Lines{});
        while (Surfaces.length > 0) GR_Surface_Reset_Target();
    }
}

// A surface set and reset during the GUI events leaves the window drawn in
// GUI space again: here a 32 x 32 GUI over the 64 x 64 window, so a
// rectangle to GUI (15, 15) covers the window's top-left quarter.
TEST_F(RoomDrawTest, ASurfaceResetDuringTheGuiEventsGoesBackToTheGuiTransform) {
    const int obj = game.AddObject("obj_gui");
    static int32_t surface = -1;
    game.On(obj, EVENT_DRAW, EVENT_DRAW_GUI, "", [](CInstance*) {
        ASSERT_TRUE(GR_Surface_Set_Target(0, surface));
        ASSERT_TRUE(GR_Surface_Reset_Target());
        GR_Draw_Set_Colour(0xFF);
        GR_Draw_Set_Alpha(1.0f);
        GR_Draw_Rectangle(false, 0, 0, 15, 15);
    });
    ASSERT_TRUE(game.Load());
    Room();
    game.Spawn(obj);
    surface = GR_Surface_Create(8, 8, -1);
    RoomDisplayState& display = Room_DisplayState();
    display.guiWidth = display.guiHeight = kSize / 2;
    const std::vector<uint8_t> screen = Frame();
    display.guiWidth = display.guiHeight = -1;
    EXPECT_TRUE(Near(screen, kSize, 8, 8, kRed));
    EXPECT_TRUE(Near(screen, kSize, 24, 24, kRed));
    EXPECT_TRUE(Near(screen, kSize, 40, 40, kBlack));
}

// In the layer format a target's whole view is set through the room drawing
// camera, which becomes active: the surface's own rectangle on the set, the
// saved one on the reset.
TEST_F(RoomDrawTest, LayerFormatTargetsLookThroughTheRoomDrawingCamera) {
    Header_SetSecondGeneration(true);
    GraphicsDevice.newMode = true;
    ViewCameraCache_Free();
    Camera_CreateDefault();
    const CCamera* camera = Camera_Get(CameraManager.defaultCameraId);
    ASSERT_NE(camera, nullptr);
    GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
    const int32_t surface = GR_Surface_Create(16, 8, -1);
    ASSERT_TRUE(GR_Surface_Set_Target(0, surface));
    EXPECT_EQ(Camera_GetActive(), camera);
    EXPECT_EQ(camera->m_viewWidth, 16.0f);
    EXPECT_EQ(camera->m_viewHeight, 8.0f);
    Camera_SetActive(-1);
    ASSERT_TRUE(GR_Surface_Reset_Target());
    EXPECT_EQ(Camera_GetActive(), camera);
    EXPECT_EQ(camera->m_viewWidth, static_cast<float>(kSize));
    EXPECT_EQ(camera->m_viewHeight, static_cast<float>(kSize));
    GR_Surface_Free(surface, true);
    CameraManager_FreeAll();
    ViewCameraCache_Free();
    GraphicsDevice.newMode = false;
    Header_SetSecondGeneration(false);
}

// A tile set of two 16 x 16 tiles cut from a left-to-right ramp of grey;
// tile 1 is the brighter half. The cell's red channel at two points tells
// which way the tile was laid.
TEST_F(RoomDrawTest, TileMapCellsAreMirroredFlippedAndTurnedByTheirBits) {
    static const uint32_t kTable[2] = {0, 1};
    CBackground* set = Background_Data(Background_AddNew());
    set->CreateGradient(32, 16, 0xFF000000u, 0xFFFFFFFFu, 0, true);
    set->m_tileWidth = set->m_tileHeight = 16;
    set->m_columns = 2;
    set->m_framesPerTile = 1;
    set->m_tileCount = 2;
    set->m_tiles = kTable;
    CLayerTilemapElement map;
    map.m_tileset = Background_Count() - 1;
    map.m_width = map.m_height = 1;
    constexpr uint32_t kMirror = 1u << 28, kFlip = 1u << 29, kRotate = 1u << 30;
    // first and second: the points compared; order: -1 darker, 1 brighter,
    // 0 nothing drawn at either.
    const struct {
        uint32_t cell;
        int x1, y1, x2, y2, order;
    } cases[] = {
        {1, 1, 8, 14, 8, -1},
        {1 | kMirror, 1, 8, 14, 8, 1},
        {1 | kFlip, 1, 8, 14, 8, -1},
        {1 | kRotate, 8, 1, 8, 14, -1},
        {1 | kMirror | kRotate, 8, 1, 8, 14, 1},
        {2, 1, 8, 14, 8, 0},                       // beyond the set's tiles
        {1u << 19, 1, 8, 14, 8, 0},                // tile bits 0
        {0xFFFFFFFFu & ~kRotate, 1, 8, 14, 8, 0},  // tile 0x7FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.cell);
        map.m_cells = {c.cell};
        GR_D3D_Clear(kBlack, 0, 7, 1.0f);
        Layer_DrawTilemapElement({0, 0, kSize, kSize}, nullptr, &map, 0, 0, 0);
        const std::vector<uint8_t> s = Screen();
        const int a = s[(c.y1 * kSize + c.x1) * 4], b = s[(c.y2 * kSize + c.x2) * 4];
        if (c.order == 0) {
            EXPECT_EQ(a + b, 0);
        } else {
            EXPECT_GT(std::min(a, b), 100);
            EXPECT_EQ(a < b ? -1 : 1, c.order) << a << " " << b;
        }
    }
}

// The window follows the visible ports' extent, each side held within the
// display's on its own; ports from a damaged save cannot overflow it.
TEST_F(RoomDrawTest, TheWindowFitsTheVisiblePortsWithinTheDisplay) {
    CRoom& r = Room();
    r.m_enableViews = true;
    const int32_t display[2] = {GraphicsDevice.displayWidth, GraphicsDevice.displayHeight};
    GraphicsDevice.displayWidth = 400;
    GraphicsDevice.displayHeight = 300;
    struct Case {
        const char* what;
        int32_t x, y, width, height;  // view 0's port
        int32_t windowWidth, windowHeight;
    };
    const Case cases[] = {
        {"ports from a damaged save", 1414812756, 1414812756, 1414812756, 1414812756, 400, 300},
        {"wider than the display, not taller", 0, 0, 1000, 150, 400, 150},
        {"taller than the display, not wider", 10, 0, 90, 900, 100, 300},
    };
    RoomView& v = r.m_Views[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        v.visible = true;
        v.portX = c.x;
        v.portY = c.y;
        v.portWidth = c.width;
        v.portHeight = c.height;
        Room_ResizeWindow();
        EXPECT_EQ(GraphicsDevice.windowWidth, c.windowWidth);
        EXPECT_EQ(GraphicsDevice.windowHeight, c.windowHeight);
    }
    GraphicsDevice.displayWidth = display[0];
    GraphicsDevice.displayHeight = display[1];
    v = RoomView{};
    r.m_enableViews = false;
}

// A profiled frame times the room drawing with the room's own pass inside it,
// the frame brackets and the sprite drawers; the clear opens its timing bar.
TEST_F(RoomDrawTest, AProfiledFrameTimesTheRoomDrawingRegions) {
    ASSERT_TRUE(game.Load());
    Room();
    End_Frame(false);
    ProfiledFrame frame;
    Start_Frame();
    const int32_t before = DebugOverlay.count;
    GR_D3D_Clear(kBlack, 0, 7, 1.0f);
    ASSERT_EQ(DebugOverlay.count, before + 1);
    const TimingMarker& clear = DebugOverlay.markers[before];
    EXPECT_STREQ(clear.name, "Clear");
    EXPECT_EQ(clear.colour, 0xFF808080u);
    EXPECT_EQ(DebugOverlay.top, 1) << "the clear's bar is closed again";
    DrawRoom();
    SpriteDraw(nullptr, 0, 0xFFFFFF, 0, 0, 1, 1, 0, 1);
    SpriteDrawSimple(nullptr, 0, 0, 0);
    End_Frame(false);
    const int32_t once[] = {PROFILE_START_FRAME, PROFILE_END_FRAME, PROFILE_DRAW_ROOM,
                            PROFILE_SPRITE_DRAW, PROFILE_SPRITE_DRAW_SIMPLE};
    for (int32_t id : once) EXPECT_EQ(ProfiledFrame::Calls(id), 1) << id;
    EXPECT_TRUE(ProfiledFrame::Inside(PROFILE_DRAW_ROOM, PROFILE_DRAW_THE_ROOM));
    EXPECT_TRUE(ProfiledFrame::Balanced());
}

}  // namespace
