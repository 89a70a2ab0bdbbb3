// The physics world's frame: library steps cut from the update speed and the
// frame rate, forces cleared and positions written back whatever the update
// speed, paths followed while paused, the binding offset turned with the
// body, gravity waking sleepers, copies, and a world that goes before the
// instances holding its bodies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/path.h"
#include "engine/run/event_phases.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/header_flags.h"
#include "tests/common/profiled_frame.h"
#include "tests/effects/physics_fixture.h"

namespace {

class PhysicsWorldTest : public PhysicsTest {};

// A body falling from rest under gravity g moves g * sum(h_k * t_k) in steps
// h_1 .. h_n, t_k the time elapsed at the end of step k (semi-implicit Euler).
float FallAfter(const std::vector<float>& steps, float g) {
    float v = 0, y = 0;
    for (float h : steps) {
        v += h * g;
        y += h * v;
    }
    return y;
}

TEST_F(PhysicsWorldTest, LibraryStepsAreCutFromTheUpdateSpeedAndTheFrameRate) {
    const int obj = game.AddObject("obj_box");
    Start();
    struct Case {
        int32_t updateSpeed, frameRate;
        std::vector<float> steps;
    } cases[] = {
        {60, 30, {1.0f / 60, 1.0f / 60}},
        {30, 60, {1.0f / 30 * 0.5f}},  // half of 1/30: one step of 1/60 s
        {50, 30, {1.0f / 50, (50.0f / 30 - 1) * (1.0f / 50)}},  // 1/50 s, then 2/150 s
        {0, 30, {}},
        {60, 0, {}},  // no frame at all
    };
    for (const Case& c : cases) {
        CInstance* box = Box(obj, 100, 100, 5, 5);
        world->SetGravity(0, 10);
        world->m_updateSpeed = c.updateSpeed;
        const float start = Body(box)->GetPosition().y;
        world->Step(c.frameRate, false);
        EXPECT_NEAR(Body(box)->GetPosition().y - start, FallAfter(c.steps, 10), 1e-6)
            << c.updateSpeed << " at " << c.frameRate;
        CPhysicsWorld::DestroyBody(box);
        world->SetGravity(0, 0);
    }
}

// The motion phase steps a room's world at the room speed, or in the layer
// format at the game speed (truncated; any speed a script may set, held to
// the largest int32), and skips the collision phase.
TEST_F(PhysicsWorldTest, TheMotionPhaseStepsAtTheRoomSpeedOrTheGameSpeed) {
    const int obj = game.AddObject("obj_box");
    Start(60);
    game.room.m_speed = 30;
    struct Restore {
        ~Restore() {
            Header_SetSecondGeneration(false);
            FrameLoop.timing.SetFrameRate(0);
        }
    } restore;
    struct Case {
        bool layers;
        double gameSpeed;
        std::vector<float> steps;
    } cases[] = {
        {false, 60, {1.0f / 60, 1.0f / 60}},  // the room's 30 frames a second
        {true, 60.9, {1.0f / 60}},
        {true, 1e300, {60.0f / 2147483647.0f / 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameSpeed);
        Header_SetSecondGeneration(c.layers);
        FrameLoop.timing.SetFrameRate(c.gameSpeed);
        CInstance* box = Box(obj, 100, 100, 5, 5);
        world->SetGravity(0, 10);
        const float start = Body(box)->GetPosition().y;
        box->i_x = 3;
        EXPECT_TRUE(HandleInstanceMovement(false));
        EXPECT_NEAR(Body(box)->GetPosition().y - start, FallAfter(c.steps, 10), 1e-6);
        EXPECT_FLOAT_EQ(box->i_x, 100);  // written back
        CPhysicsWorld::DestroyBody(box);
        world->SetGravity(0, 0);
    }
}

TEST_F(PhysicsWorldTest, WithoutStepsForcesAreStillClearedAndInstancesWrittenBack) {
    const int obj = game.AddObject("obj_box");
    Start(0);
    CInstance* box = Box(obj, 100, 50, 5, 5);
    box->i_physicsbody->ApplyForce(10, 5, 100, 0);
    box->i_x = 3;  // moved by hand: the write-back puts it where its body is
    world->Step(30, false);
    EXPECT_FLOAT_EQ(box->i_x, 100);
    // The force was cleared with the frame: the next steps do not feel it.
    world->m_updateSpeed = 60;
    world->Step(30, false);
    EXPECT_EQ(Body(box)->GetLinearVelocity().x, 0.0f);
    EXPECT_FLOAT_EQ(box->i_x, 100);
    // The previous position is where the body stood when the frame began.
    box->i_physicsbody->SetPosition(20, 7);
    Body(box)->SetLinearVelocity(b2Vec2(6, 0));
    world->Step(30, false);
    EXPECT_EQ(box->i_physicsbody->m_previousX, 20.0f);
    EXPECT_EQ(box->i_physicsbody->m_previousY, 7.0f);
    EXPECT_GT(Body(box)->GetPosition().x, 20.0f);
}

TEST_F(PhysicsWorldTest, AWorldStepIsATimedRegion) {
    Start(0);
    ProfiledFrame frame;
    world->Step(30, false);
    EXPECT_EQ(ProfiledFrame::Calls(PROFILE_PHYSICS_WORLD_UPDATE), 1);
    EXPECT_TRUE(ProfiledFrame::Balanced());
}

TEST_F(PhysicsWorldTest, APausedWorldFollowsPathsAndNothingElse) {
    const int obj = game.AddObject("obj_box");
    game.On(obj, EVENT_OTHER, EVENT_OTHER_END_OF_PATH, "end");
    Start();
    const int32_t path = Path_Add();
    Path_Data(path)->SetClosed(false);
    Path_Data(path)->AddPoint(0, 0, 100);
    Path_Data(path)->AddPoint(100, 0, 100);
    CInstance* walker = Box(obj, 20, 40, 5, 5, 0);  // static: its body follows the instance
    walker->StartPath(path, 10, true, 0, 1, 0);
    CInstance* faller = Box(obj, 200, 40, 5, 5);
    world->SetGravity(0, 10);
    world->m_paused = true;
    faller->i_x = 7;

    world->Step(0, true);  // no frame: not even the paths
    EXPECT_FLOAT_EQ(walker->i_x, 20);

    world->Step(30, true);
    EXPECT_FLOAT_EQ(walker->i_x, 30);
    EXPECT_TRUE(EventLog().empty());
    EXPECT_FLOAT_EQ(Body(walker)->GetPosition().x, 30 * kScale);
    EXPECT_FLOAT_EQ(faller->i_x, 7);  // not written back
    EXPECT_EQ(Body(faller)->GetLinearVelocity().y, 0.0f);

    world->m_paused = false;
    world->Step(30, false);
    EXPECT_FLOAT_EQ(faller->i_x, 200);
    EXPECT_GT(Body(faller)->GetLinearVelocity().y, 0.0f);

    // At the path's end the walker performs its end-of-path event, once.
    world->m_paused = true;
    for (int frame = 0; frame < 12; ++frame) world->Step(30, true);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"end " + std::to_string(walker->i_id)}));
}

