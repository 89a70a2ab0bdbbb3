// The Action family's particle actions: the system made on demand, the type
// and emitter tables, bursts only from created emitters, a second system
// creation emptying everything, and numbers outside the 16-entry tables
// refused without effect.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/builtins/action/action_builtins.h"
#include "engine/effects/particles.h"
#include "engine/runtime/random.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"

namespace {

// Calls the particle actions by name and then looks straight into two shared states:
// ActionParticles, which holds the family's system, type entries and emitter entries, and the
// particle module, which holds the particles, types and emitters themselves. An entry number such
// as 3 is what the caller passes; what the entry stores is the particle module's own index, or -1
// when it stands for nothing. Both states outlive a test, so the fixture resets them around it. To
// get particles out of an emitter, a test fills a type entry, creates the emitter and then bursts.
constexpr const char* kNotCreated = "The particle emitter must first be created.";

// Registers the Action family alone, over fresh particle state and a fixed random seed, so that
// counts and indices do not depend on the test that ran before.
class ActionParticleTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        SeedRandom(5);
        Particle_InitAll();
        // The function table is emptied before the family is registered. Registering also sets the
        // system and the entries back to -1, which the tests expecting -1 at their start rely on.
        FreeBuiltinFunctions();
        InitActionFunctions();
    }
    void TearDown() override {
        // ActionParticles keeps indices into the particle module, so the two are reset together;
        // resetting the module alone would leave entries naming types and emitters that are gone.
        Particle_InitAll();
        ActionParticles_Reset();
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
    // Names no caller instance and drops the answer: the tests judge an action by the state it
    // leaves and the errors it records.
    static void Act(const char* name, std::vector<RValue> args = {}) {
        CallBuiltin(name, std::move(args));
    }
    // Reads the system index at the moment of the call, because actions may make or destroy the
    // system between two counts.
    static int32_t Count() { return ParticleSystem_CountParticles(ActionParticles.system); }
    // A type in entry 0 that lives long enough to be counted.
    static void LivingType() { Act("action_parttype_life", {N(0), N(100), N(100)}); }
};

// The effect action makes the effect under the instances when its last flag
// is set, over them otherwise, as the two effect built-ins do.
TEST_F(ActionParticleTest, TheEffectGoesBelowOrAboveByItsFlag) {
    // Kind 0 at 10,10 with size 0 and colour 0xFF; the final 1 selects the system below.
    Act("action_effect", {N(0), N(10), N(10), N(0), N(0xFF), N(1)});
    const int32_t below = ParticleSystem_CountParticles(Particles.effects.below);
    EXPECT_GT(below, 0);
    EXPECT_EQ(ParticleSystem_CountParticles(Particles.effects.above), 0);
    Act("action_effect", {N(0), N(10), N(10), N(0), N(0xFF), N(0)});
    // The same kind and size gives as many particles above as it gave below, and the first lot
    // stays untouched.
    EXPECT_EQ(ParticleSystem_CountParticles(Particles.effects.above), below);
    EXPECT_EQ(ParticleSystem_CountParticles(Particles.effects.below), below);
}

TEST_F(ActionParticleTest, BurstsNeedAnEmitterMadeByTheActions) {
    LivingType();
    // Type entry 0 is filled by now, so the refusal can only come from emitter entry 3.
    Act("action_partemit_burst", {N(3), N(0), N(5)});
    EXPECT_TRUE(Raised(kNotCreated));
    Act("action_partemit_create", {N(3), N(0), N(10), N(20), N(10), N(20)});
    // The saved value is the particle module's index, not the entry number 3; it lets the test ask
    // about this emitter after the entry has been cleared.
    const int32_t first = ActionParticles.emitters[3];
    EXPECT_TRUE(ParticleEmitter_Exists(ActionParticles.system, first));
    Act("action_partemit_burst", {N(3), N(0), N(5)});
    EXPECT_FALSE(Error_Occurred());
    // Exactly 5, so the refused burst before the creation left nothing behind.
    EXPECT_EQ(Count(), 5);
    Act("action_partemit_destroy", {N(3)});
    EXPECT_EQ(ActionParticles.emitters[3], -1);
    EXPECT_FALSE(ParticleEmitter_Exists(ActionParticles.system, first));
    // A destroyed entry counts as not created again, for streams as well as for bursts.
    Act("action_partemit_stream", {N(3), N(0), N(5)});
    EXPECT_TRUE(Raised(kNotCreated));
    Act("action_partemit_create", {N(3), N(0), N(10), N(20), N(10), N(20)});
    // Looked up through the entry, since the new emitter need not get the index saved in first.
    EXPECT_TRUE(ParticleEmitter_Exists(ActionParticles.system, ActionParticles.emitters[3]));
}

