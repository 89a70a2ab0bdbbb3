// Drawing particle systems (through sprites, the shapes' replacement images
// or the built-in shape textures), the walk of system depths that room
// drawing interleaves with instances, the systems' layer elements at room
// changes, and the module's start-up and shutdown.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/data/embedded_images.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/particle_shapes.h"
#include "engine/effects/particles.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/header_flags.h"

namespace {

// Multiplying by this turns the degrees held by particles and types into the radians that cos, sin
// and GR_TPE_Draw_Ext are given here.
constexpr float kRadiansPerDegree = 0.017453292f;
// Every shape image is drawn as a quad of this size centred on the particle.
constexpr float kShapeHalf = 32.0f;
// Systems within this of a depth are drawn at it.
constexpr float kDepthTolerance = 0.01f;

// The white page: "RAW ", width 64, height 64, 0, then 64 x 64 opaque white
// pixels. The texture reads the block when first used, so it lives on.
const std::vector<uint8_t>& WhitePage() {
    static const std::vector<uint8_t> page = [] {
        // The buffer is 16 header bytes plus 64 * 64 * 4 pixel bytes, 16400 in all. Everything
        // starts as 0xFF, then the header overwrites the first 16 bytes.
        std::vector<uint8_t> b(16 + 64 * 64 * 4, 0xFF);
        const uint32_t header[4] = {0x20574152u /* "RAW " */, 64, 64, 0};
        std::memcpy(b.data(), header, sizeof header);
        return b;
    }();
    return page;
}

// Turns a phase from 0 to 4 into a triangle wave between -1 and 1: 0 gives -1, 1 gives 0, 2 gives
// 1 and 3 gives 0 again.
inline float Triangle(float p) {
    return (p > 2 ? 4 - p : p) - 1;
}

// Six vertices of the shape's texture: top-left, top-right, bottom-right,
// bottom-right, bottom-left, top-left, centred on the truncated position.
void EmitShapeQuad(int32_t shape, float x, float y, float xscale, float yscale, float angle,
                   uint32_t colour) {
    GLTexture* texture = GR_Texture_Get(Particles.shapeTextures[shape]);
    Vertex24* v = static_cast<Vertex24*>(GR_Batch_Alloc(kPrimTriangleList, texture, 24, 6));
    // Without room in the batch the quad is dropped.
    if (!v) return;
    const float cx = std::trunc(x), cy = std::trunc(y), z = MatrixState.depth;
    const float dx = kShapeHalf * xscale, dy = kShapeHalf * yscale;
    float px[4] = {-dx, dx, dx, -dx}, py[4] = {-dy, -dy, dy, dy};
    if (std::fabs(angle) >= 0.0001f) {
        const float t = angle * kRadiansPerDegree, c = std::cos(t), s = std::sin(t);
        for (int i = 0; i < 4; ++i) {
            const float ox = px[i], oy = py[i];
            // With y growing downwards a positive angle turns counter-clockwise on screen: at 90
            // degrees the offset (32, 0) becomes (0, -32), which is straight up.
            px[i] = ox * c + oy * s;
            py[i] = -ox * s + oy * c;
        }
    }
    static constexpr int kCorner[6] = {0, 1, 2, 2, 3, 0};
    static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
    for (int i = 0; i < 6; ++i) {
        const int k = kCorner[i];
        v[i] = {cx + px[k], cy + py[k], z, colour, kU[k], kV[k]};
    }
}

}  // namespace

