// The settings room's save-file buttons: the rename button stands exactly
// where the export button was placed, no export or import button (nor an
// export helper) outlives its create event, the caption is chosen once and
// drawn as two lines at 0.9 of the button's text scale, and a press leaves
// for the naming screen with the settings room as the room to come back to,
// where Finish brings the player with the new name beside the old options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/menus/caption_recorder.h"
#include "tests/game/save_area_files.h"

namespace {

constexpr double kSettingsRoom = 11, kNamingRoom = 5;
// Where rm_settings places its export button.
constexpr double kExportX = 160, kExportY = 420;

class RenameButtonTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        RecordMenuCaptions();
        SetGlobal("has_touch", 1);  // the column as placed, no row closed up
        SetGlobal("is_spanish", 0);
    }
    double Room() const { return Real(First("obj_score_control"), "room"); }
};

TEST_F(RenameButtonTest, TheRenameButtonTakesTheExportButtonsPlace) {
    GotoRoom("rm_settings");
    EXPECT_TRUE(Instances("obj_btn_op_export_save").empty());
    EXPECT_TRUE(Instances("obj_btn_op_import_save").empty());
    const std::vector<CInstance*> rename = Instances("obj_btn_op_save_name");
    ASSERT_EQ(rename.size(), 1u);
    EXPECT_EQ(Real(rename[0], "x"), kExportX);
    EXPECT_EQ(Real(rename[0], "y"), kExportY);
    EXPECT_EQ(Real(rename[0], "my_room"), kNamingRoom);
    // An export helper made by anything goes at once.
    Create("obj_save_file_export", 0, 0);
    EXPECT_TRUE(Instances("obj_save_file_export").empty());
}

// Two lines centred 2 above the button at 0.45 (0.405 while held); the
// language is the one at creation.
TEST_F(RenameButtonTest, TheCaptionIsChosenOnceAndDrawnOnTwoLines) {
    GotoRoom("rm_settings");
    CInstance* button = First("obj_btn_op_save_name");
    ASSERT_NE(button, nullptr);
    SetGlobal("is_spanish", 1);
    const std::vector<std::string> drawn =
        DrawnCaptions(vtl_Object_obj_btn_op_save_name_Draw_0, button);
    ASSERT_EQ(drawn.size(), 1u);
    char expected[96];
    std::snprintf(expected, sizeof expected, "caption %g %g 'Rename#Save File' 0.45",
                  Real(button, "x"), Real(button, "y") - 2);
    EXPECT_EQ(drawn[0], expected);
    SetVar(button, "image_index", RValue::Real(2));
    const std::vector<std::string> held =
        DrawnCaptions(vtl_Object_obj_btn_op_save_name_Draw_0, button);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].substr(held[0].rfind(' ') + 1), "0.405");
    GotoRoom("rm_settings");
    EXPECT_EQ(DrawnCaption(vtl_Object_obj_btn_op_save_name_Draw_0, First("obj_btn_op_save_name")),
              "Renombrar#archivo");
}

TEST_F(RenameButtonTest, APressOpensTheNamingScreenAndRemembersTheSettings) {
    GotoRoom("rm_settings");
    SetGlobal("prev_room", 7);
    CInstance* button = First("obj_btn_op_save_name");
    ASSERT_NE(button, nullptr);
    RValue r;
    CallBuiltin(bf::event_user, button, button, r, RValue::Real(0));
    EXPECT_EQ(GlobalReal("prev_room"), kSettingsRoom);
    EXPECT_EQ(Room(), kSettingsRoom);  // the change waits for the step's end
    Step(1);
    EXPECT_EQ(Room(), kNamingRoom);
}

// The whole round: the naming screen starts from the save's name, Finish
// stores the new one beside the options already in the file and comes back
// to the settings.
TEST_F(RenameButtonTest, ARenamedSaveKeepsItsOptionsAndReturnsToTheSettings) {
    const std::string slot = files->save.File("Valmorth_Tessrift_Save_1");
    WriteSaveText(slot, "[Options]\r\nTurn=\"4\"\r\n[Other]\r\nName=\"OLD\"\r\n");
    SetGlobal("user", 1);
    SetGlobal("user_name", RValue::Text("OLD"));
    GotoRoom("rm_settings");
    RValue r;
    CInstance* button = First("obj_btn_op_save_name");
    ASSERT_NE(button, nullptr);
    CallBuiltin(bf::event_user, button, button, r, RValue::Real(0));
    Step(1);
    ASSERT_EQ(Room(), kNamingRoom);
    EXPECT_STREQ(Global("new_user_name").pString->Text(), "OLD");
    CInstance* b = nullptr;
    for (CInstance* key : Instances("obj_btn_letter")) {
        const RValue letter = Var(key, "my_letter");
        if (letter.Kind() == VALUE_STRING && std::string(letter.pString->Text()) == "B") b = key;
    }
    ASSERT_NE(b, nullptr);
    CallBuiltin(bf::event_user, b, b, r, RValue::Real(0));
    CInstance* finish = First("obj_btn_save_name");
    ASSERT_NE(finish, nullptr);
    CallBuiltin(bf::event_user, finish, finish, r, RValue::Real(0));
    Step(1);
    EXPECT_EQ(Room(), kSettingsRoom);
    const std::string saved = ReadSaveText(slot);
    EXPECT_NE(saved.find("Name=\"OLDB\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("Turn=\"4\""), std::string::npos) << saved;
}

}  // namespace
