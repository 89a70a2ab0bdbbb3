// The physics_joint_* built-ins: ids, the value keys, the makers' checks,
// and the ends of joints (deleted, with a body, with a world, under a gear).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/builtins/physics/physics_builtins.h"
#include "engine/effects/physics/physics_joint.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/effects/physics_fixture.h"

namespace {

const char* const kNoJoint = "A joint does not exist";

class PhysicsJointBuiltinsTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        game.builtins = InitPhysicsFunctions;
        FreeBuiltinFunctions();
        InitPhysicsFunctions();
        PhysicsJoint_ClearTable();
        Physics_SetAssertHandler();
        obj = game.AddObject("obj_thing");
        none = game.AddObject("obj_none");
        Start();
        world->SetGravity(0, 10);
        // A static anchor and two 1 m boxes of 1 kg hanging beside it.
        ground = Box(obj, 100, 100, 5, 5, 0);
        a = Box(obj, 100, 130, 5, 5);
        b = Box(obj, 140, 130, 5, 5);
    }
    void TearDown() override {
        Physics_ResetAssertHandler();
        PhysicsTest::TearDown();
        PhysicsJoint_ClearTable();
    }
    // A fresh world for the room (another room's world, as far as joints
    // can tell).
    void NewWorld() {
        world = CPhysicsWorld::Create(60, kScale);
        game.room.m_pPhysicsWorld = world;
    }
    double Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
        const RValue r = CallBuiltinAs(self, nullptr, name, std::move(args));
        return r.Kind() == VALUE_REAL ? r.val : -999;
    }
    static RValue Id(const CInstance* i) { return N(i->i_id); }
    double Revolute(CInstance* x, CInstance* y, float ax, float ay, double lower = 0,
                    double upper = 0) {
        return Call("physics_joint_revolute_create",
                    {Id(x), Id(y), N(ax), N(ay), N(lower), N(upper), N(lower != upper), N(0),
                     N(0), N(0), N(0)});
    }
    double Get(double joint, int key) { return Call("physics_joint_get_value", {N(joint), N(key)}); }
    void Set(double joint, int key, double v) {
        Call("physics_joint_set_value", {N(joint), N(key), N(v)});
    }

    int obj = 0;
    int none = 0;
    CInstance* ground = nullptr;
    CInstance* a = nullptr;
    CInstance* b = nullptr;
};

TEST_F(PhysicsJointBuiltinsTest, IdsStartAtOneAndRiseAcrossWorldsAndDeletions) {
    EXPECT_EQ(Revolute(ground, a, 100, 100), 1);
    EXPECT_EQ(Call("physics_joint_distance_create",
                   {Id(a), Id(b), N(100), N(130), N(140), N(130), N(0)}),
              2);
    Call("physics_joint_delete", {N(2)});
    // Another room's world: its own joints, the same run of ids.
    CPhysicsWorld* first = world;
    NewWorld();
    CInstance* c = Box(obj, 10, 10, 5, 5);
    CInstance* d = Box(obj, 30, 10, 5, 5);
    EXPECT_EQ(Revolute(c, d, 20, 10), 3);
    // Deleting the first world's joint from here goes through its own world.
    Call("physics_joint_delete", {N(1)});
    EXPECT_EQ(first->m_world->GetJointCount(), 0);
    EXPECT_EQ(world->m_world->GetJointCount(), 1);
    EXPECT_FALSE(Error_Occurred());
    // A world that goes takes its joints' records along.
    EXPECT_EQ(Revolute(a, b, 120, 130), -1);  // bodies of another world
    EXPECT_TRUE(Raised("same world"));
    delete first;
    delete world;
    EXPECT_TRUE(PhysicsJoints.records.empty());
    NewWorld();
    // The joint of a world that is gone is refused quietly.
    Call("physics_joint_delete", {N(3)});
    EXPECT_FALSE(Error_Occurred());
    EXPECT_EQ(Revolute(Box(obj, 10, 10, 5, 5), Box(obj, 30, 10, 5, 5), 20, 10), 4);
}

