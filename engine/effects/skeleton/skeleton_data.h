// The skeletal kit's shared data: what a skeleton JSON document and its atlas
// describe, read once per skeleton sprite and shared by every skeleton posed
// from it. Nothing here changes after loading, except bone setup values that
// scripts may overwrite.
//
// Coordinates are y-up, as the documents are authored: x to the right, y up,
// angles in degrees counter-clockwise. The pose (skeleton_pose.h) turns them
// into the room's y-down pixels only when it places the skeleton.
//
// Indices are checked when the document is read: every bone's parent comes
// before it, every slot names a bone, every timeline names a bone or slot of
// the data, every weighted vertex names a bone and every triangle a vertex.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// How a bone takes its parent's world transform.
enum class SkInherit : uint8_t {
    Normal,                  // rotation, scale, shear and reflection
    OnlyTranslation,         // the parent's position only
    NoRotationOrReflection,  // the parent's axis scales, not its rotation
    NoScale,                 // the parent's rotation and reflection, not its scale
    NoScaleOrReflection,     // the parent's rotation only
};

struct SkColour {
    float r = 1, g = 1, b = 1, a = 1;
};

struct SkBoneData {
    std::string name;
    int32_t index = 0;
    int32_t parent = -1;  // always below index; -1 for the root
    float length = 0;
    float x = 0, y = 0, rotation = 0;
    float scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    SkInherit inherit = SkInherit::Normal;
};

struct SkSlotData {
    std::string name;
    int32_t index = 0;
    int32_t bone = 0;
    SkColour colour;
    std::string attachment;  // the setup attachment's name, "" for none
};

// A packed image on an atlas page: the page's texture handle and size, the
// image's rectangle there (pixels; rotated images occupy height x width),
// and where it sat in its untrimmed original (offset from the original's
// bottom-left corner, y up).
struct SkRegion {
    int32_t texture = -1;
    int32_t pageWidth = 1, pageHeight = 1;
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool rotate = false;  // stored turned 90 degrees clockwise
    float offsetX = 0, offsetY = 0;
    float originalWidth = 0, originalHeight = 0;
    // Texture coordinates of the stored rectangle's corners (0 at the page's
    // top-left).
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

enum class SkAttachmentKind : uint8_t { Region, Mesh, BoundingBox };

// One attachment of a skin. Region attachments are quads placed in their
// bone's space; meshes and bounding boxes are vertex lists, either in the
// slot bone's space (bones empty) or weighted over several bones: for each
// vertex, a bone count n, then n bone indices in bones, and n (x, y, weight)
// triples in vertices.
struct SkAttachment {
    SkAttachmentKind kind = SkAttachmentKind::Region;
    std::string name;
    std::string path;  // the region's name in the atlas
    SkColour colour;
    SkRegion region;

    // Region attachments.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    // The four corners in bone space (bottom-left, top-left, top-right,
    // bottom-right, x then y) and their texture coordinates.
    float offsets[8] = {};
    float quadUVs[8] = {};

    // Meshes and bounding boxes.
    std::vector<int32_t> bones;
    std::vector<float> vertices;
    int32_t vertexCount = 0;
    // Meshes: texture coordinates within the region (0..1) and on the page,
    // triangles as vertex indices.
    std::vector<float> regionUVs, uvs;
    std::vector<int32_t> triangles;
    int32_t hull = 0;

    bool Weighted() const { return !bones.empty(); }
};

// The region attachment's corners after a change of size, place or region.
void SkRegionAttachment_UpdateOffsets(SkAttachment& a);
// The mesh's page coordinates after a change of region.
void SkMesh_UpdateUVs(SkAttachment& a);

// Attachments by slot index, then by name.
struct SkSkin {
    std::string name;
    std::vector<std::unordered_map<std::string, std::unique_ptr<SkAttachment>>> slots;