TEST_F(ActionParticleTest, ATypeEntryIsMadeOnceAndThenChanged) {
    // No system exists until an action needs one; setting the life of type entry 4 below makes
    // both the type and the system.
    EXPECT_EQ(ActionParticles.system, -1);
    Act("action_parttype_life", {N(4), N(10), N(20)});
    const int32_t type = ActionParticles.types[4];
    EXPECT_TRUE(ParticleType_Exists(type));
    EXPECT_TRUE(ParticleSystem_Exists(ActionParticles.system));
    Act("action_parttype_gravity", {N(4), N(0.5), N(270)});
    Act("action_parttype_colour", {N(4), N(1), N(0xFF), N(0xFF00), N(1), N(0)});
    // The gravity and colour actions found entry 4 filled and changed that type; had either made a
    // new one, the index would differ and the life of 10 to 20 checked next would be lost.
    EXPECT_EQ(ActionParticles.types[4], type);
    const CParticleType* t = ParticleType_Get(type);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->lifeMin, 10);
    EXPECT_EQ(t->lifeMax, 20);
    EXPECT_FLOAT_EQ(t->gravity, 0.5f);
    // Registering the family again empties the system and the tables.
    Act("action_partemit_create", {N(2), N(0), N(0), N(5), N(0), N(5)});
    FreeBuiltinFunctions();
    InitActionFunctions();
    EXPECT_EQ(ActionParticles.system, -1);
    EXPECT_EQ(ActionParticles.types[4], -1);
    EXPECT_EQ(ActionParticles.emitters[2], -1);
}

TEST_F(ActionParticleTest, ASecondSystemCreationEmptiesTheSystemAndBothTables) {
    LivingType();
    Act("action_partemit_create", {N(0), N(0), N(0), N(5), N(0), N(5)});
    // Three living particles are needed first, or the count of 0 after the second creation would
    // prove nothing.
    Act("action_partemit_burst", {N(0), N(0), N(3)});
    // These indices are saved because the creation below sets the type and emitter entries to -1,
    // and the old objects could not be named afterwards.
    const int32_t system = ActionParticles.system;
    const int32_t type = ActionParticles.types[0];
    const int32_t emitter = ActionParticles.emitters[0];
    // The argument is the depth. The existing system keeps its index and takes the new depth,
    // while its contents go.
    Act("action_partsyst_create", {N(-50)});
    EXPECT_EQ(ActionParticles.system, system);
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(ParticleEmitter_Exists(system, emitter));
    EXPECT_EQ(ActionParticles.types[0], -1);
    EXPECT_EQ(ActionParticles.emitters[0], -1);
    EXPECT_FLOAT_EQ(ParticleSystem_Get(system)->depth, -50);
    LivingType();
    // A newly made type has another index, so entry 0 has not simply picked up the type it named
    // before.
    EXPECT_NE(ActionParticles.types[0], type);
    Act("action_partsyst_destroy");
    EXPECT_EQ(ActionParticles.system, -1);
    // Asked with the saved index, as ActionParticles.system is already -1 here.
    EXPECT_FALSE(ParticleSystem_Exists(system));
}

TEST_F(ActionParticleTest, NumbersOutsideTheTablesAreRefusedWithoutEffect) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
    };
    // The rows try both sides of the range 0 to 15: 16 and 99 above it, -1, -2 and -3 below it,
    // and 1e10, which does not even fit a 32-bit integer. A valid first number does not excuse a
    // later one: the secondary rows have type entry 0 but a bad step or death entry, and the burst
    // row has emitter entry 0 but type entry 99.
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
        // The numbers are checked before anything is made on demand, so a refused call leaves
        // neither a system nor a type.
        EXPECT_EQ(ActionParticles.system, -1);
        EXPECT_FALSE(ParticleType_Exists(0));
    }
}

