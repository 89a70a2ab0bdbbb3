// The two-player setup screen on its own room: the device claims of one step
// (Q, face 3 and face 4 of the harness's pads, the same-step orders), a
// claimed pad pulled out, the start button's state and selection, the text
// block and glyphs by pad family, the start's rooms, and player 2's save
// chooser stepping over player 1's slot.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/run/frame_loop.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/save_area_files.h"

namespace {

constexpr int32_t kSetupFace3 = 32771, kSetupFace4 = 32772;

// The glyphs drawn, logged as "glyph sprite image x y w h".
void RecordGlyph(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::ostringstream call;
    call << "glyph";
    for (int k = 0; k < argc; ++k) call << " " << ValueToReal(&args[k]);
    HarnessAnswers.calls.push_back(call.str());
    result = RValue::Real(0);
}

class MpSetupTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        for (HarnessPad& pad : HarnessAnswers.pads) pad = HarnessPad{};
        SetGlobal("gp_1", -1);
        SetGlobal("gp_2", -1);
        SetGlobal("user", 1);
        SetGlobal("user_p2", -1);
        SetGlobal("input_mode", 0);
        ReplaceBuiltinFunction("draw_sprite_stretched", RecordGlyph);
        // The controller fills the pads' button tables in its end step.
        GotoRoom(kBlankRoom);
        Step(2);
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    // Pads 0 .. n-1 plugged in, named, and the setup room entered; two steps
    // let the controller count them and fill their button tables.
    void Enter(std::vector<const char*> names = {"Generic USB Joystick", "Generic USB Joystick"}) {
        for (size_t k = 0; k < names.size(); ++k) {
            HarnessPad& pad = HarnessAnswers.pads[k];
            pad.connected = true;
            pad.description = names[k];
            pad.axisCount = 4;
            pad.buttonCount = 16;
        }
        GotoRoom("rm_mp_setup");
        Step(2);
        screen = First("obj_mp_setup");
        start = First("obj_btn_mp_start");
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(start, nullptr);
    }
    // Buttons held for one step and let go in the next, which is the step
    // whose claims are read; Q goes down in that step.
    struct Press {
        int pad;  // -1: the Q key
        int32_t button;
    };
    void Release(const std::vector<Press>& presses) {
        std::string keys;
        for (const Press& p : presses)
            if (p.pad >= 0)
                HarnessAnswers.pads[p.pad].down.insert(p.button);
            else
                keys = "2 key down q\n3 key up q\n";
        Input(keys);
        Step(1);
        for (const Press& p : presses)
            if (p.pad >= 0) HarnessAnswers.pads[p.pad].down.erase(p.button);
        Step(1);
    }
    // The screen's draw, as the frame after a step runs it.
    void Draw() { vtl_Object_obj_mp_setup_Draw_0(screen, screen); }
    std::vector<double> Claims() const { return {GlobalReal("gp_1"), GlobalReal("gp_2")}; }
    std::string Text(CInstance* i, const char* name) const {
        const RValue v = Var(i, name);
        return v.Kind() == VALUE_STRING ? v.pString->Text() : "<not text>";
    }
    CInstance* screen = nullptr;
    CInstance* start = nullptr;
};

using Claimed = std::vector<double>;
constexpr int kSetupQ = -1;

