// Drawing posed skeletons through the batcher (region quads and mesh
// triangles, 24-byte vertices at the current drawing depth), their bounds
// as lines, and the temporary skeletons of the drawing built-ins.
#include <cmath>
#include <vector>

#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/effects/skeleton/skeleton_module.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/instance.h"

namespace {

// The low 8 bits of a channel's truncated value; values no int32 holds
// (and NaN) give 0.
uint32_t Low8(float v) {
    // The range is tested first because casting a float that int32 cannot hold is undefined.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
    // Values wrap instead of clamping: 300 gives 44 and -1 gives 255.
    return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu;
}

// Mesh vertex positions, reused from one mesh to the next (main thread).
std::vector<float>& Scratch() {
    // Every call returns the same vector, so positions last only until the next mesh is written.
    static std::vector<float> positions;
    return positions;
}

}  // namespace

// Draws the pose as it stands, without updating it. Slots go in drawOrder, since later ones cover
// earlier ones.
void CSkeletonInstance::Draw(uint32_t colour, float alpha) const {
    if (!m_skeleton) return;
    const SkSkeleton& s = *m_skeleton;
    // Red is in the lowest byte. The channels stay in 0 to 255 here because the skeleton and slot
    // colours they are multiplied by are fractions.
    const float red = static_cast<float>(colour & 0xFF);
    const float green = static_cast<float>((colour >> 8) & 0xFF);
    const float blue = static_cast<float>((colour >> 16) & 0xFF);
    const float z = MatrixState.depth;
    for (const int32_t index : s.drawOrder) {
        const SkSlot& slot = s.slots[static_cast<size_t>(index)];
        const SkAttachment* a = slot.attachment;
        if (!a || a->kind == SkAttachmentKind::BoundingBox) continue;
        // Packed in the same order, with alpha on top. Red 255 with a slot red of 0.5 and a
        // skeleton red of 1 gives 127.5, stored as 127.
        const uint32_t c = Low8(s.colour.r * red * slot.colour.r) |
                           Low8(s.colour.g * green * slot.colour.g) << 8 |
                           Low8(s.colour.b * blue * slot.colour.b) << 16 |
                           Low8(alpha * 255.0f * s.colour.a * slot.colour.a) << 24;
        GLTexture* texture = GR_Texture_Get(a->region.texture);
        if (a->kind == SkAttachmentKind::Region) {
            float p[8];
            s.RegionVertices(slot, *a, p);
            auto* v = static_cast<Vertex24*>(GR_Batch_Alloc(kPrimTriangleList, texture, 24, 6));
            // Without room in the batch only this attachment is left out; the loop goes on with
            // the next slot.
            if (!v) continue;
            // Corners top-left, top-right, bottom-right, bottom-right,
            // bottom-left, top-left (of the attachment's four: bottom-left,
            // top-left, top-right, bottom-right).
            static constexpr int kCorner[6] = {1, 2, 3, 3, 0, 1};
            // The two triangles, 1-2-3 and 3-0-1, share the diagonal from top-left to
            // bottom-right. One index picks both position and texture coordinate, so they stay
            // matched.
            for (int i = 0; i < 6; ++i) {
                const int k = kCorner[i];
                v[i] = {p[2 * k], p[2 * k + 1], z, c, a->quadUVs[2 * k], a->quadUVs[2 * k + 1]};
            }
            continue;
        }
        std::vector<float>& p = Scratch();
        // Sized before data() is taken, as growing may move the storage.
        p.resize(2 * static_cast<size_t>(a->vertexCount));
        s.VertexPositions(slot, *a, p.data());
        // The batch takes no index list, so shared vertices are written out again: a mesh of 4
        // vertices and 6 indices fills 6. Each index must be below vertexCount.
        const int32_t n = static_cast<int32_t>(a->triangles.size());
        auto* v = static_cast<Vertex24*>(GR_Batch_Alloc(kPrimTriangleList, texture, 24, n));
        if (!v) continue;
        for (int32_t i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(a->triangles[static_cast<size_t>(i)]);
            v[i] = {p[2 * k], p[2 * k + 1], z, c, a->uvs[2 * k], a->uvs[2 * k + 1]};
        }
    }
}

