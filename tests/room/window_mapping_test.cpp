// The application surface placed in the window (letterboxing) and window
// pixels mapped through the current room's views.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/view_table.h"
#include "engine/graphics/window_state.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/room_views.h"
#include "engine/room/run_rooms.h"
#include "engine/room/window_mapping.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/platform_services.h"
#include "platform/video/video.h"

namespace {

class WindowMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = GraphicsDevice;
        GR_Window_Reset_Views();
    }
    void TearDown() override {
        RunRooms.current = nullptr;
        GraphicsDevice = saved;
        DisplayState = CDisplayState();
        GR_Window_Reset_Views();
    }
    static void Frame(int32_t w, int32_t h, int32_t sw, int32_t sh, bool keepAspect) {
        GraphicsDevice.windowWidth = w;
        GraphicsDevice.windowHeight = h;
        GraphicsDevice.keepAspect = keepAspect;
        DisplayState.appSurfaceWidth = sw;
        DisplayState.appSurfaceHeight = sh;
    }
    CGraphicsDevice saved;
};

struct LetterboxCase {
    const char* name;
    int32_t w, h, sw, sh;
    bool keepAspect, inUse;
    int32_t left, top, right, bottom;
};

class LetterboxTest : public WindowMappingTest,
                      public ::testing::WithParamInterface<LetterboxCase> {};

