// The game's art as the build draws it: button faces light enough for their
// black labels, player and zombies told apart, the mission thumbnails drawn
// from their own rooms; and frames of the game drawn off-screen: the button
// faces as the menu shows them, the hurt tint translucent over the floor and
// the fog letting the floor's texture through.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/sprite_table.h"
#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/game_harness.h"
#include "tests/game/scenario_pixels.h"
#include "tests/game/scenario_shots.h"

namespace {

using scenario::Shot;

// sRGB relative luminance (WCAG) of a pixel.
double Luminance(const uint8_t* p) {
    double l = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
        const double v = p[c] / 255.0;
        l += weight[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return l;
}

// Contrast of black text on a face of that luminance.
double BlackTextContrast(double luminance) {
    return (luminance + 0.05) / 0.05;
}

// The median luminance of the pixels of a rectangle (of an image's opaque
// pixels only, with opaqueOnly): the face, with a label's few dark pixels
// not moving it.
double FaceLuminance(const Shot& shot, int x0, int y0, int x1, int y1, bool opaqueOnly = true) {
    std::vector<double> l;
    for (int y = std::max(0, y0); y < std::min(shot.h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(shot.w, x1); ++x)
            if (!opaqueOnly || shot.At(x, y)[3] > 200) l.push_back(Luminance(shot.At(x, y)));
    if (l.empty()) return 0;
    std::nth_element(l.begin(), l.begin() + static_cast<long>(l.size() / 2), l.end());
    return l[l.size() / 2];
}

Shot ArtImage(const std::string& file) {
    Shot shot;
    EXPECT_TRUE(scenario::ReadShot(std::string(vttest::ArtDir()) + "/" + file, &shot)) << file;
    return shot;
}

// Frame k of a horizontal strip of equal frames.
Shot Frame(const Shot& strip, int frames, int k) {
    Shot f;
    f.w = strip.w / frames;
    f.h = strip.h;
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            const uint8_t* p = strip.At(k * f.w + x, y);
            f.rgba.insert(f.rgba.end(), p, p + 4);
        }
    return f;
}

// Chromaticity of pixel colours: r, g, b over their sum.
struct Chroma {
    double r = 0, g = 0, b = 0;
};

// The mean chromaticity of a frame's opaque, not-dark pixels.
Chroma MeanChroma(const Shot& f) {
    Chroma c;
    int n = 0;
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            const uint8_t* p = f.At(x, y);
            const double s = p[0] + p[1] + p[2];
            if (p[3] < 200 || s < 90) continue;
            c.r += p[0] / s;
            c.g += p[1] / s;
            c.b += p[2] / s;
            ++n;
        }
    if (n > 0) c = {c.r / n, c.g / n, c.b / n};
    return c;
}

double ChromaDistance(const Chroma& a, const Chroma& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The share of pixels where exactly one of the frames is opaque.
double OutlineDifference(const Shot& a, const Shot& b) {
    int differ = 0, either = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const bool pa = a.At(x, y)[3] > 128, pb = b.At(x, y)[3] > 128;
            differ += pa != pb;
            either += pa || pb;
        }
    return either ? static_cast<double>(differ) / either : 0;
}

TEST(GeneratedArt, ButtonFacesInEveryStateReadWithBlackLabelsAndDiffer) {
    for (const char* file : {"spr_button.png", "spr_key.png"}) {
        SCOPED_TRACE(file);
        const Shot strip = ArtImage(file);
        ASSERT_GT(strip.w, 0);
        double luminance[3];
        for (int k = 0; k < 3; ++k) {
            const Shot f = Frame(strip, 3, k);
            // The label's area: the middle half of the face.
            luminance[k] = FaceLuminance(f, f.w / 4, f.h / 4, 3 * f.w / 4, 3 * f.h / 4);
            EXPECT_GE(BlackTextContrast(luminance[k]), 4.5) << "state " << k;
        }
        // Normal, highlighted and pressed are told apart by the face alone.
        EXPECT_GT(std::abs(luminance[1] - luminance[0]), 0.08);
        EXPECT_GT(std::abs(luminance[0] - luminance[2]), 0.08);
    }
}

TEST(GeneratedArt, ThePlayerAndEachZombieKindDifferInHueOrOutline) {
    const Chroma player = MeanChroma(Frame(ArtImage("spr_28.png"), 4, 0));
    const Shot playerFrame = Frame(ArtImage("spr_28.png"), 4, 0);
    // walker, spitter, bomb, exploder, mother, crawler
    for (const char* zombie : {"spr_61.png", "spr_58.png", "spr_62.png", "spr_65.png",
                               "spr_68.png", "spr_72.png"}) {
        SCOPED_TRACE(zombie);
        const Shot z = Frame(ArtImage(zombie), 4, 0);
        const double hue = ChromaDistance(player, MeanChroma(z));
        const double outline = OutlineDifference(playerFrame, z);
        EXPECT_TRUE(hue > 0.06 || outline > 0.35) << "hue " << hue << ", outline " << outline;
        // And a kind is not another kind's copy.
        for (const char* other : {"spr_61.png", "spr_58.png", "spr_62.png", "spr_65.png",
                                  "spr_68.png", "spr_72.png"}) {
            if (std::string(other) == zombie) continue;
            const Shot o = Frame(ArtImage(other), 4, 0);
            EXPECT_TRUE(ChromaDistance(MeanChroma(z), MeanChroma(o)) > 0.03 ||
                        OutlineDifference(z, o) > 0.25)
                << other;
        }
    }
}

// The fog model stacks five layers of the fog texture over the floor: drawn
// together over a floor texture they keep at least 30 % of its detail (the
// mean difference between neighbouring texels' brightness).
TEST(GeneratedArt, TheFogLayersTogetherLetTheFloorThrough) {
    const Shot floor = ArtImage("bg_cement.png"), fog = ArtImage("bg_fog.png");
    ASSERT_EQ(floor.w, fog.w);
    Shot seen = floor;
    for (int layer = 0; layer < 5; ++layer)
        for (int y = 0; y < seen.h; ++y)
            for (int x = 0; x < seen.w; ++x) {
                uint8_t* p = &seen.rgba[static_cast<size_t>(y * seen.w + x) * 4];
                const uint8_t* f = fog.At(x, y);
                const double a = f[3] / 255.0;
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<uint8_t>(std::lround(p[c] * (1 - a) + f[c] * a));
            }
    const auto detail = [](const Shot& s) {
        double sum = 0;
        for (int y = 0; y + 1 < s.h; ++y)
            for (int x = 0; x + 1 < s.w; ++x) {
                const uint8_t *p = s.At(x, y), *r = s.At(x + 1, y), *d = s.At(x, y + 1);
                const int b = p[0] + p[1] + p[2];
                sum += std::abs(b - (r[0] + r[1] + r[2])) + std::abs(b - (d[0] + d[1] + d[2]));
            }
        return sum;
    };
    EXPECT_GE(detail(seen), 0.3 * detail(floor));
    // And the fog shows: the floor is paler under it.
    EXPECT_GT(seen.At(10, 10)[2], floor.At(10, 10)[2]);
}

// The indoor floor's nine frames are the steps of one floor's walking
// animation (the game moves on a frame every 5 units the player walks, 8
// wrapping to 0): each frame is close to the next, never another kind of
// floor, and they do move.
TEST(GeneratedArt, TheIndoorFloorsWalkingFramesAreOneFloor) {
    const Shot strip = ArtImage("spr_floor.png");
    ASSERT_EQ(strip.w, 9 * strip.h);
    const auto meanDifference = [](const Shot& a, const Shot& b) {
        double sum = 0;
        for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(a.rgba[i] - b.rgba[i]);
        return sum / static_cast<double>(a.rgba.size());
    };
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        const double d = meanDifference(Frame(strip, 9, k), Frame(strip, 9, (k + 1) % 9));
        EXPECT_LT(d, 6);
        EXPECT_GT(d, 0.5);
    }
}

