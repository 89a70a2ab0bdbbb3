// The heads-up display's GUI draw on the recording renderer: the single
// player and co-op layouts, the message stack, the aspect compensation
// (and its zero-size guard), the mini-map icons, the turret bars, and the
// controls layer (stick knobs, placement glyphs, the pointer).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

double g_browserWidth = 1280, g_browserHeight = 720;

bool BrowserWidth(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(g_browserWidth);
    return true;
}
bool BrowserHeight(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(g_browserHeight);
    return true;
}

// Texts are logged with their words: "text x y xscale 'words'".
void RecordText(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::ostringstream line;
    line << "text " << ValueToReal(&args[0]) << " " << ValueToReal(&args[1]) << " "
         << (argc > 3 ? ValueToReal(&args[3]) : 1) << " '"
         << (args[2].Kind() == VALUE_STRING ? args[2].pString->Text() : "?") << "'";
    HarnessAnswers.calls.push_back(line.str());
    result = RValue::Real(0);
}

void Override(const char* name, BuiltinVariableGetter getter) {
    auto* entry = const_cast<BuiltinVariableEntry*>(GetBuiltinVariable(FindBuiltinVariable(name)));
    ASSERT_NE(entry, nullptr) << name;
    entry->getter = getter;
}

std::vector<double> Numbers(const std::string& call) {
    std::istringstream in(call);
    std::string name;
    in >> name;
    std::vector<double> v;
    double d;
    while (in >> d) v.push_back(d);
    return v;
}

class HudDrawTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        GotoRoom(kBlankRoom);
        const struct {
            const char* name;
            double value;
        } globals[] = {{"coop", 0},
                       {"game_mode", 1},
                       {"is_spanish", 0},

                       {"health2", 100},
                       {"cam_rotating", 0},
                       {"input_mode", 3},
                       {"gp_1", -1},
                       {"overscan_h", 10},
                       {"overscan_v", 8},
                       {"one_shot", 0},
                       {"penetration", 0},
                       {"wave_started", 1},
                       {"weather", 0},
                       {"turret_pickup", 2},
                       {"mouse_is_hovering", 0},
                       {"supplies_under_attack", 0},
                       {"option_floating_joys", 1}};
        for (const auto& g : globals) SetGlobal(g.name, g.value);
        SetBuiltin("score", 0);
        SetBuiltin("health", 100);
        g_browserWidth = 1280;
        g_browserHeight = 720;
        Override("browser_width", BrowserWidth);
        Override("browser_height", BrowserHeight);
        HarnessAnswers_RecordRendering();
        ReplaceBuiltinFunction("draw_text_transformed", RecordText);
        hud = Create("obj_hud", 0, 0);
        ASSERT_NE(hud, nullptr);
        Begin();
    }
    // The room start's counter texts and a first step (the glyph flags),
    // then a 640 x 480 view with margins of 10 and 8 (the step fitted both
    // to the window).
    void Begin() {
        vtl_Object_obj_hud_Other_4(hud, hud);
        Step(1);
        View(640, 480);
        SetGlobal("overscan_h", 10);
        SetGlobal("overscan_v", 8);
    }
    // The built-in globals score and health, set through an instance.
    void SetBuiltin(const char* name, double value) {
        SetVar(First("obj_score_control"), name, RValue::Real(value));
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    void View(double w, double h) {
        for (int v = 0; v < 2; ++v) {
            SetVar(hud, "view_wview", RValue::Real(w), v);
            SetVar(hud, "view_hview", RValue::Real(h), v);
        }
    }
    CInstance* Player(float x, float y, int number) {
        CInstance* p = Create("obj_player", x, y);
        SetVar(p, "player", RValue::Real(number));
        return p;
    }
    void Own(CInstance* player, std::initializer_list<int> weapons) {
        for (int k = 1; k <= 5; ++k) SetVar(player, "pistol", RValue::Real(0), k);
        for (int k : weapons) SetVar(player, "pistol", RValue::Real(1), k);
    }
    // The frame's recorded calls.
    void Draw() {
        HarnessAnswers.calls.clear();
        vtl_Object_obj_hud_Draw_64(hud, hud);
    }
    std::vector<std::string> Texts() const { return HarnessAnswers_Calls("text "); }
    // The text drawn with these words, or "".
    std::string TextOf(const std::string& words) const {
        for (const std::string& t : Texts())
            if (t.find("'" + words + "'") != std::string::npos) return t;
        return "";
    }
    double HalfHealth() const { return Real(hud, "w_str_health"); }
    CInstance* hud = nullptr;
};

