// The layer services that rooms, instances and the instance built-in
// variables use (stand-in until layers are built in this folder): whether the
// layer format is on, and a per-room list of layers that holds only each
// layer's id, depth and dynamic flag. Layers hold no elements here; an
// instance on a layer is told by its own i_onlayer and i_layer.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

// The layer format: rooms on layers. Follows the second-generation flag.
bool Layer_RuntimeOn();
// Moves the instance's layer element after (de)activation; nothing without
// the layer format.
void Layer_UpdateInstanceElement(CRoom* room, CInstance* instance);

// A layer of a room: its id, depth and whether the system made it for a depth.
class CLayer {
public:
    int32_t m_id = 0;
    int32_t m_depth = 0;
    bool m_dynamic = false;
};

// Adds a layer with that id to the room (stand-in set-up); returns it.
CLayer* Layer_Create(CRoom* room, int32_t id, int32_t depth, bool dynamic);
// Destroys every layer of the room without touching its instances (the
// room's Clear).
void Layer_DestroyAll(CRoom* room);
// The room's layer with that id, or null.
CLayer* Layer_FindById(CRoom* room, int32_t id);
// Puts the instance on the layer (nothing for a null argument or an instance
// already on a layer): its layer id and depth become the layer's.
void Layer_AddInstanceTo(CRoom* room, CLayer* layer, CInstance* instance);
// Takes the instance off its layer; it is left on none with layer id -1.
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
// After a depth change: an instance on a layer of another depth (truncated)
// moves to a layer of its new depth, made as a dynamic layer when none exists.
void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance);

// Room start and end (layer format): at room start every instance of the
// game is put on a layer; at room end every instance leaves its layer. The
// stand-in keeps no elements, so only the instances' own layer fields change.
void Layer_RoomStart(CRoom* room);
void Layer_RoomEnd(CRoom* room);
// Puts an instance that is on no layer onto the layer its layer id names, else
// onto a dynamic layer at its depth (layer format only).
void Layer_AddInstance(CRoom* room, CInstance* instance);
// Once per game step: layers scroll and animated elements advance (nothing to
// animate here).
void Room_UpdateLayerAnimation(CRoom* room);
// Registers the layer, tile map and tile built-ins (the end of "Zeko..").
void InitLayerFunctions();
