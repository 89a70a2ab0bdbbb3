// The physics_particle_* built-ins: group slots, the pending shape, data
// read into buffers, and particles settling in a box of bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/builtins/physics/physics_builtins.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "tests/common/builtin_call.h"
#include "tests/effects/physics_fixture.h"

namespace {

class PhysicsParticleBuiltinsTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        game.builtins = InitPhysicsFunctions;
        FreeBuiltinFunctions();
        InitPhysicsFunctions();
        Physics_SetAssertHandler();
        obj = game.AddObject("obj_wall");
        Start();
    }
    void TearDown() override {
        Physics_ResetAssertHandler();
        FreeAllBuffers();
        PhysicsTest::TearDown();
    }
    double Call(const char* name, std::vector<RValue> args = {}) {
        const RValue r = CallBuiltinAs(nullptr, nullptr, name, std::move(args));
        return r.Kind() == VALUE_REAL ? r.val : -999;
    }
    // begin with flags and group flags at (x, y), no motion, strength 1.
    void Begin(double x, double y, uint32_t flags = 0, uint32_t groupFlags = 0) {
        Call("physics_particle_group_begin", {N(flags), N(groupFlags), N(x), N(y), N(0), N(0),
                                              N(0), N(0), N(0xFF), N(1), N(1), N(0)});
    }
    int obj = 0;
};

TEST_F(PhysicsParticleBuiltinsTest, GroupsTakeTheLowestFreeSlotAndTheTableGrows) {
    Begin(0, 0);
    Call("physics_particle_group_circle", {N(20), N(0)});
    EXPECT_EQ(Call("physics_particle_group_end"), 0);
    EXPECT_EQ(Call("physics_particle_group_end"), 1);  // the same definition again
    const double each = Call("physics_particle_group_count", {N(0)});
    EXPECT_GT(each, 3);
    EXPECT_EQ(Call("physics_particle_group_count", {N(1)}), each);
    EXPECT_EQ(Call("physics_particle_count"), 2 * each);
    EXPECT_EQ(world->m_particles.GroupSlotCount(), 3);  // 0 -> 1 -> 3
    Call("physics_particle_group_delete", {N(0)});
    EXPECT_EQ(Call("physics_particle_group_count", {N(0)}), 0);
    EXPECT_EQ(Call("physics_particle_group_end"), 0);  // slot 0 again
    EXPECT_EQ(Call("physics_particle_group_end"), 2);
    EXPECT_EQ(Call("physics_particle_group_end"), 3);
    EXPECT_EQ(world->m_particles.GroupSlotCount(), 6);  // 3 -> 6
    // Joined: one group of both, the other slot free; the same id twice
    // does nothing.
    Call("physics_particle_group_join", {N(2), N(2)});
    Call("physics_particle_group_join", {N(2), N(0)});
    EXPECT_EQ(Call("physics_particle_group_count", {N(2)}), 2 * each);
    EXPECT_EQ(Call("physics_particle_group_count", {N(0)}), 0);
    world->Step(60, false);  // the deleted group's particles go
    EXPECT_EQ(Call("physics_particle_count"), 4 * each);
    const PhysicsParticleGroup* g = world->m_particles.Group(2);
    for (int32_t i = g->first; i < g->first + g->count; ++i)
        EXPECT_EQ(world->m_particles.m_group[i], 2) << i;
}

// Velocities are given in pixels a second and kept in metres a second, for
// single particles and for groups alike.
TEST_F(PhysicsParticleBuiltinsTest, VelocitiesAreScaledByTheWorldScale) {
    ASSERT_EQ(Call("physics_particle_create",
                   {N(0), N(10), N(20), N(30), N(-40), N(0xFF), N(1), N(0)}),
              0);
    EXPECT_FLOAT_EQ(world->m_particles.m_vx[0], 30 * kScale);
    EXPECT_FLOAT_EQ(world->m_particles.m_vy[0], -40 * kScale);
    Call("physics_particle_group_begin", {N(0), N(0), N(200), N(200), N(0), N(50), N(-60), N(0),
                                          N(0xFF), N(1), N(1), N(0)});
    Call("physics_particle_group_circle", {N(20), N(0)});
    const double group = Call("physics_particle_group_end");
    ASSERT_GE(group, 0);
    const PhysicsParticleGroup* g = world->m_particles.Group(static_cast<int32_t>(group));
    ASSERT_GT(g->count, 0);
    for (int32_t i = g->first; i < g->first + g->count; ++i) {
        EXPECT_FLOAT_EQ(world->m_particles.m_vx[i], 50 * kScale) << i;
        EXPECT_FLOAT_EQ(world->m_particles.m_vy[i], -60 * kScale) << i;
    }
}

