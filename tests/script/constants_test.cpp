/*
 * Checks how a script constant's name becomes a value, and that asset names come before constants.
 * Each test starts from a table emptied and filled with the built-ins, since the table, the loaded
 * scripts and the command-line settings are global state that outlives a test. Most checks go
 * through Value(), which looks a name up and expects a real number. The asset order is tested by
 * giving one name to all the families and taking it away from them one at a time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "engine/builtins/constants/builtin_constants.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/constants.h"
#include "engine/script/object.h"
#include "engine/script/scripts.h"
#include "tests/common/chunk_image.h"
#include "tests/common/error_recording.h"
#include "tests/common/error_window_recorder.h"
#include "tools/writer/code_chunks.h"

namespace {

class ConstantTest : public RecordErrorsTest {
protected:
    // The clear must come first: adding a name again keeps the older entry, so leftovers would
    // change ConstantCount().
    void SetUp() override {
        RecordErrorsTest::SetUp();
        ClearConstants();
        RegisterBuiltinConstants();
    }
    // Loaded scripts win over constants of the same name, and the steam setting changes which
    // built-ins are registered, so both are put back for later tests.
    void TearDown() override {
        ClearConstants();
        Script_FreeAll();
        CommandLine_Settings().steam = false;
        RecordErrorsTest::TearDown();
    }
    // EXPECT is used because the ASSERT macros need a function returning void; after a failed
    // lookup the test goes on with whatever v holds.
    static double Value(const char* name) {
        RValue v;
        EXPECT_TRUE(FindConstant(name, &v)) << name;
        EXPECT_EQ(v.kind, VALUE_REAL) << name;
        return v.val;
    }
};

TEST_F(ConstantTest, BuiltinTableValues) {
    // Neighbouring names need not have neighbouring values: vk_f10 is 121 but vk_f11 is 128.
    struct Case {
        const char* name;
        double value;
    } cases[] = {
        {"self", -1},
        {"local", -7},
        {"c_red", 255},
        {"c_orange", 0x40A0FF},
        {"bm_inv_dest_colour", 10},
        {"bm_src_alpha_sat", 11},
        {"vk_f10", 121},
        {"vk_f11", 128},
        {"vk_f12", 129},
        {"vk_numpad9", 105},
        {"vk_ralt", 165},
        {"gp_axisrv", 32788},
        {"ev_clean_up", 12},
        {"ev_joystick2_button8", 43},
        {"ev_mouse_wheel_down", 61},
        {"ev_user15", 25},
        {"ev_close_button", 30},
        {"ev_gui", 64},
        {"ev_system_event", 75},
        {"cr_beam", -4},
        {"cr_size_nesw", -6},
        {"cr_size_all", -22},
        {"os_uwp", 18},
        {"os_tvos", 20},
        {"phy_joint_angle", 8},
        {"phy_joint_motor_speed", 7},
        {"phy_joint_frequency", 18},
        {"phy_debug_render_collision_pairs", 64},
        {"ugc_match_ControllerBindings", 11},
        {"buffer_text", 13},
        {"buffer_surface_copy", 0},
        {"dll_stdcall", 1},
        {"audio_3d", 2},
    };
    // The values are whole numbers that a double holds exactly, so they can be compared without a
    // tolerance.
    for (const Case& c : cases) EXPECT_EQ(Value(c.name), c.value) << c.name;
    // pi at single precision, widened.
    EXPECT_EQ(Value("pi"), 3.1415927410125732);
    // Only the "colour" spelling is registered, and ignoring case does not bridge the difference.
    EXPECT_FALSE(FindConstantNoCase("bm_inv_dest_color"));
}

TEST_F(ConstantTest, RegistrationCountsWithAndWithoutSteam) {
    // The built-in table's 479, then the 94 platform constants of
    // first-generation data.
    EXPECT_EQ(ConstantCount(), 479 + 94);
    ClearConstants();
    // The setting is read during registration, so the table is emptied and filled again: 571
    // entries instead of 573.
    CommandLine_Settings().steam = true;
    RegisterBuiltinConstants();
    EXPECT_EQ(ConstantCount(), 477 + 94);
    RValue v;
    EXPECT_FALSE(FindConstant("dll_cdecl", &v));
}

TEST_F(ConstantTest, AssetsWinNewestConstantsWinAndMissesGiveMinusOne) {
    // Starts as text so that the miss is seen to overwrite both the kind and the value.
    RValue v = RValue::Text("to be replaced");
    EXPECT_FALSE(FindConstant("no_such_name", &v));
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(v.val, -1.0);

    AddRealConstant("c_red", 7);
    EXPECT_EQ(Value("c_red"), 7);
    EXPECT_EQ(ConstantCount(), 479 + 94 + 1);  // the older entry stays

    // The constant 99 exists before the script is loaded, yet the lookup gives the script's index
    // 1.
    AddRealConstant("scr_boss", 99);
    const ChunkImage image = BuildChunkImage({vtwriter::ScriptsChunk(
        {vtwriter::ScriptDesc{"scr_a", 0}, vtwriter::ScriptDesc{"scr_boss", 1}})});
    CDataView view = image.ViewOf("SCPT");
    ASSERT_TRUE(Script_Load(view));
    EXPECT_EQ(Value("scr_boss"), 1);

    // The result points at the value and is null on a miss, so it is checked before it is read.
    const RValue* left = FindConstantNoCase("VK_LEFT");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->val, 37);
    // The newest of the names that differ only in case is found.
    AddRealConstant("Vk_Left", 5);
    left = FindConstantNoCase("VK_LEFT");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->val, 5);
}

// Stands in for a family's finder. N gives each family its own answer without a capture, which a
// plain function pointer could not carry; -1 means the name is not known.
template <int N>
int32_t AnswersShared(const char* name) {
    return std::string(name) == "shared" ? N : -1;
}

// The first family that has the name gives its index: sprites, sounds,
// objects, audio, backgrounds, paths, fonts, timelines, scripts, rooms, then
// shaders; the constants only after them all.
TEST_F(ConstantTest, AssetFamiliesAreAskedInTheirOrder) {
    // The finders are global, so the old set is put back at the end.
    const CConstantAssetFinders saved = ConstantAssetFinders;
    // Objects and scripts have no entry here: they answer from the object registry and the loaded
    // scripts.
    ConstantAssetFinders = {AnswersShared<100>, AnswersShared<101>, AnswersShared<102>,
                            AnswersShared<103>, AnswersShared<104>, AnswersShared<105>,
                            AnswersShared<106>, AnswersShared<107>, AnswersShared<108>};
    Object_InitRegistry();
    Object_Add();
    Object_Add();
    // The third object added to a fresh registry has index 2, and "shared" below is script 3, so
    // neither can be mistaken for a finder's 100 to 108 or the constant's 50.
    const int32_t object = Object_Add();
    Object_Data(object)->SetName("shared");
    const ChunkImage image = BuildChunkImage({vtwriter::ScriptsChunk(
        {vtwriter::ScriptDesc{"scr_a", 0}, vtwriter::ScriptDesc{"scr_b", 1},
         vtwriter::ScriptDesc{"scr_c", 2}, vtwriter::ScriptDesc{"shared", 3}})});
    CDataView view = image.ViewOf("SCPT");
    ASSERT_TRUE(Script_Load(view));
    AddRealConstant("shared", 50);

    using Finder = int32_t (*)(const char*);
    // A null finder is passed over, so clearing the member makes the lookup go on to the next
    // family.
    auto hook = [](Finder CConstantAssetFinders::*family) {
        return [family] { ConstantAssetFinders.*family = nullptr; };
    };
    struct Step {
        double value;                       // what the name gives now
        std::function<void()> takeItAway;   // then that family loses the name
    } steps[] = {
        {100, hook(&CConstantAssetFinders::sprite)},
        {101, hook(&CConstantAssetFinders::sound)},
        {2, [object] { Object_Data(object)->SetName("obj_other"); }},
        {102, hook(&CConstantAssetFinders::audio)},
        {103, hook(&CConstantAssetFinders::background)},
        {104, hook(&CConstantAssetFinders::path)},
        {105, hook(&CConstantAssetFinders::font)},
        {106, hook(&CConstantAssetFinders::timeline)},
        {3, [] { Script_FreeAll(); }},
        {107, hook(&CConstantAssetFinders::room)},
        {108, hook(&CConstantAssetFinders::shader)},
        {50, [] {}},
    };
    // Each step checks the current winner and then removes it, which exposes the next: 100, 101,
    // 2, 102 and so on down to the constant's 50.
    for (const Step& step : steps) {
        EXPECT_EQ(Value("shared"), step.value);
        step.takeItAway();
    }
    Object_FreeAll();
    ConstantAssetFinders = saved;
}

TEST_F(ConstantTest, StringConstantsKeepTheirOwnReference) {
    RValue text = RValue::Text("hello");
    AddConstant("greeting", &text);
    // One reference is held by text and one by the table.
    EXPECT_EQ(text.pString->m_RefCount, 2);
    RValue found;
    ASSERT_TRUE(FindConstant("greeting", &found));
    EXPECT_EQ(found.pString, text.pString);
    // The lookup gave found a reference of its own. It is released first, so that clearing the
    // table leaves just the one held by text.
    found.ReleaseAndClear();
    ClearConstants();
    EXPECT_EQ(text.pString->m_RefCount, 1);
}

TEST_F(ConstantTest, UserConstantsAreTrimmedAndChecked) {
    // Blanks, tabs and the byte 0x80 are stripped from the ends, and the new constant has the
    // value 0.
    EXPECT_TRUE(AddUserConstant(" \t my_const\x80 "));
    EXPECT_EQ(Value("my_const"), 0);
    EXPECT_TRUE(AddUserConstant("_x9"));
    EXPECT_TRUE(ErrorWindow_Shown().empty());

    for (const char* bad : {"9lives", "", "has space", "dash-name"}) {
        // Emptied for each name so that exactly one message must come from this call.
        ErrorWindow_ClearShown();
        EXPECT_FALSE(AddUserConstant(bad)) << bad;
        ASSERT_EQ(ErrorWindow_Shown().size(), 1u);
        EXPECT_EQ(ErrorWindow_Shown()[0], std::string("Constant name ") + bad + "  is not valid.");
    }
}

}  // namespace
