// The ready-made effects: their lazily made systems and types, the time
// scale, what each kind creates and how long it lives.
#include <gtest/gtest.h>

#include "engine/effects/particles.h"
#include "engine/runtime/random.h"
#include "tests/common/error_recording.h"

namespace {

// Replaces the speed, frame rate and room size that effects read with values from g_clock, so a
// test can set the time scale and room by assigning to a global. The fixture empties the particle
// tables, seeds the generator and installs its hooks; tests then call Effect_Create and read the
// particles and types it left behind. Its first argument picks the system: true fills the one seen
// through Below(), false the one seen through Above(). With the default clock, 30 steps and 30
// frames, the time scale is 1, so expected lifetimes and speeds are unscaled unless a test changes
// it.
struct Clock {
    int32_t speed = 30, fps = 30, width = 640, height = 480;
};
Clock g_clock;

class EffectTest : public RecordErrorsTest {
protected:
    // The clock is a global that outlives a test, so it goes back to its defaults here. The hooks
    // are copied before three of them are replaced, because TearDown puts that copy back. The
    // lambdas capture nothing and read g_clock when called, so a test may change speed or frame
    // rate between two calls.
    void SetUp() override {
        RecordErrorsTest::SetUp();
        Particle_InitAll();
        SeedRandom(3);
        g_clock = Clock();
        saved = Particles.hooks;
        Particles.hooks.speed = [] { return g_clock.speed; };
        Particles.hooks.measuredFps = [] { return g_clock.fps; };
        Particles.hooks.roomSize = [](int32_t* w, int32_t* h) {
            *w = g_clock.width;
            *h = g_clock.height;
        };
    }
    void TearDown() override {
        Particles.hooks = saved;
        Particle_InitAll();
        RecordErrorsTest::TearDown();
    }
    // Looks the system up again on each call, because destroying it or emptying the tables can
    // give the effects a different index. It dereferences the result, so an effect must have been
    // created first; until then the index is -1.
    static const CParticleSystem& Above() { return *ParticleSystem_Get(Particles.effects.above); }
    static const CParticleSystem& Below() { return *ParticleSystem_Get(Particles.effects.below); }

