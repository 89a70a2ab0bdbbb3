// The particle type table: slots of type records, each set to its defaults
// when made. A setter on an index that names no type changes nothing.
#include <initializer_list>

#include "engine/effects/particles.h"
#include "engine/runtime/random.h"

// Holds the shared record whose type slots are filled and edited here and read by index when
// particles are updated. Setters resolve the index afresh through ParticleType_Get on each call
// and store their arguments without range checks. The update reads growth, motion, alpha and
// spawning values from the type at each step, so changing them also affects particles already
// alive. Particle_Range stands apart from the table and only draws a number.
CParticleModule Particles;

namespace {

// Runs f on the type's record when the index names one.
template <typename F>
void WithType(int32_t type, F f) {
    // f runs before this returns, so the setters' lambdas can capture their arguments by
    // reference.
    if (CParticleType* t = ParticleType_Get(type)) f(*t);
}

}  // namespace

int32_t ParticleType_Create() {
    auto& types = Particles.types;
    // With slots 0 and 2 filled and 1 empty, the search stops at 1. A reused index also gives the
    // new record to particles still alive from the destroyed type, since they hold only the index.
    size_t slot = 0;
    while (slot < types.size() && types[slot]) ++slot;
    // Growing the table moves the owning pointers, not the records, so pointers to other types
    // stay valid.
    if (slot == types.size()) types.emplace_back();
    types[slot] = std::make_unique<CParticleType>();
    return static_cast<int32_t>(slot);
}

CParticleType* ParticleType_Get(int32_t type) {
    if (type < 0 || static_cast<size_t>(type) >= Particles.types.size()) return nullptr;
    // An index in range still gives null when its slot was emptied by ParticleType_Destroy.
    return Particles.types[static_cast<size_t>(type)].get();
}

bool ParticleType_Exists(int32_t type) {
    return ParticleType_Get(type) != nullptr;
}

void ParticleType_Destroy(int32_t type) {
    if (ParticleType_Exists(type)) Particles.types[static_cast<size_t>(type)].reset();
}

void ParticleType_Clear(int32_t type) {
    WithType(type, [](CParticleType& t) {
        // The copy must come before the reset, which overwrites the fields restored below.
        const CParticleType kept = t;
        t = CParticleType();
        t.additive = kept.additive;
        for (int i = 3; i < 6; ++i) t.colour[i] = kept.colour[i];
    });
}

void ParticleType_SetShape(int32_t type, int32_t shape) {
    WithType(type, [&](CParticleType& t) {
        t.shape = shape;
        t.sprite = -1;
    });
}

void ParticleType_SetSprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random) {
    WithType(type, [&](CParticleType& t) {
        t.sprite = sprite;
        t.animate = animate;
        t.stretch = stretch;
        t.randomFrame = random;
    });
}

void ParticleType_SetSize(int32_t type, float min, float max, float increase, float wiggle) {
    WithType(type, [&](CParticleType& t) {
        t.sizeMin = min;
        t.sizeMax = max;
        t.sizeIncrease = increase;
        t.sizeWiggle = wiggle;
    });
}

void ParticleType_SetScale(int32_t type, float xscale, float yscale) {
    WithType(type, [&](CParticleType& t) {
        t.xscale = xscale;
        t.yscale = yscale;
    });
}

void ParticleType_SetLife(int32_t type, int32_t min, int32_t max) {
    WithType(type, [&](CParticleType& t) {
        t.lifeMin = min;
        t.lifeMax = max;
    });
}

void ParticleType_SetStep(int32_t type, int32_t number, int32_t stepType) {
    WithType(type, [&](CParticleType& t) {
        // Zero turns step spawning off. With -4, a draw below 0.25 truncates to 0 and spawns one
        // particle. A stepType equal to the type itself raises an error during ageing instead of
        // spawning.
        t.stepNumber = number;
        t.stepType = stepType;
    });
}

void ParticleType_SetDeath(int32_t type, int32_t number, int32_t deathType) {
    WithType(type, [&](CParticleType& t) {
        // Unlike stepType, deathType may be the type itself; the spawn budget then bounds the
        // pass. A dying particle does no step spawning on that step.
        t.deathNumber = number;
        t.deathType = deathType;
    });
}

