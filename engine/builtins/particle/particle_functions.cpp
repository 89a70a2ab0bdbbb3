// InitParticleFunctions and the part_* / effect_* built-ins. Bodies do no
// range checks of their own: the particle operations ignore indices that
// name nothing. A body without a result leaves the result as it was given.
//
//   [types]      part_type_*
//   [systems]    part_system_*
//   [particles]  part_particles_*
//   [emitters]   part_emitter_*
//   [effects]    effect_*
//   [table]      the registration order
#include "engine/builtins/layer/layer_builtin_args.h"
#include "engine/builtins/particle/particle_builtins.h"
#include "engine/effects/particles.h"
#include "engine/runtime/header_flags.h"
#include "engine/script/builtin_functions.h"

namespace {

// Adapts script calls to the particle operations: a body converts its arguments by position, makes
// one call and, where there is an answer, stores it as a real. No state is kept here; the indices
// returned by the creating built-ins are what scripts pass back to name a type, system or emitter.
// The table near the end ties script names to bodies and argument counts, and
// InitParticleFunctions walks it once to register them, leaving out the layer entries when the
// game has no layers.
#define PART_ARGS RValue &result, CInstance *, CInstance *, int argc, RValue *args
// I, F and B fix how each argument is converted, so choosing another letter changes what a script
// value turns into. C++ does not fix the order in which the arguments of one call are evaluated,
// so no body may rely on argument 0 being read first.
#define I(n) GetArgInt32(args, n)
#define F(n) GetArgFloat(args, n)
#define B(n) GetArgBool(args, n)

// Results reach scripts as reals, indices and yes/no answers included; the exists built-ins turn
// their bool into 1 or 0 before calling this.
void Real(RValue& result, double v) {
    result = RValue::Real(v);
}

// --- [types] ---------------------------------------------------------------------------
void F_PartTypeCreate(PART_ARGS) {
    // The returned index is what the other part_type_* built-ins expect as argument 0.
    Real(result, ParticleType_Create());
}
void F_PartTypeDestroy(PART_ARGS) {
    ParticleType_Destroy(I(0));
}
void F_PartTypeExists(PART_ARGS) {
    Real(result, ParticleType_Exists(I(0)) ? 1 : 0);
}
void F_PartTypeClear(PART_ARGS) {
    ParticleType_Clear(I(0));
}
void F_PartTypeShape(PART_ARGS) {
    ParticleType_SetShape(I(0), I(1));
}
void F_PartTypeSprite(PART_ARGS) {
    // Arguments 2 to 4 are switches read as booleans; only the type and the sprite are indices.
    ParticleType_SetSprite(I(0), I(1), B(2), B(3), B(4));
}
void F_PartTypeSize(PART_ARGS) {
    ParticleType_SetSize(I(0), F(1), F(2), F(3), F(4));
}
void F_PartTypeScale(PART_ARGS) {
    ParticleType_SetScale(I(0), F(1), F(2));
}
void F_PartTypeLife(PART_ARGS) {
    // Both life values are read as integers, unlike the float ranges of size, speed and direction.
    ParticleType_SetLife(I(0), I(1), I(2));
}
// The number comes before the type.
void F_PartTypeStep(PART_ARGS) {
    ParticleType_SetStep(I(0), I(1), I(2));
}
void F_PartTypeDeath(PART_ARGS) {
    // Same argument order as part_type_step: type, number, then the type to create.
    ParticleType_SetDeath(I(0), I(1), I(2));
}
void F_PartTypeSpeed(PART_ARGS) {
    ParticleType_SetSpeed(I(0), F(1), F(2), F(3), F(4));
}
void F_PartTypeDirection(PART_ARGS) {
    ParticleType_SetDirection(I(0), F(1), F(2), F(3), F(4));
}
void F_PartTypeOrientation(PART_ARGS) {
    // Four floats as for direction, then a boolean as the sixth argument, which is why the table
    // lists 6 here and 5 there.
    ParticleType_SetOrientation(I(0), F(1), F(2), F(3), F(4), B(5));
}
void F_PartTypeGravity(PART_ARGS) {
    ParticleType_SetGravity(I(0), F(1), F(2));
}
void F_PartTypeColourMix(PART_ARGS) {
    ParticleType_SetColourMix(I(0), I(1), I(2));
}
void F_PartTypeColourRGB(PART_ARGS) {
    // All seven arguments are integers, in the same layout as the HSV variant below, so the two
    // differ only in the operation that interprets them.
    ParticleType_SetColourRGB(I(0), I(1), I(2), I(3), I(4), I(5), I(6));
}
void F_PartTypeColourHSV(PART_ARGS) {
    ParticleType_SetColourHSV(I(0), I(1), I(2), I(3), I(4), I(5), I(6));
}
void F_PartTypeColour1(PART_ARGS) {
    ParticleType_SetColour1(I(0), I(1));
}
void F_PartTypeColour2(PART_ARGS) {
    ParticleType_SetColour2(I(0), I(1), I(2));
}
void F_PartTypeColour3(PART_ARGS) {
    // Also serves the names part_type_color and part_type_colour, so a change here affects four
    // script names.
    ParticleType_SetColour3(I(0), I(1), I(2), I(3));
}
void F_PartTypeAlpha1(PART_ARGS) {
    ParticleType_SetAlpha1(I(0), F(1));
}
void F_PartTypeAlpha2(PART_ARGS) {
    ParticleType_SetAlpha2(I(0), F(1), F(2));
}
void F_PartTypeAlpha3(PART_ARGS) {
    // Also registered as plain part_type_alpha, which therefore needs all three alpha values and
    // not just one.
    ParticleType_SetAlpha3(I(0), F(1), F(2), F(3));
}
void F_PartTypeBlend(PART_ARGS) {
    ParticleType_SetBlend(I(0), B(1));
}

// --- [systems] -------------------------------------------------------------------------
void F_PartSystemCreate(PART_ARGS) {
    // The two parameters are a layer id and the persistent flag, as part_system_create_layer
    // shows. A system made here names no layer, passing -1, and is persistent.
    Real(result, ParticleSystem_Create(-1, true));
}
void F_PartSystemDestroy(PART_ARGS) {
    ParticleSystem_Destroy(I(0));
}
void F_PartSystemExists(PART_ARGS) {
    Real(result, ParticleSystem_Exists(I(0)) ? 1 : 0);
}
void F_PartSystemClear(PART_ARGS) {
    ParticleSystem_Clear(I(0));
}
void F_PartSystemDrawOrder(PART_ARGS) {
    ParticleSystem_SetDrawOrder(I(0), B(1));
}
void F_PartSystemDepth(PART_ARGS) {
    // The depth is read as a float, so a fraction in the script's value is passed on.
    ParticleSystem_SetDepth(I(0), F(1));
}
void F_PartSystemPosition(PART_ARGS) {
    ParticleSystem_SetPosition(I(0), F(1), F(2));
}
void F_PartSystemAutomaticUpdate(PART_ARGS) {
    ParticleSystem_SetAutoUpdate(I(0), B(1));
}
void F_PartSystemAutomaticDraw(PART_ARGS) {
    ParticleSystem_SetAutoDraw(I(0), B(1));
}
void F_PartSystemUpdate(PART_ARGS) {
    ParticleSystem_Update(I(0));
}
void F_PartSystemDrawit(PART_ARGS) {
    ParticleSystem_DrawIt(I(0));
}
// The layer by name (ignoring case) or id in the room layer operations act
// on; persistent only when a second argument says so.
void F_PartSystemCreateLayer(PART_ARGS) {
    // The layer has to be found first, since its m_id is what the new system is given. Without a
    // layer no system is created and the script gets -1.
    const CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        Real(result, -1);
        return;
    }
    // argc is tested before B(1), so a call with one argument never reads a second: it gives
    // false, and the system is not persistent. With two arguments the second decides.
    Real(result, ParticleSystem_Create(layer->m_id, argc >= 2 && B(1)));
}
void F_PartSystemGetLayer(PART_ARGS) {
    Real(result, ParticleSystem_GetLayer(I(0)));
}
// Always -1, whether or not the system moved.
void F_PartSystemLayer(PART_ARGS) {
    // Stored before the lookup, so the answer is the same on both paths. When argument 1 names no
    // layer, the system is left where it was.
    Real(result, -1);
    if (const CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 1))
        ParticleSystem_SetLayer(I(0), layer->m_id);
}

