// Room drawing in a running game (Runner_Main with the virtual clock): the
// draw events of a step in their order without a window, and a frame of a
// room with two views, a tiled background, tiles and instances drawn on
// Mesa's off-screen context and compared with a stored image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/graphics/device.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/png_writer.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/event_info.h"
#include "tests/common/build_paths.h"
#include "tests/common/fixture_game.h"
#include "tests/common/game_test.h"

namespace {

using Lines = std::vector<std::string>;

class RoomDrawRunTest : public GameTest {
protected:
    // Writes the game built in game.file to a temporary file and runs the whole runner on it, so
    // everything must be added to game.file before this call. The step limit is what ends the run,
    // and the result is the runner's exit code. A failed write is reported with its error text,
    // but the run is still attempted.
    int Run(const std::string& video, int steps) {
        const std::string path = temp.File("game.ios");
        std::string error;
        EXPECT_TRUE(game.file.WriteTo(path, &error)) << error;
        return game.RunMain({"tessrift", "-game", path, "--video=" + video, "--audio=null",
                             "--clock=virtual", "--no-splash",
                             "--max-steps=" + std::to_string(steps)});
    }
};

// The table gives both the handlers to register and the order to expect, so a new draw event
// belongs at its place in the running order.
TEST_F(RoomDrawRunTest, EachStepRunsTheDrawEventsInTheirOrder) {
    const int obj = game.AddObject("obj_drawn");
    const struct {
        int subtype;
        const char* label;
    } events[] = {
        {EVENT_DRAW_PRE, "pre"},     {EVENT_DRAW_BEGIN, "begin"},
        {EVENT_DRAW_NORMAL, "draw"}, {EVENT_DRAW_END, "end"},
        {EVENT_DRAW_POST, "post"},   {EVENT_DRAW_GUI_BEGIN, "gui begin"},
        {EVENT_DRAW_GUI, "gui"},     {EVENT_DRAW_GUI_END, "gui end"},
    };
    for (const auto& e : events) game.On(obj, EVENT_DRAW, e.subtype, e.label);
    const int room = game.file.AddRoom("rm_a", 160, 120);
    const int32_t id = game.Place(room, obj, 10, 10);
    EXPECT_EQ(Run("null", 2), 0);
    Lines expected;
    // Each handler logs its label and the instance id, so two steps of eight events give 16 lines.
    // The second step shows that the order repeats.
    for (int step = 0; step < 2; ++step)
        for (const auto& e : events)
            expected.push_back(std::string(e.label) + " " + std::to_string(id));
    EXPECT_EQ(EventLog(), expected);
}

// The window as RGBA rows from the top, read in the last GUI event.
std::vector<uint8_t> g_window;
// Filled by the capture handler while the game runs and checked by the test after Run has
// returned.
int32_t g_windowWidth = 0, g_windowHeight = 0;

vtwriter::RgbaImage Checker(int size, int cell, uint32_t a, uint32_t b) {
    vtwriter::RgbaImage image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The parity of the cell's column plus its row picks the colour. With cells of 8,
            // pixel (8, 0) gives 1 + 0 and takes b, while (8, 8) gives 1 + 1 and takes a.
            const uint32_t c = ((x / cell + y / cell) & 1) ? b : a;
            uint8_t* p = image.At(x, y);
            // The lowest byte goes first, so 0xAABBGGRR is stored as R, G, B, A.
            for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(c >> (8 * k));
        }
    return image;
}

// Two halves side by side, each one colour (0xAABBGGRR).
vtwriter::RgbaImage Halves(int w, int h, uint32_t left, uint32_t right) {
    vtwriter::RgbaImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = x < w / 2 ? left : right;
            uint8_t* p = image.At(x, y);
            for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(c >> (8 * k));
        }
    return image;
}