// Every wall steps through the block sprite's five frames at half a frame a
// step: they are one material's gentle animation, each frame nearer to every
// other than a tenth of the nearest two of the world's wall and floor
// materials are to each other (so a wall never flickers between materials),
// and they do move.
TEST(GeneratedArt, TheWallBlocksFramesAreOneMaterial) {
    const auto meanDifference = [](const Shot& a, const Shot& b) {
        double sum = 0;
        for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(a.rgba[i] - b.rgba[i]);
        return sum / static_cast<double>(a.rgba.size());
    };
    const char* materials[] = {"bg_wall.png", "bg_cement.png", "bg_rock_wall.png",
                               "bg_sheet_rock.png", "bg_rock.png", "bg_metal_crate.png"};
    double nearest = 1e9;
    for (const char* a : materials)
        for (const char* b : materials)
            if (std::string(a) < b) nearest = std::min(nearest, meanDifference(ArtImage(a), ArtImage(b)));
    ASSERT_GT(nearest, 5);
    const Shot strip = ArtImage("spr_block.png");
    ASSERT_EQ(strip.w, 5 * strip.h);
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j) {
            SCOPED_TRACE(std::to_string(i) + " and " + std::to_string(j));
            const double d = meanDifference(Frame(strip, 5, i), Frame(strip, 5, j));
            EXPECT_LT(d, nearest / 10);
            EXPECT_GT(d, 0.1);
        }
}