    CParticleHooks saved;
};

TEST_F(EffectTest, TheTimeScaleFollowsRoomSpeedAndMeasuredFrames) {
    struct Row {
        int32_t speed, fps;
        float scale;
    };
    // The scale is 30 over a rate and never above 1: 30 / 20 would be 1.5, but the second row
    // expects 1. The last two rows pin which rate counts. At room speed 90, a measured 70 is far
    // enough behind to be used, giving 30 / 70, while 80 is close enough for the room speed to be
    // used, giving 30 / 90.
    for (const Row& r : {Row{30, 60, 1}, Row{60, 20, 1}, Row{60, 60, 0.5f}, Row{60, 45, 30.0f / 45},
                         Row{90, 70, 30.0f / 70}, Row{90, 80, 30.0f / 90}}) {
        g_clock.speed = r.speed;
        g_clock.fps = r.fps;
        EXPECT_FLOAT_EQ(Effect_GetTimeScale(), r.scale) << r.speed << " " << r.fps;
    }
}

TEST_F(EffectTest, SystemsAndTypesAreMadeOnFirstUseEvenForAnUnknownKind) {
    EXPECT_EQ(Particles.effects.below, -1);
    // Kinds 12 and -1 match no effect, so they add no particles, yet the call still makes both
    // systems and the types.
    Effect_Create(false, 12, 0, 0, 1, 0);
    Effect_Create(false, -1, 0, 0, 1, 0);
    ASSERT_TRUE(ParticleSystem_Exists(Particles.effects.above));
    ASSERT_TRUE(ParticleSystem_Exists(Particles.effects.below));
    EXPECT_EQ(Above().count + Below().count, 0);
    EXPECT_EQ(Above().depth, -100000);
    EXPECT_EQ(Below().depth, 100000);
    EXPECT_TRUE(ParticleType_Exists(Particles.effects.snow));
    const size_t types = Particles.types.size();
    // A destroyed effect system is made again, never taking a script's
    // system that got its slot; the types are not made again.
    const int32_t old = Particles.effects.below;
    ParticleSystem_Destroy(old);
    const int32_t script = ParticleSystem_Create(-1, true);
    // Confirms the premise of the next checks: effects.below still holds this index, which now
    // names the script's system. Merely testing that the index exists would therefore put the star
    // into the wrong system.
    EXPECT_EQ(script, old);
    Effect_Create(true, EFFECT_STAR, 0, 0, 0, 0);
    EXPECT_EQ(Below().count, 1);
    EXPECT_NE(Particles.effects.below, script);
    EXPECT_EQ(ParticleSystem_CountParticles(script), 0);
    EXPECT_EQ(Particles.types.size(), types);
    // Emptying the type table makes the effects make theirs again.
    Particle_InitAll();
    EXPECT_FALSE(Particles.effects.typesMade);
    Effect_Create(true, EFFECT_STAR, 0, 0, 0, 0);
    EXPECT_EQ(Below().count, 1);
    // The table was emptied in between, so an equal size means exactly one full set of types was
    // made again.
    EXPECT_EQ(Particles.types.size(), types);
}

TEST_F(EffectTest, ASmallExplosionIsTwentyInTheColourThenOneBlack) {
    Effect_Create(true, EFFECT_EXPLOSION, 40, 50, 0, 0x00FF00);
    ASSERT_EQ(Below().count, 21);
    for (int32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(Below().particles[static_cast<size_t>(i)].colour, 0x00FF00);
        EXPECT_EQ(Below().particles[static_cast<size_t>(i)].type, Particles.effects.explosionA[0]);
    }
    // The black particle comes last, at index 20 after the 20 coloured ones, and ignores the
    // colour passed in. Its lifetime of 15 is why 15 updates are enough to empty the system below.
    EXPECT_EQ(Below().particles[20].colour, 0);
    EXPECT_EQ(Below().particles[20].lifetime, 15);
    const CParticleType& a = *ParticleType_Get(Particles.effects.explosionA[0]);
    EXPECT_FLOAT_EQ(a.speedMin, 2);
    EXPECT_FLOAT_EQ(a.speedIncrease, -0.1f);
    EXPECT_EQ(a.shape, 10);
    // Every particle has gone once the longest life has passed.
    for (int step = 0; step < 15; ++step) ParticleSystem_Update(Particles.effects.below);
    EXPECT_EQ(Below().count, 0);
}

TEST_F(EffectTest, SizesOtherThanSmallAndLargeAreMedium) {
    for (int32_t size : {1, 3, -1}) {
        // On the first pass this runs before any effect has made the systems, so clearing must
        // cope with that. On later passes it keeps the count at one.
        Effect_Clear();
        Effect_Create(false, EFFECT_RING, 0, 0, size, 0xFFFFFF);
        ASSERT_EQ(Above().count, 1);
        EXPECT_EQ(Above().particles[0].type, Particles.effects.perSize[0][1]) << size;
    }
}

TEST_F(EffectTest, AtTwiceTheSpeedARingLivesTwiceAsLongAndGrowsHalfAsFast) {
    // Speed and frame rate 60 give a scale of 0.5. Lifetimes are divided by it, so 10 to 12 steps
    // become 20 to 24, and growth per step is multiplied by it, so 0.15 becomes 0.075. Forty rings
    // are made because the lifetime is drawn at random from that range.
    g_clock.speed = g_clock.fps = 60;
    for (int n = 0; n < 40; ++n) Effect_Create(false, EFFECT_RING, 0, 0, 0, 0xFFFFFF);
    for (int32_t i = 0; i < 40; ++i) {
        EXPECT_GE(Above().particles[static_cast<size_t>(i)].lifetime, 20);
        EXPECT_LE(Above().particles[static_cast<size_t>(i)].lifetime, 24);
    }
    EXPECT_FLOAT_EQ(ParticleType_Get(Above().particles[0].type)->sizeIncrease, 0.075f);
}

TEST_F(EffectTest, RainAndSnowFallFromTheTopOfTheRoom) {
    // The point (5000, 5000) is far outside the room, so the range checks below fail if rain uses
    // it. Particles start 10 to 30 pixels above the top edge and up to 768 across, past the right
    // edge at 640. The lifetimes fit the room height of 480: a fifth of it is 96 for rain, and
    // half is 240 for snow.
    Effect_Create(false, EFFECT_RAIN, 5000, 5000, 2, 0xFFFFFF);
    ASSERT_EQ(Above().count, 9);
    for (int32_t i = 0; i < 9; ++i) {
        const CParticle& p = Above().particles[static_cast<size_t>(i)];
        EXPECT_EQ(p.lifetime, 96);
        EXPECT_GE(p.x, 0);
        EXPECT_LT(p.x, 640 * 1.2f);
        EXPECT_GE(p.y, -30);
        EXPECT_LT(p.y, -10);
        EXPECT_FLOAT_EQ(p.direction, 260);
    }
    Effect_Clear();
    Effect_Create(false, EFFECT_SNOW, 0, 0, 0, 0xFFFFFF);
    ASSERT_EQ(Above().count, 1);
    EXPECT_EQ(Above().particles[0].lifetime, 240);
    EXPECT_GE(Above().particles[0].x, -60);
}

TEST_F(EffectTest, EveryKindCreatesItsCountAroundThePoint) {
    struct Row {
        int32_t kind, size, count;
        float reach;  // how far from (100, 100) a particle may start
    };
    const Row rows[] = {
        {EFFECT_ELLIPSE, 2, 1, 0}, {EFFECT_FIREWORK, 0, 75, 0},  {EFFECT_FIREWORK, 2, 250, 0},
        {EFFECT_SMOKE, 0, 6, 5},   {EFFECT_SMOKE_UP, 2, 16, 30}, {EFFECT_SPARK, 1, 1, 0},
        {EFFECT_FLARE, 2, 1, 0},   {EFFECT_CLOUD, 0, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kind << "/" << r.size);
        Effect_Clear();
        Effect_Create(false, r.kind, 100, 100, r.size, 0x123456);
        ASSERT_EQ(Above().count, r.count);
        for (int32_t i = 0; i < r.count; ++i) {
            const CParticle& p = Above().particles[static_cast<size_t>(i)];
            EXPECT_GE(p.x, 100 - r.reach);
            // The extra half pixel lets the strict comparison hold for a reach of 0, where a
            // particle at exactly 100 must pass. The colour 0x123456 has three different bytes, so
            // swapped channels would show.
            EXPECT_LT(p.x, 100 + r.reach + 0.5f);
            EXPECT_EQ(p.colour, 0x123456);
        }
    }
}

TEST_F(EffectTest, ClearingLeavesBothSystemsEmpty) {
    Effect_Create(false, EFFECT_FIREWORK, 0, 0, 1, 0);
    Effect_Create(true, EFFECT_SMOKE, 0, 0, 1, 0);
    Effect_Clear();
    EXPECT_TRUE(ParticleSystem_Exists(Particles.effects.above));
    EXPECT_EQ(Above().count + Below().count, 0);
}

}  // namespace
