// Layer records, their pools and the operations that create, find, reorder
// and destroy layers and elements of a room.
#include "engine/room/layers.h"

#include <strings.h>

#include <algorithm>
#include <type_traits>
#include <utility>

#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/room/tilemaps.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"

// Entries may be null; Layer_RemoveElement tests destroyInstances before calling it.
LayerHookTable LayerHooks;

namespace {

constexpr int32_t kMapCapacity = 128;

// A free list of records of one kind. Taking pops the record released last;
// an empty pool allocates its growth count of records and doubles it. The
// first fill allocates the initial count, which is also the first growth.
template <typename T>
class LayerPool {
public:
    // The type is stamped on each element record by Reset. The layer pool passes 0, which is not
    // used, as layers carry no type.
    LayerPool(int32_t type, int32_t initial) : m_type(type), m_grow(initial) {}

    // With an initial count of 32, the first fill makes 32 records, the next shortage 32 more,
    // then 64, then 128, so the pool's size goes 32, 64, 128, 256.
    T* Take() {
        if (m_free.empty()) {
            if (m_blocks.empty())
                Fill();
            else
                Grow();
        }
        T* record = m_free.back();
        m_free.pop_back();
        return record;
    }
    void Release(T* record) {
        // Clearing on release rather than on taking frees what the record owned, such as tile
        // cells or background data, at once, and keeps the free list filled with ready records.
        // Releasing a record twice would hand it to two users.
        Reset(record);
        m_free.push_back(record);
    }
    void Fill() {
        // Does nothing once a block exists, even when all its records are taken; from then on only
        // Grow adds records.
        if (m_free.empty() && m_blocks.empty()) Allocate(m_grow);
    }
    int32_t Free() const { return static_cast<int32_t>(m_free.size()); }
    int32_t Size() const { return m_size; }

private:
    void Reset(T* record) {
        if constexpr (std::is_same_v<T, CLayer>) {
            *record = CLayer{};
        } else if constexpr (std::is_same_v<T, CLayerTileElement>) {
            // Every creator sets the visible flag, so it is kept.
            const bool visible = record->m_visible;
            *record = T{};
            // The assignment above replaces the whole record, so the type is put back.
            // Layer_ReleaseElement relies on it to find the right pool.
            record->m_type = m_type;
            record->m_visible = visible;
        } else {
            *record = T{};
            record->m_type = m_type;
        }
    }
    void Grow() {
        Allocate(m_grow);
        m_grow *= 2;
    }
    void Allocate(int32_t count) {
        auto block = std::make_unique<T[]>(static_cast<size_t>(count));
        // Records are pushed from the end so that the block's first one is on top: Take then hands
        // them out in rising address order.
        for (int32_t i = count - 1; i >= 0; --i) {
            Reset(&block[static_cast<size_t>(i)]);
            m_free.push_back(&block[static_cast<size_t>(i)]);
        }
        // The vector holds pointers to the blocks, so its growth moves no record and pointers
        // given out earlier stay valid. Blocks are not given back while the pool lives.
        m_blocks.push_back(std::move(block));
        m_size += count;
    }

