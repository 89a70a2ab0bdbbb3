// The front end's screens in their rooms with a fresh save area: the
// language choice, the title column, the save slots, the delete screen's
// default, the naming keyboard's limit and Finish, and the naming screen's
// back pressed twice in one step.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/run/frame_loop.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/common/console_capture.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/save_area_files.h"

namespace {

constexpr const char* kMarker = "com.valmorth.tessrift";

class FrontEndTest : public GameHarness {
protected:
    double Room() const { return Real(First("obj_score_control"), "room"); }
    std::string SlotFile(int n) const {
        return files->save.File("Valmorth_Tessrift_Save_" + std::to_string(n));
    }
    std::string SettingsFile() const { return files->save.File("Valmorth_Tessrift_Temp"); }
    void Key(const std::string& key) {
        Input("1 key down " + key + "\n2 key up " + key + "\n");
        Step(2);
    }
    CInstance* Slot(int number) const {
        for (CInstance* b : Instances("obj_btn_save_file"))
            if (Real(b, "number") == number) return b;
        return nullptr;
    }
    CInstance* Letter(const char* letter) const {
        for (CInstance* b : Instances("obj_btn_letter")) {
            const RValue l = Var(b, "my_letter");
            if (l.Kind() == VALUE_STRING && std::string(l.pString->Text()) == letter) return b;
        }
        return nullptr;
    }
    std::string Typed() const {
        const RValue name = Global("new_user_name");
        return name.Kind() == VALUE_STRING ? name.pString->Text() : "";
    }
    static void Press(CInstance* button) {
        ASSERT_NE(button, nullptr);
        UserEvent0(button);
    }
    static void UserEvent0(CInstance* button) {
        RValue r;
        CallBuiltin(bf::event_user, button, button, r, RValue::Real(0));
    }
};

// Down moves from English to Español (the first key only shows the default),
// Enter stores "Lang" 1 and goes back to the intro, which runs in Spanish.
TEST_F(FrontEndTest, PressingEspanolStoresTheLanguageAndReturnsToTheIntro) {
    GotoRoom("rm_language");
    SetGlobal("is_spanish", -1);
    Key("down");
    EXPECT_EQ(Real(First("obj_btn_english"), "image_index"), 1);
    Key("down");
    EXPECT_EQ(Real(First("obj_btn_spanish"), "image_index"), 1);
    Key("enter");
    EXPECT_EQ(Room(), 0);
    EXPECT_EQ(GlobalReal("is_spanish"), 1);
    EXPECT_EQ(ReadSaveText(SettingsFile()), "[Other]\r\nLang=\"1\"\r\n");
    // The intro's company line is the Spanish one; a track starts with it.
    TakeAudioCalls("audio_play_sound");
    Step(3);
    const std::vector<std::string> played = TakeAudioCalls("audio_play_sound");
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0], "37 1 0 \"snd_es_company\"");
    EXPECT_NE(played[1].find(" 1 1 \"snd_music_"), std::string::npos) << played[1];
}

TEST_F(FrontEndTest, BackspaceOrEscapeOnTheLanguageScreenEndsTheGame) {
    for (const char* key : {"#8", "#27"}) {
        GotoRoom("rm_language");
        FrameLoop.pendingRoom = PENDING_ROOM_NONE;
        Input(std::string("1 key down ") + key + "\n");
        Step(1);
        EXPECT_EQ(FrameLoop.pendingRoom, PENDING_ROOM_END_GAME) << key;
        Input(std::string("1 key up ") + key + "\n");
        FrameLoop.pendingRoom = PENDING_ROOM_NONE;
        Step(1);
    }
}

TEST_F(FrontEndTest, TheTitleColumnStandsAboveTheBottomLine) {
    GotoRoom("rm_title");
    Step(1);
    // With no safe margin: 344, 384, 424 and 464 in the 480-high room.
    const double bottom = 480 - GlobalReal("overscan_v");
    EXPECT_NEAR(Real(First("obj_btn_title_start"), "y"), bottom - 136, 1e-3);
    EXPECT_NEAR(Real(First("obj_btn_language"), "y"), bottom - 96, 1e-3);
    EXPECT_NEAR(Real(First("obj_btn_about"), "y"), bottom - 56, 1e-3);
    EXPECT_NEAR(Real(First("obj_btn_back"), "y"), bottom - 16, 1e-3);
    Press(First("obj_btn_title_start"));
    Step(1);
    EXPECT_EQ(Room(), 3);
}