// Walks particle indices from `from` up to but not including `to`, so a backward walk ends at -1.
// The bounds test on i also ends the loop if a step jumps over `to` or the range doesn't fit the
// live particles.
void ParticleSystem_Draw(int32_t system, int32_t from, int32_t to, int32_t step) {
    const CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    // The blend state starts and ends as normal; it switches only where
    // consecutive particles differ in their additive flag.
    bool additive = false;
    for (int32_t i = from; i != to && i >= 0 && i < s->count; i += step) {
        const CParticle& p = s->particles[static_cast<size_t>(i)];
        // Ends the whole walk, not just this particle. It also keeps the division by lifetime
        // below away from zero.
        if (p.lifetime <= 0) break;
        const CParticleType* t = ParticleType_Get(p.type);
        if (!t) continue;
        CSprite* sprite = t->sprite >= 0 ? Sprite_Data(t->sprite) : nullptr;
        const ZKTPageEntry* replacement = nullptr;
        int32_t frame = 0;
        if (sprite) {
            const int32_t frames = sprite->GetCount();
            if (frames <= 0) break;
            int64_t f = p.frameOffset;
            // A stretched animation spreads the frames over the lifetime: with 4 frames, age 15 of
            // 30 gives frame 2. Otherwise one frame passes per step of age. The 64-bit product
            // can't overflow.
            if (t->animate) f += t->stretch ? int64_t{p.age} * frames / p.lifetime : int64_t{p.age};
            // The double modulo wraps into 0..frames-1 even for a negative value: -1 with 4 frames
            // gives 3. At age equal to lifetime a stretched animation without an offset wraps back
            // to frame 0.
            frame = static_cast<int32_t>(((f % frames) + frames) % frames);
        } else {
            if (t->shape < 0 || t->shape >= kParticleShapeCount) break;
            replacement = Particle_ShapeReplacement(t->shape);
        }
        // Widened to 64 bits so that adding the seed to the age can't overflow.
        const int64_t age = p.age, seed = p.seed;
        // Both wobbles repeat every 16 steps of age. The seed shifts the phase, so particles born
        // together don't swing in unison, and angle and size use different multiples of it so that
        // they don't move in lockstep.
        const float wa = Triangle(static_cast<float>((age + 2 * seed) % 16) * 0.25f);
        const float wz = Triangle(static_cast<float>((age + seed) % 16) * 0.25f);
        float angle = p.angle + wa * t->angleWiggle;
        if (t->angleRelative) angle += p.direction;
        const float size = p.size + wz * t->sizeWiggle;
        const float x = p.x + s->x, y = p.y + s->y;
        const float xscale = t->xscale * size, yscale = t->yscale * size;
        // Non-finite values (a NaN size or speed from a script) would reach
        // GL as garbage vertices: such a particle is not drawn.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(xscale) ||
            !std::isfinite(yscale) || !std::isfinite(angle))
            continue;
        // Switching only on a change avoids a blend state call per particle, which matters when a
        // system holds thousands of them.
        if (t->additive != additive) {
            additive = t->additive;
            GR_Draw_Set_BlendMode(additive ? 1 : 0);
        }
        // Alpha is clamped to 0..1, and a non-finite alpha counts as fully transparent.
        const float alpha = std::isfinite(p.alpha) ? std::fmin(std::fmax(p.alpha, 0.0f), 1.0f) : 0;
        const uint32_t colour = static_cast<uint32_t>(p.colour) & 0xFFFFFF;
        if (sprite) {
            SpriteDraw(sprite, frame, colour, x, y, xscale, yscale, angle, alpha);
        } else if (replacement) {
            GR_TPE_Draw_Ext(replacement, kShapeHalf, kShapeHalf, x, y, xscale, yscale,
                            angle * kRadiansPerDegree, colour, alpha);
        } else {
            // Alpha goes in the top byte above the 24 colour bits; 0.5 truncates to 127.
            const uint32_t a = static_cast<uint32_t>(alpha * 255);
            EmitShapeQuad(t->shape, x, y, xscale, yscale, angle, (a << 24) | colour);
        }
    }
    GR_Draw_Set_BlendMode(0);
}

// Later particles cover earlier ones, so the direction decides whether new or old particles end up
// on top. For an empty system both calls start at their end value and draw nothing.
void ParticleSystem_DrawIt(int32_t system) {
    const CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    if (s->oldToNew)
        ParticleSystem_Draw(system, 0, s->count, 1);
    else
        ParticleSystem_Draw(system, s->count - 1, -1, -1);
}

void ParticleSystem_DrawElement(int32_t system) {
    const CParticleSystem* s = ParticleSystem_Get(system);
    if (s && s->autoDraw) ParticleSystem_DrawIt(system);
}