// A catalogue entry the generator cannot honour stops it, naming the
// entry: one without a recipe, and one whose frame count or size differs
// from its recipe's.
TEST(GeneratedArt, ABadCatalogueEntryStopsTheDrawingNamingIt) {
    const std::string game = std::string(vttest::SourceDir()) + "/assets/game";
    struct Case {
        const char* entry;
        const char* message;
    };
    const Case cases[] = {
        {R"({"index": 0, "name": "spr_nothing_draws_this", "file": "a.png", "frame_size": [32, 32],
            "shows": "x"})",
         "sprite 0 \"spr_nothing_draws_this\" has no recipe"},
        {R"({"index": 0, "name": "spr_player", "file": "a.png", "frames": 3,
            "frame_size": [32, 32], "shows": "x"})",
         "its recipe draws 4 frames, the catalogue has 3"},
        {R"({"index": 0, "name": "spr_player", "file": "a.png", "frames": 4,
            "frame_size": [48, 32], "shows": "x"})",
         "its recipe draws 32 x 32 frames, the catalogue has 48 x 32"},
        // Entries the generator cannot name or place are refused by their
        // position in the file, never with a stack trace.
        {R"({"index": 3, "file": "a.png", "frame_size": [32, 32], "shows": "x"})",
         "entry 0 of sprites.json (index 3) has no \"name\""},
        {R"({"name": "spr_player", "file": "a.png", "frame_size": [32, 32], "shows": "x"})",
         "entry 0 of sprites.json has no integer \"index\""},
        {R"({"index": 0, "name": "spr_player", "file": "../a.png", "frames": 4,
            "frame_size": [32, 32], "shows": "x"})",
         "\"file\" must be a plain .png file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        TempDir dir;
        std::filesystem::create_directories(dir.File("game/rooms"));
        std::ofstream(dir.File("game/sprites.json")) << "[" << c.entry << "]";
        std::ofstream(dir.File("game/backgrounds.json")) << "[]";
        std::string out;
        EXPECT_NE(RunProgram(VT_ART_PYTHON,
                             {game + "/../art/make_art.py", dir.File("game"), dir.File("art")},
                             &out),
                  0);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(out.find("Traceback"), std::string::npos) << out;
    }
}