// Draws m_bounds as last computed, first the box and then each polygon. A null colour leaves the
// choice to GR_Draw_Line.
void CSkeletonInstance::DrawCollision(const uint32_t* colour) const {
    if (!m_skeleton) return;
    auto line = [colour](float x1, float y1, float x2, float y2) {
        if (colour)
            GR_Draw_Line_Colour(*colour, *colour, x1, y1, x2, y2);
        else
            GR_Draw_Line(x1, y1, x2, y2);
    };
    const SkBounds& b = m_bounds;
    line(b.minX, b.minY, b.minX, b.maxY);
    line(b.minX, b.maxY, b.maxX, b.maxY);
    line(b.maxX, b.maxY, b.maxX, b.minY);
    line(b.maxX, b.minY, b.minX, b.minY);
    for (int32_t i = 0; i < b.Count(); ++i) {
        const std::vector<float>& p = b.Polygon(i).points;
        if (p.size() < 2) continue;
        const size_t n = p.size() / 2;
        for (size_t k = 0; k < n; ++k) {
            // Wraps to the first point to close the outline: a triangle gives 0-1, 1-2 and 2-0.
            const size_t next = (k + 1) % n;
            line(p[2 * k], p[2 * k + 1], p[2 * next], p[2 * next + 1]);
        }
    }
}

void Skeleton_DrawTemporary(const std::shared_ptr<SkSkeletonData>& data, const char* animation,
                            const char* skin, uint32_t colour, CInstance* instance,
                            const SkeletonPlacement& at, float alpha) {
    if (!data) return;
    // The caller's own skeleton of this data is posed and keeps what is set
    // here.
    CSkeletonInstance* own = Skeleton_OfInstance(instance);
    // An instance whose skeleton uses other data is left alone and gets the temporary one below.
    if (own && own->Uses(data)) {
        // Held until the return, so it covers both the update and the drawing.
        SkeletonBusy busy(own);
        own->UseAnimation(animation);
        own->UseSkin(skin);
        own->Update(at, nullptr);
        own->Draw(colour, alpha);
        return;
    }
    // Lives for this call only, so the animation and skin chosen here leave no trace on the
    // instance. They are set before Update, which poses with them.
    CSkeletonInstance temporary(data);
    temporary.UseAnimation(animation);
    temporary.UseSkin(skin);
    temporary.Update(at, nullptr);
    temporary.Draw(colour, alpha);
}

void Skeleton_DrawAtTime(const std::shared_ptr<SkSkeletonData>& data, const char* animation,
                         const char* skin, uint32_t colour, float seconds,
                         const SkeletonPlacement& at, float alpha) {
    if (!data) return;
    CSkeletonInstance temporary(data);
    temporary.UseAnimation(animation);
    temporary.UseSkin(skin);
    SkeletonPlacement timed = at;
    // The frame depends on the animation, so it is asked for after UseAnimation. It replaces the
    // one in at, which is copied because it is const.
    timed.frame = temporary.FrameAtTime(seconds);
    temporary.Update(timed, nullptr);
    temporary.Draw(colour, alpha);
}

void Skeleton_DrawCopy(const CSkeletonInstance& source, const char* animation, const char* skin,
                       uint32_t colour, const SkeletonPlacement& at, float alpha) {
    // Animation, skin and placement are changed on the copy, not on source.
    CSkeletonInstance copy(source);
    copy.UseAnimation(animation);
    copy.UseSkin(skin);
    copy.Update(at, nullptr);
    // Comes after UseSkin and Update so that source's attachments are the ones in the slots when
    // Draw reads them.
    copy.TakeSlotAttachments(source, true);
    copy.Draw(colour, alpha);
}

// Needs no skin or alpha, as only the bounds are drawn. Update has to come first to place them for
// at.
void Skeleton_DrawBoundsAt(const std::shared_ptr<SkSkeletonData>& data, const char* animation,
                           const SkeletonPlacement& at, uint32_t colour) {
    if (!data) return;
    CSkeletonInstance temporary(data);
    temporary.UseAnimation(animation);
    temporary.Update(at, nullptr);
    temporary.DrawCollision(&colour);
}