// Draws in table order, so among systems at one depth a higher index lands on top.
void ParticleSystem_DrawAtDepth(float depth) {
    for (size_t i = 0; i < Particles.systems.size(); ++i) {
        const CParticleSystem* s = Particles.systems[i].get();
        if (s && s->autoDraw && std::fabs(s->depth - depth) < kDepthTolerance)
            ParticleSystem_DrawIt(static_cast<int32_t>(i));
    }
}

float ParticleSystem_GetMaxDepth() {
    float best = kNoParticleDepth;
    for (const auto& s : Particles.systems)
        if (s && s->autoDraw && s->depth > best) best = s->depth;
    return best;
}

// Continues the walk begun by ParticleSystem_GetMaxDepth. The comparison is strict, so systems
// sharing a depth count as one stop: depths 100, 100 and 50 give 100, then 50, then
// kNoParticleDepth, which ends the walk.
float ParticleSystem_GetNextDepth(float below) {
    float best = kNoParticleDepth;
    for (const auto& s : Particles.systems)
        if (s && s->autoDraw && s->depth < below && s->depth > best) best = s->depth;
    return best;
}

// --- Room changes -----------------------------------------------------------------------

void ParticleSystem_RoomStart() {
    if (!Header_IsSecondGeneration()) return;
    const CParticleHooks& h = Particles.hooks;
    for (size_t i = 0; i < Particles.systems.size(); ++i) {
        CParticleSystem* s = Particles.systems[i].get();
        // Systems that already have an element, such as those made since the last room end, are
        // left alone, so none gets a second one.
        if (!s || s->elementId != -1) continue;
        const int32_t system = static_cast<int32_t>(i);
        int32_t depth = 0;
        if (s->layerId != -1 && h.addToLayer)
            s->elementId = h.addToLayer(system, s->layerId, &depth);
        // Reached when the system has no layer or its layer gave no element; the system's own
        // depth then places it.
        if (s->elementId == -1 && h.addAtDepth)
            s->elementId = h.addAtDepth(system, static_cast<int32_t>(s->depth));
    }
}

void ParticleSystem_RoomEnd() {
    if (!Header_IsSecondGeneration()) return;
    for (size_t i = 0; i < Particles.systems.size(); ++i) {
        CParticleSystem* s = Particles.systems[i].get();
        if (!s) continue;
        if (s->elementId != -1 && Particles.hooks.deleteElement)
            Particles.hooks.deleteElement(s->elementId);
        // Cleared before the destroy below, which would otherwise ask for the same element to be
        // deleted again. It also marks a surviving system as needing an element at the next room
        // start.
        s->elementId = -1;
        // Destroying empties the slot but keeps the table's length, so the loop's indices stay
        // valid.
        if (s->roomOwned) ParticleSystem_Destroy(static_cast<int32_t>(i));
    }
}

// --- Start-up and shutdown ------------------------------------------------------------------

void Particle_CreateShapeTextures() {
    for (int32_t& t : Particles.shapeTextures) t = -1;
    // Embedded image numbers start at 1 where shapes start at 0. The entry after the last shape
    // holds the white page.
    for (int32_t n = 0; n < kParticleShapeCount; ++n)
        Particles.shapeTextures[n] = EmbeddedImage_CreateTexture(n + 1);
    const std::vector<uint8_t>& white = WhitePage();
    Particles.shapeTextures[kParticleShapeCount] =
        GR_Texture_Create_From_Data(white.data(), static_cast<int32_t>(white.size()));
}

namespace {

void FreeTypes() {
    Particles.types.clear();
    Particles.types.shrink_to_fit();
    // The effects' type indices died with the table; clearing the flag makes the next effect
    // create its types again.
    Particles.effects.typesMade = false;
}

}  // namespace

void Particle_InitAll() {
    FreeTypes();
    ParticleSystem_DestroyAll();
    Particles.spawnBudgetLogged = false;
}

void Particle_FreeAll() {
    FreeTypes();
    ParticleSystem_DestroyAll();
    for (int32_t& t : Particles.shapeTextures) {
        if (t >= 0 && GR_Texture_Exists(t)) GR_Texture_Free(t);
        // Forgetting the index keeps a second call from freeing a texture that has since taken the
        // same number.
        t = -1;
    }
}