TEST_F(HudDrawTest, SinglePlayerLayout) {
    CInstance* p = Player(300, 300, 1);
    Own(p, {1});
    SetGlobal("player1", Real(p, "id"));
    Draw();
    const double oh = 10, ov = 8, half = HalfHealth();
    EXPECT_EQ(HarnessAnswers_Calls("draw_set_halign")[0], "draw_set_halign 0");
    EXPECT_EQ(TextOf("Health:"), "text 10 13 0.5 'Health:'");
    EXPECT_EQ(TextOf("Kills: 0"), "text 10 30 0.5 'Kills: 0'");
    EXPECT_EQ(TextOf("Health Packs Left: 0"), "text 10 47 0.5 'Health Packs Left: 0'");
    const std::vector<std::string> bars = HarnessAnswers_Calls("draw_healthbar ");
    ASSERT_EQ(bars.size(), 2u);  // the pistol's turret bar, the health bar
    const std::vector<double> health = Numbers(bars[1]);
    EXPECT_EQ(health, (std::vector<double>{oh + half + 3, ov + 10, oh + half + 103, ov + 20, 100,
                                           4473924, 242, 1751043, 0, 1, 0}));
    // The pistol's bar at the panel's right, 35 to 45 below its top.
    EXPECT_EQ(Numbers(bars[0]), (std::vector<double>{640 - 110 - oh, ov + 35, 640 - 10 - oh,
                                                     ov + 45, 0, 0, 2572662, 2572662, 0, 1, 0}));
    const std::vector<std::string> radar = HarnessAnswers_Calls("draw_sprite_ext 6 ");
    ASSERT_EQ(radar.size(), 1u);
    EXPECT_EQ(radar[0], "draw_sprite_ext 6 0 62 420 0.4 0.4 0 16777215 1");
    // The pistol icon highlighted and opaque, the saw's not owned.
    EXPECT_EQ(HarnessAnswers_Calls("draw_sprite_ext 47 ")[0],
              "draw_sprite_ext 47 0 520 48 0.5 0.5 45 16777215 1");
    SetVar(p, "pistol", RValue::Real(1), 0);
    Draw();
    EXPECT_EQ(HarnessAnswers_Calls("draw_sprite_ext 47 ")[0],
              "draw_sprite_ext 47 1 520 48 0.5 0.5 45 16777215 1");
    EXPECT_EQ(HarnessAnswers_Calls("draw_sprite_ext 46 ")[0],
              "draw_sprite_ext 46 0 520 78 0.5 0.5 45 16777215 0.5");
    // Each weapon's icon 30 further down, the sub-machine gun's smaller.
    const struct {
        const char* prefix;
        const char* call;
    } icons[] = {
        {"draw_sprite_ext 48 ", "draw_sprite_ext 48 0 520 108 0.5 0.5 45 16777215 0.5"},
        {"draw_sprite_ext 45 ", "draw_sprite_ext 45 0 520 138 0.5 0.5 45 16777215 0.5"},
        {"draw_sprite_ext 49 ", "draw_sprite_ext 49 0 520 168 0.4 0.4 45 16777215 0.5"},
    };
    for (const auto& icon : icons) {
        ASSERT_EQ(HarnessAnswers_Calls(icon.prefix).size(), 1u) << icon.prefix;
        EXPECT_EQ(HarnessAnswers_Calls(icon.prefix)[0], icon.call);
    }
    // Touch play moves the mini-map under the top margin.
    SetGlobal("input_mode", 2);
    Draw();
    EXPECT_EQ(HarnessAnswers_Calls("draw_sprite_ext 6 ")[0],
              "draw_sprite_ext 6 0 62 123 0.4 0.4 0 16777215 1");
    EXPECT_EQ(Real(hud, "map_y"), 123);
}

