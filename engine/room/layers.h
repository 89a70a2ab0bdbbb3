// Layers of a room in the layer format. A room (template or live room) owns
// its layers through its RoomLayerState: a list sorted by ascending depth (a
// layer inserted at the depth of others goes after them), three id maps and a
// one-entry lookup cache. Every layer holds an element list; new elements
// are appended at the end, and walks that visit a layer every frame go from
// the last element to the first. Layer and element records come from pools
// that live until exit: a record is always either pooled or in one room.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/hash_map.h"

class CInstance;
class CRoom;
class CLayer;

// Element types as the built-ins report them; 3 is never used.
enum LayerElementType : int32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLES = 6,
    LAYER_ELEMENT_TILE = 7,
};

struct CLayerElementBase {
    int32_t m_type = 0;
    int32_t m_id = -1;
    bool m_built = false;
    // Never freed through the element: a data-image text, the layer's name or
    // a text the caller keeps alive.
    const char* m_name = nullptr;
    CLayer* m_layer = nullptr;
    CLayerElementBase* m_prev = nullptr;  // toward the first element
    CLayerElementBase* m_next = nullptr;
};

struct CLayerBackgroundData {
    bool visible = true;
    bool foreground = false;
    int32_t sprite = -1;
    bool htiled = false;
    bool vtiled = false;
    float xscale = 1.0f;
    float yscale = 1.0f;
    bool stretch = false;
    int32_t blend = 0xFFFFFF;  // colour in the low 24 bits
    float alpha = 1.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 0.0f;
    int32_t speedType = 0;  // 1: frames per game frame, else frames per second
};

struct CLayerBackgroundElement : CLayerElementBase {
    std::unique_ptr<CLayerBackgroundData> m_data;
};

struct CLayerInstanceElement : CLayerElementBase {
    int32_t m_instanceId = -1;
    CInstance* m_instance = nullptr;  // set while built
};

struct CLayerSpriteElement : CLayerElementBase {
    int32_t m_sprite = -1;
    float m_imageIndex = 0.0f;
    float m_imageSpeed = 1.0f;
    int32_t m_speedType = 0;
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
    float m_angle = 0.0f;
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1.0f;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

struct CLayerTilemapElement : CLayerElementBase {
    int32_t m_tileset = -1;  // a background index
    float m_x = 0.0f;
    float m_y = 0.0f;
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_frame = 0.0f;
    // width x height cells, row by row; always the element's own copy.
    std::vector<uint32_t> m_cells;
    uint32_t m_mask = 0x7FFFFFFF;
};

struct CLayerParticleElement : CLayerElementBase {
    int32_t m_system = -1;
};

struct CLayerTileElement : CLayerElementBase {
    bool m_visible = false;
    int32_t m_sprite = -1;
    float m_x = 0.0f;
    float m_y = 0.0f;
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
    float m_reserved = 0.0f;  // copied and saved only
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1.0f;
    int32_t m_left = 0;
    int32_t m_top = 0;
};

class CLayer {
public:
    int32_t m_id = -1;
    int32_t m_depth = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_hspeed = 0.0f;
    float m_vspeed = 0.0f;
    bool m_visible = true;
    bool m_beingDestroyed = false;
    bool m_dynamic = false;
    // A data-image text, or m_ownedName's text.
    const char* m_name = nullptr;
    std::string m_ownedName;
    int32_t m_beginScript = -1;
    int32_t m_endScript = -1;
    int32_t m_shader = -1;
    CLayerElementBase* m_first = nullptr;
    CLayerElementBase* m_last = nullptr;
    int32_t m_count = 0;
    CLayer* m_next = nullptr;  // toward greater depth
    CLayer* m_prev = nullptr;

    // Names the layer with its own copy of the text (null: no name).
    void SetOwnedName(const char* name);
};

using LayerIdMap = CHashMap<int32_t, CLayer*>;
using ElementIdMap = CHashMap<int32_t, CLayerElementBase*>;
using InstanceElementMap = CHashMap<int32_t, CLayerInstanceElement*>;

// The layers of one room.
struct RoomLayerState {
    RoomLayerState();
    ~RoomLayerState();
    RoomLayerState(const RoomLayerState&) = delete;
    RoomLayerState& operator=(const RoomLayerState&) = delete;

