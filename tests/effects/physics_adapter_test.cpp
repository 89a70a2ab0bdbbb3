// What the physics library would abort the process for, refused in front of
// it: the polygon and mass checks agree with the library itself (which
// aborts in a forked child where they say no), and script input the library
// refuses is reported while the process goes on. Chains collide from both
// sides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/effects/physics_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The library given the points as a polygon of density 1 on a dynamic body,
// in a child process: it exits normally or aborts on an assertion.
void LibraryPolygon(const std::vector<b2Vec2>& points) {
    b2World w(b2Vec2(0, 0));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2PolygonShape polygon;
    polygon.Set(points.data(), static_cast<int32>(points.size()));
    w.CreateBody(&def)->CreateFixture(&polygon, 1.0f);
    std::exit(0);
}

TEST(PhysicsAdapterLibrary, ThePolygonCheckRefusesWhatTheLibraryAbortsFor) {
    struct Case {
        const char* name;
        std::vector<b2Vec2> points;
        int32_t hull;
    } cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, 3},
        {"square round an inner point", {{0, 0}, {1, 0}, {0.5f, 0.5f}, {1, 1}, {0, 1}}, 4},
        {"three collinear points", {{0, 0}, {1, 1}, {2, 2}}, 0},
        {"two points and a welded third", {{0, 0}, {1, 0}, {1.001f, 0}}, 0},
        {"a sliver", {{0, 0}, {1, 0}, {0.5f, 1e-7f}}, 0},
        {"eight points", {{0, 0}, {1, 0}, {2, 0.5f}, {2, 1.5f}, {1, 2}, {0, 2}, {-1, 1.5f}, {-1, 0.5f}}, 8},
    };
    for (const Case& c : cases) {
        b2Vec2 hull[b2_maxPolygonVertices];
        const int32_t n = PhysicsAdapter_PolygonHull(c.points.data(),
                                                     static_cast<int32_t>(c.points.size()), hull);
        EXPECT_EQ(n, c.hull) << c.name;
        if (n > 0) {
            EXPECT_EXIT(LibraryPolygon(c.points), testing::ExitedWithCode(0), "") << c.name;
        } else {
            EXPECT_DEATH(LibraryPolygon(c.points), "") << c.name;
        }
    }
    // Counts the library refuses outright, and points that are not numbers.
    b2Vec2 hull[b2_maxPolygonVertices];
    const b2Vec2 nine[9] = {{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}, {0, 3}, {-1, 2}, {-1, 1}, {0, 0.5f}};
    EXPECT_EQ(PhysicsAdapter_PolygonHull(nine, 9, hull), 0);
    const b2Vec2 nan[3] = {{0, 0}, {1, 0}, {kNaN, 1}};
    EXPECT_EQ(PhysicsAdapter_PolygonHull(nan, 3, hull), 0);
}

// A circle far from its body's origin: the library's inertia about the
// centre of mass cancels to nothing once the distance dwarfs the radius.
void LibraryCircle(float x, float radius) {
    b2World w(b2Vec2(0, 0));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2CircleShape circle;
    circle.m_p.Set(x, 0);
    circle.m_radius = radius;
    w.CreateBody(&def)->CreateFixture(&circle, 1.0f);
    std::exit(0);
}

TEST(PhysicsAdapterLibrary, TheMassCheckAgreesWithTheLibrary) {
    struct Case {
        float x, radius;
        bool sound;
    } cases[] = {{100, 0.01f, true}, {300, 0.01f, false}, {1000, 1, true}, {3000, 1, false}};
    for (const Case& c : cases) {
        b2CircleShape circle;
        circle.m_p.Set(c.x, 0);
        circle.m_radius = c.radius;
        PhysicsMassChange change;
        change.addedShape = &circle;
        change.addedDensity = 1;
        EXPECT_EQ(PhysicsAdapter_MassIsSound(nullptr, true, false, change), c.sound) << c.x;
        if (c.sound) {
            EXPECT_EXIT(LibraryCircle(c.x, c.radius), testing::ExitedWithCode(0), "") << c.x;
        } else {
            EXPECT_DEATH(LibraryCircle(c.x, c.radius), "") << c.x;
        }
        EXPECT_TRUE(PhysicsAdapter_MassIsSound(nullptr, true, true, change));  // fixed rotation
        EXPECT_TRUE(PhysicsAdapter_MassIsSound(nullptr, false, false, change));  // not dynamic
    }
}

class PhysicsAdapterTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Physics_SetAssertHandler();
    }
    // Binds a template (shaped by the caller) to a new instance at (x, y).
    int32_t Bind(const std::function<void(CPhysicsFixture&)>& shape, float x = 100,
                 float y = 100) {
        CPhysicsFixture fixture(7);
        fixture.m_definition.density = 1;
        shape(fixture);
        return world->CreateBody(&fixture, game.Spawn(object, x, y), 0, 0);
    }
    int object = -1;
};

TEST_F(PhysicsAdapterTest, InputTheLibraryRefusesIsReportedAndTheProcessGoesOn) {
    object = game.AddObject("obj_thing");
    Start();
    CInstance* box = Box(object, 100, 100, 5, 5);
    b2Body* body = Body(box);
    const b2Vec2 where = body->GetPosition();
    struct Case {
        const char* name;
        std::function<bool()> refused;  // true when the call left things as they were
        const char* message;
    } cases[] = {
        {"chain points closer than the slop",
         [&] {
             return Bind([](CPhysicsFixture& f) {
                        f.SetChainShape(false);
                        f.AddPoint(0, 0);
                        f.AddPoint(0.001f, 0);
                    }) == -1;
         },
         "b2DistanceSquared"},
        {"a closed chain of two points",
         [&] {
             return Bind([](CPhysicsFixture& f) {
                        f.SetChainShape(true);
                        f.AddPoint(0, 0);
                        f.AddPoint(1, 0);
                    }) == -1;
         },
         "b2DistanceSquared"},
        {"a circle whose radius is not a number",
         [&] { return Bind([](CPhysicsFixture& f) { f.SetCircleShape(kNaN); }) == -1; },
         "radius"},
        {"an instance placed at infinity",
         [&] { return Bind([](CPhysicsFixture& f) { f.SetBoxShape(1, 1); }, kInf) == -1; },
         "bd->position.IsValid()"},
        {"a negative damping",
         [&] {
             return Bind([](CPhysicsFixture& f) {
                        f.SetBoxShape(1, 1);
                        f.m_linearDamping = -1;
                    }) == -1;
         },
         "bd->linearDamping >= 0.0f"},
        {"a density that is not a number",
         [&] {
             return Bind([](CPhysicsFixture& f) {
                        f.SetBoxShape(1, 1);
                        f.m_definition.density = kNaN;
                    }) == -1;
         },
         "b2IsValid(density)"},
        {"a fixture whose inertia cancels",
         [&] {
             return Bind([](CPhysicsFixture& f) {
                        f.SetCircleShape(0.01f);
                        static_cast<b2CircleShape*>(f.Shape())->m_p.Set(300, 0);
                    }) == -1;
         },
         "m_I > 0.0f"},
        {"a position that is not a number",
         [&] {
             box->i_physicsbody->SetPosition(kNaN, 1);
             return body->GetPosition() == where;
         },
         "position.IsValid()"},
        {"an infinite force",
         [&] {
             box->i_physicsbody->ApplyForce(0, 0, kInf, 0);
             world->Step(30, false);
             return body->GetLinearVelocity() == b2Vec2(0, 0);
         },
         "force.IsValid()"},
        {"a velocity that is not a number",
         [&] {
             box->i_physicsbody->SetLinearVelocity(0, kNaN);
             return body->GetLinearVelocity() == b2Vec2(0, 0);
         },
         "v.IsValid()"},
        {"a negative density",
         [&] {
             box->i_physicsbody->SetDensity(0, -1);
             return box->i_physicsbody->GetDensity(0) == 1.0f;
         },
         "density >= 0.0f"},
        {"an inertia below what the centre takes",
         [&] {
             const float mass = body->GetMass();
             box->i_physicsbody->SetMassData(1, 10, 0, 50);  // 50 < 1 * 10 * 10
             return body->GetMass() == mass;
         },
         "m_I > 0.0f"},
        {"a gravity that is not a number",
         [&] {
             world->SetGravity(kNaN, 0);
             return world->m_world->GetGravity() == b2Vec2(0, 0);
         },
         "gravity.IsValid()"},
        {"an overlap test at infinity",
         [&] { return !world->TestOverlap(box, box, kInf, 0, 0); }, "xf.IsValid()"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.refused()) << c.name;
        EXPECT_TRUE(Raised(c.message)) << c.name;
    }
}