    const SkAttachment* Find(int32_t slot, const std::string& attachment) const;
    SkAttachment* Add(int32_t slot, std::unique_ptr<SkAttachment> attachment);
};

struct SkEventData {
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    bool hasString = false;
};

// One event as a timeline keys it: the definition's values unless the key
// gives its own.
struct SkEvent {
    const SkEventData* data = nullptr;
    float time = 0;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    bool hasString = false;
};

// The shape of the change from one key to the next.
struct SkCurve {
    enum Kind : uint8_t { Linear, Stepped, Bezier } kind = Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    // The eased fraction for a fraction of the time between two keys.
    float Apply(float t) const;
};

enum class SkTimelineKind : uint8_t {
    Rotate,      // bone: angle added to the setup rotation
    Translate,   // bone: x, y added to the setup position
    Scale,       // bone: x, y multiplying the setup scales
    Shear,       // bone: x, y added to the setup shears
    Colour,      // slot: r, g, b, a
    Attachment,  // slot: an attachment name or none
    Event,       // the animation's events, by time
    DrawOrder,   // the slots' order, or the setup order
};

// Keys sorted by time. values holds Width() floats per key; curves the
// easing from each key to the next; names (attachment keys) one name per
// key, with hasName false for "none"; orders one slot order per key, empty
// for the setup order.
struct SkTimeline {
    SkTimelineKind kind = SkTimelineKind::Rotate;
    int32_t target = 0;  // bone or slot index
    std::vector<float> times;
    std::vector<float> values;
    std::vector<SkCurve> curves;
    std::vector<std::string> names;
    std::vector<uint8_t> hasName;
    std::vector<SkEvent> events;
    std::vector<std::vector<int32_t>> orders;

    int32_t Width() const;
    // The key at or before time t, -1 before the first.
    int32_t KeyAt(float t) const;
};

struct SkAnimation {
    std::string name;
    float duration = 0;
    std::vector<SkTimeline> timelines;
};

// Each name's first position in a list that only grows, indexed as the list
// grows (documents of 100,000 bones or regions look names up as often: a
// scan per look-up would make reading them quadratic). A list that shrank,
// or whose entry no longer carries the name found for it, is indexed afresh.
class SkNameIndex {
public:
    // The position of the first entry named so, or -1; nameOf(list[i]) is the
    // i-th entry's name.
    template <typename List, typename NameOf>
    int32_t Find(const List& list, const std::string& name, NameOf nameOf) const {
        if (m_indexed > list.size()) Reset();
        for (; m_indexed < list.size(); ++m_indexed)
            m_first.emplace(nameOf(list[m_indexed]), static_cast<int32_t>(m_indexed));
        const auto found = m_first.find(name);
        if (found == m_first.end()) return -1;
        if (nameOf(list[static_cast<size_t>(found->second)]) == name) return found->second;
        Reset();
        return Find(list, name, nameOf);
    }

private:
    void Reset() const {
        m_first.clear();
        m_indexed = 0;
    }
    mutable std::unordered_map<std::string, int32_t> m_first;
    mutable size_t m_indexed = 0;
};

struct SkSkeletonData {
    std::vector<SkBoneData> bones;
    std::vector<SkSlotData> slots;
    std::vector<std::unique_ptr<SkSkin>> skins;
    SkSkin* defaultSkin = nullptr;  // the skin named "default", if any
    std::vector<std::unique_ptr<SkEventData>> events;
    std::vector<std::unique_ptr<SkAnimation>> animations;
    float width = 0, height = 0;

    int32_t FindBone(const std::string& name) const;
    int32_t FindSlot(const std::string& name) const;
    SkSkin* FindSkin(const std::string& name) const;
    const SkEventData* FindEvent(const std::string& name) const;
    const SkAnimation* FindAnimation(const std::string& name) const;

private:
    SkNameIndex m_boneNames, m_slotNames, m_skinNames, m_eventNames, m_animationNames;
};
