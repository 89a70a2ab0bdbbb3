// A room template from its record in the "ROOM" chunk. All words are 32-bit
// little-endian; texts and lists are image offsets (0 = absent); a list is a
// count and that many record offsets.
//
// Room record (byte offsets):
//   0 name; 4 caption; 8 width; 12 height; 16 speed; 20 persistent;
//   24 colour (BGR); 28 show colour; 32 creation code index (-1 none);
//   36 flags: bit 0 views enabled, bit 1 clear view background, bit 2 do not
//      clear the display buffer, bits 16-31 room format;
//   40 backgrounds; 44 views; 48 instances; 52 tiles (lists);
//   data format 6 and later: 56 physics world; 60..72 not read;
//      76 gravity x, 80 gravity y, 84 pixels to metres (f32);
//   room format 2 and later: 88 layer list.
// Background record (10 words): visible, foreground, background, x, y, tile
//   horizontally, tile vertically, hspeed, vspeed, stretch.
// View record (14 words): visible, view x, y, width, height, port x, y,
//   width, height, hborder, vborder, hspeed, vspeed, followed object.
// Instance record (10 words): x, y, object, id, creation code index, xscale
//   (f32), yscale (f32), colour (alpha in the top byte), angle (f32),
//   pre-create code index.
// Tile record (12 words): x, y, background, left, top, width, height, depth,
//   id, xscale (f32), yscale (f32), colour.
#include <unordered_set>
#include <vector>

#include "engine/data/background.h"
#include "engine/data/game_header.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/graphics/camera.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/timing.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/code.h"

namespace {

constexpr size_t kRecordSize = 56;         // up to the tile list
constexpr size_t kRecordPhysicsSize = 88;  // with the physics words
constexpr size_t kRecordLayersSize = 92;   // with the layer list
constexpr int32_t kPhysicsFormat = 6;
constexpr uint32_t kLayerRoomFormat = 2;
constexpr size_t kBackgroundSize = 40;
constexpr size_t kViewSize = 56;
constexpr size_t kInstanceSize = 40;
constexpr size_t kTileSize = 48;
constexpr uint32_t kFlagViewsEnabled = 1u << 0;
constexpr uint32_t kFlagClearViewBackground = 1u << 1;
constexpr uint32_t kFlagKeepDisplayBuffer = 1u << 2;

// The record offsets of a list, each checked to hold recordSize bytes inside
// the image. A list offset of 0 is an empty list. False with the view's error.
bool ReadList(CDataView& v, size_t list, size_t recordSize, const char* field,
              std::vector<uint32_t>* records) {
    records->clear();
    if (list == 0) return true;
    const uint32_t count = v.ListCount(list, 4, field);
    for (uint32_t k = 0; k < count && !v.Failed(); ++k) {
        const uint32_t record = v.U32(list + 4 + 4 * size_t{k}, field);
        if (v.Failed()) break;
        if (record == 0) return v.Fail(field, "record %u of the list at %zu is missing", k, list);
        records->push_back(v.RecordAt(record, recordSize, field));
    }
    return !v.Failed();
}

bool Flag(CDataView& v, size_t at, const char* field) {
    return v.I32(at, field) != 0;
}

}  // namespace