// The translation limits are lengths: pixels turned into the library's
// metres as the anchors are.
TEST_F(PhysicsJointBuiltinsTest, PrismaticLimitsAreScaledByTheWorldScale) {
    const double prismatic = Call(
        "physics_joint_prismatic_create",
        {Id(ground), Id(b), N(140), N(130), N(1), N(0), N(-10), N(20), N(1), N(9), N(2), N(0), N(0)});
    ASSERT_GT(prismatic, 0);
    const CPhysicsJoint* j = CPhysicsJoint::Find(static_cast<int32_t>(prismatic));
    ASSERT_NE(j, nullptr);
    const auto* library = static_cast<const b2PrismaticJoint*>(j->m_joint);
    EXPECT_FLOAT_EQ(library->GetLowerLimit(), -10 * kScale);
    EXPECT_FLOAT_EQ(library->GetUpperLimit(), 20 * kScale);
    EXPECT_FLOAT_EQ(library->GetLocalAnchorA().x, (140 - 100) * kScale);
}

TEST_F(PhysicsJointBuiltinsTest, EveryKeyReadsItsKindsQuantityAndZeroElsewhere) {
    const double revolute = Revolute(ground, a, 100, 100, -45, 90);
    const double rope = Call("physics_joint_rope_create",
                             {Id(a), Id(b), N(100), N(130), N(140), N(130), N(60), N(0)});
    const double weld = Call("physics_joint_weld_create",
                             {Id(a), Id(b), N(120), N(130), N(30), N(4), N(0.5), N(0)});
    const double friction = Call("physics_joint_friction_create",
                                 {Id(a), Id(b), N(120), N(130), N(7), N(8), N(0)});
    const double prismatic = Call(
        "physics_joint_prismatic_create",
        {Id(ground), Id(b), N(140), N(130), N(1), N(0), N(-10), N(20), N(1), N(9), N(2), N(0), N(0)});
    const double pulley =
        Call("physics_joint_pulley_create", {Id(a), Id(b), N(100), N(50), N(140), N(60), N(0),
                                             N(0), N(0), N(0), N(1), N(0)});
    const double wheel = Call("physics_joint_wheel_create",
                              {Id(ground), Id(a), N(100), N(130), N(0), N(1), N(1), N(5), N(3),
                               N(2), N(0.7), N(0)});
    for (double j : {revolute, rope, weld, friction, prismatic, pulley, wheel}) ASSERT_GT(j, 0);
    ASSERT_FALSE(Error_Occurred());

    struct Case {
        double joint;
        int key;
        double want;
    } cases[] = {
        {revolute, 0, 100}, {revolute, 1, 100}, {revolute, 2, 100}, {revolute, 3, 100},
        {revolute, 7, 0},   {revolute, 8, 0},   {revolute, 19, -45}, {revolute, 20, 90},
        {revolute, 21, 1},  {revolute, 15, 0},  {revolute, 25, 0},   {revolute, -1, 0},
        {rope, 0, 100},     {rope, 2, 140},     {rope, 15, 0},       {rope, 22, 60},
        {weld, 8, 30 * 0.01745329238474369}, {weld, 17, 0.5}, {weld, 18, 4},
        {weld, 19, 0},      {friction, 23, 8},  {friction, 24, 7},   {friction, 22, 0},
        {prismatic, 14, 9}, {prismatic, 7, 2},  {prismatic, 11, 0},  {prismatic, 10, 0},
        {pulley, 15, 80},   {pulley, 16, 70},   {pulley, 17, 0},
        {wheel, 7, 3},      {wheel, 10, 5},     {wheel, 17, 0.7},    {wheel, 18, 2},
        {wheel, 13, 0},     {friction, 0, 120}, {wheel, 0, 100},     {weld, 0, 120},
        {weld, 1, 130},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Get(c.joint, c.key), c.want, 1e-3) << "joint " << c.joint << " key " << c.key;

    // Writes: key 0 changes nothing; limits in degrees; lengths in pixels.
    Set(revolute, 0, 555);
    EXPECT_NEAR(Get(revolute, 0), 100, 1e-3);
    Set(revolute, 19, -30);
    Set(revolute, 21, 0);
    EXPECT_NEAR(Get(revolute, 19), -30, 1e-3);
    EXPECT_EQ(Get(revolute, 21), 0);
    Set(revolute, 19, 120);  // above the upper limit: refused, reported
    EXPECT_TRUE(Raised("lower <= upper"));
    EXPECT_NEAR(Get(revolute, 19), -30, 1e-3);
    Set(rope, 22, 75);
    EXPECT_NEAR(Get(rope, 22), 75, 1e-3);
    Set(friction, 24, -1);  // the library's own rule: reported, kept
    EXPECT_TRUE(Raised("force >= 0.0f"));
    EXPECT_EQ(Get(friction, 24), 7);
    Set(wheel, 18, 6);
    EXPECT_EQ(Get(wheel, 18), 6);
    EXPECT_GT(static_cast<b2WheelJoint*>(CPhysicsJoint::Find(static_cast<int32_t>(wheel))->m_joint)
                  ->GetStiffness(),
              0);
    const double distance = Call("physics_joint_distance_create",
                                 {Id(a), Id(b), N(100), N(130), N(140), N(130), N(0)});
    EXPECT_NEAR(Get(distance, 15), 40, 1e-3);
    Set(distance, 15, 52.5);
    EXPECT_NEAR(Get(distance, 15), 52.5, 1e-3);
}

