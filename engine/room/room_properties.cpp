// Room properties, room table and layers (stand-in until rooms and layers
// are built in this folder).
#include "engine/room/room_properties.h"

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/string_values.h"

namespace {

// Keeps a side record for each room pointer and answers the property and layer calls from it. The
// lookup in Record makes the record the first time a room is seen, even when the caller only wants
// to read, and Room_ForgetProperties destroys it with its caption and layers, so pointers handed
// out earlier end there. The room count and order are separate state, filled by Room_SetTable and
// read by Room_Exists, Room_First and Room_Last.
struct RoomRecord {
    CRoomProperties properties;
    std::vector<std::unique_ptr<CLayer>> layers;
    int32_t nextDynamicId = 1000000;
    ~RoomRecord() { MemoryManager::Free(properties.caption); }
};

std::unordered_map<const CRoom*, std::unique_ptr<RoomRecord>>& Records() {
    static auto* records = new std::unordered_map<const CRoom*, std::unique_ptr<RoomRecord>>();
    return *records;
}

RoomRecord* Record(CRoom* room) {
    if (!room) return nullptr;
    // Indexing the map inserts an empty pointer for a new room, which the next line fills. Records
    // are held by pointer, so their addresses survive a rehash of the map.
    std::unique_ptr<RoomRecord>& record = Records()[room];
    if (!record) record = std::make_unique<RoomRecord>();
    return record.get();
}

int32_t g_roomCount = 0;
std::vector<int32_t> g_roomOrder;

}  // namespace

CRoomProperties* Room_Properties(CRoom* room) {
    RoomRecord* record = Record(room);
    return record ? &record->properties : nullptr;
}

void Room_ForgetProperties(const CRoom* room) {
    Records().erase(room);
}

void Room_SetCaption(CRoom* room, const char* caption) {
    CRoomProperties* p = Room_Properties(room);
    if (!p) return;
    MemoryManager::Free(p->caption);
    p->caption = DuplicateString(caption);
}

bool Room_Exists(int32_t index) {
    return index >= 0 && index < g_roomCount;
}

int32_t Room_First() {
    return g_roomOrder.empty() ? 0 : g_roomOrder.front();
}

int32_t Room_Last() {
    return g_roomOrder.empty() ? 0 : g_roomOrder.back();
}

void Room_SetTable(int32_t count, const int32_t* order, int32_t orderCount) {
    g_roomCount = count < 0 ? 0 : count;
    g_roomOrder.clear();
    if (order) {
        // A negative orderCount copies nothing, leaving an empty order.
        g_roomOrder.assign(order, order + (orderCount < 0 ? 0 : orderCount));
    } else {
        for (int32_t i = 0; i < g_roomCount; ++i) g_roomOrder.push_back(i);
    }
}

CLayer* Layer_Create(CRoom* room, int32_t id, int32_t depth, bool dynamic) {
    RoomRecord* record = Record(room);
    if (!record) return nullptr;
    // Layers are allocated one by one, so the returned pointer stays valid while the vector grows.
    record->layers.push_back(std::make_unique<CLayer>());
    CLayer* layer = record->layers.back().get();
    layer->m_id = id;
    layer->m_depth = depth;
    layer->m_dynamic = dynamic;
    return layer;
}

CLayer* Layer_FindById(CRoom* room, int32_t id) {
    RoomRecord* record = Record(room);
    if (!record) return nullptr;
    for (const auto& layer : record->layers) {
        if (layer->m_id == id) return layer.get();
    }
    return nullptr;
}

void Layer_AddInstanceTo(CRoom* room, CLayer* layer, CInstance* instance) {
    // An instance already on a layer is left as it is, so a move has to call Layer_RemoveInstance
    // first.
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

void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance) {
    RoomRecord* record = Record(room);
    if (!record || !instance || !instance->i_onlayer) return;
    const CLayer* current = Layer_FindById(room, instance->i_layer);
    // Truncation is toward zero: 150.7 gives 150 and -0.5 gives 0, so an instance at -0.5 stays on
    // a layer of depth 0.
    const int32_t depth = static_cast<int32_t>(std::trunc(instance->i_depth));
    if (!current || current->m_depth == depth) return;
    // Layer_AddInstanceTo overwrites i_depth with the layer's whole number; the fraction is kept
    // here and put back at the end. 150.7 moved to layer depth 150 ends as 150.7 again.
    const float exactDepth = instance->i_depth;
    Layer_RemoveInstance(room, instance);
    CLayer* target = nullptr;
    for (const auto& layer : record->layers) {
        // Only dynamic layers qualify; the loop runs on, so the last match wins.
        if (layer->m_depth == depth && layer->m_dynamic) target = layer.get();
    }
    if (!target) target = Layer_Create(room, record->nextDynamicId++, depth, true);
    Layer_AddInstanceTo(room, target, instance);
    instance->i_depth = exactDepth;
}
