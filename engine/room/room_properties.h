// The room properties the room built-in variables read and write, the room
// table queries and the layer services of instances (stand-in until rooms
// and layers are built in this folder). Kept apart from room.h: the
// properties live in a side record per room, made with the defaults of a
// cleared room on first use.
#pragma once

#include <cstdint>

#include "engine/graphics/display_state.h"

class CInstance;
class CRoom;

constexpr int32_t ROOM_BACKGROUND_SLOTS = 8;
constexpr int32_t ROOM_VIEWS = 8;

// One legacy background slot of a room.
struct RoomBackgroundSlot {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0.0f;
    float y = 0.0f;
    bool htiled = true;
    bool vtiled = true;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    float xscale = 1.0f;
    float yscale = 1.0f;
    int32_t blend = 0xffffff;
    float alpha = 1.0f;
};

struct CRoomProperties {
    char* caption = nullptr;  // owned (memory manager), may be null
    int32_t speed = 30;
    int32_t width = 640;
    int32_t height = 480;
    uint32_t colour = 0xc0c0c0;
    bool showColour = true;
    bool viewsEnabled = false;
    RoomBackgroundSlot backgrounds[ROOM_BACKGROUND_SLOTS];
    ZKView views[ROOM_VIEWS];
};

// The room's properties; null for a null room.
CRoomProperties* Room_Properties(CRoom* room);
// Drops the side record of a room that is about to go away.
void Room_ForgetProperties(const CRoom* room);
// Replaces the caption with a copy of the text (null: no caption).
void Room_SetCaption(CRoom* room, const char* caption);

// The room table: rooms 0 .. count-1 and the room order.
bool Room_Exists(int32_t index);
int32_t Room_First();
int32_t Room_Last();
// Stand-in set-up: count rooms, played in the given order (null: index order).
void Room_SetTable(int32_t count, const int32_t* order, int32_t orderCount);

// A layer of a room: its id, depth and whether the system made it for a depth.
class CLayer {
public:
    int32_t m_id = 0;
    int32_t m_depth = 0;
    bool m_dynamic = false;
};

// Adds a layer to the room (stand-in set-up); returns it.
CLayer* Layer_Create(CRoom* room, int32_t id, int32_t depth, bool dynamic);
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