    int32_t m_type;
    // Records the next growth adds; Fill uses it without doubling it.
    int32_t m_grow;
    int32_t m_size = 0;  // records allocated
    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::vector<T*> m_free;
};

// The layer module's state: the pools and the id counters (never reset).
struct LayerModuleState {
    LayerPool<CLayer> layers{0, 32};
    LayerPool<CLayerBackgroundElement> backgrounds{LAYER_ELEMENT_BACKGROUND, 32};
    LayerPool<CLayerInstanceElement> instances{LAYER_ELEMENT_INSTANCE, 256};
    LayerPool<CLayerSpriteElement> sprites{LAYER_ELEMENT_SPRITE, 64};
    LayerPool<CLayerTilemapElement> tilemaps{LAYER_ELEMENT_TILEMAP, 32};
    LayerPool<CLayerParticleElement> particles{LAYER_ELEMENT_PARTICLES, 32};
    LayerPool<CLayerTileElement> tiles{LAYER_ELEMENT_TILE, 1024};
    bool poolsMade = false;
    // Source of element ids, starting at 0; a removed element's id is not handed out again.
    int32_t nextElementId = 0;
    int32_t lastLayerId = 0;
    // Highest layer id seen in room data, which NextLayerId steps over.
    int32_t dataMaxLayerId = 0;
    // -1 means no target is set, and Layer_GetTargetRoom then gives the current room.
    int32_t targetRoom = -1;
    bool drawDepthForced = false;
    int32_t forcedDrawDepth = 0;
    // The instance layer begin and end scripts run as: made when a layer
    // first has one, deleted at room end.
    CInstance* scriptInstance = nullptr;
};

LayerModuleState& State() {
    // Made on first use and never deleted, so the records stay valid while other static objects
    // are destroyed at exit.
    static auto* state = new LayerModuleState();
    return *state;
}

RoomLayerState& Of(CRoom* room) {
    return room->m_Layers;
}

// Changes only the links. The count and the id map are left to the caller, which lets
// Layer_SetDepth move a layer without touching either.
void UnlinkLayer(RoomLayerState& s, CLayer* layer) {
    (layer->m_prev ? layer->m_prev->m_next : s.first) = layer->m_next;
    (layer->m_next ? layer->m_next->m_prev : s.last) = layer->m_prev;
    layer->m_prev = layer->m_next = nullptr;
}

// Links a layer right after another (null: at the head).
void LinkLayerAfter(RoomLayerState& s, CLayer* after, CLayer* layer) {
    // Both neighbours are read into the layer before either is changed; writing after->m_next
    // first would lose the rest of the list.
    layer->m_prev = after;
    layer->m_next = after ? after->m_next : s.first;
    (layer->m_next ? layer->m_next->m_prev : s.last) = layer;
    (after ? after->m_next : s.first) = layer;
}

void ReleaseLayer(CLayer* layer) {
    State().layers.Release(layer);
}

int32_t NextLayerId() {
    LayerModuleState& st = State();
    // With a last id of 5 and a highest data id of 12 the result is 13, then 14. Taking the larger
    // of the two keeps new layers clear of ids noted from room data.
    st.lastLayerId = std::max(st.lastLayerId, st.dataMaxLayerId) + 1;
    return st.lastLayerId;
}

}  // namespace

RoomLayerState::RoomLayerState()
    : layerIds(std::make_unique<LayerIdMap>(kMapCapacity)),
      elementIds(std::make_unique<ElementIdMap>(kMapCapacity)),
      instanceElements(std::make_unique<InstanceElementMap>(kMapCapacity)) {}

// Frees the maps only. The list holds plain pointers to pooled layers, which go back through
// Layer_Destroy or Layer_DestroyAll.
RoomLayerState::~RoomLayerState() = default;

void CLayer::SetOwnedName(const char* name) {
    m_ownedName = name ? name : "";
    // The name points into the record's own string, so it is valid only while the layer stays in
    // place and the string is unchanged. A null name stays null, which Layer_FindByName skips,
    // while an empty text is kept as a name.
    m_name = name ? m_ownedName.c_str() : nullptr;
}

void Layer_SetTargetRoom(int32_t room) {
    State().targetRoom = room;
}

int32_t Layer_GetTargetRoomIndex() {
    return State().targetRoom;
}

CRoom* Layer_GetTargetRoom() {
    const int32_t target = State().targetRoom;
    CRoom* room = target != -1 ? Room_Data(target) : nullptr;
    // Also covers a target index for which Room_Data gives no room.
    return room ? room : RunRooms.current;
}

void Layer_ForceDrawDepth(bool forced, int32_t depth) {
    State().drawDepthForced = forced;
    State().forcedDrawDepth = depth;
}

bool Layer_IsDrawDepthForced() {
    return State().drawDepthForced;
}