// --- [particles] -----------------------------------------------------------------------
void F_PartParticlesCreate(PART_ARGS) {
    // The operation wants its integers before its coordinates, so the arguments are reordered: a
    // script call with (7, 10, 20, 2, 5) becomes (7, 2, 5, 10, 20).
    ParticleSystem_CreateParticles(I(0), I(3), I(4), F(1), F(2));
}
void F_PartParticlesCreateColour(PART_ARGS) {
    // As above with a colour between type and number: (7, 10, 20, 2, 255, 5) becomes (7, 2, 255,
    // 5, 10, 20). The number is argument 5 here, not 4.
    ParticleSystem_CreateParticlesColour(I(0), I(3), I(4), I(5), F(1), F(2));
}
void F_PartParticlesClear(PART_ARGS) {
    ParticleSystem_ClearParticles(I(0));
}
void F_PartParticlesCount(PART_ARGS) {
    Real(result, ParticleSystem_CountParticles(I(0)));
}

// --- [emitters] ------------------------------------------------------------------------
void F_PartEmitterCreate(PART_ARGS) {
    // Emitters belong to a system, so the index returned is used together with that system's: the
    // later calls on one emitter take the system as argument 0 and the emitter as argument 1.
    Real(result, ParticleEmitter_Create(I(0)));
}
void F_PartEmitterDestroy(PART_ARGS) {
    ParticleEmitter_Destroy(I(0), I(1));
}
void F_PartEmitterDestroyAll(PART_ARGS) {
    // Takes only the system, as it acts on its emitters as a whole.
    ParticleEmitter_DestroyAll(I(0));
}
void F_PartEmitterExists(PART_ARGS) {
    Real(result, ParticleEmitter_Exists(I(0), I(1)) ? 1 : 0);
}
void F_PartEmitterClear(PART_ARGS) {
    ParticleEmitter_Clear(I(0), I(1));
}
// The shape comes before the distribution.
void F_PartEmitterRegion(PART_ARGS) {
    // The four region bounds are floats in arguments 2 to 5; the last two arguments are integer
    // codes, and swapping them would still compile.
    ParticleEmitter_SetRegion(I(0), I(1), F(2), F(3), F(4), F(5), I(6), I(7));
}
void F_PartEmitterBurst(PART_ARGS) {
    // Goes to a ParticleSystem_ operation, unlike the other emitter built-ins, though its
    // arguments have the same order as those of part_emitter_stream.
    ParticleSystem_Burst(I(0), I(1), I(2), I(3));
}
void F_PartEmitterStream(PART_ARGS) {
    ParticleEmitter_SetStream(I(0), I(1), I(2), I(3));
}