TEST_F(HudDrawTest, CoopLayout) {
    SetGlobal("coop", 1);
    CInstance* p1 = Player(300, 300, 1);
    CInstance* p2 = Player(340, 300, 2);
    Own(p1, {1, 2, 3, 4, 5});
    SetGlobal("player1", Real(p1, "id"));
    SetGlobal("player2", Real(p2, "id"));
    SetGlobal("health2", 40);
    Draw();
    EXPECT_TRUE(HarnessAnswers_Calls("draw_sprite_ext 6 ").empty()) << "no mini-map";
    EXPECT_EQ(HarnessAnswers_Calls("draw_set_halign")[0], "draw_set_halign 1") << "centred";
    const std::vector<std::string> bars = HarnessAnswers_Calls("draw_healthbar ");
    ASSERT_EQ(bars.size(), 7u);  // five turret bars, two health bars
    for (int k = 0; k < 5; ++k) {
        const std::vector<double> b = Numbers(bars[static_cast<size_t>(k)]);
        EXPECT_EQ(b[0], 590);
        EXPECT_EQ(b[2], 690);
        EXPECT_EQ(b[1], 8 + 73 + 35 + 30 * k);
    }
    const double half = HalfHealth();
    for (int i = 0; i < 2; ++i) {
        const double v = 320 + i * 640 + half + 2 - 50;
        const std::vector<double> b = Numbers(bars[5 + static_cast<size_t>(i)]);
        EXPECT_EQ(b[0], v + 3);
        EXPECT_EQ(b[2], v + 103);
        EXPECT_EQ(b[4], i == 0 ? 100 : 40);
    }
    EXPECT_EQ(TextOf("Unlock Turret Bars:"), "text 640 81 0.5 'Unlock Turret Bars:'");
    EXPECT_EQ(TextOf("Kills: 0"), "text 640 30 0.5 'Kills: 0'");
    EXPECT_EQ(TextOf("Health Packs Left: 0"), "") << "no health-pack line";
    int labels = 0;
    for (const std::string& t : Texts())
        if (t.find("'Health:'") != std::string::npos) ++labels;
    EXPECT_EQ(labels, 2);
    // Player 2's icons at the bars' right end.
    EXPECT_EQ(HarnessAnswers_Calls("draw_sprite_ext 47 ").size(), 2u);
    EXPECT_EQ(Numbers(HarnessAnswers_Calls("draw_sprite_ext 47 ")[1])[2], 690);
    // Each label ends 4 left of its player's bar (right-aligned at v - 1).
    std::vector<double> labelX;
    for (const std::string& t : Texts())
        if (t.find("'Health:'") != std::string::npos) labelX.push_back(Numbers(t)[0]);
    ASSERT_EQ(labelX.size(), 2u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(labelX[static_cast<size_t>(i)], 320 + i * 640 + half + 1 - 50);
    // Each player's icons show that player's weapon: player 1 the shotgun,
    // player 2 the saw.
    SetVar(p1, "pistol", RValue::Real(4), 0);
    SetVar(p2, "pistol", RValue::Real(2), 0);
    Draw();
    const std::vector<std::string> saws = HarnessAnswers_Calls("draw_sprite_ext 46 ");
    const std::vector<std::string> shotguns = HarnessAnswers_Calls("draw_sprite_ext 45 ");
    ASSERT_EQ(saws.size(), 2u);
    ASSERT_EQ(shotguns.size(), 2u);
    EXPECT_EQ(Numbers(saws[0])[1], 0);
    EXPECT_EQ(Numbers(saws[1])[1], 1);
    EXPECT_EQ(Numbers(shotguns[0])[1], 1);
    EXPECT_EQ(Numbers(shotguns[1])[1], 0);
    // The centre messages stand on the dividing line.
    SetGlobal("one_shot", 1);
    Draw();
    EXPECT_EQ(TextOf("One Shot Kills!"), "text 640 280 0.5 'One Shot Kills!'");
    // Player 2's low-health overlay follows health2 and covers its own
    // view, here 400 high.
    SetVar(hud, "view_hview", RValue::Real(400), 1);
    SetGlobal("health2", 20);
    Draw();
    EXPECT_EQ(
        HarnessAnswers_Calls("draw_background_stretched_ext 31"),
        std::vector<std::string>{"draw_background_stretched_ext 31 639 -1 642 402 16777215 0.45"});
    SetVar(hud, "red_tint", RValue::Real(1), 1);
    Draw();
    EXPECT_EQ(HarnessAnswers_Calls("draw_background_stretched 30"),
              std::vector<std::string>{"draw_background_stretched 30 639 -1 642 402"});
}

// Supply alarm 280, intermission 308, penetration 328, one-shot 348.
TEST_F(HudDrawTest, TheMessageStack) {
    SetGlobal("one_shot", 1);
    SetGlobal("penetration", 1);
    SetGlobal("supplies_under_attack", 1);
    SetGlobal("wave_started", 0);
    SetVar(hud, "alarm", RValue::Real(390), 0);
    SetVar(hud, "message_scale", RValue::Real(1.2));
    Draw();
    EXPECT_EQ(TextOf("Supplies Under Attack!"), "text 320 280 0.6 'Supplies Under Attack!'");
    EXPECT_EQ(TextOf("Intermission Remaining: 13"),
              "text 320 308 0.5 'Intermission Remaining: 13'");
    EXPECT_EQ(TextOf("Extreme Penetration!"), "text 320 328 0.5 'Extreme Penetration!'");
    EXPECT_EQ(TextOf("One Shot Kills!"), "text 320 348 0.5 'One Shot Kills!'");
    SetVar(hud, "alarm", RValue::Real(1), 0);
    SetGlobal("supplies_under_attack", 0);
    SetGlobal("penetration", 0);
    Draw();
    EXPECT_EQ(TextOf("Intermission Remaining: 1"), "text 320 280 0.5 'Intermission Remaining: 1'");
    EXPECT_EQ(TextOf("One Shot Kills!"), "text 320 300 0.5 'One Shot Kills!'");
    SetGlobal("wave_started", 1);
    Draw();
    EXPECT_EQ(TextOf("Intermission Remaining: 1"), "") << "a running wave hides the line";
}

// The health hint in the jungle needs both players at 20 or below and a
// pack; the weapon hint shows only when the health hint does not.
TEST_F(HudDrawTest, HintsNeverShowTogether) {
    GotoRoom("rm_mission_jungle");
    StartPlay();
    hud = First("obj_hud");
    ASSERT_NE(hud, nullptr);
    Begin();
    for (CInstance* p : Instances("obj_player")) SetVar(p, "pistol", RValue::Real(0), 0);
    SetBuiltin("health", 20);
    SetGlobal("health2", 21);
    Create("obj_health", 100, 100);
    Draw();
    EXPECT_EQ(TextOf("Find a Health Pack"), "");
    SetGlobal("health2", 20);
    Draw();
    EXPECT_EQ(TextOf("Find a Health Pack"), "text 320 280 0.5 'Find a Health Pack'");
    EXPECT_EQ(TextOf("Find a Weapon"), "") << "not this room's hint";
    GotoRoom("rm_mission_labs");
    StartPlay();
    hud = First("obj_hud");
    ASSERT_NE(hud, nullptr);
    Begin();
    for (CInstance* p : Instances("obj_player")) SetVar(p, "pistol", RValue::Real(0), 0);
    Draw();
    EXPECT_EQ(TextOf("Find a Weapon"), "text 320 280 0.5 'Find a Weapon'");
}

// The window's aspect: none at 1.333 and 1.9, squeezed just outside; a
// window or view without height leaves the transform alone.
TEST_F(HudDrawTest, AspectCompensation) {
    const double g = 640.0 / 480;
    const struct {
        double bw, bh, viewHeight;
        const char* translation;
        const char* scaling;
    } rows[] = {
        {1333, 1000, 480, "", ""},
        {1900, 1000, 480, "", ""},
        {1332.9, 1000, 480, "translation", "vertical"},
        {1900.1, 1000, 480, "translation", "horizontal"},
        {1280, 0, 480, "", ""},
        {0, 720, 480, "", ""},
        {1280, 720, 0, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.bw) + " x " + std::to_string(row.bh) + ", view " +
                     std::to_string(row.viewHeight));
        g_browserWidth = row.bw;
        g_browserHeight = row.bh;
        View(640, row.viewHeight);
        Draw();
        const std::vector<std::string> moves =
            HarnessAnswers_Calls("d3d_transform_add_translation");
        const std::vector<std::string> scales = HarnessAnswers_Calls("d3d_transform_add_scaling");
        // The health bar script adds its own translations along z only.
        std::vector<std::string> flat;
        for (const std::string& m : moves)
            if (Numbers(m).size() < 3 || Numbers(m)[2] == 0) flat.push_back(m);
        for (const std::string& c : HarnessAnswers.calls)
            EXPECT_EQ(c.find("nan"), std::string::npos) << c;
        if (!*row.scaling) {
            EXPECT_TRUE(flat.empty());
            EXPECT_TRUE(scales.empty());
            continue;
        }
        ASSERT_EQ(flat.size(), 1u);
        ASSERT_EQ(scales.size(), 1u);
        const double a = row.bw / row.bh;
        const std::vector<double> t = Numbers(flat[0]), s = Numbers(scales[0]);
        if (std::string(row.scaling) == "vertical") {
            EXPECT_NEAR(t[1], (480 * g / a) / 2 - 240, 1e-6);
            EXPECT_NEAR(s[1], a / g, 1e-9);
            EXPECT_EQ(s[0], 1);
        } else {
            EXPECT_NEAR(t[0], (640 * a / g) / 2 - 320, 1e-6);
            EXPECT_NEAR(s[0], g / a, 1e-9);
            EXPECT_EQ(s[1], 1);
        }
    }
}

