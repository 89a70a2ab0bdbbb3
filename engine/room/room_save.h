// Rooms in saved games. A room is written as one room record; reading one
// back goes in two steps so that a damaged save changes nothing: the record
// is first read and checked into a SavedRoom (no room, layer, element, id
// map or object list is touched), and only once the whole save has been read
// is it put into a room.
//
// Room record (s32, u32, f32 and text fields; booleans as s32 1 or 0):
//   caption (text), width, height, speed (s32), persistent (bool),
//   colour (u32), show colour (bool), creation code text (text);
//   8 background slots: visible, foreground (bool), index (s32), x, y (f32),
//     tile horizontally, tile vertically (bool), hspeed, vspeed, x scale,
//     y scale (f32), blend (s32), alpha (f32);
//   views enabled (bool);
//   8 view slots: visible (bool), view x, y, width, height (s32, truncated),
//     port x, y, width, height (s32), angle (f32), hborder, vborder, hspeed,
//     vspeed, followed object, surface, camera id (s32);
//   tile count (s32), then per tile: x, y (f32), background, left, top,
//     width, height (s32), depth (f32), id (s32), x scale, y scale (f32),
//     blend (s32), alpha (f32), visible (bool);
//   layer count (s32), then the layer records, shallowest first;
//   active instance count (s32) and the instance blocks, first entry first;
//   inactive instance count (s32) and their blocks.
//
// Layer record: id (s32), name (text), depth (s32), x, y, hspeed, vspeed
// (f32), visible, dynamic (bool), begin script, end script, shader (s32);
// then four groups, each an s32 count and its element records, every group
// walking the layer's elements from the newest: backgrounds, tile maps,
// sprites, legacy tiles. Instance and particle elements are not kept.
//   background: visible, foreground (bool), sprite (s32), htiled, vtiled
//     (bool), x scale, y scale (f32), stretch (bool), blend (s32), alpha,
//     image index, image speed (f32), speed type (s32)
//   tile map: tile set (s32), name (text), x, y (f32), width, height (s32),
//     frame (f32), width x height cells (u32, row by row), mask (u32)
//   sprite: sprite (s32), image speed (f32), speed type (s32), x scale,
//     y scale, angle (f32), blend (u32), alpha, x, y (f32)
//   tile: visible (bool), sprite (s32), x, y (f32), width, height (s32),
//     x scale, y scale, reserved (f32), blend (u32), alpha (f32), left,
//     top (s32)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/room/layers.h"
#include "engine/room/room.h"

class BufferFieldReader;
class BufferFieldWriter;
class CInstance;

struct SavedTilemap {
    int32_t tileset = -1;
    std::string name;
    float x = 0.0f;
    float y = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    float frame = 0.0f;
    std::vector<uint32_t> cells;
    uint32_t mask = 0;
};

struct SavedLayer {
    int32_t id = -1;
    std::string name;
    int32_t depth = 0;
    float x = 0.0f;
    float y = 0.0f;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    bool visible = true;
    bool dynamic = false;
    int32_t beginScript = -1;
    int32_t endScript = -1;
    int32_t shader = -1;
    // Each group in the order of the record (newest element first).
    std::vector<CLayerBackgroundData> backgrounds;
    std::vector<SavedTilemap> tilemaps;
    std::vector<CLayerSpriteElement> sprites;
    std::vector<CLayerTileElement> tiles;
};

struct SavedRoom {
    std::string caption;
    int32_t width = 0;
    int32_t height = 0;
    int32_t speed = 0;
    bool persistent = false;
    uint32_t colour = 0;
    bool showColour = false;
    std::string codeText;
    RoomBackground backgrounds[ROOM_BACKGROUND_COUNT];
    bool enableViews = false;
    RoomView views[ROOM_VIEW_COUNT];
    std::vector<RoomTile> tiles;
    std::vector<SavedLayer> layers;
    // Made unlinked: on no object list, in no id map, on no layer.
    std::vector<std::unique_ptr<CInstance>> active;
    std::vector<std::unique_ptr<CInstance>> inactive;
};

// A room with a physics world cannot be saved: true, after its error has
// been reported (the game then ends), for such a room.
bool Room_ReportUnsaveable(const CRoom* room);

// Writes one layer record.
void Room_SaveLayer(const CLayer* layer, BufferFieldWriter& w);
// Reads one layer record; false (the reader failed) when it is damaged.
bool Layer_ReadSaved(BufferFieldReader& r, SavedLayer* out);
// Adds the layer and its elements to the room: the saved layer id, new
// element ids, elements appended in record order and built when build is
// set.
void Layer_AddSaved(CRoom* room, const SavedLayer& saved, bool build);

// Reads one room record; false when it is damaged.
bool Room_ReadSaved(BufferFieldReader& r, SavedRoom* out);
// Puts a read record into a room: its fields, tiles (with their ids) and
// layers replace the room's; its instances are filed in the room's lists
// (active ones by depth) and handed over. Nothing joins the id map, the
// object lists or the layers here.
void Room_ApplySaved(CRoom* room, SavedRoom& saved);