TEST_F(PhysicsWorldTest, TheBindingOffsetTurnsWithTheBody) {
    const int obj = game.AddObject("obj_box");
    Start();
    CInstance* turned = game.Spawn(obj, 50, 60);
    turned->i_imageangle = 90;
    CPhysicsFixture fixture(0);
    fixture.SetBoxShape(0.5f, 0.5f);
    fixture.m_definition.density = 1;
    ASSERT_EQ(world->CreateBody(&fixture, turned, 10, 0), 0);
    // Angle 90: the offset (10, 0) points up the screen, so the body lies
    // 10 pixels below the instance.
    EXPECT_NEAR(Body(turned)->GetPosition().x, 50 * kScale, 1e-5);
    EXPECT_NEAR(Body(turned)->GetPosition().y, 70 * kScale, 1e-5);

    CInstance* plain = game.Spawn(obj, 33.3f, 44.4f);
    ASSERT_EQ(world->CreateBody(&fixture, plain, 0, 0), 0);
    turned->i_x = turned->i_y = plain->i_x = 0;
    world->Step(30, false);
    EXPECT_NEAR(turned->i_x, 50, 1e-4);
    EXPECT_NEAR(turned->i_y, 60, 1e-4);
    EXPECT_NEAR(turned->i_imageangle, 90, 1e-4);
    EXPECT_EQ(plain->i_x, Body(plain)->GetPosition().x * (1 / kScale));  // exactly
}

