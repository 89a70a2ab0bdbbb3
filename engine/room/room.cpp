// The room record: construction, Clear, the template copy that builds a live
// room, the entry tables scripts edit, and background scrolling.
#include "engine/room/room.h"

#include "engine/effects/physics/physics_world.h"
#include "engine/graphics/camera.h"
#include "engine/room/collision_index.h"
#include "engine/room/layers.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/code.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"

namespace {

// The nearest of 1/255 as a float: alpha = top byte of a colour word x this.
constexpr float kAlphaPerUnit = 0.003921569f;

}  // namespace

// Clear supplies the starting values, so a new room and a cleared one agree on the fields it sets,
// such as 640 by 480 at speed 30.
CRoom::CRoom() {
    Clear();
}

// The room makes itself current first, so clean-up event code that asks for the current room finds
// the one being destroyed.
CRoom::~CRoom() {
    CRoom* const saved = RunRooms.current;
    RunRooms.current = this;
    if (Layer_RuntimeOn()) {
        for (CInstance* i = m_ActiveFirst; i;) {
            // The link is read before the event runs, because event code may change the list the
            // instance stands in.
            CInstance* next = i->i_roomnext;
            if (!i->i_marked && !i->i_deactivated && !i->i_persistent)
                PerformInstanceEvent(i, i, EVENT_CLEANUP, 0);
            i = next;
        }
    }
    // Instances are deleted here, while the physics world still exists; Clear does not touch that
    // world, so it is released separately afterwards.
    Clear();
    CPhysicsWorld::Release(m_pPhysicsWorld);
    m_pPhysicsWorld = nullptr;
    // A room deleted while current leaves no room current behind it.
    RunRooms.current = saved == this ? nullptr : saved;
}

// Returns the room to its defaults and deletes its instances, tiles and layers. It does not itself
// reset m_ownsEntry, m_pCreationCode or the physics world, so a caller that reuses the room still
// has those.
void CRoom::Clear() {
    m_hasEntry = false;
    m_pInstanceEntries.reset();
    m_pTileEntries.reset();
    m_caption.clear();
    m_codeText.clear();
    m_speed = 30;
    m_width = 640;
    m_height = 480;
    m_persistent = false;
    m_colour = 0xC0C0C0;
    m_showColour = true;
    for (RoomBackground& b : m_Backgrounds) b = RoomBackground{};
    m_enableViews = false;
    m_clearViewBackground = false;
    m_clearDisplayBuffer = false;
    const bool viewCameras = Layer_RuntimeOn();
    for (RoomView& v : m_Views) {
        // In the layer format each view owns its camera.
        if (viewCameras && v.cameraId != -1) Camera_Destroy(v.cameraId);
        // The surface id outlives the reset, while the camera has to be destroyed beforehand
        // because the reset drops its id.
        const int32_t surface = v.surfaceId;
        v = RoomView{};
        v.surfaceId = surface;
    }
    m_physics = false;
    DeleteActiveInstances();
    DeleteInactiveInstances();
    m_CreationIds.clear();
    m_CreationIds.shrink_to_fit();
    m_Tiles.clear();
    m_Tiles.shrink_to_fit();
    // The cached index goes back to -1 whenever m_Tiles is emptied or rebuilt here, so it cannot
    // point at a tile of the old table.
    m_tileCacheIndex = -1;
    Layer_DestroyAll(this);
}