void ParticleType_SetSpeed(int32_t type, float min, float max, float increase, float wiggle) {
    WithType(type, [&](CParticleType& t) {
        t.speedMin = min;
        t.speedMax = max;
        // Added once a step and floored at zero: without gravity, speed 2 with increase -0.5
        // reaches 0 after four steps.
        t.speedIncrease = increase;
        t.speedWiggle = wiggle;
    });
}

void ParticleType_SetDirection(int32_t type, float min, float max, float increase, float wiggle) {
    WithType(type, [&](CParticleType& t) {
        t.directionMin = min;
        t.directionMax = max;
        t.directionIncrease = increase;
        t.directionWiggle = wiggle;
    });
}

void ParticleType_SetGravity(int32_t type, float amount, float direction) {
    WithType(type, [&](CParticleType& t) {
        // Any nonzero amount makes each step recompute speed and direction from the summed
        // vectors; 0.5 at direction 270 adds 0.5 a step down the screen.
        t.gravity = amount;
        t.gravityDirection = direction;
    });
}

void ParticleType_SetOrientation(int32_t type, float min, float max, float increase, float wiggle,
                                 bool relative) {
    WithType(type, [&](CParticleType& t) {
        t.angleMin = min;
        t.angleMax = max;
        t.angleIncrease = increase;
        t.angleWiggle = wiggle;
        t.angleRelative = relative;
    });
}

// Sets the mode and its first n parameters; the others keep their values.
static void SetColours(int32_t type, int32_t mode, std::initializer_list<int32_t> values) {
    WithType(type, [&](CParticleType& t) {
        t.colourMode = mode;
        int i = 0;
        // Nothing checks i against the array, so a list must hold at most six values.
        for (int32_t v : values) t.colour[i++] = v;
    });
}

void ParticleType_SetColour1(int32_t type, int32_t colour) {
    SetColours(type, PARTICLE_COLOUR_ONE, {colour});
}

void ParticleType_SetColour2(int32_t type, int32_t start, int32_t end) {
    SetColours(type, PARTICLE_COLOUR_TWO, {start, end});
}

void ParticleType_SetColour3(int32_t type, int32_t start, int32_t middle, int32_t end) {
    SetColours(type, PARTICLE_COLOUR_THREE, {start, middle, end});
}

void ParticleType_SetColourRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax,
                               int32_t bmin, int32_t bmax) {
    SetColours(type, PARTICLE_COLOUR_RGB, {rmin, rmax, gmin, gmax, bmin, bmax});
}

void ParticleType_SetColourHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax,
                               int32_t vmin, int32_t vmax) {
    SetColours(type, PARTICLE_COLOUR_HSV, {hmin, hmax, smin, smax, vmin, vmax});
}

void ParticleType_SetColourMix(int32_t type, int32_t colour1, int32_t colour2) {
    SetColours(type, PARTICLE_COLOUR_MIX, {colour1, colour2});
}

void ParticleType_SetAlpha1(int32_t type, float alpha) {
    ParticleType_SetAlpha3(type, alpha, alpha, alpha);
}

void ParticleType_SetAlpha2(int32_t type, float start, float end) {
    // The midpoint makes both halves of the fade one straight line: from 1 to 0, alpha is 0.75 at
    // a quarter of the lifetime.
    ParticleType_SetAlpha3(type, start, (start + end) / 2, end);
}

void ParticleType_SetAlpha3(int32_t type, float start, float middle, float end) {
    WithType(type, [&](CParticleType& t) {
        t.alphaStart = start;
        t.alphaMiddle = middle;
        t.alphaEnd = end;
    });
}

void ParticleType_SetBlend(int32_t type, bool additive) {
    WithType(type, [&](CParticleType& t) { t.additive = additive; });
}

float Particle_Range(float min, float max) {
    // Written as a negated test so that a NaN bound also returns min without using up a random
    // number.
    if (!(max - min > 0)) return min;
    const double span = static_cast<double>(max) - static_cast<double>(min);
    return static_cast<float>(min + span * RandomReal(1.0));
}