// An enemy 400 or more away sits on the rim, 40 from the centre, in its
// true direction; a healing pack is not shown.
TEST_F(HudDrawTest, MiniMapIcons) {
    CInstance* p = Player(1000, 1000, 1);
    Own(p, {});
    CInstance* far = Create("obj_zombie", 1000, 500);  // straight up, 500 away
    Create("obj_health", 1000, 1000);
    CInstance* healing = Create("obj_health", 1100, 1000);
    SetVar(healing, "heal", RValue::Real(1));
    Draw();
    const std::vector<std::string> enemies = HarnessAnswers_Calls("draw_sprite_ext 9 ");
    ASSERT_EQ(enemies.size(), 1u);
    std::vector<double> e = Numbers(enemies[0]);
    EXPECT_EQ(e[1], 2);
    EXPECT_NEAR(e[2], 62, 1e-9);
    EXPECT_NEAR(e[3], 420 - 40, 1e-9);
    EXPECT_EQ(e[4], 1);
    EXPECT_EQ(e[5], 1);
    const std::vector<std::string> packs = HarnessAnswers_Calls("draw_sprite_ext 41 ");
    ASSERT_EQ(packs.size(), 1u) << "the healing pack is left out";
    e = Numbers(packs[0]);
    EXPECT_NEAR(e[2], 62, 1e-9);
    EXPECT_NEAR(e[3], 420, 1e-9);
    EXPECT_EQ(e[4], 0.4);
    EXPECT_EQ(e[5], 0.4);
    // The player's marker over the middle at full size, unturned.
    EXPECT_EQ(HarnessAnswers_Calls("draw_sprite_ext 7 "),
              std::vector<std::string>{"draw_sprite_ext 7 0 62 420 1 1 0 16777215 1"});
    // A turning camera with the aim at 90 degrees does not turn the map;
    // aiming at 0 (right) puts the enemy above the player on the left.
    SetGlobal("cam_rotating", 1);
    SetVar(p, "direction_aim", RValue::Real(90));
    Draw();
    e = Numbers(HarnessAnswers_Calls("draw_sprite_ext 9 ")[0]);
    EXPECT_NEAR(e[3], 380, 1e-9);
    // The disc turns by -aim while the icons turn by 90 - aim.
    EXPECT_EQ(Numbers(HarnessAnswers_Calls("draw_sprite_ext 6 ")[0])[6], -90);
    SetVar(p, "direction_aim", RValue::Real(0));
    Draw();
    e = Numbers(HarnessAnswers_Calls("draw_sprite_ext 9 ")[0]);
    EXPECT_NEAR(e[2], 62 - 40, 1e-9);
    EXPECT_NEAR(e[3], 420, 1e-9);
    EXPECT_EQ(Numbers(HarnessAnswers_Calls("draw_sprite_ext 6 ")[0])[6], 0);
    // The supply crate has its icon in defence only.
    Create("obj_supples", 1000, 900);
    for (const double mode : {1.0, 2.0}) {
        SetGlobal("game_mode", mode);
        Draw();
        EXPECT_EQ(HarnessAnswers_Calls("draw_sprite_ext 8 ").size(), mode == 2 ? 1u : 0u) << mode;
    }
    SetGlobal("game_mode", 1);
    (void)far;
}