// The language button switches, stores and rebuilds the title in place.
TEST_F(FrontEndTest, TheLanguageButtonRebuildsTheTitleInTheOtherLanguage) {
    SetGlobal("is_spanish", 0);
    GotoRoom("rm_title");
    Press(First("obj_btn_language"));
    Step(1);
    EXPECT_EQ(GlobalReal("is_spanish"), 1);
    EXPECT_STREQ(Var(First("obj_btn_title_start"), "my_text").pString->Text(), "Empezar");
    EXPECT_EQ(ReadSaveText(SettingsFile()), "[Other]\r\nLang=\"1\"\r\n");
}

// An empty slot leads to the keyboard; Finish stores the trimmed name and the
// marker and reaches the main menu.
TEST_F(FrontEndTest, AnEmptySlotIsNamedAndReachesTheMainMenu) {
    WriteSaveText(SettingsFile(), "[Other]\r\nLang=\"0\"\r\n");
    GotoRoom("rm_save_files");
    Step(1);
    EXPECT_STREQ(Var(Slot(1), "my_text").pString->Text(), "Create Save File");
    SetGlobal("weatherSelected", 1);
    Press(Slot(1));
    Step(1);
    EXPECT_EQ(Room(), 5);
    EXPECT_EQ(GlobalReal("user"), 1);
    EXPECT_EQ(GlobalReal("weatherSelected"), 3);
    // The choice is recorded beside the language.
    const std::string settings = ReadSaveText(SettingsFile());
    EXPECT_NE(settings.find("Lang=\"0\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("LastSave=\"1\""), std::string::npos) << settings;
    for (const char* k : {"Space", "A", "Ñ", "A"}) Press(Letter(k));
    EXPECT_EQ(Typed(), " AÑA");
    Press(First("obj_btn_save_name"));
    Step(1);
    EXPECT_EQ(Room(), 7);
    const std::string saved = ReadSaveText(SlotFile(1));
    EXPECT_NE(saved.find("Name=\"AÑA\""), std::string::npos) << saved;
    EXPECT_NE(saved.find(std::string(kMarker) + "=\"1\""), std::string::npos) << saved;
    EXPECT_STREQ(Global("user_name_file").pString->Text(), "AÑA");
}

// A save without a name: the slot reads "Save File: 4", and pressing it
// names the player "4" and the file "File 4" (no colon), leaves the weather
// choice alone and goes on to the main menu.
TEST_F(FrontEndTest, AnUnnamedSaveIsKnownByItsNumber) {
    WriteSaveText(SlotFile(4), std::string("[Other]\r\n") + kMarker + "=\"1\"\r\n");
    SetGlobal("user_name", RValue::Text("old"));
    GotoRoom("rm_save_files");
    Step(1);
    EXPECT_STREQ(Global("user_name").pString->Text(), "");
    EXPECT_STREQ(Var(Slot(4), "my_text").pString->Text(), "Save File: 4");
    SetGlobal("weatherSelected", 1);
    Press(Slot(4));
    Step(1);
    EXPECT_EQ(Room(), 7);
    EXPECT_EQ(GlobalReal("user"), 4);
    EXPECT_EQ(GlobalReal("prev_save"), 4);
    EXPECT_EQ(GlobalReal("weatherSelected"), 1);
    EXPECT_STREQ(Global("user_name").pString->Text(), "4");
    EXPECT_STREQ(Global("user_name_file").pString->Text(), "File 4");
}