int32_t Layer_GetForcedDrawDepth() {
    return State().forcedDrawDepth;
}

CInstance* Layer_ScriptInstance() {
    return State().scriptInstance;
}

// Call it after the script fields are set; -1 in both means the layer has no script. One instance
// serves the layers of all rooms, so later calls change nothing until it is freed.
void Layer_NoteScripts(const CLayer* layer) {
    LayerModuleState& st = State();
    if (!layer || st.scriptInstance) return;
    if (layer->m_beginScript == -1 && layer->m_endScript == -1) return;
    st.scriptInstance = new CInstance(0.0f, 0.0f, 0, -1, false);
}

void Layer_FreeScriptInstance() {
    delete State().scriptInstance;
    // Cleared so that the next Layer_NoteScripts can make a new instance; a stale pointer would
    // stop it and be handed out by Layer_ScriptInstance.
    State().scriptInstance = nullptr;
}

bool Layer_RuntimeOn() {
    return Header_IsSecondGeneration();
}

// The pools would fill on their first Take anyway, but the global tile mask is set only here, and
// only once, so a mask set later is not overwritten by another call.
void Layer_InitPools() {
    LayerModuleState& st = State();
    if (st.poolsMade) return;
    st.poolsMade = true;
    Tilemap_SetGlobalMask(kTileDefaultMask);
    st.layers.Fill();
    st.backgrounds.Fill();
    st.instances.Fill();
    st.sprites.Fill();
    st.tilemaps.Fill();
    st.particles.Fill();
    st.tiles.Fill();
}

CLayer* Layer_TakeLayer() {
    return State().layers.Take();
}

// The element has no id, layer or links until Layer_AddElement. An unknown type gives null, so
// callers that write fields straight away must pass a known one.
CLayerElementBase* Layer_NewElement(int32_t type) {
    LayerModuleState& st = State();
    switch (type) {
        case LAYER_ELEMENT_BACKGROUND:
            return st.backgrounds.Take();
        case LAYER_ELEMENT_INSTANCE:
            return st.instances.Take();
        case LAYER_ELEMENT_SPRITE:
            return st.sprites.Take();
        case LAYER_ELEMENT_TILEMAP:
            return st.tilemaps.Take();
        case LAYER_ELEMENT_PARTICLES:
            return st.particles.Take();
        case LAYER_ELEMENT_TILE:
            return st.tiles.Take();
        default:
            return nullptr;
    }
}

CLayerParticleElement* Layer_NewParticleElement() {
    return State().particles.Take();
}

// Only returns the record to its pool. It must already be out of its layer's list and the room's
// maps, or they would point to a record that can be handed out again.
void Layer_ReleaseElement(CLayerElementBase* e) {
    LayerModuleState& st = State();
    switch (e->m_type) {
        case LAYER_ELEMENT_BACKGROUND:
            st.backgrounds.Release(static_cast<CLayerBackgroundElement*>(e));
            break;
        case LAYER_ELEMENT_INSTANCE:
            st.instances.Release(static_cast<CLayerInstanceElement*>(e));
            break;
        case LAYER_ELEMENT_SPRITE:
            st.sprites.Release(static_cast<CLayerSpriteElement*>(e));
            break;
        case LAYER_ELEMENT_TILEMAP:
            st.tilemaps.Release(static_cast<CLayerTilemapElement*>(e));
            break;
        case LAYER_ELEMENT_PARTICLES:
            st.particles.Release(static_cast<CLayerParticleElement*>(e));
            break;
        case LAYER_ELEMENT_TILE:
            st.tiles.Release(static_cast<CLayerTileElement*>(e));
            break;
        default:
            break;
    }
}