// One icon per object kind in the table's order, each with its sprite and
// scale; the supply crate's last, in defence.
TEST_F(HudDrawTest, MiniMapIconKinds) {
    CInstance* p = Player(1000, 1000, 1);
    Own(p, {});
    SetGlobal("game_mode", 2);
    for (const char* object : {"obj_supples", "obj_health", "obj_powerup_bomb",
                               "obj_powerup_penetration", "obj_powerup_one_shot_kills", "obj_smg",
                               "obj_saw", "obj_shot_gun", "obj_ak", "obj_pistols", "obj_zombie"})
        ASSERT_NE(Create(object, 1100, 1000), nullptr) << object;
    Draw();
    std::vector<std::pair<double, double>> icons;  // sprite, scale
    for (const std::string& c : HarnessAnswers_Calls("draw_sprite_ext ")) {
        const std::vector<double> n = Numbers(c);
        if (n[0] == 7) break;     // the player's marker ends the mini-map
        if (n[1] != 2) continue;  // the icons' image
        EXPECT_EQ(n[4], n[5]) << c;
        icons.emplace_back(n[0], n[4]);
    }
    const std::vector<std::pair<double, double>> expected = {
        {9, 1},  {47, 0.2}, {48, 0.2}, {45, 0.2}, {46, 0.2}, {49, 0.2},
        {10, 1}, {10, 1},   {10, 1},   {41, 0.4}, {8, 1}};
    EXPECT_EQ(icons, expected);
    SetGlobal("game_mode", 1);
}

// Below 100 brown, at 100 orange-brown, with four turrets every owned bar
// full in dark red; an unowned weapon has no bar.
TEST_F(HudDrawTest, TurretBarColours) {
    CInstance* p = Player(300, 300, 1);
    Own(p, {1, 2, 3});
    SetVar(hud, "pistol", RValue::Real(99.99));
    SetVar(hud, "saw", RValue::Real(100));
    SetVar(hud, "ak", RValue::Real(20));
    SetVar(hud, "smg", RValue::Real(100));
    Draw();
    std::vector<std::string> bars = HarnessAnswers_Calls("draw_healthbar ");
    ASSERT_EQ(bars.size(), 4u);  // three owned weapons, the health bar
    EXPECT_EQ(Numbers(bars[0])[6], 2572662);
    EXPECT_EQ(Numbers(bars[1])[6], 2313636);
    EXPECT_EQ(Numbers(bars[2])[6], 2572662);
    EXPECT_EQ(TextOf("Unlock Turret Bars:"), "text 620 8 0.5 'Unlock Turret Bars:'");
    SetVar(hud, "turret", RValue::Real(4));
    Draw();
    bars = HarnessAnswers_Calls("draw_healthbar ");
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(Numbers(bars[k])[6], 133);
        EXPECT_EQ(Numbers(bars[k])[4], 100);
    }
    EXPECT_NE(TextOf("All Turrets Unlocked:"), "");
}

