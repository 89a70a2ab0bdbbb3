// Bone world transforms with their inheritance rules, the setup pose, skins
// and the room positions of attachments.
#include "engine/effects/skeleton/skeleton_pose.h"

#include <cmath>

namespace {

constexpr float kRadians = 0.017453292519943295f;
constexpr float kDegrees = 57.29577951308232f;
// Axis lengths below this count as a collapsed axis, which has no direction
// to keep.
constexpr float kTinyScale = 1e-5f;

// Row by row: (a, c) is where the x axis goes and (b, d) where the y axis goes.
struct Matrix {
    float a, b, c, d;
};

// The parent is on the left, so a point goes through l first and then p.
Matrix Multiply(const Matrix& p, const Matrix& l) {
    return {p.a * l.a + p.b * l.c, p.a * l.b + p.b * l.d, p.c * l.a + p.d * l.c,
            p.c * l.b + p.d * l.d};
}

// Each axis gets its own angle, which is how shear tilts one without the other. With rotation 90,
// scaleX 2, scaleY 1 and no shear, the x axis becomes (0, 2) and the y axis (-1, 0).
Matrix Local(const SkBone& bone) {
    const float rx = (bone.rotation + bone.shearX) * kRadians;
    const float ry = (bone.rotation + 90 + bone.shearY) * kRadians;
    return {std::cos(rx) * bone.scaleX, std::cos(ry) * bone.scaleY, std::sin(rx) * bone.scaleX,
            std::sin(ry) * bone.scaleY};
}

// Zero counts as positive, so a sign product never becomes 0.
float Sign(float v) {
    return v < 0 ? -1.0f : 1.0f;
}

}  // namespace

float SkBone::WorldRotationX() const {
    return std::atan2(c, a) * kDegrees;
}
float SkBone::WorldRotationY() const {
    return std::atan2(d, b) * kDegrees;
}
float SkBone::WorldScaleX() const {
    return std::sqrt(a * a + c * c);
}
float SkBone::WorldScaleY() const {
    return std::sqrt(b * b + d * d);
}

// The data must not be null. Both arrays are sized and linked before the setup calls, which index
// them in step with the data. World transforms stay at their initial values until
// UpdateWorldTransform runs.
SkSkeleton::SkSkeleton(std::shared_ptr<SkSkeletonData> data) : m_data(std::move(data)) {
    bones.resize(m_data->bones.size());
    for (size_t i = 0; i < bones.size(); ++i) bones[i].parent = m_data->bones[i].parent;
    slots.resize(m_data->slots.size());
    for (size_t i = 0; i < slots.size(); ++i) slots[i].bone = m_data->slots[i].bone;
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

// Changes the local pose only; the world values keep the old pose until the next
// UpdateWorldTransform.
void SkSkeleton::SetBonesToSetupPose() {
    for (size_t i = 0; i < bones.size(); ++i) {
        const SkBoneData& d = m_data->bones[i];
        SkBone& b = bones[i];
        b.x = d.x, b.y = d.y, b.rotation = d.rotation;
        b.scaleX = d.scaleX, b.scaleY = d.scaleY, b.shearX = d.shearX, b.shearY = d.shearY;
    }
}

void SkSkeleton::SetSlotsToSetupPose() {
    drawOrder.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        const SkSlotData& d = m_data->slots[i];
        drawOrder[i] = static_cast<int32_t>(i);
        slots[i].colour = d.colour;
        // The lookup goes through the current skin, so a skin has to be set before this call to
        // take effect here.
        slots[i].attachment =
            d.attachment.empty() ? nullptr : GetAttachment(static_cast<int32_t>(i), d.attachment);
    }
}

const SkAttachment* SkSkeleton::GetAttachment(int32_t slot, const std::string& name) const {
    if (m_skin) {
        if (const SkAttachment* a = m_skin->Find(slot, name)) return a;
    }
    const SkSkin* fallback = m_data->defaultSkin;
    // When the default skin is also the current one it has already been searched.
    return fallback && fallback != m_skin ? fallback->Find(slot, name) : nullptr;
}