// Each case starts from its claims and reads one step's releases.
TEST_F(MpSetupTest, TheClaimsOfOneStep) {
    const struct {
        const char* what;
        double gp1, gp2;
        std::vector<Press> presses;
        Claimed after;
    } cases[] = {
        {"Q joins player 1 on the keyboard", -1, -1, {{kSetupQ, 0}}, {-2, -1}},
        {"Q again leaves", -2, -1, {{kSetupQ, 0}}, {-1, -1}},
        {"Q is ignored while player 1 holds a pad", 0, -1, {{kSetupQ, 0}}, {0, -1}},
        {"face 3 joins player 1", -1, -1, {{1, kSetupFace3}}, {1, -1}},
        {"face 4 joins player 2", -1, -1, {{1, kSetupFace4}}, {-1, 1}},
        {"face 3 on another pad makes player 1 leave", 0, -1, {{1, kSetupFace3}}, {-1, -1}},
        {"face 3 on any pad leaves the keyboard too", -2, -1, {{0, kSetupFace3}}, {-1, -1}},
        {"face 3 on player 2's pad is not player 1's", 0, 1, {{1, kSetupFace3}}, {0, 1}},
        {"face 4 on player 1's pad is not player 2's", 0, -1, {{0, kSetupFace4}}, {0, -1}},
        {"face 4 on another pad makes player 2 leave", -1, 0, {{1, kSetupFace4}}, {-1, -1}},
        {"one pad, both faces: player 1 only",
         -1,
         -1,
         {{0, kSetupFace3}, {0, kSetupFace4}},
         {0, -1}},
        {"both faces while on the keyboard: player 1 leaves, no more",
         -2,
         -1,
         {{0, kSetupFace3}, {0, kSetupFace4}},
         {-1, -1}},
        {"two pads, face 3: join then leave",
         -1,
         -1,
         {{0, kSetupFace3}, {1, kSetupFace3}},
         {-1, -1}},
        {"keyboard and a pad together", -1, -1, {{0, kSetupFace4}, {kSetupQ, 0}}, {-2, 0}},
        {"two pads, one each", -1, -1, {{0, kSetupFace3}, {1, kSetupFace4}}, {0, 1}},
    };
    Enter();
    for (const auto& c : cases) {
        SetGlobal("gp_1", c.gp1);
        SetGlobal("gp_2", c.gp2);
        Release(c.presses);
        EXPECT_EQ(Claims(), c.after) << c.what;
    }
}