// The secondary types are the entries of their numbers as they stand.
TEST_F(ActionParticleTest, SecondaryTypesAreReadFromTheTable) {
    // Entry 1 is filled first so that the step type has an index to read; entry 7 stays empty.
    Act("action_parttype_life", {N(1), N(5), N(5)});
    Act("action_parttype_secondary", {N(0), N(1), N(2), N(7), N(3)});
    const CParticleType* t = ParticleType_Get(ActionParticles.types[0]);
    ASSERT_NE(t, nullptr);
    // Step entry 1 gives that entry's index with number 2. Death entry 7 gives -1, since naming an
    // empty entry makes no type for it, yet its number 3 is still stored.
    EXPECT_EQ(t->stepType, ActionParticles.types[1]);
    EXPECT_EQ(t->stepNumber, 2);
    EXPECT_EQ(t->deathType, -1);
    EXPECT_EQ(t->deathNumber, 3);
}

// What each type action leaves in its type, read back from the particle
// module: "shape sprite/animate/stretch/random size min..max+increase~wiggle
// colour mode:c1,c2 alpha start,middle,end speed min..max+increase
// direction min..max+increase gravity amount@direction".
std::string TypeText(int32_t index) {
    const CParticleType* t = ParticleType_Get(index);
    // An empty entry holds -1, which finds no type; the answer then shows up as a plain mismatch
    // instead of a null access.
    if (!t) return "none";
    char text[512];
    std::snprintf(text, sizeof text,
                  "shape %d sprite %d/%d%d%d size %g..%g+%g~%g colour %d:%d,%d alpha %g,%g,%g "
                  "speed %g..%g+%g direction %g..%g+%g gravity %g@%g",
                  t->shape, t->sprite, t->animate, t->stretch, t->randomFrame, t->sizeMin,
                  t->sizeMax, t->sizeIncrease, t->sizeWiggle, t->colourMode, t->colour[0],
                  t->colour[1], t->alphaStart, t->alphaMiddle, t->alphaEnd, t->speedMin,
                  t->speedMax, t->speedIncrease, t->directionMin, t->directionMax,
                  t->directionIncrease, t->gravity, t->gravityDirection);
    return text;
}

// Each type action on a fresh entry: the type it makes carries the row's
// settings and the defaults elsewhere.
TEST_F(ActionParticleTest, TypeActionsSetTheSettingsOfTheirRows) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* type;
    };
    // Some values are derived from the arguments. A colour shape argument of 0 gives mode 5 and 1
    // gives mode 1. The middle alpha is the mean of the ends: 1 and 0 give 0.5, 0.5 and 1 give
    // 0.75. The last speed argument is stored negated, so 0.5 becomes an increase of -0.5. The
    // default colour 16777215 is 0xFFFFFF.
    const Case cases[] = {
        {"action_parttype_create_old",
         {N(2), N(3), N(0.5), N(2), N(0xFF), N(0xFF00)},
         "shape 3 sprite -1/100 size 0.5..2+0~0 colour 1:255,65280 alpha 1,1,1 speed 0..0+0 "
         "direction 0..0+0 gravity 0@270"},
        {"action_parttype_create",
         {N(2), N(4), N(-1), N(1), N(3), N(0.25)},
         "shape 4 sprite -1/100 size 1..3+0.25~0 colour 0:16777215,16777215 alpha 1,1,1 "
         "speed 0..0+0 direction 0..0+0 gravity 0@270"},
        {"action_parttype_colour",
         {N(2), N(0), N(0xFF), N(0xFF0000), N(1), N(0)},
         "shape 0 sprite -1/100 size 1..1+0~0 colour 5:255,16711680 alpha 1,0.5,0 speed 0..0+0 "
         "direction 0..0+0 gravity 0@270"},
        {"action_parttype_color",
         {N(2), N(1), N(0xFF), N(0xFF0000), N(0.5), N(1)},
         "shape 0 sprite -1/100 size 1..1+0~0 colour 1:255,16711680 alpha 0.5,0.75,1 "
         "speed 0..0+0 direction 0..0+0 gravity 0@270"},
        {"action_parttype_speed",
         {N(2), N(1), N(4), N(10), N(80), N(0.5)},
         "shape 0 sprite -1/100 size 1..1+0~0 colour 0:16777215,16777215 alpha 1,1,1 "
         "speed 1..4+-0.5 direction 10..80+0 gravity 0@270"},
        {"action_parttype_gravity",
         {N(2), N(0.25), N(180)},
         "shape 0 sprite -1/100 size 1..1+0~0 colour 0:16777215,16777215 alpha 1,1,1 "
         "speed 0..0+0 direction 0..0+0 gravity 0.25@180"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share entry 2, so without this reset a row would change the type of the row
        // before and show its settings too.
        Particle_InitAll();
        ActionParticles_Reset();
        Act(c.name, c.args);
        EXPECT_EQ(TypeText(ActionParticles.types[2]), c.type);
    }
    EXPECT_FALSE(Error_Occurred());
}

