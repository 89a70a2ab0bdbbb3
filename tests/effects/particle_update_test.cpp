// Particle types, systems and one step of a system, driven by the seeded
// random generator: slot reuse, birth ranges, ageing with death and step
// spawning, compaction order, gravity, wiggles, colour and alpha over life.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/effects/particles.h"
#include "engine/runtime/random.h"
#include "tests/common/console_capture.h"
#include "tests/common/error_recording.h"

namespace {

// Drives the particle types and systems through their public functions and then reads the stored
// fields directly. Types and systems live in global stores addressed by index, so the fixture
// empties them around each test and seeds the shared random generator. Most tests build a type and
// a system of fresh particles with SystemWith, step it with ParticleSystem_Update and inspect
// single particles through P. Birth values can be read before the first update; movement, ageing,
// spawning and fading need one.
class ParticleTest : public RecordErrorsTest {
protected:
    // Emptying the stores makes the first type created take index 0, which the slot test counts
    // on. The fixed seed repeats the same draws in every run, so a test with statistical bounds
    // cannot fail now and then.
    void SetUp() override {
        RecordErrorsTest::SetUp();
        Particle_InitAll();
        SeedRandom(1234);
    }
    void TearDown() override {
        Particle_InitAll();
        RecordErrorsTest::TearDown();
    }
    // A system holding n particles of a new type that f configures.
    template <typename F>
    int32_t SystemWith(int32_t n, F configure, int32_t* typeOut = nullptr) {
        const int32_t type = ParticleType_Create();
        // Configuring must come before the particles are created: lifetime, speed, size and colour
        // are settled at birth, and several tests check them without any update.
        configure(type);
        const int32_t system = ParticleSystem_Create(-1, true);
        ParticleSystem_CreateParticles(system, type, n, 10, 20);
        if (typeOut) *typeOut = type;
        return system;
    }
    // Neither the lookup nor i is checked here, so the system must be live and i below its
    // particle count. Tests that expect deaths or spawns therefore check the count first, or read
    // the count alone.
    static const CParticle& P(int32_t system, int32_t i) {
        return ParticleSystem_Get(system)->particles[static_cast<size_t>(i)];
    }
};

TEST_F(ParticleTest, TypesTakeTheLowestFreeSlotAndBadIndicesChangeNothing) {
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 2);
    ParticleType_Destroy(1);
    EXPECT_FALSE(ParticleType_Exists(1));
    // Slot 1, just freed, is taken before the list grows; the next creation finds no gap and
    // appends slot 3.
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 3);
    ParticleType_Destroy(3);
    // One index below the range, one destroyed slot, one just past the end and one far beyond it.
    for (int32_t bad : {-1, 3, 4, 1000}) {
        ParticleType_SetSize(bad, 5, 5, 5, 5);
        ParticleType_SetAlpha1(bad, 0);
        EXPECT_FALSE(ParticleType_Exists(bad)) << bad;
        EXPECT_EQ(ParticleType_Get(bad), nullptr);
    }
    // Five creations made four slots, since one was reused. Destroying type 3 emptied its slot
    // without shrinking the list, and the setters on bad indices did not extend it.
    EXPECT_EQ(Particles.types.size(), 4u);
}

