/*
 * Reads and writes the built-in variables that belong to an instance, by name and on one spawned
 * instance, and compares the answers with the instance's own fields. Writes that touch more than
 * one field are followed to their other effects: hspeed and vspeed against speed and direction,
 * the bounding box after a move or a scaling, the physics body, the layer and its depth. SetUp
 * registers the table, loads a game with one object and spawns the instance; Get and Set then look
 * the name up and pass that instance. A few values come from process-wide state, which is put back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/physics/physics_fixture.h"
#include "engine/graphics/display_state.h"
#include "engine/support/async_requests.h"
#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/room/layers.h"
#include "engine/run/frame_loop.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

namespace {

constexpr uint32_t kWholeVariable = BUILTIN_NO_INDEX;

// The full built-in table and one instance of "obj_thing" in the room.
class InstanceVariableTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        Variable_FreeAll();
        InitBuiltinVariables();
        obj = game.AddObject("obj_thing");
        ASSERT_TRUE(game.Load());
        inst = game.Spawn(obj);
    }
    void TearDown() override {
        // Depth writes put an entry into a global queue. It is emptied here while the game that
        // holds the instance still exists.
        RunQueues.depthChange.Clear();
        FreeBuiltinVariables();
        Variable_FreeAll();
        RecordErrorsTest::TearDown();
    }

    RValue Get(const char* name, uint32_t index = kWholeVariable) {
        RValue out;
        const int32_t id = FindBuiltinVariable(name);
        EXPECT_GE(id, 0) << name;
        EXPECT_TRUE(GetVariableById(inst, id, index, &out)) << name;
        return out;
    }
    double Num(const char* name, uint32_t index = kWholeVariable) { return Get(name, index).val; }
    bool Set(const char* name, const RValue& v, uint32_t index = kWholeVariable) {
        return SetVariableById(inst, FindBuiltinVariable(name), index, &v);
    }
    bool Set(const char* name, double v, uint32_t index = kWholeVariable) {
        return Set(name, RValue::Real(v), index);
    }

    FixtureGame game;
    int obj = 0;
    CInstance* inst = nullptr;
};

TEST_F(InstanceVariableTest, RegistrationOrderAndTheReadOnlyOnes) {
    // Ids follow the order of registration: instance variables from 0 up to FirstGlobal() - 1,
    // globals after them. A variable added next to one of the names checked here shifts it, and
    // one added behind font_texture_page_size also changes the distances from the end.
    EXPECT_EQ(FindBuiltinVariable("x"), 0);
    EXPECT_EQ(FindBuiltinVariable("y"), 1);
    EXPECT_EQ(FindBuiltinVariable("layer"), BuiltinVariables_FirstGlobal() - 1);
    EXPECT_EQ(FindBuiltinVariable("argument_relative"), BuiltinVariables_FirstGlobal());
    const int32_t count = BuiltinVariableCount();
    EXPECT_EQ(FindBuiltinVariable("font_texture_page_size"), count - 7);
    EXPECT_EQ(FindBuiltinVariable("os_type"), count - 6);
    EXPECT_EQ(FindBuiltinVariable("browser_height"), count - 1);
    EXPECT_LE(count, BUILTIN_VARIABLE_CAPACITY);
    EXPECT_TRUE(GetBuiltinVariable(FindBuiltinVariable("room_width"))->canSet);

    // Every variable without a setter refuses writes and keeps its value.
    int readOnly = 0;
    // Covers the instance variables alone. Each one without a setter is offered 12345 at index 0
    // and must refuse it, keep its kind and, when it is a real, its value.
    for (int32_t id = 0; id < BuiltinVariables_FirstGlobal(); ++id) {
        if (GetBuiltinVariable(id)->canSet) continue;
        ++readOnly;
        RValue before;
        GetVariableById(inst, id, 0, &before);
        const RValue v = RValue::Real(12345);
        EXPECT_FALSE(SetVariableById(inst, id, 0, &v)) << GetBuiltinVariableName(id);
        RValue after;
        GetVariableById(inst, id, 0, &after);
        EXPECT_EQ(after.kind, before.kind) << GetBuiltinVariableName(id);
        if (before.Kind() == VALUE_REAL) {
            EXPECT_EQ(after.val, before.val);
        }
    }
    // Makes sure the loop met enough read-only variables; if canSet were true everywhere, the
    // checks inside it would not run at all.
    EXPECT_GT(readOnly, 20);
    EXPECT_EQ(inst->i_id, 100001);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(InstanceVariableTest, FlagConventions) {
    // Two conventions appear. solid and persistent are on when the nearest integer is not 0, so -1
    // and -2 count as on; the timeline flags need that integer above 0, so -1 is off, and 0.5,
    // which rounds to the even 0, is off too.
    struct Case {
        const char* name;
        double value;
        double reads;
    } cases[] = {
        {"solid", -1, 1},
        {"solid", 0.4, 0},
        {"solid", 0.6, 1},
        {"visible", 0, 0},
        {"persistent", -2, 1},
        {"timeline_running", -1, 0},
        {"timeline_running", 0.5, 0},
        {"timeline_running", 1.5, 1},
        {"timeline_loop", -1, 0},
        {"timeline_loop", 2, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Set(c.name, c.value)) << c.name;
        EXPECT_EQ(Num(c.name), c.reads) << c.name << " = " << c.value;
    }
    // Strings go through their number form.
    ASSERT_TRUE(Set("solid", RValue::Text("0")));
    EXPECT_EQ(Num("solid"), 0);
}

TEST_F(InstanceVariableTest, AlarmsImagesAndDepth) {
    ASSERT_TRUE(Set("alarm", 7.5, 12));  // index 12 addresses alarm 0
    EXPECT_EQ(inst->GetAlarm(0), 8);     // nearest, halves to even
    // Without an index the write goes to alarm 0 and replaces the 8; alarm 5 still reads -1.
    ASSERT_TRUE(Set("alarm", 3, kWholeVariable));
    EXPECT_EQ(Num("alarm", 5), -1);
    EXPECT_EQ(Num("alarm"), 3);
    ASSERT_TRUE(Set("alarm", 4, 11));
    EXPECT_EQ(inst->GetAlarm(11), 4);

    // image_single combines speed and frame. Writing -1 sets the speed to 1 and leaves the frame;
    // a frame number stores that frame and stops the animation. Reading gives the frame while the
    // speed is 0, and -1 at the speed of 0.5 tried here.
    inst->i_imageindex = 1.0f;
    ASSERT_TRUE(Set("image_single", -1));
    EXPECT_EQ(inst->i_imagespeed, 1.0f);
    EXPECT_EQ(inst->i_imageindex, 1.0f);
    ASSERT_TRUE(Set("image_single", 2));
    EXPECT_EQ(inst->i_imageindex, 2.0f);
    EXPECT_EQ(inst->i_imagespeed, 0.0f);
    inst->i_imagespeed = 0.5f;
    EXPECT_EQ(Num("image_single"), -1);
    ASSERT_TRUE(Set("image_single", 0));  // 0 is a frame too
    EXPECT_EQ(inst->i_imageindex, 0.0f);
    EXPECT_EQ(inst->i_imagespeed, 0.0f);
    EXPECT_EQ(Num("image_single"), 0);

    // Path positions are kept within 0 ... 1.
    ASSERT_TRUE(Set("path_position", 1.5));
    ASSERT_TRUE(Set("path_positionprevious", -0.5));
    EXPECT_EQ(Num("path_position"), 1);
    EXPECT_EQ(Num("path_positionprevious"), 0);

    // The fraction is cut, not rounded: 4294967295.9 rounded up would be 4294967296, which does
    // not fit in 32 bits.
    ASSERT_TRUE(Set("image_blend", 4294967295.9));
    EXPECT_EQ(Num("image_blend"), 4294967295.0);  // read as unsigned

    // Emptied so that the count starts at 0. Writing the present depth queues nothing, and the two
    // changes after it share one entry, while the field takes -11 at once.
    RunQueues.depthChange.Clear();
    ASSERT_TRUE(Set("depth", inst->i_depth));
    EXPECT_EQ(RunQueues.depthChange.Count(), 0);
    ASSERT_TRUE(Set("depth", -10));
    ASSERT_TRUE(Set("depth", -11));
    EXPECT_EQ(RunQueues.depthChange.Count(), 1);
    EXPECT_EQ(inst->i_depth, -11.0f);
}

TEST_F(InstanceVariableTest, MotionVariablesKeepBothDescriptions) {
    // Direction counts counter-clockwise with y pointing down: up is 90,
    // down 270. Every quadrant and both axes.
    struct Case {
        double hspeed, vspeed, direction, speed;
    } fromCartesian[] = {
        {3, -4, 53.130102, 5},  {-3, -4, 126.869898, 5}, {-3, 4, 233.130102, 5},
        {3, 4, 306.869898, 5},  {0, -2, 90, 2},          {0, 2, 270, 2},
        {-2, 0, 180, 2},        {2, 0, 0, 2},            {0, 0, 0, 0},
    };
    // The two parts are written one after the other, so the check waits until both are in. For 3
    // and -4 the angle is 53.13 degrees and the speed the root of 9 + 16, which is 5; the other
    // quadrants give 180 - 53.13, 180 + 53.13 and 360 - 53.13.
    for (const Case& c : fromCartesian) {
        ASSERT_TRUE(Set("hspeed", c.hspeed));
        ASSERT_TRUE(Set("vspeed", c.vspeed));
        EXPECT_NEAR(Num("direction"), c.direction, 1e-4) << c.hspeed << ", " << c.vspeed;
        EXPECT_EQ(Num("speed"), c.speed) << c.hspeed << ", " << c.vspeed;
    }
    struct Polar {
        double direction, hspeed, vspeed;
    } fromPolar[] = {{90, 0, -2}, {270, 0, 2}, {180, -2, 0}, {0, 2, 0}};
    ASSERT_TRUE(Set("speed", 2));
    for (const Polar& p : fromPolar) {
        ASSERT_TRUE(Set("direction", p.direction));
        // The tiny sines and cosines of the axes are snapped.
        EXPECT_EQ(Num("hspeed"), p.hspeed) << p.direction;
        EXPECT_EQ(Num("vspeed"), p.vspeed) << p.direction;
    }
    ASSERT_TRUE(Set("direction", 90));
    ASSERT_TRUE(Set("direction", -90));
    EXPECT_EQ(Num("direction"), 270.0);
    ASSERT_TRUE(Set("direction", 720));
    EXPECT_EQ(Num("direction"), 0.0);
    ASSERT_TRUE(Set("direction", 1e30));  // reduced first: no endless stepping
    EXPECT_GE(Num("direction"), 0.0);
    EXPECT_LT(Num("direction"), 360.0);
}

TEST_F(InstanceVariableTest, BoundingBoxFollowsTheInstanceAndItsSprite) {
    const int32_t s = Sprite_AddNew();
    CSprite* sprite = Sprite_Data(s);
    sprite->m_numb = 1;
    sprite->m_width = 32;
    sprite->m_height = 16;
    sprite->m_xorigin = 16;
    sprite->m_yorigin = 8;
    // The right and bottom edges are the last pixels inside, 31 and 15 for a 32 by 16 image. At x
    // 100 with origin 16 the box runs from 100 - 16 = 84 to 84 + 31 = 115.
    sprite->m_bbox.right = 31;
    sprite->m_bbox.bottom = 15;
    ASSERT_TRUE(Set("sprite_index", s));
    ASSERT_TRUE(Set("x", 100));
    ASSERT_TRUE(Set("y", 50));
    EXPECT_EQ(Num("bbox_left"), 84);
    EXPECT_EQ(Num("bbox_right"), 115);
    EXPECT_EQ(Num("bbox_top"), 42);
    EXPECT_EQ(Num("bbox_bottom"), 57);
    ASSERT_TRUE(Set("x", 200));
    EXPECT_EQ(Num("bbox_left"), 184);
    // A negative scale mirrors: the width becomes 32 * -2 = -64. The corners fall at 200 + 32 =
    // 232 and 200 - 32 = 168, and since the right edge is the last pixel inside, the box spans 168
    // to 231.
    ASSERT_TRUE(Set("image_xscale", -2));
    EXPECT_EQ(Num("sprite_width"), -64);
    EXPECT_EQ(Num("sprite_xoffset"), -32);
    ASSERT_TRUE(Set("image_yscale", 0.5));
    EXPECT_EQ(Num("sprite_height"), 8);
    EXPECT_EQ(Num("sprite_yoffset"), 4);
    EXPECT_EQ(Num("sprite_width"), -64);
    EXPECT_EQ(Num("bbox_left"), 168);  // mirrored about the origin, twice as wide
    EXPECT_EQ(Num("bbox_right"), 231);
    EXPECT_EQ(Num("bbox_top"), 46);  // half as high
    EXPECT_EQ(Num("bbox_bottom"), 53);
    ASSERT_TRUE(Set("sprite_index", 99));
    EXPECT_EQ(Num("sprite_width"), 0);
    EXPECT_EQ(Num("bbox_left"), 200);  // no sprite: the position itself
}

TEST_F(InstanceVariableTest, PhysicsNeedsAWorldAndABody) {
    EXPECT_EQ(Get("phy_speed_x").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Get("phy_rotation").Kind(), VALUE_UNDEFINED);
    EXPECT_FALSE(Set("phy_speed_x", 1));
    EXPECT_EQ(Errors(), "Can not set any physics properties as physics has not been in this room.");
    // The world is checked before the body, and only by the rows that need it.
    RuntimeError_ClearRecorded();
    EXPECT_FALSE(Set("phy_position_x", 1));
    // phy_bullet does not ask for the world, so its message is about the body even though both are
    // missing.
    EXPECT_FALSE(Set("phy_bullet", 1));
    EXPECT_EQ(Errors(),
              "Can not set any physics properties as physics has not been in this room.|"
              "Can not set the physics property for object \"obj_thing\", as physics have not "
              "been enabled for this object.");

    // 30 steps a second and half a unit per pixel. These two numbers explain the factors below: 10
    // pixels become 5.0 in the body, and 2 pixels per step become 2 * 0.5 * 30 = 30 per second.
    game.room.m_pPhysicsWorld = CPhysicsWorld::Create(30, 0.5f);
    RuntimeError_ClearRecorded();
    EXPECT_FALSE(Set("phy_rotation", 1));
    EXPECT_EQ(Errors(),
              "Can not set the physics property for object \"obj_thing\", as physics have not "
              "been enabled for this object.");

    CPhysicsFixture fixture(1);
    fixture.SetBoxShape(1, 1);
    ASSERT_EQ(game.room.m_pPhysicsWorld->CreateBody(&fixture, inst, 0, 0), 0);
    // Used to compare the body itself with what the variables report. The world takes the body
    // along when it is deleted below, so this pointer must not be used after that.
    const b2Body* body = inst->i_physicsbody->m_body;
    ASSERT_TRUE(Set("phy_position_y", 6));
    ASSERT_TRUE(Set("phy_position_x", 10));  // the other axis stays
    EXPECT_EQ(body->GetPosition().x, 5.0f);
    EXPECT_EQ(body->GetPosition().y, 3.0f);
    EXPECT_EQ(Num("phy_position_x"), 10.0);
    EXPECT_EQ(Num("phy_position_y"), 6.0);
    ASSERT_TRUE(Set("phy_rotation", 90));
    EXPECT_NEAR(Num("phy_rotation"), 90.0, 1e-4);
    ASSERT_TRUE(Set("phy_speed_y", 1));
    ASSERT_TRUE(Set("phy_speed_x", 2));  // pixels per step at 30 steps a second
    EXPECT_NEAR(body->GetLinearVelocity().x, 2 * 0.5 * 30, 1e-4);
    EXPECT_NEAR(body->GetLinearVelocity().y, 1 * 0.5 * 30, 1e-4);
    EXPECT_NEAR(Num("phy_speed_y"), 1.0, 1e-5);
    ASSERT_TRUE(Set("phy_speed_y", 0));
    EXPECT_EQ(Num("phy_kinematic"), 1);  // a static body given a speed moves as kinematic
    EXPECT_NEAR(Num("phy_speed"), 2.0, 1e-5);
    EXPECT_EQ(Num("phy_collision_points"), 0);
    // Reads directly into a prepared value because Get starts with a new one, which would hide
    // that nothing was written.
    RValue kept = RValue::Real(-7);
    ASSERT_TRUE(GetVariableById(inst, FindBuiltinVariable("phy_collision_x"), 0, &kept));
    EXPECT_EQ(kept.val, -7.0);  // not in the contact: left as it was
    // The world takes the body along when it goes.
    delete game.room.m_pPhysicsWorld;
    EXPECT_EQ(inst->i_physicsbody, nullptr);
    // The room would otherwise keep a pointer to the deleted world.
    game.room.m_pPhysicsWorld = nullptr;
}

TEST_F(InstanceVariableTest, LayerReadsOnlyLayersOfTheRoom) {
    EXPECT_EQ(Num("layer"), -1);
    // Two kinds of layer: one created at depth 100, which the variable reports by id, and one made
    // for a depth, which reads as -1. Moving to the first also gives the instance the depth 100.
    const int32_t named = Layer_Create(&game.room, 100, nullptr)->m_id;
    const int32_t dynamic = Layer_CreateDynamic(&game.room, 200)->m_id;
    ASSERT_TRUE(Set("layer", named));
    EXPECT_EQ(Num("layer"), named);
    EXPECT_EQ(inst->i_depth, 100.0f);
    ASSERT_TRUE(Set("layer", dynamic));  // made for a depth: not reported
    EXPECT_EQ(Num("layer"), -1);
    ASSERT_TRUE(Set("layer", named + 0.9));  // truncated toward zero
    EXPECT_EQ(Num("layer"), named);
    ASSERT_TRUE(Set("layer", dynamic + 50));  // no such layer: on none, the id kept
    EXPECT_FALSE(inst->i_onlayer);
    EXPECT_EQ(inst->i_layer, dynamic + 50);
}

// Integer fields take the nearest integer to the value in single precision,
// halves to even: 2.5000000001 is 2.5 as a float, so 2.
TEST_F(InstanceVariableTest, IntegerFieldsRoundTheirValues) {
    // The detour through single precision decides the result: as a double, 2.5000000001 lies above
    // the half and would round to 3.
    struct Case {
        const char* name;
        double value, reads;
    } cases[] = {
        {"mask_index", 2.5000000001, 2}, {"mask_index", 3.5, 4},
        {"path_endaction", 2.5000000001, 2}, {"path_endaction", 1.5, 2},
        {"timeline_index", 2.5000000001, 2}, {"timeline_index", -0.5, 0},
        {"alarm", 2.5000000001, 2},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Set(c.name, c.value)) << c.name;
        EXPECT_EQ(Num(c.name), c.reads) << c.name << " = " << c.value;
    }
    // Only the index changes: the timeline's position and state stay.
    inst->i_timelineposition = 7;
    inst->i_timelinerunning = true;
    ASSERT_TRUE(Set("timeline_index", 1));
    EXPECT_EQ(inst->i_timelineposition, 7.0f);
    EXPECT_TRUE(inst->i_timelinerunning);
}

// Values common to all instances read the module that keeps them.
TEST_F(InstanceVariableTest, SharedValuesReadTheRunState) {
    // Different numbers tell the sources apart. webgl_enabled has no field set here and is
    // expected to be 1 as it stands.
    AsyncRequests.loadMap = 12;
    RunState.eventDataMap = 13;
    RunState.deltaTime = 16667;
    DisplayState.displayAA = 6;
    const struct {
        const char* name;
        double reads;
    } cases[] = {{"async_load", 12},     {"event_data", 13},   {"delta_time", 16667},
                 {"display_aa", 6},      {"webgl_enabled", 1}};
    for (const auto& c : cases) EXPECT_EQ(Num(c.name), c.reads) << c.name;
    // Returns the shared state to its resting values; the checks before are non-fatal, so this
    // also runs after a failure.
    AsyncRequests.loadMap = -1;
    RunState.eventDataMap = -1;
    RunState.deltaTime = 0;
    DisplayState.displayAA = 0;
}

}  // namespace
