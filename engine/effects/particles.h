// Particles: types (templates a particle is born from), systems (a list of
// live particles and a list of emitters, with a depth, a drawing offset and
// a draw order), their one-step update and their drawing, and the twelve
// ready-made effects built from them.
//
//   particle_types.cpp    the type table and its setters
//   particle_systems.cpp  the system table, emitters, particle creation, bursts
//   particle_update.cpp   one step of a system: ageing and spawning, motion, look, streams
//   particle_draw.cpp     drawing, the depth walk, the shape textures, room changes,
//                         start-up and shutdown
//   particle_effects.cpp  the effects
//
// Types and systems live in tables of slots: a new one takes the lowest
// empty slot, else a new slot at the end, and its slot is its index. Slots
// are never compacted, so an index stays valid until its record is destroyed;
// every operation on an index that names no record does nothing (or gives
// its failure value), so a stale index never reaches a freed record.
//
// Colours are 24-bit words with red in the low byte. Angles and directions
// are degrees, 0 = right, counter-clockwise on screen. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// --- Types ------------------------------------------------------------------------------
enum ParticleColourMode : int32_t {
    PARTICLE_COLOUR_ONE = 0,    // colour 1
    PARTICLE_COLOUR_TWO = 1,    // 1 -> 2 over the lifetime
    PARTICLE_COLOUR_THREE = 2,  // 1 -> 2 over the first half, 2 -> 3 over the second
    PARTICLE_COLOUR_RGB = 3,    // random channels between the six bounds, at birth
    PARTICLE_COLOUR_HSV = 4,    // random hue, saturation, value between the bounds, at birth
    PARTICLE_COLOUR_MIX = 5,    // a random mix of colours 1 and 2, at birth
};

struct CParticleType {
    int32_t sprite = -1;  // -1: the built-in shape
    bool animate = true;
    bool stretch = false;
    bool randomFrame = false;
    int32_t shape = 0;  // 0..13, pt_shape_pixel .. pt_shape_snow
    float sizeMin = 1, sizeMax = 1, sizeIncrease = 0, sizeWiggle = 0;
    float xscale = 1, yscale = 1;
    int32_t lifeMin = 100, lifeMax = 100;
    // Spawned at death and every step; a negative number n spawns one
    // particle with a chance of 1 in -n.
    int32_t deathType = 0, deathNumber = 0;
    int32_t stepType = 0, stepNumber = 0;
    float speedMin = 0, speedMax = 0, speedIncrease = 0, speedWiggle = 0;
    float directionMin = 0, directionMax = 0, directionIncrease = 0, directionWiggle = 0;
    float gravity = 0, gravityDirection = 270;
    float angleMin = 0, angleMax = 0, angleIncrease = 0, angleWiggle = 0;
    bool angleRelative = false;
    int32_t colourMode = PARTICLE_COLOUR_ONE;
    int32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alphaStart = 1, alphaMiddle = 1, alphaEnd = 1;
    bool additive = false;
};

int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t type);
bool ParticleType_Exists(int32_t type);
// The record, null for an index that names none.
CParticleType* ParticleType_Get(int32_t type);
// Every field back to its default except the additive flag and colour
// parameters 4-6.
void ParticleType_Clear(int32_t type);
// Also switches the type back to its shape (sprite -1).
void ParticleType_SetShape(int32_t type, int32_t shape);
void ParticleType_SetSprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSize(int32_t type, float min, float max, float increase, float wiggle);
void ParticleType_SetScale(int32_t type, float xscale, float yscale);
void ParticleType_SetLife(int32_t type, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t type, int32_t number, int32_t stepType);
void ParticleType_SetDeath(int32_t type, int32_t number, int32_t deathType);
void ParticleType_SetSpeed(int32_t type, float min, float max, float increase, float wiggle);
void ParticleType_SetDirection(int32_t type, float min, float max, float increase, float wiggle);
void ParticleType_SetGravity(int32_t type, float amount, float direction);
void ParticleType_SetOrientation(int32_t type, float min, float max, float increase, float wiggle,
                                 bool relative);
void ParticleType_SetColour1(int32_t type, int32_t colour);
void ParticleType_SetColour2(int32_t type, int32_t start, int32_t end);
void ParticleType_SetColour3(int32_t type, int32_t start, int32_t middle, int32_t end);
void ParticleType_SetColourRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax,
                               int32_t bmin, int32_t bmax);
void ParticleType_SetColourHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax,
                               int32_t vmin, int32_t vmax);