TEST_F(ParticleTest, SettersClearAndAlphaShortcuts) {
    const int32_t t = ParticleType_Create();
    CParticleType& r = *ParticleType_Get(t);
    ParticleType_SetAlpha2(t, 1, 0);
    // The two-value form fills in the middle as the average of its ends: (1 + 0) / 2 = 0.5.
    EXPECT_FLOAT_EQ(r.alphaMiddle, 0.5f);
    ParticleType_SetSprite(t, 4, false, true, true);
    ParticleType_SetShape(t, 5);
    // Sprite and shape exclude each other: setting the shape drops sprite 4 set just before.
    EXPECT_EQ(r.sprite, -1);
    EXPECT_EQ(r.shape, 5);
    ParticleType_SetColourRGB(t, 1, 2, 3, 4, 5, 6);
    ParticleType_SetColour2(t, 7, 8);
    // A mode leaves the parameters it does not use.
    EXPECT_EQ(r.colourMode, PARTICLE_COLOUR_TWO);
    EXPECT_EQ(r.colour[2], 3);
    ParticleType_SetBlend(t, true);
    ParticleType_SetSize(t, 3, 4, 5, 6);
    // Clearing is not a full reset. Blending and colour[3] and colour[5] keep their values, while
    // colour[2], the size and the colour mode return to their defaults; code that reuses a cleared
    // type can still meet the old values.
    ParticleType_Clear(t);
    EXPECT_TRUE(r.additive);
    EXPECT_EQ(r.colour[3], 4);
    EXPECT_EQ(r.colour[5], 6);
    EXPECT_EQ(r.colour[2], 0xFFFFFF);
    EXPECT_FLOAT_EQ(r.sizeMin, 1);
    EXPECT_EQ(r.colourMode, PARTICLE_COLOUR_ONE);
}

TEST_F(ParticleTest, BirthRangesDrawOnlyWhenTheRangeIsOpen) {
    // A backwards life range gives every particle the minimum.
    const int32_t s = SystemWith(50, [](int32_t t) {
        ParticleType_SetLife(t, 30, 10);
        ParticleType_SetSpeed(t, 2, 4, 0, 0);
        ParticleType_SetSize(t, 0.5f, 0.5f, 0, 0);
    });
    for (int32_t i = 0; i < 50; ++i) {
        EXPECT_EQ(P(s, i).lifetime, 30);
        EXPECT_GE(P(s, i).speed, 2);
        EXPECT_LT(P(s, i).speed, 4);
        EXPECT_EQ(P(s, i).size, 0.5f);
        EXPECT_GE(P(s, i).seed, 0);
        EXPECT_LT(P(s, i).seed, 100000);
    }
    // The same seed gives the same particles.
    const float first = P(s, 0).speed;
    // Nothing drew between the seeding in SetUp and the first system's births, so seeding again
    // replays the sequence from the same point. Particle 0 is the one to compare, as the new
    // system holds a single particle.
    SeedRandom(1234);
    const int32_t again = SystemWith(1, [](int32_t t) {
        ParticleType_SetLife(t, 30, 10);
        ParticleType_SetSpeed(t, 2, 4, 0, 0);
    });
    EXPECT_EQ(P(again, 0).speed, first);
}

TEST_F(ParticleTest, ArrayGrowsByAHundredAndCreationChecksSystemThenType) {
    const int32_t s = SystemWith(250, [](int32_t) {});
    // Room is added in hundreds, so 250 particles need three blocks.
    EXPECT_EQ(ParticleSystem_Get(s)->Capacity(), 300);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 250);
    ParticleSystem_Destroy(s);
    // Both the system and type 99 are missing here; the single message about the system shows that
    // it is checked first.
    std::string log = CapturedLog([&] { ParticleSystem_CreateParticles(s, 99, 3, 0, 0); });
    EXPECT_EQ(log, "part_particles_create :: particle system does not exist!\n");
    const int32_t live = ParticleSystem_Create(-1, true);
    log = CapturedLog([&] { ParticleSystem_CreateParticles(live, 99, 1000, 0, 0); });
    EXPECT_EQ(log, "part_particles_create :: particle type does not exist!\n");
    EXPECT_EQ(ParticleSystem_CountParticles(s), 0);
    EXPECT_EQ(ParticleSystem_CountParticles(live), 0);
}