TEST_P(LetterboxTest, PlacesTheSurfaceInTheWindow) {
    const LetterboxCase& c = GetParam();
    Frame(c.w, c.h, c.sw, c.sh, c.keepAspect);
    ViewTable.appSurfaceInUse = c.inUse;
    int32_t l = -1, t = -1, r = -1, b = -1;
    GR_Window_Get_Letterbox(&l, &t, &r, &b);
    EXPECT_EQ(l, c.left);
    EXPECT_EQ(t, c.top);
    EXPECT_EQ(r, c.right);
    EXPECT_EQ(b, c.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LetterboxTest,
    ::testing::Values(
        LetterboxCase{"BarsTopAndBottom", 1920, 1200, 1280, 720, true, true, 0, 60, 1920, 1140},
        LetterboxCase{"BarsLeftAndRight", 2560, 1440, 1024, 768, true, true, 320, 0, 2240, 1440},
        LetterboxCase{"KeepAspectOff", 1920, 1200, 1280, 720, false, true, 0, 0, 1920, 1200},
        LetterboxCase{"SurfaceNotInUse", 1920, 1200, 1280, 720, true, false, 0, 0, 1920, 1200}),
    [](const ::testing::TestParamInfo<LetterboxCase>& info) { return info.param.name; });

// A 1480 x 720 window showing a 1280 x 720 surface (bars of 100) with two
// views side by side, each 640 wide on the surface.
class TwoViewsTest : public WindowMappingTest {
protected:
    void SetUp() override {
        WindowMappingTest::SetUp();
        Frame(1480, 720, 1280, 720, true);
        room.m_width = 4000;
        room.m_height = 2000;
        room.m_enableViews = true;
        for (int i = 0; i < 2; ++i) {
            RoomView& v = room.m_Views[i];
            v = RoomView();
            v.visible = true;
            v.portX = 640 * i;
            v.portY = 0;
            v.portWidth = 640;
            v.portHeight = 720;
            v.viewX = 1000.0f * static_cast<float>(i + 1);
            v.viewY = 500;
            v.viewWidth = 640;
            v.viewHeight = 720;
        }
        RunRooms.current = &room;
        Room_UpdateViews();
    }
    CRoom room;
};

TEST_F(TwoViewsTest, AClickIsMappedThroughTheViewUnderIt) {
    EXPECT_FLOAT_EQ(ViewTable.portScaleX, 1.0f);
    // Window x 700 is surface x 600: inside the left view.
    EXPECT_EQ(GR_Window_Find_View_At(700, 100), 0);
    int32_t x = 0, y = 0;
    GR_Window_To_Room_Coords(700, 100, &x, &y);
    EXPECT_EQ(x, 1600);
    EXPECT_EQ(y, 600);
    EXPECT_EQ(GR_Window_Find_View_At(800, 100), 1);
    GR_Window_To_Room_Coords(800, 100, &x, &y);
    EXPECT_EQ(x, 2060);
    GR_Window_SetMouseWindowPosition(0, 700, 100);
    EXPECT_EQ(GR_Window_Mouse_Room_X(0), 1600);
    EXPECT_EQ(GR_Window_Mouse_Room_Y(0), 600);
    EXPECT_EQ(GR_Window_Mouse_Room_X(10), 0);
}

TEST_F(TwoViewsTest, ViewsDrawnIntoSurfacesAreNeverHit) {
    room.m_Views[0].surfaceId = 3;
    Room_UpdateViews();
    EXPECT_EQ(GR_Window_Find_View_At(700, 100), -1);
}

TEST_F(TwoViewsTest, APositionOverNoViewMapsThroughTheLowestCandidate) {
    // The left bar lies in no view.
    int32_t x = 0, y = 0;
    GR_Window_To_Room_Coords(50, 100, &x, &y);
    EXPECT_EQ(GR_Window_Find_View_At(50, 100), -1);
    EXPECT_EQ(x, 950);
    EXPECT_EQ(y, 600);
}

TEST_F(TwoViewsTest, RoomToWindowInvertsTheView) {
    int32_t x = 0, y = 0;
    GR_View_Room_To_Window(1, &x, &y, 2060.0f, 600.0f);
    EXPECT_EQ(x, 700);
    EXPECT_EQ(y, 100);
}

// In the layer format a view maps through its camera, not through the room
// view's rectangle: here the cameras look at other places than the views
// name, at half the port's size (so positions land between pixels and the
// truncation shows). A view is hit where its port is.
class TwoCameraViewsTest : public TwoViewsTest {
protected:
    void SetUp() override {
        TwoViewsTest::SetUp();
        Header_SetSecondGeneration(true);
        const float lookX[2] = {3000, 200};
        for (int i = 0; i < 2; ++i)
            room.m_Views[i].cameraId =
                Camera_CreateForView(lookX[i], 100, 320, 360, -1, -1, 0, 0, -1)->m_id;
        Room_UpdateViews();
    }
    void TearDown() override {
        CameraManager_FreeAll();
        Header_SetSecondGeneration(false);
        TwoViewsTest::TearDown();
    }
};

TEST_F(TwoCameraViewsTest, AClickIsMappedThroughTheCameraOfTheViewUnderIt) {
    const struct {
        int32_t wx, wy;
        int32_t view, x, y;
    } clicks[] = {
        {701, 101, 0, 3300, 150},  // surface (601, 101): 601 into the left port
        {801, 101, 1, 230, 150},   // surface (701, 101): 61 into the right port
        {801, 621, 1, 230, 410},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.wx << ", " << c.wy);
        EXPECT_EQ(GR_Window_Find_View_At(c.wx, c.wy), c.view);
        int32_t x = 0, y = 0;
        GR_Window_To_Room_Coords(c.wx, c.wy, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    GR_Window_SetMouseWindowPosition(0, 801, 101);
    EXPECT_EQ(GR_Window_Mouse_Room_X(0), 230);
    EXPECT_EQ(GR_Window_Mouse_Room_Y(0), 150);
    // Back through the camera into the port: 30.25 and 50.25 room pixels
    // from the camera's corner are 60.5 and 100.5 port pixels.
    int32_t x = 0, y = 0;
    GR_View_Room_To_Window(1, &x, &y, 230.25f, 150.25f);
    EXPECT_EQ(x, 700);
    EXPECT_EQ(y, 100);
}

// Full-window and whole-room passes of the layer format look through the room
// drawing camera: a rectangle met before is taken from the cache of prepared
// cameras, view rectangle and matrices alike, and the camera becomes active.
TEST(RoomDrawingCameraTest, APassLooksAtItsRectangleAndReusesAPreparedOne) {
    ViewCameraCache_Free();
    Header_SetSecondGeneration(true);
    Camera_CreateDefault();
    struct Pass {
        float x, y, w, h;
        float eyeX, eyeY;  // the view matrix's translation row: minus the centre
        bool cached;       // prepared by an earlier pass
    } passes[] = {
        {0, 0, 640, 480, -320, -240, false},
        {100, 50, 320, 240, -260, -170, false},
        {0, 0, 640, 480, -320, -240, true},
    };
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.x);
        EXPECT_EQ(ViewCameraCache_Find(p.x, p.y, p.w, p.h, 0) != nullptr, p.cached);
        Room_SetViewCamera(p.x, p.y, p.w, p.h, 0);
        const CCamera* c = Camera_Get(CameraManager.defaultCameraId);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(Camera_GetActive(), c);
        EXPECT_EQ(c->m_viewX, p.x);
        EXPECT_EQ(c->m_viewY, p.y);
        EXPECT_EQ(c->m_viewWidth, p.w);
        EXPECT_EQ(c->m_viewHeight, p.h);
        EXPECT_FLOAT_EQ(c->m_view[12], p.eyeX);
        EXPECT_FLOAT_EQ(c->m_view[13], p.eyeY);
        EXPECT_NE(ViewCameraCache_Find(p.x, p.y, p.w, p.h, 0), nullptr);
    }
    EXPECT_EQ(ViewCameraCache_Find(1, 0, 640, 480, 0), nullptr);
    ViewCameraCache_Free();
    CameraManager_FreeAll();
    Header_SetSecondGeneration(false);
}