void ParticleType_SetColourMix(int32_t type, int32_t colour1, int32_t colour2);
void ParticleType_SetAlpha1(int32_t type, float alpha);
// The middle alpha is the mean of the two.
void ParticleType_SetAlpha2(int32_t type, float start, float end);
void ParticleType_SetAlpha3(int32_t type, float start, float middle, float end);
void ParticleType_SetBlend(int32_t type, bool additive);
// A value of a birth range: min + (max - min) * u for one draw u in [0, 1)
// when max > min, else min without a draw.
float Particle_Range(float min, float max);

// --- Systems, emitters, particles -------------------------------------------------------
struct CParticle {
    bool alive = false;
    int32_t type = 0;
    int32_t age = 0;
    int32_t lifetime = 0;  // dies on the step its age reaches it
    float x = 0, y = 0;
    float xprevious = 0, yprevious = 0;
    float speed = 0;
    float direction = 0;
    float angle = 0;
    int32_t colour = 0;
    float alpha = 0;
    float size = 0;
    int32_t frameOffset = 0;  // random start frame of sprite types
    int32_t seed = 0;         // 0..99999, phases the wiggles
};

enum ParticleEmitterShape : int32_t {
    PARTICLE_REGION_RECTANGLE = 0,
    PARTICLE_REGION_ELLIPSE = 1,
    PARTICLE_REGION_DIAMOND = 2,
    PARTICLE_REGION_LINE = 3,
};
enum ParticleDistribution : int32_t {
    PARTICLE_DISTRIBUTION_LINEAR = 0,
    PARTICLE_DISTRIBUTION_GAUSSIAN = 1,
    PARTICLE_DISTRIBUTION_INVERSE_GAUSSIAN = 2,
};

struct CParticleEmitter {
    bool inUse = false;
    int32_t streamNumber = 0;  // per step; negative n: one with a chance of 1 in -n
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t distribution = PARTICLE_DISTRIBUTION_LINEAR;
    int32_t shape = PARTICLE_REGION_RECTANGLE;
    int32_t streamType = 0;
};

struct CParticleSystem {
    // Slots 0 .. count - 1 are the live particles, oldest first; the vector
    // holds capacity slots, grown by 100 when an added particle finds it full.
    std::vector<CParticle> particles;
    int32_t count = 0;
    // Destroying one emitter only marks it unused; the records stay until
    // the system is cleared or every emitter is destroyed.
    std::vector<CParticleEmitter> emitters;
    bool oldToNew = true;
    float depth = 0;
    float x = 0, y = 0;  // added to every particle position when drawing
    bool autoUpdate = true;
    bool autoDraw = true;
    // Layer format: its element in the current room (-1 none), the layer it
    // asked for (-1 placed by depth) and whether the room's end destroys it.
    int32_t elementId = -1;
    int32_t layerId = -1;
    bool roomOwned = false;

    int32_t Capacity() const { return static_cast<int32_t>(particles.size()); }
};

// A system never holds more live particles than this: creation, bursts and
// spawning beyond it are dropped (64 bytes a particle: 64 MiB a system).
constexpr int32_t kParticleMaxPerSystem = 1 << 20;
// One ageing pass spawns at most this many particles per system; a cycle of
// spawning types (a type whose death type is itself with life 1, or two
// types stepping each other) would otherwise grow the pass without end.
constexpr int32_t kParticleSpawnBudget = 1 << 16;

// layer -1 places the system by depth; otherwise on that layer of the room
// the layer operations act on. -1 when the layer format cannot place it.
int32_t ParticleSystem_Create(int32_t layer, bool persistent);
void ParticleSystem_Destroy(int32_t system);
void ParticleSystem_DestroyAll();
bool ParticleSystem_Exists(int32_t system);
CParticleSystem* ParticleSystem_Get(int32_t system);
// Frees every particle and emitter and resets the fields.
void ParticleSystem_Clear(int32_t system);
void ParticleSystem_SetDrawOrder(int32_t system, bool oldToNew);
void ParticleSystem_SetDepth(int32_t system, float depth);
void ParticleSystem_SetPosition(int32_t system, float x, float y);
void ParticleSystem_SetAutoUpdate(int32_t system, bool on);
void ParticleSystem_SetAutoDraw(int32_t system, bool on);
int32_t ParticleSystem_GetLayer(int32_t system);
void ParticleSystem_SetLayer(int32_t system, int32_t layer);

void ParticleSystem_CreateParticles(int32_t system, int32_t type, int32_t number, float x, float y);
void ParticleSystem_CreateParticlesColour(int32_t system, int32_t type, int32_t colour,
                                          int32_t number, float x, float y);
void ParticleSystem_ClearParticles(int32_t system);
int32_t ParticleSystem_CountParticles(int32_t system);

int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin,
                               float ymax, int32_t shape, int32_t distribution);
