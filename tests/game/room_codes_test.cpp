// The rooms' creation codes on the packed game: the layout tests of every
// form against r = 0 ... 9 and a value that is not a number, the range-box,
// block and facing primitives, and what the menu and arena codes leave
// when their rooms are entered.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/room/room_table.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/object.h"
#include "game/game_names.h"
#include "game/rooms/families.h"
#include "game/stub_support.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/room_expectations.h"

namespace {

class RoomCodesTest : public GameHarness {
protected:
    // The instance placed with id n (any object), live or not.
    static CInstance* Placed(int32_t n) { return Instance_FindById(kPlacedIdBase + n); }
    // The live instance of the object placed with id n.
    CInstance* PlacedOf(const char* object, int32_t n) const {
        for (CInstance* i : Instances(object))
            if (i->i_id == kPlacedIdBase + n) return i;
        return nullptr;
    }
    // Whether the code made the button the default: the stand-in of
    // scr_select_by_default counts its calls, the real one sets is_default.
    bool SelectedBy(void (*code)(CInstance*, CInstance*), CInstance* button) {
        GameStub_ResetCounts();
        SetVar(button, "is_default", RValue::Real(0));
        code(button, button);
        return GameStub_CallCount("vtl_Script_scr_select_by_default") > 0 ||
               Real(button, "is_default") == 1;
    }
};

std::string Text(const RValue& v) {
    return v.Kind() == VALUE_STRING && v.pString ? v.pString->Text() : "<not text>";
}

std::set<int> Holds(const RValue& r0, RoomTest form, double a, double b, bool* nonNumber) {
    std::set<int> out;
    for (int r = 0; r <= 9; ++r)
        if (RoomLayout_TestValue(RValue::Real(r), form, a, b)) out.insert(r);
    *nonNumber = RoomLayout_TestValue(r0, form, a, b);
    return out;
}

}  // namespace

// Each form against the values it holds for: the Parts' "values" columns.
// A value that is not a number equals nothing: = and clamp fail, their
// negations hold, and the thresholds fail.
TEST_F(RoomCodesTest, EveryTestFormHoldsForItsValuesAndTakesTheNonNumberRoad) {
    const struct {
        RoomTest form;
        double a, b;
        std::set<int> values;
        bool nonNumber;
    } cases[] = {
        {RoomTest::Equal, 5, 0, {5}, false},
        {RoomTest::Equal, 0, 0, {0}, false},
        {RoomTest::NotEqual, 2, 0, {0, 1, 3, 4, 5, 6, 7, 8, 9}, true},
        {RoomTest::Clamp, 4, 8, {4, 5, 6, 7, 8}, false},
        {RoomTest::Clamp, 7, 9, {7, 8, 9}, false},
        {RoomTest::NotClamp, 4, 8, {0, 1, 2, 3, 9}, true},
        {RoomTest::Below, 4.5, 0, {0, 1, 2, 3, 4}, false},
        {RoomTest::Below, 3, 0, {0, 1, 2}, false},
        {RoomTest::AtMost, 4, 0, {0, 1, 2, 3, 4}, false},
        {RoomTest::Above, 4, 0, {5, 6, 7, 8, 9}, false},
        {RoomTest::AtLeast, 4, 0, {4, 5, 6, 7, 8, 9}, false},
        {RoomTest::AtLeast, 2, 0, {2, 3, 4, 5, 6, 7, 8, 9}, false},
    };
    for (const RValue& notNumber : {RValue::Text("5"), RValue()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << int(c.form) << " " << c.a << " " << c.b);
            bool nonNumber = false;
            EXPECT_EQ(Holds(notNumber, c.form, c.a, c.b, &nonNumber), c.values);
            EXPECT_EQ(nonNumber, c.nonNumber);
        }
    }
    // Within the epsilon a value still equals k and stays inside its span.
    EXPECT_TRUE(RoomLayout_TestValue(RValue::Real(5 + 5e-11), RoomTest::Equal, 5, 0));
    EXPECT_FALSE(RoomLayout_TestValue(RValue::Real(5 + 1e-9), RoomTest::Equal, 5, 0));
    EXPECT_TRUE(RoomLayout_TestValue(RValue::Real(8 + 5e-11), RoomTest::Clamp, 4, 8));
    EXPECT_FALSE(RoomLayout_TestValue(RValue::Real(4 - 5e-11), RoomTest::Below, 4, 0));
}

