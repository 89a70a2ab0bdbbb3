// The physics_* built-ins: each misuse's message in the order the checks
// run and the result it leaves, and what scripts see of templates, bindings,
// bodies and the world.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/builtins/physics/physics_builtins.h"
#include "engine/room/run_rooms.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/event_info.h"
#include "tests/common/builtin_call.h"
#include "tests/effects/physics_fixture.h"

namespace {

const char* const kNoWorld = "The current room does not have a physics world representation";
const char* const kNoBody = "The instance does not have an associated physics representation";
const char* const kBind = "Cannot bind a fixture if no physics world exists for the current room";
const char* const kNoFixture = "The physics fixture does not exist";
const char* const kBadPoint =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

class PhysicsBuiltinsTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        game.builtins = InitPhysicsFunctions;
        FreeBuiltinFunctions();
        InitPhysicsFunctions();
    }
    double Call(CInstance* self, const char* name, std::vector<RValue> args = {}) {
        const RValue r = CallBuiltinAs(self, nullptr, name, std::move(args));
        return r.Kind() == VALUE_REAL ? r.val : -999;
    }
    // A template of a box of half-size 5 x 5 pixels and density 1.
    double BoxTemplate() {
        const double f = Call(nullptr, "physics_fixture_create");
        Call(nullptr, "physics_fixture_set_box_shape", {N(f), N(5), N(5)});
        Call(nullptr, "physics_fixture_set_density", {N(f), N(1)});
        return f;
    }
};

TEST_F(PhysicsBuiltinsTest, EachMisuseIsReportedByTheFirstCheckThatFails) {
    const int obj = game.AddObject("obj_thing");
    ASSERT_TRUE(game.Load());
    RunRooms.current = &game.room;  // a room without a world
    CInstance* plain = game.Spawn(obj, 10, 10);
    const double fixture = Call(nullptr, "physics_fixture_create");
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;  // null: nothing said
        double result;        // -999: none written
    } noWorld[] = {
        {"physics_world_gravity", {N(0), N(1)}, kNoWorld, -999},
        {"physics_world_draw_debug", {N(1)}, kNoWorld, -999},
        {"physics_pause_enable",
         {N(1)},
         "physics_pause_enable() The current room does not have a physics world representation",
         -999},
        {"physics_fixture_bind", {N(99), N(-1)}, kNoFixture, -1},
        {"physics_fixture_bind", {N(fixture), N(-1)}, kBind, -1},
        {"physics_fixture_set_circle_shape", {N(99), N(5)}, kNoFixture, -999},
        {"physics_fixture_set_circle_shape", {N(fixture), N(5)}, kNoWorld, -999},
        {"physics_fixture_set_polygon_shape", {N(fixture)}, nullptr, -999},  // no world needed
        {"physics_apply_force", {N(0), N(0), N(1), N(1)}, kNoBody, -999},  // the body comes first
        {"physics_get_density", {N(0)}, kNoBody, -1},
        {"physics_test_overlap", {N(0), N(0), N(0), N(-1)}, kNoBody, 0},
        {"physics_remove_fixture", {N(-1), N(0)}, kBind, -1},
        {"physics_draw_debug", {}, kNoWorld, -999},
        {"physics_fixture_delete", {N(12345)}, nullptr, -999},
    };
    for (const Case& c : noWorld) {
        EXPECT_EQ(Call(plain, c.name, c.args), c.result) << c.name;
        if (c.message) {
            EXPECT_TRUE(Raised(c.message)) << c.name;
        } else {
            EXPECT_FALSE(Error_Occurred()) << c.name;
        }
    }
    RunRooms.current = nullptr;
    Call(nullptr, "physics_world_create", {N(0.1)});
    EXPECT_TRUE(Raised("No room is available to create a physics world for"));
    Call(nullptr, "physics_world_update_speed", {N(60)});
    EXPECT_TRUE(Raised("No room is available to create a physics world for"));
    RunRooms.current = &game.room;

    world = CPhysicsWorld::Create(30, kScale);
    game.room.m_pPhysicsWorld = world;
    Call(plain, "physics_draw_debug");  // a room with a world, an instance without a body
    EXPECT_FALSE(Error_Occurred());
    Call(nullptr, "physics_fixture_set_circle_shape", {N(fixture), N(5)});
    EXPECT_EQ(Call(nullptr, "physics_fixture_add_point", {N(fixture), N(1), N(1)}), -999);
    EXPECT_TRUE(Raised(kBadPoint));  // a circle takes no points
}

