// Every text a screen draws stays in its place: the front end's screens,
// a level's start-up and pause screens (with the controls and help pages),
// the results screen and a co-op frame of the heads-up display, drawn
// off-screen in English and in Spanish. The text service reports each drawn
// line's box as it lands on its target; no two texts of a frame may overlap,
// none may leave the viewport it is drawn in, and in co-op no text may
// cross the split between the two players' halves (but the texts the two
// share, centred on it). The pad and key glyphs set into gaps of a text
// (runs of blanks) may not cover any of its words.
//
// A shadowed text is the same words drawn three times a unit apart: those
// copies count as one text. Boxes are line boxes (advance width by the
// font's height), so lines that merely touch do not overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/builtins/common/typed_forms.h"
#include "engine/data/text_draw.h"
#include "engine/graphics/png_writer.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/window_state.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_functions.h"
#include "game/game_names.h"
#include "tests/game/game_harness.h"

namespace {

using Box = std::array<float, 4>;  // left, top, right, bottom

std::vector<TextDrawBox> g_drawn;

void Observe(const TextDrawBox& box) {
    if (box.text.find_first_not_of(' ') == std::string::npos) return;
    g_drawn.push_back(box);
}

// The pad and key glyphs the co-op setup sets into the gaps of its prompts,
// drawn with draw_sprite_stretched: their boxes on the target, then drawn.
struct Picture {
    Box box;
    int32_t surface;
};
std::vector<Picture> g_pictures;
BuiltinFunction g_drawStretched = nullptr;

void RecordGlyph(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const double sprite = ValueToReal(&args[0]);
    if (sprite >= res::spr_glyphs_generic && sprite <= res::spr_glyphs_ps && argc >= 6) {
        const float x = static_cast<float>(ValueToReal(&args[2]));
        const float y = static_cast<float>(ValueToReal(&args[3]));
        Box b;
        GR_Text_Target_Rect(x, y, x + static_cast<float>(ValueToReal(&args[4])),
                            y + static_cast<float>(ValueToReal(&args[5])), b.data());
        g_pictures.push_back({b, Surfaces.slots[0]});
    }
    g_drawStretched(result, self, other, argc, args);
}

// A text of the frame in window pixels, its copies merged, with its pieces.
struct Placed {
    std::string text;
    Box box;
    std::vector<Box> pieces;
    int64_t call;
};

std::string Describe(const std::string& text, const Box& b) {
    std::ostringstream out;
    out << "'" << text << "' [" << b[0] << ", " << b[1] << " .. " << b[2] << ", " << b[3] << "]";
    return out.str();
}

std::string Describe(const Placed& p) {
    return Describe(p.text, p.box);
}

constexpr float kSlack = 1.0f;  // pixels of rounding either way

bool Overlap(const Box& a, const Box& b) {
    const float across = std::min(a[2], b[2]) - std::max(a[0], b[0]);
    const float down = std::min(a[3], b[3]) - std::max(a[1], b[1]);
    return across > kSlack && down > kSlack;
}

class TextLayoutTest : public GameHarness {
protected:
    TextLayoutTest() { offscreen = true; }
    void SetUp() override {
        GameHarness::SetUp();
        TextState.observer = Observe;
        int32_t index = -1;
        ASSERT_TRUE(FindBuiltinFunction("draw_sprite_stretched", &index));
        ASSERT_TRUE(GetBuiltinFunctionInfo(index, nullptr, &g_drawStretched, nullptr, nullptr));
        ReplaceBuiltinFunction("draw_sprite_stretched", RecordGlyph);
    }
    void TearDown() override {
        TextState.observer = nullptr;
        GameHarness::TearDown();
    }

    void Language(bool spanish) { SetGlobal("is_spanish", spanish ? 1 : 0); }

