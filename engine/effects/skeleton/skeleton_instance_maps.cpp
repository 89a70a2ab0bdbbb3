// A skeleton instance's skins and slot attachments, attachments made from
// sprites, the bone maps and the bounds reports.
#include <cmath>

#include "engine/data/sprite.h"
#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/value_conversions.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"

namespace {

// The bone values a map may carry, in the order the maps list them.
enum BoneField { kLength, kX, kY, kAngle, kXScale, kYScale, kFieldCount };
constexpr const char* kFieldNames[kFieldCount] = {"length", "x", "y", "angle", "xscale", "yscale"};

void AddReal(CDS_Map* map, const char* key, double value) {
    DsMapAddKeyValue(map, key, nullptr, value);
}

// Reads each field the map holds into values; absent fields keep theirs.
void ReadFields(CDS_Map* map, BoneField first, float* values) {
    for (int f = first; f < kFieldCount; ++f) {
        const RValue key = RValue::Text(kFieldNames[f]);
        if (const RValue* value = map->FindValue(&key))
            values[f] = static_cast<float>(ValueToReal(value));
    }
}

}  // namespace

// [skins and attachments] -------------------------------------------------

void CSkeletonInstance::SetSkin(const char* name) {
    if (!m_skeleton) return;
    const SkSkin* skin = name ? m_data->FindSkin(name) : m_data->defaultSkin;
    if (skin) m_skeleton->SetSkin(skin);
    m_skeleton->SetSlotsToSetupPose();
    m_dirty = true;
}

std::string CSkeletonInstance::GetSkin() const {
    const SkSkin* skin = m_skeleton ? m_skeleton->Skin() : nullptr;
    return skin ? skin->name : "";
}

void CSkeletonInstance::SetAttachment(const char* slotName, const char* name, bool createdOnly) {
    if (!m_skeleton || !slotName) return;
    const int32_t slot = m_data->FindSlot(slotName);
    if (slot < 0) return;
    SkSlot& s = m_skeleton->slots[static_cast<size_t>(slot)];
    m_dirty = true;
    if (!name) {
        s.attachment = nullptr;
        return;
    }
    const std::string wanted = name;
    if (!createdOnly) {
        const SkSkin* current = m_skeleton->Skin();
        const SkAttachment* found = current ? current->Find(slot, wanted) : nullptr;
        for (size_t i = 0; !found && i < m_data->skins.size(); ++i) {
            if (m_data->skins[i].get() != current) found = m_data->skins[i]->Find(slot, wanted);
        }
        if (found) {
            s.attachment = found;
            return;
        }
    }
    for (const auto& a : m_created) {
        if (a->name == wanted) {
            s.attachment = a.get();
            return;
        }
    }
}

std::string CSkeletonInstance::GetAttachment(const char* slotName) const {
    if (!m_skeleton || !slotName) return "";
    const int32_t slot = m_data->FindSlot(slotName);
    if (slot < 0) return "";
    const SkAttachment* a = m_skeleton->slots[static_cast<size_t>(slot)].attachment;
    return a ? a->name : "";
}

bool CSkeletonInstance::FindAttachment(const char* slotName, const char* name) const {
    if (!m_skeleton || !slotName || !name) return false;
    const int32_t slot = m_data->FindSlot(slotName);
    if (slot < 0) return false;
    for (const auto& skin : m_data->skins)
        if (skin->Find(slot, name)) return true;
    for (const auto& a : m_created)
        if (a->name == name) return true;
    return false;
}

void CSkeletonInstance::TakeSlotAttachments(const CSkeletonInstance& source, bool createdOnly) {
    if (!m_skeleton || !source.m_skeleton || source.m_data != m_data) return;
    for (size_t i = 0; i < source.m_skeleton->slots.size(); ++i) {
        const SkAttachment* a = source.m_skeleton->slots[i].attachment;
        if (a) SetAttachment(m_data->slots[i].name.c_str(), a->name.c_str(), createdOnly);
    }
}

bool CSkeletonInstance::CreateAttachmentFromSprite(const char* name, const CSprite* sprite,
                                                   int32_t frame, float x, float y,
                                                   float xscale, float yscale, float rotation) {
    const ZKTPageEntry* e = sprite && sprite->m_kind == SPRITE_KIND_BITMAP &&
                                    sprite->HasPageEntries()
                                ? sprite->GetFramePageEntry(frame)
                                : nullptr;
    if (!e) {
        ReleaseConsole.Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                              sprite && sprite->m_pName ? sprite->m_pName : "<undefined>");
        return false;
    }
    if (!m_skeleton || !name) return false;
    const int32_t texture = e->texturePage;
    const TextureTableEntry* t = GR_Texture_Entry(texture);
    SkAtlas atlas;
    atlas.pages.push_back({sprite->m_pName ? sprite->m_pName : "", t ? t->width : 0,
                           t ? t->height : 0, texture, t ? t->texelWidth : 0,
                           t ? t->texelHeight : 0});
    SkAtlasRegion region;
    region.name = name;
    SkRegion& r = region.region;
    r.texture = texture;
    r.x = e->x, r.y = e->y, r.width = e->width, r.height = e->height;
    r.originalWidth = static_cast<float>(e->width), r.originalHeight = static_cast<float>(e->height);
    const float tw = t ? t->texelWidth : 0, th = t ? t->texelHeight : 0;
    r.u = static_cast<float>(e->x) * tw, r.v = static_cast<float>(e->y) * th;
    r.u2 = static_cast<float>(e->x + e->width) * tw, r.v2 = static_cast<float>(e->y + e->height) * th;
    atlas.regions.push_back(region);

    auto a = std::make_unique<SkAttachment>();
    a->kind = SkAttachmentKind::Region;
    a->name = a->path = name;
    a->region = r;
    a->width = static_cast<float>(e->width), a->height = static_cast<float>(e->height);
    a->x = x - static_cast<float>(e->xOffset), a->y = y - static_cast<float>(e->yOffset);
    a->scaleX = xscale, a->scaleY = yscale, a->rotation = rotation;
    SkRegionAttachment_UpdateOffsets(*a);
    m_created.push_back(std::move(a));
    m_createdAtlases.push_back(std::move(atlas));
    return true;
}

