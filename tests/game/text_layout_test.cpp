// Every text a screen draws stays in its place: the front end's screens,
// a level's start-up and pause screens (with the controls and help pages),
// the results screen and a co-op frame of the heads-up display, drawn
// off-screen in English and in Spanish. The text service reports each drawn
// line's box as it lands on its target; no two texts of a frame may overlap,
// none may leave the viewport it is drawn in, and in co-op no text may
// cross the split between the two players' halves.
//
// A shadowed text is the same words drawn three times a unit apart: those
// copies count as one text. Boxes are line boxes (advance width by the
// font's height), so lines that merely touch do not overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/builtins/typed_forms.h"
#include "engine/data/text_draw.h"
#include "engine/graphics/png_writer.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/window_state.h"
#include "tests/game/game_harness.h"

namespace {

std::vector<TextDrawBox> g_drawn;

void Observe(const TextDrawBox& box) {
    if (box.text.find_first_not_of(' ') == std::string::npos) return;
    g_drawn.push_back(box);
}

// A text of the frame in window pixels, its copies merged.
struct Placed {
    std::string text;
    float left, top, right, bottom;
    int64_t call;
};

std::string Describe(const Placed& p) {
    std::ostringstream out;
    out << "'" << p.text << "' [" << p.left << ", " << p.top << " .. " << p.right << ", "
        << p.bottom << "]";
    return out.str();
}

constexpr float kSlack = 1.0f;  // pixels of rounding either way

class TextLayoutTest : public GameHarness {
protected:
    TextLayoutTest() { offscreen = true; }
    void SetUp() override {
        GameHarness::SetUp();
        TextState.observer = Observe;
    }
    void TearDown() override {
        TextState.observer = nullptr;
        GameHarness::TearDown();
    }

    void Language(bool spanish) { SetGlobal("is_spanish", spanish ? 1 : 0); }

    // One frame's texts in window pixels. Views draw into the application
    // surface, which is presented into the window with its aspect kept;
    // the GUI draws into the window itself. Each line must stay inside the
    // viewport it was drawn in.
    std::vector<Placed> Frame(const std::string& name) {
        g_drawn.clear();
        Step();
        const int32_t app = Surfaces.applicationSurface;
        const float ww = static_cast<float>(GR_Window_Get_Width());
        const float wh = static_cast<float>(GR_Window_Get_Height());
        const float sw = static_cast<float>(GR_Surface_Get_Width(app));
        const float sh = static_cast<float>(GR_Surface_Get_Height(app));
        // The surface's picture in the window (the presentation's fit).
        float scale = 1, ox = 0, oy = 0;
        if (sw > 0 && sh > 0) {
            scale = std::min(ww / sw, wh / sh);
            ox = (ww - sw * scale) / 2;
            oy = (wh - sh * scale) / 2;
        }
        std::vector<Placed> placed;
        for (const TextDrawBox& b : g_drawn) {
            const float* v = nullptr;
            const float port[4] = {static_cast<float>(b.viewport[0]),
                                   static_cast<float>(b.viewport[1]),
                                   static_cast<float>(b.viewport[0] + b.viewport[2]),
                                   static_cast<float>(b.viewport[1] + b.viewport[3])};
            v = port;
            EXPECT_TRUE(b.left >= v[0] - kSlack && b.top >= v[1] - kSlack &&
                        b.right <= v[2] + kSlack && b.bottom <= v[3] + kSlack)
                << name << ": '" << b.text << "' [" << b.left << ", " << b.top << " .. " << b.right
                << ", " << b.bottom << "] leaves its viewport [" << v[0] << ", " << v[1] << " .. "
                << v[2] << ", " << v[3] << "]";
            Placed p{b.text, b.left, b.top, b.right, b.bottom, b.call};
            if (b.surface == app) {
                p.left = ox + p.left * scale;
                p.right = ox + p.right * scale;
                p.top = oy + p.top * scale;
                p.bottom = oy + p.bottom * scale;
            } else if (b.surface >= 0) {
                continue;  // drawn into a surface of the game's own
            }
            bool merged = false;
            for (Placed& q : placed) {
                const float near = std::max(4.0f, (p.bottom - p.top) / 4);
                if (q.text == p.text && std::abs(q.left - p.left) <= near &&
                    std::abs(q.top - p.top) <= near) {
                    q.left = std::min(q.left, p.left);
                    q.top = std::min(q.top, p.top);
                    q.right = std::max(q.right, p.right);
                    q.bottom = std::max(q.bottom, p.bottom);
                    merged = true;
                    break;
                }
            }
            if (!merged) placed.push_back(p);
        }
        if (std::getenv("VT_TEXT_LAYOUT_SHOTS")) Save(name, placed);
        return placed;
    }

    // For looking at a layout: the frame and its boxes.
    void Save(const std::string& name, const std::vector<Placed>& placed) {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgba = Screen(&w, &h);
        std::string file = std::string(std::getenv("VT_TEXT_LAYOUT_SHOTS")) + "/" + name + ".png";
        const std::vector<uint8_t> png = Png_Encode(rgba.data(), w, h);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
        std::ofstream list(file + ".txt");
        for (const Placed& p : placed) list << Describe(p) << "\n";
    }