// A room's floors as the test draws them: which cells of a side x side grid
// over the room have a floor or water under their centre.
std::vector<bool> FloorPlan(const std::string& room, int side) {
    // The rooms as the build wrote them from the level maps.
    const std::filesystem::path game = vttest::GameDataFile();
    const std::string path =
        (game.parent_path().parent_path().parent_path() / "generated" / "description" / "rooms")
            .string() +
        "/";
    std::vector<bool> plan(static_cast<size_t>(side * side), false);
    json_object* doc = nullptr;
    for (int index = 15; index <= 30 && doc == nullptr; ++index) {
        const std::string file = path + std::to_string(index) + "_" + room + ".json";
        doc = json_object_from_file(file.c_str());
    }
    EXPECT_NE(doc, nullptr) << room;
    if (doc == nullptr) return plan;
    json_object *size = nullptr, *instances = nullptr;
    json_object_object_get_ex(doc, "size", &size);
    json_object_object_get_ex(doc, "instances", &instances);
    const double rw = json_object_get_double(json_object_array_get_idx(size, 0));
    const double rh = json_object_get_double(json_object_array_get_idx(size, 1));
    const std::vector<std::string> floors = {
        "obj_cement", "obj_sand",        "obj_grass",       "obj_snow",       "obj_dirt",
        "obj_rock",   "obj_wood_floor",  "obj_floor",       "obj_grass_edge", "obj_snow_edge",
        "obj_water",  "obj_water_edge",  "obj_metal_mesh",  "obj_beach_towel",
        "obj_wood_varnish_floor"};
    for (size_t i = 0; i < json_object_array_length(instances); ++i) {
        json_object* in = json_object_array_get_idx(instances, i);
        json_object *object = nullptr, *x = nullptr, *y = nullptr, *scale = nullptr;
        json_object_object_get_ex(in, "object", &object);
        json_object_object_get_ex(in, "x", &x);
        json_object_object_get_ex(in, "y", &y);
        if (std::find(floors.begin(), floors.end(), json_object_get_string(object)) ==
            floors.end())
            continue;
        double sx = 1, sy = 1;
        if (json_object_object_get_ex(in, "scale", &scale)) {
            sx = std::abs(json_object_get_double(json_object_array_get_idx(scale, 0)));
            sy = std::abs(json_object_get_double(json_object_array_get_idx(scale, 1)));
        }
        const double cx = json_object_get_double(x), cy = json_object_get_double(y);
        for (int gy = 0; gy < side; ++gy)
            for (int gx = 0; gx < side; ++gx) {
                const double px = (gx + 0.5) * rw / side, py = (gy + 0.5) * rh / side;
                if (std::abs(px - cx) <= 32 * sx && std::abs(py - cy) <= 32 * sy)
                    plan[static_cast<size_t>(gy * side + gx)] = true;
            }
    }
    json_object_put(doc);
    return plan;
}

// Which pixels of a thumbnail show something lit (a floor), not the dark
// ground or a wall, inside its one-pixel frame.
std::vector<bool> LitCells(const Shot& thumb) {
    std::vector<bool> lit(static_cast<size_t>(thumb.w * thumb.h), false);
    for (int y = 1; y < thumb.h - 1; ++y)
        for (int x = 1; x < thumb.w - 1; ++x) {
            const uint8_t* p = thumb.At(x, y);
            lit[static_cast<size_t>(y * thumb.w + x)] = p[0] + p[1] + p[2] > 150;
        }
    return lit;
}

double Agreement(const std::vector<bool>& a, const std::vector<bool>& b, int side) {
    int same = 0, n = 0;
    for (int y = 1; y < side - 1; ++y)
        for (int x = 1; x < side - 1; ++x) {
            const size_t i = static_cast<size_t>(y * side + x);
            same += a[i] == b[i];
            ++n;
        }
    return static_cast<double>(same) / n;
}

TEST(GeneratedArt, MissionThumbnailsAreTheirOwnRoomsFloorPlans) {
    const char* themes[] = {"facility", "snow", "jungle", "office",
                            "desert",   "farm", "labs",   "beach"};
    const Shot strip = ArtImage("spr_levels_missions.png");
    ASSERT_EQ(strip.w, 16 * 32);
    std::vector<Shot> thumbs;
    std::vector<std::vector<bool>> plans;
    for (int k = 0; k < 16; ++k) {
        thumbs.push_back(Frame(strip, 16, k));
        plans.push_back(FloorPlan(std::string("rm_mission_") + themes[k % 8] +
                                      (k >= 8 ? "_2" : ""),
                                  32));
    }
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE("mission " + std::to_string(k + 1));
        for (int j = k + 1; j < 16; ++j) {
            int differ = 0;
            for (size_t i = 0; i < thumbs[k].rgba.size(); ++i)
                differ += std::abs(thumbs[k].rgba[i] - thumbs[j].rgba[i]) > 24;
            EXPECT_GT(differ, 40) << "looks like mission " << j + 1;
        }
        // Its picture matches its own room's floors, and no worse than any
        // other mission's room (within a hundredth: every level is floored
        // wall to wall, so two rooms' plans differ only where walls stand).
        const std::vector<bool> lit = LitCells(thumbs[k]);
        const double own = Agreement(lit, plans[k], 32);
        EXPECT_GE(own, 0.8);
        for (int j = 0; j < 16; ++j)
            if (j != k && plans[j] != plans[k]) {
                EXPECT_GE(own, Agreement(lit, plans[j], 32) - 0.01) << "mission " << j + 1;
            }
    }
}

