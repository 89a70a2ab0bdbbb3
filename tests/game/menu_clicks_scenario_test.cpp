// From an empty save area to the main menu by the pointer alone, drawn
// off-screen as the runner draws with --video=egl: the language screen, the
// intro again, the title, the save slots and the naming screen, whose Finish
// writes the save. Every button is clicked where the drawn frame shows it:
// its face is found among the frame's pixels (the menu buttons' faces, in
// the art's button colours),
// never computed from the room's layout through the mapping under test.
// Played in the room's own window and in full screen on a 1920 x 1080
// screen, where the room's picture is scaled into the middle with black bars
// beside it. Every frame of a 640 x 480 room is checked on the way: the
// room's size, or the whole screen with the room's picture fitted in and
// nothing but black around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "tests/common/builtin_call.h"
#include "tests/common/offscreen_runner.h"
#include "tests/game/game_harness.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_pixels.h"

namespace {

constexpr int32_t kRoomW = 640, kRoomH = 480;
constexpr int32_t kScreenW = 1920, kScreenH = 1080;

// A drawn button's face: its bounding box in frame pixels.
struct Face {
    int32_t left, top, right, bottom;  // right and bottom exclusive
    int32_t X() const { return (left + right) / 2; }
    int32_t Y() const { return (top + bottom) / 2; }
    int32_t W() const { return right - left; }
    int32_t H() const { return bottom - top; }
};

struct Frame {
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    const uint8_t* At(int32_t x, int32_t y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                     4];
    }
    bool Black(int32_t x, int32_t y) const {
        const uint8_t* p = At(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
    // A button's face is drawn opaque in one of the art's three button
    // colours (at rest, selected, pressed); its label is darker, its rim,
    // the backdrop, the pointer's sprite and the texts are other colours.
    // A scaled picture blends colours only along edges.
    bool Face(int32_t x, int32_t y) const {
        static const std::vector<std::vector<uint8_t>> faces = {
            scenario::KeyColour("button_normal"), scenario::KeyColour("button_highlight"),
            scenario::KeyColour("button_pressed")};
        const uint8_t* p = At(x, y);
        for (const std::vector<uint8_t>& c : faces)
            if (c.size() == 3 && std::abs(p[0] - c[0]) <= 6 && std::abs(p[1] - c[1]) <= 6 &&
                std::abs(p[2] - c[2]) <= 6)
                return true;
        return false;
    }
};

// Where a picture of aspect aw:ah lies in a frame that keeps its aspect:
// all of a frame of that aspect, else the largest such rectangle centred in it.
struct Rect {
    int32_t left, top, right, bottom;
};
Rect PictureRect(int32_t w, int32_t h, int32_t aw, int32_t ah) {
    if (aw <= 0 || ah <= 0) return {0, 0, w, h};
    if (static_cast<int64_t>(w) * ah >= static_cast<int64_t>(h) * aw) {
        const int32_t pw = static_cast<int32_t>(static_cast<int64_t>(h) * aw / ah);
        return {(w - pw) / 2, 0, (w - pw) / 2 + pw, h};
    }
    const int32_t ph = static_cast<int32_t>(static_cast<int64_t>(w) * ah / aw);
    return {0, (h - ph) / 2, w, (h - ph) / 2 + ph};
}

// The room's picture as the room is now: a menu screen may widen its room
// to the window's aspect (up to 16:9), and then fills a wide frame.
Rect RoomPicture(int32_t w, int32_t h) {
    const CRoom* room = RunRooms.current;
    return room ? PictureRect(w, h, room->m_width, room->m_height) : PictureRect(w, h, kRoomW, kRoomH);
}

// The button faces of the frame: 4-connected regions of a face colour at
// least a quarter of the room's scale of a small key (a key face is 72 x 24
// at the menus' half size), mostly filled (labels leave holes). Top to
// bottom, then left to right.
std::vector<Face> FindFaces(const Frame& f) {
    const auto face = [&f](int32_t x, int32_t y) { return f.Face(x, y); };
    std::vector<uint8_t> seen(static_cast<size_t>(f.w) * static_cast<size_t>(f.h), 0);
    std::vector<Face> faces;
    std::vector<int32_t> stack;
    const double scale = std::min(f.w / static_cast<double>(kRoomW), f.h / static_cast<double>(kRoomH));
    for (int32_t y = 0; y < f.h; ++y) {
        for (int32_t x = 0; x < f.w; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(f.w) + static_cast<size_t>(x);
            if (seen[at] || !face(x, y)) continue;
            Face box{x, y, x + 1, y + 1};
            int64_t count = 0;
            stack.assign(1, static_cast<int32_t>(at));
            seen[at] = 1;
            while (!stack.empty()) {
                const int32_t p = stack.back();
                stack.pop_back();
                const int32_t px = p % f.w, py = p / f.w;
                ++count;
                box.left = std::min(box.left, px);
                box.right = std::max(box.right, px + 1);
                box.top = std::min(box.top, py);
                box.bottom = std::max(box.bottom, py + 1);
                const int32_t next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
                for (const auto& n : next) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= f.w || n[1] >= f.h) continue;
                    const size_t q = static_cast<size_t>(n[1]) * static_cast<size_t>(f.w) +
                                     static_cast<size_t>(n[0]);
                    if (seen[q] || !face(n[0], n[1])) continue;
                    seen[q] = 1;
                    stack.push_back(static_cast<int32_t>(q));
                }
            }
            if (box.W() >= 18 * scale && box.H() >= 6 * scale &&
                count * 2 >= static_cast<int64_t>(box.W()) * box.H())
                faces.push_back(box);
        }
    }
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return faces;
}

