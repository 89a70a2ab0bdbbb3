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

// What each setter stores, in the units it is stored in (the world scale is
// 0.1 metres to the pixel), and where.
TEST_F(PhysicsBuiltinsTest, ValuesReachTheirTemplateBodyAndWorldInTheirUnits) {
    const int obj = game.AddObject("obj_thing");
    Start();
    struct Row {
        const char* name;
        std::vector<double> args;  // a template's id goes first where the name asks for one
        std::function<void(const CPhysicsFixture&)> check;
    } templates[] = {
        {"physics_fixture_set_awake", {0}, [](const CPhysicsFixture& f) { EXPECT_FALSE(f.m_awake); }},
        {"physics_fixture_set_restitution", {0.25},
         [](const CPhysicsFixture& f) {
             EXPECT_FLOAT_EQ(f.m_definition.restitution, 0.25f);
             EXPECT_FLOAT_EQ(f.m_definition.friction, 0.2f);
         }},
        {"physics_fixture_set_friction", {0.7},
         [](const CPhysicsFixture& f) {
             EXPECT_FLOAT_EQ(f.m_definition.friction, 0.7f);
             EXPECT_EQ(f.m_definition.restitution, 0.0f);
         }},
        {"physics_fixture_set_density", {2.5},
         [](const CPhysicsFixture& f) { EXPECT_FLOAT_EQ(f.m_definition.density, 2.5f); }},
        {"physics_fixture_set_sensor", {1},
         [](const CPhysicsFixture& f) { EXPECT_TRUE(f.m_definition.isSensor); }},
        {"physics_fixture_set_kinematic", {}, [](const CPhysicsFixture& f) { EXPECT_TRUE(f.m_kinematic); }},
        {"physics_fixture_set_linear_damping", {0.3},
         [](const CPhysicsFixture& f) {
             EXPECT_FLOAT_EQ(f.m_linearDamping, 0.3f);
             EXPECT_EQ(f.m_angularDamping, 0.0f);
         }},
        {"physics_fixture_set_angular_damping", {0.4},
         [](const CPhysicsFixture& f) {
             EXPECT_FLOAT_EQ(f.m_angularDamping, 0.4f);
             EXPECT_EQ(f.m_linearDamping, 0.0f);
         }},
        {"physics_fixture_set_circle_shape", {20},
         [](const CPhysicsFixture& f) {
             ASSERT_NE(f.Shape(), nullptr);
             ASSERT_EQ(f.Shape()->GetType(), b2Shape::e_circle);
             EXPECT_FLOAT_EQ(f.Shape()->m_radius, 2.0f);
         }},
        {"physics_fixture_set_edge_shape", {10, 20, 30, 40},
         [](const CPhysicsFixture& f) {
             ASSERT_NE(f.Shape(), nullptr);
             ASSERT_EQ(f.Shape()->GetType(), b2Shape::e_edge);
             const auto* edge = static_cast<const b2EdgeShape*>(f.Shape());
             EXPECT_FLOAT_EQ(edge->m_vertex1.x, 1);
             EXPECT_FLOAT_EQ(edge->m_vertex1.y, 2);
             EXPECT_FLOAT_EQ(edge->m_vertex2.x, 3);
             EXPECT_FLOAT_EQ(edge->m_vertex2.y, 4);
             EXPECT_EQ(f.m_pointCount, 2);
         }},
    };
    for (const Row& r : templates) {
        SCOPED_TRACE(r.name);
        const double f = Call(nullptr, "physics_fixture_create");
        std::vector<RValue> args = {N(f)};
        for (double a : r.args) args.push_back(N(a));
        Call(nullptr, r.name, args);
        EXPECT_FALSE(Error_Occurred());
        r.check(*Fixture_Find(static_cast<int32_t>(f)));
    }
    const double polygon = Call(nullptr, "physics_fixture_create");
    Call(nullptr, "physics_fixture_set_polygon_shape", {N(polygon)});
    Call(nullptr, "physics_fixture_add_point", {N(polygon), N(10), N(20)});
    const CPhysicsFixture& p = *Fixture_Find(static_cast<int32_t>(polygon));
    ASSERT_EQ(p.m_pointCount, 1);
    EXPECT_FLOAT_EQ(p.m_points[0].x, 1);
    EXPECT_FLOAT_EQ(p.m_points[0].y, 2);

    // The world's own values.
    Call(nullptr, "physics_world_update_iterations", {N(7)});
    EXPECT_EQ(world->m_iterations, 7);
    Call(nullptr, "physics_world_update_speed", {N(45)});
    EXPECT_EQ(world->m_updateSpeed, 45);
    Call(nullptr, "physics_world_gravity", {N(1.5), N(-2)});
    EXPECT_EQ(world->m_world->GetGravity(), b2Vec2(1.5f, -2));
    Call(nullptr, "physics_pause_enable", {N(1)});
    EXPECT_TRUE(world->m_paused);
    Call(nullptr, "physics_pause_enable", {N(0)});
    EXPECT_FALSE(world->m_paused);
    world->m_updateSpeed = 60;
    world->SetGravity(0, 0);

    // The offset of bind_ext is in pixels, the body lies that much before the
    // instance.
    CInstance* bound = game.Spawn(obj, 100, 50);
    EXPECT_EQ(Call(bound, "physics_fixture_bind_ext", {N(BoxTemplate()), N(-1), N(3), N(4)}), 0);
    EXPECT_NEAR(Body(bound)->GetPosition().x, 9.7f, 1e-5);
    EXPECT_NEAR(Body(bound)->GetPosition().y, 4.6f, 1e-5);

    // Pushes: points in pixels, the rest as given; a twin body gets the same
    // from the library directly.
    struct Push {
        const char* name;
        std::vector<double> args;
        std::function<void(b2Body*)> twin;
    } pushes[] = {
        {"physics_apply_force", {105, 98, 5, 10},
         [](b2Body* b) { b->ApplyForce(b2Vec2(5, 10), b2Vec2(10.5f, 9.8f), true); }},
        {"physics_apply_impulse", {105, 98, 5, 10},
         [](b2Body* b) { b->ApplyLinearImpulse(b2Vec2(5, 10), b2Vec2(10.5f, 9.8f), true); }},
        {"physics_apply_local_impulse", {0, 5, 10, 0},
         [](b2Body* b) {
             b->ApplyLinearImpulse(b->GetWorldVector(b2Vec2(10, 0)),
                                   b->GetWorldPoint(b2Vec2(0, 0.5f)), true);
         }},
        {"physics_apply_angular_impulse", {2}, [](b2Body* b) { b->ApplyAngularImpulse(2, true); }},
        {"physics_apply_torque", {3}, [](b2Body* b) { b->ApplyTorque(3, true); }},
    };
    for (const Push& push : pushes) {
        SCOPED_TRACE(push.name);
        CInstance* driven = Box(obj, 100, 100, 5, 5);
        CInstance* twin = Box(obj, 100, 100, 5, 5);
        Body(twin)->SetTransform(Body(twin)->GetPosition(), 0);
        std::vector<RValue> args;
        for (double a : push.args) args.push_back(N(a));
        Call(driven, push.name, args);
        EXPECT_FALSE(Error_Occurred());
        push.twin(Body(twin));
        world->Step(30, false);
        EXPECT_NE(Body(twin)->GetLinearVelocity().LengthSquared() + Body(twin)->GetAngularVelocity(), 0.0f);
        EXPECT_NEAR(Body(driven)->GetLinearVelocity().x, Body(twin)->GetLinearVelocity().x, 1e-5);
        EXPECT_NEAR(Body(driven)->GetLinearVelocity().y, Body(twin)->GetLinearVelocity().y, 1e-5);
        EXPECT_NEAR(Body(driven)->GetAngularVelocity(), Body(twin)->GetAngularVelocity(), 1e-5);
        CPhysicsWorld::DestroyBody(driven);
        CPhysicsWorld::DestroyBody(twin);
    }

    // Mass 2 at the centre (10, 30) pixels, inertia 25 about the body origin.
    CInstance* weighed = Box(obj, 100, 100, 5, 5);
    Call(weighed, "physics_mass_properties", {N(2), N(10), N(30), N(25)});
    EXPECT_FALSE(Error_Occurred());
    EXPECT_FLOAT_EQ(Body(weighed)->GetMass(), 2);
    EXPECT_FLOAT_EQ(Body(weighed)->GetLocalCenter().x, 1);
    EXPECT_FLOAT_EQ(Body(weighed)->GetLocalCenter().y, 3);
    EXPECT_FLOAT_EQ(Body(weighed)->GetInertia(), 25);
}

