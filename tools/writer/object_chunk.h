// Object definitions ("OBJT") and the action lists that events and timeline
// moments share.
//
// Object entry (words, offsets from the entry):
//   0 name (string); 4 sprite; 8 visible; 12 solid; 16 depth; 20 persistent;
//   24 parent; 28 mask sprite;
//   format >= 6: 32 uses physics; 36 sensor; 40 shape; 44 density f32;
//     48 restitution f32; 52 group; 56 linear damping f32; 60 angular damping
//     f32; 64 point count p; format >= 9: 68 friction f32; 72 awake;
//     76 kinematic; then p {x f32, y f32} points;
//   then the event table: type count t, t offsets (one per type 0 .. t-1).
// Each type's offset leads to {event count, event record offsets}; an event
// record is {sub-type, action count, action record offsets}. The action record
// is nine words: eight zero words and the code index at byte 32.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/writer/chunk_list.h"

namespace vtwriter {

constexpr int kEventTypeCount = 15;

struct EventDesc {
    int type = 0;
    int subType = 0;
    int32_t code = -1;
};

struct PhysicsDesc {
    bool uses = false;
    bool sensor = false;
    int32_t shape = 1;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;   // format >= 9
    bool awake = true;       // format >= 9
    bool kinematic = false;  // format >= 9
    std::vector<std::pair<float, float>> points;
};

struct ObjectDesc {
    std::string name;
    int32_t sprite = -1;
    bool visible = true;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    PhysicsDesc physics;
    std::vector<EventDesc> events;  // written per type, by ascending sub-type
    int eventTypeCount = kEventTypeCount;
};

// The action list {count 1, offset} followed by its action record carrying
// the code index. Returns nothing; writes at the current position.
void WriteActionList(Context& c, int32_t code);

void WriteObjects(Context& c, const std::vector<std::optional<ObjectDesc>>& objects);
Chunk ObjectsChunk(std::vector<std::optional<ObjectDesc>> objects);

}  // namespace vtwriter