// With clear set, the room is emptied even when source is null, which leaves a default room.
// Source must not be this room, since clearing would wipe it before the copy. Without instantiate,
// no instances or tiles are made from the entries, but instances the template itself holds are
// still copied.
void CRoom::CopyFromTemplate(const CRoom* source, bool clear, bool instantiate) {
    if (clear) Clear();
    if (!source) return;

    m_caption = source->m_caption;
    m_codeText = source->m_codeText;
    m_width = source->m_width;
    m_height = source->m_height;
    m_speed = source->m_speed;
    m_persistent = source->m_persistent;
    m_colour = source->m_colour;
    m_showColour = source->m_showColour;
    m_pCreationCode = source->m_pCreationCode;
    m_physics = source->m_physics;
    m_physicsGravityX = source->m_physicsGravityX;
    m_physicsGravityY = source->m_physicsGravityY;
    m_physicsPixelToMetre = source->m_physicsPixelToMetre;
    for (int32_t i = 0; i < ROOM_BACKGROUND_COUNT; ++i) m_Backgrounds[i] = source->m_Backgrounds[i];
    m_enableViews = source->m_enableViews;
    m_clearViewBackground = source->m_clearViewBackground;
    m_clearDisplayBuffer = source->m_clearDisplayBuffer;
    const bool viewCameras = Layer_RuntimeOn();
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        // The plain assignment below would bring in the template's surface id, so the room's own
        // is put back after it.
        const int32_t surface = m_Views[i].surfaceId;
        m_Views[i] = source->m_Views[i];
        m_Views[i].surfaceId = surface;
        // The copy's view gets a camera of its own, copied from the template
        // view's camera (none when that camera is gone).
        if (viewCameras) {
            const CCamera* camera = Camera_Clone(source->m_Views[i].cameraId);
            m_Views[i].cameraId = camera ? camera->m_id : -1;
        }
    }
    // A template without a physics world leaves this room's world as it is.
    if (source->m_pPhysicsWorld) {
        CPhysicsWorld::Release(m_pPhysicsWorld);
        m_pPhysicsWorld = CPhysicsWorld::Copy(*source->m_pPhysicsWorld);
    }

    // A room that owns its entry (room_duplicate) keeps copies of the
    // template's records; any other room works from the template's tables.
    if (m_ownsEntry) {
        m_hasEntry = true;
        // A table the template lacks becomes an empty one here, not null.
        m_pInstanceEntries = std::make_unique<std::vector<RoomInstanceEntry>>();
        if (source->m_pInstanceEntries) *m_pInstanceEntries = *source->m_pInstanceEntries;
        m_pTileEntries = std::make_unique<std::vector<RoomTileEntry>>();
        if (source->m_pTileEntries) *m_pTileEntries = *source->m_pTileEntries;
    } else {
        // Only the flag is taken over; the entries are read from source further down.
        m_hasEntry = source->m_hasEntry;
    }

    // Layers must be copied before instances are made, because InsertTemplateInstance finds an
    // instance's layer through the copied elements.
    Layer_CopyFromTemplate(this, source);

    if (instantiate && source->m_hasEntry) {
        if (source->m_pInstanceEntries) {
            m_CreationIds.reserve(source->m_pInstanceEntries->size());
            for (const RoomInstanceEntry& e : *source->m_pInstanceEntries)
                InsertTemplateInstance(e);
        }
        // An entry table wins, even an empty one. The template's finished tiles are copied only
        // when it has no table and this room does not own its entry.
        if (source->m_pTileEntries) {
            TilesFromEntries(*source->m_pTileEntries);
        } else if (!m_ownsEntry) {
            m_Tiles = source->m_Tiles;
        }
    }

    // Instances a template holds (only after room_assign) are copied with
    // their ids; the copies join neither a layer nor the collision index.
    for (CInstance* s = source->m_ActiveFirst; s; s = s->i_roomnext) {
        auto* copy = new CInstance(s->i_x, s->i_y, s->i_id, -1, false);
        copy->CopyFrom(s, true);
        // Filing by depth waits until CopyFrom has filled the copy, which was constructed with
        // object index -1.
        AddToActiveByDepth(copy);
        InstanceIdMap().Insert(copy->i_id, copy);
    }
    for (CInstance* s = source->m_InactiveFirst; s; s = s->i_roomnext) {
        auto* copy = new CInstance(s->i_x, s->i_y, s->i_id, -1, false);
        copy->CopyFrom(s, false);
        AddToInactive(copy);
        InstanceIdMap().Insert(copy->i_id, copy);
    }
}

