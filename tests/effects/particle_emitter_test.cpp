// Emitters: slots, regions of every shape with every distribution sampled
// from the seeded generator, bursts with negative and huge counts, streams.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/effects/particles.h"
#include "engine/runtime/random.h"
#include "tests/common/console_capture.h"
#include "tests/common/error_recording.h"

namespace {

// Runs emitters against one particle type and one system made afresh for each test, and judges
// them by the particles that end up in that system. A test creates an emitter, usually gives it a
// region, then either bursts it directly or sets a stream and lets ParticleSystem_Update do the
// bursting. Emitters are addressed by system and slot index, and slots outlive the emitters in
// them. The generator is seeded alike before each test, so the statistical bounds give repeatable
// results.
class EmitterTest : public RecordErrorsTest {
protected:
    // The tables are emptied before the type and system are made, since emptying them afterwards
    // would discard both.
    void SetUp() override {
        RecordErrorsTest::SetUp();
        Particle_InitAll();
        SeedRandom(99);
        type = ParticleType_Create();
        system = ParticleSystem_Create(-1, true);
    }
    void TearDown() override {
        Particle_InitAll();
        RecordErrorsTest::TearDown();
    }
    const CParticleSystem& S() const { return *ParticleSystem_Get(system); }

    int32_t type = 0, system = 0;
};

TEST_F(EmitterTest, SlotsAreReusedAndDestroyedEmittersStaySilent) {
    const int32_t a = ParticleEmitter_Create(system);
    const int32_t b = ParticleEmitter_Create(system);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    ParticleEmitter_Destroy(system, a);
    EXPECT_FALSE(ParticleEmitter_Exists(system, a));
    // The freed slot 0 is handed out again in preference to a new slot 2, so an index kept after
    // destruction may come to name another emitter.
    EXPECT_EQ(ParticleEmitter_Create(system), 0);
    ParticleEmitter_Destroy(system, b);
    // A destroyed emitter takes a stream silently; one past the end is reported.
    std::string log = CapturedLog([&] { ParticleEmitter_SetStream(system, b, type, 3); });
    EXPECT_EQ(log, "");
    // The stream is really stored in the dead slot, not just ignored. The burst checks further
    // down show that a destroyed slot still makes nothing.
    EXPECT_EQ(S().emitters[1].streamNumber, 3);
    log = CapturedLog([&] { ParticleEmitter_SetStream(system, 2, type, 3); });
    EXPECT_EQ(log, "part_emitter_stream :: specified emitter does not exist\n");
    log = CapturedLog([&] { ParticleEmitter_SetStream(system + 1, 0, type, 3); });
    EXPECT_EQ(log, "part_emitter_stream :: particle system does not exist!\n");
    // Neither a destroyed emitter nor a bad index bursts.
    ParticleSystem_Burst(system, b, type, 10);
    ParticleSystem_Burst(system, -1, type, 10);
    ParticleSystem_Burst(system, 7, type, 10);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 0);
    ParticleEmitter_DestroyAll(system);
    EXPECT_EQ(ParticleEmitter_Create(system), 0);
}