void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number);
void ParticleSystem_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number);
// A value in min .. max by the distribution (0 linear, 1 gaussian, 2 inverse
// gaussian); min without a draw when max <= min.
float Particle_RandomRange(int32_t distribution, float min, float max);
// Sets the particle up as a new one of the type at (x, y).
void Particle_Init(const CParticleType& type, int32_t typeIndex, CParticle& p, float x, float y);
// The colour by the type's mode at the particle's age.
void Particle_UpdateColour(const CParticleType& type, CParticle& p);

// --- Update, drawing and lifecycle --------------------------------------------------------
void ParticleSystem_Update(int32_t system);
void ParticleSystem_UpdateAll();
void ParticleSystem_Draw(int32_t system, int32_t from, int32_t to, int32_t step);
void ParticleSystem_DrawIt(int32_t system);
void ParticleSystem_DrawElement(int32_t system);
// Depth-sorted drawing walks the depths from the greatest down; -1e9 means
// no further system.
constexpr float kNoParticleDepth = -1e9f;
void ParticleSystem_DrawAtDepth(float depth);
float ParticleSystem_GetMaxDepth();
float ParticleSystem_GetNextDepth(float below);
void ParticleSystem_RoomStart();
void ParticleSystem_RoomEnd();
void Particle_CreateShapeTextures();
void Particle_InitAll();
void Particle_FreeAll();

// --- Effects ------------------------------------------------------------------------------
enum EffectKind : int32_t {
    EFFECT_EXPLOSION = 0,
    EFFECT_RING = 1,
    EFFECT_ELLIPSE = 2,
    EFFECT_FIREWORK = 3,
    EFFECT_SMOKE = 4,
    EFFECT_SMOKE_UP = 5,
    EFFECT_STAR = 6,
    EFFECT_SPARK = 7,
    EFFECT_FLARE = 8,
    EFFECT_CLOUD = 9,
    EFFECT_RAIN = 10,
    EFFECT_SNOW = 11,
};
constexpr int32_t kEffectKinds = 12;
// size 0 small, 2 large, anything else medium.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour);
// Every particle of both effect systems goes (room start, effect_clear).
void Effect_Clear();
// Scales speeds, growth and lifetimes of effects made for 30 steps a second
// to the game's speed.
float Effect_GetTimeScale();

// --- The module's record ---------------------------------------------------------------
// What particles need of the modules above them, filled in at start-up.
// Unset hooks: nothing is placed on layers, speed 30, no measured frames,
// a 0 x 0 room.
struct CParticleHooks {
    // Layer format. A fresh element of the system added to the current
    // room's layer at that depth (a dynamic layer made when none is there):
    // its id, -1 when it could not be placed.
    int32_t (*addAtDepth)(int32_t system, int32_t depth) = nullptr;
    // Finds the layer in the room layer operations act on: 0 no such room or
    // layer, 1 found in the current room, 2 found in another room.
    int32_t (*findLayer)(int32_t layer) = nullptr;
    // A fresh element of the system added to the current room's layer: its
    // id and the layer's depth, -1 (element freed) when it fails.
    int32_t (*addToLayer)(int32_t system, int32_t layer, int32_t* depth) = nullptr;
    // Deletes the element from the current room, with its dynamic layer
    // when that becomes empty.
    void (*deleteElement)(int32_t element) = nullptr;
    // Steps a second the effects scale to (the game speed in the layer
    // format, else the room speed), frames counted in the last whole second
    // and the current room's size.
    int32_t (*speed)() = nullptr;
    int32_t (*measuredFps)() = nullptr;
    void (*roomSize)(int32_t* width, int32_t* height) = nullptr;
};

struct CEffectState {
    int32_t below = -1, above = -1;  // the two effect systems
    bool typesMade = false;
    // Explosion A and B by size, then one per size for ring, ellipse, smoke,
    // smoke up, star, spark, flare and cloud, then firework, rain and snow.
    int32_t explosionA[3] = {}, explosionB[3] = {};
    int32_t perSize[8][3] = {};
    int32_t firework = 0, rain = 0, snow = 0;
};

constexpr int32_t kParticleShapeTextures = 15;  // shapes 0..13 and a white one

struct CParticleModule {
    std::vector<std::unique_ptr<CParticleType>> types;  // null: an empty slot
    std::vector<std::unique_ptr<CParticleSystem>> systems;
    int32_t shapeTextures[kParticleShapeTextures] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                     -1, -1, -1, -1, -1, -1, -1};
    CEffectState effects;
    CParticleHooks hooks;
    // The spawn budget was reached once (it is logged once).
    bool spawnBudgetLogged = false;
};
extern CParticleModule Particles;
