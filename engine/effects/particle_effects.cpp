// The twelve ready-made effects: two particle systems of their own (one drawn
// below everything, one above), made when first needed, and particle types
// that every call reconfigures for its size and the time scale. Effects are
// tuned for 30 steps a second; at faster game speeds the time scale S
// shrinks speeds and growth and lengthens lifetimes.
#include <cmath>

#include "engine/effects/particles.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/random.h"

namespace {

enum EffectSize : int32_t { kSmall = 0, kMedium = 1, kLarge = 2 };

// The per-size kinds' rows in CEffectState::perSize.
enum PerSizeRow : int32_t {
    kRowRing,
    kRowEllipse,
    kRowSmoke,
    kRowSmokeUp,
    kRowStar,
    kRowSpark,
    kRowFlare,
    kRowCloud,
};

// Shapes the effects use.
enum : int32_t { kShapeLine = 3, kShapeStar = 4, kShapeRing = 6, kShapeFlare = 8 };
// These values are positions in the shape name table, so 10 is "pt_shape_explosion"; reordering
// that table would change what the effects look like.
enum : int32_t { kShapeSpark = 9, kShapeExplosion = 10, kShapeSnow = 13 };

// A lifetime of a steps at 30 steps a second: the nearest integer to a / S,
// ties to even.
int32_t Life(float a, float scale) {
    // A value of 15 at S = 0.5 gives 30 steps, so the effect lasts as long at double speed. The
    // tie 12.5 becomes 12 under the default rounding mode.
    return static_cast<int32_t>(std::nearbyint(a / scale));
}

void SetLife(int32_t type, float min, float max, float scale) {
    ParticleType_SetLife(type, Life(min, scale), Life(max, scale));
}

// Makes either system that does not exist, then the types once.
void PrepareSystems() {
    CEffectState& e = Particles.effects;
    const bool layers = Header_IsSecondGeneration();
    // Existence is tested on every call, since a script may have destroyed the system;
    // ParticleSystem_Destroy then resets the index to -1 and it is made afresh here.
    if (!ParticleSystem_Exists(e.below)) {
        // Persistent, so with layers a room end doesn't destroy it.
        e.below = ParticleSystem_Create(-1, true);
        // Greater depths are drawn first, so this system ends up behind and the negative one in
        // front. The depth range is much narrower when the data file uses layers.
        ParticleSystem_SetDepth(e.below, layers ? 50.0f : 100000.0f);
    }
    if (!ParticleSystem_Exists(e.above)) {
        e.above = ParticleSystem_Create(-1, true);
        ParticleSystem_SetDepth(e.above, layers ? -15000.0f : -100000.0f);
    }
    if (e.typesMade) return;
    // These kinds get a type per size because particles refer to their type by index:
    // reconfiguring a shared one for a large effect would also alter small ones still alive.
    // Firework, rain and snow each share one type across sizes.
    for (int s = 0; s < 3; ++s) {
        e.explosionA[s] = ParticleType_Create();
        e.explosionB[s] = ParticleType_Create();
    }
    for (auto& row : e.perSize)
        for (int32_t& t : row) t = ParticleType_Create();
    e.firework = ParticleType_Create();
    e.rain = ParticleType_Create();
    e.snow = ParticleType_Create();
    e.typesMade = true;
}

// One call's arguments with the target system and time scale resolved, so that each effect
// function needs nothing else. The size must be 0 to 2, as it indexes the tables directly.
struct EffectCall {
    int32_t system;
    float x, y;
    int32_t size;  // kSmall .. kLarge
    int32_t colour;
    float scale;  // S