// Every point of a burst lies inside the region's shape; the distributions
// put their mass where they should (middle, edges, even).
TEST_F(EmitterTest, BurstsPlacePointsByShapeAndDistribution) {
    struct Case {
        int32_t shape, distribution;
        double centreShare;  // expected share within 0.25 of the middle on x (+-0.1)
    };
    // Shares are for the middle half of the width, so an even spread gives 0.5. The gaussian 0.87
    // is what a normal curve holds within 1.5 standard deviations, and the inverse gaussian has
    // the remaining 0.13. A share of -1 skips this check and leaves only the test of the shape.
    const Case cases[] = {
        {PARTICLE_REGION_RECTANGLE, PARTICLE_DISTRIBUTION_LINEAR, 0.5},
        {PARTICLE_REGION_RECTANGLE, PARTICLE_DISTRIBUTION_GAUSSIAN, 0.87},
        // One axis inverse gaussian, the other even: half of 0.13 and 0.5.
        {PARTICLE_REGION_RECTANGLE, PARTICLE_DISTRIBUTION_INVERSE_GAUSSIAN, 0.31},
        {PARTICLE_REGION_ELLIPSE, PARTICLE_DISTRIBUTION_LINEAR, -1},
        {PARTICLE_REGION_ELLIPSE, PARTICLE_DISTRIBUTION_INVERSE_GAUSSIAN, -1},
        {PARTICLE_REGION_DIAMOND, PARTICLE_DISTRIBUTION_GAUSSIAN, -1},
        {PARTICLE_REGION_DIAMOND, PARTICLE_DISTRIBUTION_LINEAR, -1},
        {PARTICLE_REGION_LINE, PARTICLE_DISTRIBUTION_LINEAR, 0.5},
        {PARTICLE_REGION_LINE, PARTICLE_DISTRIBUTION_INVERSE_GAUSSIAN, 0.13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << "/" << c.distribution);
        ParticleSystem_ClearParticles(system);
        ParticleEmitter_DestroyAll(system);
        const int32_t e = ParticleEmitter_Create(system);
        ParticleEmitter_SetRegion(system, e, 100, 200, 50, 90, c.shape, c.distribution);
        ParticleSystem_Burst(system, e, type, 2000);
        ASSERT_EQ(ParticleSystem_CountParticles(system), 2000);
        int central = 0;
        for (int32_t i = 0; i < 2000; ++i) {
            const CParticle& p = S().particles[static_cast<size_t>(i)];
            // Scales the region, x 100 to 200 and y 50 to 90, to a unit square, so that one
            // formula per shape is enough: (150, 70) becomes (0.5, 0.5). The ellipse becomes a
            // circle of radius 0.5, hence 0.25 for the squared distance. The diamond becomes the
            // points whose two distances from the middle add up to at most 0.5, and the line
            // becomes the diagonal where u equals v. The 1e-5 allows for float rounding.
            const double u = (p.x - 100) / 100.0, v = (p.y - 50) / 40.0;
            ASSERT_GE(u, 0);
            ASSERT_LE(u, 1);
            ASSERT_GE(v, 0);
            ASSERT_LE(v, 1);
            if (c.shape == PARTICLE_REGION_ELLIPSE) {
                ASSERT_LE((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5), 0.25 + 1e-5);
            }
            if (c.shape == PARTICLE_REGION_DIAMOND) {
                ASSERT_LE(std::fabs(u - 0.5) + std::fabs(v - 0.5), 0.5 + 1e-5);
            }
            if (c.shape == PARTICLE_REGION_LINE) {
                ASSERT_NEAR(u, v, 1e-5);
            }
            // Counts x between 125 and 175. With 2000 points the random error of a share is about
            // 0.01, well inside the tolerance of 0.1.
            if (std::fabs(u - 0.5) < 0.25) ++central;
        }
        if (c.centreShare >= 0) {
            EXPECT_NEAR(central / 2000.0, c.centreShare, 0.1);
        }
    }
}

TEST_F(EmitterTest, ANarrowRegionKeepsItsX) {
    const int32_t e = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, e, 7, 7, 0, 100, PARTICLE_REGION_ELLIPSE,
                              PARTICLE_DISTRIBUTION_GAUSSIAN);
    ParticleSystem_Burst(system, e, type, 50);
    // The comparison is exact, so neither rounding drift nor a NaN from the zero width would pass.
    for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(S().particles[static_cast<size_t>(i)].x, 7);
}

