// The particle actions and the state they keep for themselves: one particle
// system, made on demand, and two tables of 16 entries that map the actions'
// type and emitter numbers to particle types and to emitters of that system
// (-1 for an empty entry). Settings go through the particle module, which
// ignores a type or emitter it does not hold.
//
// A type or emitter number outside 0-15 is refused with a non-fatal error
// and the action does nothing: the numbers index the tables.
#include <algorithm>

#include "engine/builtins/action/action_builtins.h"
#include "engine/effects/particles.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

CActionParticles ActionParticles;

void ActionParticles_Reset() {
    ActionParticles.system = -1;
    std::fill(std::begin(ActionParticles.types), std::end(ActionParticles.types), -1);
    std::fill(std::begin(ActionParticles.emitters), std::end(ActionParticles.emitters), -1);
}

namespace {

#define F(n) GetArgFloat(args, n)
#define I(n) GetArgInt32(args, n)

CActionParticles& P = ActionParticles;

bool InTable(int32_t n) {
    return n >= 0 && n < kActionParticleEntries;
}

// The entry of a type (emitter) number, or null after the report.
int32_t* TypeEntry(int32_t n) {
    if (InTable(n)) return &P.types[n];
    RaiseError("The particle type number must lie between 0 and 15.", false);
    return nullptr;
}
int32_t* EmitterEntry(int32_t n) {
    if (InTable(n)) return &P.emitters[n];
    RaiseError("The particle emitter number must lie between 0 and 15.", false);
    return nullptr;
}

// The system, made (placed by depth, persistent) when there is none. One
// that the particle module freed meanwhile (a game restart) is made again,
// and the emitters it held are forgotten with it; after
// action_partsyst_destroy the emitter entries stand as they were.
int32_t EnsureSystem() {
    if (P.system >= 0 && ParticleSystem_Exists(P.system)) return P.system;
    if (P.system >= 0) std::fill(std::begin(P.emitters), std::end(P.emitters), -1);
    P.system = ParticleSystem_Create(-1, true);
    return P.system;
}

// The system and the type of the number, the type made when its entry is
// empty; -1 after the report for a number outside the table.
int32_t EnsureType(int32_t n) {
    int32_t* entry = TypeEntry(n);
    if (!entry) return -1;
    EnsureSystem();
    if (*entry == -1) *entry = ParticleType_Create();
    return *entry;
}

// [system] ---------------------------------------------------------------------------

// Every particle and emitter removed, the settings back to their defaults,
// the depth set, both tables emptied.
ACTION_BUILTIN(F_ActionPartSystCreate) {
    const float depth = F(0);
    const int32_t system = EnsureSystem();
    ParticleSystem_Clear(system);
    ParticleSystem_SetDepth(system, depth);
    std::fill(std::begin(P.types), std::end(P.types), -1);
    std::fill(std::begin(P.emitters), std::end(P.emitters), -1);
}

// The tables keep their entries.
ACTION_BUILTIN(F_ActionPartSystDestroy) {
    if (P.system == -1) return;
    ParticleSystem_Destroy(P.system);
    P.system = -1;
}

ACTION_BUILTIN(F_ActionPartSystClear) {
    if (P.system != -1) ParticleSystem_ClearParticles(P.system);
}

// [types] ----------------------------------------------------------------------------

ACTION_BUILTIN(F_ActionPartTypeCreateOld) {
    const int32_t type = EnsureType(I(0));
    if (type < 0) return;
    ParticleType_SetShape(type, I(1));
    ParticleType_SetSize(type, F(2), F(3), 0.0f, 0.0f);
    ParticleType_SetColour2(type, I(4), I(5));
}

// Sprite -1 leaves the shape in use.
ACTION_BUILTIN(F_ActionPartTypeCreate) {
    const int32_t type = EnsureType(I(0));
    if (type < 0) return;
    ParticleType_SetShape(type, I(1));
    ParticleType_SetSprite(type, I(2), true, false, false);
    ParticleType_SetSize(type, F(3), F(4), F(5), 0.0f);
}

// Colour kind 0 mixes the two colours at random; any other fades from the
// first to the second over the life.
ACTION_BUILTIN(F_ActionPartTypeColour) {
    const int32_t type = EnsureType(I(0));
    if (type < 0) return;
    if (I(1) == 0) {
        ParticleType_SetColourMix(type, I(2), I(3));
    } else {
        ParticleType_SetColour2(type, I(2), I(3));
    }
    ParticleType_SetAlpha2(type, F(4), F(5));
}

ACTION_BUILTIN(F_ActionPartTypeLife) {
    const int32_t type = EnsureType(I(0));
    if (type >= 0) ParticleType_SetLife(type, I(1), I(2));
}

// The friction slows the speed by as much each step.
ACTION_BUILTIN(F_ActionPartTypeSpeed) {
    const int32_t type = EnsureType(I(0));
    if (type < 0) return;
    ParticleType_SetSpeed(type, F(1), F(2), -F(5), 0.0f);
    ParticleType_SetDirection(type, F(3), F(4), 0.0f, 0.0f);
}

ACTION_BUILTIN(F_ActionPartTypeGravity) {
    const int32_t type = EnsureType(I(0));
    if (type >= 0) ParticleType_SetGravity(type, F(1), F(2));
}

// The step and death types are the entries of their numbers as they stand
// (-1: none).
ACTION_BUILTIN(F_ActionPartTypeSecondary) {
    const int32_t* stepType = TypeEntry(I(1));
    const int32_t* deathType = TypeEntry(I(3));
    if (!stepType || !deathType) return;
    const int32_t type = EnsureType(I(0));
    if (type < 0) return;
    ParticleType_SetStep(type, I(2), *stepType);
    ParticleType_SetDeath(type, I(4), *deathType);
}

// [emitters] -------------------------------------------------------------------------

// The emitter made when its entry is empty; its region set with the linear
// distribution.
ACTION_BUILTIN(F_ActionPartEmitCreate) {
    int32_t* entry = EmitterEntry(I(0));
    if (!entry) return;
    const int32_t system = EnsureSystem();
    if (*entry == -1) *entry = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, *entry, F(2), F(3), F(4), F(5), I(1), 0);
}