TEST_F(HudDrawTest, OverlaysAtLowHealthAndWhenHit) {
    SetBuiltin("health", 20);
    SetVar(hud, "red_tint", RValue::Real(1), 0);
    Draw();
    EXPECT_EQ(HarnessAnswers_Calls("draw_background_stretched 30"),
              std::vector<std::string>{"draw_background_stretched 30 -1 -1 642 482"});
    EXPECT_EQ(
        HarnessAnswers_Calls("draw_background_stretched_ext 31"),
        std::vector<std::string>{"draw_background_stretched_ext 31 -1 -1 642 482 16777215 0.45"});
    SetBuiltin("health", 20.5);
    Draw();
    EXPECT_TRUE(HarnessAnswers_Calls("draw_background_stretched_ext 31").empty());
}

// At night on macOS up to 10.6.8 each view gets the night picture, one unit
// beyond its edges; a later system, another platform or daylight none.
TEST_F(HudDrawTest, TheNightOverlayOnOldSystems) {
    const double kSnowLeopardLast = 10 * 16777216.0 + 6 * 4096 + 8;
    const struct {
        double os, version, weather, coop;
        std::vector<std::string> drawn;
    } rows[] = {
        {1, kSnowLeopardLast, 2, 0, {"draw_background_stretched 59 -1 -1 642 482"}},
        {1,
         kSnowLeopardLast - 4096,
         2,
         1,
         {"draw_background_stretched 59 -1 -1 642 482",
          "draw_background_stretched 59 639 -1 642 482"}},
        {1, kSnowLeopardLast + 1, 2, 0, {}},
        {1, kSnowLeopardLast, 1, 0, {}},
        {0, kSnowLeopardLast, 2, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.os) + " " + std::to_string(row.version) + " weather " +
                     std::to_string(row.weather) + " coop " + std::to_string(row.coop));
        HarnessAnswers.osType = row.os;
        HarnessAnswers.osVersion = row.version;
        SetGlobal("weather", row.weather);
        SetGlobal("coop", row.coop);
        Draw();
        EXPECT_EQ(HarnessAnswers_Calls("draw_background_stretched 59"), row.drawn);
    }
}

// The knob stays within 53 of its base.
TEST_F(HudDrawTest, TouchStickKnobs) {
    SetGlobal("input_mode", 2);
    SetGlobal("option_floating_joys", 0);
    CInstance* p = Player(300, 300, 1);
    const struct { double reach, shown; } rows[] = {{52.9, 52.9}, {53, 53}, {80, 53}};
    for (const auto& row : rows) {
        SetVar(p, "mx", RValue::Real(100));
        SetVar(p, "my", RValue::Real(400));
        SetVar(p, "_ms", RValue::Real(row.reach));
        SetVar(p, "_md", RValue::Real(0));
        Draw();
        const std::vector<std::string> knob = HarnessAnswers_Calls("draw_sprite_ext 16 1 ");
        ASSERT_EQ(knob.size(), 1u);
        EXPECT_NEAR(Numbers(knob[0])[2], 100 + row.shown, 1e-4) << row.reach;
    }
    // Both bases at half size on their centres; the right knob (image 2)
    // pushed straight down by 30.
    SetVar(p, "sx", RValue::Real(500));
    SetVar(p, "sy", RValue::Real(380));
    SetVar(p, "ss", RValue::Real(30));
    SetVar(p, "sd", RValue::Real(270));
    Draw();
    EXPECT_EQ(HarnessAnswers_Calls("draw_sprite_ext 16 0 "),
              (std::vector<std::string>{"draw_sprite_ext 16 0 100 400 0.5 0.5 0 16777215 1",
                                        "draw_sprite_ext 16 0 500 380 0.5 0.5 0 16777215 1"}));
    const std::vector<std::string> right = HarnessAnswers_Calls("draw_sprite_ext 16 2 ");
    ASSERT_EQ(right.size(), 1u);
    const std::vector<double> r = Numbers(right[0]);
    EXPECT_NEAR(r[2], 500, 1e-9);
    EXPECT_NEAR(r[3], 410, 1e-9);
    EXPECT_EQ(r[4], 0.5);
    // Floating sticks show only while touched.
    SetGlobal("option_floating_joys", 1);
    Draw();
    EXPECT_TRUE(HarnessAnswers_Calls("draw_sprite_ext 16 ").empty());
}