// An emitter takes its region with the linear distribution; a stream only
// sets the emitter streaming (nothing is born before the system's step);
// clearing the system removes the particles and keeps the emitters.
TEST_F(ActionParticleTest, EmittersTakeTheirRegionAndStreamAndOutliveAClear) {
    LivingType();
    // After the entry come the shape, where 1 means an ellipse, and the region in the order xmin,
    // xmax, ymin, ymax.
    Act("action_partemit_create", {N(1), N(1), N(10), N(20), N(30), N(40)});
    const int32_t emitter = ActionParticles.emitters[1];
    // Taken by reference, so that the settings made by the stream action further down are seen
    // through it.
    const CParticleEmitter& e = ParticleSystem_Get(ActionParticles.system)->emitters[emitter];
    EXPECT_EQ(e.shape, PARTICLE_REGION_ELLIPSE);
    EXPECT_EQ(e.distribution, PARTICLE_DISTRIBUTION_LINEAR);
    EXPECT_FLOAT_EQ(e.xmin, 10);
    EXPECT_FLOAT_EQ(e.xmax, 20);
    EXPECT_FLOAT_EQ(e.ymin, 30);
    EXPECT_FLOAT_EQ(e.ymax, 40);
    Act("action_partemit_stream", {N(1), N(0), N(5)});
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(e.streamNumber, 5);
    // The emitter stores the particle module's index of the type, not the entry number 0 that was
    // passed.
    EXPECT_EQ(e.streamType, ActionParticles.types[0]);
    Act("action_partemit_burst", {N(1), N(0), N(4)});
    // Four and not nine: the stream's 5 are not added to a burst.
    EXPECT_EQ(Count(), 4);
    Act("action_partsyst_clear");
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(ParticleEmitter_Exists(ActionParticles.system, emitter));
    EXPECT_FALSE(Error_Occurred());
}

// The effect takes its kind, place, size and colour as the particle
// module's effect does: the same particles, of the same colours and sizes.
TEST_F(ActionParticleTest, TheEffectTakesItsKindPlaceSizeAndColour) {
    // Writes out the place, colour and size of each particle in order, so two runs can be compared
    // as one string. A system that does not exist gives an empty string.
    const auto made = [](int32_t system) {
        std::string all;
        const CParticleSystem* s = ParticleSystem_Get(system);
        for (int32_t k = 0; s && k < s->count; ++k) {
            const CParticle& p = s->particles[static_cast<size_t>(k)];
            char text[96];
            std::snprintf(text, sizeof text, "%g,%g %06X %g|", p.x, p.y, p.colour, p.size);
            all += text;
        }
        return all;
    };
    for (const int size : {0, 2}) {
        SCOPED_TRACE(size);
        Particle_InitAll();
        // Both runs start from emptied particle state and the same seed, so any random draws
        // match; without this the two strings could differ although the arguments were passed on
        // correctly.
        SeedRandom(9);
        // The first argument false asks for the effect above the instances, which matches the
        // final 0 of the action below.
        Effect_Create(false, 3, 30, 40, size, 0x00FF00);
        const std::string expected = made(Particles.effects.above);
        Particle_InitAll();
        SeedRandom(9);
        Act("action_effect", {N(3), N(30), N(40), N(size), N(0x00FF00), N(0)});
        // Two empty strings would compare equal, so the reference run must have made something.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(made(Particles.effects.above), expected);
    }
}

}  // namespace
