// Rooms ("ROOM") of legacy projects: background slots, views, placed
// instances and tiles; no layers.
//
// Room record (words): 0 name; 4 caption (0 = none); 8 width; 12 height;
//   16 speed; 20 persistent; 24 colour (BGR); 28 show colour; 32 creation code
//   index (-1 = none); 36 flags (bit 0 views enabled, bit 1 clear view
//   background, bit 2 do NOT clear the display buffer, bits 16-31 room
//   format); 40 backgrounds list; 44 views list; 48 instances list; 52 tiles
//   list; 56 physics world; 60..72 four words kept as given; 76 gravity x
//   f32; 80 gravity y f32; 84 pixels to metres f32; 88 layer list (0: none).
// The four lists are always written, possibly empty, after the record.
// Background record (10 words): visible, foreground, background index, x, y,
//   tile horizontally, tile vertically, horizontal speed, vertical speed,
//   stretch.
// View record (14 words): visible, view x, y, width, height, port x, y,
//   width, height, horizontal border, vertical border, horizontal speed,
//   vertical speed, followed object.
// Instance record (10 words): x, y, object index, instance id, creation code
//   index, x scale f32, y scale f32, colour (alpha in the top byte), angle
//   f32, pre-create code index.
// Tile record (12 words): x, y, background index, source left, top, width,
//   height, depth, tile id, x scale f32, y scale f32, colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/writer/chunk_list.h"

namespace vtwriter {

// Instance ids of placed instances are this base plus the number their
// creation-code name carries.
constexpr int32_t kPlacedInstanceIdBase = 100000;

struct RoomBackgroundDesc {
    bool visible = false;
    bool foreground = false;
    int32_t background = -1;
    int32_t x = 0, y = 0;
    bool tileHorizontally = true, tileVertically = true;
    int32_t horizontalSpeed = 0, verticalSpeed = 0;
    bool stretch = false;
};

struct RoomViewDesc {
    bool visible = false;
    int32_t viewX = 0, viewY = 0, viewWidth = 640, viewHeight = 480;
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    int32_t horizontalBorder = 32, verticalBorder = 32;
    int32_t horizontalSpeed = -1, verticalSpeed = -1;
    int32_t followedObject = -1;
};

struct RoomInstanceDesc {
    int32_t x = 0, y = 0;
    int32_t object = 0;
    int32_t id = 0;
    int32_t creationCode = -1;
    float xScale = 1.0f, yScale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;  // blend in the low 24 bits, alpha on top
    float angle = 0.0f;
    int32_t preCreateCode = -1;
};

struct RoomTileDesc {
    int32_t x = 0, y = 0;
    int32_t background = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t depth = 0;
    int32_t id = 0;
    float xScale = 1.0f, yScale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};

struct RoomDesc {
    std::string name;
    std::optional<std::string> caption;
    int32_t width = 640, height = 480;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    int32_t creationCode = -1;
    bool viewsEnabled = false;
    bool clearViewBackground = false;
    bool clearDisplayBuffer = true;  // stored inverted in flags bit 2
    uint16_t roomFormat = 1;         // below 2: no layer list
    std::vector<RoomBackgroundDesc> backgrounds;
    std::vector<RoomViewDesc> views;
    std::vector<RoomInstanceDesc> instances;
    std::vector<RoomTileDesc> tiles;
    bool physics = false;
    std::array<uint32_t, 4> reserved60{};
    float gravityX = 0.0f, gravityY = 10.0f;
    float pixelsToMetres = 0.1f;
};

void WriteRooms(Context& c, const std::vector<std::optional<RoomDesc>>& rooms);
Chunk RoomsChunk(std::vector<std::optional<RoomDesc>> rooms);

}  // namespace vtwriter