    // No two texts of the frame overlap by more than the rounding.
    static void ExpectApart(const std::string& name, const std::vector<Placed>& placed) {
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j) {
                const Placed& a = placed[i];
                const Placed& b = placed[j];
                if (a.call == b.call) continue;
                const float across = std::min(a.right, b.right) - std::max(a.left, b.left);
                const float down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
                EXPECT_FALSE(across > kSlack && down > kSlack)
                    << name << ": " << Describe(a) << " overlaps " << Describe(b);
            }
    }

    void Check(const std::string& name) { ExpectApart(name, Frame(name)); }

    void Room(const char* room, int settle = 12) {
        GotoRoom(room);
        Step(settle);
    }
};

const char* const kLanguages[] = {"en", "es"};

TEST_F(TextLayoutTest, FrontEndScreens) {
    const char* const kRooms[] = {
        "rm_language",  "rm_title",  "rm_save_files", "rm_delete_save_files",
        "rm_save_name", "rm_about",  "rm_main_menu",  "rm_settings",
        "rm_stats",     "rm_awards", "rm_mp_setup"};
    SetGlobal("user", 1);
    for (int lang = 0; lang < 2; ++lang) {
        Language(lang == 1);
        for (const char* room : kRooms) {
            Room(room);
            Check(std::string(room) + "_" + kLanguages[lang]);
        }
        for (int mode = 0; mode < 3; ++mode) {
            SetGlobal("game_mode", mode);
            Room(mode == 0 ? "rm_mission_select" : "rm_level_select");
            Check(std::string(mode == 0 ? "rm_mission_select" : "rm_level_select") + "_mode" +
                  std::to_string(mode) + "_" + kLanguages[lang]);
        }
    }
}

// A mission's start-up screen, before and after its first completion; the
// pause menu with its record, then its controls and help pages.
TEST_F(TextLayoutTest, StartUpAndPauseScreens) {
    SetGlobal("user", 1);
    SetGlobal("coop", 0);
    for (int lang = 0; lang < 2; ++lang) {
        const std::string suffix = kLanguages[lang];
        Language(lang == 1);
        for (const double complete : {0.0, 1.0}) {
            SetGlobal("game_mode", 0);
            SetGlobal("map", 1);
            SetGlobal("difficulty", 1);
            SetGlobal("mcompleteN", RValue::Real(complete), 1);
            Room("rm_mission_facility");
            Check("startup_" + std::to_string(static_cast<int>(complete)) + "_" + suffix);
        }
        StartPlay();
        Step(2);
        Input("1 key down escape\n2 key up escape\n");
        Step(3);
        ASSERT_EQ(GlobalReal("pause"), 1);
        Check("paused_" + suffix);
        for (const char* page : {"obj_btn_controls", "obj_btn_help"}) {
            CInstance* button = First(page);
            ASSERT_NE(button, nullptr) << page;
            event_user_direct(button, button, 0);
            Step(1);
            Check(std::string(page) + "_" + suffix);
            CInstance* back = First("obj_btn_resume");
            ASSERT_NE(back, nullptr);
            event_user_direct(back, back, 0);
            Step(2);
        }
    }
}

// The end-of-level screen after a won mission and after an arena.
TEST_F(TextLayoutTest, ResultsScreen) {
    SetGlobal("user", 1);
    SetGlobal("user_p2", -1);
    SetGlobal("coop", 0);
    for (const char* name : {"survival_mode", "player_died", "supplies_destroyed", "not_hit"})
        SetGlobal(name, 0);
    for (int lang = 0; lang < 2; ++lang) {
        Language(lang == 1);
        for (int mode = 0; mode < 2; ++mode) {
            SetGlobal("game_mode", mode);
            SetGlobal("map", 1);
            SetGlobal("difficulty", 1);
            SetGlobal("level_time", 125);
            SetGlobal("mission_complete", 1);
            Room("rm_gameover");
            Check("results_mode" + std::to_string(mode) + "_" + kLanguages[lang]);
        }
    }
}

// Two players in an arena: besides the rule for every frame, a text that
// crosses the split between the players' halves is one the two share,
// centred on it.
TEST_F(TextLayoutTest, CoopHeadsUpDisplay) {
    SetGlobal("user", 1);
    SetGlobal("user_p2", 2);
    SetGlobal("coop", 1);
    SetGlobal("gp_1", -2);
    SetGlobal("gp_2", 0);
    for (int lang = 0; lang < 2; ++lang) {
        Language(lang == 1);
        SetGlobal("game_mode", 1);
        SetGlobal("map", 1);
        SetGlobal("weather", 0);
        SetGlobal("weatherSelected", 0);
        Room("rm_onslaught_facility");
        StartPlay();
        Step(3);
        const std::string name = std::string("coop_hud_") + kLanguages[lang];
        const std::vector<Placed> placed = Frame(name);
        ExpectApart(name, placed);
        EXPECT_GE(placed.size(), 4u);
        const float split = static_cast<float>(GR_Window_Get_Width()) / 2;
        for (const Placed& p : placed) {
            if (p.right <= split + kSlack || p.left >= split - kSlack) continue;
            EXPECT_NEAR((p.left + p.right) / 2, split, 2.0f)
                << name << ": " << Describe(p) << " crosses the split at " << split;
        }
    }
}

}  // namespace