// A body hanging at rest from a revolute joint: the joint carries its
// weight, a force over one library step of the world's update speed.
TEST_F(PhysicsJointBuiltinsTest, AHangingBodysJointCarriesItsWeight) {
    const double joint = Revolute(ground, a, 100, 100);
    for (int frame = 0; frame < 120; ++frame) world->Step(60, false);
    EXPECT_NEAR(Get(joint, 4), 0, 0.05);
    EXPECT_NEAR(std::fabs(Get(joint, 5)), 10, 0.05);  // 1 kg under 10 m/s²
    EXPECT_NEAR(Get(joint, 6), 0, 0.05);
    // The motor: switched on with a speed, the body turns (no gravity to
    // fight).
    world->SetGravity(0, 0);
    Call("physics_joint_enable_motor", {N(joint), N(1)});
    Set(joint, 10, 100000);
    Set(joint, 7, 2);
    for (int frame = 0; frame < 30; ++frame) world->Step(60, false);
    EXPECT_NEAR(a->i_physicsbody->m_body->GetAngularVelocity(), 2, 0.15);
}

// Writes reach the library joint of their kinds; motors and motor speeds
// wake both bodies; translations are read in pixels and speeds, forces and
// torques as the library gives them over one step of the update speed.
TEST_F(PhysicsJointBuiltinsTest, WritesMotorsAndMotionReachTheLibraryJoint) {
    world->SetGravity(0, 0);
    const double revolute = Revolute(ground, a, 100, 100, -45, 90);
    const double prismatic = Call(
        "physics_joint_prismatic_create",
        {Id(ground), Id(b), N(140), N(130), N(1), N(0), N(-100), N(100), N(1), N(9), N(2), N(0), N(0)});
    const double wheel = Call("physics_joint_wheel_create",
                              {Id(ground), Id(a), N(100), N(130), N(0), N(1), N(1), N(5), N(3),
                               N(2), N(0.7), N(0)});
    const double friction = Call("physics_joint_friction_create",
                                 {Id(a), Id(b), N(120), N(130), N(7), N(8), N(0)});
    // Local anchors in pixels of each body's frame.
    const double pulley =
        Call("physics_joint_pulley_create", {Id(a), Id(b), N(100), N(50), N(140), N(60), N(0),
                                             N(0), N(10), N(0), N(1), N(0)});
    for (double j : {revolute, prismatic, wheel, friction, pulley}) ASSERT_GT(j, 0);
    EXPECT_NEAR(Get(pulley, 2), 150, 1e-3);
    EXPECT_NEAR(Get(pulley, 3), 130, 1e-3);

    Set(wheel, 10, 12);
    EXPECT_NEAR(Get(wheel, 10), 12, 1e-4);
    Set(friction, 23, 3);
    Set(friction, 24, 4);
    EXPECT_NEAR(Get(friction, 23), 3, 1e-4);
    EXPECT_NEAR(Get(friction, 24), 4, 1e-4);
    Set(prismatic, 14, 11);
    EXPECT_NEAR(Get(prismatic, 14), 11, 1e-4);
    Set(revolute, 21, 0.4);  // only above a half
    EXPECT_EQ(Get(revolute, 21), 0);
    Set(revolute, 21, 0.6);
    EXPECT_EQ(Get(revolute, 21), 1);
    Set(revolute, 20, 60);  // the upper limit alone
    EXPECT_NEAR(Get(revolute, 19), -45, 1e-3);
    EXPECT_NEAR(Get(revolute, 20), 60, 1e-3);

    // A motor switched, or its speed set, wakes both ends.
    b2Body* const bodyA = a->i_physicsbody->m_body;
    b2Body* const bodyB = b->i_physicsbody->m_body;
    const auto* libraryRevolute = static_cast<const b2RevoluteJoint*>(
        CPhysicsJoint::Find(static_cast<int32_t>(revolute))->m_joint);
    // (The library itself wakes them only for a change: these are none.)
    Call("physics_joint_enable_motor", {N(revolute), N(1)});
    EXPECT_TRUE(libraryRevolute->IsMotorEnabled());
    bodyA->SetAwake(false);
    Call("physics_joint_enable_motor", {N(revolute), N(1)});
    EXPECT_TRUE(bodyA->IsAwake());
    Call("physics_joint_enable_motor", {N(revolute), N(0)});
    EXPECT_FALSE(libraryRevolute->IsMotorEnabled());
    Set(revolute, 7, 1.5);
    bodyA->SetAwake(false);
    Set(revolute, 7, 1.5);
    EXPECT_TRUE(bodyA->IsAwake());
    EXPECT_NEAR(Get(revolute, 7), 1.5, 1e-6);

    // Translations in pixels, speeds raw.
    bodyB->SetTransform(bodyB->GetPosition() + b2Vec2(1, 0), 0);
    bodyB->SetLinearVelocity(b2Vec2(0.5f, 0));
    EXPECT_NEAR(Get(prismatic, 11), 10, 1e-3);
    EXPECT_NEAR(Get(prismatic, 12), 0.5, 1e-4);
    bodyA->SetTransform(bodyA->GetPosition() + b2Vec2(0, 0.5f), 0);
    bodyA->SetLinearVelocity(b2Vec2(0, 2));
    EXPECT_NEAR(Get(wheel, 11), 5, 1e-3);
    EXPECT_NEAR(Get(wheel, 12), 2, 1e-4);

    // Motors held at their maximum read that maximum back.
    Call("physics_joint_delete", {N(friction)});
    Call("physics_joint_delete", {N(pulley)});
    Call("physics_joint_delete", {N(wheel)});
    Set(revolute, 21, 0);
    Call("physics_joint_enable_motor", {N(revolute), N(1)});
    Set(revolute, 10, 0.25);
    Set(revolute, 7, 100);
    Call("physics_joint_enable_motor", {N(prismatic), N(1)});
    Set(prismatic, 14, 0.75);
    Set(prismatic, 7, 100);
    world->Step(60, false);
    EXPECT_NEAR(std::fabs(Get(revolute, 9)), 0.25, 1e-4);
    EXPECT_NEAR(std::fabs(Get(prismatic, 13)), 0.75, 1e-4);
    // A wheel's motor likewise.
    const double driven = Call("physics_joint_wheel_create",
                               {Id(ground), Id(a), N(100), N(135), N(0), N(1), N(1), N(0.5), N(100),
                                N(2), N(0.7), N(0)});
    ASSERT_GT(driven, 0);
    world->Step(60, false);
    EXPECT_NEAR(std::fabs(Get(driven, 9)), 0.5, 1e-4);

    // A weld holding a 1 kg body 4 m to the side carries its moment.
    const double weld = Call("physics_joint_weld_create",
                             {Id(ground), Id(b), N(100), N(100), N(0), N(0), N(0), N(0)});
    ASSERT_GT(weld, 0);
    Call("physics_joint_delete", {N(prismatic)});
    world->SetGravity(0, 10);
    for (int frame = 0; frame < 60; ++frame) world->Step(60, false);
    EXPECT_GT(std::fabs(Get(weld, 6)), 30);

    // No such joint: reported, the result a real.
    EXPECT_EQ(Get(9999, 0), 0);
    EXPECT_TRUE(Raised(kNoJoint));
}