ACTION_BUILTIN(F_ActionPartEmitDestroy) {
    int32_t* entry = EmitterEntry(I(0));
    if (!entry) return;
    const int32_t system = EnsureSystem();
    if (*entry == -1) return;
    ParticleEmitter_Destroy(system, *entry);
    *entry = -1;
}

// The emitter's entry and the type's, or false after the report.
bool EmitterAndType(RValue* args, int32_t* emitter, int32_t* type) {
    const int32_t* e = EmitterEntry(I(0));
    const int32_t* t = TypeEntry(I(1));
    if (!e || !t) return false;
    EnsureSystem();
    if (*e == -1) {
        RaiseError("The particle emitter must first be created.", false);
        return false;
    }
    *emitter = *e;
    *type = *t;
    return true;
}

ACTION_BUILTIN(F_ActionPartEmitBurst) {
    int32_t emitter = -1, type = -1;
    if (EmitterAndType(args, &emitter, &type)) ParticleSystem_Burst(P.system, emitter, type, I(2));
}

ACTION_BUILTIN(F_ActionPartEmitStream) {
    int32_t emitter = -1, type = -1;
    if (EmitterAndType(args, &emitter, &type))
        ParticleEmitter_SetStream(P.system, emitter, type, I(2));
}

constexpr ActionName kParticles[] = {
    {"action_partsyst_create", F_ActionPartSystCreate, 1, true},
    {"action_partsyst_destroy", F_ActionPartSystDestroy, 0, true},
    {"action_partsyst_clear", F_ActionPartSystClear, 0, true},
    {"action_parttype_create_old", F_ActionPartTypeCreateOld, 6, true},
    {"action_parttype_create", F_ActionPartTypeCreate, 6, true},
    {"action_parttype_color", F_ActionPartTypeColour, 6, true},
    {"action_parttype_colour", F_ActionPartTypeColour, 6, true},
    {"action_parttype_life", F_ActionPartTypeLife, 3, true},
    {"action_parttype_speed", F_ActionPartTypeSpeed, 6, true},
    {"action_parttype_gravity", F_ActionPartTypeGravity, 3, true},
    {"action_parttype_secondary", F_ActionPartTypeSecondary, 5, true},
    {"action_partemit_create", F_ActionPartEmitCreate, 6, true},
    {"action_partemit_destroy", F_ActionPartEmitDestroy, 1, true},
    {"action_partemit_burst", F_ActionPartEmitBurst, 3, true},
    {"action_partemit_stream", F_ActionPartEmitStream, 3, true},
};

}  // namespace

ActionNames Action_ParticleNames() {
    return kParticles;
}