TEST_F(PhysicsWorldTest, OnlyANonZeroGravityWakesSleepingBodies) {
    const int obj = game.AddObject("obj_box");
    Start();
    CInstance* box = game.Spawn(obj, 10, 10);
    CPhysicsFixture asleep(0);
    asleep.SetBoxShape(0.5f, 0.5f);
    asleep.m_definition.density = 1;
    asleep.m_awake = false;
    ASSERT_EQ(world->CreateBody(&asleep, box, 0, 0), 0);
    world->SetGravity(0, 0);
    EXPECT_FALSE(Body(box)->IsAwake());
    world->SetGravity(0.5f, 0);
    EXPECT_TRUE(Body(box)->IsAwake());
}

TEST_F(PhysicsWorldTest, ACopyKeepsTheSettingsButStartsAfresh) {
    const int obj = game.AddObject("obj_box");
    game.On(obj, EVENT_COLLISION, obj, "hit");
    Start(45);
    Box(obj, 10, 10, 5, 5);
    world->SetGravity(1, 2);
    world->m_iterations = 4;
    world->m_paused = true;
    ASSERT_EQ(world->m_categories[0].owner, obj);
    std::unique_ptr<CPhysicsWorld> copy(CPhysicsWorld::Copy(*world));
    EXPECT_EQ(copy->m_updateSpeed, 45);
    EXPECT_EQ(copy->m_iterations, 4);
    EXPECT_EQ(copy->m_scale, kScale);
    EXPECT_EQ(copy->m_world->GetGravity().x, 1.0f);
    EXPECT_EQ(copy->m_world->GetGravity().y, 2.0f);
    EXPECT_FALSE(copy->m_paused);
    EXPECT_EQ(copy->m_categories[0].owner, -1);
    EXPECT_EQ(copy->m_world->GetBodyCount(), 0);
    // A new world: gravity (0, 10), 10 iterations, not paused.
    std::unique_ptr<CPhysicsWorld> fresh(CPhysicsWorld::Create(20, 0.5f));
    EXPECT_EQ(fresh->m_world->GetGravity().x, 0.0f);
    EXPECT_EQ(fresh->m_world->GetGravity().y, 10.0f);
    EXPECT_EQ(fresh->m_iterations, 10);
    EXPECT_EQ(fresh->m_updateSpeed, 20);
    EXPECT_EQ(fresh->m_scale, 0.5f);
    EXPECT_FALSE(fresh->m_paused);
}