// Frames of the game drawn off-screen.
class ArtFrameTest : public GameHarness {
protected:
    ArtFrameTest() { offscreen = true; }

    Shot Frame() const {
        Shot shot;
        shot.rgba = Screen(&shot.w, &shot.h);
        return shot;
    }

    // Each time with the level's own floor models (ReleaseLevelModels).
    void EnterLevel(const char* room, double weather, double mode) {
        ReleaseLevelModels();
        SetGlobal("game_mode", mode);
        SetGlobal("coop", 0);
        SetGlobal("weather", weather);
        SetGlobal("weatherSelected", weather);
        GotoRoom(room);
        StartPlay();
        Step(3);
    }
};

TEST_F(ArtFrameTest, MenuButtonFacesReadWithBlackLabelsAsTheMenuShowsThem) {
    int facesSeen = 0;
    for (const char* room : {"rm_title", "rm_save_files", "rm_settings", "rm_main_menu"}) {
        SCOPED_TRACE(room);
        SetGlobal("user", 1);  // a save slot in use: the menus' buttons are live
        GotoRoom(room);
        Step(3);
        const Shot shot = Frame();
        ASSERT_GT(shot.w, 0);
        const double scale = shot.w / Real(First("obj_score_control"), "room_width");
        int faces = 0;
        for (CInstance* b : Instances("obj_par_button")) {
            // A disabled button is faded on purpose (drawn at alpha 0.25).
            if (Real(b, "sprite_index") != Sprite_Find("spr_button") || Real(b, "visible") == 0 ||
                Real(b, "btn_disabled") > 0.5)
                continue;
            const double x = Real(b, "x") * scale, y = Real(b, "y") * scale;
            // The face drawn at half size (128 x 32): its middle half holds
            // the label.
            const double hw = 64 * scale, hh = 16 * scale;
            const double l = FaceLuminance(shot, static_cast<int>(x - hw / 2),
                                           static_cast<int>(y - hh / 2),
                                           static_cast<int>(x + hw / 2),
                                           static_cast<int>(y + hh / 2), false);
            EXPECT_GE(BlackTextContrast(l), 4.5) << "button at " << x << "," << y;
            ++faces;
        }
        facesSeen += faces;
    }
    EXPECT_GT(facesSeen, 3);
}

// The option row as the window shows it: the chosen difficulty (mission
// select) or weather (arena select) is the one button whose check box shows
// the ticked box's green, the other three show none of it.
TEST_F(ArtFrameTest, TheChosenOptionIsMarkedAsTheSelectShowsIt) {
    const std::vector<uint8_t> ticked = scenario::KeyColour("bg_32");
    ASSERT_EQ(ticked.size(), 3u);
    const char* buttons[4] = {"obj_btn_random_weather", "obj_btn_day", "obj_btn_night",
                              "obj_btn_fog"};
    struct Case {
        const char* room;
        const char* global;
        double value;
        int chosen;  // the index into buttons
    };
    const Case cases[] = {
        {"rm_mission_select", "difficulty", 0, 0}, {"rm_mission_select", "difficulty", 2, 2},
        {"rm_mission_select", "difficulty", 3, 3}, {"rm_level_select", "weatherSelected", 3, 0},
        {"rm_level_select", "weatherSelected", 0, 1}, {"rm_level_select", "weatherSelected", 1, 3},
    };
    SetGlobal("user", 1);
    SetGlobal("coop", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.room << " " << c.global << " " << c.value);
        SetGlobal("game_mode", std::string(c.room) == "rm_mission_select" ? 0 : 1);
        SetGlobal(c.global, c.value);
        GotoRoom(c.room);
        Step(2);
        const Shot shot = Frame();
        ASSERT_GT(shot.w, 0);
        const double scale = shot.w / Real(First("obj_score_control"), "room_width");
        for (int i = 0; i < 4; ++i) {
            CInstance* b = First(buttons[i]);
            ASSERT_NE(b, nullptr) << buttons[i];
            // The box: 22 x 22 from (x - 59, y - 11).
            const double x = Real(b, "x") - 59, y = Real(b, "y") - 11;
            const int green = scenario::HueCount(
                shot, static_cast<int>(x * scale), static_cast<int>(y * scale),
                static_cast<int>((x + 22) * scale), static_cast<int>((y + 22) * scale),
                ticked.data(), 0.05);
            const double area = 22 * scale * 22 * scale;
            if (i == c.chosen)
                EXPECT_GT(green, 0.12 * area) << buttons[i];
            else
                EXPECT_LT(green, 0.02 * area) << buttons[i];
        }
    }
}

