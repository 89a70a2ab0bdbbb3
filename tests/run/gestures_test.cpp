// The gesture recogniser fed touch states step by step under the virtual
// clock: taps, double taps, tap counts, drag and flick, pinch and rotate.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/builtins/interaction/gesture_builtins.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/run/gesture_objects.h"
#include "engine/run/input_events.h"
#include "engine/run/input_state.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/run/run_state.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/event_info.h"
#include "engine/support/ds_map.h"
#include "tests/common/engine_clock.h"
#include "tests/common/fixture_game.h"
#include "tests/common/game_test.h"
#include "tests/common/loader_fixture.h"

namespace {

using Lines = std::vector<std::string>;
using Values = std::map<std::string, double>;

const char* const kNames[] = {"tap",         "double_tap",  "drag_start",  "dragging",
                              "drag_end",    "flick",       "pinch_start", "pinch_in",
                              "pinch_out",   "pinch_end",   "rotate_start", "rotating",
                              "rotate_end"};

// A touch of device d at (x, y) in window pixels, or no touch.
struct Touch {
    int32_t device;
    int32_t x, y;
};

class GestureTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        clock = &UseClock();
        IO_Init();
        Header_SetSecondGeneration(true);
    }
    void TearDown() override {
        Header_SetSecondGeneration(false);
        Gesture_FreeAll();
        IO_End();
        UseSystemClock();
        GameTest::TearDown();
    }

    // A watcher listening to every global gesture event: each logs its name
    // and keeps a copy of its map.
    void Watch() {
        const int watcher = game.AddObject("obj_watch");
        for (int32_t sub = 0; sub < 13; ++sub)
            game.On(watcher, EVENT_GESTURE, sub + EV_GESTURE_GLOBAL_OFFSET, kNames[sub],
                    [this](CInstance*) { maps.push_back(CurrentMap()); });
        std::string error;
        ASSERT_TRUE(game.Load(&error)) << error;
        game.Spawn(watcher);
    }

    static Values CurrentMap() {
        Values v;
        CDS_Map* map = GetDsMapLocked(RunState.eventDataMap);
        if (!map) return v;
        for (const DsMapNode* n = map->First(); n; n = map->Next(n))
            v[n->key.pString ? n->key.pString->Text() : ""] = n->value.val;
        return v;
    }

    // One step ms after the previous with these fingers down; the events it
    // raised.
    Lines Step(int64_t ms, std::vector<Touch> touches = {}) {
        clock->Advance(ms * 1000);
        for (const Touch& t : touches)
            if (t.device == 0) ViewInput_MouseMove(t.x, t.y);
        const bool mouse = !touches.empty() && touches[0].device == 0;
        if (mouse != mouseDown) {
            ViewInput_MouseButton(1, mouse, false, touches.empty() ? 0 : touches[0].x,
                                  touches.empty() ? 0 : touches[0].y);
            mouseDown = mouse;
        }
        ViewInput_UpdateMouseEvents();
        IO_Update();
        for (int32_t d = 1; d < kGestureDevices; ++d) Input.buttonDown[d][0] = 0;
        for (const Touch& t : touches) {
            if (t.device == 0) continue;
            Input.buttonDown[t.device][0] = 1;
            Input.pointerX[t.device] = t.x;
            Input.pointerY[t.device] = t.y;
        }
        EventLog().clear();
        HandleMouse();
        Lines out;
        for (const std::string& line : EventLog()) out.push_back(line.substr(0, line.find(' ')));
        return out;
    }

    // The events of one kind (the fingers also make drags and taps).
    static void Keep(const Lines& events, const std::string& prefix, Lines* out) {
        for (const std::string& e : events)
            if (e.rfind(prefix, 0) == 0) out->push_back(e);
    }

    VirtualClock* clock = nullptr;
    bool mouseDown = false;
    std::vector<Values> maps;
};

const Touch kAt{0, 100, 100};
const Lines kNone{};