TEST_F(PhysicsParticleBuiltinsTest, ThePendingShapeTakesBoxesAndAtMostEightPoints) {
    Call("physics_particle_group_box", {N(0), N(0), N(0)});
    const auto* box = static_cast<const b2PolygonShape*>(world->m_pendingShape.get());
    ASSERT_EQ(box->m_count, 4);
    for (int i = 0; i < 4; ++i) {  // half-extents of 1 pixel: 2 x 2 pixels
        EXPECT_FLOAT_EQ(std::fabs(box->m_vertices[i].x), kScale);
        EXPECT_FLOAT_EQ(std::fabs(box->m_vertices[i].y), kScale);
    }
    Call("physics_particle_group_polygon", {N(0)});
    for (int i = 0; i < 9; ++i) {
        const double a = 0.698131 * i;  // nine points round a circle
        Call("physics_particle_group_add_point", {N(50 * std::cos(a)), N(50 * std::sin(a)), N(0)});
    }
    EXPECT_EQ(world->m_pendingPointCount, 8);
    Begin(100, 100);
    EXPECT_EQ(Call("physics_particle_group_end"), 0);
    EXPECT_EQ(static_cast<const b2PolygonShape*>(world->m_pendingShape.get())->m_count, 8);
    // Fewer than three points: reported, the 1 m box instead; nothing aborts.
    Call("physics_particle_group_polygon", {N(0)});
    Call("physics_particle_group_add_point", {N(0), N(0), N(0)});
    Call("physics_particle_group_add_point", {N(10), N(0), N(0)});
    EXPECT_EQ(Call("physics_particle_group_end"), 1);
    EXPECT_TRUE(Raised("false"));
    EXPECT_NEAR(static_cast<const b2PolygonShape*>(world->m_pendingShape.get())->m_vertices[0].x,
                -1, 1e-6);
    // The points of a region: an odd last element ignored; a missing list.
    Call("physics_particle_delete_region_poly", {N(12345)});
    EXPECT_TRUE(Raised("Data structure with index does not exist."));
    game.room.m_pPhysicsWorld = nullptr;
    Call("physics_particle_group_end");
    EXPECT_TRUE(Raised(
        "physics_particle_group_end() The current room does not have a physics world representation"));
    game.room.m_pPhysicsWorld = world;
}

// A shape too large for the lattice, or so far out that a stride no longer
// moves a float, makes no group and takes no slot instead of walking forever.
TEST_F(PhysicsParticleBuiltinsTest, GroupsOfEndlessExtentAreRefused) {
    Begin(0, 0);
    Call("physics_particle_group_circle", {N(1e30)});
    EXPECT_EQ(Call("physics_particle_group_end"), -1);
    EXPECT_TRUE(Raised("particle group shape too large"));
    Call("physics_particle_group_polygon");
    for (const auto& [x, y] : {std::pair{5e8, 5e8}, {5e8 + 200, 5e8}, {5e8, 5e8 + 200}})
        Call("physics_particle_group_add_point", {N(x), N(y)});
    EXPECT_EQ(Call("physics_particle_group_end"), 0);  // a bounded walk
    EXPECT_EQ(world->m_particles.GroupSlotCount(), 1);
    Call("physics_particle_group_circle", {N(20)});
    EXPECT_EQ(Call("physics_particle_group_end"), 1);
}