namespace {

// Applies a reader to the pool of an element type (0: the layer pool); 0 for
// an unknown type.
template <typename Read>
int32_t ReadPool(int32_t type, Read read) {
    LayerModuleState& st = State();
    switch (type) {
        case 0:
            return read(st.layers);
        case LAYER_ELEMENT_BACKGROUND:
            return read(st.backgrounds);
        case LAYER_ELEMENT_INSTANCE:
            return read(st.instances);
        case LAYER_ELEMENT_SPRITE:
            return read(st.sprites);
        case LAYER_ELEMENT_TILEMAP:
            return read(st.tilemaps);
        case LAYER_ELEMENT_PARTICLES:
            return read(st.particles);
        case LAYER_ELEMENT_TILE:
            return read(st.tiles);
        default:
            return 0;
    }
}

}  // namespace

int32_t Layer_PoolFree(int32_t type) {
    return ReadPool(type, [](const auto& pool) { return pool.Free(); });
}

int32_t Layer_PoolSize(int32_t type) {
    return ReadPool(type, [](const auto& pool) { return pool.Size(); });
}

// Returns the counter before raising it, so the first element gets id 0; that makes -1 free to
// mean failure in Layer_AddElement.
int32_t Layer_NextElementId() {
    return State().nextElementId++;
}

void Layer_NoteDataLayerId(int32_t id) {
    LayerModuleState& st = State();
    st.dataMaxLayerId = std::max(st.dataMaxLayerId, id);
}

// [layers] ------------------------------------------------------------------------------

void Layer_InsertByDepth(CRoom* room, CLayer* layer) {
    // The list is kept in rising depth, and a new layer goes after those of equal depth. Into
    // depths 0, 100, 100, 200 a layer of depth 100 goes just before the 200.
    RoomLayerState& s = Of(room);
    // Stands when no deeper layer is found, and is null for an empty list. If the first layer is
    // already deeper, its null m_prev puts the new one at the head.
    CLayer* after = s.last;
    for (CLayer* l = s.first; l; l = l->m_next) {
        if (l->m_depth > layer->m_depth) {
            after = l->m_prev;
            break;
        }
    }
    LinkLayerAfter(s, after, layer);
    ++s.count;
    s.layerIds->Insert(layer->m_id, layer);
}

// Without a room the layer gets an id but is neither linked nor findable; the caller must insert
// it.
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name) {
    CLayer* layer = Layer_TakeLayer();
    layer->m_id = NextLayerId();
    layer->m_depth = depth;
    layer->m_dynamic = false;
    if (name) layer->SetOwnedName(name);
    if (room) Layer_InsertByDepth(room, layer);
    return layer;
}

CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth) {
    CLayer* layer = Layer_Create(room, depth, nullptr);
    // Marks the layer as one that Layer_DeleteElement may destroy when its last element goes, and
    // that Layer_AddElementAtDepth may reuse for dynamic elements.
    layer->m_dynamic = true;
    return layer;
}

CLayer* Layer_FindById(CRoom* room, int32_t id) {
    if (!room) return nullptr;
    CLayer* const* found = Of(room).layerIds->Find(id);
    return found ? *found : nullptr;
}

CLayer* Layer_FindByName(CRoom* room, const char* name) {
    if (!room || !name) return nullptr;
    // Ignores case and returns the first match, so of several layers with the same name the one
    // with the smallest depth wins.
    for (CLayer* l = Of(room).first; l; l = l->m_next) {
        if (l->m_name && strcasecmp(l->m_name, name) == 0) return l;
    }
    return nullptr;
}

void Layer_Destroy(CRoom* room, int32_t id) {
    CLayer* layer = Layer_FindById(room, id);
    if (!layer || layer->m_beingDestroyed) return;
    // Set before the elements go, because removing an instance element can call the
    // destroyInstances hook. A call from there to destroy the same layer again returns at the test
    // above.
    layer->m_beingDestroyed = true;
    while (layer->m_last) Layer_RemoveElement(room, layer, layer->m_last, true);
    RoomLayerState& s = Of(room);
    UnlinkLayer(s, layer);
    --s.count;
    // The id must be read before the release, which resets the record.
    s.layerIds->Delete(layer->m_id);
    ReleaseLayer(layer);
}