TEST_F(GestureTest, ATapComesAfterTheDoubleTapTimeAndASecondTapMakesADoubleTap) {
    Watch();
    // Touched for 50 ms, then the tap waits out the double-tap time.
    EXPECT_EQ(Step(16, {kAt}), kNone);
    EXPECT_EQ(Step(50, {kAt}), kNone);
    EXPECT_EQ(Step(16), kNone);
    EXPECT_EQ(Step(50), kNone);
    EXPECT_EQ(Step(60), (Lines{"tap"}));
    EXPECT_EQ(maps.back()["tapcount"], 1.0);
    EXPECT_EQ(maps.back()["rawposX"], 100.0);
    // Two quick taps within 0.1 inch: one double tap, no tap.
    EXPECT_EQ(Step(16, {kAt}), kNone);
    EXPECT_EQ(Step(16), kNone);
    EXPECT_EQ(Step(16, {{0, 103, 100}}), kNone);
    EXPECT_EQ(Step(16), (Lines{"double_tap"}));
    EXPECT_EQ(Step(200), kNone);
    // The second touch too far away: the first tap at once.
    EXPECT_EQ(Step(16, {kAt}), kNone);
    EXPECT_EQ(Step(16), kNone);
    EXPECT_EQ(Step(16, {{0, 200, 100}}), (Lines{"tap"}));
    EXPECT_EQ(RunState.eventDataMap, -1);
    EXPECT_EQ(Step(200), kNone);
    // A tap that moved a little reports where it ended and where it began.
    Step(16, {kAt});
    Step(16, {{0, 105, 100}});
    Step(16);
    EXPECT_EQ(Step(200), (Lines{"tap"}));
    EXPECT_EQ(maps.back()["rawposX"], 105.0);
    EXPECT_EQ(maps.back()["rawstartposX"], 100.0);
    // A second touch that moves off turns into a drag from where it landed,
    // and the first touch is a tap there.
    EXPECT_EQ(Step(16, {kAt}), kNone);
    EXPECT_EQ(Step(16), kNone);
    EXPECT_EQ(Step(16, {{0, 103, 100}}), kNone);
    EXPECT_EQ(Step(16, {{0, 120, 100}}), (Lines{"tap", "drag_start"}));
    EXPECT_EQ(maps[maps.size() - 2]["rawposX"], 103.0);
    EXPECT_EQ(maps[maps.size() - 2]["tapcount"], 1.0);
    EXPECT_EQ(maps.back()["rawposX"], 103.0);
}

TEST_F(GestureTest, WithTapCountOnThreeQuickTapsCountOneTwoThree) {
    Watch();
    Gesture_Settings().tapCount = true;
    Lines all;
    std::vector<Touch> down{kAt}, up{};
    for (const auto& touches : {down, up, down, up, down, up, up, up}) {
        for (const std::string& e : Step(30, touches)) all.push_back(e);
    }
    Step(200);
    // The second touch also makes a double tap.
    EXPECT_EQ(all, (Lines{"tap", "tap", "double_tap", "tap"}));
    ASSERT_EQ(maps.size(), 4u);
    EXPECT_EQ(maps[0]["tapcount"], 1.0);
    EXPECT_EQ(maps[1]["tapcount"], 2.0);
    EXPECT_EQ(maps[3]["tapcount"], 3.0);
}

TEST_F(GestureTest, ARestingFingerDragsAndAFastReleaseFlicks) {
    Watch();
    EXPECT_EQ(Step(16, {kAt}), kNone);
    EXPECT_EQ(Step(100, {kAt}), kNone);
    // Past the drag time: the drag starts at the first touch point.
    EXPECT_EQ(Step(100, {kAt}), (Lines{"drag_start"}));
    EXPECT_EQ(maps.back()["rawposX"], 100.0);
    EXPECT_EQ(Step(16, {kAt}), kNone);  // not moved: no dragging
    EXPECT_EQ(Step(16, {{0, 110, 100}}), (Lines{"dragging"}));
    EXPECT_EQ(maps.back()["rawdiffX"], 10.0);
    // Released while 200 px (2 in) moved in 16 ms: a flick.
    EXPECT_EQ(Step(16, {{0, 310, 100}}), (Lines{"dragging"}));
    EXPECT_EQ(Step(16), (Lines{"drag_end", "flick"}));
    EXPECT_EQ(maps[maps.size() - 2]["isflick"], 1.0);
    // A slow drag ends without one.
    Step(100);
    Step(16, {kAt});
    Step(200, {kAt});
    Step(100, {{0, 101, 100}});
    EXPECT_EQ(Step(100), (Lines{"drag_end"}));
    EXPECT_EQ(maps.back()["isflick"], 0.0);
}

TEST_F(GestureTest, TheDragGoesToTheInstanceUnderItsStart) {
    const int obj = game.AddObject("obj_a");
    game.On(obj, EVENT_GESTURE, EV_GESTURE_DRAG_START, "local_start");
    game.On(obj, EVENT_GESTURE, EV_GESTURE_DRAG_END, "local_end");
    game.On(obj, EVENT_GESTURE, EV_GESTURE_FLICK, "local_flick");
    std::string error;
    ASSERT_TRUE(game.Load(&error)) << error;
    const int32_t sprite = Sprite_AddNew();
    Sprite_Data(sprite)->m_width = Sprite_Data(sprite)->m_height = 16;
    Sprite_Data(sprite)->m_bbox = {0, 0, 15, 15};
    Sprite_Data(sprite)->m_numb = 1;
    CInstance* under = game.Spawn(obj, 0, 0);
    CInstance* away = game.Spawn(obj, 100, 100);
    under->SetSpriteIndex(sprite);
    away->SetSpriteIndex(sprite);
    const std::string u = " " + std::to_string(under->i_id);
    Step(16, {{0, 5, 5}});
    Step(200, {{0, 5, 5}});
    EXPECT_EQ(EventLog(), (Lines{"local_start" + u}));
    Step(16, {{0, 305, 5}});
    // The flick also goes to what lies under the finger where it let go.
    CInstance* there = game.Spawn(obj, 300, 0);
    there->SetSpriteIndex(sprite);
    Step(16);
    EXPECT_EQ(EventLog(), (Lines{"local_end" + u, "local_flick" + u,
                                 "local_flick " + std::to_string(there->i_id)}));
}

