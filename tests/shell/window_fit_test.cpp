// The window a player sees: the runner program plays a fixture game whose
// 1280 x 720 header window meets a 640 x 480 red room. The window takes the
// room's size; in full screen on a 1920 x 1080 screen the room is drawn
// centred with its proportions kept and black bars beside it; the pointer
// lands on the room where the room is drawn. Off-screen (Mesa) and in a real
// SDL window under Xvfb, whose own pixels are read from the X server.
// GoogleTest comes before Xlib, whose None macro breaks its headers.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/graphics/display.h"
#include "engine/graphics/window_state.h"
#include "engine/room/window_mapping.h"
#include "engine/runtime/platform_services.h"
#include "engine/script/event_info.h"
#include "engine/shell/window_delegate.h"
#include "platform/video/offscreen_video.h"
#include "tests/common/fixture_game.h"
#include "tests/common/temp_dir.h"
#include "tests/common/watched_child.h"
#include "tests/common/xvfb_display.h"

namespace {

constexpr uint32_t kRed = 0x0000FF;  // the room's colour (blue, green, red)
constexpr int32_t kScreenW = 1920, kScreenH = 1080;
// A run in an SDL window takes seconds; each of its up to thirty looks may
// wait ten for the window manager.
constexpr auto kChildLimit = std::chrono::seconds(180);

// What a step of the game saw of its window.
struct Seen {
    int64_t step = 0;
    int32_t width = 0, height = 0;  // the window's client area (its drawable)
    std::vector<uint8_t> rgb;       // its pixels, rows from the top
    int32_t roomX = 0, roomY = 0;   // where the pointer lands in the room
    const uint8_t* At(int32_t x, int32_t y) const {
        return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                    3];
    }
    bool Red(int32_t x, int32_t y) const {
        const uint8_t* p = At(x, y);
        return p[0] > 200 && p[1] < 40 && p[2] < 40;
    }
    bool Black(int32_t x, int32_t y) const {
        const uint8_t* p = At(x, y);
        return p[0] < 16 && p[1] < 16 && p[2] < 16;
    }
};

// An X error (a window not all on the screen cannot be read) is noted, not
// fatal: the capture is tried again at a later step.
bool g_xError = false;
int NoteXError(Display*, XErrorEvent*) {
    g_xError = true;
    return 0;
}

// How long the window manager may take to map, place and size the window.
constexpr auto kSettleDeadline = std::chrono::seconds(10);
// A window settled at the start of one step is drawn at its size by the
// frame of the next step at the earliest (the shell reads the size when it
// pumps the events at the start of a tick): the capture waits for the window
// to hold its place for this many steps in a row.
constexpr int kStepsSettled = 3;

// The window is mapped, has the client size asked for and lies whole on the
// screen (the X server cannot read the parts of a window off its screen).
bool Settled(Display* display, Window window, int32_t width, int32_t height) {
    XSync(display, False);
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) return false;
    if (a.width != width || a.height != height) return false;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, a.root, 0, 0, &x, &y, &child)) return false;
    XWindowAttributes root;
    if (!XGetWindowAttributes(display, a.root, &root)) return false;
    return x >= 0 && y >= 0 && x + a.width <= root.width && y + a.height <= root.height;
}