void Layer_DestroyAll(CRoom* room) {
    if (!room) return;
    RoomLayerState& s = Of(room);
    // Elements are removed without destroying their instances, unlike in Layer_Destroy. Each
    // removal drops its own map entries, so only the layer map has to be replaced below.
    while (CLayer* layer = s.first) {
        while (layer->m_last) Layer_RemoveElement(room, layer, layer->m_last, false);
        UnlinkLayer(s, layer);
        ReleaseLayer(layer);
    }
    s.count = 0;
    s.cache = nullptr;
    s.layerIds = std::make_unique<LayerIdMap>(kMapCapacity);
}

// Moves the layer only as far as the sorted order needs. Going down it lands before layers of
// equal depth, going up after them: with 10, 20, 30, changing 30 to 10 puts it at the head, and
// changing 10 to 30 puts it at the end.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth) {
    if (!room || !layer || layer->m_depth == depth) return;
    RoomLayerState& s = Of(room);
    const bool smaller = depth < layer->m_depth;
    layer->m_depth = depth;
    if (smaller) {
        CLayer* after = layer->m_prev;
        while (after && after->m_depth >= depth) after = after->m_prev;
        // The neighbours already fit the new depth, so the links can stay; the depth itself was
        // stored above.
        if (after == layer->m_prev) return;
        UnlinkLayer(s, layer);
        LinkLayerAfter(s, after, layer);
    } else {
        CLayer* before = layer->m_next;
        while (before && before->m_depth <= depth) before = before->m_next;
        if (before == layer->m_next) return;
        UnlinkLayer(s, layer);
        LinkLayerAfter(s, before ? before->m_prev : s.last, layer);
    }
}

// [elements] ----------------------------------------------------------------------------

void Layer_LinkElementAtEnd(CLayer* layer, CLayerElementBase* e) {
    // Sets links only; the element count and m_layer are the caller's to update, as
    // Layer_AddElement and Layer_MoveElement do.
    e->m_prev = layer->m_last;
    e->m_next = nullptr;
    (layer->m_last ? layer->m_last->m_next : layer->m_first) = e;
    layer->m_last = e;
}

void Layer_LinkElementAtFront(CLayer* layer, CLayerElementBase* e) {
    e->m_next = layer->m_first;
    e->m_prev = nullptr;
    (layer->m_first ? layer->m_first->m_prev : layer->m_last) = e;
    layer->m_first = e;
}

void Layer_UnlinkElement(CLayer* layer, CLayerElementBase* e) {
    (e->m_prev ? e->m_prev->m_next : layer->m_first) = e->m_next;
    (e->m_next ? e->m_next->m_prev : layer->m_last) = e->m_prev;
    // Cleared last, since the two lines above still need the old neighbours.
    e->m_prev = e->m_next = nullptr;
}

// The element id, and for an instance element the instance id, must be set beforehand, as they are
// the map keys.
void Layer_RegisterElement(CRoom* room, CLayerElementBase* e) {
    RoomLayerState& s = Of(room);
    s.elementIds->Insert(e->m_id, e);
    if (e->m_type == LAYER_ELEMENT_INSTANCE) {
        auto* ie = static_cast<CLayerInstanceElement*>(e);
        s.instanceElements->Insert(ie->m_instanceId, ie);
    }
}

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElementBase* e, bool build) {
    // On -1 nothing has been changed, and the element still belongs to the caller.
    if (!room || !layer || !e) return -1;
    e->m_id = Layer_NextElementId();
    Layer_LinkElementAtEnd(layer, e);
    ++layer->m_count;
    e->m_layer = layer;
    Layer_RegisterElement(room, e);
    // Comes last, so that the build step gets an element that already has its id, layer and map
    // entries.
    if (build && !e->m_built) Layer_BuildElement(room, layer, e);
    return e->m_id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* e, bool build,
                                bool dynamicOnly) {
    if (!room || !e) return -1;
    // The list is sorted, so the search can stop at the first deeper layer: for depth 50 among 0
    // and 100 it ends at 100.
    for (CLayer* l = Of(room).first; l && l->m_depth <= depth; l = l->m_next) {
        if (l->m_depth == depth && (!dynamicOnly || l->m_dynamic))
            return Layer_AddElement(room, l, e, build);
    }
    // Only a dynamic request makes a layer for a missing depth. Otherwise the element is not added
    // and stays with the caller.
    if (!dynamicOnly) return -1;
    return Layer_AddElement(room, Layer_CreateDynamic(room, depth), e, build);
}