TEST_F(GestureTest, TwoFingersClosingInPinchIn) {
    Watch();
    // 9 px a step stays below the drag distance.
    Step(16, {{0, 100, 100}, {1, 300, 100}});
    Lines all;
    for (int k = 1; k <= 5; ++k)
        Keep(Step(16, {{0, 100 + 9 * k, 100}, {1, 300 - 9 * k, 100}}), "pinch", &all);
    // Moving together keeps the distance: no pinch event.
    Keep(Step(16, {{0, 145, 105}, {1, 255, 105}}), "pinch", &all);
    Keep(Step(16), "pinch", &all);
    EXPECT_EQ(all, (Lines{"pinch_start", "pinch_in", "pinch_in", "pinch_end"}));
    EXPECT_LT(maps[2]["absolutescale"], 1.0);
    // The absolute scale is from the start, the relative one from the last.
    EXPECT_LT(maps[2]["absolutescale"], maps[2]["relativescale"]);
    EXPECT_EQ(maps[0]["rawmidpointX"], 200.0);
}

TEST_F(GestureTest, ARotationAcrossTheSeamReportsSmallSteps) {
    Watch();
    // Finger 1 circles finger 0 at radius 100 px through straight below
    // (angle 0) from the right side to the left.
    auto at = [](double degrees) {
        const double r = degrees * 3.14159265358979 / 180.0;
        return Touch{1, 200 + static_cast<int32_t>(std::lround(100 * std::sin(r))),
                     200 + static_cast<int32_t>(std::lround(100 * std::cos(r)))};
    };
    Lines all;
    std::vector<double> relative;
    for (int k = 0; k <= 16; ++k) {
        const auto before = maps.size();
        Keep(Step(20, {{0, 200, 200}, at(60.0 - 5.0 * k)}), "rotat", &all);
        for (size_t m = before; m < maps.size(); ++m)
            if (maps[m].count("relativeangle") && maps[m]["relativeangle"] != 0.0)
                relative.push_back(maps[m]["relativeangle"]);
    }
    Keep(Step(20), "rotat", &all);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), "rotate_start");
    EXPECT_EQ(all.back(), "rotate_end");
    ASSERT_FALSE(relative.empty());
    for (double r : relative) EXPECT_LT(std::fabs(r), 10.0);
    double total = 0.0;
    for (Values& m : maps)
        if (m.count("absoluteangle")) total = m["absoluteangle"];
    EXPECT_LT(total, -30.0);
}

TEST_F(GestureTest, OutsideTheLayerFormatNothingIsRecognised) {
    Watch();
    Header_SetSecondGeneration(false);
    Step(16, {kAt});
    Step(300, {kAt});
    EXPECT_EQ(Step(16), kNone);
    EXPECT_TRUE(Gestures.gestures.empty());
}

}  // namespace

namespace {

// Runs a registered built-in by name.
double Call(const char* name, std::vector<RValue> args = {}) {
    int32_t index = -1;
    BuiltinFunction fn = nullptr;
    if (!FindBuiltinFunction(name, &index) || !GetBuiltinFunctionInfo(index, nullptr, &fn, nullptr, nullptr))
        return -12345.0;
    RValue result;
    fn(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result.val;
}

TEST_F(GestureTest, ThresholdsKeepWholeMicrosecondsAndFloats) {
    Watch();
    // The fixture registers only the built-ins its compiled code calls.
    RegisterGestureFunctions();
    EXPECT_DOUBLE_EQ(Call("gesture_get_drag_time"), 0.16);
    EXPECT_EQ(Call("gesture_get_tap_count"), 0.0);
    Call("gesture_double_tap_time", {RValue::Real(0.0000015)});
    EXPECT_DOUBLE_EQ(Call("gesture_get_double_tap_time"), 0.000001);
    Call("gesture_rotate_angle", {RValue::Real(7.3)});
    EXPECT_EQ(Call("gesture_get_rotate_angle"), static_cast<double>(7.3f));
    Call("gesture_tap_count", {RValue::Real(1)});
    EXPECT_EQ(Call("gesture_get_tap_count"), 1.0);
    EXPECT_TRUE(Gesture_Settings().tapCount);
}

}  // namespace