// The second player to get ready enables start and makes it the selection,
// whatever was selected; either leaving disables it again, and the status
// line names who is missing.
TEST_F(MpSetupTest, StartIsEnabledAndSelectedWhenBothAreReady) {
    Enter();
    CInstance* back = First("obj_btn_back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Real(start, "btn_disabled"), 1);
    EXPECT_EQ(Text(screen, "text_2"), "Players aren't ready");
    Release({{kSetupQ, 0}});
    EXPECT_EQ(Real(start, "btn_disabled"), 1);
    EXPECT_EQ(Text(screen, "text_2"), "Player 2 isn't ready");
    for (CInstance* b : Instances("obj_par_button")) SetVar(b, "image_index", RValue::Real(0));
    SetVar(back, "image_index", RValue::Real(1));
    Release({{0, kSetupFace4}});
    EXPECT_EQ(Real(start, "btn_disabled"), 0);
    EXPECT_EQ(Real(start, "image_index"), 1);
    EXPECT_EQ(Real(back, "image_index"), 0);
    EXPECT_EQ(Text(screen, "text_2"), "");
    // Enabled already: the selection is left to the player.
    SetVar(start, "image_index", RValue::Real(0));
    SetVar(back, "image_index", RValue::Real(1));
    Step(1);
    EXPECT_EQ(Real(back, "image_index"), 1);
    Release({{kSetupQ, 0}});
    EXPECT_EQ(Real(start, "btn_disabled"), 1);
    EXPECT_EQ(Text(screen, "text_2"), "Player 1 isn't ready");
}

// A claimed pad pulled out is dropped by the next draw; the step after it
// disables start.
TEST_F(MpSetupTest, APulledPadDropsItsPlayerAtTheNextDraw) {
    Enter();
    Release({{0, kSetupFace3}, {1, kSetupFace4}});
    ASSERT_EQ(Claims(), (Claimed{0, 1}));
    ASSERT_EQ(Real(start, "btn_disabled"), 0);
    HarnessAnswers.pads[1].connected = false;
    Step(1);
    EXPECT_EQ(Claims(), (Claimed{0, 1}));
    Draw();
    EXPECT_EQ(Claims(), (Claimed{0, -1}));
    EXPECT_EQ(Real(start, "btn_disabled"), 0);
    Step(1);
    EXPECT_EQ(Real(start, "btn_disabled"), 1);
    EXPECT_EQ(Text(screen, "text_2"), "Player 2 isn't ready");
    HarnessAnswers.pads[0].connected = false;
    Draw();
    EXPECT_EQ(Claims(), (Claimed{-1, -1}));
}

// The glyphs follow the families of the connected pads: generic with none
// of either, Xbox on a tie, PlayStation with more of those.
TEST_F(MpSetupTest, GlyphFamiliesByPadName) {
    const char* xbox = "Xbox 360 Controller";
    const char* ps = "Sony PLAYSTATION(R)3 Controller";
    const char* other = "Generic USB Joystick";
    const struct {
        std::vector<const char*> pads;
        double sprite;
    } cases[] = {
        {{}, 18},         {{other}, 18},         {{xbox}, 20},        {{ps}, 21},
        {{ps, xbox}, 20}, {{ps, other, ps}, 21}, {{other, xbox}, 20},
    };
    for (const auto& c : cases) {
        for (HarnessPad& pad : HarnessAnswers.pads) pad = HarnessPad{};
        Enter(c.pads);
        EXPECT_EQ(Real(screen, "gp_sprite"), c.sprite) << c.pads.size();
    }
}

// The text block's lines and the glyphs in its gaps: not ready, then player
// 1 on the keyboard and player 2 on an Xbox pad.
TEST_F(MpSetupTest, TheTextBlockAndItsGlyphs) {
    Enter({"  Xbox 360 Controller (XInput STANDARD GAMEPAD) ", "Generic USB Joystick"});
    HarnessAnswers.calls.clear();
    Draw();
    EXPECT_EQ(Text(screen, "text"),
              "#Press      to play with gamepad#Press      to play with keyboard+mouse###"
              "Press      to play with gamepad###");
    const double x = Real(screen, "x"), y = Real(screen, "y");
    EXPECT_EQ(x, Real(screen, "room_width") / 2 - 120);
    EXPECT_NEAR(y, GlobalReal("overscan_v") + 100, 1e-4);
    const auto glyph = [&](int sprite, int image, double dy) {
        std::ostringstream call;
        call << "glyph " << sprite << " " << image << " " << x + 35 << " " << y + dy << " 18 18";
        return call.str();
    };
    EXPECT_EQ(HarnessAnswers_Calls("glyph "),
              (std::vector<std::string>{glyph(20, 2, 17), glyph(19, 4, 36), glyph(20, 3, 86)}));
    Release({{kSetupQ, 0}, {0, kSetupFace4}});
    HarnessAnswers.calls.clear();
    Draw();
    EXPECT_EQ(Text(screen, "text"),
              "#Playing with Keyboard+Mouse#Press      to cancel###"
              "Playing with XInput Gamepad#Press      to cancel##");
    EXPECT_EQ(HarnessAnswers_Calls("glyph "),
              (std::vector<std::string>{glyph(19, 4, 36), glyph(20, 3, 102)}));
}

TEST_F(MpSetupTest, TheVoiceLineOnlyOnTheWayIn) {
    const struct {
        double prevRoom, spanish;
        std::vector<std::string> played;
    } cases[] = {
        {7, 0, {"33 1 0 \"snd_en_co_op\""}},
        {7, 1, {"42 1 0 \"snd_es_co_op\""}},
        {9, 0, {}},
        {8, 0, {}},
    };
    for (const auto& c : cases) {
        SetGlobal("prev_room", c.prevRoom);
        SetGlobal("is_spanish", c.spanish);
        HarnessAnswers.calls.clear();
        GotoRoom("rm_mp_setup");
        EXPECT_EQ(TakeAudioCalls("audio_play_sound"), c.played) << c.prevRoom;
    }
}

TEST_F(MpSetupTest, StartGoesWhereTheModeBegins) {
    const struct {
        double mode, survival;
        int32_t room;
    } cases[] = {{0, 0, 8}, {1, 0, 9}, {2, 0, 9}, {1, 1, 47}, {0, 1, 8}};
    for (const auto& c : cases) {
        SetGlobal("game_mode", c.mode);
        SetGlobal("survival_mode", c.survival);
        GotoRoom("rm_mp_setup");
        RValue r;
        CInstance* button = First("obj_btn_mp_start");
        ASSERT_NE(button, nullptr);
        CallBuiltin(bf::event_user, button, button, r, RValue::Real(0));
        EXPECT_EQ(FrameLoop.pendingRoom, c.room) << c.mode << " " << c.survival;
    }
}

class P2SaveTest : public MpSetupTest {
protected:
    void Saves(const std::vector<int>& valid, const std::vector<int>& named = {}) {
        for (int slot : valid) {
            std::string ini = "[Other]\r\ncom.valmorth.tessrift=\"1\"\r\n";
            for (int n : named)
                if (n == slot) ini += "Name=\"Kim\"\r\n";
            WriteSaveText(files->save.File("Valmorth_Tessrift_Save_" + std::to_string(slot)), ini);
        }
    }
    CInstance* Chooser() const { return First("obj_btn_p2_save_file"); }
    // The choices met by n presses of one arrow.
    std::vector<double> Walk(int event, int n) {
        std::vector<double> seen;
        for (int k = 0; k < n; ++k) {
            RValue r;
            CallBuiltin(bf::event_user, Chooser(), Chooser(), r, RValue::Real(event));
            seen.push_back(GlobalReal("user_p2"));
        }
        return seen;
    }
};

// Player 1 on slot 3 with saves in 1, 3, 5 and 10 (and a file in 7 that is
// no valid save): both arrows cycle through guest, 1, 5 and 10.
TEST_F(P2SaveTest, SteppingSkipsPlayerOnesSlotAndEmptySlots) {
    Saves({1, 3, 5, 10});
    WriteSaveText(files->save.File("Valmorth_Tessrift_Save_7"), "[Other]\r\nName=\"x\"\r\n");
    SetGlobal("user", 3);
    GotoRoom("rm_mp_setup");
    ASSERT_NE(Chooser(), nullptr);
    EXPECT_EQ(Real(Chooser(), "btn_disabled"), 0);
    std::vector<double> flags;
    for (int k = 0; k < 10; ++k) flags.push_back(Real(Chooser(), "saves_exist", k));
    EXPECT_EQ(flags, (std::vector<double>{1, 0, 1, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Walk(0, 5), (std::vector<double>{1, 5, 10, -1, 1}));
    SetGlobal("user_p2", -1);
    EXPECT_EQ(Walk(1, 5), (std::vector<double>{10, 5, 1, -1, 10}));
}

// The name shown for player 2: the stored one, else "File" and the slot.
TEST_F(P2SaveTest, TheChosenSavesName) {
    Saves({2, 4}, {4});
    GotoRoom("rm_mp_setup");
    Walk(0, 1);
    EXPECT_EQ(GlobalReal("user_p2"), 2);
    EXPECT_EQ(Global("user_name_p2_file").pString->Text(), std::string("File 2"));
    EXPECT_EQ(Global("user_name_p2").pString->Text(), std::string("2"));
    Walk(0, 1);
    EXPECT_EQ(Global("user_name_p2_file").pString->Text(), std::string("Kim"));
}

// In Spanish the glyphs stand two pixels further right, the chooser's label
// is narrower and a nameless save is "Archivo" and its slot.
TEST_F(P2SaveTest, SpanishTextsAndPlaces) {
    SetGlobal("is_spanish", 1);
    Saves({2});
    Enter();
    EXPECT_EQ(Real(screen, "button_glyph_x"), 37);
    EXPECT_EQ(Text(screen, "text_2"), "Jugadores no est\u00e1n listos");
    Release({{1, kSetupFace4}});
    EXPECT_EQ(Text(screen, "text_2"), "Jugador 1 no est\u00e1 listo");
    EXPECT_EQ(Text(start, "my_text"), "Empezar");
    EXPECT_EQ(Real(Chooser(), "mya_text_scale"), 0.8);
    Walk(0, 1);
    EXPECT_EQ(Global("user_name_p2_file").pString->Text(), std::string("Archivo 2"));
}

// Only player 1's save: the chooser is disabled and player 2 is a guest; a
// remembered choice that became player 1's slot falls back to guest.
TEST_F(P2SaveTest, NoOtherSaveMeansGuest) {
    Saves({1});
    SetGlobal("user_p2", 1);
    GotoRoom("rm_mp_setup");
    EXPECT_EQ(Real(Chooser(), "btn_disabled"), 1);
    EXPECT_EQ(GlobalReal("user_p2"), -1);
    EXPECT_EQ(Walk(0, 1), (std::vector<double>{-1}));
    EXPECT_EQ(Walk(1, 1), (std::vector<double>{-1}));
}

}  // namespace