// Turns one record into a live instance. A record with a negative object index makes nothing, and
// its id is not added to m_CreationIds.
void CRoom::InsertTemplateInstance(const RoomInstanceEntry& e) {
    if (e.objectIndex < 0) return;
    auto* instance =
        new CInstance(static_cast<float>(e.x), static_cast<float>(e.y), e.id, e.objectIndex, true);
    instance->i_creationcode = GetCode(e.creationCode);
    instance->i_precreatecode = GetCode(e.preCreateCode);
    instance->SetImageXScale(e.xscale);
    instance->SetImageYScale(e.yscale);
    instance->SetImageAngle(e.angle);
    // The colour word holds the blend in its low 24 bits and alpha in its top byte: 0x80FF0000
    // gives blend 0xFF0000 and alpha 128 x 0.003921569, about 0.5.
    instance->i_imageblend = e.colour & 0xFFFFFF;
    instance->i_imagealpha = static_cast<float>(e.colour >> 24) * kAlphaPerUnit;
    // Set before the fixture is made and not restored here; the next record overwrites it.
    EventState.current.objectIndex = instance->i_objindex;
    instance->CreatePhysicsFixture(this);
    // On the layer whose copied element names it, before it is filed by depth.
    if (CLayer* layer = Layer_FindById(this, Layer_GetInstanceLayerId(this, e.id)))
        Layer_AddInstanceToLayer(this, layer, instance);
    AddToActiveByDepth(instance);
    InstanceIdMap().Insert(instance->i_id, instance);
    Collision_AddInstance(instance);
    // Ids are collected in the order of the records, not by depth.
    m_CreationIds.push_back(instance->i_id);
}

// Replaces the whole tile table with one tile per record, all visible.
void CRoom::TilesFromEntries(const std::vector<RoomTileEntry>& entries) {
    m_Tiles.clear();
    m_Tiles.reserve(entries.size());
    for (const RoomTileEntry& e : entries) {
        RoomTile t;
        t.x = static_cast<float>(e.x);
        t.y = static_cast<float>(e.y);
        t.background = e.background;
        t.left = e.left;
        t.top = e.top;
        t.width = e.width;
        t.height = e.height;
        // A float holds whole numbers exactly only up to 16777216, so a depth of 16777217 becomes
        // 16777216.
        t.depth = static_cast<float>(e.depth);
        t.id = e.id;
        t.xscale = e.xscale;
        t.yscale = e.yscale;
        t.blend = e.colour & 0xFFFFFF;
        t.alpha = static_cast<float>(e.colour >> 24) * kAlphaPerUnit;
        t.visible = true;
        m_Tiles.push_back(t);
    }
    m_tileCacheIndex = -1;
}

void CRoom::CreateEmptyEntry() {
    m_hasEntry = true;
    m_speed = 30;
    m_pInstanceEntries = std::make_unique<std::vector<RoomInstanceEntry>>();
    m_pTileEntries = std::make_unique<std::vector<RoomTileEntry>>();
}

// Adds a record only; no live instance appears until a room is built from it. CopyFromTemplate
// reads the records only if m_hasEntry is set, which this method leaves alone.
int32_t CRoom::AddInstanceEntry(int32_t objectIndex, float x, float y) {
    if (!m_pInstanceEntries)
        m_pInstanceEntries = std::make_unique<std::vector<RoomInstanceEntry>>();
    RoomInstanceEntry e;
    // Records keep whole-number positions, so a fraction in x or y is lost.
    e.x = DoubleToInt32(x);
    e.y = DoubleToInt32(y);
    e.objectIndex = objectIndex;
    e.id = Room_NewInstanceId();
    // No creation or pre-create code: an added record names no code slot.
    e.creationCode = -1;
    e.preCreateCode = -1;
    m_pInstanceEntries->push_back(e);
    return e.id;
}

int32_t CRoom::AddTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height,
                       int32_t x, int32_t y, int32_t depth, float xscale, float yscale,
                       uint32_t colour) {
    if (!m_pTileEntries) m_pTileEntries = std::make_unique<std::vector<RoomTileEntry>>();
    RoomTileEntry e;
    e.x = x;
    e.y = y;
    e.background = background;
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    e.depth = depth;
    e.id = Room_NewTileId();
    e.xscale = xscale;
    e.yscale = yscale;
    // Stored unsplit; TilesFromEntries later separates alpha from blend.
    e.colour = colour;
    m_pTileEntries->push_back(e);
    return e.id;
}

// The table is made empty rather than null, because with a null one CopyFromTemplate could fall
// back to m_Tiles and the tiles would return.
void CRoom::ClearTileEntries() {
    m_pTileEntries = std::make_unique<std::vector<RoomTileEntry>>();
}

// Moves each background by its speed once per call, without wrapping: at hspeed 2, x grows from 0
// to 60 in 30 calls.
void Room_ScrollBackgrounds(CRoom* room) {
    if (!room) return;
    for (RoomBackground& b : room->m_Backgrounds) {
        b.x += b.hspeed;
        b.y += b.vspeed;
    }
}