// [bone maps] -----------------------------------------------------------------

bool CSkeletonInstance::GetBoneData(const char* bone, int32_t handle) const {
    DsLock lock;
    const int32_t b = m_data && bone ? m_data->FindBone(bone) : -1;
    CDS_Map* map = Ds.maps.Get(handle);
    if (b < 0 || !map) return false;
    const SkBoneData& d = m_data->bones[static_cast<size_t>(b)];
    map->Clear();
    const float values[kFieldCount] = {d.length, d.x, d.y, d.rotation, d.scaleX, d.scaleY};
    for (int f = 0; f < kFieldCount; ++f) AddReal(map, kFieldNames[f], values[f]);
    // The root has no parent to name.
    if (d.parent >= 0)
        DsMapAddKeyValue(map, "parent", m_data->bones[static_cast<size_t>(d.parent)].name.c_str(),
                         0);
    return true;
}

bool CSkeletonInstance::SetBoneData(const char* bone, int32_t handle) {
    DsLock lock;
    const int32_t b = m_data && bone ? m_data->FindBone(bone) : -1;
    CDS_Map* map = Ds.maps.Get(handle);
    if (b < 0 || !map) return false;
    SkBoneData& d = m_data->bones[static_cast<size_t>(b)];
    float values[kFieldCount] = {d.length, d.x, d.y, d.rotation, d.scaleX, d.scaleY};
    ReadFields(map, kLength, values);
    d.length = values[kLength], d.x = values[kX], d.y = values[kY];
    d.rotation = values[kAngle], d.scaleX = values[kXScale], d.scaleY = values[kYScale];
    m_dirty = true;
    return true;
}

bool CSkeletonInstance::GetBoneState(const char* bone, int32_t handle) const {
    DsLock lock;
    const int32_t b = m_skeleton && bone ? m_data->FindBone(bone) : -1;
    CDS_Map* map = Ds.maps.Get(handle);
    if (b < 0 || !map) return false;
    const SkBone& s = m_skeleton->bones[static_cast<size_t>(b)];
    map->Clear();
    const struct {
        const char* key;
        double value;
    } reals[] = {
        {"x", s.x},
        {"y", s.y},
        {"angle", s.rotation},
        {"xscale", s.scaleX},
        {"yscale", s.scaleY},
        // In the room's pixels, angles counter-clockwise as image_angle's.
        {"worldX", m_skeleton->x + s.worldX},
        {"worldY", m_skeleton->y - s.worldY},
        {"worldAngleX", s.WorldRotationX()},
        {"worldAngleY", s.WorldRotationY()},
        {"worldScaleX", s.WorldScaleX()},
        {"worldScaleY", s.WorldScaleY()},
        {"appliedAngle", s.rotation},
        {"worldSignX", s.signX},
        {"worldSignY", s.signY},
    };
    for (const auto& r : reals) AddReal(map, r.key, r.value);
    if (s.parent >= 0)
        DsMapAddKeyValue(map, "parent", m_data->bones[static_cast<size_t>(s.parent)].name.c_str(),
                         0);
    return true;
}

bool CSkeletonInstance::SetBoneState(const char* bone, int32_t handle) {
    DsLock lock;
    const int32_t b = m_skeleton && bone ? m_data->FindBone(bone) : -1;
    CDS_Map* map = Ds.maps.Get(handle);
    if (b < 0 || !map) return false;
    SkBone& s = m_skeleton->bones[static_cast<size_t>(b)];
    float values[kFieldCount] = {0, s.x, s.y, s.rotation, s.scaleX, s.scaleY};
    ReadFields(map, kX, values);
    s.x = values[kX], s.y = values[kY], s.rotation = values[kAngle];
    s.scaleX = values[kXScale], s.scaleY = values[kYScale];
    return true;
}

// [bounds] -------------------------------------------------------------------

bool CSkeletonInstance::GetMinMax(float* minX, float* minY, float* maxX, float* maxY) {
    if (!m_skeleton) return false;
    RefreshBounds();
    if (m_bounds.Count() == 0) return false;
    *minX = m_bounds.minX, *minY = m_bounds.minY, *maxX = m_bounds.maxX, *maxY = m_bounds.maxY;
    return true;
}

int32_t CSkeletonInstance::GetNumBounds() {
    if (!m_skeleton) return 0;
    RefreshBounds();
    return m_bounds.Count();
}

bool CSkeletonInstance::GetBounds(int32_t index, SkeletonBoundsInfo* out) const {
    if (!m_skeleton || index < 0 || index >= m_bounds.Count()) return false;
    const SkPolygon& p = m_bounds.Polygon(index);
    out->name = p.name ? *p.name : "";
    out->points = p.points;
    return true;
}