// The naming box starts from the save's own name only when renaming a save
// that has one (a name that is just the slot number counts as none).
TEST_F(FrontEndTest, TheNamingBoxStartsFromTheCurrentNameOnlyWhenRenaming) {
    const struct {
        double from;
        const char* name;
        const char* typed;
    } cases[] = {{11, "Ana", "Ana"}, {11, "4", ""}, {3, "Ana", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.from));
        SetGlobal("user", 4);
        SetGlobal("prev_room", c.from);
        SetGlobal("user_name", RValue::Text(c.name));
        SetGlobal("new_user_name", RValue::Text("left over"));
        GotoRoom("rm_save_name");
        EXPECT_EQ(Typed(), c.typed);
    }
}

// A slot that cannot be stored (a folder stands in its place): Finish says
// so and stays on the naming screen instead of going on as if named.
TEST_F(FrontEndTest, AFinishThatCannotStoreStaysOnTheNamingScreen) {
    SetGlobal("user", 4);
    SetGlobal("prev_room", 3);
    SetGlobal("user_name", RValue::Text("old"));
    ASSERT_EQ(mkdir(SlotFile(4).c_str(), 0755), 0);
    GotoRoom("rm_save_name");
    const double naming = Room();
    Press(Letter("A"));
    const std::string log = CapturedLog([&] { Press(First("obj_btn_save_name")); });
    Step(1);
    EXPECT_EQ(Room(), naming);
    EXPECT_NE(log.find("Save file Valmorth_Tessrift_Save_4 could not be written"),
              std::string::npos)
        << log;
    EXPECT_STREQ(Global("user_name").pString->Text(), "old");
}

// Twelve characters at most, "Ñ" counting one; Back removes it whole.
TEST_F(FrontEndTest, TheNameStopsAtTwelveCharacters) {
    SetGlobal("user", 2);
    SetGlobal("prev_room", 3);
    GotoRoom("rm_save_name");
    for (int k = 0; k < 11; ++k) Press(Letter("Ñ"));
    Press(Letter("A"));
    EXPECT_EQ(Typed(), "ÑÑÑÑÑÑÑÑÑÑÑA");
    Press(Letter("B"));
    EXPECT_EQ(Typed(), "ÑÑÑÑÑÑÑÑÑÑÑA");
    EXPECT_EQ(Real(First("obj_mnu_save_name"), "highlight_color"), 255);
    Press(Letter("Back"));
    Press(Letter("Back"));
    EXPECT_EQ(Typed(), "ÑÑÑÑÑÑÑÑÑÑ");
    EXPECT_EQ(Real(First("obj_mnu_save_name"), "highlight_color"), 16711680);
    // The frame turns white again two steps after the last key.
    Step(1);
    EXPECT_EQ(Real(First("obj_mnu_save_name"), "highlight_color"), 16711680);
    Step(1);
    EXPECT_EQ(Real(First("obj_mnu_save_name"), "highlight_color"), 16777215);
}