CLayerElementBase* Layer_FindElement(CRoom* room, int32_t id, CLayer** layerOut) {
    if (layerOut) *layerOut = nullptr;
    if (!room) return nullptr;
    RoomLayerState& s = Of(room);
    // Remembers the last element found, so repeated lookups of one id skip the map.
    // Layer_RemoveElement must clear it, because the pool reuses records.
    CLayerElementBase* e = s.cache && s.cache->m_id == id ? s.cache : nullptr;
    if (!e) {
        CLayerElementBase* const* found = s.elementIds->Find(id);
        if (!found) return nullptr;
        e = *found;
        s.cache = e;
    }
    if (layerOut) *layerOut = e->m_layer;
    return e;
}

void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* e, bool destroyInstance) {
    if (!room || !layer || !e) return;
    RoomLayerState& s = Of(room);
    s.elementIds->Delete(e->m_id);
    if (s.cache == e) s.cache = nullptr;
    Layer_CleanElement(e);
    if (e->m_type == LAYER_ELEMENT_INSTANCE) {
        const int32_t id = static_cast<CLayerInstanceElement*>(e)->m_instanceId;
        // Only this element's own entry goes: another element may hold the id.
        CLayerInstanceElement* const* held = s.instanceElements->Find(id);
        if (held && *held == e) s.instanceElements->Delete(id);
        // The hook runs when the element can no longer be found by its id but is still linked in
        // the layer. An instance id of -14 is never passed to it.
        if (destroyInstance && id != -14 && LayerHooks.destroyInstances)
            LayerHooks.destroyInstances(id);
    }
    Layer_UnlinkElement(layer, e);
    --layer->m_count;
    // Must be last: the release resets the type, ids and links used above, and the element must
    // not be touched afterwards.
    Layer_ReleaseElement(e);
}

void Layer_DeleteElement(CRoom* room, int32_t id, bool destroyEmptyDynamic, bool destroyInstance) {
    CLayer* layer = nullptr;
    CLayerElementBase* e = Layer_FindElement(room, id, &layer);
    if (!e || !layer) return;
    Layer_RemoveElement(room, layer, e, destroyInstance);
    // Layer_RemoveElement has already lowered the count, so 0 means the deleted element was the
    // last one.
    if (destroyEmptyDynamic && layer->m_dynamic && layer->m_count == 0)
        Layer_Destroy(room, layer->m_id);
}

// The element keeps its id and its map entries; only the links, counts and owner change. A dynamic
// layer left empty by the move is not destroyed here.
void Layer_MoveElement(CRoom* room, CLayerElementBase* e, CLayer* layer) {
    if (!room || !e || !layer || e->m_layer == layer) return;
    if (e->m_layer) {
        Layer_UnlinkElement(e->m_layer, e);
        --e->m_layer->m_count;
    }
    Layer_LinkElementAtEnd(layer, e);
    ++layer->m_count;
    e->m_layer = layer;
    if (e->m_type != LAYER_ELEMENT_INSTANCE) return;
    CInstance* instance = static_cast<CLayerInstanceElement*>(e)->m_instance;
    if (!instance) return;
    // The instance keeps its own note of its layer, which has to follow the element before the
    // order is updated below.
    instance->i_layer = layer->m_id;
    instance->i_onlayer = true;
    Layer_UpdateInstanceOrder(room, instance);
}
