// The Action family's particle actions: the system made on demand, the type
// and emitter tables, bursts only from created emitters, a second system
// creation emptying everything, and numbers outside the 16-entry tables
// refused without effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/action/action_builtins.h"
#include "engine/effects/particles.h"
#include "engine/runtime/random.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"

namespace {

constexpr const char* kNotCreated = "The particle emitter must first be created.";

class ActionParticleTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        SeedRandom(5);
        Particle_InitAll();
        FreeBuiltinFunctions();
        InitActionFunctions();
    }
    void TearDown() override {
        Particle_InitAll();
        ActionParticles_Reset();
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
    static void Act(const char* name, std::vector<RValue> args = {}) {
        CallBuiltin(name, std::move(args));
    }
    static int32_t Count() { return ParticleSystem_CountParticles(ActionParticles.system); }
    // A type in entry 0 that lives long enough to be counted.
    static void LivingType() { Act("action_parttype_life", {N(0), N(100), N(100)}); }
};

// The effect action makes the effect under the instances when its last flag
// is set, over them otherwise, as the two effect built-ins do.
TEST_F(ActionParticleTest, TheEffectGoesBelowOrAboveByItsFlag) {
    Act("action_effect", {N(0), N(10), N(10), N(0), N(0xFF), N(1)});
    const int32_t below = ParticleSystem_CountParticles(Particles.effects.below);
    EXPECT_GT(below, 0);
    EXPECT_EQ(ParticleSystem_CountParticles(Particles.effects.above), 0);
    Act("action_effect", {N(0), N(10), N(10), N(0), N(0xFF), N(0)});
    EXPECT_EQ(ParticleSystem_CountParticles(Particles.effects.above), below);
    EXPECT_EQ(ParticleSystem_CountParticles(Particles.effects.below), below);
}

TEST_F(ActionParticleTest, BurstsNeedAnEmitterMadeByTheActions) {
    LivingType();
    Act("action_partemit_burst", {N(3), N(0), N(5)});
    EXPECT_TRUE(Raised(kNotCreated));
    Act("action_partemit_create", {N(3), N(0), N(10), N(20), N(10), N(20)});
    const int32_t first = ActionParticles.emitters[3];
    EXPECT_TRUE(ParticleEmitter_Exists(ActionParticles.system, first));
    Act("action_partemit_burst", {N(3), N(0), N(5)});
    EXPECT_FALSE(Error_Occurred());
    EXPECT_EQ(Count(), 5);
    Act("action_partemit_destroy", {N(3)});
    EXPECT_EQ(ActionParticles.emitters[3], -1);
    EXPECT_FALSE(ParticleEmitter_Exists(ActionParticles.system, first));
    Act("action_partemit_stream", {N(3), N(0), N(5)});
    EXPECT_TRUE(Raised(kNotCreated));
    Act("action_partemit_create", {N(3), N(0), N(10), N(20), N(10), N(20)});
    EXPECT_TRUE(ParticleEmitter_Exists(ActionParticles.system, ActionParticles.emitters[3]));
}

TEST_F(ActionParticleTest, ATypeEntryIsMadeOnceAndThenChanged) {
    EXPECT_EQ(ActionParticles.system, -1);
    Act("action_parttype_life", {N(4), N(10), N(20)});
    const int32_t type = ActionParticles.types[4];
    EXPECT_TRUE(ParticleType_Exists(type));
    EXPECT_TRUE(ParticleSystem_Exists(ActionParticles.system));
    Act("action_parttype_gravity", {N(4), N(0.5), N(270)});
    Act("action_parttype_colour", {N(4), N(1), N(0xFF), N(0xFF00), N(1), N(0)});
    EXPECT_EQ(ActionParticles.types[4], type);
    const CParticleType* t = ParticleType_Get(type);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->lifeMin, 10);
    EXPECT_EQ(t->lifeMax, 20);
    EXPECT_FLOAT_EQ(t->gravity, 0.5f);
}

TEST_F(ActionParticleTest, ASecondSystemCreationEmptiesTheSystemAndBothTables) {
    LivingType();
    Act("action_partemit_create", {N(0), N(0), N(0), N(5), N(0), N(5)});
    Act("action_partemit_burst", {N(0), N(0), N(3)});
    const int32_t system = ActionParticles.system;
    const int32_t type = ActionParticles.types[0];
    const int32_t emitter = ActionParticles.emitters[0];
    Act("action_partsyst_create", {N(-50)});
    EXPECT_EQ(ActionParticles.system, system);
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(ParticleEmitter_Exists(system, emitter));
    EXPECT_EQ(ActionParticles.types[0], -1);
    EXPECT_EQ(ActionParticles.emitters[0], -1);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(system)->depth, -50);
    LivingType();
    EXPECT_NE(ActionParticles.types[0], type);
    Act("action_partsyst_destroy");
    EXPECT_EQ(ActionParticles.system, -1);
    EXPECT_FALSE(ParticleSystem_Exists(system));
}

TEST_F(ActionParticleTest, NumbersOutsideTheTablesAreRefusedWithoutEffect) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
    };
    const Case cases[] = {
        {"action_parttype_life", {N(16), N(1), N(2)}},
        {"action_parttype_create", {N(-1), N(0), N(-1), N(1), N(1), N(0)}},
        {"action_parttype_secondary", {N(0), N(16), N(1), N(0), N(1)}},
        {"action_parttype_secondary", {N(0), N(0), N(1), N(-2), N(1)}},
        {"action_partemit_create", {N(16), N(0), N(0), N(1), N(0), N(1)}},
        {"action_partemit_create", {N(1e10), N(0), N(0), N(1), N(0), N(1)}},
        {"action_partemit_destroy", {N(-1)}},
        {"action_partemit_burst", {N(0), N(99), N(5)}},
        {"action_partemit_stream", {N(-3), N(0), N(5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << ResultText(c.args[0]));
        Act(c.name, c.args);
        EXPECT_TRUE(Raised("must lie between 0 and 15"));
        EXPECT_EQ(ActionParticles.system, -1);
        EXPECT_FALSE(ParticleType_Exists(0));
    }
}

// The secondary types are the entries of their numbers as they stand.
TEST_F(ActionParticleTest, SecondaryTypesAreReadFromTheTable) {
    Act("action_parttype_life", {N(1), N(5), N(5)});
    Act("action_parttype_secondary", {N(0), N(1), N(2), N(7), N(3)});
    const CParticleType* t = ParticleType_Get(ActionParticles.types[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->stepType, ActionParticles.types[1]);
    EXPECT_EQ(t->stepNumber, 2);
    EXPECT_EQ(t->deathType, -1);
    EXPECT_EQ(t->deathNumber, 3);
}

}  // namespace