class MenuClicksScenario : public GameHarness {
protected:
    MenuClicksScenario() {
        offscreen = true;
    }

    std::string RoomName() const {
        for (size_t k = 0; k < RunRooms.live.size(); ++k)
            if (RunRooms.current && RunRooms.live[k] == RunRooms.current)
                return Room_GetName(static_cast<int32_t>(k));
        return "";
    }
    // The front end's screens are 640 x 480 rooms (the intro before them
    // takes the header's window).
    bool MenuSized() const {
        const std::string name = RoomName();
        for (const char* menu :
             {"rm_language", "rm_title", "rm_save_files", "rm_save_name", "rm_main_menu"})
            if (name == menu) return true;
        return false;
    }

    Frame Drawn() {
        Frame f;
        f.rgba = Screen(&f.w, &f.h);
        return f;
    }

    // One step; the frame it drew is checked when a 640 x 480 room drew it
    // (the room on show before and after the step).
    void StepAndCheck() {
        const std::string before = RoomName();
        const bool menu = MenuSized();
        Step();
        if (!menu || RoomName() != before) return;
        ++menuFrames;
        const Frame f = Drawn();
        if (fullScreen) {
            ASSERT_EQ(f.w, kScreenW) << RoomName() << " at step " << steps;
            ASSERT_EQ(f.h, kScreenH) << RoomName() << " at step " << steps;
        } else {
            ASSERT_EQ(f.w, kRoomW) << RoomName() << " at step " << steps;
            ASSERT_EQ(f.h, kRoomH) << RoomName() << " at step " << steps;
        }
        // The picture of the 640 x 480 room, or of the room widened to the
        // window (on the frame after the widening): one of them is all that
        // the frame shows.
        const Rect asDrawn[2] = {PictureRect(f.w, f.h, kRoomW, kRoomH), RoomPicture(f.w, f.h)};
        int64_t stray[2] = {0, 0};
        std::string where;
        for (int k = 0; k < 2; ++k) stray[k] = Stray(f, asDrawn[k], &where);
        const int k = stray[0] == 0 ? 0 : 1;
        ASSERT_EQ(stray[k], 0) << RoomName() << " at step " << steps << ": " << where;
        // The picture reaches its rectangle's edges: the menu backdrop is
        // never black.
        const Rect& p = asDrawn[k];
        const int32_t midX = (p.left + p.right) / 2, midY = (p.top + p.bottom) / 2;
        for (const auto& [x, y] : {std::pair{p.left + 1, midY}, std::pair{p.right - 2, midY},
                                   std::pair{midX, p.top + 1}, std::pair{midX, p.bottom - 2}})
            EXPECT_FALSE(f.Black(x, y)) << RoomName() << " at " << x << "," << y << " step "
                                        << steps;
    }

    // The pixels outside the picture (a pixel's leeway at its edges, which
    // the scaled picture's filtering may touch) that are not the clear
    // colour, but for the pointer's own sprite (24 x 24 at the picture's
    // scale, drawn at the pointer, over a bar too).
    int64_t Stray(const Frame& f, const Rect& p, std::string* where) const {
        int64_t stray = 0;
        const int32_t cursor = 24 * (p.bottom - p.top) / kRoomH + 2;
        for (int32_t y = 0; y < f.h; ++y)
            for (int32_t x = 0; x < f.w; ++x) {
                const bool outside = x < p.left - 1 || x > p.right || y < p.top - 1 || y > p.bottom;
                const bool pointer = x >= pointerX - 1 && x < pointerX + cursor &&
                                     y >= pointerY - 1 && y < pointerY + cursor;
                if (outside && !pointer && !f.Black(x, y) && stray++ == 0)
                    *where = "from " + std::to_string(x) + "," + std::to_string(y);
            }
        return stray;
    }

    // Steps until the room is the one named, at most `limit` steps.
    void StepUntilRoom(const std::string& room, int limit) {
        for (int i = 0; i < limit && RoomName() != room; ++i) {
            StepAndCheck();
            if (HasFatalFailure()) return;
        }
        ASSERT_EQ(RoomName(), room) << "after step " << steps;
    }