// Relative boxes centre 2n on the position; the shift moves every edge of
// every zombie, default whole-room boxes included; the enemies' relative
// boxes replace what codes set.
TEST_F(RoomCodesTest, RangeBoxesSetShiftAndCentre) {
    GotoRoom(kBlankRoom);
    CInstance* a = Create("obj_zombie", 100, 50);
    CInstance* b = Create("obj_zombie_crawling", 400, 500);
    RoomBox_Set(a, RoomEdge::Right, 700);
    for (RoomEdge e : {RoomEdge::Left, RoomEdge::Right, RoomEdge::Top, RoomEdge::Bottom})
        RoomBox_Relative(b, e, 300);
    EXPECT_EQ(Real(b, "range_x_left"), 100);
    EXPECT_EQ(Real(b, "range_x_right"), 700);
    EXPECT_EQ(Real(b, "range_y_top"), 200);
    EXPECT_EQ(Real(b, "range_y_bottom"), 800);
    const double left = Real(a, "range_x_left"), bottom = Real(a, "range_y_bottom");
    RoomBox_ShiftZombies(a, a, 32);
    EXPECT_EQ(Real(a, "range_x_left"), left + 32);
    EXPECT_EQ(Real(a, "range_x_right"), 732);
    EXPECT_EQ(Real(a, "range_y_bottom"), bottom + 32);
    EXPECT_EQ(Real(b, "range_y_top"), 232);
    RoomBox_RelativeEnemies(a, a, 300);
    EXPECT_EQ(Real(a, "range_x_left"), -200);
    EXPECT_EQ(Real(a, "range_x_right"), 400);
    EXPECT_EQ(Real(a, "range_y_top"), -250);
    EXPECT_EQ(Real(a, "range_y_bottom"), 350);
}

// Both block orders leave exactly one wall block where the instance stood;
// an instance already removed gets no second block.
TEST_F(RoomCodesTest, BlockActionsLeaveOneBlockOnTheSpot) {
    GotoRoom(kBlankRoom);
    using Action = void (*)(CInstance*, CInstance*);
    for (Action action : {Action(RoomLayout_RemoveThenBlock), Action(RoomLayout_BlockThenRemove)}) {
        const size_t before = Instances("obj_block").size();
        CInstance* prop = Create("obj_crate", 96.5f, 160);
        action(prop, prop);
        action(prop, prop);
        RoomLayout_Remove(prop, prop);
        EXPECT_TRUE(prop->i_marked);
        const std::vector<CInstance*> blocks = Instances("obj_block");
        ASSERT_EQ(blocks.size(), before + 1);
        EXPECT_EQ(Real(blocks.back(), "x"), 96.5);
        EXPECT_EQ(Real(blocks.back(), "y"), 160);
    }
}

// The setter wraps a facing into [0, 360): -60 is kept as 300.
TEST_F(RoomCodesTest, FacingsAimsAndTurretsAreStored) {
    GotoRoom(kBlankRoom);
    CInstance* prop = Create("obj_crate", 10, 10);
    RoomFacing_Direction(prop, -60);
    EXPECT_EQ(Real(prop, "direction"), 300);
    RoomFacing_Aim(prop, 315);
    EXPECT_EQ(Real(prop, "direction_aim"), 315);
    RoomFacing_Turret(prop, 0);
    EXPECT_EQ(Real(prop, "turret"), 0);
}

// Entering the save-slot screen resets the difficulty and numbers the slots
// out of instance order.
TEST_F(RoomCodesTest, SaveFilesSetsDifficultyOneAndTheSlotNumbers) {
    SetGlobal("difficulty", 3);
    GotoRoom("rm_save_files");
    EXPECT_EQ(GlobalReal("difficulty"), 1);
    const double slots[] = {1, 3, 5, 7, 2, 4, 6, 8, 9, 10};
    for (int k = 0; k < 10; ++k) {
        CInstance* button = PlacedOf("obj_btn_save_file", 810 + k);
        ASSERT_NE(button, nullptr) << 810 + k;
        EXPECT_EQ(Real(button, "number"), slots[k]) << 810 + k;
    }
    GotoRoom("rm_delete_save_files");
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(Real(PlacedOf("obj_btn_save_file", 820 + k), "number"), slots[k]) << 820 + k;
}

// 880 is the default without a touch screen, 881 with one: exactly one.
TEST_F(RoomCodesTest, SettingsDefaultFollowsTheTouchScreen) {
    GotoRoom(kBlankRoom);
    CInstance* button = Create("obj_btn_back", 100, 100);
    const struct {
        double hasTouch;
        bool first;
    } cases[] = {{0, true}, {0.5, true}, {0.5 + 5e-11, true}, {0.51, false}, {1, false}};
    for (const auto& c : cases) {
        SetGlobal("has_touch", c.hasTouch);
        EXPECT_EQ(SelectedBy(vtl_RoomCC_rm_settings_880_Create, button), c.first) << c.hasTouch;
        EXPECT_EQ(SelectedBy(vtl_RoomCC_rm_settings_881_Create, button), !c.first) << c.hasTouch;
    }
}

