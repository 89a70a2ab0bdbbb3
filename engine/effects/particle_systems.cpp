// The particle system table, its emitters and the creation of particles: at a
// point, in a burst over an emitter's region, and (through the update) by
// streams and by other particles.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/effects/particles.h"
#include "engine/runtime/console.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/random.h"
#include "engine/support/colour.h"

namespace {

// Particles grow their array by this many slots when it is full.
constexpr int32_t kParticleGrowth = 100;

// Checks the bounds but not inUse, so callers that need a live emitter test that themselves. The
// pointer goes stale when the emitter array grows.
CParticleEmitter* EmitterOf(CParticleSystem* s, int32_t emitter) {
    if (!s || emitter < 0 || static_cast<size_t>(emitter) >= s->emitters.size()) return nullptr;
    return &s->emitters[static_cast<size_t>(emitter)];
}

// A float truncated toward zero into an int32, saturating (NaN gives 0).
int32_t TruncInt(float v) {
    // NaN is the one value not equal to itself.
    if (!(v == v)) return 0;
    // As a float this limit is 2^31, one above the int32 maximum. Converting an out-of-range float
    // is undefined in C++, so both ends are caught before the cast.
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Takes the system's layer element out of the current room.
void DropElement(CParticleSystem& s) {
    if (s.elementId != -1 && Particles.hooks.deleteElement)
        Particles.hooks.deleteElement(s.elementId);
    // Cleared even without a hook, so calling this twice asks for one deletion at most.
    s.elementId = -1;
}

// Gives -1, meaning no element, when no hook is set. The element's depth is whole: 50.7 becomes 50
// and -1.5 becomes -1.
int32_t AddAtDepth(int32_t system, float depth) {
    return Particles.hooks.addAtDepth ? Particles.hooks.addAtDepth(system, TruncInt(depth)) : -1;
}

// A new particle at the end of the live ones: the array grows by 100 slots
// when full; null once the system holds its most.
CParticle* AppendParticle(CParticleSystem& s) {
    if (s.count >= kParticleMaxPerSystem) return nullptr;
    // Resizing may move the array, so pointers to particles from earlier calls are invalid
    // afterwards.
    if (s.count >= s.Capacity()) s.particles.resize(static_cast<size_t>(s.count) + kParticleGrowth);
    CParticle& p = s.particles[static_cast<size_t>(s.count++)];
    // A reused slot still holds its last particle's values.
    p = CParticle();
    return &p;
}

// The check and message of point creation; the type's record or null.
const CParticleType* CreationType(int32_t system, int32_t type) {
    if (!ParticleSystem_Exists(system)) {
        ReleaseConsole.Output("part_particles_create :: particle system does not exist!\n");
        return nullptr;
    }
    const CParticleType* t = ParticleType_Get(type);
    if (!t) ReleaseConsole.Output("part_particles_create :: particle type does not exist!\n");
    return t;
}

}  // namespace

// --- Systems ----------------------------------------------------------------------------

int32_t ParticleSystem_Create(int32_t layer, bool persistent) {
    const bool layers = Header_IsSecondGeneration();
    const CParticleHooks& h = Particles.hooks;
    auto& systems = Particles.systems;
    size_t slot = 0;
    while (slot < systems.size() && systems[slot]) ++slot;
    const int32_t index = static_cast<int32_t>(slot);
    // The element is made first: a layer that cannot take it makes no system.
    int32_t element = -1, layerDepth = 0;
    bool onLayer = false;
    if (layers) {
        if (layer == -1) {
            element = AddAtDepth(index, 0);
        } else {
            const int32_t where = h.findLayer ? h.findLayer(layer) : 0;
            // Failing here, before the table is touched, leaves no half-made system behind.
            // Without a findLayer hook every explicit layer ends here.
            if (where == 0) return -1;
            if (where == 1) {
                element = h.addToLayer ? h.addToLayer(index, layer, &layerDepth) : -1;
                if (element == -1) return -1;
                onLayer = true;
            } else {
                element = AddAtDepth(index, 0);
            }
        }
    }
    // Growing the table moves only the owning pointers, so the addresses of existing systems stay
    // valid.
    if (slot == systems.size()) systems.emplace_back();
    systems[slot] = std::make_unique<CParticleSystem>();
    CParticleSystem& s = *systems[slot];
    if (layers) {
        s.elementId = element;
        // Marks the system for ParticleSystem_RoomEnd, which destroys room-owned systems and
        // carries the others over.
        s.roomOwned = !persistent;
        if (layer != -1) {
            s.layerId = layer;
            // A layer in another room leaves the element on the current
            // room's layer at depth 0.
            s.depth = onLayer ? static_cast<float>(layerDepth) : 0.0f;
        }
    }
    return index;
}

// Null for a negative index, one past the table or an emptied slot; the other functions rely on
// this as their existence check.
CParticleSystem* ParticleSystem_Get(int32_t system) {
    if (system < 0 || static_cast<size_t>(system) >= Particles.systems.size()) return nullptr;
    return Particles.systems[static_cast<size_t>(system)].get();
}

bool ParticleSystem_Exists(int32_t system) {
    return ParticleSystem_Get(system) != nullptr;
}

void ParticleSystem_Clear(int32_t system) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    // Saved because the reset wipes the field, after which the element could no longer be found
    // and deleted.
    const int32_t element = s->elementId;
    *s = CParticleSystem();
    // The cleared system is left without an element until a depth or layer is set or the next room
    // starts.
    if (Header_IsSecondGeneration()) {
        s->elementId = element;
        DropElement(*s);
    }
}