    void Steps(int n) {
        for (int i = 0; i < n && !HasFatalFailure(); ++i) StepAndCheck();
    }

    // The faces on show after the room has drawn a few frames (the screens
    // slide their buttons in).
    std::vector<Face> FacesOnShow(size_t atLeast) {
        std::vector<Face> faces;
        for (int i = 0; i < 120; ++i) {
            faces = FindFaces(Drawn());
            if (faces.size() >= atLeast) {
                // Still for two frames: the screen has settled.
                Steps(2);
                std::vector<Face> again = FindFaces(Drawn());
                if (again.size() == faces.size() && again[0].top == faces[0].top) return again;
            }
            StepAndCheck();
            if (HasFatalFailure()) return {};
        }
        ADD_FAILURE() << "fewer than " << atLeast << " buttons drawn in " << RoomName()
                      << ": " << faces.size();
        return faces;
    }

    // The pointer moved onto the face, pressed and let go there.
    void Click(const Face& face) {
        pointerX = face.X();
        pointerY = face.Y();
        const std::string at = std::to_string(face.X()) + " " + std::to_string(face.Y());
        // A tap sends the press and the release together, within one step.
        Input("1 mouse move " + at + "\n3 mouse down left\n" + (taps ? "3" : "5") +
              " mouse up left\n");
        Steps(6);
    }

    void PlayToTheMainMenu() {
        // The first start: the intro leads to the language screen.
        StepUntilRoom("rm_language", 600);
        if (HasFatalFailure()) return;
        std::vector<Face> faces = FacesOnShow(2);
        ASSERT_GE(faces.size(), 2u);
        Click(faces[0]);  // English, the upper of the two
        StepUntilRoom("rm_intro", 60);
        if (HasFatalFailure()) return;
        EXPECT_EQ(ReadSaveText(files->save.File("Valmorth_Tessrift_Temp")),
                  "[Other]\r\nLang=\"0\"\r\n");
        StepUntilRoom("rm_title", 900);
        if (HasFatalFailure()) return;
        faces = FacesOnShow(1);
        ASSERT_FALSE(faces.empty());
        Click(faces[0]);  // Start, at the column's top
        StepUntilRoom("rm_save_files", 60);
        if (HasFatalFailure()) return;
        faces = FacesOnShow(1);
        ASSERT_FALSE(faces.empty());
        Click(faces[0]);  // slot 1, empty
        StepUntilRoom("rm_save_name", 60);
        if (HasFatalFailure()) return;
        // The keyboard's keys, then Back and Finish on the bottom line.
        faces = FacesOnShow(40);
        ASSERT_GE(faces.size(), 40u);
        Click(faces[0]);  // the keyboard's first key
        const Face finish = faces.back();
        Click(finish);
        StepUntilRoom("rm_main_menu", 60);
        if (HasFatalFailure()) return;
        Steps(5);
    }

    bool fullScreen = false;
    bool taps = false;  // every click a touchpad's tap
    int64_t menuFrames = 0;
    int32_t pointerX = 0, pointerY = 0;  // where the pointer was put, in window pixels
};

TEST_F(MenuClicksScenario, InItsOwnWindow) {
    PlayToTheMainMenu();
    const std::string slot = ReadSaveText(files->save.File("Valmorth_Tessrift_Save_1"));
    EXPECT_NE(slot.find("com.valmorth.tessrift=\"1\""), std::string::npos) << slot;
    EXPECT_NE(slot.find("Name=\"0\""), std::string::npos) << slot;
    EXPECT_GT(menuFrames, 30);
}

TEST_F(MenuClicksScenario, ByTaps) {
    taps = true;
    PlayToTheMainMenu();
    const std::string slot = ReadSaveText(files->save.File("Valmorth_Tessrift_Save_1"));
    EXPECT_NE(slot.find("com.valmorth.tessrift=\"1\""), std::string::npos) << slot;
}

TEST_F(MenuClicksScenario, InFullScreen) {
    OffscreenRunner_SetScreen(kScreenW, kScreenH);
    OffscreenRunner_AllowFullScreenSwitch();
    CallBuiltin("window_set_fullscreen", {N(1)});
    fullScreen = true;
    PlayToTheMainMenu();
    EXPECT_TRUE(OffscreenRunner_FullScreen());
    const std::string slot = ReadSaveText(files->save.File("Valmorth_Tessrift_Save_1"));
    EXPECT_NE(slot.find("com.valmorth.tessrift=\"1\""), std::string::npos) << slot;
    EXPECT_NE(slot.find("Name=\"0\""), std::string::npos) << slot;
    EXPECT_GT(menuFrames, 30);
}

}  // namespace