bool CRoom::LoadFromChunk(CDataView& v, size_t entry) {
    Clear();
    const uint32_t flags = v.U32(entry + 36, "room flags");
    const uint32_t roomFormat = flags >> 16;
    const bool physicsWords = Header_FormatVersion() >= kPhysicsFormat;
    size_t size = physicsWords ? kRecordPhysicsSize : kRecordSize;
    if (roomFormat >= kLayerRoomFormat) size = kRecordLayersSize;
    if (!v.RecordAt(entry, size, "room")) return false;

    const char* name = v.String(v.U32(entry, "room name"), "room name");
    const char* caption = v.String(v.U32(entry + 4, "room caption"), "room caption");
    const int32_t width = v.I32(entry + 8, "room width");
    const int32_t height = v.I32(entry + 12, "room height");
    const int32_t speed = v.I32(entry + 16, "room speed");
    const bool persistent = Flag(v, entry + 20, "room persistent");
    const uint32_t colour = v.U32(entry + 24, "room colour");
    const bool showColour = Flag(v, entry + 28, "room show colour");
    const int32_t codeIndex = v.I32(entry + 32, "room creation code");
    std::vector<uint32_t> backgrounds, views, instances, tiles;
    uint32_t layerList = 0;
    ReadList(v, v.U32(entry + 40, "room backgrounds"), kBackgroundSize, "room backgrounds",
             &backgrounds);
    ReadList(v, v.U32(entry + 44, "room views"), kViewSize, "room views", &views);
    const size_t instanceList = v.U32(entry + 48, "room instances");
    ReadList(v, instanceList, kInstanceSize, "room instances", &instances);
    ReadList(v, v.U32(entry + 52, "room tiles"), kTileSize, "room tiles", &tiles);
    if (roomFormat >= kLayerRoomFormat) layerList = v.U32(entry + 88, "room layers");
    if (v.Failed()) return false;
    if (!name) return v.Fail("room name", "a room record at %zu has no name", entry);
    if (backgrounds.size() > ROOM_BACKGROUND_COUNT)
        return v.Fail("room backgrounds", "room %s has %zu backgrounds (at most %d)", name,
                      backgrounds.size(), ROOM_BACKGROUND_COUNT);
    if (views.size() > ROOM_VIEW_COUNT)
        return v.Fail("room views", "room %s has %zu views (at most %d)", name, views.size(),
                      ROOM_VIEW_COUNT);

    m_name = name;
    m_caption = caption ? caption : "";
    m_width = width;
    m_height = height;
    m_speed = speed;
    m_persistent = persistent;
    m_colour = colour;
    m_showColour = showColour;
    m_enableViews = (flags & kFlagViewsEnabled) != 0;
    m_clearViewBackground = (flags & kFlagClearViewBackground) != 0;
    m_clearDisplayBuffer = (flags & kFlagKeepDisplayBuffer) == 0;

    if (physicsWords) {
        m_physics = Flag(v, entry + 56, "room physics world");
        m_physicsGravityX = DoubleToInt32(v.F32(entry + 76, "room gravity x"));
        m_physicsGravityY = DoubleToInt32(v.F32(entry + 80, "room gravity y"));
        m_physicsPixelToMetre = v.F32(entry + 84, "room pixels to metres");
    }

    for (size_t i = 0; i < backgrounds.size(); ++i) {
        const uint32_t r = backgrounds[i];
        RoomBackground& b = m_Backgrounds[i];
        b.visible = Flag(v, r, "room background");
        b.foreground = Flag(v, r + 4, "room background");
        b.index = v.I32(r + 8, "room background");
        b.x = static_cast<float>(v.I32(r + 12, "room background"));
        b.y = static_cast<float>(v.I32(r + 16, "room background"));
        b.tileHorizontally = Flag(v, r + 20, "room background");
        b.tileVertically = Flag(v, r + 24, "room background");
        b.hspeed = static_cast<float>(v.I32(r + 28, "room background"));
        b.vspeed = static_cast<float>(v.I32(r + 32, "room background"));
        b.blend = 0xFFFFFF;
        b.alpha = 1.0f;
        const bool stretch = Flag(v, r + 36, "room background");
        if (const CBackground* image = stretch ? Background_Data(b.index) : nullptr) {
            if (image->GetWidth() > 0)
                b.xscale = static_cast<float>(m_width) / static_cast<float>(image->GetWidth());
            if (image->GetHeight() > 0)
                b.yscale = static_cast<float>(m_height) / static_cast<float>(image->GetHeight());
        }
    }

    for (size_t i = 0; i < views.size(); ++i) {
        const uint32_t r = views[i];
        RoomView& view = m_Views[i];
        view.visible = Flag(v, r, "room view");
        view.viewX = static_cast<float>(v.I32(r + 4, "room view"));
        view.viewY = static_cast<float>(v.I32(r + 8, "room view"));
        view.viewWidth = static_cast<float>(v.I32(r + 12, "room view"));
        view.viewHeight = static_cast<float>(v.I32(r + 16, "room view"));
        view.portX = v.I32(r + 20, "room view");
        view.portY = v.I32(r + 24, "room view");
        view.portWidth = v.I32(r + 28, "room view");
        view.portHeight = v.I32(r + 32, "room view");
        view.angle = 0.0f;
        view.hborder = v.I32(r + 36, "room view");
        view.vborder = v.I32(r + 40, "room view");
        view.hspeed = v.I32(r + 44, "room view");
        view.vspeed = v.I32(r + 48, "room view");
        view.followObject = v.I32(r + 52, "room view");
    }

    // Instance records: ids of placed instances are 100000 and up (lower
    // numbers are object indices) and unique within the room.
    std::vector<RoomInstanceEntry> placed(instances.size());
    std::vector<int32_t> codeIndices(2 * instances.size());
    std::unordered_set<int32_t> ids;
    for (size_t k = 0; k < instances.size(); ++k) {
        const uint32_t r = instances[k];
        RoomInstanceEntry& e = placed[k];
        e.x = v.I32(r, "room instance");
        e.y = v.I32(r + 4, "room instance");
        e.objectIndex = v.I32(r + 8, "room instance");
        e.id = v.I32(r + 12, "room instance");
        codeIndices[2 * k] = v.I32(r + 16, "room instance");
        e.xscale = v.F32(r + 20, "room instance");
        e.yscale = v.F32(r + 24, "room instance");
        e.colour = v.U32(r + 28, "room instance");
        e.angle = v.F32(r + 32, "room instance");
        codeIndices[2 * k + 1] = v.I32(r + 36, "room instance");
        if (v.Failed()) return false;
        if (e.objectIndex < 0) continue;
        if (e.id < INSTANCE_ID_FIRST)
            return v.Fail("room instance", "room %s places instance id %d (ids start at %d)", name,
                          e.id, INSTANCE_ID_FIRST);
        if (!ids.insert(e.id).second)
            return v.Fail("room instance", "room %s places instance id %d twice", name, e.id);
    }

    std::vector<RoomTileEntry> tileEntries(tiles.size());
    for (size_t k = 0; k < tiles.size(); ++k) {
        const uint32_t r = tiles[k];
        RoomTileEntry& t = tileEntries[k];
        t.x = v.I32(r, "room tile");
        t.y = v.I32(r + 4, "room tile");
        t.background = v.I32(r + 8, "room tile");
        t.left = v.I32(r + 12, "room tile");
        t.top = v.I32(r + 16, "room tile");
        t.width = v.I32(r + 20, "room tile");
        t.height = v.I32(r + 24, "room tile");
        t.depth = v.I32(r + 28, "room tile");
        t.id = v.I32(r + 32, "room tile");
        t.xscale = v.F32(r + 36, "room tile");
        t.yscale = v.F32(r + 40, "room tile");
        t.colour = v.U32(r + 44, "room tile");
    }
    if (v.Failed()) return false;

    // The layers are checked as they are built; a rejected list leaves none.
    if (!Layer_LoadFromRoomData(this, v, layerList)) {
        Layer_DestroyAll(this);
        return false;
    }

    // Everything is read and checked: the code objects are made now, so a
    // rejected record leaves none behind.
    m_hasEntry = true;
    m_pCreationCode = codeIndex == -1 ? nullptr : Room_NewCreationCode(codeIndex);
    if (m_physics) {
        // In the layer format the world steps at the game speed, as the frame
        // loop does; else at the room speed.
        const int32_t updateSpeed = Layer_RuntimeOn() && LayerHooks.fps
                                        ? Timing_WholeRate(LayerHooks.fps())
                                        : m_speed;
        m_pPhysicsWorld = CPhysicsWorld::Create(updateSpeed, m_physicsPixelToMetre);
        m_pPhysicsWorld->SetGravity(static_cast<float>(m_physicsGravityX),
                                    static_cast<float>(m_physicsGravityY));
    }
    // In the layer format every view of the record draws through a camera of
    // its own, centred on the view rectangle.
    if (Layer_RuntimeOn()) {
        for (size_t i = 0; i < views.size(); ++i) {
            RoomView& view = m_Views[i];
            const CCamera* camera = Camera_CreateForView(
                view.viewX, view.viewY, view.viewWidth, view.viewHeight,
                static_cast<float>(view.hspeed), static_cast<float>(view.vspeed),
                static_cast<float>(view.hborder), static_cast<float>(view.vborder),
                view.followObject);
            view.cameraId = camera->m_id;
        }
    }
    if (!placed.empty()) {
        for (size_t k = 0; k < placed.size(); ++k) {
            placed[k].creationCode = AddCode(codeIndices[2 * k], 0);
            placed[k].preCreateCode = AddCode(codeIndices[2 * k + 1], 0);
        }
        m_pInstanceEntries = std::make_unique<std::vector<RoomInstanceEntry>>(std::move(placed));
    }
    m_pTileEntries = std::make_unique<std::vector<RoomTileEntry>>(std::move(tileEntries));
    return true;
}