TEST_F(WindowMappingTest, WithoutViewsTheImageStretchesOverTheRoom) {
    Frame(1480, 720, 1280, 720, true);
    CRoom room;
    room.m_width = 640;
    room.m_height = 360;
    RunRooms.current = &room;
    int32_t x = 0, y = 0;
    GR_Window_To_Room_Coords(740, 360, &x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 180);
    RunRooms.current = nullptr;
    GR_Window_To_Room_Coords(740, 360, &x, &y);
    EXPECT_EQ(x, 640);
}

// A room that grew the window asks for a surface of the window's size during
// its step; the frame applies it before drawing. A pointer that stays put
// maps through the asked-for size at once, so its room position does not
// change when the frame applies the resize (no letterbox that no frame shows).
TEST_F(WindowMappingTest, AnAskedForSurfaceSizeMapsThePointerAtOnce) {
    Frame(1280, 720, 640, 480, true);
    ViewTable.appSurfaceInUse = true;
    CRoom room;
    room.m_width = 1280;
    room.m_height = 720;
    RunRooms.current = &room;
    int32_t x = 1, y = 1;
    GR_Window_To_Room_Coords(0, 0, &x, &y);
    EXPECT_EQ(x, -213);
    Surfaces.applicationResizePending = true;
    Surfaces.applicationPendingWidth = 1280;
    Surfaces.applicationPendingHeight = 720;
    GR_Window_To_Room_Coords(0, 0, &x, &y);
    const int32_t asked = x;
    Surfaces.applicationResizePending = false;
    DisplayState.appSurfaceWidth = 1280;
    DisplayState.appSurfaceHeight = 720;
    GR_Window_To_Room_Coords(0, 0, &x, &y);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(x, asked);
}

// Full screen: the drawable is larger than the engine's drawing size. The
// pointer arrives in the drawable's pixels, so the mapping uses its size.
TEST_F(WindowMappingTest, TheWindowIsTheDrawableOfTheFrame) {
    std::string error;
    Engine.video = Video_Create(VideoBackendKind::Null, &error);
    ASSERT_TRUE(Engine.video) << error;
    VideoConfig config;
    config.width = 1920;
    config.height = 1200;
    ASSERT_TRUE(Engine.video->Open(config, &error)) << error;
    GR_View_BeginRender(false);
    Frame(1280, 720, 1280, 720, true);
    ViewTable.appSurfaceInUse = true;
    EXPECT_EQ(GR_Window_Get_Width(), 1920);
    EXPECT_EQ(GR_Window_Get_Height(), 1200);
    int32_t l = -1, t = -1, r = -1, b = -1;
    GR_Window_Get_Letterbox(&l, &t, &r, &b);
    EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{0, 60, 1920, 1140}));
    // A room of the surface's size without views: the drawable's centre is
    // the room's.
    CRoom room;
    room.m_width = 1280;
    room.m_height = 720;
    RunRooms.current = &room;
    int32_t x = 0, y = 0;
    GR_Window_To_Room_Coords(960, 600, &x, &y);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 360);
    Engine.video->Close();
    Engine.video.reset();
    GLView = CGLView();
    // Without a display the engine's drawing size stands in.
    EXPECT_EQ(GR_Window_Get_Width(), 1280);
}

// Sizes a window can take that leave nothing to scale by: a minimised window
// (a drawable of no pixels), one resized to a single pixel or a single
// column, a room larger than the screen the window is kept on, a surface of
// no size of its own with no drawing size to stand in, a surface of no
// height, a room of no size, a view of no port. The letterbox stays inside
// the window, and the pointer, the GUI transform and the fitted picture stay
// finite: never NaN, never a division by zero.
struct DegenerateCase {
    const char* name;
    int32_t w, h;        // the window's drawable (the drawing size here: no display)
    int32_t sw, sh;      // the application surface (0: none of its own)
    int32_t roomW, roomH;
    bool view;           // a visible view of no port in the room
};