    void Create(int32_t type, int32_t n) const {
        ParticleSystem_CreateParticlesColour(system, type, colour, n, x, y);
    }
    // Takes its own colour and position, for effects that scatter particles or mix in a second
    // colour.
    void CreateAt(int32_t type, int32_t colourOf, float px, float py) const {
        ParticleSystem_CreateParticlesColour(system, type, colourOf, 1, px, py);
    }
};

// Twenty particles of type a fly outwards in the caller's colour while one black, motionless
// particle of type b swells behind the burst's centre.
void Explosion(const EffectCall& c) {
    static const struct {
        float size, grow, speed, slow, lifeMin, lifeMax, growB, lifeB;
    } kRows[3] = {{0.1f, 0.05f, 2, 0.1f, 10, 15, 0.1f, 15},
                  {0.3f, 0.1f, 4, 0.18f, 12, 17, 0.2f, 17},
                  {0.4f, 0.2f, 7, 0.2f, 15, 20, 0.4f, 20}};
    const auto& r = kRows[c.size];
    const float S = c.scale;
    const CEffectState& e = Particles.effects;
    const int32_t a = e.explosionA[c.size], b = e.explosionB[c.size];
    ParticleType_SetShape(a, kShapeExplosion);
    ParticleType_SetOrientation(a, 0, 360, 0, 0, false);
    ParticleType_SetSize(a, r.size, r.size, r.grow * S, 0);
    ParticleType_SetDirection(a, 0, 360, 0, 0);
    // Speeds and growth are multiplied by S while lifetimes are divided by it: the medium size at
    // S = 0.5 starts at speed 2 instead of 4 and lives 24 to 34 steps instead of 12 to 17. The
    // starting size isn't scaled.
    ParticleType_SetSpeed(a, r.speed * S, r.speed * S, -r.slow * S, 0);
    ParticleType_SetAlpha2(a, 0.6f, 0);
    SetLife(a, r.lifeMin, r.lifeMax, S);
    ParticleType_SetShape(b, kShapeExplosion);
    ParticleType_SetOrientation(b, 0, 360, 0, 0, false);
    ParticleType_SetSize(b, r.size, r.size, r.growB * S, 0);
    ParticleType_SetAlpha2(b, 0.8f, 0);
    SetLife(b, r.lifeB, r.lifeB, S);
    c.Create(a, 20);
    c.CreateAt(b, 0, c.x, c.y);
}

void RingOrEllipse(const EffectCall& c, bool ellipse) {
    static const float kRingGrowth[3] = {0.15f, 0.25f, 0.4f};
    static const float kEllipseGrowth[3] = {0.2f, 0.35f, 0.6f};
    static const float kLife[3][2] = {{10, 12}, {13, 15}, {18, 20}};
    const int32_t t = Particles.effects.perSize[ellipse ? kRowEllipse : kRowRing][c.size];
    ParticleType_SetShape(t, kShapeRing);
    // Starts at size zero, so the ring opens from a point. Only the growth per step depends on S.
    ParticleType_SetSize(t, 0, 0, (ellipse ? kEllipseGrowth : kRingGrowth)[c.size] * c.scale, 0);
    // Half the height flattens the ring. The plain ring doesn't set a scale, which is one reason
    // the two need separate types.
    if (ellipse) ParticleType_SetScale(t, 1, 0.5f);
    ParticleType_SetAlpha2(t, 1, 0);
    SetLife(t, kLife[c.size][0], kLife[c.size][1], c.scale);
    c.Create(t, 1);
}

void Firework(const EffectCall& c) {
    static const struct {
        float speed, lifeMin, lifeMax, gravity;
        int32_t count;
    } kRows[3] = {{3, 15, 25, 0.1f, 75}, {6, 20, 30, 0.15f, 150}, {8, 30, 40, 0.17f, 250}};
    const auto& r = kRows[c.size];
    const float S = c.scale;
    const int32_t t = Particles.effects.firework;
    ParticleType_SetShape(t, kShapeFlare);
    ParticleType_SetSize(t, 0.1f, 0.2f, 0, 0);
    ParticleType_SetDirection(t, 0, 360, 0, 0);
    ParticleType_SetAlpha2(t, 1, 0.4f);
    // Direction 270 points down the screen, so sparks arc and fall.
    ParticleType_SetGravity(t, r.gravity * S, 270);
    // The wide speed range, from 0.5 up to the row's speed, fills the burst instead of forming a
    // hollow circle.
    ParticleType_SetSpeed(t, 0.5f * S, r.speed * S, 0, 0);
    SetLife(t, r.lifeMin, r.lifeMax, S);
    c.Create(t, r.count);
}

// Places the puffs one by one in a square around the point. The small size shifts by -5 and adds
// up to about 10 on each axis, so the square is roughly centred.
void Smoke(const EffectCall& c, bool up) {
    static const struct {
        float sizeMin, sizeMax, life, speedMin, speedMax;
        int32_t count, offset, spread;
    } kRows[3] = {{0.2f, 0.4f, 25, 3, 4, 6, 5, 10},
                  {0.4f, 0.7f, 30, 5, 6, 11, 15, 30},
                  {0.4f, 1.0f, 50, 6, 7, 16, 30, 60}};
    const auto& r = kRows[c.size];
    const float S = c.scale;
    const int32_t t = Particles.effects.perSize[up ? kRowSmokeUp : kRowSmoke][c.size];
    ParticleType_SetShape(t, kShapeExplosion);
    ParticleType_SetSize(t, r.sizeMin, r.sizeMax, -0.01f * S, 0);
    ParticleType_SetAlpha2(t, 0.4f, 0);
    SetLife(t, r.life, r.life, S);
    // Plain smoke sets no motion at all, so rising smoke must have types of its own or its speed
    // would carry over.
    if (up) {
        ParticleType_SetDirection(t, 90, 90, 0, 0);
        ParticleType_SetSpeed(t, r.speedMin * S, r.speedMax * S, 0, 0);
    }
    for (int32_t n = 0; n < r.count; ++n) {
        const float i = static_cast<float>(RandomInt(r.spread));
        const float j = static_cast<float>(RandomInt(r.spread));
        c.CreateAt(t, c.colour, c.x - static_cast<float>(r.offset) + i,
                   c.y - static_cast<float>(r.offset) + j);
    }
}

// Star, spark and flare: one shrinking particle.
void Glint(const EffectCall& c, int32_t row, int32_t shape) {
    static const float kSize[3] = {0.4f, 0.75f, 1.2f};
    static const float kShrink[3] = {0.02f, 0.03f, 0.04f};
    static const float kLife[3] = {20, 25, 30};
    const int32_t t = Particles.effects.perSize[row][c.size];
    // The small star's range runs backwards (0.4 to 0.3), so it is always 0.4.
    const float max = shape == kShapeStar && c.size == kSmall ? 0.3f : kSize[c.size];
    ParticleType_SetShape(t, shape);
    // Shrink times lifetime equals the starting size, so the glint vanishes as it dies: 0.02 * 20
    // = 0.4, 0.03 * 25 = 0.75 and 0.04 * 30 = 1.2. S cancels out, as it divides one factor and
    // multiplies the other.
    ParticleType_SetSize(t, kSize[c.size], max, -kShrink[c.size] * c.scale, 0);
    ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
    SetLife(t, kLife[c.size], kLife[c.size], c.scale);
    c.Create(t, 1);
}

void Cloud(const EffectCall& c) {
    static const float kSize[3] = {2, 4, 8};
    const int32_t t = Particles.effects.perSize[kRowCloud][c.size];
    ParticleType_SetShape(t, kShapeExplosion);
    ParticleType_SetScale(t, 1, 0.5f);
    // Fades in from nothing to 0.3 and out again, so the cloud neither pops up nor cuts off. The
    // lifetime is the same for all sizes.
    ParticleType_SetAlpha3(t, 0, 0.3f, 0);
    SetLife(t, 100, 100, c.scale);
    ParticleType_SetSize(t, kSize[c.size], kSize[c.size], 0, 0);
    c.Create(t, 1);
}

// Rain and snow fall from along the top of the room, wherever the call asks.
void Weather(const EffectCall& c, bool snow) {
    static const int32_t kRain[3] = {2, 5, 9}, kSnow[3] = {1, 3, 7};
    const float S = c.scale;
    int32_t width = 0, height = 0;
    // Without the hook both dimensions stay 0.
    if (Particles.hooks.roomSize) Particles.hooks.roomSize(&width, &height);
    const CEffectState& e = Particles.effects;
    const int32_t t = snow ? e.snow : e.rain;
    if (snow) {
        ParticleType_SetShape(t, kShapeSnow);
        ParticleType_SetSize(t, 0.1f, 0.25f, 0, 0);
        ParticleType_SetAlpha1(t, 0.6f);
        ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
        ParticleType_SetSpeed(t, 2.5f * S, 3 * S, 0, 0);
        ParticleType_SetDirection(t, 240, 300, 0, 20);
        // Lifetime follows the room height so that flakes reach the bottom: at height 600 they
        // live 300 steps, and at 2.5 a step travel at least 750. Rain covers 120 * 7 = 840. S
        // cancels out in the distance.
        SetLife(t, 0.5f * static_cast<float>(height), 0.5f * static_cast<float>(height), S);
    } else {
        ParticleType_SetShape(t, kShapeLine);
        ParticleType_SetSize(t, 0.2f, 0.3f, 0, 0);
        // The relative angle adds the direction when drawing, so each line lies along its fall.
        ParticleType_SetOrientation(t, 0, 0, 0, 0, true);
        ParticleType_SetSpeed(t, 7 * S, 7 * S, 0, 0);
        ParticleType_SetDirection(t, 260, 260, 0, 0);
        ParticleType_SetAlpha1(t, 0.4f);
        SetLife(t, 0.2f * static_cast<float>(height), 0.2f * static_cast<float>(height), S);
    }
    const float d = snow ? -60.0f : 0.0f;
    const int32_t count = (snow ? kSnow : kRain)[c.size];
    for (int32_t n = 0; n < count; ++n) {
        // Drawn in separate statements to fix the order in which the random numbers are used.
        const double u = RandomReal(1.0);
        const double w = RandomReal(20.0);
        // A span of 1.2 room widths allows for sideways drift: at width 1000 rain starts between 0
        // and 1200, snow between -60 and 1140. The start height of -30 to -10 hides the particles'
        // appearance above the top edge.
        c.CreateAt(t, c.colour, static_cast<float>(width * u * 1.2 + d),
                   static_cast<float>(w - 30));
    }
}

}  // namespace