void ParticleSystem_Destroy(int32_t system) {
    if (!ParticleSystem_Exists(system)) return;
    // Clearing first takes the element out of the room while the record still exists.
    ParticleSystem_Clear(system);
    Particles.systems[static_cast<size_t>(system)].reset();
    // The effects forget a destroyed system of theirs: its slot may go to a
    // script's next system, which effects must not take for their own.
    CEffectState& e = Particles.effects;
    if (e.below == system) e.below = -1;
    if (e.above == system) e.above = -1;
}

void ParticleSystem_DestroyAll() {
    // Goes through the full destroy so that layer elements are removed and the effects forget
    // their systems; clearing the table alone would do neither.
    for (size_t i = 0; i < Particles.systems.size(); ++i)
        ParticleSystem_Destroy(static_cast<int32_t>(i));
    Particles.systems.clear();
    Particles.systems.shrink_to_fit();
}

void ParticleSystem_SetDrawOrder(int32_t system, bool oldToNew) {
    if (CParticleSystem* s = ParticleSystem_Get(system)) s->oldToNew = oldToNew;
}

// With layers, choosing a depth cancels any layer assignment: the old element goes and a new one
// is made at the truncated depth. The system itself keeps the exact value.
void ParticleSystem_SetDepth(int32_t system, float depth) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    s->depth = depth;
    if (!Header_IsSecondGeneration()) return;
    DropElement(*s);
    s->layerId = -1;
    s->elementId = AddAtDepth(system, depth);
}

void ParticleSystem_SetPosition(int32_t system, float x, float y) {
    if (CParticleSystem* s = ParticleSystem_Get(system)) {
        s->x = x;
        s->y = y;
    }
}

void ParticleSystem_SetAutoUpdate(int32_t system, bool on) {
    if (CParticleSystem* s = ParticleSystem_Get(system)) s->autoUpdate = on;
}

void ParticleSystem_SetAutoDraw(int32_t system, bool on) {
    if (CParticleSystem* s = ParticleSystem_Get(system)) s->autoDraw = on;
}

int32_t ParticleSystem_GetLayer(int32_t system) {
    const CParticleSystem* s = ParticleSystem_Get(system);
    return s ? s->layerId : -1;
}

void ParticleSystem_SetLayer(int32_t system, int32_t layer) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s || !Header_IsSecondGeneration()) return;
    const CParticleHooks& h = Particles.hooks;
    DropElement(*s);
    // Stored even when the layer isn't found, so ParticleSystem_RoomStart can try it again in the
    // next room.
    s->layerId = layer;
    const int32_t where = h.findLayer ? h.findLayer(layer) : 0;
    if (where == 0) return;
    int32_t depth = 0;
    if (where == 1 && h.addToLayer) s->elementId = h.addToLayer(system, layer, &depth);
    // Covers a layer in another room and one that gave no element: the system is then placed by
    // its own depth.
    if (s->elementId == -1) s->elementId = AddAtDepth(system, s->depth);
}