// The SDL window's client area as the X server holds it, once the window
// has held the size asked for, mapped and on the screen, for kStepsSettled
// steps. Each call polls the X server until the window is settled or the
// deadline passes (then it is not, and the steps in a row start again).
bool CaptureX11(Seen* seen, int32_t width, int32_t height) {
    static int32_t settledW = 0, settledH = 0, settledSteps = 0;
    if (settledW != width || settledH != height) {
        settledW = width;
        settledH = height;
        settledSteps = 0;
    }
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    const Window xWindow = info.info.x11.window;
    const auto deadline = std::chrono::steady_clock::now() + kSettleDeadline;
    bool settled = false;
    while (!(settled = Settled(display, xWindow, width, height)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!settled) {
        settledSteps = 0;
        return false;
    }
    if (++settledSteps < kStepsSettled) return false;
    g_xError = false;
    XErrorHandler previous = XSetErrorHandler(NoteXError);
    XImage* image = XGetImage(display, xWindow, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!image || g_xError) {
        if (image) XDestroyImage(image);
        return false;
    }
    seen->width = width;
    seen->height = height;
    seen->rgb.clear();
    for (int32_t y = 0; y < seen->height; ++y)
        for (int32_t x = 0; x < seen->width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            seen->rgb.insert(seen->rgb.end(),
                             {static_cast<uint8_t>(p >> 16 & 0xFF),
                              static_cast<uint8_t>(p >> 8 & 0xFF), static_cast<uint8_t>(p & 0xFF)});
        }
    XDestroyImage(image);
    return true;
}

// The off-screen window: framebuffer 0 as the last frame left it.
bool CaptureOffscreen(Seen* seen, int32_t, int32_t) {
    std::vector<uint8_t> rgba;
    if (!GR_Display_ReadPixels(&rgba, &seen->width, &seen->height)) return false;
    seen->rgb.clear();
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        seen->rgb.insert(seen->rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return true;
}

class WindowFitTest : public testing::Test {
public:
    // The window record outlives a run in one process (a runner process
    // plays once): each run starts from a fresh one, or the sizes the last
    // run stored would read as the sizes the window already has.
    WindowFitTest() { WindowDelegate_Reset(); }
    ~WindowFitTest() override { WindowDelegate_Reset(); }

    // Plays the game for the steps; at each step in `at` the action runs
    // first (the frame of the step before is on show).
    struct Moment {
        int64_t step;
        std::function<void()> action;
    };
    int Play(const std::string& video, std::vector<Moment> at, int64_t steps) {
        game.file.header.windowWidth = 1280;
        game.file.header.windowHeight = 720;
        // Keep aspect, resizable, full-screen switching allowed (or not).
        game.file.header.infoFlags |= (1u << 4) | (1u << 6);
        if (fullScreenSwitch) game.file.header.infoFlags |= 1u << 7;
        const int room = game.file.AddRoom("rm_red", roomW, roomH);
        game.file.rooms[room]->colour = kRed;
        game.file.rooms[room]->speed = 60;
        const int object = game.AddObject("obj_watch");
        static int64_t step;
        static std::vector<Moment>* moments;
        step = 0;
        moments = &at;
        game.On(object, EVENT_STEP, 0, "", [](CInstance*) {
            ++step;
            for (Moment& m : *moments)
                if (m.step == step) m.action();
        });
        game.Place(room, object, 0, 0);
        const std::string path = temp.File("game.ios");
        std::string error;
        EXPECT_TRUE(game.file.WriteTo(path, &error)) << error;
        return game.RunMain({"tessrift", "-game", path, "--video=" + video, "--audio=null",
                             "--clock=virtual", "--no-splash",
                             "--max-steps=" + std::to_string(steps)});
    }

    TempDir temp;
    FixtureGame game;
    bool fullScreenSwitch = true;
    int32_t roomW = 640, roomH = 480;
};

// The checks both back ends share. capture reads the window's pixels.
void PlayTheRedRoom(WindowFitTest* test, const std::string& video,
                    bool (*capture)(Seen*, int32_t, int32_t)) {
    // Three looks: in a window, in full screen, in a window again; each is
    // taken at the first of ten steps at which the window can be read.
    std::vector<Seen> seen(3);
    const auto look = [&](size_t k, int64_t step) {
        if (seen[k].width > 0) return;
        Seen s;
        s.step = step;
        if (!capture(&s, k == 1 ? kScreenW : 640, k == 1 ? kScreenH : 480)) return;
        // A pointer a quarter of the way across the picture's middle row.
        const int32_t left = (s.width - s.height * 4 / 3) / 2;
        GR_Window_To_Room_Coords(left + s.height / 3, s.height / 2, &s.roomX, &s.roomY);
        seen[k] = s;
    };
    std::vector<WindowFitTest::Moment> at = {
        {1,
         [] {
             if (Engine.video->Kind() == VideoBackendKind::Egl)
                 Video_SetOffscreenScreen(Engine.video.get(), kScreenW, kScreenH);
         }},
        {31, [] { GR_Window_Set_Fullscreen(true); }},
        {71, [] { GR_Window_Set_Fullscreen(false); }},
    };
    for (int64_t i = 0; i < 10; ++i) {
        at.push_back({20 + i, [&look, i] { look(0, 20 + i); }});
        at.push_back({60 + i, [&look, i] { look(1, 60 + i); }});
        at.push_back({100 + i, [&look, i] { look(2, 100 + i); }});
    }
    ASSERT_EQ(test->Play(video, at, 112), 0);
    // In a window: the room's size, all of it red.
    for (const Seen* s : {&seen[0], &seen[2]}) {
        SCOPED_TRACE("step " + std::to_string(s->step));
        ASSERT_EQ(s->width, 640);
        ASSERT_EQ(s->height, 480);
        for (int32_t y = 0; y < 480; y += 7)
            for (int32_t x = 0; x < 640; x += 7) ASSERT_TRUE(s->Red(x, y)) << x << "," << y;
        EXPECT_EQ(s->roomX, 160);
        EXPECT_EQ(s->roomY, 240);
    }
    // Full screen: 1440 x 1080 of red centred, black bars 240 wide.
    const Seen& full = seen[1];
    ASSERT_EQ(full.width, kScreenW);
    ASSERT_EQ(full.height, kScreenH);
    for (int32_t y = 0; y < kScreenH; y += 9) {
        for (int32_t x = 0; x < kScreenW; x += 9) {
            const bool inside = x >= 240 + 1 && x < 1680 - 1;
            const bool bar = x < 240 - 1 || x >= 1680 + 1;
            if (inside) {
                ASSERT_TRUE(full.Red(x, y)) << x << "," << y;
            }
            if (bar) {
                ASSERT_TRUE(full.Black(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(full.roomX, 160);
    EXPECT_EQ(full.roomY, 240);
}

TEST_F(WindowFitTest, OffscreenTheRoomFillsTheWindowAndIsLetterboxedInFullScreen) {
    PlayTheRedRoom(this, "egl", CaptureOffscreen);
}

// The run goes in a watched child process: it has stalled, rarely, in
// start-up on a loaded machine, and then it is run again with the stacks of
// the stalled run printed. The child is not leak-checked: Mesa's X driver is
// unloaded when the window's display closes, and what it leaves can then not
// be told from ours (the SDL back end's own window test is checked).
TEST_F(WindowFitTest, SdlWindowUnderXvfbShowsTheSameInItsOwnPixels) {
    if (!WatchedChild_InChild()) {
        EXPECT_TRUE(WatchedChild_RunThisTest(kChildLimit, 2, false));
        return;
    }
    ScopedXDisplay display(kScreenW, kScreenH, true);
    if (!display.Unavailable().empty()) GTEST_SKIP() << "no X server: " << display.Unavailable();
    if (!display.Private()) GTEST_SKIP() << "the screen of DISPLAY is not the test's";
    PlayTheRedRoom(this, "sdl", CaptureX11);
}

// Sizes that leave little to draw into, off-screen: a room larger than the
// screen (the header's 1280 x 720 window's), full screen asked for by a game
// whose description refuses the switch, the window resized to a single
// pixel. Each frame is drawn (or, with nothing to draw into, skipped), the
// pointer keeps landing on a finite room position and the run goes on to its
// last step.
TEST_F(WindowFitTest, OffscreenTheRunGoesOnThroughSizesWithNothingToScaleBy) {
    fullScreenSwitch = false;
    roomW = 2400;
    roomH = 1800;
    std::vector<Seen> seen(3);
    std::vector<int32_t> pointer;
    const auto look = [&](size_t k) {
        CaptureOffscreen(&seen[k], 0, 0);
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{seen[k].width / 2, seen[k].height / 2},
              std::pair{seen[k].width - 1, seen[k].height - 1}, std::pair{-3000, 5000}}) {
            int32_t rx = 0, ry = 0;
            GR_Window_To_Room_Coords(x, y, &rx, &ry);
            pointer.insert(pointer.end(), {rx, ry});
        }
    };
    int64_t last = 0;
    const std::vector<Moment> at = {
        {10, [&] { look(0); }}, {11, [] { GR_Window_Set_Fullscreen(true); }},
        {20, [&] { look(1); }}, {21, [] { Engine.video->SetWindowSize(1, 1); }},
        {30, [&] { look(2); }}, {40, [&] { last = 40; }},
    };
    ASSERT_EQ(Play("egl", at, 40), 0);
    EXPECT_EQ(last, 40);
    // Each side of the window is held to the screen's on its own: the room's
    // picture fills all of 1280 x 720.
    for (size_t k : {0u, 1u}) {
        SCOPED_TRACE(k == 0 ? "a room larger than the screen" : "full screen refused");
        const Seen& s = seen[k];
        EXPECT_EQ(s.width, 1280);
        EXPECT_EQ(s.height, 720);
        if (s.width < 2 || s.height < 2) continue;
        for (const auto& [x, y] : {std::pair{1, 1}, std::pair{s.width / 2, s.height / 2},
                                   std::pair{s.width - 2, s.height - 2}})
            EXPECT_TRUE(s.Red(x, y)) << x << "," << y;
    }
    // A single pixel (or nothing, when the frame was skipped).
    EXPECT_LE(seen[2].width, 1);
    EXPECT_LE(seen[2].height, 1);
    // Far from the ends of the range, where a NaN or an infinity lands.
    for (int32_t v : pointer) {
        EXPECT_GT(v, -(1 << 30));
        EXPECT_LT(v, 1 << 30);
    }
}

}  // namespace