TEST_F(ParticleTest, DeathSpawnsAreAgedInTheSamePassAndSurvivorsKeepTheirOrder) {
    const int32_t child = ParticleType_Create();
    ParticleType_SetLife(child, 10, 10);
    int32_t parent = 0;
    const int32_t s = SystemWith(
        1,
        [&](int32_t t) {
            ParticleType_SetLife(t, 1, 1);
            ParticleType_SetDeath(t, 3, child);
        },
        &parent);
    // An older particle of the child type stays in front.
    ParticleSystem_CreateParticles(s, child, 1, 0, 0);
    // The swap puts the child at index 0 and the dying parent at index 1, so the pass has to close
    // the gap behind a survivor.
    std::swap(ParticleSystem_Get(s)->particles[0], ParticleSystem_Get(s)->particles[1]);
    ParticleSystem_Get(s)->particles[0].age = 5;
    ParticleSystem_Update(s);
    // The older child plus three spawned ones; the parent reached its lifetime of 1 and is gone.
    // The new ones already have age 1 because the pass also reaches particles appended while it
    // runs.
    ASSERT_EQ(ParticleSystem_CountParticles(s), 4);
    EXPECT_EQ(P(s, 0).age, 6);
    for (int32_t i = 1; i < 4; ++i) {
        EXPECT_EQ(P(s, i).type, child);
        EXPECT_EQ(P(s, i).age, 1);
        EXPECT_EQ(P(s, i).xprevious, 10);
        EXPECT_EQ(P(s, i).yprevious, 20);
    }
}

TEST_F(ParticleTest, StepSpawningOfTheOwnTypeRaisesAnErrorAndSpawnsNothing) {
    // Spawning the own type is refused for steps, whereas a death may do it, as the spawn cycle
    // test shows.
    const int32_t s = SystemWith(2, [](int32_t t) { ParticleType_SetStep(t, 1, t); });
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 2);
    EXPECT_TRUE(Raised("Error: a particle cannot spawn another of the same type"));
}

TEST_F(ParticleTest, NegativeStepNumbersSpawnOneWithAChance) {
    const int32_t child = ParticleType_Create();
    ParticleType_SetLife(child, 1000, 1000);
    const int32_t s = SystemWith(1000, [&](int32_t t) {
        ParticleType_SetLife(t, 1000, 1000);
        ParticleType_SetStep(t, -4, child);
    });
    ParticleSystem_Update(s);
    const int32_t spawned = ParticleSystem_CountParticles(s) - 1000;
    // A number of -4 means one child with a chance of 1 in 4, so about 250 from 1000 parents. The
    // long lifetimes keep deaths out of the count.
    EXPECT_GT(spawned, 200);
    EXPECT_LT(spawned, 300);
}

TEST_F(ParticleTest, ASpawnCycleEndsAtTheBudgetWithOneLogLine) {
    // Dies at once and leaves two of itself: without a bound the pass never ends.
    const int32_t s = SystemWith(1, [](int32_t t) {
        ParticleType_SetLife(t, 1, 1);
        ParticleType_SetDeath(t, 2, t);
    });
    const std::string log = CapturedLog([&] {
        ParticleSystem_Update(s);
        ParticleSystem_Update(s);
    });
    EXPECT_NE(log.find("spawned in one step"), std::string::npos);
    // First and last match being the same means exactly one line over both updates. The check
    // before it is needed, since two failed searches would compare equal as well.
    EXPECT_EQ(log.find("spawned in one step"), log.rfind("spawned in one step"));
    EXPECT_LE(ParticleSystem_CountParticles(s), kParticleSpawnBudget);
}