// --- Particles ---------------------------------------------------------------------------

void Particle_UpdateColour(const CParticleType& t, CParticle& p) {
    // Past birth, only the two- and three-colour modes change anything; the others keep the colour
    // drawn at birth.
    if (p.age > 0 && p.lifetime > 0) {
        const float life = static_cast<float>(p.lifetime), age = static_cast<float>(p.age);
        if (t.colourMode == PARTICLE_COLOUR_TWO) {
            // Age 15 of 60 blends a quarter of the way to the second colour. The cap holds the
            // final colour if age exceeds lifetime.
            const float f = std::min(age / life, 1.0f);
            p.colour = static_cast<int32_t>(MergeColour(t.colour[0], t.colour[1], f));
        } else if (t.colourMode == PARTICLE_COLOUR_THREE) {
            // Runs from 0 to 2, one unit per half of the life: age 45 of 60 gives 1.5, halfway
            // between the second and third colours.
            const float f = std::min(2 * age / life, 2.0f);
            p.colour = static_cast<int32_t>(f < 1 ? MergeColour(t.colour[0], t.colour[1], f)
                                                  : MergeColour(t.colour[1], t.colour[2], f - 1));
        }
        return;
    }
    // At birth: every channel drawn between its bounds keeps its low 8 bits.
    auto channel = [&](int i) {
        const float v =
            Particle_Range(static_cast<float>(t.colour[i]), static_cast<float>(t.colour[i + 1]));
        return static_cast<uint32_t>(TruncInt(v)) & 0xFF;
    };
    switch (t.colourMode) {
        case PARTICLE_COLOUR_RGB: {
            // The bounds sit in pairs: entries 0 and 1 for red, 2 and 3 for green, 4 and 5 for
            // blue. Red lands in the low byte.
            const uint32_t r = channel(0), g = channel(2), b = channel(4);
            p.colour = static_cast<int32_t>(r | (g << 8) | (b << 16));
            break;
        }
        case PARTICLE_COLOUR_HSV: {
            // Uses the same pairs of bounds, here for hue, saturation and value.
            const uint32_t hue = channel(0), sat = channel(2), val = channel(4);
            p.colour = static_cast<int32_t>(HSVToColour(
                static_cast<uint8_t>(hue), static_cast<uint8_t>(sat), static_cast<uint8_t>(val)));
            break;
        }
        case PARTICLE_COLOUR_MIX:
            // A random point on the blend between two colours, fixed for the particle's life.
            p.colour = static_cast<int32_t>(
                MergeColour(t.colour[0], t.colour[1], static_cast<float>(RandomReal(1.0))));
            break;
        // The two- and three-colour modes also begin here, with their first colour.
        default:
            p.colour = t.colour[0];
            break;
    }
}

// Fills a fresh slot from its type. The random draws happen in a fixed order, so reordering these
// lines would change what a given random seed produces.
void Particle_Init(const CParticleType& t, int32_t typeIndex, CParticle& p, float x, float y) {
    p.alive = true;
    p.type = typeIndex;
    p.x = p.xprevious = x;
    p.y = p.yprevious = y;
    p.speed = Particle_Range(t.speedMin, t.speedMax);
    p.direction = Particle_Range(t.directionMin, t.directionMax);
    p.angle = Particle_Range(t.angleMin, t.angleMax);
    p.lifetime =
        TruncInt(Particle_Range(static_cast<float>(t.lifeMin), static_cast<float>(t.lifeMax)));
    // Must be zero before the colour call, which uses the age to tell birth from later updates.
    p.age = 0;
    Particle_UpdateColour(t, p);
    p.alpha = t.alphaStart;
    p.size = Particle_Range(t.sizeMin, t.sizeMax);
    // Drawing reduces the offset modulo the sprite's frame count, so any large range works: 7 with
    // 4 frames starts at frame 3.
    p.frameOffset = t.randomFrame ? static_cast<int32_t>(RandomInt(10000)) : 0;
    // Sets the phase of the angle and size wobbles when the particle is drawn.
    p.seed = static_cast<int32_t>(RandomInt(100000));
}