TEST_F(PhysicsJointBuiltinsTest, MakersReportMissingEndsAndRefuseWhatTheLibraryWould) {
    const char* const name = "physics_joint_weld_create";
    CInstance* plain = game.Spawn(obj, 0, 0);
    const std::string noObject = "Unable to find instance: " + std::to_string(none);
    struct Case {
        std::vector<RValue> ends;
        const char* message;
    } cases[] = {
        {{N(-1), Id(a)}, "Unable to find instance: -1"},  // no calling instance
        {{Id(a), N(none)}, noObject.c_str()},
        {{Id(a), N(123456)}, "Unable to find instance: 123456"},
        {{Id(a), N(-3)}, "Unable to find instance: -3"},
        {{Id(a), Id(plain)},
         "physics_joint_weld_create: An instance does not have an associated physics "
         "representation"},
        {{Id(a), Id(a)}, "def->bodyA != def->bodyB"},  // one body at both ends
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = c.ends;
        for (double v : {120.0, 130.0, 0.0, 0.0, 0.0, 0.0}) args.push_back(N(v));
        EXPECT_EQ(Call(name, args), -1) << c.message;
        EXPECT_TRUE(Raised(c.message)) << c.message;
    }
    EXPECT_EQ(Call("physics_joint_rope_create",
                   {Id(a), Id(plain), N(0), N(0), N(0), N(0), N(1), N(0)}),
              -1);
    EXPECT_TRUE(Raised("physics_rope_distance_create: An instance does not have"));
    EXPECT_EQ(Revolute(ground, a, 100, 100, 90, -90), -1);  // crossed limits
    EXPECT_TRUE(Raised("def->lowerAngle <= def->upperAngle"));
    EXPECT_EQ(Call("physics_joint_friction_create",
                   {Id(a), Id(b), N(0), N(0), N(-1), N(1), N(0)}),
              -1);
    EXPECT_TRUE(Raised("force >= 0.0f"));
    EXPECT_EQ(Call("physics_joint_pulley_create", {Id(a), Id(b), N(100), N(50), N(140), N(60),
                                                   N(0), N(0), N(0), N(0), N(0), N(0)}),
              -1);  // ratio 0
    EXPECT_TRUE(Raised("ratio > b2_epsilon"));
    EXPECT_EQ(Call("physics_joint_distance_create",
                   {Id(a), Id(b), N(NAN), N(0), N(0), N(0), N(0)}),
              -1);
    EXPECT_TRUE(Raised("b2IsValid"));
    EXPECT_EQ(world->m_world->GetJointCount(), 0);
    // Without a world, after the ends are found.
    game.room.m_pPhysicsWorld = nullptr;
    EXPECT_EQ(Call(name, {Id(a), Id(b), N(0), N(0), N(0), N(0), N(0), N(0)}), -1);
    EXPECT_TRUE(Raised("The current room does not have a physics world representation"));
    Call("physics_joint_delete", {N(1)});
    EXPECT_TRUE(Raised("The current room does not have a physics world representation"));
    game.room.m_pPhysicsWorld = world;
    for (const char* f : {"physics_joint_get_value", "physics_joint_enable_motor"}) {
        Call(f, {N(77), N(1)});
        EXPECT_TRUE(Raised(kNoJoint)) << f;
    }
    Call("physics_joint_set_value", {N(77), N(1), N(1)});
    EXPECT_TRUE(Raised(kNoJoint));
}