// No default after a failed mission; after a completed one and in every
// other mode, button 882.
TEST_F(RoomCodesTest, GameOverDefaultsUnlessAMissionFailed) {
    GotoRoom(kBlankRoom);
    CInstance* button = Create("obj_btn_back", 100, 100);
    const struct {
        double gameMode, missionComplete;
        bool selected;
    } cases[] = {{0, 0, false},  {0, 0.9, false}, {0, -1, false}, {0, 1, true},
                 {0, 1.5, true}, {1, 0, true},    {2, 0, true},   {1e-11, 0, false}};
    for (const auto& c : cases) {
        SetGlobal("game_mode", c.gameMode);
        SetGlobal("mission_complete", c.missionComplete);
        EXPECT_EQ(SelectedBy(vtl_RoomCC_rm_gameover_882_Create, button), c.selected)
            << c.gameMode << " " << c.missionComplete;
    }
}

// The keyboard's overrides and key texts (the accented capitals as UTF-8).
TEST_F(RoomCodesTest, SaveNameKeysTypeTheirLettersAndSendUpAndDown) {
    GotoRoom("rm_save_name");
    EXPECT_EQ(Instances("obj_btn_letter").size(), 42u);
    const struct {
        int32_t id;
        const char* letter;
        double up, down, space, backspace;
    } keys[] = {{830, "0", 162, -1, 0, 0},       {840, "2", 162, -1, 0, 0},
                {845, "3", 107, -1, 0, 0},       {846, "A", -1, -1, 0, 0},
                {864, "Y", -1, 162, 0, 0},       {866, "\xC3\x91", -1, -1, 0, 0},
                {867, "Space", -1, 107, 1, 0},   {868, "Back", -1, 107, 0, 1},
                {871, "\xC3\x89", -1, 162, 0, 0}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.id);
        CInstance* key = PlacedOf("obj_btn_letter", k.id);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(Text(Var(key, "my_letter")), k.letter);
        if (k.up >= 0) {
            EXPECT_EQ(Real(key, "override_nav_up"), k.up);
        }
        if (k.down >= 0) {
            EXPECT_EQ(Real(key, "override_nav_down"), k.down);
        }
        EXPECT_EQ(k.space > 0, Real(key, "is_space") == 1);
        EXPECT_EQ(k.backspace > 0, Real(key, "is_backspace") == 1);
    }
}

// The menus that reset player 2 on entry.
TEST_F(RoomCodesTest, MenusResetPlayerTwo) {
    for (const char* room : {"rm_main_menu", "rm_mission_select", "rm_level_select"}) {
        SetGlobal("player2", 100123);
        GotoRoom(room);
        EXPECT_EQ(GlobalReal("player2"), -1) << room;
    }
}

// Each arena's player starts with its aim whatever the layout number; the
// desert's -60 is stored as 300; instance 2148 keeps its own direction.
TEST_F(RoomCodesTest, ArenaPlayersAimAndPropsFaceAsTheirCodesSay) {
    const struct {
        const char* room;
        double aim;  // -1: no aim code
    } arenas[] = {
        {"rm_onslaught_facility", 315}, {"rm_onslaught_snow", 315},   {"rm_onslaught_jungle", 280},
        {"rm_onslaught_office", 315},   {"rm_onslaught_desert", 115}, {"rm_onslaught_farm", 270},
        {"rm_onslaught_labs", 280},     {"rm_onslaught_beach", 170},  {"rm_defence_facility", 350},
        {"rm_defence_snow", 215},       {"rm_defence_jungle", 100},   {"rm_defence_office", 85},
        {"rm_defence_desert", 325},     {"rm_defence_farm", 280},     {"rm_defence_labs", 190},
        {"rm_defence_beach", 345},      {"rm_survival_desert", -1}};
    for (int r : {0, 7}) {
        for (const auto& a : arenas) {
            SCOPED_TRACE(std::string(a.room) + " r " + std::to_string(r));
            SetGlobal("game_mode", 1);
            HarnessAnswers.forcedIrandom.push_back(r);
            GotoRoom(a.room);
            const std::vector<CInstance*> players = Instances("obj_player");
            ASSERT_EQ(players.size(), 1u);
            if (a.aim >= 0) {
                EXPECT_EQ(Real(players[0], "direction_aim"), a.aim);
            } else {
                EXPECT_EQ(Real(players[0], "direction_aim"), Real(players[0], "direction"));
            }
        }
    }
    GotoRoom("rm_onslaught_desert");
    EXPECT_EQ(Real(Placed(2195), "direction"), 300);
    EXPECT_EQ(Real(Placed(2193), "direction"), 125);
    GotoRoom("rm_survival_desert");
    EXPECT_EQ(Real(Placed(2278), "direction"), 270);
    EXPECT_EQ(Real(Placed(2279), "direction"), 180);
    GotoRoom("rm_onslaught_facility");
    EXPECT_EQ(Real(Placed(2147), "direction"), 270);
    EXPECT_EQ(Real(Placed(2149), "direction"), 270);
    ASSERT_NE(Placed(2148), nullptr);
    // The empty code is there and leaves every variable as it was.
    CInstance* prop = Create("obj_crate", 10, 10);
    SetVar(prop, "direction", RValue::Real(123));
    vtl_RoomCC_rm_onslaught_facility_2148_Create(prop, prop);
    EXPECT_EQ(Real(prop, "direction"), 123);
}

