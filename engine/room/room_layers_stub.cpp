// Layers (stand-in until layers are built in this folder). Each room's layers
// are kept in a record beside the room, dropped by Layer_DestroyAll.
#include "engine/room/room_layers_stub.h"

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/room/room.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"

namespace {

// Keeps a list of layers for each room in a map keyed by the room's address, and records an
// instance's membership only in the instance's own fields. A record appears on the first
// Layer_Create or dynamic-layer request, while Layer_FindById only looks and creates nothing. Room
// start, room end and depth changes all go through Layer_AddInstanceTo and Layer_RemoveInstance,
// which keep i_layer and i_onlayer in step.
struct RoomLayers {
    std::vector<std::unique_ptr<CLayer>> layers;
    int32_t nextDynamicId = 1000000;
};

// The map is allocated once and not deleted, so it stays usable during static destruction at exit.
std::unordered_map<const CRoom*, std::unique_ptr<RoomLayers>>& Records() {
    static auto* records = new std::unordered_map<const CRoom*, std::unique_ptr<RoomLayers>>();
    return *records;
}

RoomLayers* Record(CRoom* room) {
    if (!room) return nullptr;
    std::unique_ptr<RoomLayers>& record = Records()[room];
    if (!record) record = std::make_unique<RoomLayers>();
    return record.get();
}

}  // namespace

bool Layer_RuntimeOn() {
    return Header_IsSecondGeneration();
}

void Layer_UpdateInstanceElement(CRoom*, CInstance*) {}

CLayer* Layer_Create(CRoom* room, int32_t id, int32_t depth, bool dynamic) {
    RoomLayers* record = Record(room);
    if (!record) return nullptr;
    // Each layer has its own allocation, so returned pointers survive growth of the vector, until
    // Layer_DestroyAll erases the record.
    record->layers.push_back(std::make_unique<CLayer>());
    CLayer* layer = record->layers.back().get();
    layer->m_id = id;
    layer->m_depth = depth;
    layer->m_dynamic = dynamic;
    return layer;
}

void Layer_DestroyAll(CRoom* room) {
    Records().erase(room);
}

CLayer* Layer_FindById(CRoom* room, int32_t id) {
    if (!room) return nullptr;
    const auto found = Records().find(room);
    if (found == Records().end()) return nullptr;
    // Ids are not checked for duplicates on creation; the earliest layer with the id wins.
    for (const auto& layer : found->second->layers) {
        if (layer->m_id == id) return layer.get();
    }
    return nullptr;
}

void Layer_AddInstanceTo(CRoom* room, CLayer* layer, CInstance* instance) {
    if (!room || !layer || !instance || instance->i_onlayer) return;
    instance->i_layer = layer->m_id;
    instance->i_onlayer = true;
    instance->i_depth = static_cast<float>(layer->m_depth);
}

void Layer_RemoveInstance(CRoom*, CInstance* instance) {
    if (!instance) return;
    instance->i_onlayer = false;
    instance->i_layer = -1;
}

namespace {

// The dynamic layer of that depth, made when the room has none.
CLayer* DynamicLayerAt(CRoom* room, int32_t depth) {
    // The room must not be null, since the record is used unchecked.
    RoomLayers* record = Record(room);
    CLayer* target = nullptr;
    for (const auto& layer : record->layers) {
        if (layer->m_depth == depth && layer->m_dynamic) target = layer.get();
    }
    if (!target) target = Layer_Create(room, record->nextDynamicId++, depth, true);
    return target;
}

}  // namespace

void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance) {
    if (!room || !instance || !instance->i_onlayer) return;
    const CLayer* current = Layer_FindById(room, instance->i_layer);
    // Truncation goes towards zero: 5.7 gives 5 and -0.5 gives 0.
    const int32_t depth = static_cast<int32_t>(std::trunc(instance->i_depth));
    if (!current || current->m_depth == depth) return;
    const float exactDepth = instance->i_depth;
    // Removal must come first, because Layer_AddInstanceTo ignores an instance still marked as on
    // a layer.
    Layer_RemoveInstance(room, instance);
    Layer_AddInstanceTo(room, DynamicLayerAt(room, depth), instance);
    // Joining wrote the layer's whole depth; from layer 10 to depth 5.7, the instance joins layer
    // 5 and gets 5.7 back.
    instance->i_depth = exactDepth;
}

void Layer_RoomStart(CRoom* room) {
    if (!room || !Layer_RuntimeOn()) return;
    for (CInstance* i = room->m_ActiveFirst; i; i = i->i_roomnext) Layer_AddInstance(room, i);
}

void Layer_RoomEnd(CRoom* room) {
    if (!room || !Layer_RuntimeOn()) return;
    // This resets layer ids to -1, so a later start normally places these instances by depth.
    for (CInstance* i = room->m_ActiveFirst; i; i = i->i_roomnext) Layer_RemoveInstance(room, i);
}

void Layer_AddInstance(CRoom* room, CInstance* instance) {
    if (!room || !instance || instance->i_onlayer || !Layer_RuntimeOn()) return;
    CLayer* layer = Layer_FindById(room, instance->i_layer);
    const float exactDepth = instance->i_depth;
    if (!layer) layer = DynamicLayerAt(room, static_cast<int32_t>(std::trunc(exactDepth)));
    Layer_AddInstanceTo(room, layer, instance);
    // A non-dynamic layer imposes its depth; on a dynamic one the instance keeps its fraction.
    if (layer->m_dynamic) instance->i_depth = exactDepth;
}

void Room_UpdateLayerAnimation(CRoom*) {}

void InitLayerFunctions() {}
