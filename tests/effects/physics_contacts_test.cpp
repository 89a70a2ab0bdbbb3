// Contacts and collision categories: which bodies collide (collision-event
// pairs, parents sharing a category, the 32 categories), what one frame
// records (one entry of several manifolds, sensors once), the point
// numbering the phy_collision variables read, bodies taken away inside an
// event, and the overlap test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/event_info.h"
#include "tests/effects/physics_fixture.h"

namespace {

using Lines = std::vector<std::string>;

CPhysicsWorld* g_world = nullptr;
std::vector<CInstance*> g_boxes;

// "<label> manifolds=<n> points=<n>" for the contact being performed.
void LogContact(const char* label, CInstance* self) {
    const PhysicsContact* e = g_world->GetCurrentContact(self);
    EventLog_Add(std::string(label) + " manifolds=" + std::to_string(e ? e->manifoldCount : 0) +
                 " points=" + std::to_string(g_world->GetContactPointCount(self)));
}

class PhysicsContactTest : public PhysicsTest {
protected:
    CPhysicsWorld* Start(int32_t updateSpeed = 60) {
        g_world = PhysicsTest::Start(updateSpeed);
        g_boxes.clear();
        return g_world;
    }
    Lines Sorted() {
        Lines lines = EventLog();
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Whether two boxes of the objects, overlapping by half their width,
    // were pushed apart by one frame.
    bool Collide(int a, int b) {
        CInstance* first = Box(a, 100, 100, 10, 10);
        CInstance* second = Box(b, 110, 100, 10, 10);
        world->Step(30, false);
        const bool apart = second->i_x - first->i_x > 10.01f;
        CPhysicsWorld::DestroyBody(first);
        CPhysicsWorld::DestroyBody(second);
        return apart;
    }
};

TEST_F(PhysicsContactTest, CollisionEventPairsDecideWhichBodiesCollide) {
    const int ghost = game.AddObject("obj_ghost");
    const int loner = game.AddObject("obj_loner");
    game.On(loner, EVENT_COLLISION, loner, "");
    Start();
    EXPECT_FALSE(Collide(ghost, ghost));  // no pair: they pass through each other
    EXPECT_TRUE(Collide(loner, loner));   // a pair with itself
    EXPECT_FALSE(Collide(ghost, loner));
}

TEST_F(PhysicsContactTest, AChildInAsManyPairsAsItsParentSharesItsCategory) {
    const int target = game.AddObject("obj_target");
    const int parent = game.AddObject("obj_parent");
    const int child = game.AddObject("obj_child", parent);  // inherits the one pair
    const int other = game.AddObject("obj_other", parent);  // inherits it and has one more
    game.On(parent, EVENT_COLLISION, target, "");
    game.On(other, EVENT_COLLISION, other, "");
    Start();
    const int32_t childSlot = Box(child, 0, 0, 5, 5)->i_physicsbody->m_categorySlot;
    const int32_t parentSlot = Box(parent, 100, 0, 5, 5)->i_physicsbody->m_categorySlot;
    const int32_t otherSlot = Box(other, 200, 0, 5, 5)->i_physicsbody->m_categorySlot;
    EXPECT_EQ(childSlot, parentSlot);
    EXPECT_EQ(world->m_categories[childSlot].owner, parent);
    EXPECT_NE(otherSlot, parentSlot);
    EXPECT_EQ(world->m_categories[otherSlot].owner, other);
    // The target's category meets every partner that owns one.
    const int32_t targetSlot = Box(target, 300, 0, 5, 5)->i_physicsbody->m_categorySlot;
    EXPECT_EQ(world->m_categories[targetSlot].mask, (1u << parentSlot) | (1u << otherSlot));
    EXPECT_TRUE(Collide(child, target));
    EXPECT_FALSE(Collide(child, parent));
}

TEST_F(PhysicsContactTest, TheThirtyThirdCategoryIsRefusedAndCollidesWithNothing) {
    std::vector<int> objects;
    for (int i = 0; i < 33; ++i) {
        objects.push_back(game.AddObject("obj_" + std::to_string(i)));
        game.On(objects.back(), EVENT_COLLISION, objects.back(), "");
    }
    Start();
    for (int i = 0; i < 32; ++i) Box(objects[i], 30.0f * i, 400, 5, 5);
    EXPECT_FALSE(Error_Occurred());
    // The 32nd category is the highest bit of the 32: it still collides.
    EXPECT_TRUE(Collide(objects[31], objects[31]));
    EXPECT_FALSE(Error_Occurred());
    EXPECT_FALSE(Collide(objects[32], objects[32]));
    EXPECT_TRUE(Raised("Unable to assign a collision category for object obj_32.\nConsider using "
                       "parenting to reduce collision overheads where possible."));
}

TEST_F(PhysicsContactTest, APairRestingThroughSeveralStepsMakesOneEntryAndOnePairOfEvents) {
    const int box = game.AddObject("obj_box");
    const int floor = game.AddObject("obj_floor");
    game.On(box, EVENT_COLLISION, floor, "", [](CInstance* s) { LogContact("box", s); });
    game.On(floor, EVENT_COLLISION, box, "", [](CInstance* s) { LogContact("floor", s); });
    Start();
    world->SetGravity(0, 10);
    Box(floor, 100, 110, 100, 10, 0);
    Box(box, 100, 90, 10, 10);  // its bottom on the floor's top
    // Library steps in a frame of 30: three, then nine (the ninth manifold
    // of the pair is dropped with a warning).
    const struct {
        int32_t updateSpeed;
        const char* manifolds;
        bool warning;
    } cases[] = {{90, "manifolds=3 points=6", false}, {270, "manifolds=8 points=16", true}};
    for (const auto& c : cases) {
        EventLog().clear();
        ClearLog();
        world->m_updateSpeed = c.updateSpeed;
        world->Step(30, false);
        EXPECT_EQ(Sorted(), (Lines{std::string("box ") + c.manifolds,
                                   std::string("floor ") + c.manifolds}));
        EXPECT_EQ(CountLines("WARNING: Too many manifolds in collision"), c.warning ? 1 : 0);
        EXPECT_EQ(world->m_contacts.Count(), 0);
        EXPECT_EQ(world->m_currentContact, nullptr);
    }
}

// Far more pairs than the stack starts with, all in one frame.
TEST_F(PhysicsContactTest, EveryPairOfAFrameIsPerformedOnce) {
    const int box = game.AddObject("obj_box");
    const int floor = game.AddObject("obj_floor");
    game.On(box, EVENT_COLLISION, floor, "box");
    game.On(floor, EVENT_COLLISION, box, "floor");
    Start();
    world->SetGravity(0, 10);
    Box(floor, 1000, 110, 1000, 10, 0);
    for (int i = 0; i < 100; ++i) Box(box, 10 + 20.0f * i, 90, 5, 10);
    world->Step(30, false);
    const Lines log = Sorted();
    ASSERT_EQ(log.size(), 200u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(log[static_cast<size_t>(i)], "box " + std::to_string(100002 + i));
        EXPECT_EQ(log[static_cast<size_t>(100 + i)], "floor 100001");
    }
}

TEST_F(PhysicsContactTest, ASensorReportsOnlyTheFrameItsTouchingBegins) {
    const int box = game.AddObject("obj_box");
    const int sensor = game.AddObject("obj_sensor");
    game.On(box, EVENT_COLLISION, sensor, "box");
    game.On(sensor, EVENT_COLLISION, box, "sensor");
    Start();
    Box(sensor, 100, 100, 30, 30, 0, true);
    Box(box, 100, 100, 5, 5);
    for (int frame = 0; frame < 3; ++frame) world->Step(30, false);
    EXPECT_EQ(Sorted(), (Lines{"box 100002", "sensor 100001"}));
}

TEST_F(PhysicsContactTest, PointsAreNumberedAcrossTheManifoldsOfTheContact) {
    const int obj = game.AddObject("obj_box");
    Start();
    CInstance* a = Box(obj, 0, 0, 5, 5);
    CInstance* b = Box(obj, 100, 0, 5, 5);
    CInstance* outsider = Box(obj, 200, 0, 5, 5);
    PhysicsContact e{};
    e.manifoldCount = 2;
    e.fixtureA = Body(a)->GetFixtureList();
    e.fixtureB = Body(b)->GetFixtureList();
    e.manifolds[0].pointCount = 1;
    e.manifolds[1].pointCount = 1;
    e.worldManifolds[0].normal.Set(0, 1);
    e.worldManifolds[0].points[0].Set(1, 2);
    e.worldManifolds[1].normal.Set(1, 0);
    e.worldManifolds[1].points[0].Set(3, 4);
    world->m_currentContact = &e;
    float x = 0, y = 0;
    EXPECT_EQ(world->GetContactPointCount(b), 2);
    ASSERT_TRUE(world->GetContactPoint(b, 1, &x, &y));  // manifold 1's first point, in pixels
    EXPECT_FLOAT_EQ(x, 30);
    EXPECT_FLOAT_EQ(y, 40);
    ASSERT_TRUE(world->GetContactNormal(a, 0, &x, &y));  // unscaled
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_FALSE(world->GetContactPoint(a, 2, &x, &y));
    EXPECT_FALSE(world->GetContactPoint(a, -1, &x, &y));
    EXPECT_EQ(world->GetContactPointCount(outsider), 0);
    EXPECT_FALSE(world->GetContactNormal(outsider, 0, &x, &y));
    world->m_currentContact = nullptr;  // outside an event there is no contact
    EXPECT_EQ(world->GetContactPointCount(a), 0);
}

// An event may take bodies away (instance_change, instance destruction):
// contacts still waiting, and the one being performed, let go of their
// fixtures and the waiting ones are skipped.
bool g_removeFixtures = false;
TEST_F(PhysicsContactTest, AnEventThatTakesBodiesAwaySilencesTheirContacts) {
    const int box = game.AddObject("obj_box");
    const int floor = game.AddObject("obj_floor");
    game.On(box, EVENT_COLLISION, floor, "", [](CInstance* self) {
        for (CInstance* b : g_boxes) {
            if (!g_removeFixtures) {
                CPhysicsWorld::DestroyBody(b);
            } else if (b->i_physicsbody) {
                b->i_physicsbody->RemoveFixture(0);
            }
        }
        LogContact("box", self);
    });
    game.On(floor, EVENT_COLLISION, box, "floor");
    Start();
    // The bodies go, or only their fixtures (the bodies stay, bare).
    for (bool removeFixtures : {false, true}) {
        SCOPED_TRACE(removeFixtures);
        g_removeFixtures = removeFixtures;
        EventLog().clear();
        for (b2Body* b = world->m_world->GetBodyList(); b;) {
            b2Body* next = b->GetNext();
            CPhysicsWorld::DestroyBody(PhysicsBody_Instance(b));
            b = next;
        }
        world->SetGravity(0, 10);
        Box(floor, 100, 110, 100, 10, 0);
        g_boxes = {Box(box, 50, 90, 10, 10), Box(box, 150, 90, 10, 10)};
        world->Step(30, false);
        // One contact's pair of events; the other box's contact was skipped.
        ASSERT_EQ(EventLog().size(), 2u);
        EXPECT_EQ(Sorted()[0], "box manifolds=0 points=0");
        EXPECT_EQ(g_boxes[0]->i_physicsbody == nullptr, !removeFixtures);
        EXPECT_EQ(world->m_world->GetBodyCount(), removeFixtures ? 3 : 1);
    }
}

// A native caller or an extension may end the room's world from inside one
// of its collision events: the world goes once the dispatch has returned,
// and no other event of that dispatch runs.
TEST_F(PhysicsContactTest, AWorldReleasedInsideItsCollisionEventGoesAfterTheDispatch) {
    const int box = game.AddObject("obj_box");
    const int floor = game.AddObject("obj_floor");
    game.On(box, EVENT_COLLISION, floor, "", [](CInstance* self) {
        LogContact("box", self);
        CPhysicsWorld::Release(g_world);
        RunRooms.current->m_pPhysicsWorld = nullptr;
        // Still whole while its events run.
        EXPECT_EQ(g_world->GetContactPointCount(self) > 0, true);
    });
    game.On(floor, EVENT_COLLISION, box, "floor");
    Start();
    world->SetGravity(0, 10);
    Box(floor, 100, 110, 100, 10, 0);
    g_boxes = {Box(box, 50, 90, 10, 10), Box(box, 150, 90, 10, 10)};
    world->Step(30, false);
    world = nullptr;  // gone with the step
    // Two boxes touch the floor; the dispatch ended with the first box's event.
    const Lines log = EventLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("box", 0), 0u);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("box", 0) == 0; }),
              1);
    for (CInstance* b : g_boxes) EXPECT_EQ(b->i_physicsbody, nullptr);
}

TEST_F(PhysicsContactTest, OverlapIsTestedWithTheFixturesPlacedAtThePoint) {
    const int obj = game.AddObject("obj_box");
    Start();
    CInstance* a = Box(obj, 0, 0, 5, 5);
    CInstance* b = Box(obj, 100, 0, 5, 5);
    const float m = kScale;
    EXPECT_TRUE(world->TestOverlap(a, b, 95 * m, 0, 0));
    EXPECT_FALSE(world->TestOverlap(a, b, 85 * m, 0, 0));
    EXPECT_FALSE(world->TestOverlap(a, b, 89 * m, 0, 0));
    EXPECT_TRUE(world->TestOverlap(a, b, 89 * m, 0, 0.785398f));  // turned 45°, a corner reaches
    EXPECT_TRUE(world->TestOverlap(a, a, 8 * m, 0, 0));  // against itself where it is
    EXPECT_FALSE(world->TestOverlap(a, game.Spawn(obj), 0, 0, 0));  // no body: no overlap
}

}  // namespace