    // One frame's texts in window pixels. Views draw into the application
    // surface, which is presented into the window with its aspect kept;
    // the GUI draws into the window itself. Each line must stay inside the
    // viewport it was drawn in, and no glyph may cover a piece of text.
    std::vector<Placed> Frame(const std::string& name) {
        g_drawn.clear();
        g_pictures.clear();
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
        const auto toWindow = [&](Box b, int32_t surface) {
            if (surface == app)
                b = {ox + b[0] * scale, oy + b[1] * scale, ox + b[2] * scale, oy + b[3] * scale};
            return b;
        };
        std::vector<Placed> placed;
        for (const TextDrawBox& d : g_drawn) {
            const Box port = {static_cast<float>(d.viewport[0]), static_cast<float>(d.viewport[1]),
                              static_cast<float>(d.viewport[0] + d.viewport[2]),
                              static_cast<float>(d.viewport[1] + d.viewport[3])};
            const Box b = {d.left, d.top, d.right, d.bottom};
            EXPECT_TRUE(b[0] >= port[0] - kSlack && b[1] >= port[1] - kSlack &&
                        b[2] <= port[2] + kSlack && b[3] <= port[3] + kSlack)
                << name << ": " << Describe(d.text, b) << " leaves its viewport "
                << Describe("", port);
            // Texts drawn into a surface of the game's own are not on screen.
            if (d.surface >= 0 && d.surface != app) continue;
            Placed p{d.text, toWindow(b, d.surface), {}, d.call};
            for (const auto& piece : d.pieces) p.pieces.push_back(toWindow(piece, d.surface));
            bool merged = false;
            for (Placed& q : placed) {
                const float near = std::max(4.0f, (p.box[3] - p.box[1]) / 4);
                if (q.text == p.text && std::abs(q.box[0] - p.box[0]) <= near &&
                    std::abs(q.box[1] - p.box[1]) <= near) {
                    q.box = {std::min(q.box[0], p.box[0]), std::min(q.box[1], p.box[1]),
                             std::max(q.box[2], p.box[2]), std::max(q.box[3], p.box[3])};
                    merged = true;
                    break;
                }
            }
            if (!merged) placed.push_back(p);
        }
        for (const Picture& g : g_pictures) {
            const Box glyph = toWindow(g.box, g.surface);
            for (const Placed& p : placed)
                for (const Box& piece : p.pieces)
                    EXPECT_FALSE(Overlap(glyph, piece))
                        << name << ": a glyph " << Describe("", glyph) << " covers part of "
                        << Describe(p);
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
        for (const Picture& g : g_pictures) list << Describe("glyph", g.box) << "\n";
    }

    // No two texts of the frame overlap by more than the rounding.
    static void ExpectApart(const std::string& name, const std::vector<Placed>& placed) {
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j) {
                if (placed[i].call == placed[j].call) continue;
                EXPECT_FALSE(Overlap(placed[i].box, placed[j].box))
                    << name << ": " << Describe(placed[i]) << " overlaps " << Describe(placed[j]);
            }
    }

    void Check(const std::string& name) { ExpectApart(name, Frame(name)); }

    // The steps before a checked frame fill no pixel; Frame's step draws
    // the frame it reads.
    void Room(const char* room, int settle = 12) {
        GotoRoom(room);
        StepUnfilled(settle);
    }

    // A level room, again and again: each entry starts from released models,
    // as after the menu screen the game shows between two levels.
    void Level(const char* room) {
        ReleaseLevelModels();
        Room(room);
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
            Level("rm_mission_facility");
            Check("startup_" + std::to_string(static_cast<int>(complete)) + "_" + suffix);
        }
        StartPlay();
        StepUnfilled(2);
        Input("1 key down escape\n2 key up escape\n");
        StepUnfilled(3);
        ASSERT_EQ(GlobalReal("pause"), 1);
        Check("paused_" + suffix);
        for (const char* page : {"obj_btn_controls", "obj_btn_help"}) {
            CInstance* button = First(page);
            ASSERT_NE(button, nullptr) << page;
            event_user_direct(button, button, 0);
            StepUnfilled(1);
            Check(std::string(page) + "_" + suffix);
            CInstance* back = First("obj_btn_resume");
            ASSERT_NE(back, nullptr);
            event_user_direct(back, back, 0);
            StepUnfilled(2);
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
        Level("rm_onslaught_facility");
        StartPlay();
        StepUnfilled(3);
        const std::string name = std::string("coop_hud_") + kLanguages[lang];
        const std::vector<Placed> placed = Frame(name);
        ExpectApart(name, placed);
        EXPECT_GE(placed.size(), 4u);
        const float split = static_cast<float>(GR_Window_Get_Width()) / 2;
        for (const Placed& p : placed) {
            if (p.box[2] <= split + kSlack || p.box[0] >= split - kSlack) continue;
            EXPECT_NEAR((p.box[0] + p.box[2]) / 2, split, 2.0f)
                << name << ": " << Describe(p) << " crosses the split at " << split;
        }
    }
}

}  // namespace