// A hurt frame against the same frame unhurt: the tint is translucent and
// clear in the middle, so most floor pixels keep their hue family.
TEST_F(ArtFrameTest, TheHurtTintKeepsTheFloorsHues) {
    EnterLevel("rm_onslaught_facility", 0, 1);
    const Shot clear = Frame();
    // A fire under the player hurts it in every step's collisions, which
    // set the HUD's red tint for that step's drawing.
    CInstance* player = First("obj_player");
    ASSERT_NE(player, nullptr);
    Create("obj_fire", static_cast<float>(Real(player, "x")), static_cast<float>(Real(player, "y")));
    Step(1);
    ASSERT_EQ(Real(First("obj_hud"), "red_tint", 0), 1);
    const Shot hurt = Frame();
    ASSERT_EQ(clear.w, hurt.w);
    int floor = 0, kept = 0;
    for (int y = 0; y < clear.h; y += 2)
        for (int x = 0; x < clear.w; x += 2) {
            const uint8_t* p = clear.At(x, y);
            if (p[0] + p[1] + p[2] < 60) continue;  // not floor: the dark ground beyond
            ++floor;
            kept += scenario::SameHue(hurt.At(x, y), p, 0.06);
        }
    ASSERT_GT(floor, 10000);
    EXPECT_GE(kept, 0.8 * floor) << kept << " of " << floor;
    // And the tint shows: the corners turn red.
    EXPECT_FALSE(scenario::SameHue(hurt.At(8, 8), clear.At(8, 8), 0.06) &&
                 hurt.At(8, 8)[0] == clear.At(8, 8)[0]);
}

// Detail: the mean absolute difference between neighbouring pixels'
// brightness over the middle of the frame (the HUD lies at its edges).
double Detail(const Shot& shot) {
    double sum = 0;
    int n = 0;
    for (int y = shot.h / 4; y < 3 * shot.h / 4; ++y)
        for (int x = shot.w / 4; x < 3 * shot.w / 4; ++x) {
            const uint8_t *p = shot.At(x, y), *r = shot.At(x + 1, y), *d = shot.At(x, y + 1);
            const int b = p[0] + p[1] + p[2];
            sum += std::abs(b - (r[0] + r[1] + r[2])) + std::abs(b - (d[0] + d[1] + d[2]));
            ++n;
        }
    return sum / n;
}

// A foggy frame against the same room without fog: the translucent layers
// drawn over the world keep its floor's texture visible. The fog draws last,
// so this also holds the world matrix it leaves for the window's present.
TEST_F(ArtFrameTest, TheFogLetsTheFloorsTextureThrough) {
    EnterLevel("rm_mission_facility_2", 0, 0);
    const double clear = Detail(Frame());
    EnterLevel("rm_mission_facility_2", 1, 0);
    ASSERT_FALSE(Instances("obj_fog").empty());
    const Shot fog = Frame();
    const double foggy = Detail(fog);
    EXPECT_GT(clear, 1.0);
    EXPECT_GE(foggy, 0.3 * clear) << "clear " << clear << ", fog " << foggy;
}

}  // namespace
