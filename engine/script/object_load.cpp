// Object definitions from the "OBJT" chunk. Entry words (byte offsets):
//   0 name (string offset); 4 sprite; 8 visible; 12 solid; 16 depth;
//   20 persistent; 24 parent; 28 mask;
//   format >= 6: 32 uses physics; 36 sensor; 40 shape; 44 density (f32);
//     48 restitution (f32); 52 group; 56 linear damping (f32); 60 angular
//     damping (f32); 64 point count p; format >= 9: 68 friction (f32);
//     72 awake; 76 kinematic; then p (x, y) f32 pairs (at 68 before 9);
//   then the event table: type count t (at most 15) and t offsets, one per
//   type; each leads to {event count, event record offsets}; an event
//   record is {sub-type, action list}.
#include <cstdlib>
#include <cstring>

#include "engine/runtime/data_view.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/object.h"

namespace {

constexpr int32_t kPhysicsFormat = 6;
constexpr int32_t kPhysicsExtrasFormat = 9;
constexpr uint32_t kSpriteMarkerBit = 0x80000000u;
// Covers bits 28 to 30. A sprite value with one of them set, such as -1 (0xFFFFFFFF), is not
// treated as a marked index and keeps its top bit.
constexpr uint32_t kSpriteMarkerGuard = 0x70000000u;

// The marker bits of the loaded sprite words ORed together: 0 until one entry carries the bit,
// then 0x80000000, since loading does not clear it.
uint32_t g_spriteMarkerWord = 0;

// Fills p and gives in after the offset of the event table, which starts right behind the points.
// With 4 points that is entry + 80 + 32 = entry + 112 from format 9 on, and entry + 68 + 32 =
// entry + 100 before.
bool ReadPhysics(CDataView& view, size_t entry, int32_t formatVersion, CObjectPhysics& p,
                 size_t* after) {
    p.uses = view.I32(entry + 32, "object uses physics") != 0;
    p.sensor = view.I32(entry + 36, "object sensor") != 0;
    p.shape = view.I32(entry + 40, "object shape");
    p.density = view.F32(entry + 44, "object density");
    p.restitution = view.F32(entry + 48, "object restitution");
    p.group = view.I32(entry + 52, "object group");
    p.linearDamping = view.F32(entry + 56, "object linear damping");
    p.angularDamping = view.F32(entry + 60, "object angular damping");
    const int32_t points = view.I32(entry + 64, "object shape point count");
    size_t pointList = entry + 68;
    if (formatVersion >= kPhysicsExtrasFormat) {
        p.friction = view.F32(entry + 68, "object friction");
        p.awake = view.I32(entry + 72, "object awake") != 0;
        p.kinematic = view.I32(entry + 76, "object kinematic") != 0;
        pointList = entry + 80;
    } else {
        // Older entries do not store these three, so they get fixed values; otherwise p would keep
        // what it held before.
        p.friction = 0.2f;
        p.awake = true;
        p.kinematic = false;
    }
    // The count comes from the data, so the list is checked before the count sizes the allocation
    // and the loop.
    if (!view.CheckList(pointList, points, 8, "object shape points")) return false;
    // The old points are freed and the pointer nulled first, so a count of zero ends with null and
    // pointCount 0.
    std::free(p.points);
    p.points = nullptr;
    p.pointCount = points;
    if (points > 0) {
        p.points =
            static_cast<float*>(std::malloc(sizeof(float) * 2 * static_cast<size_t>(points)));
        for (int32_t k = 0; k < 2 * points; ++k) {
            p.points[k] = view.F32(pointList + 4 * static_cast<size_t>(k), "object shape point");
        }
    }
    *after = pointList + 8 * static_cast<size_t>(points);
    return !view.Failed();
}

// Follows the offsets from type to event list to event record; the event itself then loads the
// action list 4 bytes into the record. On failure the events made so far stay in the definition,
// which Object_Load deletes.
bool ReadEvents(CDataView& view, CObject& definition, size_t table) {
    const int32_t types = view.I32(table, "object event type count");
    if (view.Failed()) return false;
    if (types < 0 || types > EVENT_TYPE_COUNT) {
        return view.Fail("object event type count", "%d event types (at most %d)", types,
                         EVENT_TYPE_COUNT);
    }
    if (!view.CheckList(table + 4, types, 4, "object event types")) return false;
    for (int32_t type = 0; type < types; ++type) {
        const size_t list = view.U32(table + 4 + 4 * static_cast<size_t>(type), "event list");
        if (view.Failed()) return false;
        if (list == 0) continue;
        const int32_t count = view.I32(list, "event count");
        if (!view.CheckList(list + 4, count, 4, "event offsets")) return false;
        for (int32_t k = 0; k < count; ++k) {
            const size_t record = view.U32(list + 4 + 4 * static_cast<size_t>(k), "event");
            const int32_t subtype = view.I32(record, "event sub-type");
            // One test covers both reads above. It comes before the range check so that a failed
            // read is not reported as a bad sub-type.
            if (view.Failed()) return false;
            if (subtype < 0 || subtype >= OBJECT_SUBTYPE_LIMIT) {
                return view.Fail("event sub-type", "sub-type %d of event type %d (0 to %d)",
                                 subtype, type, OBJECT_SUBTYPE_LIMIT - 1);
            }
            CEvent* event = definition.GetOrCreateEvent(type, subtype);
            if (!event->LoadFromChunk(view, record + 4)) return false;
        }
    }
    return true;
}

}  // namespace