void ParticleSystem_CreateParticles(int32_t system, int32_t type, int32_t number, float x,
                                    float y) {
    const CParticleType* t = CreationType(system, type);
    if (!t) return;
    CParticleSystem& s = *ParticleSystem_Get(system);
    for (int32_t n = 0; n < number; ++n) {
        CParticle* p = AppendParticle(s);
        // A full system drops the rest of the request without a message.
        if (!p) break;
        Particle_Init(*t, type, *p, x, y);
    }
}

void ParticleSystem_CreateParticlesColour(int32_t system, int32_t type, int32_t colour,
                                          int32_t number, float x, float y) {
    const CParticleType* t = CreationType(system, type);
    if (!t) return;
    CParticleSystem& s = *ParticleSystem_Get(system);
    for (int32_t n = 0; n < number; ++n) {
        CParticle* p = AppendParticle(s);
        if (!p) break;
        Particle_Init(*t, type, *p, x, y);
        // Overrides the type's colour after initialisation, so the colour's random draws are still
        // used up. In modes that blend over age, a later Particle_UpdateColour replaces it.
        p->colour = colour;
    }
}

void ParticleSystem_ClearParticles(int32_t system) {
    if (CParticleSystem* s = ParticleSystem_Get(system)) {
        // Array and count are emptied together, as live particles are the first count slots.
        // Emitters and settings stay.
        s->particles = {};
        s->count = 0;
    }
}

int32_t ParticleSystem_CountParticles(int32_t system) {
    const CParticleSystem* s = ParticleSystem_Get(system);
    return s ? s->count : 0;
}

// --- Emitters ---------------------------------------------------------------------------

int32_t ParticleEmitter_Create(int32_t system) {
    // Reuses the first free slot, reset to defaults so that nothing of the destroyed emitter
    // remains. Adding a slot can move the array and invalidate emitter pointers.
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return -1;
    size_t e = 0;
    while (e < s->emitters.size() && s->emitters[e].inUse) ++e;
    if (e == s->emitters.size()) s->emitters.emplace_back();
    s->emitters[e] = CParticleEmitter();
    s->emitters[e].inUse = true;
    return static_cast<int32_t>(e);
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter) {
    // The slot is kept so that the numbers of the other emitters don't shift.
    if (CParticleEmitter* e = EmitterOf(ParticleSystem_Get(system), emitter)) e->inUse = false;
}

void ParticleEmitter_DestroyAll(int32_t system) {
    if (CParticleSystem* s = ParticleSystem_Get(system)) s->emitters = {};
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter) {
    const CParticleEmitter* e = EmitterOf(ParticleSystem_Get(system), emitter);
    return e && e->inUse;
}

void ParticleEmitter_Clear(int32_t system, int32_t emitter) {
    CParticleEmitter* e = EmitterOf(ParticleSystem_Get(system), emitter);
    // Back to the default region and stream, but still in use under the same number.
    if (e && e->inUse) *e = CParticleEmitter{true};
}

void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin,
                               float ymax, int32_t shape, int32_t distribution) {
    CParticleEmitter* e = EmitterOf(ParticleSystem_Get(system), emitter);
    if (!e || !e->inUse) return;
    e->xmin = xmin;
    e->xmax = xmax;
    e->ymin = ymin;
    e->ymax = ymax;
    e->shape = shape;
    e->distribution = distribution;
}