TEST_F(PhysicsParticleBuiltinsTest, DataReadsWriteTheFieldsAndKeepTheBufferPosition) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Call("physics_particle_create", {N(0), N(10 * i), N(5 + i), N(0), N(0),
                                                   N(0x0000FF), N(1), N(7)}),
                  i);
    const int32_t grow = CreateBuffer(1, buffer_grow, 1);
    IBuffer* buffer = GetBuffer(grow);
    buffer->Seek(buffer_seek_start, 0);
    Call("physics_particle_get_data", {N(grow), N(2)});
    EXPECT_EQ(buffer->m_Position, 0);
    ASSERT_EQ(buffer->m_UsedSize, 24);  // six floats, nothing more
    float xy[6];
    std::memcpy(xy, buffer->m_pData, sizeof xy);
    const float want[6] = {0, 5, 10, 6, 20, 7};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(xy[i], want[i], 1e-4) << i;
    // One particle's colour and category; the index equal to the count
    // writes nothing.
    buffer->Seek(buffer_seek_start, 4);
    Call("physics_particle_get_data_particle", {N(1), N(grow), N(8 | 16)});
    EXPECT_EQ(buffer->m_Position, 4);
    uint32_t words[2];
    std::memcpy(words, buffer->m_pData + 4, sizeof words);
    EXPECT_EQ(words[0], 0xFFFF0000u);  // alpha, red, green, blue from the top
    EXPECT_EQ(words[1], 7u);
    Call("physics_particle_get_data_particle", {N(3), N(grow), N(2)});
    EXPECT_EQ(std::memcmp(buffer->m_pData + 4, words, sizeof words), 0);
    // A fixed buffer too small: what fits (the first particle's x and y),
    // nothing beyond, the position back.
    const int32_t small = CreateBuffer(8, buffer_fixed, 1);
    Call("physics_particle_get_data", {N(small), N(2 | 4)});
    EXPECT_EQ(GetBuffer(small)->m_Position, 0);
    EXPECT_EQ(GetBuffer(small)->m_Size, 8);
    std::memcpy(xy, GetBuffer(small)->m_pData, 8);
    EXPECT_NEAR(xy[0], 0, 1e-4);
    EXPECT_NEAR(xy[1], 5, 1e-4);
    EXPECT_FALSE(Error_Occurred());
    Call("physics_particle_get_data", {N(999), N(2)});
    EXPECT_TRUE(Raised("Illegal Buffer Index"));
    // Flags by category; deleting -1 or the count does nothing.
    Call("physics_particle_set_category_flags", {N(0), N(4)});
    EXPECT_EQ(world->m_particles.m_flags, (std::vector<uint32_t>{4, 4, 4}));
    Call("physics_particle_delete", {N(-1)});
    Call("physics_particle_delete", {N(3)});
    Call("physics_particle_delete", {N(1)});
    world->Step(60, false);
    EXPECT_EQ(Call("physics_particle_count"), 2);
}

// Region polygons read their list in (x, y) pairs: an odd last element and
// points past the eighth are left out; fewer than three points are reported
// and the 1 m box about the origin is used instead.
TEST_F(PhysicsParticleBuiltinsTest, RegionPolygonsTakeWholePairsUpToEightPoints) {
    struct At {
        float x, y;
    };
    const At particles[] = {
        {150, 130},  // 0: inside the triangle
        {150, 50},   // 1: inside only with a point (150, 0) from the odd element
        {250, 250},  // 2: inside only with the ninth point (300, 300)
        {5, 5},      // 3: inside the 1 m box about the origin
        {60, 60},    // 4: inside the octagon
    };
    for (const At& p : particles)
        Call("physics_particle_create", {N(0), N(p.x), N(p.y), N(0), N(0), N(0), N(1), N(0)});
    auto region = [this](const std::vector<double>& elements) {
        const int32_t list = Ds.lists.Store(new CDS_List());
        for (double e : elements) {
            const RValue v = RValue::Real(e);
            Ds.lists.Get(list)->Add(&v);
        }
        Call("physics_particle_delete_region_poly", {N(list)});
    };
    auto doomed = [this] {
        std::vector<int> out;
        for (int32_t i = 0; i < world->m_particles.Count(); ++i)
            if (world->m_particles.m_flags[i] & PARTICLE_ZOMBIE) out.push_back(i);
        return out;
    };
    region({});  // empty: nothing
    EXPECT_EQ(doomed(), std::vector<int>{});
    region({100, 100, 200, 100, 150, 200, 150});  // 7 elements: 3 points
    EXPECT_EQ(doomed(), std::vector<int>{0});
    std::vector<double> nine;
    for (int i = 0; i < 8; ++i) {
        const double a = 0.785398 * i;
        nine.insert(nine.end(), {60 + 20 * std::cos(a), 60 + 20 * std::sin(a)});
    }
    nine.insert(nine.end(), {300, 300});
    region(nine);
    EXPECT_EQ(doomed(), (std::vector<int>{0, 4}));
    EXPECT_FALSE(Error_Occurred());
    region({100, 100, 200, 200});  // 2 points
    EXPECT_TRUE(Raised("false"));
    EXPECT_EQ(doomed(), (std::vector<int>{0, 3, 4}));
    world->Step(60, false);
    EXPECT_EQ(Call("physics_particle_count"), 2);
}