// Room 128 x 64: view 0 shows (0, 0, 64, 64) at port (0, 0); view 1 shows
// (32, 16, 32, 32) twice as large at port (64, 0). A checker background,
// a tile behind and one in front of the red instances, a green instance.
TEST_F(RoomDrawRunTest, TwoViewsOfARoomMatchTheStoredImage) {
    vtwriter::DataFile& f = game.file;
    const int checker =
        f.AddImageBackground("bg_checker", Checker(16, 8, 0xFF404040u, 0xFF808080u));
    const int tiles = f.AddImageBackground("bg_tiles", Halves(32, 16, 0xFF00A0FFu, 0xFFA000A0u));
    const int red = f.AddObject("obj_red", -1, f.AddSolidSprite("spr_red", 16, 16, 255, 0, 0));
    const int green =
        f.AddObject("obj_green", -1, f.AddSolidSprite("spr_green", 12, 12, 0, 255, 0));
    const int capture = f.AddObject("obj_capture");
    // GUI end is the last draw event of a step, so both views are already in the window when it is
    // read.
    game.On(capture, EVENT_DRAW, EVENT_DRAW_GUI_END, "", [](CInstance*) {
        g_windowWidth = GraphicsDevice.windowWidth;
        g_windowHeight = GraphicsDevice.windowHeight;
        uint8_t* block = GR_GL_Read_Screen_Pixels(0, 0, g_windowWidth, g_windowHeight);
        // Without a block g_window stays empty, and the size check after the run fails.
        if (!block) return;
        g_window.assign(block, block + static_cast<size_t>(g_windowWidth) * g_windowHeight * 4);
        // The block belongs to this handler once returned; its pixels are copied out before it is
        // freed.
        VT_FREE(block);
    });
    const int room = f.AddRoom("rm_views", 128, 64);
    vtwriter::RoomDesc& r = *f.rooms[room];
    r.colour = 0xFF0000;
    vtwriter::RoomBackgroundDesc bg;
    bg.visible = true;
    bg.background = checker;
    r.backgrounds.push_back(bg);
    r.viewsEnabled = true;
    vtwriter::RoomViewDesc v0;
    v0.visible = true;
    v0.viewX = v0.viewY = 0;
    v0.viewWidth = v0.viewHeight = v0.portWidth = v0.portHeight = 64;
    // The copy keeps the 64 x 64 port, so halving the view to 32 x 32 doubles the scale. Room
    // point (36, 32) lands at x = 64 + (36 - 32) * 2 = 72 and y = (32 - 16) * 2 = 32 in the
    // window.
    vtwriter::RoomViewDesc v1 = v0;
    v1.viewX = 32;
    v1.viewY = 16;
    v1.viewWidth = v1.viewHeight = 32;
    v1.portX = 64;
    r.views = {v0, v1};
    vtwriter::RoomTileDesc behind;
    behind.background = tiles;
    behind.x = behind.y = 8;
    behind.width = behind.height = 16;
    behind.depth = 10;
    behind.id = 10000001;
    vtwriter::RoomTileDesc front = behind;
    front.x = 40;
    front.y = 24;
    // Skips the left half of the 32 pixel wide sheet, so this tile shows the second colour, and
    // the two tiles can be told apart in the image.
    front.left = 16;
    front.depth = -10;
    front.id = 10000002;
    r.tiles = {behind, front};
    game.Place(room, red, 16, 16);
    game.Place(room, red, 36, 32);
    game.Place(room, green, 50, 8);
    game.Place(room, capture, 0, 0);

    // Emptied first so that only pixels captured by this run can pass the size check.
    g_window.clear();
    ASSERT_EQ(Run("egl", 1), 0);
    ASSERT_EQ(g_windowWidth, 128);
    ASSERT_EQ(g_windowHeight, 64);
    // The encoding and the comparison below both rely on exactly this many bytes, so the test
    // stops here on any other size.
    ASSERT_EQ(g_window.size(), 128u * 64 * 4);

    const std::string stored =
        std::string(vttest::SourceDir()) + "/tests/room/images/two_views.png";
    // Setting this variable replaces the stored image in the source tree with the current frame,
    // which the comparison below then reads back. Look at the new image before keeping it.
    if (std::getenv("VT_WRITE_IMAGES")) {
        const std::vector<uint8_t> png = Png_Encode(g_window.data(), 128, 64);
        std::ofstream(stored, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
    }
    std::ifstream in(stored, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the next check reports with its
    // path.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty()) << stored;
    int32_t w = 0, h = 0;
    const uint8_t* expected = PNG_Decode(bytes.data(), bytes.size(), &w, &h, false);
    ASSERT_TRUE(expected);
    ASSERT_EQ(w, 128);
    ASSERT_EQ(h, 64);
    int mismatches = 0;
    // Counts channel bytes, not pixels, that differ by more than 2, which leaves room for small
    // rounding differences. The bytes are widened to int before subtracting, so a negative
    // difference does not wrap.
    for (size_t k = 0; k < g_window.size(); ++k)
        mismatches += std::abs(g_window[k] - expected[k]) > 2;
    // Releases the decoded pixels, so expected must not be read after this.
    PNG_Free_Decoded();
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