bool CObject::LoadFromChunk(CDataView& view, size_t entry, int32_t formatVersion) {
    Clear();
    const char* name = view.String(view.U32(entry, "object name"), "object name");
    uint32_t sprite = view.U32(entry + 4, "object sprite");
    const bool visible = view.I32(entry + 8, "object visible") != 0;
    const bool solid = view.I32(entry + 12, "object solid") != 0;
    const int32_t depth = view.I32(entry + 16, "object depth");
    const bool persistent = view.I32(entry + 20, "object persistent") != 0;
    const int32_t parent = view.I32(entry + 24, "object parent");
    const int32_t mask = view.I32(entry + 28, "object mask");
    // The fixed fields go to locals first, so a failed read returns before any of them is stored.
    if (view.Failed()) return false;

    SetName(name);
    // 0x80000005 becomes sprite 5 and its top bit goes into g_spriteMarkerWord; 0xFFFFFFFF does
    // not pass the guard test and ends as -1 in the signed index.
    if ((sprite & kSpriteMarkerGuard) == 0) {
        g_spriteMarkerWord |= sprite & kSpriteMarkerBit;
        sprite &= ~kSpriteMarkerBit;
    }
    m_SpriteIndex = static_cast<int32_t>(sprite);
    m_Flags = (m_Flags & ~OBJECT_DEF_VISIBLE) | (visible ? OBJECT_DEF_VISIBLE : 0) |
              (solid ? OBJECT_DEF_SOLID : 0) | (persistent ? OBJECT_DEF_PERSISTENT : 0);
    m_Depth = depth;
    m_ParentIndex = parent;
    Object_HandlersChanged();
    m_MaskIndex = mask;

    // Before format 6 the event table follows the mask directly; ReadPhysics moves table past its
    // own fields.
    size_t table = entry + 32;
    if (formatVersion >= kPhysicsFormat &&
        !ReadPhysics(view, entry, formatVersion, m_Physics, &table)) {
        return false;
    }
    return ReadEvents(view, *this, table);
}

bool Object_Load(CDataView& view, int32_t formatVersion) {
    Object_InitRegistry();
    const size_t body = view.ChunkBegin();
    const int32_t count = view.I32(body, "object count");
    if (view.Failed()) return false;
    if (count > OBJECT_INDEX_LIMIT) {
        return view.Fail("object count", "%d objects (at most %d)", count, OBJECT_INDEX_LIMIT);
    }
    if (!view.CheckList(body + 4, count, 4, "object offsets")) return false;
    for (int32_t i = 0; i < count; ++i) {
        const size_t entry = view.U32(body + 4 + 4 * static_cast<size_t>(i), "object offset");
        if (view.Failed()) break;
        // An empty slot still uses up its number: later objects keep the index given by their
        // place in the list.
        if (entry == 0) continue;
        auto* definition = new CObject(i);
        if (!definition->LoadFromChunk(view, entry, formatVersion)) {
            // The definition is not registered yet, so it has to be deleted here; those registered
            // earlier are left to the registry reset at the end.
            delete definition;
            break;
        }
        Object_Register(definition, count);
    }
    if (!view.Failed()) {
        Object_Register(nullptr, count);
        // A parent may have a higher index than its child, so the search waits until the whole
        // list is registered. It comes before Object_ResolveParents so that a cycle fails the load
        // instead of being resolved.
        const int32_t cycle = Object_FindParentCycle();
        if (cycle >= 0) {
            const char* name = Object_GetName(cycle);
            view.Fail("object parent", "object %d (%s) is its own ancestor", cycle,
                      name ? name : "");
        } else {
            Object_ResolveParents();
        }
    }
    // A bad entry and a parent cycle both end here: the registry is reset, so no partly loaded set
    // of objects remains.
    if (view.Failed()) {
        Object_InitRegistry();
        return false;
    }
    return true;
}

uint32_t Object_SpriteMarkerWord() {
    return g_spriteMarkerWord;
}