TEST_F(ParticleTest, GravitySpeedFloorAndDirection) {
    const int32_t s = SystemWith(1, [](int32_t t) { ParticleType_SetGravity(t, 0.5f, 270); });
    ParticleSystem_Update(s);
    // The speed changes before the move: y goes 20, 20.5, 21.5 with speeds 0.5 and 1. Direction
    // 270 points down the screen, where y grows.
    EXPECT_NEAR(P(s, 0).speed, 0.5f, 1e-6);
    EXPECT_NEAR(P(s, 0).direction, 270, 1e-3);
    EXPECT_NEAR(P(s, 0).y, 20.5f, 1e-5);
    ParticleSystem_Update(s);
    EXPECT_NEAR(P(s, 0).speed, 1.0f, 1e-6);
    EXPECT_NEAR(P(s, 0).y, 21.5f, 1e-5);

    const int32_t slow = SystemWith(1, [](int32_t t) {
        ParticleType_SetSpeed(t, 1.5f, 1.5f, -1, 0);
        ParticleType_SetDirection(t, 0, 0, 0, 0);
    });
    ParticleSystem_Update(slow);
    EXPECT_FLOAT_EQ(P(slow, 0).speed, 0.5f);
    EXPECT_FLOAT_EQ(P(slow, 0).x, 10.5f);
    ParticleSystem_Update(slow);
    // 0.5 - 1 would be -0.5 and carry the particle back to x = 10; the floor at 0 leaves it at
    // 10.5.
    EXPECT_FLOAT_EQ(P(slow, 0).speed, 0);
    EXPECT_FLOAT_EQ(P(slow, 0).x, 10.5f);
}

TEST_F(ParticleTest, WigglesMoveButLeaveSpeedAndDirection) {
    const int32_t s = SystemWith(1, [](int32_t t) {
        ParticleType_SetSpeed(t, 2, 2, 0, 1);
        ParticleType_SetDirection(t, 0, 0, 0, 90);
    });
    CParticle& p = ParticleSystem_Get(s)->particles[0];
    // The seed shifts the phase of the wiggles, so it is fixed to make the offsets computable by
    // hand.
    p.seed = 0;
    // Age 1 after ageing: direction wiggle (1/6 - 1) * 90 = -75 degrees,
    // speed wiggle (0.2 - 1) = -0.8, so 1.2 pixels at -75 degrees.
    ParticleSystem_Update(s);
    EXPECT_NEAR(p.x, 10 + 1.2 * std::cos(-75 * M_PI / 180), 1e-4);
    EXPECT_NEAR(p.y, 20 - 1.2 * std::sin(-75 * M_PI / 180), 1e-4);
    EXPECT_EQ(p.speed, 2);
    EXPECT_EQ(p.direction, 0);
}

TEST_F(ParticleTest, AlphaAndColourFollowTheLifetime) {
    const int32_t s = SystemWith(1, [](int32_t t) {
        ParticleType_SetLife(t, 10, 10);
        ParticleType_SetAlpha3(t, 1, 0.5f, 0);
        ParticleType_SetColour3(t, 0x0000FF, 0x00FF00, 0xFF0000);
    });
    struct Row {
        int age;
        float alpha;
        int32_t colour;
    };
    // Alpha runs from 1 to 0.5 over the first half of the life and on to 0 over the second: age 1
    // of 10 is a fifth of the first half, 1 - 0.2 * 0.5 = 0.9. A colour of -1 leaves the colour
    // unchecked. The rows stop at 9 because the particle dies at age 10.
    const Row rows[] = {{1, 0.9f, -1}, {5, 0.5f, 0x00FF00}, {9, 0.1f, -1}};
    int age = 0;
    for (const Row& r : rows) {
        while (age < r.age) {
            ParticleSystem_Update(s);
            ++age;
        }
        EXPECT_NEAR(P(s, 0).alpha, r.alpha, 1e-6) << r.age;
        if (r.colour >= 0) {
            EXPECT_EQ(P(s, 0).colour, r.colour) << r.age;
        }
    }
    // A forced colour on a fading type lasts until the first update.
    const int32_t fade = ParticleType_Create();
    ParticleType_SetColour2(fade, 0, 0xFFFFFF);
    ParticleType_SetLife(fade, 2, 2);
    const int32_t keep = ParticleType_Create();
    const int32_t forced = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticlesColour(forced, fade, 0x123456, 1, 0, 0);
    ParticleSystem_CreateParticlesColour(forced, keep, 0x123456, 1, 0, 0);
    EXPECT_EQ(P(forced, 0).colour, 0x123456);
    ParticleSystem_Update(forced);
    // Age 1 of 2 is halfway from 0 to 0xFF in each channel, 127.5, which comes out as 0x80. The
    // second type has a single colour, so updates leave its forced colour alone.
    EXPECT_EQ(P(forced, 0).colour, 0x808080);
    EXPECT_EQ(P(forced, 1).colour, 0x123456);
}