// --- [effects] -------------------------------------------------------------------------
void F_EffectCreateBelow(PART_ARGS) {
    // The leading flag is the only difference between the two creating built-ins: true for below,
    // false for above. The remaining arguments must stay alike in both.
    Effect_Create(true, I(0), F(1), F(2), I(3), I(4));
}
void F_EffectCreateAbove(PART_ARGS) {
    Effect_Create(false, I(0), F(1), F(2), I(3), I(4));
}
void F_EffectClear(PART_ARGS) {
    Effect_Clear();
}

#undef PART_ARGS
#undef I
#undef F
#undef B

// --- [table] ---------------------------------------------------------------------------
struct Entry {
    const char* name;
    BuiltinFunction function;
    // Number of script arguments handed to registration. It has to cover the highest index the
    // body reads: part_emitter_region reads 0 to 7 and has 8.
    int32_t count;
    // True for the three built-ins that deal with room layers; InitParticleFunctions skips these
    // in games without them.
    bool layersOnly;
};

// Names with color and colour are separate entries sharing one function, so a new colour built-in
// needs both spellings with the same count. Position matters too, as entries are registered from
// top to bottom.
const Entry kEntries[] = {
    {"part_type_create", F_PartTypeCreate, 0, false},
    {"part_type_destroy", F_PartTypeDestroy, 1, false},
    {"part_type_exists", F_PartTypeExists, 1, false},
    {"part_type_clear", F_PartTypeClear, 1, false},
    {"part_type_shape", F_PartTypeShape, 2, false},
    {"part_type_sprite", F_PartTypeSprite, 5, false},
    {"part_type_size", F_PartTypeSize, 5, false},
    {"part_type_scale", F_PartTypeScale, 3, false},
    {"part_type_life", F_PartTypeLife, 3, false},
    {"part_type_step", F_PartTypeStep, 3, false},
    {"part_type_death", F_PartTypeDeath, 3, false},
    {"part_type_speed", F_PartTypeSpeed, 5, false},
    {"part_type_direction", F_PartTypeDirection, 5, false},
    {"part_type_orientation", F_PartTypeOrientation, 6, false},
    {"part_type_gravity", F_PartTypeGravity, 3, false},
    {"part_type_color_mix", F_PartTypeColourMix, 3, false},
    {"part_type_color_rgb", F_PartTypeColourRGB, 7, false},
    {"part_type_color_hsv", F_PartTypeColourHSV, 7, false},
    {"part_type_color1", F_PartTypeColour1, 2, false},
    {"part_type_color2", F_PartTypeColour2, 3, false},
    {"part_type_color3", F_PartTypeColour3, 4, false},
    {"part_type_color", F_PartTypeColour3, 4, false},
    {"part_type_colour_mix", F_PartTypeColourMix, 3, false},
    {"part_type_colour_rgb", F_PartTypeColourRGB, 7, false},
    {"part_type_colour_hsv", F_PartTypeColourHSV, 7, false},
    {"part_type_colour1", F_PartTypeColour1, 2, false},
    {"part_type_colour2", F_PartTypeColour2, 3, false},
    {"part_type_colour3", F_PartTypeColour3, 4, false},
    {"part_type_colour", F_PartTypeColour3, 4, false},
    {"part_type_alpha1", F_PartTypeAlpha1, 2, false},
    {"part_type_alpha2", F_PartTypeAlpha2, 3, false},
    {"part_type_alpha3", F_PartTypeAlpha3, 4, false},
    {"part_type_alpha", F_PartTypeAlpha3, 4, false},
    {"part_type_blend", F_PartTypeBlend, 2, false},
    {"part_system_create", F_PartSystemCreate, 0, false},
    {"part_system_destroy", F_PartSystemDestroy, 1, false},
    {"part_system_exists", F_PartSystemExists, 1, false},
    {"part_system_clear", F_PartSystemClear, 1, false},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2, false},
    {"part_system_depth", F_PartSystemDepth, 2, false},
    {"part_system_position", F_PartSystemPosition, 3, false},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2, false},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2, false},
    {"part_system_update", F_PartSystemUpdate, 1, false},
    {"part_system_drawit", F_PartSystemDrawit, 1, false},
    {"part_system_create_layer", F_PartSystemCreateLayer, 2, true},
    {"part_system_get_layer", F_PartSystemGetLayer, 1, true},
    {"part_system_layer", F_PartSystemLayer, 2, true},
    {"part_particles_create", F_PartParticlesCreate, 5, false},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6, false},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6, false},
    {"part_particles_clear", F_PartParticlesClear, 1, false},
    {"part_particles_count", F_PartParticlesCount, 1, false},
    {"part_emitter_create", F_PartEmitterCreate, 1, false},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2, false},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1, false},
    {"part_emitter_exists", F_PartEmitterExists, 2, false},
    {"part_emitter_clear", F_PartEmitterClear, 2, false},
    {"part_emitter_region", F_PartEmitterRegion, 8, false},
    {"part_emitter_burst", F_PartEmitterBurst, 4, false},
    {"part_emitter_stream", F_PartEmitterStream, 4, false},
    {"effect_create_below", F_EffectCreateBelow, 5, false},
    {"effect_create_above", F_EffectCreateAbove, 5, false},
    {"effect_clear", F_EffectClear, 0, false},
};

}  // namespace

void InitParticleFunctions() {
    // Asked once before the loop, so one answer holds for the whole table. When it is false the
    // layer entries leave no gap: part_particles_create is registered straight after
    // part_system_drawit.
    const bool layers = Header_IsSecondGeneration();
    for (const Entry& e : kEntries)
        if (layers || !e.layersOnly) AddBuiltinFunction(e.name, e.function, e.count, true);
}