TEST_F(PhysicsBuiltinsTest, TemplatesBindToTargetsAndReportTheBodysFixtureIds) {
    const int obj = game.AddObject("obj_thing");
    const int none = game.AddObject("obj_none");
    Start();
    const double first = BoxTemplate();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(BoxTemplate(), 2);
    CInstance* a = game.Spawn(obj, 10, 10);
    CInstance* b = game.Spawn(obj, 50, 10);
    CInstance* gone = game.Spawn(obj, 90, 10);
    gone->i_marked = true;  // destroyed: skipped
    EXPECT_EQ(Call(a, "physics_fixture_bind", {N(first), N(none)}), -1);  // no instances
    EXPECT_EQ(world->m_world->GetBodyCount(), 0);
    EXPECT_EQ(Call(a, "physics_fixture_bind", {N(first), N(-3)}), 0);  // all: each body's first
    EXPECT_EQ(world->m_world->GetBodyCount(), 2);
    EXPECT_EQ(gone->i_physicsbody, nullptr);
    EXPECT_EQ(Call(a, "physics_fixture_bind_ext", {N(2), N(-1), N(3), N(4)}), 1);  // the second
    // The group index keeps 16 bits: 70000 reads back as 4464.
    Call(nullptr, "physics_fixture_set_collision_group", {N(first), N(70000)});
    EXPECT_EQ(Fixture_Find(static_cast<int32_t>(first))->m_definition.filter.groupIndex, 4464);
    // Fixture values by the body's own ids; an id it does not have reads 0.
    EXPECT_EQ(Call(b, "physics_set_density", {N(0), N(3)}), 0);
    EXPECT_EQ(Call(b, "physics_get_density", {N(0)}), 3);
    EXPECT_EQ(Call(b, "physics_get_density", {N(1)}), 0);
    EXPECT_EQ(Call(a, "physics_remove_fixture", {N(-1), N(1)}), 1);
    EXPECT_EQ(Call(a, "physics_remove_fixture", {N(-1), N(1)}), 0);
    EXPECT_FLOAT_EQ(static_cast<float>(Call(a, "physics_get_friction", {N(0)})), 0.2f);
    // Against itself, where it stands.
    EXPECT_EQ(Call(a, "physics_test_overlap", {N(10), N(10), N(0), N(-1)}), 1);
    EXPECT_EQ(Call(a, "physics_test_overlap", {N(30), N(30), N(45), N(b->i_id)}), 0);
}

TEST_F(PhysicsBuiltinsTest, APolygonTakesEightClockwisePoints) {
    Start();
    const double f = Call(nullptr, "physics_fixture_create");
    Call(nullptr, "physics_fixture_set_polygon_shape", {N(f)});
    for (int i = 0; i < 8; ++i) {
        const double a = 0.785398 * i;  // clockwise on screen (y grows downwards)
        Call(nullptr, "physics_fixture_add_point", {N(f), N(10 * std::cos(a)), N(10 * std::sin(a))});
    }
    EXPECT_FALSE(Error_Occurred());
    Call(nullptr, "physics_fixture_add_point", {N(f), N(0), N(0)});  // a ninth
    EXPECT_TRUE(Raised(kBadPoint));
    EXPECT_EQ(Fixture_Find(static_cast<int32_t>(f))->m_pointCount, 8);
}

TEST_F(PhysicsBuiltinsTest, CreatingAWorldWhereOneIsChangesOnlyItsScaleAndSpeed) {
    const int obj = game.AddObject("obj_thing");
    Start();
    world->m_paused = true;
    Call(game.Spawn(obj, 10, 10), "physics_fixture_bind", {N(BoxTemplate()), N(-1)});
    Call(nullptr, "physics_world_create", {N(0.5)});
    EXPECT_EQ(game.room.m_pPhysicsWorld, world);
    EXPECT_EQ(world->m_scale, 0.5f);
    EXPECT_EQ(world->m_updateSpeed, game.room.m_speed);
    EXPECT_EQ(world->m_world->GetBodyCount(), 1);
    EXPECT_TRUE(world->m_paused);
}

// A local force and its point are in the body's own axes: on a body turned
// a quarter, it acts as the world force along the turned axis at the turned
// point would on a twin body.
TEST_F(PhysicsBuiltinsTest, ALocalForceActsAlongTheBodysOwnAxes) {
    const int obj = game.AddObject("obj_thing");
    Start();
    CInstance* local = Box(obj, 100, 100, 5, 5);
    CInstance* twin = Box(obj, 300, 100, 5, 5);
    const float quarter = 1.5707964f;
    for (CInstance* i : {local, twin}) Body(i)->SetTransform(Body(i)->GetPosition(), quarter);
    // Local point (0, 5) px and force (10, 0): in the world the point sits at
    // (-5, 0) px from the centre and the force is (0, 10).
    Call(local, "physics_apply_local_force", {N(0), N(5), N(10), N(0)});
    Call(twin, "physics_apply_force", {N(295), N(100), N(0), N(10)});
    EXPECT_FALSE(Error_Occurred());
    world->Step(30, false);
    const b2Vec2 v = Body(local)->GetLinearVelocity();
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_GT(v.y, 0.0f);
    EXPECT_NEAR(v.y, Body(twin)->GetLinearVelocity().y, 1e-6);
    EXPECT_NE(Body(local)->GetAngularVelocity(), 0.0f);
    EXPECT_NEAR(Body(local)->GetAngularVelocity(), Body(twin)->GetAngularVelocity(), 1e-6);
}

TEST_F(PhysicsBuiltinsTest, AScaleThatIsNotAPositiveFiniteNumberIsRefusedAndTheWorldKept) {
    const char* const kBadScale =
        "physics_world_create() The scale must be a positive finite number";
    const int obj = game.AddObject("obj_thing");
    Start();
    CInstance* box = game.Spawn(obj, 40, 30);
    Call(box, "physics_fixture_bind", {N(BoxTemplate()), N(-1)});
    const float kept = world->m_scale;
    for (double bad : {0.0, -0.5, std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
        Call(nullptr, "physics_world_create", {N(bad)});  // a world already there
        EXPECT_TRUE(Raised(kBadScale)) << bad;
        EXPECT_EQ(world->m_scale, kept) << bad;
    }
    world->Step(30, false);
    EXPECT_FLOAT_EQ(box->i_x, 40);
    EXPECT_FLOAT_EQ(box->i_y, 30);

    delete world;  // none yet: none is made
    game.room.m_pPhysicsWorld = world = nullptr;
    Call(nullptr, "physics_world_create", {N(0)});
    EXPECT_TRUE(Raised(kBadScale));
    EXPECT_EQ(game.room.m_pPhysicsWorld, nullptr);
}

}  // namespace
