// The part_* and effect_* built-ins: argument order, results, results left
// as given, and in a game built from layers the systems' layer elements
// through part_system_create_layer, part_system_layer, part_system_depth,
// clearing and the room's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/particle/particle_builtins.h"
#include "engine/effects/particles.h"
#include "engine/room/layers.h"
#include "engine/room/particle_elements.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/random.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"

namespace {

class ParticleBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        SeedRandom(5);
        Particle_InitAll();
        saved = Particles.hooks;
        ParticleElements_Install();
        FreeBuiltinFunctions();
    }
    void TearDown() override {
        Particle_InitAll();
        Particles.hooks = saved;
        Layer_DestroyAll(&room);
        RunRooms.current = nullptr;
        FreeBuiltinFunctions();
        Header_SetSecondGeneration(false);
        RecordErrorsTest::TearDown();
    }
    void Register(bool layers) {
        Header_SetSecondGeneration(layers);
        if (layers) {
            Layer_InitPools();
            RunRooms.current = &room;
        }
        InitParticleFunctions();
    }
    static double Call(const char* name, std::vector<RValue> args = {}) {
        RValue r = CallBuiltin(name, std::move(args), RValue::Real(-999));
        const double v = r.val;
        r.Free();
        return v;
    }
    // The layer holding the system's element, null when it has none.
    CLayer* LayerOf(int32_t system) {
        CLayer* layer = nullptr;
        Layer_FindElement(&room, ParticleSystem_Get(system)->elementId, &layer);
        return layer;
    }

    CParticleHooks saved;
    CRoom room;
};

TEST_F(ParticleBuiltins, ArgumentsReachTheOperationsInTheirOrder) {
    Register(false);
    int32_t index = 0;
    EXPECT_FALSE(FindBuiltinFunction("part_system_create_layer", &index));
    const double t = Call("part_type_create");
    const double s = Call("part_system_create");
    EXPECT_EQ(Call("part_type_exists", {N(t)}), 1);
    EXPECT_EQ(Call("part_type_exists", {N(t + 1)}), 0);
    // Number before type for step and death.
    Call("part_type_step", {N(t), N(-3), N(7)});
    Call("part_type_death", {N(t), N(2), N(8)});
    const CParticleType& type = *ParticleType_Get(static_cast<int32_t>(t));
    EXPECT_EQ(type.stepNumber, -3);
    EXPECT_EQ(type.stepType, 7);
    EXPECT_EQ(type.deathNumber, 2);
    EXPECT_EQ(type.deathType, 8);
    Call("part_type_color", {N(t), N(1), N(2), N(3)});
    EXPECT_EQ(type.colourMode, PARTICLE_COLOUR_THREE);
    EXPECT_EQ(type.colour[2], 3);
    Call("part_type_alpha", {N(t), N(0.1), N(0.2), N(0.3)});
    EXPECT_FLOAT_EQ(type.alphaMiddle, 0.2f);
    // The colour form takes the colour before the number.
    EXPECT_EQ(Call("part_particles_create_colour", {N(s), N(4), N(5), N(t), N(0xABCDEF), N(3)}),
              -999);
    ASSERT_EQ(Call("part_particles_count", {N(s)}), 3);
    const CParticle& p = ParticleSystem_Get(static_cast<int32_t>(s))->particles[0];
    EXPECT_EQ(p.colour, 0xABCDEF);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 5);
    // The region takes the shape before the distribution.
    const double e = Call("part_emitter_create", {N(s)});
    Call("part_emitter_region", {N(s), N(e), N(0), N(10), N(0), N(20), N(3), N(1)});
    const CParticleEmitter& em = ParticleSystem_Get(static_cast<int32_t>(s))->emitters[0];
    EXPECT_EQ(em.shape, PARTICLE_REGION_LINE);
    EXPECT_EQ(em.distribution, PARTICLE_DISTRIBUTION_GAUSSIAN);
    Call("part_emitter_burst", {N(s), N(e), N(t), N(4)});
    EXPECT_EQ(Call("part_particles_count", {N(s)}), 7);
    Call("effect_create_above", {N(0), N(10), N(10), N(0), N(0xFF)});
    EXPECT_EQ(ParticleSystem_CountParticles(Particles.effects.above), 21);
    Call("effect_clear");
    EXPECT_EQ(ParticleSystem_CountParticles(Particles.effects.above), 0);
}

TEST_F(ParticleBuiltins, SystemsOfAGameBuiltFromLayersLiveOnLayers) {
    Register(true);
    CLayer* ground = Layer_Create(&room, 40, "Ground");
    // By name ignoring case; an unknown name makes nothing.
    EXPECT_EQ(Call("part_system_create_layer", {S("nowhere")}), -1);
    EXPECT_TRUE(Particles.systems.empty());
    const double s = Call("part_system_create_layer", {S("GROUND")});
    ASSERT_EQ(s, 0);
    EXPECT_EQ(LayerOf(0), ground);
    EXPECT_EQ(Call("part_system_get_layer", {N(s)}), ground->m_id);
    EXPECT_EQ(ParticleSystem_Get(0)->depth, 40);
    EXPECT_TRUE(ParticleSystem_Get(0)->roomOwned);
    // A plain system goes on a dynamic layer at depth 0.
    const double plain = Call("part_system_create");
    ASSERT_NE(LayerOf(static_cast<int32_t>(plain)), nullptr);
    EXPECT_TRUE(LayerOf(static_cast<int32_t>(plain))->m_dynamic);
    EXPECT_EQ(LayerOf(static_cast<int32_t>(plain))->m_depth, 0);
    EXPECT_FALSE(ParticleSystem_Get(1)->roomOwned);
    // A new depth moves the element to a dynamic layer there; the emptied
    // dynamic layer goes.
    const int32_t oldLayer = LayerOf(1)->m_id;
    Call("part_system_depth", {N(plain), N(-25.7)});
    EXPECT_EQ(LayerOf(1)->m_depth, -25);
    EXPECT_EQ(Layer_FindById(&room, oldLayer), nullptr);
    // part_system_layer answers -1 moved or not.
    EXPECT_EQ(Call("part_system_layer", {N(plain), N(ground->m_id)}), -1);
    EXPECT_EQ(LayerOf(1), ground);
    EXPECT_EQ(Call("part_system_layer", {N(plain), S("missing")}), -1);
    EXPECT_EQ(LayerOf(1), ground);
    // Clearing takes the element away until the next room start.
    Call("part_system_clear", {N(plain)});
    EXPECT_EQ(ParticleSystem_Get(1)->elementId, -1);
    ParticleSystem_RoomStart();
    EXPECT_NE(LayerOf(1), nullptr);
    // The room's end removes every element and destroys room-owned systems.
    ParticleSystem_RoomEnd();
    EXPECT_FALSE(ParticleSystem_Exists(0));
    ASSERT_TRUE(ParticleSystem_Exists(1));
    EXPECT_EQ(ParticleSystem_Get(1)->elementId, -1);
    EXPECT_EQ(ground->m_count, 0);
    // A persistent layer system survives it.
    const double kept = Call("part_system_create_layer", {N(ground->m_id), N(1)});
    EXPECT_FALSE(ParticleSystem_Get(static_cast<int32_t>(kept))->roomOwned);
    ParticleSystem_RoomEnd();
    EXPECT_TRUE(ParticleSystem_Exists(static_cast<int32_t>(kept)));
    ParticleSystem_RoomStart();
    EXPECT_EQ(LayerOf(static_cast<int32_t>(kept)), ground);
}

}  // namespace