// Every fixed facing of the onslaught, defence and survival arenas, as the
// placed instances hold it right after the room is built (ranges of ids
// share one facing; the desert's -60 reads 300).
TEST_F(RoomCodesTest, EveryArenaFacingIsHeldByItsInstance) {
    struct Facing {
        int32_t first, last;
        double direction;
    };
    const struct {
        const char* room;
        std::vector<Facing> facings;
    } arenas[] = {
        {"rm_onslaught_facility",
         {{2137, 2146, 90}, {2147, 2147, 270}, {2149, 2151, 270}, {2152, 2154, 90}}},
        {"rm_onslaught_snow",
         {{2156, 2160, 90},
          {2161, 2161, 270},
          {2162, 2162, 300},
          {2163, 2163, 260},
          {2164, 2164, 345},
          {2165, 2165, 320},
          {2166, 2166, 63},
          {2167, 2167, 117},
          {2168, 2168, 135},
          {2169, 2169, 225},
          {2170, 2170, 45},
          {2171, 2171, 90},
          {2172, 2173, 270},
          {2174, 2174, 90},
          {2175, 2175, 270},
          {2176, 2176, 180}}},
        {"rm_onslaught_jungle",
         {{2178, 2179, 90}, {2180, 2180, 332}, {2181, 2181, 180}, {2182, 2183, 90}}},
        {"rm_onslaught_office", {{2185, 2185, 180}, {2186, 2187, 270}, {2188, 2188, 90}}},
        {"rm_onslaught_desert",
         {{2189, 2192, 90},
          {2193, 2193, 125},
          {2194, 2194, 30},
          {2195, 2195, 300},
          {2196, 2196, 20},
          {2197, 2200, 90}}},
        {"rm_onslaught_farm", {{2202, 2202, 180}, {2203, 2203, 270}}},
        {"rm_onslaught_labs", {{2206, 2212, 90}}},
        {"rm_onslaught_beach",
         {{2214, 2222, 90},
          {2223, 2223, 180},
          {2224, 2224, 90},
          {2225, 2226, 270},
          {2227, 2227, 90},
          {2228, 2229, 270}}},
        {"rm_defence_facility",
         {{2230, 2231, 90},
          {2233, 2237, 90},
          {2238, 2238, 270},
          {2239, 2239, 90},
          {2240, 2241, 180},
          {2242, 2242, 270},
          {2243, 2243, 90}}},
        {"rm_defence_snow", {{2244, 2245, 90}, {2247, 2247, 180}}},
        {"rm_defence_desert", {{2250, 2250, 180}, {2251, 2251, 90}, {2252, 2252, 270}}},
        {"rm_defence_farm", {{2255, 2255, 270}}},
        {"rm_defence_labs", {{2257, 2266, 90}}},
        {"rm_defence_beach", {{2267, 2274, 180}, {2276, 2277, 180}}},
        {"rm_survival_desert", {{2278, 2278, 270}, {2279, 2279, 180}}},
    };
    int checked = 0;
    for (const auto& a : arenas) {
        SetGlobal("game_mode", 1);
        GotoRoom(a.room);
        for (const Facing& f : a.facings) {
            for (int32_t id = f.first; id <= f.last; ++id) {
                SCOPED_TRACE(std::string(a.room) + " " + std::to_string(id));
                CInstance* placed = Placed(id);
                ASSERT_NE(placed, nullptr);
                EXPECT_EQ(Real(placed, "direction"), f.direction);
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 85 + 42);
}

// Every menu room and arena is entered and played a few steps without a
// runtime error: the designs place nothing their objects cannot start with.
TEST_F(RoomCodesTest, MenusAndArenasEnterAndRunCleanly) {
    const int32_t first = Room_Find("rm_language"), lastMenu = Room_Find("rm_awards");
    const int32_t arenas = Room_Find("rm_onslaught_facility"),
                  last = Room_Find("rm_survival_desert");
    for (int32_t room = first; room <= last; ++room) {
        if (room > lastMenu && room < arenas) continue;
        const std::string name = Room_GetName(room);
        SCOPED_TRACE(name);
        SetGlobal("game_mode", name.find("defence") != std::string::npos ? 2
                               : room >= arenas                          ? 1
                                                                         : 0);
        GotoRoom(name.c_str());
        Step(5);
        EXPECT_EQ(Errors(), "");
        RuntimeError_ClearRecorded();
    }
}