    CLayer* first = nullptr;
    CLayer* last = nullptr;
    int32_t count = 0;
    std::unique_ptr<LayerIdMap> layerIds;
    std::unique_ptr<ElementIdMap> elementIds;
    std::unique_ptr<InstanceElementMap> instanceElements;
    CLayerElementBase* cache = nullptr;  // the element last found by id
};

// What layers need of the modules above rooms.
struct LayerHookTable {
    // Destroys the instances with that id as instance_destroy does.
    void (*destroyInstances)(int32_t id) = nullptr;
    // Frames per second of the game-speed clock (0 when unknown).
    double (*fps)() = nullptr;
};
extern LayerHookTable LayerHooks;

// The room every layer built-in acts on: the template of the target room
// when one is set and exists, else the current room.
void Layer_SetTargetRoom(int32_t room);
int32_t Layer_GetTargetRoomIndex();
CRoom* Layer_GetTargetRoom();

// One drawing depth for every layer while forced; kept across rooms.
void Layer_ForceDrawDepth(bool forced, int32_t depth);
bool Layer_IsDrawDepthForced();
int32_t Layer_GetForcedDrawDepth();

// The instance (id 0, no object) that layer begin and end scripts run as;
// null until a layer has such a script.
CInstance* Layer_ScriptInstance();
// Makes that instance when the layer has a begin or end script.
void Layer_NoteScripts(const CLayer* layer);
void Layer_FreeScriptInstance();

// The layer format: rooms on layers. Follows the second-generation flag.
bool Layer_RuntimeOn();

// --- Records and pools (layers.cpp) ---------------------------------------------
// Once, at the first construction of layers from room data: every pool
// filled with its first records, and the tile maps' global mask back to
// 0x7FFFFFFF.
void Layer_InitPools();
CLayer* Layer_TakeLayer();
// A pooled element of that type, or null for an unknown type.
CLayerElementBase* Layer_NewElement(int32_t type);
CLayerParticleElement* Layer_NewParticleElement();
// Resets the element to its pooled values and pools it.
void Layer_ReleaseElement(CLayerElementBase* element);
// Free records in the pool of that element type (0 for the layer pool).
int32_t Layer_PoolFree(int32_t type);
// Records the pool of that type has allocated, pooled or not.
int32_t Layer_PoolSize(int32_t type);
// The next element id (a global counter that only grows).
int32_t Layer_NextElementId();

// --- Layers ---------------------------------------------------------------------------
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth);
CLayer* Layer_FindById(CRoom* room, int32_t id);
CLayer* Layer_FindByName(CRoom* room, const char* name);
void Layer_Destroy(CRoom* room, int32_t id);
void Layer_DestroyAll(CRoom* room);
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth);
// Inserts a layer into the room's list by depth and registers its id.
void Layer_InsertByDepth(CRoom* room, CLayer* layer);
// The highest layer id of the data file's rooms; run-time ids go above it.
void Layer_NoteDataLayerId(int32_t id);

// --- Elements --------------------------------------------------------------------------
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool build);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element, bool build,
                                bool dynamicOnly);
// The element with that id and (through layerOut when given) its layer.
CLayerElementBase* Layer_FindElement(CRoom* room, int32_t id, CLayer** layerOut = nullptr);
void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* element,
                         bool destroyInstance);
void Layer_DeleteElement(CRoom* room, int32_t id, bool destroyEmptyDynamic, bool destroyInstance);
void Layer_MoveElement(CRoom* room, CLayerElementBase* element, CLayer* layer);

// List links of a layer's elements (count unchanged).
void Layer_LinkElementAtEnd(CLayer* layer, CLayerElementBase* element);
void Layer_LinkElementAtFront(CLayer* layer, CLayerElementBase* element);
void Layer_UnlinkElement(CLayer* layer, CLayerElementBase* element);
// Registers the element's id (and an instance element's instance id).
void Layer_RegisterElement(CRoom* room, CLayerElementBase* element);

// --- Construction, instances and animation (layer_instances.cpp, layer_load.cpp) -------
class CDataView;
// Builds a template's layers from the room record's layer list (checked; false
// with the view's error on a malformed list).
bool Layer_LoadFromRoomData(CRoom* room, CDataView& view, uint32_t list);
void Layer_CopyFromTemplate(CRoom* room, const CRoom* source);
void Layer_RoomStart(CRoom* room);
void Layer_RoomEnd(CRoom* room);
void Layer_BuildElement(CRoom* room, CLayer* layer, CLayerElementBase* element);
void Layer_CleanElement(CLayerElementBase* element);
void Layer_AddInstance(CRoom* room, CInstance* instance);
void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
// An emptied dynamic layer goes unless destroyEmptyDynamic is false.
void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance,
                                   bool destroyEmptyDynamic = true);
void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, int32_t instanceId);
void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance);
void Layer_UpdateInstanceOrder(CRoom* room, CInstance* instance);
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId);
void Room_UpdateLayerAnimation(CRoom* room);