TEST_F(ParticleTest, BirthColoursOfTheRandomModesStayInsideTheirBounds) {
    const int32_t s = SystemWith(
        200, [](int32_t t) { ParticleType_SetColourRGB(t, 10, 20, 100, 100, 300, 300); });
    for (int32_t i = 0; i < 200; ++i) {
        const int32_t c = P(s, i).colour;
        EXPECT_GE(c & 0xFF, 10);
        EXPECT_LT(c & 0xFF, 20);
        EXPECT_EQ((c >> 8) & 0xFF, 100);
        EXPECT_EQ((c >> 16) & 0xFF, 300 & 0xFF);  // the low 8 bits kept
    }
    const int32_t mix =
        SystemWith(50, [](int32_t t) { ParticleType_SetColourMix(t, 0, 0xFEFEFE); });
    for (int32_t i = 0; i < 50; ++i) {
        const int32_t c = P(mix, i).colour;
        // One draw serves all channels of a mix: with equal bytes at both ends the result stays
        // grey, where separate draws would make the bytes differ.
        EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF);
    }
}

TEST_F(ParticleTest, DestroyedTypesAgeAndDieButNeitherMoveNorSpawn) {
    int32_t type = 0;
    const int32_t s = SystemWith(
        2,
        [](int32_t t) {
            ParticleType_SetLife(t, 3, 3);
            ParticleType_SetSpeed(t, 1, 1, 0, 0);
            ParticleType_SetDeath(t, 5, t);
        },
        &type);
    // The particles carry their own lifetime from birth, so they still die at age 3 without the
    // type. Speed 1 no longer moves them, and the five death spawns do not happen, which leaves
    // the count at 0.
    ParticleType_Destroy(type);
    ParticleSystem_Update(s);
    EXPECT_EQ(P(s, 0).x, 10);
    EXPECT_EQ(P(s, 0).age, 1);
    ParticleSystem_Update(s);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_CountParticles(s), 0);
}

TEST_F(ParticleTest, UpdateAllSkipsSystemsWithoutAutomaticUpdate) {
    const int32_t a = SystemWith(1, [](int32_t) {});
    const int32_t b = SystemWith(1, [](int32_t) {});
    ParticleSystem_SetAutoUpdate(b, false);
    ParticleSystem_UpdateAll();
    EXPECT_EQ(P(a, 0).age, 1);
    EXPECT_EQ(P(b, 0).age, 0);
    // The flag affects the update of all systems; a direct call still steps the system.
    ParticleSystem_Update(b);
    EXPECT_EQ(P(b, 0).age, 1);
}

TEST_F(ParticleTest, SystemSlotsAreReusedAndStaleIndicesDoNothing) {
    const int32_t a = ParticleSystem_Create(-1, true);
    const int32_t b = ParticleSystem_Create(-1, true);
    ParticleSystem_Destroy(a);
    ParticleSystem_Update(a);
    ParticleSystem_SetDepth(a, 5);
    EXPECT_EQ(ParticleEmitter_Create(a), -1);
    EXPECT_EQ(ParticleSystem_GetLayer(a), -1);
    EXPECT_EQ(ParticleSystem_Create(-1, true), a);
    EXPECT_NE(a, b);
    // The depth of 5 set through the stale index does not show up in the system that takes over
    // the slot.
    EXPECT_EQ(ParticleSystem_Get(a)->depth, 0);
}

}  // namespace
