/*
 * Reads and writes the global built-in variables by name and checks what reaches the state behind
 * them: the room and its views, the run state, input, the clock and the error report. Get finds a
 * name's id and reads it, Set writes it and returns whether the write was accepted, and both pass
 * a null instance because these variables belong to none. Much of the state lives in process-wide
 * objects such as RunState, FrameLoop and DisplayState, so the fixture and several tests put it
 * back after use. The built-in table has to be registered before a name can be looked up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/data/background.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/viewport.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/input_state.h"
#include "engine/run/run_state.h"
#include "engine/builtins/misc/date_time.h"
#include "engine/runtime/timing.h"
#include "tests/common/engine_clock.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/error_report.h"
#include "engine/script/event_info.h"
#include "engine/script/scripts.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

namespace {

// Stands for a variable used without an index. It is not the same as index 0: instance_id answers
// -4 without an index although instance 0 exists, while background_x falls back to slot 0.
constexpr uint32_t kWhole = BUILTIN_NO_INDEX;

// Global because the event handlers are plain functions that receive nothing but two instances.
// The counts would carry over between tests, so SetUp and the lives test set them back to 0.
int g_noMoreLives = 0;
int g_noMoreHealth = 0;
void NoMoreLives(CInstance*, CInstance*) {
    ++g_noMoreLives;
}
void NoMoreHealth(CInstance*, CInstance*) {
    ++g_noMoreHealth;
}

// The full built-in table; a room with one instance whose object counts the
// out-of-lives and out-of-health events.
class GlobalVariableTest : public RecordErrorsTest {
protected:
    // Frees the variable tables before filling them, so nothing from an earlier test remains. Both
    // events are added to the object before Load(), and the instance is spawned after it; without
    // an instance no handler would count anything.
    void SetUp() override {
        RecordErrorsTest::SetUp();
        Variable_FreeAll();
        InitBuiltinVariables();
        RunState_Reset();
        IO_Clear();
        const int obj = game.AddObject("obj_counter");
        game.AddEvent(obj, EVENT_OTHER, EVENT_OTHER_NO_MORE_LIVES, &NoMoreLives);
        game.AddEvent(obj, EVENT_OTHER, EVENT_OTHER_NO_MORE_HEALTH, &NoMoreHealth);
        ASSERT_TRUE(game.Load());
        game.Spawn(obj);
        g_noMoreLives = 0;
        g_noMoreHealth = 0;
    }
    void TearDown() override {
        // The arguments test hands over an array on its own stack, so the pointer has to be
        // dropped before anything else can read it.
        Script_SetCurrentArguments({nullptr, 0});
        RunState_Reset();
        Header_SetSecondGeneration(false);
        FreeBuiltinVariables();
        Variable_FreeAll();
        RecordErrorsTest::TearDown();
    }

    static RValue Get(const char* name, uint32_t index = kWhole) {
        RValue out;
        const int32_t id = FindBuiltinVariable(name);
        EXPECT_GE(id, 0) << name;
        EXPECT_TRUE(GetVariableById(nullptr, id, index, &out)) << name;
        return out;
    }
    // Takes the number field without looking at the kind, so tests use Get where the answer may be
    // undefined, a pointer or a 64-bit integer.
    static double Num(const char* name, uint32_t index = kWhole) { return Get(name, index).val; }
    static std::string Text(const char* name) {
        const RValue v = Get(name);
        EXPECT_EQ(v.Kind(), VALUE_STRING) << name;
        return v.Kind() == VALUE_STRING ? v.pString->Text() : "";
    }
    static bool Set(const char* name, const RValue& v, uint32_t index = kWhole) {
        return SetVariableById(nullptr, FindBuiltinVariable(name), index, &v);
    }
    static bool Set(const char* name, double v, uint32_t index = kWhole) {
        return Set(name, RValue::Real(v), index);
    }

    FixtureGame game;
};

TEST_F(GlobalVariableTest, ArgumentsOfTheRunningCall) {
    RValue args[3] = {RValue::Real(10), RValue::Real(11), RValue::Real(12)};
    Script_SetCurrentArguments({args, 3});
    EXPECT_EQ(Num("argument_count"), 3);
    EXPECT_EQ(Num("argument", 1), 11);
    EXPECT_EQ(Num("argument2"), 12);
    // Reading a named argument past the count gives undefined in silence; the indexed form for the
    // same position, tested next, gives undefined and records an error.
    EXPECT_EQ(Get("argument3").Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(Errors().empty());

    EXPECT_EQ(Get("argument", 3).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Errors(), "illegal access of argument, argument is not provided to script");

    // Writes inside the arguments land; beyond them they are refused and
    // nothing outside the caller's array is touched.
    ASSERT_TRUE(Set("argument", RValue::Real(20), 0));
    // Writing element 2 turns argument 1 from the number 11 into an array, and reading the same
    // index finds 21 there.
    ASSERT_TRUE(Set("argument1", RValue::Real(21), 2));  // element 2 of argument 1
    EXPECT_EQ(args[0].val, 20);
    ASSERT_TRUE(args[1].IsArray());
    EXPECT_EQ(Num("argument1", 2), 21);  // the element the index names
    RuntimeError_ClearRecorded();
    // Three arguments were given, so positions 5 and 15 are refused, and the error names the
    // position whether it came from the index or from the variable's name.
    EXPECT_FALSE(Set("argument", RValue::Real(30), 5));
    EXPECT_FALSE(Set("argument15", RValue::Real(30)));
    EXPECT_EQ(Errors(),
              "illegal write of argument, argument 5 is not provided to script|"
              "illegal write of argument, argument 15 is not provided to script");
    EXPECT_EQ(args[2].val, 12);
}

// An event fires when the value goes from above 0 to not above 0: 3 to -2 fires, 0 to -1 does not
// because it had already run out. Lives are rounded before the comparison, so 0.4 becomes 0 and
// fires, while health keeps its fraction and 0.4 is still above 0.
TEST_F(GlobalVariableTest, LivesAndHealthRunningOut) {
    struct Case {
        const char* name;
        double from, to;
        int lives, health;  // events performed
    } cases[] = {
        {"lives", 1, 0, 1, 0},   {"lives", 0, -1, 0, 0},  {"lives", 3, -2, 1, 0},
        {"lives", 2, 1, 0, 0},   {"health", 5, 0, 0, 1},  {"health", 5, 0.4, 0, 0},
        {"health", 0, -5, 0, 0}, {"lives", 1, 0.4, 1, 0},  // nearest(0.4) = 0
        {"health", 5, std::nan(""), 0, 1},                   // NaN is not above 0
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Set(c.name, c.from));
        // Setting the start value can fire an event of its own: health is 0.4 after one row and
        // the next health row starts at 0. The counts are therefore cleared between the two
        // writes.
        g_noMoreLives = 0;
        g_noMoreHealth = 0;
        ASSERT_TRUE(Set(c.name, c.to));
        EXPECT_EQ(g_noMoreLives, c.lives) << c.name << " " << c.from << " -> " << c.to;
        EXPECT_EQ(g_noMoreHealth, c.health) << c.name << " " << c.from << " -> " << c.to;
    }
    EXPECT_EQ(Num("lives"), 0);
}

TEST_F(GlobalVariableTest, RoomSpeedLimits) {
    ASSERT_TRUE(Set("room_speed", 60));
    EXPECT_EQ(Num("room_speed"), 60);
    EXPECT_EQ(game.room.m_speed, 60);
    // The limit is tested on the nearest integer, and a refused write leaves 60 in place.
    EXPECT_FALSE(Set("room_speed", 0.4));  // nearest integer 0
    ASSERT_EQ(RuntimeError_RecordedReports().size(), 1u);
    EXPECT_NE(
        RuntimeError_RecordedReports()[0].find("Trying to set the room speed to a value <= 0."),
        std::string::npos);
    EXPECT_EQ(RuntimeError_RecordedReports()[0].find("FATAL"), std::string::npos);
    EXPECT_EQ(Num("room_speed"), 60);
    EXPECT_FALSE(Set("room_speed", -3));
    // 0.6 passes the limit because it rounds to 1, yet the stored speed is cut to 0.
    ASSERT_TRUE(Set("room_speed", 0.6));  // truncated
    EXPECT_EQ(Num("room_speed"), 0);

    // With this flag the speed is kept as a fraction in the frame timing, so 0.6 reads back as 0.6
    // and not as 0.
    Header_SetSecondGeneration(true);
    ASSERT_TRUE(Set("room_speed", 0.6));
    EXPECT_DOUBLE_EQ(FrameLoop.timing.GetFrameRate(), 0.6);
    EXPECT_DOUBLE_EQ(Num("room_speed"), 0.6);
    // The frame timing belongs to the global FrameLoop, so the 0.6 could carry over into later
    // tests.
    FrameLoop.timing.SetFrameRate(0);
}

TEST_F(GlobalVariableTest, RoomStateAndIndexedSlots) {
    ASSERT_TRUE(Set("background_x", 5, 9));  // out of range: slot 0
    EXPECT_EQ(Num("background_x", kWhole), 5);
    EXPECT_EQ(game.room.m_Backgrounds[0].x, 5.0f);
    ASSERT_TRUE(Set("view_xview", 7, 3));
    EXPECT_EQ(Num("view_xview", 3), 7);
    EXPECT_EQ(Num("view_xview", 0), 0);
    EXPECT_EQ(game.room.m_Views[3].viewX, 7.0f);
    // Writes that move or size the view or its port make the visible-area
    // bounds stale; the others leave them.
    struct ViewWrite {
        const char* name;
        bool bounds;
    } viewWrites[] = {
        {"view_xview", true},     {"view_yview", true},      {"view_wview", true},
        {"view_hview", true},     {"view_xport", true},      {"view_yport", true},
        {"view_wport", true},     {"view_hport", true},      {"view_angle", true},
        {"view_visible", false},  {"view_hborder", false},   {"view_vborder", false},
        {"view_hspeed", false},   {"view_vspeed", false},    {"view_object", false},
        {"view_surface_id", false}, {"view_camera", false},
    };
    for (const ViewWrite& w : viewWrites) {
        // Taking the flag also clears it. This first call throws away what earlier writes left, so
        // the second one answers for this row alone.
        GR_D3D_TakeViewBoundsInvalid();
        ASSERT_TRUE(Set(w.name, 9, 3)) << w.name;
        EXPECT_EQ(GR_D3D_TakeViewBoundsInvalid(), w.bounds) << w.name;
    }
    // Both spellings name one value. 0x80ff00ff has its top bit set and must read back as
    // 2164195583, not as a negative number.
    ASSERT_TRUE(Set("background_colour", 0x80ff00ff));
    EXPECT_EQ(Num("background_color"), double(0x80ff00ffu));

    ASSERT_TRUE(Set("room_caption", RValue::Text("Level")));
    EXPECT_EQ(Text("room_caption"), "Level");
    EXPECT_EQ(game.room.m_caption, "Level");
    ASSERT_TRUE(Set("room_caption", 3));  // not a string: no caption
    EXPECT_EQ(Text("room_caption"), "");

    EXPECT_EQ(Num("instance_count"), 1);
    EXPECT_EQ(Num("instance_id", 0), 100001);
    EXPECT_EQ(Num("instance_id", 1), -4);  // the index equal to the count
    EXPECT_EQ(Num("instance_id"), -4);
    // Destroyed entries still count.
    CInstance* second = game.Spawn(0);
    // Marks the first instance as destroyed while it is still linked in the room. The count stays
    // 2 and the positions do not shift until the list itself is emptied.
    game.room.m_ActiveFirst->i_marked = true;
    EXPECT_EQ(Num("instance_count"), 2);
    EXPECT_EQ(Num("instance_id", 0), 100001);
    EXPECT_EQ(Num("instance_id", 1), second->i_id);
    game.room.UnlinkAll();
    EXPECT_EQ(Num("instance_id", 0), -4);

    ASSERT_TRUE(Set("transition_kind", 3));
    EXPECT_EQ(Num("transition_kind"), 0);

    // Adds rooms so that number 2 exists. 1.5 and 2.5 both round to 2, the even neighbour; 7 does
    // not exist, yet the write returns true, records an error and leaves the request to stop the
    // runner as the pending room.
    for (int i = 0; i < 3; ++i) Room_Add();
    ASSERT_TRUE(Set("room", 1.5));  // the nearest room, halves to even
    EXPECT_EQ(FrameLoop.pendingRoom, 2);
    ASSERT_TRUE(Set("room", 2.5));
    EXPECT_EQ(FrameLoop.pendingRoom, 2);
    ASSERT_TRUE(Set("room", 7));
    EXPECT_EQ(Errors(), "Unexisting room number: 7");
    EXPECT_EQ(FrameLoop.pendingRoom, PENDING_ROOM_STOP_RUNNER);
}

// The size comes from the background the slot names; the blend colour keeps
// its bits and reads back as a signed 32-bit number.
TEST_F(GlobalVariableTest, BackgroundSlotsReadTheirBackground) {
    const int32_t index = Background_AddNew();
    Background_Data(index)->m_width = 64;
    Background_Data(index)->m_height = 32;
    ASSERT_TRUE(Set("background_index", index, 2));
    EXPECT_EQ(Num("background_width", 2), 64);
    EXPECT_EQ(Num("background_height", 2), 32);
    EXPECT_EQ(Num("background_width", 1), 0);  // slot 1 names no background
    ASSERT_TRUE(Set("background_index", 99, 2));
    EXPECT_EQ(Num("background_width", 2), 0);

    ASSERT_TRUE(Set("background_blend", -1, 4));
    EXPECT_EQ(game.room.m_Backgrounds[4].blend, 0xFFFFFFFFu);
    EXPECT_EQ(Num("background_blend", 4), -1);

    // The pointer is put back before the room is checked; the width still being 640 shows that the
    // accepted write of 100 went nowhere.
    RunRooms.current = nullptr;  // outside a room: reads 0, writes change nothing
    EXPECT_EQ(Num("room_width"), 0);
    ASSERT_TRUE(Set("room_width", 100));
    RunRooms.current = &game.room;
    EXPECT_EQ(game.room.m_width, 640);
    Background_DeleteAll();
}

// Integer state takes the nearest integer (halves to even), flags a nearest
// integer above 0, float fields single precision.
TEST_F(GlobalVariableTest, WritesStoreNearestIntegersAndFlags) {
    // A row is written and read at the same index. For flags the rounding comes first: 0.5 rounds
    // to 0 and is off, 0.6 to 1 and is on, -2 stays below 0 and is off. The float rows expect 0.1f
    // widened to double, because 0.1 itself differs from it in the later digits.
    struct Case {
        const char* name;
        uint32_t index;
        double value, reads;
    } cases[] = {
        {"room_width", kWhole, 2.5, 2},
        {"room_width", kWhole, 3.5, 4},
        {"room_height", kWhole, 1.5, 2},
        {"score", kWhole, 2.5, 2},
        {"score", kWhole, -2.5, -2},
        {"background_colour", kWhole, 2.5, 2},
        {"background_index", 1, 3.5, 4},
        {"background_blend", 1, 6.5, 6},
        {"background_x", 1, 0.1, static_cast<double>(0.1f)},
        {"background_alpha", 1, 0.3, static_cast<double>(0.3f)},
        {"view_xport", 2, 2.5, 2},
        {"view_hborder", 2, 0.5, 0},
        {"view_object", 2, 1.5, 2},
        {"view_wview", 2, 0.1, static_cast<double>(0.1f)},
        {"cursor_sprite", kWhole, 2.5, 2},
        {"keyboard_key", kWhole, 65.5, 66},
        {"keyboard_lastkey", kWhole, 3.5, 4},
        {"mouse_lastbutton", kWhole, 2.5, 2},
        {"room_persistent", kWhole, 0.6, 1},
        {"room_persistent", kWhole, 0.4, 0},
        {"room_persistent", kWhole, -1, 0},
        {"background_showcolour", kWhole, 0.6, 1},
        {"background_showcolor", kWhole, 0.5, 0},
        {"view_enabled", kWhole, 1.5, 1},
        {"view_enabled", kWhole, 0.4, 0},
        {"view_visible", 2, 0.6, 1},
        {"background_visible", 1, 0.6, 1},
        {"background_foreground", 1, 0.5, 0},
        {"background_htiled", 1, 2, 1},
        {"background_vtiled", 1, -2, 0},
        {"show_score", kWhole, 0.6, 1},
        {"show_lives", kWhole, 0.6, 1},
        {"show_lives", kWhole, 0.4, 0},
        {"show_health", kWhole, 0.6, 1},
        {"show_health", kWhole, 0.5, 0},
        {"transition_steps", kWhole, 5, 0},  // accepted, always 0
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Set(c.name, c.value, c.index)) << c.name;
        EXPECT_EQ(Num(c.name, c.index), c.reads) << c.name << " = " << c.value;
    }
    EXPECT_EQ(game.room.m_width, 4);
    EXPECT_EQ(IO_GetLastKey(), 4);

    // Cleared first because the table above has already written show_score. Of the two writes that
    // follow, show_lives leaves the mark alone and show_score raises it.
    RunState.scoreDisplayChanged = false;
    ASSERT_TRUE(Set("show_lives", 1));
    EXPECT_FALSE(RunState.scoreDisplayChanged);
    ASSERT_TRUE(Set("show_score", 0));
    EXPECT_TRUE(RunState.scoreDisplayChanged);
}

// Read-only values come from the state that other modules keep.
TEST_F(GlobalVariableTest, RunStateIsReadFromItsSources) {
    // 2024-02-29 13:45:30 UTC, a Thursday, and 12.345678 s since start-up.
    VirtualClock& clock = UseClock(1709214330LL * 1000000);
    // The clock counts microseconds. 12345678 of them give a current_time of 12345 milliseconds,
    // cut and not rounded, and move the second from 30 to 42.
    clock.Advance(12345678);
    Date_SetUseUTC(true);
    EventState.current = {4, 7, 11};
    EventState.actionNumber = 2;
    DisplayState.viewCurrent = 5;
    DisplayState.fpsReal = 123.5f;
    DisplayState.applicationSurface = 9;
    RunState.fps = 58;
    const struct {
        const char* name;
        double reads;
    } cases[] = {
        {"current_time", 12345},   {"current_year", 2024},  {"current_month", 2},
        {"current_day", 29},       {"current_weekday", 4},  {"current_hour", 13},
        {"current_minute", 45},    {"current_second", 42},  {"event_object", 4},
        {"event_type", 7},         {"event_number", 11},    {"event_action", 2},
        {"view_current", 5},       {"fps", 58},             {"fps_real", 123.5},
        {"application_surface", 9}, {"secure_mode", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Num(c.name), c.reads) << c.name;
    // Puts back the shared state and the system clock by hand. The checks above are non-fatal, so
    // these lines are reached after a failure too.
    EventState = CEventState{};
    DisplayState.viewCurrent = 0;
    DisplayState.fpsReal = 0;
    DisplayState.applicationSurface = -1;
    Date_SetUseUTC(false);
    UseSystemClock();
}

TEST_F(GlobalVariableTest, CaptionsAndErrorTextKeepStrings) {
    const RValue title = RValue::Text("Score: ");
    ASSERT_TRUE(Set("caption_score", title));
    EXPECT_EQ(Text("caption_score"), "Score: ");
    EXPECT_EQ(RunState.captionScore, title.pString);  // shared, not copied
    // Anything else is kept as its text form.
    struct Case {
        const char* name;
        RValue value;
        const char* text;
    } cases[] = {
        {"caption_lives", RValue::Real(12), "12"},
        {"caption_health", RValue::Real(2.5), "2.50"},
        {"caption_score", RValue(), "undefined"},
        {"error_last", RValue::Int32(7), "7"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Set(c.name, c.value));
        EXPECT_EQ(Text(c.name), c.text) << c.name;
    }
    ASSERT_TRUE(Set("error_last", RValue::Text("boom")));
    EXPECT_EQ(Text("error_last"), "boom");
    // 0.5 already counts as set here, unlike the flags that round first, where 0.5 gives 0.
    ASSERT_TRUE(Set("error_occurred", 0.5));
    EXPECT_EQ(Num("error_occurred"), 1);
    ASSERT_TRUE(Set("error_occurred", 0.4));
    EXPECT_EQ(Num("error_occurred"), 0);
    ASSERT_TRUE(Set("error_occurred", std::nan("")));  // NaN counts as set
    EXPECT_EQ(Num("error_occurred"), 1);
}

TEST_F(GlobalVariableTest, InputAndFixedFacts) {
    ASSERT_TRUE(Set("keyboard_lastchar", RValue::Text("\xc3\xa9t\xc3\xa9")));  // "été"
    // Keeps the first byte of the text, sign-extended: 0xC3 is -61 as a signed byte, which becomes
    // 0xFFC3 in 16 bits.
    EXPECT_EQ(IO_GetLastChar(), static_cast<uint16_t>(static_cast<int8_t>('\xc3')));
    ASSERT_TRUE(Set("keyboard_lastchar", 65));  // not a string: ignored
    EXPECT_EQ(IO_GetLastChar(), static_cast<uint16_t>(static_cast<int8_t>('\xc3')));
    ASSERT_TRUE(Set("keyboard_lastchar", RValue::Text("A")));
    EXPECT_EQ(Text("keyboard_lastchar"), "A");
    ASSERT_TRUE(Set("keyboard_string", RValue::Text("h\xc3\xa9llo")));
    EXPECT_EQ(Text("keyboard_string"), "h\xc3\xa9llo");
    // A number empties the string, whereas keyboard_lastchar above keeps its value.
    ASSERT_TRUE(Set("keyboard_string", 5));  // not a string: no text
    EXPECT_EQ(Text("keyboard_string"), "");
    ASSERT_TRUE(Set("mouse_button", 2));
    EXPECT_EQ(Num("mouse_button"), 2);
    ASSERT_TRUE(Set("mouse_button", 5));  // not a button: ignored
    EXPECT_EQ(Num("mouse_button"), 2);

    EXPECT_EQ(Num("os_type"), 1);
    EXPECT_EQ(Num("os_version"), 167833607);
    EXPECT_EQ(Num("os_browser"), -1);
    EXPECT_EQ(Num("os_device"), -1);
    for (const char* fixed : {"os_type", "os_device", "os_version", "os_browser"})
        EXPECT_FALSE(Set(fixed, 6)) << fixed;
    const RValue page = Get("font_texture_page_size");
    EXPECT_EQ(page.Kind(), VALUE_INT64);
    EXPECT_EQ(page.v64, 1024);
    ASSERT_TRUE(Set("font_texture_page_size", 512));
    EXPECT_EQ(Get("font_texture_page_size").v64, 512);
    ASSERT_TRUE(Set("font_texture_page_size", 1024));
    EXPECT_EQ(Get("pointer_null").Kind(), VALUE_PTR);
    EXPECT_EQ(Get("pointer_invalid").v64, -1);
    EXPECT_EQ(Get("undefined").Kind(), VALUE_UNDEFINED);
    for (const char* dir :
         {"working_directory", "program_directory", "temp_directory", "game_save_id"}) {
        const std::string text = Text(dir);
        // Fatal because back() on an empty string is undefined.
        ASSERT_FALSE(text.empty()) << dir;
        EXPECT_EQ(text.back(), '/') << dir;
    }
}

}  // namespace