TEST_F(PhysicsJointBuiltinsTest, JointsEndWithTheirBodiesAndGearsBeforeWhatTheyCouple) {
    const double hinge1 = Revolute(ground, a, 100, 100);
    const double hinge2 = Revolute(ground, b, 140, 100);
    const double rod = Call("physics_joint_distance_create",
                            {Id(a), Id(b), N(100), N(130), N(140), N(130), N(0)});
    // A revolute and a distance joint cannot be geared: -1, nothing said.
    EXPECT_EQ(Call("physics_joint_gear_create", {Id(a), Id(b), N(hinge1), N(rod), N(1)}), -1);
    EXPECT_FALSE(Error_Occurred());
    Call("physics_joint_gear_create", {Id(a), Id(b), N(hinge1), N(99), N(1)});
    EXPECT_TRUE(Raised(kNoJoint));
    const double gear =
        Call("physics_joint_gear_create", {Id(a), Id(b), N(hinge1), N(hinge2), N(2)});
    EXPECT_EQ(gear, 4);
    // The coupled hinge deleted first: the gear goes with it, and the world
    // steps on (ASan sees any joint left pointing at freed memory).
    Call("physics_joint_delete", {N(hinge1)});
    Call("physics_joint_delete", {N(hinge1)});  // twice: nothing
    EXPECT_FALSE(Error_Occurred());
    EXPECT_EQ(CPhysicsJoint::Find(static_cast<int32_t>(gear)), nullptr);
    world->Step(60, false);
    EXPECT_EQ(world->m_world->GetJointCount(), 2);
    // A gear again, then the body of its hinge destroyed: every joint on the
    // body goes, the gear first; their ids are gone.
    const double gear2 = Call("physics_joint_gear_create",
                              {Id(a), Id(b), N(hinge2), N(Revolute(ground, a, 100, 100)), N(1)});
    ASSERT_GT(gear2, 0);
    CPhysicsWorld::DestroyBody(b);
    world->Step(60, false);
    for (double id : {hinge2, rod, gear2}) {
        Get(id, 0);
        EXPECT_TRUE(Raised(kNoJoint)) << id;
    }
    EXPECT_EQ(world->m_world->GetJointCount(), 1);
    CPhysicsWorld::DestroyBody(ground);
    EXPECT_EQ(world->m_world->GetJointCount(), 0);
    EXPECT_TRUE(PhysicsJoints.records.empty());
}

}  // namespace