// Stays at 1 unless both the set speed and the measured rate exceed 30. Speed 60 at a measured 60
// gives 30 / 60 = 0.5.
float Effect_GetTimeScale() {
    const CParticleHooks& h = Particles.hooks;
    const int32_t speed = h.speed ? h.speed() : 30;
    const int32_t fps = h.measuredFps ? h.measuredFps() : 0;
    if (speed <= 30 || fps <= 30) return 1.0f;
    // When the game falls well short of its set speed the measured rate counts instead: speed 60
    // at 45 measured is a ratio of 1.33, giving 30 / 45 = 0.67.
    if (static_cast<float>(speed) / static_cast<float>(fps) >= 1.2f)
        return 30.0f / static_cast<float>(fps);
    return 30.0f / static_cast<float>(speed);
}

void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour) {
    // Runs before the kind is checked, so even an unknown kind creates the effect systems and
    // types.
    PrepareSystems();
    if (kind < 0 || kind >= kEffectKinds) return;
    const CEffectState& e = Particles.effects;
    // Sizes other than 0 and 2 become medium, which keeps the table lookups in range.
    const EffectCall c{
        below ? e.below : e.above, x, y, size == 0 ? kSmall : size == 2 ? kLarge : kMedium, colour,
        Effect_GetTimeScale()};
    switch (kind) {
        case EFFECT_EXPLOSION:
            Explosion(c);
            break;
        case EFFECT_RING:
            RingOrEllipse(c, false);
            break;
        case EFFECT_ELLIPSE:
            RingOrEllipse(c, true);
            break;
        case EFFECT_FIREWORK:
            Firework(c);
            break;
        case EFFECT_SMOKE:
            Smoke(c, false);
            break;
        case EFFECT_SMOKE_UP:
            Smoke(c, true);
            break;
        case EFFECT_STAR:
            Glint(c, kRowStar, kShapeStar);
            break;
        case EFFECT_SPARK:
            Glint(c, kRowSpark, kShapeSpark);
            break;
        case EFFECT_FLARE:
            Glint(c, kRowFlare, kShapeFlare);
            break;
        case EFFECT_CLOUD:
            Cloud(c);
            break;
        case EFFECT_RAIN:
            Weather(c, false);
            break;
        case EFFECT_SNOW:
            Weather(c, true);
            break;
        default:
            break;
    }
}

// Removes the particles but keeps both systems and their types. Before the first effect, or after
// a destroy, the index matches no system and the call does nothing.
void Effect_Clear() {
    ParticleSystem_ClearParticles(Particles.effects.below);
    ParticleSystem_ClearParticles(Particles.effects.above);
}