class DegenerateSizeTest : public WindowMappingTest,
                           public ::testing::WithParamInterface<DegenerateCase> {};

TEST_P(DegenerateSizeTest, TheMappingStaysFinite) {
    const DegenerateCase& c = GetParam();
    Frame(c.w, c.h, c.sw, c.sh, true);
    ViewTable.appSurfaceInUse = true;
    CRoom room;
    room.m_width = c.roomW;
    room.m_height = c.roomH;
    if (c.view) {
        room.m_enableViews = true;
        room.m_Views[0] = RoomView();
        room.m_Views[0].visible = true;
        room.m_Views[0].viewWidth = 640;
        room.m_Views[0].viewHeight = 480;
    }
    RunRooms.current = &room;
    Room_UpdateViews();
    EXPECT_TRUE(std::isfinite(ViewTable.portScaleX) && std::isfinite(ViewTable.portScaleY));
    int32_t l = -1, t = -1, r = -1, b = -1;
    GR_Window_Get_Letterbox(&l, &t, &r, &b);
    EXPECT_GE(l, 0);
    EXPECT_GE(t, 0);
    EXPECT_LE(l, r);
    EXPECT_LE(t, b);
    EXPECT_LE(r, c.w);
    EXPECT_LE(b, c.h);
    // Window corners, centre and far outside: no further from the room than
    // the window's pixels stretched over it can reach (a NaN or an infinity
    // converted to an integer lands at the ends of the range).
    const int64_t bound = 1 << 24;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{c.w - 1, c.h - 1},
                               std::pair{c.w / 2, c.h / 2}, std::pair{-5000, 9000}}) {
        SCOPED_TRACE(testing::Message() << "pointer " << x << ", " << y);
        int32_t rx = 0, ry = 0;
        GR_Window_To_Room_Coords(x, y, &rx, &ry);
        EXPECT_LE(std::abs(static_cast<int64_t>(rx)), bound);
        EXPECT_LE(std::abs(static_cast<int64_t>(ry)), bound);
        GR_Window_SetMouseWindowPosition(0, x, y);
        EXPECT_LE(std::abs(static_cast<int64_t>(GR_Window_Mouse_Room_Y(0))), bound);
        EXPECT_GE(GR_Window_Find_View_At(x, y), -1);
    }
    const GuiTransform g = GUI_ComputeTransform();
    for (float m : g.matrix) EXPECT_TRUE(std::isfinite(m));
    for (float m : RoomDraw.guiInverse) EXPECT_TRUE(std::isfinite(m));
    float gx = NAN, gy = NAN;
    GUI_DeviceToGui(static_cast<float>(c.w / 2), static_cast<float>(c.h / 2), &gx, &gy);
    EXPECT_TRUE(std::isfinite(gx) && std::isfinite(gy));
    float fit[4];
    Room_FitRectangle(static_cast<float>(c.sw), static_cast<float>(c.sh), 0, 0,
                      static_cast<float>(c.w), static_cast<float>(c.h), fit);
    for (float v : fit) EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(fit[2], 0.0f);
    EXPECT_GE(fit[3], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DegenerateSizeTest,
    ::testing::Values(DegenerateCase{"Minimised", 0, 0, 640, 480, 640, 480, false},
                      DegenerateCase{"OnePixel", 1, 1, 640, 480, 640, 480, false},
                      DegenerateCase{"OnePixelWithAViewOfNoPort", 1, 1, 640, 480, 640, 480, true},
                      DegenerateCase{"OneColumn", 1, 1080, 640, 480, 640, 480, false},
                      DegenerateCase{"RoomLargerThanTheScreen", 1280, 720, 4000, 3000, 4000,
                                     3000, false},
                      DegenerateCase{"MinimisedWithoutASurface", 0, 0, 0, 0, 640, 480, false},
                      DegenerateCase{"SurfaceOfNoHeight", 640, 480, 640, 0, 640, 480, false},
                      DegenerateCase{"SurfaceOfNoHeightMinimised", 0, 0, 640, 0, 640, 480, false},
                      DegenerateCase{"SurfaceOfNoWidthOneRow", 1920, 1, 0, 480, 640, 480, false},
                      DegenerateCase{"RoomOfNoSize", 640, 480, 640, 480, 0, 0, false}),
    [](const ::testing::TestParamInfo<DegenerateCase>& info) { return info.param.name; });

}  // namespace