// Fast particles thrown at a wall thinner than their diameter, from either
// side and at every phase of the step, stop on the side they came from: a
// particle moves at most a diameter a step and leaves a fixture it entered
// the way it came in.
TEST_F(PhysicsParticleBuiltinsTest, FastParticlesNeverPassThroughAThinWall) {
    world->m_updateSpeed = 30;  // one step of 1/30 s a frame
    Box(obj, 200, 100, 2, 100, 0);  // x 198 .. 202
    Call("physics_particle_set_radius", {N(3)});
    for (int i = 0; i < 20; ++i) {
        const double offset = 0.7 * i;  // where in a step each one arrives
        Call("physics_particle_create",
             {N(0), N(150 - offset), N(10 + 8 * i), N(3000), N(0), N(0), N(1), N(0)});
        Call("physics_particle_create",
             {N(0), N(250 + offset), N(10 + 8 * i), N(-3000), N(0), N(0), N(1), N(0)});
    }
    for (int frame = 0; frame < 30; ++frame) world->Step(30, false);
    const CPhysicsParticleSystem& ps = world->m_particles;
    ASSERT_EQ(ps.Count(), 40);
    for (int32_t i = 0; i < ps.Count(); ++i) {
        if (i % 2 == 0)
            EXPECT_LE(ps.m_x[i], 19.5f + 1e-3f) << i;
        else
            EXPECT_GE(ps.m_x[i], 20.5f - 1e-3f) << i;
    }
}

// A group of liquid dropped into an open box of three static walls falls
// and settles inside it, below where it started, and stays there.
TEST_F(PhysicsParticleBuiltinsTest, ALiquidSettlesInABoxOfBodies) {
    world->SetGravity(0, 10);
    Box(obj, 200, 400, 150, 10, 0);  // floor, top at y = 390
    Box(obj, 40, 200, 10, 200, 0);   // walls, inner faces at x = 50 and 350
    Box(obj, 360, 200, 10, 200, 0);
    Call("physics_particle_set_radius", {N(3)});
    Begin(200, 280);
    Call("physics_particle_group_box", {N(60), N(40), N(0)});
    ASSERT_EQ(Call("physics_particle_group_end"), 0);
    const int32_t n = world->m_particles.Count();
    ASSERT_GT(n, 200);
    for (int frame = 0; frame < 600; ++frame) world->Step(60, false);
    EXPECT_EQ(world->m_particles.Count(), n);
    const float floorTop = 39.0f;  // metres
    float lowest = 0, highest = 1e9f;
    for (int32_t i = 0; i < n; ++i) {
        const float x = world->m_particles.m_x[i], y = world->m_particles.m_y[i];
        EXPECT_GT(x, 5.0f - 0.01f) << i;
        EXPECT_LT(x, 35.0f + 0.01f) << i;
        EXPECT_LE(y, floorTop) << i;
        lowest = std::max(lowest, y);
        highest = std::min(highest, y);
    }
    EXPECT_GT(lowest, floorTop - 0.5f);  // reached the floor
    EXPECT_GT(highest, 24.0f);           // all of it below where it started
    EXPECT_NEAR(Call("physics_particle_group_get_vel_y", {N(0)}), 0, 1);  // at rest
}