TEST_F(EmitterTest, NegativeBurstsMakeAtMostOneWithAChance) {
    const int32_t e = ParticleEmitter_Create(system);
    int made = 0;
    for (int n = 0; n < 400; ++n) {
        const int32_t before = ParticleSystem_CountParticles(system);
        // A count of -4 makes one particle with a chance of 1 in 4, so 400 tries should give about
        // 100. The bounds of 70 and 130 lie more than three standard deviations away.
        ParticleSystem_Burst(system, e, type, -4);
        const int32_t added = ParticleSystem_CountParticles(system) - before;
        ASSERT_LE(added, 1);
        made += added;
    }
    EXPECT_GT(made, 70);
    EXPECT_LT(made, 130);
}

TEST_F(EmitterTest, HugeCountsStopAtTheSystemCap) {
    const int32_t e = ParticleEmitter_Create(system);
    // The largest int32_t must neither overflow nor be carried out in full: the burst fills the
    // system to its cap. The two calls after it, one direct and one through the emitter, then add
    // nothing.
    ParticleSystem_Burst(system, e, type, 2147483647);
    EXPECT_EQ(ParticleSystem_CountParticles(system), kParticleMaxPerSystem);
    ParticleSystem_CreateParticles(system, type, 5, 0, 0);
    ParticleSystem_Burst(system, e, type, -1);
    EXPECT_EQ(ParticleSystem_CountParticles(system), kParticleMaxPerSystem);
}

TEST_F(EmitterTest, StreamsBurstEveryStepAfterTheOtherPasses) {
    ParticleType_SetSpeed(type, 1, 1, 0, 0);
    const int32_t a = ParticleEmitter_Create(system);
    const int32_t b = ParticleEmitter_Create(system);
    // Both regions are single points, so a particle's x tells which emitter made it. Slot order
    // sets the order of creation: a's two come first, at indices 0 and 1, and b's one follows at
    // index 2.
    ParticleEmitter_SetRegion(system, a, 0, 0, 0, 0, 0, 0);
    ParticleEmitter_SetRegion(system, b, 50, 50, 0, 0, 0, 0);
    ParticleEmitter_SetStream(system, a, type, 2);
    ParticleEmitter_SetStream(system, b, type, 1);
    ParticleSystem_Update(system);
    ASSERT_EQ(ParticleSystem_CountParticles(system), 3);
    // Streamed particles are neither aged nor moved in the step that made them.
    EXPECT_EQ(S().particles[0].age, 0);
    EXPECT_EQ(S().particles[0].x, 0);
    EXPECT_EQ(S().particles[2].x, 50);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 6);
    // The second update moves the first particle by its speed of 1, since it existed before that
    // step began.
    EXPECT_EQ(S().particles[0].x, 1);
    // A stream of -n makes about one particle every n steps.
    ParticleEmitter_Clear(system, b);
    // Emitter b is cleared first because its stream of one per step would swamp the count.
    // Clearing the particles leaves a's stream running, so 50 steps at a chance of 1 in 10 give
    // about 5, within the loose bounds of 1 and 12.
    ParticleEmitter_SetStream(system, a, type, -10);
    ParticleSystem_ClearParticles(system);
    for (int step = 0; step < 50; ++step) ParticleSystem_Update(system);
    EXPECT_GE(ParticleSystem_CountParticles(system), 1);
    EXPECT_LE(ParticleSystem_CountParticles(system), 12);
}

TEST_F(EmitterTest, ClearingTheSystemDropsEmittersAndResetsFields) {
    ParticleEmitter_Create(system);
    // Depth and draw order are moved off their defaults first, so that the reset to 0 and
    // old-to-new can be seen. Unlike ParticleSystem_ClearParticles, ParticleSystem_Clear also
    // removes the emitters, while the system itself stays valid under the same index.
    ParticleSystem_SetDepth(system, 7);
    ParticleSystem_SetDrawOrder(system, false);
    ParticleSystem_CreateParticles(system, type, 3, 0, 0);
    ParticleSystem_Clear(system);
    EXPECT_FALSE(ParticleEmitter_Exists(system, 0));
    EXPECT_EQ(S().depth, 0);
    EXPECT_TRUE(S().oldToNew);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 0);
}

}  // namespace
