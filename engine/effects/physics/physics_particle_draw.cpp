// Drawing a world's soft-body particles with a sprite frame: one quad (two
// triangles, six 24-byte vertices TL, TR, BR, BR, BL, TL) per particle, all of
// one texture, written straight into triangle-list batches.
//
// The matching particles are counted first, so that each batch request has
// its exact size; a request never exceeds what one batch holds (whole
// particles only), so any number of particles is drawn.
#include <algorithm>
#include <cmath>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/texture_table.h"

namespace {

// Below this angle (radians) the quads are not turned.
constexpr float kNoTurn = 0.001f;

// The frame to draw: its page entry and texture, with the page area's
// texture coordinates; false when the sprite has no frames or the frame no
// texture.
struct Frame {
    const ZKTPageEntry* entry = nullptr;
    GLTexture* texture = nullptr;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float cropWidth = 1, cropHeight = 1;  // a crop of 0 counts as 1
    float xorigin = 0, yorigin = 0;       // the sprite's origin less the entry's offset
};

bool FindFrame(int32_t spriteIndex, int32_t subimage, Frame* out) {
    const CSprite* sprite = Sprite_Data(spriteIndex);
    if (!sprite || sprite->GetCount() <= 0) return false;
    const ZKTPageEntry* entry = sprite->GetFramePageEntry(subimage);
    if (!entry) return false;
    const TextureTableEntry* t = GR_Texture_Entry(entry->texturePage);
    if (!t || !t->texture) return false;
    out->entry = entry;
    out->texture = t->texture;
    out->u0 = entry->x * t->texelWidth;
    out->v0 = entry->y * t->texelHeight;
    out->u1 = (entry->x + entry->width) * t->texelWidth;
    out->v1 = (entry->y + entry->height) * t->texelHeight;
    out->cropWidth = entry->cropWidth == 0 ? 1.0f : entry->cropWidth;
    out->cropHeight = entry->cropHeight == 0 ? 1.0f : entry->cropHeight;
    out->xorigin = static_cast<float>(sprite->m_xorigin - entry->xOffset);
    out->yorigin = static_cast<float>(sprite->m_yorigin - entry->yOffset);
    return true;
}

struct Match {
    uint32_t mask;
    int32_t category;
    bool operator()(const CPhysicsParticleSystem& ps, int32_t i) const {
        const uint32_t flags = ps.m_flags[i];
        return (flags == 0 || (flags & mask) != 0) && (category == 0 || ps.m_category[i] == category);
    }
};

// Corner offsets from the particle (pixels), TL, TR, BR, BL, and the colour
// of the quad.
struct Quad {
    float x[4], y[4];
    uint32_t colour;
};

// Writes the quads of the matching particles in index order; quadOf(i, &q)
// fills particle i's quad.
template <typename QuadOf>
void EmitParticles(const CPhysicsWorld& world, const Match& match, const Frame& frame,
                   QuadOf quadOf) {
    const CPhysicsParticleSystem& ps = world.m_particles;
    const int32_t n = ps.Count();
    int32_t remaining = 0;
    for (int32_t i = 0; i < n; ++i)
        if (match(ps, i)) ++remaining;
    if (remaining == 0) return;
    const float pixels = world.InverseScale();
    const float z = MatrixState.depth;
    const float u[4] = {frame.u0, frame.u1, frame.u1, frame.u0};
    const float v[4] = {frame.v0, frame.v0, frame.v1, frame.v1};
    static constexpr int kCorner[6] = {0, 1, 2, 2, 3, 0};
    const int32_t perBatch = GR_Batch_Max_Vertices() / 6;
    int32_t next = 0;
    while (remaining > 0) {
        const int32_t take = std::min(remaining, perBatch);
        auto* out = static_cast<Vertex24*>(
            GR_Batch_Alloc(kPrimTriangleList, frame.texture, 24, 6 * take));
        if (!out) return;
        for (int32_t written = 0; written < take; ++next) {
            if (!match(ps, next)) continue;
            Quad q;
            quadOf(next, &q);
            const float px = ps.m_x[next] * pixels, py = ps.m_y[next] * pixels;
            for (int c = 0; c < 6; ++c) {
                const int k = kCorner[c];
                *out++ = {px + q.x[k], py + q.y[k], z, q.colour, u[k], v[k]};
            }
            ++written;
        }
        remaining -= take;
    }
}

}  // namespace

void CPhysicsWorld::DrawParticles(uint32_t mask, int32_t category, int32_t sprite,
                                  int32_t subimage) const {
    Frame frame;
    if (!FindFrame(sprite, subimage, &frame)) return;
    const float left = -frame.xorigin, top = -frame.yorigin;
    const float right = left + frame.cropWidth, bottom = top + frame.cropHeight;
    // The particle's colour bytes r, g, b, a are the vertex colour as they are.
    EmitParticles(*this, Match{mask, category}, frame, [&](int32_t i, Quad* q) {
        *q = {{left, right, right, left}, {top, top, bottom, bottom}, m_particles.m_colour[i]};
    });
}

void CPhysicsWorld::DrawParticlesExt(uint32_t mask, int32_t category, int32_t sprite,
                                     int32_t subimage, float xscale, float yscale, float angle,
                                     uint32_t colour, float alpha) const {
    Frame frame;
    if (!FindFrame(sprite, subimage, &frame)) return;
    const float left = -frame.xorigin * xscale, top = -frame.yorigin * yscale;
    const float right = (frame.cropWidth - frame.xorigin) * xscale;
    const float bottom = (frame.cropHeight - frame.yorigin) * yscale;
    Quad quad = {{left, right, right, left}, {top, top, bottom, bottom}, 0};
    if (std::fabs(angle) >= kNoTurn) {
        const float c = std::cos(angle), s = std::sin(angle);
        for (int k = 0; k < 4; ++k) {
            const float dx = quad.x[k], dy = quad.y[k];
            quad.x[k] = dx * c + dy * s;
            quad.y[k] = -dx * s + dy * c;
        }
    }
    const float scaled = alpha * 255.0f;
    const uint32_t a =
        std::isnan(scaled) ? 0 : static_cast<uint32_t>(std::clamp(scaled, 0.0f, 255.0f));
    quad.colour = a << 24 | (colour & 0xFFFFFF);
    EmitParticles(*this, Match{mask, category}, frame, [&](int32_t, Quad* q) { *q = quad; });
}