// The naming screen's texts in each language, the Finish button on the
// bottom line; a name of spaces only is stored empty, and the save is known
// by its number ("File 4", in Spanish "Archivo 4").
TEST_F(FrontEndTest, ANameOfSpacesLeavesAnUnnamedSaveInEitherLanguage) {
    const struct {
        double spanish;
        const char *title, *hint, *finish, *file;
    } cases[] = {
        {0, "Save File Name", "Create a name for your save file. Leave empty for no name.", "Finish",
         "File 4"},
        {1, "Nombre del archivo guardado", "Crea un nombre para su archivo o déjalo en blanco.",
         "Acabar", "Archivo 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finish);
        std::remove(SlotFile(4).c_str());
        SetGlobal("is_spanish", c.spanish);
        SetGlobal("user", 4);
        SetGlobal("prev_room", 3);
        GotoRoom("rm_save_name");
        Step(1);
        CInstance* screen = First("obj_mnu_save_name");
        CInstance* finish = First("obj_btn_save_name");
        EXPECT_STREQ(Var(screen, "menu_title").pString->Text(), c.title);
        EXPECT_STREQ(Var(screen, "my_text").pString->Text(), c.hint);
        EXPECT_STREQ(Var(finish, "my_text").pString->Text(), c.finish);
        EXPECT_NEAR(Real(finish, "y"), Real(finish, "room_height") - GlobalReal("overscan_v") - 16,
                    1e-4);
        Press(Letter("Space"));
        Press(Letter("Space"));
        EXPECT_EQ(Typed(), "  ");
        Press(finish);
        Step(1);
        EXPECT_EQ(Room(), 7);
        const std::string saved = ReadSaveText(SlotFile(4));
        EXPECT_NE(saved.find("Name=\"\""), std::string::npos) << saved;
        EXPECT_NE(saved.find(std::string(kMarker) + "=\"1\""), std::string::npos) << saved;
        EXPECT_STREQ(Global("user_name").pString->Text(), "4");
        EXPECT_STREQ(Global("user_name_file").pString->Text(), c.file);
    }
    SetGlobal("is_spanish", 0);
}

// A key press sounds snd_key_1 or snd_key_2 by irandom(1); Back on an empty
// name is refused: snd_key_fail and the red frame, nothing deleted.
TEST_F(FrontEndTest, EachKeySoundsAndBackOnAnEmptyNameIsRefused) {
    SetGlobal("user", 2);
    SetGlobal("prev_room", 3);
    GotoRoom("rm_save_name");
    const struct {
        const char* key;
        double drawn;
        int sound;
        double frame;
        const char* typed;
    } cases[] = {{"Back", 1, res::snd_key_fail, 255, ""},
                 {"A", 1, res::snd_key_1, 16711680, "A"},
                 {"B", 0, res::snd_key_2, 16711680, "AB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        HarnessAnswers.forcedIrandom = {c.drawn};
        HarnessAnswers.calls.clear();
        Press(Letter(c.key));
        HarnessAnswers.forcedIrandom.clear();
        EXPECT_EQ(HarnessAnswers_Calls("audio_play_sound "),
                  std::vector<std::string>{"audio_play_sound " + std::to_string(c.sound) +
                                           " 1 0"});
        EXPECT_EQ(Real(First("obj_mnu_save_name"), "highlight_color"), c.frame);
        EXPECT_EQ(Typed(), c.typed);
    }
}

// The name box: a frame 2 pixels wide in the highlight colour round a white
// field, 256 by 24 under the hint's line, the name in black.
TEST_F(FrontEndTest, TheNameBoxIsFramedInTheHighlightColour) {
    SetGlobal("user", 2);
    SetGlobal("prev_room", 3);
    GotoRoom("rm_save_name");
    CInstance* screen = First("obj_mnu_save_name");
    SetVar(screen, "highlight_color", RValue::Real(16711680));
    SetVar(screen, "blank", RValue::Real(0));
    HarnessAnswers_RecordRendering();
    HarnessAnswers.calls.clear();
    vtl_Object_obj_mnu_save_name_Draw_0(screen, screen);
    std::vector<std::string> box;
    for (const std::string& call : HarnessAnswers.calls)
        if (call.rfind("draw_set_colo", 0) == 0 || call.rfind("draw_rectangle", 0) == 0)
            box.push_back(call);
    const double cx = Real(screen, "room_width") / 2, ty = GlobalReal("overscan_v") + 36;
    auto rect = [](double x1, double y1, double x2, double y2) {
        char text[96];
        std::snprintf(text, sizeof text, "draw_rectangle %.12g %.12g %.12g %.12g 0", x1, y1, x2, y2);
        return std::string(text);
    };
    ASSERT_GE(box.size(), 5u);
    box.erase(box.begin(), box.end() - 5);  // what the parent drew before
    EXPECT_EQ(box, (std::vector<std::string>{
                       "draw_set_colour 16711680", rect(cx - 128, ty + 28, cx + 128, ty + 52),
                       "draw_set_colour 16777215", rect(cx - 126, ty + 30, cx + 126, ty + 50),
                       "draw_set_colour 0"}));
}

// The cursor blinks over 21 steps (the phase 0, 0.05 ... 1 and back to 0),
// shown above 0.5, 3 pixels right of the name's end: a quarter of the
// name's unscaled width right of the centre, 30 below the hint's line, at
// the scales 1 by 0.6 (the text itself is not recorded).
TEST_F(FrontEndTest, TheCursorBlinksRightOfTheName) {
    SetGlobal("user", 2);
    SetGlobal("prev_room", 3);
    GotoRoom("rm_save_name");
    CInstance* screen = First("obj_mnu_save_name");
    EXPECT_EQ(Real(screen, "blank"), 0);
    Step(20);
    EXPECT_NEAR(Real(screen, "blank"), 1, 1e-9);
    Step(1);
    EXPECT_EQ(Real(screen, "blank"), 0);
    SetGlobal("new_user_name", RValue::Text("AB"));
    for (const double blank : {0.5, 0.55}) {
        SetVar(screen, "blank", RValue::Real(blank));
        HarnessAnswers.calls.clear();
        vtl_Object_obj_mnu_save_name_Draw_0(screen, screen);
        std::vector<std::string> cursor;
        for (const std::string& call : HarnessAnswers_Calls("draw_text_transformed "))
            if (call.find(" 1 0.6 0") != std::string::npos) cursor.push_back(call);
        if (blank <= 0.5) {
            EXPECT_TRUE(cursor.empty());
            continue;
        }
        RValue width;
        CallBuiltin(bf::string_width, screen, screen, width, RValue::Text("AB"));
        char expected[96];
        std::snprintf(expected, sizeof expected, "draw_text_transformed %.12g %.12g 0 1 0.6 0",
                      Real(screen, "room_width") / 2 + width.val / 4 + 3,
                      GlobalReal("overscan_v") + 36 + 30);
        EXPECT_EQ(cursor, std::vector<std::string>{expected});
    }
}

// On a key of the keyboard's edge, up or down hands the selection to the
// bottom-line button the key names (the Finish button here), and the flag
// is used up.
TEST_F(FrontEndTest, EdgeKeysSendTheSelectionToTheBottomButtons) {
    SetGlobal("user", 2);
    SetGlobal("prev_room", 3);
    SetGlobal("input_mode", 0);
    GotoRoom("rm_save_name");
    CInstance* finish = First("obj_btn_save_name");
    const struct {
        const char* key;
        const char* flag;
    } cases[] = {{"3", "gp_nav_up"}, {"Space", "gp_nav_down"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        CInstance* key = Letter(c.key);
        ASSERT_NE(key, nullptr);
        for (CInstance* b : Instances("obj_par_button")) SetVar(b, "image_index", RValue::Real(0));
        SetVar(key, "image_index", RValue::Real(1));
        SetGlobal(c.flag, 1);
        vtl_Object_obj_btn_letter_Step_0(key, key);
        EXPECT_EQ(Real(key, "image_index"), 0);
        EXPECT_EQ(Real(finish, "image_index"), 1);
        EXPECT_EQ(GlobalReal(c.flag), 0);
    }
}

// No slot of 1-10 chosen: Finish writes no file at all.
TEST_F(FrontEndTest, ASlotOutsideOneToTenNeverReachesAFileName) {
    for (double user : {0.0, 11.0, 2.5}) {
        SetGlobal("user", user);
        SetGlobal("prev_room", 3);
        GotoRoom("rm_save_name");
        Press(Letter("A"));
        Press(First("obj_btn_save_name"));
        Step(1);
        EXPECT_EQ(Room(), 5) << user;
    }
    EXPECT_EQ(ReadFileBytes(files->save.File("Valmorth_Tessrift_Save_0")), "");
    EXPECT_EQ(ReadFileBytes(files->save.File("Valmorth_Tessrift_Save_11")), "");
    EXPECT_EQ(ReadFileBytes(files->save.File("Valmorth_Tessrift_Save_2.5")), "");
}

// Saves in slots 7 and 9 only: the delete screen's default lands on 7, the
// empty slots are greyed, and a press deletes slot 7's file.
TEST_F(FrontEndTest, TheDeleteScreensDefaultLandsOnTheLowestSave) {
    for (int n : {7, 9})
        WriteSaveText(SlotFile(n), std::string("[Other]\r\n") + kMarker + "=\"1\"\r\n");
    WriteSaveText(SlotFile(3), "[Other]\r\nName=\"Nomark\"\r\n");
    SetGlobal("input_mode", 0);
    SetGlobal("prev_save", 9);
    GotoRoom("rm_delete_save_files");
    EXPECT_EQ(GlobalReal("prev_save"), -1) << "no slot counts as chosen before";
    for (int n = 1; n <= 10; ++n) {
        const bool save = n == 7 || n == 9;
        EXPECT_EQ(Real(Slot(n), "btn_disabled"), save ? 0 : 1) << n;
        EXPECT_EQ(Real(Slot(n), "is_default"), n == 7 ? 1 : 0) << n;
    }
    EXPECT_STREQ(Var(Slot(3), "my_text").pString->Text(), "Nomark");
    Press(Slot(7));
    Step(1);
    EXPECT_EQ(Room(), 3);
    EXPECT_EQ(ReadFileBytes(SlotFile(7)), "");
    EXPECT_NE(ReadFileBytes(SlotFile(9)), "");
}

// Backspace and the pad's back in one step: the naming screen is left once,
// to the room that opened it, not restarted.
TEST_F(FrontEndTest, ASecondBackInOneStepOnTheNamingScreenIsIgnored) {
    SetGlobal("prev_room", 3);
    SetGlobal("user", 1);
    GotoRoom("rm_save_name");
    CInstance* back = First("obj_btn_back");
    Press(back);
    Press(back);
    EXPECT_EQ(GlobalReal("prev_room"), 5);
    Step(1);
    EXPECT_EQ(Room(), 3);
    EXPECT_EQ(GlobalReal("went_back"), 1);
    EXPECT_EQ(ReadFileBytes(SlotFile(1)), "");
}

// The back button goes to the room before the current one and leaves
// went_back and prev_room (the room it left) for the next screen.
TEST_F(FrontEndTest, BackGoesToTheRoomBefore) {
    HarnessAnswers.pads[0].connected = true;
    SetGlobal("gp_1", -2);
    SetGlobal("gp_2", 0);
    SetGlobal("game_mode", 1);
    const struct {
        const char* room;
        double coop, prevRoom, target;
    } cases[] = {{"rm_main_menu", 0, 3, 3},      {"rm_delete_save_files", 0, 3, 3},
                 {"rm_save_files", 0, 2, 2},     {"rm_about", 0, 2, 2},
                 {"rm_level_select", 1, 10, 10}, {"rm_mission_select", 1, 10, 10},
                 {"rm_level_select", 0, 7, 7},   {"rm_settings", 0, 7, 7},
                 {"rm_save_name", 0, 11, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.room) + " coop " + std::to_string(c.coop));
        SetGlobal("user", 1);
        SetGlobal("prev_room", c.prevRoom);
        SetGlobal("went_back", 0);
        GotoRoom(c.room);
        SetGlobal("coop", c.coop);
        const double left = Room();
        UserEvent0(First("obj_btn_back"));
        EXPECT_EQ(GlobalReal("prev_room"), left);
        EXPECT_EQ(GlobalReal("went_back"), 1);
        Step(1);
        EXPECT_EQ(Room(), c.target);
    }
}

// With keys, the slot screens move down a column and across a row; on the
// delete screen the search also tries the mirrored column on every row.
TEST_F(FrontEndTest, KeysMoveThroughTheSlotColumns) {
    for (int n = 1; n <= 10; ++n)
        WriteSaveText(SlotFile(n), std::string("[Other]\r\n") + kMarker + "=\"1\"\r\n");
    for (const char* room : {"rm_save_files", "rm_delete_save_files"}) {
        SetGlobal("input_mode", 0);
        GotoRoom(room);
        Step(1);
        EXPECT_EQ(Real(Slot(1), "image_index"), 1) << room;
        Key("down");
        EXPECT_EQ(Real(Slot(3), "image_index"), 1) << room;
        Key("right");
        EXPECT_EQ(Real(Slot(4), "image_index"), 1) << room;
        Key("up");
        EXPECT_EQ(Real(Slot(2), "image_index"), 1) << room;
    }
}

}  // namespace
