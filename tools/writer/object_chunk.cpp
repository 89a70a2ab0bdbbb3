// Object definitions chunk (layout in object_chunk.h).
#include "tools/writer/object_chunk.h"

#include <algorithm>

namespace vtwriter {

namespace {

constexpr int kActionWords = 9;  // the code index is word 8 (byte 32)

void WritePhysics(Context& c, const PhysicsDesc& p) {
    ByteSink& s = c.out;
    s.Bool32(p.uses);
    s.Bool32(p.sensor);
    s.I32(p.shape);
    s.F32(p.density);
    s.F32(p.restitution);
    s.I32(p.group);
    s.F32(p.linearDamping);
    s.F32(p.angularDamping);
    // The count sits before the format 9 fields but the points come after them, so the points
    // start at entry offset 80 from format 9 and at 68 in formats 6 to 8.
    s.U32(static_cast<uint32_t>(p.points.size()));
    if (c.format.version >= 9) {
        s.F32(p.friction);
        s.Bool32(p.awake);
        s.Bool32(p.kinematic);
    }
    for (const auto& [x, y] : p.points) {
        s.F32(x);
        s.F32(y);
    }
}

void WriteEventTable(Context& c, const ObjectDesc& d, int index) {
    const std::string who = "object " + std::to_string(index);
    std::vector<std::vector<EventDesc>> byType(d.eventTypeCount);
    for (const EventDesc& e : d.events) {
        // Checked before byType is indexed: the default table of 15 takes types 0 to 14, and type
        // 15 aborts.
        if (e.type < 0 || e.type >= d.eventTypeCount) {
            WriterAbort(who + ": event type " + std::to_string(e.type) + " outside its table of " +
                        std::to_string(d.eventTypeCount));
        }
        byType[e.type].push_back(e);
    }
    for (auto& list : byType) {
        // A stable sort, so events that share a type and sub-type are both written and keep their
        // given order.
        std::stable_sort(list.begin(), list.end(), [](const EventDesc& a, const EventDesc& b) {
            return a.subType < b.subType;
        });
    }
    c.out.U32(static_cast<uint32_t>(d.eventTypeCount));
    // The offset table comes before the lists it points to, so each type gets a label now and the
    // second loop places it. A type without events still has its label placed, at an empty list.
    std::vector<Label> typeLabels;
    for (int t = 0; t < d.eventTypeCount; ++t) {
        typeLabels.push_back(c.out.NewLabel(who + " event type " + std::to_string(t)));
        c.out.Offset(typeLabels.back());
    }
    for (int t = 0; t < d.eventTypeCount; ++t) {
        // Align first: a label placed before the padding would point at the padding.
        c.out.Align(4);
        c.out.Place(typeLabels[t]);
        WriteDenseList(c, byType[t], "event", [&](const EventDesc& e, int) {
            c.out.I32(e.subType);
            WriteActionList(c, e.code);
        });
    }
}

}  // namespace

void WriteActionList(Context& c, int32_t code) {
    Label action = c.out.NewLabel("action record");
    c.out.U32(1);
    c.out.Offset(action);
    c.out.Align(4);
    c.out.Place(action);
    // Eight zero words, 32 bytes, put the code index at byte 32.
    c.out.Zeros(4 * (kActionWords - 1));
    c.out.I32(code);
}

void WriteObjects(Context& c, const std::vector<std::optional<ObjectDesc>>& objects) {
    WriteList(c, objects, "object", [&](const ObjectDesc& d, int index) {
        ByteSink& s = c.out;
        c.StrRef(d.name);
        s.I32(d.sprite);
        s.Bool32(d.visible);
        s.Bool32(d.solid);
        s.I32(d.depth);
        s.Bool32(d.persistent);
        s.I32(d.parent);
        s.I32(d.mask);
        // Below format 6 the event table follows the mask directly, at offset 32.
        if (c.format.version >= 6) WritePhysics(c, d.physics);
        WriteEventTable(c, d, index);
    });
}

Chunk ObjectsChunk(std::vector<std::optional<ObjectDesc>> objects) {
    return Chunk{"OBJT", [objects = std::move(objects)](Context& c) { WriteObjects(c, objects); }};
}

}  // namespace vtwriter