// The body's kind: dynamic for a positive density, else kinematic or static
// by the template's flag; a later binding keeps the kind unless the body had
// no fixture left. Setters that need a moving body make a static one
// kinematic, and every setter wakes the body.
TEST_F(PhysicsWorldTest, BindingsAndSettersDecideTheBodysKind) {
    const int obj = game.AddObject("obj_box");
    Start();
    CPhysicsFixture still(0);
    still.SetBoxShape(0.5f, 0.5f);
    CPhysicsFixture kinematic(0);
    kinematic.SetBoxShape(0.5f, 0.5f);
    kinematic.m_kinematic = true;
    CPhysicsFixture heavy(0);
    heavy.SetBoxShape(0.5f, 0.5f);
    heavy.m_definition.density = 1;
    heavy.m_linearDamping = 0.25f;
    heavy.m_angularDamping = 0.75f;

    CInstance* a = game.Spawn(obj, 10, 10);
    ASSERT_EQ(world->CreateBody(&kinematic, a, 0, 0), 0);
    EXPECT_EQ(Body(a)->GetType(), b2_kinematicBody);

    CInstance* b = game.Spawn(obj, 40, 10);
    ASSERT_EQ(world->CreateBody(&still, b, 0, 0), 0);
    EXPECT_EQ(Body(b)->GetType(), b2_staticBody);
    ASSERT_EQ(world->CreateBody(&heavy, b, 0, 0), 1);  // a fixture more, the kind kept
    EXPECT_EQ(Body(b)->GetType(), b2_staticBody);
    ASSERT_TRUE(b->i_physicsbody->RemoveFixture(0));
    ASSERT_TRUE(b->i_physicsbody->RemoveFixture(1));
    EXPECT_EQ(Body(b)->GetFixtureList(), nullptr);
    ASSERT_EQ(world->CreateBody(&heavy, b, 0, 0), 2);  // none left: the new kind
    EXPECT_EQ(Body(b)->GetType(), b2_dynamicBody);

    CInstance* c = game.Spawn(obj, 70, 10);
    ASSERT_EQ(world->CreateBody(&heavy, c, 0, 0), 0);
    EXPECT_EQ(Body(c)->GetLinearDamping(), 0.25f);
    EXPECT_EQ(Body(c)->GetAngularDamping(), 0.75f);

    // Velocities on a static body: a zero one leaves it static but wakes
    // it; a non-zero one makes it kinematic and moving. Angular velocity
    // (degrees) reaches only bodies that are not static.
    CInstance* d = game.Spawn(obj, 100, 10);
    ASSERT_EQ(world->CreateBody(&still, d, 0, 0), 0);
    CPhysicsObject& o = *d->i_physicsbody;
    Body(d)->SetAwake(false);
    o.SetLinearVelocity(0, 0);
    EXPECT_EQ(Body(d)->GetType(), b2_staticBody);
    o.SetAngularVelocity(90);
    EXPECT_EQ(Body(d)->GetAngularVelocity(), 0.0f);
    Body(d)->SetAwake(false);
    o.SetLinearVelocity(3, 0);
    EXPECT_EQ(Body(d)->GetType(), b2_kinematicBody);
    EXPECT_TRUE(Body(d)->IsAwake());
    EXPECT_EQ(Body(d)->GetLinearVelocity().x, 3.0f);
    o.SetAngularVelocity(90);
    EXPECT_FLOAT_EQ(Body(d)->GetAngularVelocity(), 90 * 0.017453292f);
    // A rotation is library degrees, no change of sign; a position keeps the
    // angle; both wake the body.
    Body(d)->SetAwake(false);
    o.SetRotation(30);
    EXPECT_FLOAT_EQ(Body(d)->GetAngle(), 30 * 0.017453292f);
    EXPECT_TRUE(Body(d)->IsAwake());
    Body(d)->SetAwake(false);
    o.SetPosition(2, 3);
    EXPECT_EQ(Body(d)->GetPosition(), b2Vec2(2, 3));
    EXPECT_FLOAT_EQ(Body(d)->GetAngle(), 30 * 0.017453292f);
    EXPECT_TRUE(Body(d)->IsAwake());

    // Fixture values by the body's own ids: an id it lacks reads 0; a new
    // density weighs the body again.
    CPhysicsObject& h = *c->i_physicsbody;
    Body(c)->SetAwake(false);
    h.SetLinearVelocity(0, 0);  // no velocity, yet the body wakes
    EXPECT_TRUE(Body(c)->IsAwake());
    EXPECT_FLOAT_EQ(h.GetFriction(0), 0.2f);
    h.SetRestitution(0, 0.5f);
    EXPECT_FLOAT_EQ(h.GetRestitution(0), 0.5f);
    EXPECT_FLOAT_EQ(h.GetFriction(0), 0.2f);
    EXPECT_EQ(h.GetFriction(7), 0.0f);
    EXPECT_EQ(h.GetRestitution(7), 0.0f);
    EXPECT_EQ(h.GetDensity(7), 0.0f);
    EXPECT_FLOAT_EQ(Body(c)->GetMass(), 1.0f);
    h.SetDensity(0, 3);
    EXPECT_FLOAT_EQ(Body(c)->GetMass(), 3.0f);
}

// A persistent instance can outlive the world of the room it came from; it
// must not keep a body that is gone (nor take one out of another world).
TEST_F(PhysicsWorldTest, AWorldThatGoesTakesItsBodiesFromTheInstancesThatOutliveIt) {
    const int obj = game.AddObject("obj_box");
    Start();
    CInstance* kept = Box(obj, 10, 10, 5, 5);
    CInstance* gone = Box(obj, 40, 10, 5, 5);
    CPhysicsWorld* other = CPhysicsWorld::Create(60, kScale);
    game.room.m_pPhysicsWorld = other;  // the current room has another world now
    Delete(gone);
    EXPECT_EQ(world->m_world->GetBodyCount(), 1);  // from its own world, not the current one
    delete world;
    world = other;
    EXPECT_EQ(kept->i_physicsbody, nullptr);  // the instance itself goes later, at the reset
}

}  // namespace
