// Look-ups of the shared skeleton data, the easing of timeline keys and the
// geometry attachments derive from their region.
#include "engine/effects/skeleton/skeleton_data.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kRadians = 0.017453292519943295f;
// Bisection steps that find a bezier curve's parameter for a time fraction:
// 2^-20 is far below what a frame can show.
constexpr int kBezierSteps = 20;

float BezierAt(float a, float b, float s) {
    const float r = 1 - s;
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
}

}  // namespace

float SkCurve::Apply(float t) const {
    if (kind == Stepped) return 0;
    if (kind == Linear || t <= 0 || t >= 1) return std::clamp(t, 0.0f, 1.0f);
    // x(s) rises from 0 to 1 because the control times lie in [0, 1] (the
    // reader clamps them), so bisection finds the one s with x(s) = t.
    float lo = 0, hi = 1;
    for (int i = 0; i < kBezierSteps; ++i) {
        const float mid = (lo + hi) * 0.5f;
        (BezierAt(cx1, cx2, mid) < t ? lo : hi) = mid;
    }
    return BezierAt(cy1, cy2, (lo + hi) * 0.5f);
}

int32_t SkTimeline::Width() const {
    switch (kind) {
    case SkTimelineKind::Rotate:
        return 1;
    case SkTimelineKind::Translate:
    case SkTimelineKind::Scale:
    case SkTimelineKind::Shear:
        return 2;
    case SkTimelineKind::Colour:
        return 4;
    default:
        return 0;
    }
}

int32_t SkTimeline::KeyAt(float t) const {
    return static_cast<int32_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) -
           1;
}

void SkRegionAttachment_UpdateOffsets(SkAttachment& a) {
    const SkRegion& r = a.region;
    // The stored image may be the original less its transparent border: its
    // rectangle is placed where it sat in the original.
    const float ow = r.originalWidth > 0 ? r.originalWidth : static_cast<float>(r.width);
    const float oh = r.originalHeight > 0 ? r.originalHeight : static_cast<float>(r.height);
    const float kx = ow > 0 ? a.width / ow * a.scaleX : 0;
    const float ky = oh > 0 ? a.height / oh * a.scaleY : 0;
    const float left = -a.width / 2 * a.scaleX + r.offsetX * kx;
    const float bottom = -a.height / 2 * a.scaleY + r.offsetY * ky;
    const float right = left + static_cast<float>(r.width) * kx;
    const float top = bottom + static_cast<float>(r.height) * ky;
    const float c = std::cos(a.rotation * kRadians), s = std::sin(a.rotation * kRadians);
    const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
    for (int i = 0; i < 8; i += 2) {
        a.offsets[i] = corners[i] * c - corners[i + 1] * s + a.x;
        a.offsets[i + 1] = corners[i] * s + corners[i + 1] * c + a.y;
    }
    // Corners bottom-left, top-left, top-right, bottom-right of the image; a
    // rotated image was stored turned clockwise, so its top-left corner lies
    // at the stored rectangle's top-right.
    if (r.rotate) {
        const float uv[8] = {r.u, r.v, r.u2, r.v, r.u2, r.v2, r.u, r.v2};
        std::copy(uv, uv + 8, a.quadUVs);
    } else {
        const float uv[8] = {r.u, r.v2, r.u, r.v, r.u2, r.v, r.u2, r.v2};
        std::copy(uv, uv + 8, a.quadUVs);
    }
}

void SkMesh_UpdateUVs(SkAttachment& a) {
    const SkRegion& r = a.region;
    const float w = r.u2 - r.u, h = r.v2 - r.v;
    a.uvs.resize(a.regionUVs.size());
    for (size_t i = 0; i + 1 < a.regionUVs.size(); i += 2) {
        const float ru = a.regionUVs[i], rv = a.regionUVs[i + 1];
        if (r.rotate) {
            a.uvs[i] = r.u + (1 - rv) * w;
            a.uvs[i + 1] = r.v + ru * h;
        } else {
            a.uvs[i] = r.u + ru * w;
            a.uvs[i + 1] = r.v + rv * h;
        }
    }
}

const SkAttachment* SkSkin::Find(int32_t slot, const std::string& attachment) const {
    if (slot < 0 || static_cast<size_t>(slot) >= slots.size()) return nullptr;
    const auto& named = slots[static_cast<size_t>(slot)];
    const auto it = named.find(attachment);
    return it == named.end() ? nullptr : it->second.get();
}

SkAttachment* SkSkin::Add(int32_t slot, std::unique_ptr<SkAttachment> attachment) {
    if (slot < 0) return nullptr;
    if (static_cast<size_t>(slot) >= slots.size()) slots.resize(static_cast<size_t>(slot) + 1);
    auto& entry = slots[static_cast<size_t>(slot)][attachment->name];
    entry = std::move(attachment);
    return entry.get();
}

namespace {

const std::string& NameOf(const SkBoneData& d) {
    return d.name;
}
const std::string& NameOf(const SkSlotData& d) {
    return d.name;
}
template <typename T>
const std::string& NameOf(const std::unique_ptr<T>& p) {
    return p->name;
}

template <typename List>
int32_t IndexByName(const SkNameIndex& index, const List& list, const std::string& name) {
    return index.Find(list, name, [](const auto& entry) -> const std::string& {
        return NameOf(entry);
    });
}

template <typename T>
T* PointerByName(const SkNameIndex& index, const std::vector<std::unique_ptr<T>>& list,
                 const std::string& name) {
    const int32_t i = IndexByName(index, list, name);
    return i < 0 ? nullptr : list[static_cast<size_t>(i)].get();
}

}  // namespace

int32_t SkSkeletonData::FindBone(const std::string& name) const {
    return IndexByName(m_boneNames, bones, name);
}

int32_t SkSkeletonData::FindSlot(const std::string& name) const {
    return IndexByName(m_slotNames, slots, name);
}

SkSkin* SkSkeletonData::FindSkin(const std::string& name) const {
    return PointerByName(m_skinNames, skins, name);
}

const SkEventData* SkSkeletonData::FindEvent(const std::string& name) const {
    return PointerByName(m_eventNames, events, name);
}

const SkAnimation* SkSkeletonData::FindAnimation(const std::string& name) const {
    return PointerByName(m_animationNames, animations, name);
}