// Regions, settings and group queries in the script's units: pixels (the
// world keeps metres, 0.1 to the pixel), degrees with the group angle's sign
// turned on the way in and not on the way out.
TEST_F(PhysicsParticleBuiltinsTest, RegionsSettingsAndGroupQueriesTakeTheScriptsUnits) {
    world->SetGravity(0, 0);
    const auto particle = [&](double x, double y) {
        return Call("physics_particle_create", {N(0), N(x), N(y), N(0), N(0), N(0xFF), N(1), N(0)});
    };
    particle(100, 100);
    particle(130, 100);
    particle(100, 140);
    particle(130, 140);
    ASSERT_EQ(Call("physics_particle_count"), 4);
    const auto left = [&] {
        world->Step(60, false);
        std::vector<std::pair<float, float>> at;
        const CPhysicsParticleSystem& ps = world->m_particles;
        for (int32_t i = 0; i < ps.Count(); ++i)
            at.emplace_back(std::round(ps.m_x[i] / kScale), std::round(ps.m_y[i] / kScale));
        std::sort(at.begin(), at.end());
        return at;
    };
    using At = std::vector<std::pair<float, float>>;
    Call("physics_particle_delete_region_circle", {N(100), N(100), N(15)});
    EXPECT_EQ(left(), (At{{100, 140}, {130, 100}, {130, 140}}));
    Call("physics_particle_delete_region_box", {N(130), N(100), N(5), N(5)});
    EXPECT_EQ(left(), (At{{100, 140}, {130, 140}}));

    // A particle's own flags; the flags of a category.
    Call("physics_particle_set_flags", {N(1), N(40)});
    EXPECT_EQ(world->m_particles.m_flags[1], 40u);
    EXPECT_EQ(world->m_particles.m_flags[0], 0u);

    // The system's settings.
    Call("physics_particle_set_radius", {N(5)});
    EXPECT_FLOAT_EQ(world->m_particles.m_radius, 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(Call("physics_particle_get_radius")), 5);
    Call("physics_particle_set_density", {N(2.5)});
    EXPECT_FLOAT_EQ(static_cast<float>(Call("physics_particle_get_density")), 2.5f);
    Call("physics_particle_set_damping", {N(0.5)});
    EXPECT_FLOAT_EQ(static_cast<float>(Call("physics_particle_get_damping")), 0.5f);
    Call("physics_particle_set_gravity_scale", {N(0.25)});
    EXPECT_FLOAT_EQ(static_cast<float>(Call("physics_particle_get_gravity_scale")), 0.25f);
    Call("physics_particle_set_max_count", {N(100)});
    EXPECT_EQ(Call("physics_particle_get_max_count"), 100);
    Call("physics_particle_set_max_count", {N(-5)});  // no count below none
    EXPECT_EQ(Call("physics_particle_get_max_count"), 0);
    // A maximum refuses particles beyond it; indexes outside the system
    // delete nothing.
    Call("physics_particle_set_max_count", {N(3)});
    EXPECT_EQ(particle(10, 10), 2);
    EXPECT_EQ(particle(10, 20), -1);
    Call("physics_particle_delete", {N(3)});
    Call("physics_particle_delete", {N(-1)});
    EXPECT_EQ(left().size(), 3u);
    Call("physics_particle_delete", {N(2)});
    EXPECT_EQ(left().size(), 2u);
    Call("physics_particle_set_max_count", {N(0)});
    Call("physics_particle_set_radius", {N(1)});

    // The pending shape in metres.
    Call("physics_particle_group_circle", {N(20), N(0)});
    EXPECT_FLOAT_EQ(world->m_pendingShape->m_radius, 2);
    Call("physics_particle_group_polygon", {N(0)});
    Call("physics_particle_group_add_point", {N(10), N(-20), N(0)});
    EXPECT_FLOAT_EQ(world->m_pendingPoints[0].x, 1);
    EXPECT_FLOAT_EQ(world->m_pendingPoints[0].y, -2);

    // A moving group at (200, 150), turned 30 degrees: its queries in pixels
    // and degrees.
    Call("physics_particle_group_begin", {N(0), N(4), N(200), N(150), N(30), N(50), N(-60), N(0),
                                          N(0xFF), N(1), N(1), N(0)});
    Call("physics_particle_group_circle", {N(20), N(0)});
    const double moving = Call("physics_particle_group_end");
    ASSERT_GE(moving, 0);
    const auto query = [&](const char* name, double group) {
        return Call(name, {N(group)});
    };
    EXPECT_NEAR(query("physics_particle_group_get_x", moving), 200, 1e-3);
    EXPECT_NEAR(query("physics_particle_group_get_y", moving), 150, 1e-3);
    EXPECT_NEAR(query("physics_particle_group_get_angle", moving), -30, 1e-3);
    EXPECT_NEAR(query("physics_particle_group_get_centre_x", moving), 200, 1);
    EXPECT_NEAR(query("physics_particle_group_get_centre_y", moving), 150, 1);
    EXPECT_NEAR(query("physics_particle_group_get_vel_x", moving), 50, 1e-3);
    EXPECT_NEAR(query("physics_particle_group_get_vel_y", moving), -60, 1e-3);
    EXPECT_GT(query("physics_particle_group_get_mass", moving), 0);
    EXPECT_GT(query("physics_particle_group_get_inertia", moving), 0);
    EXPECT_EQ(query("physics_particle_get_group_flags", moving), 4);
    Call("physics_particle_set_group_flags", {N(moving), N(9)});
    EXPECT_EQ(query("physics_particle_get_group_flags", moving), 9);
    // A free slot answers 0.
    for (const char* name : {"physics_particle_group_get_mass", "physics_particle_group_get_inertia",
                             "physics_particle_group_get_x", "physics_particle_get_group_flags"})
        EXPECT_EQ(query(name, 40), 0) << name;

    // Spinning at 90 degrees a second, no change of sign either way.
    Call("physics_particle_group_begin", {N(0), N(0), N(400), N(150), N(0), N(0), N(0), N(90),
                                          N(0xFF), N(1), N(1), N(0)});
    Call("physics_particle_group_circle", {N(20), N(0)});
    const double spinning = Call("physics_particle_group_end");
    ASSERT_GE(spinning, 0);
    EXPECT_NEAR(query("physics_particle_group_get_ang_vel", spinning), 90, 1);
}

}  // namespace