// The overlap test turns the body by the library angle (degrees, no change of
// sign): a long bar turned +45 reaches down to the right on the screen.
TEST_F(PhysicsBuiltinsTest, OverlapTurnsTheBodyAndRemovalReportsTheLastInstance) {
    const int obj = game.AddObject("obj_thing");
    const int bars = game.AddObject("obj_bar");
    Start();
    CInstance* bar = game.Spawn(bars, 100, 100);
    const double f = Call(nullptr, "physics_fixture_create");
    Call(nullptr, "physics_fixture_set_box_shape", {N(f), N(20), N(2)});
    ASSERT_EQ(Call(bar, "physics_fixture_bind", {N(f), N(-1)}), 0);
    CInstance* below = Box(obj, 113, 113, 2, 2, 0);
    EXPECT_EQ(Call(bar, "physics_test_overlap", {N(100), N(100), N(45), N(below->i_id)}), 1);
    EXPECT_EQ(Call(bar, "physics_test_overlap", {N(100), N(100), N(-45), N(below->i_id)}), 0);

    // Removal goes through every instance of the target; the last decides.
    CInstance* first = Box(obj, 300, 100, 5, 5);
    CInstance* last = Box(obj, 400, 100, 5, 5);
    ASSERT_EQ(Call(first, "physics_fixture_bind", {N(BoxTemplate()), N(-1)}), 1);
    ASSERT_EQ(Call(last, "physics_fixture_bind", {N(BoxTemplate()), N(-1)}), 1);
    EXPECT_EQ(Call(first, "physics_remove_fixture", {N(obj), N(1)}), 1);
    EXPECT_EQ(first->i_physicsbody->FindFixture(1), nullptr);
    EXPECT_EQ(last->i_physicsbody->FindFixture(1), nullptr);
    // Now the first has it and the last does not: 0.
    ASSERT_EQ(Call(first, "physics_fixture_bind", {N(BoxTemplate()), N(-1)}), 2);
    EXPECT_EQ(Call(first, "physics_remove_fixture", {N(obj), N(2)}), 0);
    EXPECT_EQ(first->i_physicsbody->FindFixture(2), nullptr);
}

}  // namespace
