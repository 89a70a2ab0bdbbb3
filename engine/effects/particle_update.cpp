// One step of a particle system, in four passes: ageing with death and step
// spawning, then compaction, motion and look (size, colour, alpha) in one
// walk, then the emitters' streams. Particles of a destroyed type still age and die but are
// neither moved nor recoloured and spawn nothing.
#include <algorithm>
#include <cmath>

#include "engine/effects/particles.h"
#include "engine/runtime/console.h"
#include "engine/runtime/profiler_markers.h"
#include "engine/runtime/random.h"
#include "engine/script/error_report.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.295776f;

// The ageing pass's spawning: at most kParticleSpawnBudget particles per
// pass, so that a cycle of spawning types ends.
struct SpawnBudget {
    int32_t left = kParticleSpawnBudget;

    // n > 0 particles, or for n < 0 one with a chance of 1 in -n.
    void Spawn(int32_t system, int32_t type, int32_t n, float x, float y) {
        if (n < 0) {
            const double u = RandomReal(1.0);
            if (static_cast<int64_t>(u * -static_cast<double>(n)) != 0) return;
            n = 1;
        }
        if (n <= 0) return;
        if (n > left) {
            if (!Particles.spawnBudgetLogged) {
                Particles.spawnBudgetLogged = true;
                ReleaseConsole.Output(
                    "Particles: more than %d particles spawned in one step of a system; the rest "
                    "are dropped (a cycle of spawning types?)\n",
                    kParticleSpawnBudget);
            }
            n = left;
        }
        left -= n;
        if (n > 0) ParticleSystem_CreateParticles(system, type, n, x, y);
    }
};

void AgeParticles(int32_t system, CParticleSystem& s) {
    SpawnBudget budget;
    // The count is read every round: particles spawned here are aged in the
    // same pass. Spawning may grow the array, so particles are reached by index.
    int32_t lastType = -1;
    const CParticleType* t = nullptr;
    for (int32_t i = 0; i < s.count; ++i) {
        CParticle& p = s.particles[static_cast<size_t>(i)];
        ++p.age;
        if (p.type != lastType) {
            lastType = p.type;
            t = ParticleType_Get(p.type);
        }
        const float x = p.x, y = p.y;
        const int32_t type = p.type;
        if (p.age >= p.lifetime) {
            p.alive = false;
            if (t) budget.Spawn(system, t->deathType, t->deathNumber, x, y);
            continue;
        }
        if (!t || t->stepNumber == 0) continue;
        if (t->stepType == type) {
            RaiseError("Error: a particle cannot spawn another of the same type", false);
            continue;
        }
        budget.Spawn(system, t->stepType, t->stepNumber, x, y);
    }
}

// A triangle wave in [-1, 1]: p in 0..4 rises from -1 to 1 and falls back.
inline float Triangle(float p) {
    return (p > 2 ? 4 - p : p) - 1;
}

void MoveParticle(const CParticleType& t, CParticle& p) {
    p.xprevious = p.x;
    p.yprevious = p.y;
    p.speed = std::max(p.speed + t.speedIncrease, 0.0f);
    p.direction += t.directionIncrease;
    p.angle += t.angleIncrease;
    if (t.gravity != 0) {
        const float d = p.direction * kRadiansPerDegree, h = t.gravityDirection * kRadiansPerDegree;
        const float vx = p.speed * std::cos(d) + t.gravity * std::cos(h);
        const float vy = -p.speed * std::sin(d) - t.gravity * std::sin(h);
        float direction;
        if (vx != 0) {
            const float a = std::atan2(vy, vx) * kDegreesPerRadian;
            direction = a > 0 ? 360 - a : -a;
        } else {
            direction = vy > 0 ? 270.0f : 90.0f;
        }
        p.direction = direction - 360 * std::floor(direction * 0.0027777778f);
        p.speed = std::sqrt(vx * vx + vy * vy);
    }
    // Wiggles change this movement only, phased by seed and age.
    const int64_t age = p.age, seed = p.seed;
    const float wd = Triangle(static_cast<float>((age + 3 * seed) % 24) / 6);
    const float ws = Triangle(static_cast<float>((age + 4 * seed) % 20) * 0.2f);
    const float dir = (p.direction + wd * t.directionWiggle) * kRadiansPerDegree;
    const float speed = p.speed + ws * t.speedWiggle;
    p.x += std::cos(dir) * speed;
    p.y -= std::sin(dir) * speed;
}

void UpdateLook(const CParticleType& t, CParticle& p) {
    p.size = std::max(p.size + t.sizeIncrease, 0.0f);
    Particle_UpdateColour(t, p);
    if (p.lifetime <= 0) {
        p.alpha = t.alphaMiddle;
        return;
    }
    const float f = 2 * static_cast<float>(p.age) / static_cast<float>(p.lifetime);
    p.alpha = f < 1 ? (1 - f) * t.alphaStart + f * t.alphaMiddle
                    : (2 - f) * t.alphaMiddle + (f - 1) * t.alphaEnd;
}

// Compaction, motion and look in one walk: survivors move down over the
// dead, keeping their order (oldest first), then each is moved and given its
// look. Motion and look read and write only the particle itself and draw no
// random numbers (a survivor has a positive lifetime and age), so one walk
// gives what three passes would, reading each particle once. Particles of a
// destroyed type are kept but neither moved nor recoloured. The type is
// looked up once per run of particles of the same type.
void CompactMoveAndLook(CParticleSystem& s) {
    int32_t kept = 0, lastType = -1;
    const CParticleType* t = nullptr;
    for (int32_t i = 0; i < s.count; ++i) {
        if (!s.particles[static_cast<size_t>(i)].alive) continue;
        CParticle& p = s.particles[static_cast<size_t>(kept)];
        if (kept != i) p = s.particles[static_cast<size_t>(i)];
        ++kept;
        if (p.type != lastType) {
            lastType = p.type;
            t = ParticleType_Get(p.type);
        }
        if (!t) continue;
        MoveParticle(*t, p);
        UpdateLook(*t, p);
    }
    s.count = kept;
}

}  // namespace

void ParticleSystem_Update(int32_t system) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    AgeParticles(system, *s);
    CompactMoveAndLook(*s);
    // Streams: bursts every step. Particles made here are drawn this frame
    // but aged, moved and recoloured from the next step on.
    for (size_t e = 0; e < s->emitters.size(); ++e) {
        const CParticleEmitter& em = s->emitters[e];
        if (em.inUse && em.streamNumber != 0)
            ParticleSystem_Burst(system, static_cast<int32_t>(e), em.streamType, em.streamNumber);
    }
}

void ParticleSystem_UpdateAll() {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_PARTICLE_UPDATE_ALL);
    // The table may grow while a system updates (nothing here makes systems,
    // but the size is read again each round all the same).
    for (size_t i = 0; i < Particles.systems.size(); ++i) {
        const CParticleSystem* s = Particles.systems[i].get();
        if (s && s->autoUpdate) ParticleSystem_Update(static_cast<int32_t>(i));
    }
}