void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) {
        ReleaseConsole.Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    CParticleEmitter* e = EmitterOf(s, emitter);
    if (!e) {
        ReleaseConsole.Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    // Only records the request; no particles are made here.
    e->streamType = type;
    e->streamNumber = number;
}

float Particle_RandomRange(int32_t distribution, float min, float max) {
    const float range = max - min;
    // Written so that a NaN range also returns min, along with empty and reversed ranges. No
    // random number is used in that case.
    if (!(range > 0)) return min;
    if (distribution == PARTICLE_DISTRIBUTION_GAUSSIAN ||
        distribution == PARTICLE_DISTRIBUTION_INVERSE_GAUSSIAN) {
        float g;
        // Rejection sampling of a bell curve: g is uniform over -3 to 3 and kept with probability
        // exp(-g * g / 2), so 0 is nearly always kept and 2 about 14% of the time.
        do {
            g = (static_cast<float>(RandomReal(1.0)) - 0.5f) * 6.0f;
        } while (!(std::exp(-g * g / 2) > RandomReal(1.0)));
        // Maps -3..3 onto the range, with g = 0 in the middle: for 0 to 60 it gives 30.
        if (distribution == PARTICLE_DISTRIBUTION_GAUSSIAN) return min + (range / 6) * (g + 3);
        // Moves the lower half above the upper one, so values crowd at both ends: for 0 to 60, g =
        // -1 becomes 5 and gives 50, while g = 1 gives 10.
        if (g < 0) g += 6;
        return min + (range / 6) * g;
    }
    return static_cast<float>(min + range * RandomReal(1.0));
}

void ParticleSystem_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number) {
    CParticleSystem* s = ParticleSystem_Get(system);
    const CParticleEmitter* found = EmitterOf(s, emitter);
    if (!found || !found->inUse) return;
    // A negative number is a chance: -5 makes one particle when RandomInt(5) returns 0, and none
    // otherwise. The smallest int32 has no positive counterpart, so the largest one stands in for
    // it.
    if (number < 0) {
        if (RandomInt(number == std::numeric_limits<int32_t>::min()
                          ? std::numeric_limits<int32_t>::max()
                          : -number) != 0)
            return;
        number = 1;
    }
    // No more than the system can still hold, so a huge count neither
    // allocates nor loops past the cap.
    number = std::min(number, kParticleMaxPerSystem - s->count);
    if (number <= 0) return;
    // Grows once for the whole burst instead of in steps. The new size is at least the old one, so
    // live particles are kept.
    if (s->Capacity() <= s->count + number)
        s->particles.resize(static_cast<size_t>(s->count + number));
    // The region is copied: creating particles never moves the emitters, but
    // a copy keeps the loop independent of the record.
    const CParticleEmitter e = *found;
    const bool line = e.shape == PARTICLE_REGION_LINE;
    // The count rises only when a particle is made, so points rejected by the region are drawn
    // again and the burst still reaches its full number.
    for (int32_t made = 0; made < number;) {
        float u = Particle_RandomRange(e.distribution, 0, 1);
        float v = Particle_RandomRange(e.distribution, 0, 1);
        // Pushing one axis to its ends is enough to gather points along the region's edges. A line
        // uses u alone, so it keeps the inverse gaussian value.
        if (e.distribution == PARTICLE_DISTRIBUTION_INVERSE_GAUSSIAN && !line) {
            // One axis inverse gaussian, the other uniform.
            const double w = RandomReal(1.0);
            const float z = static_cast<float>(RandomReal(1.0));
            (w >= 0.5 ? v : u) = z;
        }
        // In unit coordinates the ellipse is a circle of radius 0.5: (0.9, 0.9) gives 0.16 + 0.16
        // = 0.32, above 0.25, and is rejected.
        if (e.shape == PARTICLE_REGION_ELLIPSE &&
            (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f)
            continue;
        // The diamond bounds the sum of both distances from the centre: (0.8, 0.8) gives 0.6 and
        // is rejected, (0.7, 0.7) gives 0.4 and is kept.
        if (e.shape == PARTICLE_REGION_DIAMOND && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f)
            continue;
        const float px = e.xmin + (e.xmax - e.xmin) * u;
        // A line uses u on both axes, so its points lie on the diagonal from (xmin, ymin) to
        // (xmax, ymax). For an x region of 100 to 300, u = 0.25 gives 150.
        const float py = e.ymin + (e.ymax - e.ymin) * (line ? u : v);
        ParticleSystem_CreateParticles(system, type, 1, px, py);
        ++made;
    }
}