// The placement prompt's glyphs by who plays with what.
TEST_F(HudDrawTest, PlacementGlyphs) {
    SetGlobal("gp_sprites", RValue::Real(60), 0);
    SetGlobal("gp_sprites", RValue::Real(61), 1);
    SetVar(hud, "turret", RValue::Real(2));
    const struct {
        const char* label;
        double coop, pad;
        std::vector<std::string> glyphs;
    } rows[] = {
        {"pad",
         0,
         1,
         {"draw_sprite_ext 60 3 307 460 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 60 2 373 460 0.33 0.33 0 16777215 1"}},
        {"co-op, keyboard and pad",
         1,
         0,
         {"draw_sprite_ext 19 1 590 460 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 19 2 656 460 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 61 3 627 460 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 61 2 693 460 0.33 0.33 0 16777215 1"}},
        {"keyboard",
         0,
         0,
         {"draw_sprite_ext 19 1 307 460 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 19 2 373 460 0.33 0.33 0 16777215 1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        SetGlobal("coop", row.coop);
        SetVar(hud, "joy_hud", RValue::Real(row.pad), 0);
        Draw();
        std::vector<std::string> glyphs;
        for (const std::string& c : HarnessAnswers_Calls("draw_sprite_ext "))
            if (c.find(" 0.33 0.33 ") != std::string::npos) glyphs.push_back(c);
        EXPECT_EQ(glyphs, row.glyphs);
    }
    // As many turrets standing as unlocked: no prompt.
    SetVar(hud, "turret", RValue::Real(0));
    Draw();
    EXPECT_TRUE(HarnessAnswers_Calls("draw_sprite_ext 43 ").empty());
}

// The touch buttons (top button; in single player the pick-up button and
// the turret choice) and, elsewhere, the pick-up and placement prompts,
// in a 640 x 480 view with margins 10 and 8 (player 2's view 400 high).
TEST_F(HudDrawTest, TouchButtonsAndTurretPromptsStandInPlace) {
    SetGlobal("gp_sprites", RValue::Real(60), 0);
    SetGlobal("gp_sprites", RValue::Real(61), 1);
    SetVar(hud, "view_hview", RValue::Real(400), 1);
    SetVar(hud, "turret", RValue::Real(2));  // none placed: one is waiting
    SetVar(hud, "closest_turret", RValue::Real(100001));
    SetGlobal("turret_pickup", 1);
    const struct {
        const char* label;
        double input, coop, pickup;
        std::vector<std::string> drawn;
    } rows[] = {
        {"touch, single player",
         2,
         0,
         3,
         {"draw_sprite_ext 3 0 288 8 0.5 0.5 0 16777215 1", "draw_sprite 17 0 320 32",
          "draw_sprite_ext 3 0 288 374 0.5 0.5 0 16777215 1", "draw_sprite 17 1 320 400",
          "draw_sprite_ext 3 0 255 424 0.5 0.5 0 16777215 1",
          "draw_sprite_ext 3 0 321 424 0.5 0.5 0 16777215 1",
          "draw_sprite_ext 43 0 287 448 0.8 0.8 0 16777215 1",
          "draw_sprite_ext 43 1 353 448 0.8 0.8 0 16777215 1",
          "draw_sprite_ext 44 0 287 448 0.8 0.8 0 16777215 1",
          "draw_sprite_ext 44 1 353 448 0.8 0.8 0 16777215 1"}},
        {"touch, co-op, both players at a turret",
         2,
         1,
         3,
         {"draw_sprite_ext 3 0 608 8 0.5 0.5 0 16777215 1", "draw_sprite 17 0 640 32",
          "draw_sprite_ext 3 0 288 374 0.5 0.5 0 16777215 1", "draw_sprite 17 1 314 394",
          "draw_sprite_ext 19 3 340 410 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 3 0 575 424 0.5 0.5 0 16777215 1",
          "draw_sprite_ext 3 0 641 424 0.5 0.5 0 16777215 1",
          "draw_sprite_ext 43 0 601 446 0.8 0.8 0 16777215 1",
          "draw_sprite_ext 43 1 667 446 0.8 0.8 0 16777215 1",
          "draw_sprite_ext 44 0 601 446 0.8 0.8 0 16777215 1",
          "draw_sprite_ext 44 1 667 446 0.8 0.8 0 16777215 1",
          "draw_sprite_ext 19 1 590 460 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 19 2 656 460 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 61 3 627 460 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 61 2 693 460 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 3 0 928 294 0.5 0.5 0 16777215 1", "draw_sprite 17 1 954 314",
          "draw_sprite_ext 61 0 980 330 0.33 0.33 0 16777215 1"}},
        {"keyboard, co-op, player 2 at a turret",
         0,
         1,
         2,
         {"draw_sprite_ext 3 0 575 424 0.5 0.5 0 16777215 1",
          "draw_sprite_ext 3 0 641 424 0.5 0.5 0 16777215 1",
          "draw_sprite_ext 43 0 601 446 0.8 0.8 0 16777215 1",
          "draw_sprite_ext 43 1 667 446 0.8 0.8 0 16777215 1",
          "draw_sprite_ext 44 0 601 446 0.8 0.8 0 16777215 1",
          "draw_sprite_ext 44 1 667 446 0.8 0.8 0 16777215 1",
          "draw_sprite_ext 19 1 590 460 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 19 2 656 460 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 61 3 627 460 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 61 2 693 460 0.33 0.33 0 16777215 1",
          "draw_sprite_ext 3 0 928 294 0.5 0.5 0 16777215 1", "draw_sprite 17 1 954 314",
          "draw_sprite_ext 61 0 980 330 0.33 0.33 0 16777215 1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        SetGlobal("input_mode", row.input);
        SetGlobal("coop", row.coop);
        SetVar(hud, "player_pickup", RValue::Real(row.pickup));
        Draw();
        std::vector<std::string> drawn;
        for (const std::string& c : HarnessAnswers.calls) {
            if (c.rfind("draw_sprite", 0) != 0) continue;
            const std::vector<double> n = Numbers(c);
            const bool control = n[0] == 3 || n[0] == 17 || n[0] == 43 || n[0] == 44;
            if (control || c.find(" 0.33 0.33 ") != std::string::npos) drawn.push_back(c);
        }
        EXPECT_EQ(drawn, row.drawn);
    }
}

// A square of 8 % of the view height centred on the mouse.
TEST_F(HudDrawTest, ThePointer) {
    SetGlobal("mouse_is_hovering", 0.5);
    Draw();
    EXPECT_TRUE(HarnessAnswers_Calls("draw_sprite_stretched 5 ").empty()) << "hovering below 1";
    SetGlobal("mouse_is_hovering", 1);
    Draw();
    const std::vector<std::string> pointer = HarnessAnswers_Calls("draw_sprite_stretched 5 ");
    ASSERT_EQ(pointer.size(), 1u);
    const std::vector<double> p = Numbers(pointer[0]);
    EXPECT_EQ(p[1], -1);
    EXPECT_NEAR(p[4], 0.08 * 480, 1e-9);
    EXPECT_NEAR(p[5], 0.08 * 480, 1e-9);
    RValue mx, my;
    CallScript(vtl_Script_device_mouse_x_2, hud, hud, mx, RValue::Real(0));
    CallScript(vtl_Script_device_mouse_y_2, hud, hud, my, RValue::Real(0));
    EXPECT_NEAR(p[2], ValueToReal(&mx) - 0.04 * 480, 1e-9);
    EXPECT_NEAR(p[3], ValueToReal(&my) - 0.04 * 480, 1e-9);
    SetGlobal("input_mode", 1);
    Draw();
    EXPECT_TRUE(HarnessAnswers_Calls("draw_sprite_stretched 5 ").empty()) << "gamepad play";
    // Co-op, player 1 on the mouse in the window's right half: on x = w.
    SetGlobal("coop", 1);
    HarnessAnswers.mouseX = 900;
    Draw();
    const std::vector<double> coop = Numbers(HarnessAnswers_Calls("draw_sprite_stretched 5 ")[0]);
    EXPECT_NEAR(coop[2], 640 - 0.04 * 480, 1e-9);
}

// No player in the room: the frame is drawn without player lines and
// without errors.
TEST_F(HudDrawTest, NoPlayerDrawsTheFrameAlone) {
    RValue r;
    CallBuiltin(bf::draw_set_colour, hud, hud, r, RValue::Real(4210752));
    Draw();
    // The render state: lighting off, interpolation on and the alpha
    // reference at 1 for the HUD; red texts aligned at the top; then the
    // colour of before, the reference 128 and no interpolation for the
    // controls layer; lighting back on.
    std::vector<std::string> state;
    for (const std::string& c : HarnessAnswers.calls)
        for (const char* prefix : {"draw_set_alpha_test_ref_value", "texture_set_interpolation",
                                   "d3d_set_lighting", "draw_set_colour", "draw_set_valign"})
            if (c.rfind(prefix, 0) == 0) state.push_back(c);
    EXPECT_EQ(state, (std::vector<std::string>{
                         "texture_set_interpolation 1", "draw_set_alpha_test_ref_value 1",
                         "d3d_set_lighting 0", "draw_set_colour 255", "draw_set_valign 0",
                         "draw_set_colour 4210752", "draw_set_alpha_test_ref_value 128",
                         "texture_set_interpolation 0", "d3d_set_lighting 1"}));
    EXPECT_TRUE(HarnessAnswers_Calls("draw_sprite_ext 9 ").empty());
    EXPECT_EQ(HarnessAnswers_Calls("draw_healthbar ").size(), 1u) << "the health bar only";
    EXPECT_EQ(HarnessAnswers_Calls("draw_sprite_ext 47 ")[0],
              "draw_sprite_ext 47 0 520 48 0.5 0.5 45 16777215 0.5");
    EXPECT_EQ(HarnessAnswers_Calls("d3d_set_projection_ortho"),
              std::vector<std::string>{"d3d_set_projection_ortho 0 0 640 480 0"});
    EXPECT_EQ(HarnessAnswers_Calls("d3d_set_lighting").back(), "d3d_set_lighting 1");
}

}  // namespace