TEST_F(PhysicsAdapterTest, ADegeneratePolygonBecomesAOneMetreBox) {
    object = game.AddObject("obj_thing");
    Start();
    CInstance* flat = game.Spawn(object, 100, 100);
    CPhysicsFixture fixture(7);
    fixture.SetPolygonShape();
    fixture.m_definition.density = 1;
    for (float x : {0.0f, 1.0f, 2.0f}) EXPECT_TRUE(fixture.AddPoint(x, x));  // collinear passes
    ASSERT_EQ(world->CreateBody(&fixture, flat, 0, 0), 0);
    EXPECT_TRUE(Raised("false"));
    const auto* box =
        static_cast<const b2PolygonShape*>(Body(flat)->GetFixtureList()->GetShape());
    ASSERT_EQ(box->m_count, 4);
    EXPECT_EQ(box->m_vertices[2], b2Vec2(1, 1));
    EXPECT_EQ(box->m_vertices[0], b2Vec2(-1, -1));
    // The same without the handler: substituted, nothing reported.
    Physics_ResetAssertHandler();
    CInstance* quiet = game.Spawn(object, 300, 100);
    ASSERT_EQ(world->CreateBody(&fixture, quiet, 0, 0), 0);
    EXPECT_FALSE(Error_Occurred());
    EXPECT_EQ(Body(quiet)->GetFixtureList()->GetShape()->GetType(), b2Shape::e_polygon);
}

// A point that turns the polygon anti-clockwise is refused naming the
// template and stays in the list; binding a polygon of two points, or a
// template without a shape, is refused naming the instance's object (the
// missing shape as the error that ends the game).
TEST_F(PhysicsAdapterTest, PolygonAndShapeRefusalsNameTheTemplateOrTheObject) {
    object = game.AddObject("obj_thing");
    Start();
    CPhysicsFixture turned(7);
    turned.SetPolygonShape();
    EXPECT_TRUE(turned.AddPoint(0, 0));
    EXPECT_TRUE(turned.AddPoint(1, 1));
    EXPECT_FALSE(turned.AddPoint(1, 0));
    EXPECT_TRUE(Raised("ERROR: The polygon shape for fixture 7 is concave or ordered anti-clockwise"));
    EXPECT_EQ(turned.m_pointCount, 3);

    CPhysicsFixture two(8);
    two.SetPolygonShape();
    two.m_definition.density = 1;
    two.AddPoint(0, 0);
    two.AddPoint(1, 0);
    EXPECT_EQ(world->CreateBody(&two, game.Spawn(object, 100, 100), 0, 0), -1);
    EXPECT_TRUE(Raised("Too few vertices in polygon shape fixture for obj_thing"));

    CPhysicsFixture shapeless(9);
    const int32_t abortsBefore = Error_RecordedAborts();
    EXPECT_EQ(world->CreateBody(&shapeless, game.Spawn(object, 100, 100), 0, 0), -1);
    EXPECT_EQ(Error_RecordedAborts(), abortsBefore + 1);  // the error that ends the game
    EXPECT_TRUE(Raised("No fixture shape data present for obj_thing"));
    EXPECT_EQ(world->m_world->GetBodyCount(), 0);
}

TEST_F(PhysicsAdapterTest, AChainHoldsBodiesOnEitherSide) {
    object = game.AddObject("obj_thing");
    game.On(object, EVENT_COLLISION, object, "");
    struct Case {
        float gravity, startY;
        bool closed;
    } cases[] = {{10, 80, false}, {-10, 120, false}, {10, 80, true}, {-10, 120, true}};
    Start();
    for (const Case& c : cases) {
        world->SetGravity(0, c.gravity);
        ASSERT_EQ(Bind([&](CPhysicsFixture& f) {
                      f.m_definition.density = 0;
                      f.SetChainShape(c.closed);
                      for (float x : {0.0f, 10.0f, 20.0f}) f.AddPoint(x, 10);
                      if (c.closed) f.AddPoint(10, 5);
                  }, 0, 0),
                  0);
        CInstance* box = Box(object, 100, c.startY, 5, 5);
        for (int frame = 0; frame < 60; ++frame) world->Step(30, false);
        // Resting against the line y = 100 from the side it came from.
        EXPECT_NEAR(box->i_y, c.gravity > 0 ? 95 : 105, 0.5) << c.gravity << " " << c.closed;
        for (b2Body* b = world->m_world->GetBodyList(); b;) {
            b2Body* next = b->GetNext();
            CPhysicsWorld::DestroyBody(PhysicsBody_Instance(b));
            b = next;
        }
    }
    // A chain takes any number of points, its buffer growing by half.
    CPhysicsFixture chain(0);
    chain.SetChainShape(false);
    std::vector<int32_t> capacities = {chain.m_pointCapacity};
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(chain.AddPoint(static_cast<float>(i), 0));
        if (capacities.back() != chain.m_pointCapacity) capacities.push_back(chain.m_pointCapacity);
    }
    EXPECT_EQ(chain.m_pointCount, 20);
    EXPECT_EQ(capacities, (std::vector<int32_t>{8, 12, 18, 27}));
}

}  // namespace