// Goes through the bones once in index order, building each world matrix from the local pose and
// the parent's finished world matrix. Run it after changing the pose or a flip and before asking
// for vertices.
void SkSkeleton::UpdateWorldTransform() {
    const float fx = flipX ? -1.0f : 1.0f, fy = flipY ? -1.0f : 1.0f;
    for (size_t i = 0; i < bones.size(); ++i) {
        SkBone& bone = bones[i];
        const SkInherit inherit = m_data->bones[i].inherit;
        const Matrix l = Local(bone);
        Matrix w = l;
        if (bone.parent < 0) {
            // The flips enter at the root, fx on the x row and fy on the y row, and children
            // receive them through the parent's matrix.
            w = {l.a * fx, l.b * fx, l.c * fy, l.d * fy};
            bone.worldX = bone.x * fx;
            bone.worldY = bone.y * fy;
            bone.signX = fx * Sign(bone.scaleX);
            bone.signY = fy * Sign(bone.scaleY);
        } else {
            // Parents come first, so theirs is already this frame's.
            const SkBone& p = bones[static_cast<size_t>(bone.parent)];
            // The position follows the parent's full matrix whatever the inherit mode; the modes
            // below affect only a, b, c and d.
            bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
            bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
            const Matrix pm{p.a, p.b, p.c, p.d};
            const float psx = p.WorldScaleX(), psy = p.WorldScaleY();
            // Factors that bring each parent axis to length 1. A collapsed axis keeps factor 1,
            // which avoids dividing by zero.
            const float nx = psx > kTinyScale ? 1 / psx : 1.0f, ny = psy > kTinyScale ? 1 / psy : 1.0f;
            bool reflects = true;
            switch (inherit) {
            case SkInherit::Normal:
                w = Multiply(pm, l);
                break;
            case SkInherit::OnlyTranslation:
                // The parent's matrix, which carries the flips, is left out here, so they are
                // applied directly.
                w = {l.a * fx, l.b * fx, l.c * fy, l.d * fy};
                reflects = false;
                break;
            case SkInherit::NoRotationOrReflection:
                // Only the lengths of the parent's axes are used, as a scale along the skeleton's
                // own x and y.
                w = {l.a * psx * fx, l.b * psx * fx, l.c * psy * fy, l.d * psy * fy};
                reflects = false;
                break;
            case SkInherit::NoScale:
                // Dividing each column by its length removes the scale but keeps the direction,
                // and so any mirroring.
                w = Multiply({p.a * nx, p.b * ny, p.c * nx, p.d * ny}, l);
                break;
            case SkInherit::NoScaleOrReflection: {
                // A pure rotation is rebuilt from the parent's x axis alone, so its scale, shear
                // and mirrored y axis drop out.
                const float t = std::atan2(p.c, p.a);
                w = Multiply({std::cos(t), -std::sin(t), std::sin(t), std::cos(t)}, l);
                reflects = false;
                break;
            }
            }
            // The parent's sign already includes the flip, so fx is used only when the parent's is
            // not taken. Under a root with sign -1, a Normal child with scaleX -1 gets +1.
            bone.signX = (reflects ? p.signX : fx) * Sign(bone.scaleX);
            bone.signY = (reflects ? p.signY : fy) * Sign(bone.scaleY);
        }
        bone.a = w.a, bone.b = w.b, bone.c = w.c, bone.d = w.d;
    }
}

// With an unrotated, unscaled bone at (100, 20) and the skeleton at (200, 300), the offset (10, 5)
// lands at (310, 275). World transforms must be up to date.
void SkSkeleton::RegionVertices(const SkSlot& slot, const SkAttachment& a, float* out) const {
    const SkBone& b = bones[static_cast<size_t>(slot.bone)];
    for (int i = 0; i < 8; i += 2) {
        const float ox = a.offsets[i], oy = a.offsets[i + 1];
        out[i] = x + b.a * ox + b.b * oy + b.worldX;
        out[i + 1] = y - (b.c * ox + b.d * oy + b.worldY);
    }
}

void SkSkeleton::VertexPositions(const SkSlot& slot, const SkAttachment& a, float* out) const {
    if (!a.Weighted()) {
        const SkBone& b = bones[static_cast<size_t>(slot.bone)];
        for (int32_t i = 0; i < a.vertexCount; ++i) {
            const float vx = a.vertices[2 * static_cast<size_t>(i)];
            const float vy = a.vertices[2 * static_cast<size_t>(i) + 1];
            out[2 * i] = x + b.a * vx + b.b * vy + b.worldX;
            out[2 * i + 1] = y - (b.c * vx + b.d * vy + b.worldY);
        }
        return;
    }
    // Each vertex is the weighted sum of its bones' placements.
    size_t bi = 0, vi = 0;
    // bones holds a count and then that many bone indices per vertex, while vertices holds x, y
    // and weight for each of them. For bones 2, 0, 3, 1, 4 the first vertex uses bones 0 and 3 and
    // takes six floats, the second uses bone 4 and takes three. bi and vi run on across vertices
    // and are never reset.
    for (int32_t i = 0; i < a.vertexCount; ++i) {
        const int32_t n = a.bones[bi++];
        float wx = 0, wy = 0;
        for (int32_t k = 0; k < n; ++k, vi += 3) {
            const SkBone& b = bones[static_cast<size_t>(a.bones[bi++])];
            const float vx = a.vertices[vi], vy = a.vertices[vi + 1], weight = a.vertices[vi + 2];
            // The weights are used as given, so they need to add up to 1 for the vertex to keep
            // its place.
            wx += (b.a * vx + b.b * vy + b.worldX) * weight;
            wy += (b.c * vx + b.d * vy + b.worldY) * weight;
        }
        out[2 * i] = x + wx;
        out[2 * i + 1] = y - wy;
    }
}
