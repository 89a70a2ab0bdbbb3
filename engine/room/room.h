#include "engine/room/run_rooms.h"
// Rooms. One record type, CRoom, holds a room in two forms:
//   - the template, one per room index, built once from the room's record in
//     the "ROOM" chunk (LoadFromChunk) or made by room_add, room_duplicate or
//     room_assign; its instance-creation and tile records are kept as entry
//     tables, decoded and checked at load. Instances are made from them only
//     when a live room is built.
//   - the live room, built from its template (CopyFromTemplate) each time the
//     game enters a room that is not kept.
//
// Instance lists: a room's instance is in exactly one of two lists, both
// doubly linked through i_roomprev (towards the first entry) and i_roomnext:
//   - the active list, in ascending sort depth from first to last, the sort
//     depth being the depth the instance had when it was filed; an instance
//     filed at the depth of others goes after them. Drawing walks it from the
//     last entry, so the deepest instance is drawn first. It may still hold
//     instances destroyed or deactivated during the step; passes skip them.
//   - the inactive list, in the order in which instances were deactivated.
// Besides its list, a live instance is registered under its id in the
// instance-id map; the room keeps the two in step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/room/layers.h"

class CCode;
class CDataView;
class CInstance;
class IBuffer;
class CPhysicsWorld;

constexpr int32_t ROOM_BACKGROUND_COUNT = 8;
constexpr int32_t ROOM_VIEW_COUNT = 8;

// One legacy background slot.
struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0.0f;
    float y = 0.0f;
    bool tileHorizontally = true;
    bool tileVertically = true;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
};

// One view slot. Speeds of -1 are unlimited; the followed object is an object
// index, or an instance id of 100000 and up.
struct RoomView {
    bool visible = false;
    float viewX = 0.0f;
    float viewY = 0.0f;
    float viewWidth = 640.0f;
    float viewHeight = 480.0f;
    int32_t portX = 0;
    int32_t portY = 0;
    int32_t portWidth = 640;
    int32_t portHeight = 480;
    float angle = 0.0f;
    int32_t hborder = 32;
    int32_t vborder = 32;
    int32_t hspeed = -1;
    int32_t vspeed = -1;
    int32_t followObject = -1;
    int32_t surfaceId = -1;  // -1: draw to the current target
    int32_t cameraId = -1;
};

// A legacy tile of a live room.
struct RoomTile {
    float x = 0.0f;
    float y = 0.0f;
    int32_t background = -1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    float depth = 0.0f;
    int32_t id = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
    bool visible = true;
};

// An instance-creation record of a template. The two codes are positions in
// the code table (GetCode); -1 is no code.
struct RoomInstanceEntry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t objectIndex = 0;  // negative: no instance is made
    int32_t id = 0;
    int32_t creationCode = -1;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;  // blend in the low 24 bits, alpha in the top byte
    float angle = 0.0f;
    int32_t preCreateCode = -1;
};

// A tile record of a template.
struct RoomTileEntry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t background = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t id = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};

class CRoom {
public:
    CRoom();
    // Deletes every instance still listed, the tiles and the physics world.
    // RunRooms.current names this room meanwhile; in the layer format the live
    // instances that are not persistent get their clean-up event first.
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // --- The record (room.cpp) ---------------------------------------------
    // Back to the defaults: entry tables and texts dropped, slots reset,
    // every instance deleted, tiles and creation ids freed. The physics
    // world, the creation code, the name and the owns-entry flag stay.
    void Clear();
    // Builds a template from the record at an image offset of the "ROOM"
    // chunk the view is set to. False, with the view's error naming the
    // field, when the record or one of its lists is malformed.
    bool LoadFromChunk(CDataView& view, size_t entry);
    // Fills this room from a template (nothing more when it is null). With
    // instantiate, the template's records become instances of this room.
    void CopyFromTemplate(const CRoom* source, bool clear, bool instantiate);
    // A room of room_add: an entry of its own with empty tables, speed 30.
    void CreateEmptyEntry();

    // Template edits (room_instance_add, room_tile_add, room_tile_clear).
    // AddInstanceEntry returns the new instance id, AddTile the new tile id.
    int32_t AddInstanceEntry(int32_t objectIndex, float x, float y);
    // room_instance_clear: has no effect on the template.
    void ClearInstanceEntries() {}
    int32_t AddTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height,
                    int32_t x, int32_t y, int32_t depth, float xscale, float yscale,
                    uint32_t colour);
    void ClearTileEntries();

    // --- Saved games (room_save.cpp, record in room_save.h) --------------------
    // Appends the room record. A room with a physics world cannot be saved:
    // the error is reported and false returned, nothing written.
    bool Save(IBuffer* buffer);

    // --- Legacy tiles of a live room (room_tiles.cpp) --------------------------
    // Depth selections match a depth exactly. A tile's box runs from x to
    // x + width x xscale (and likewise in y), the ends ordered; a point is
    // inside when low <= p < high.
    // Appends a tile with a new tile id; answers its index.
    int32_t AddTileRecord(const RoomTile& tile);
    int32_t FindTileIndex(int32_t id);
    void DeleteTileAt(int32_t index);
    // Stable, by descending depth; nothing moves when already in order.
    void SortTiles();
    void HideTilesAtDepth(float depth);
    void ShowTilesAtDepth(float depth);
    void DeleteTilesAtDepth(float depth);
    void ShiftTilesAtDepth(float depth, float dx, float dy);
    // The tile at the depth holding the point whose box centre is nearest
    // (the earlier on a tie), or -1.
    int32_t FindTileAt(float depth, float x, float y);
    void DeleteTilesAt(float depth, float x, float y);
    void SetTilesDepth(float depth, float newDepth);
    void ClearTiles();

    // --- Instance lists (room_instances.cpp) ----------------------------------
    // instance_create: the next instance id, the object's properties, the
    // physics fixture, filed by depth, registered, in the collision index.
    CInstance* AddInstance(int32_t objectIndex, float x, float y);
    // instance_create_depth: the same at the given depth.
    CInstance* AddInstanceAtDepth(int32_t depth, int32_t objectIndex, float x, float y);
    // Unregisters, unlinks (from whichever list holds it) and deletes.
    void DeleteInstance(CInstance* instance);
    // Deletes the destroyed instances of the active list: those listed by
    // RunRooms_NoteDestroyed; the whole list is searched as well when the
    // destroyed-instance count says more were marked, or some arrived marked.
    void RemoveDeadInstances();
    // Moves instances between the lists to follow i_deactivated: first the
    // reactivated ones back into the active list, then the deactivated out.
    void ReactivateInstances();
    // Takes the instance out of whichever list of this room holds it; nothing
    // when none does. It stays registered and alive.
    void UnlinkInstance(CInstance* instance);
    // Every active (inactive) instance unregistered, unlinked and deleted.
    void DeleteActiveInstances();
    void DeleteInactiveInstances();
    // The clean-up event for every persistent active instance (game end).
    void CleanUpPersistentInstances();

    // The one insertion rule of the active list: from the last entry towards
    // the first, after the first entry whose sort depth is at most the
    // instance's depth, else first; the sort depth becomes the depth.
    void AddToActiveByDepth(CInstance* instance);
    // Files active instances of this room again by their depths, with the
    // result of taking them all out and then filing them one after another,
    // in the order given, by AddToActiveByDepth: at equal depths the others
    // first, then these in the given order. One sort of the instances and
    // one walk of the list (NaN depths included). The vector is reordered.
    void RefileByDepth(std::vector<CInstance*>& instances);
    // Appends the instance to the inactive list.
    void AddToInactive(CInstance* instance);
    bool HoldsActive(const CInstance* instance) const;
    bool HoldsInactive(const CInstance* instance) const;
    // Unlinks every instance of both lists without deleting any.
    void UnlinkAll();

    // --- Fields ------------------------------------------------------------------
    std::string m_name;
    std::string m_caption;
    int32_t m_speed = 30;  // steps per second
    int32_t m_width = 640;
    int32_t m_height = 480;
    bool m_persistent = false;
    uint32_t m_colour = 0xC0C0C0;  // background colour, 24-bit BGR
    bool m_showColour = true;
    RoomBackground m_Backgrounds[ROOM_BACKGROUND_COUNT];
    bool m_enableViews = false;
    bool m_clearViewBackground = false;
    bool m_clearDisplayBuffer = false;
    RoomView m_Views[ROOM_VIEW_COUNT];
    std::string m_codeText;  // source text of the creation code; "" for compiled code
    // Shared by a template and the rooms built from it; the room table owns it.
    CCode* m_pCreationCode = nullptr;
    bool m_physics = false;  // the room has a physics world
    int32_t m_physicsGravityX = 0;
    int32_t m_physicsGravityY = 0;
    float m_physicsPixelToMetre = 0.1f;
    CPhysicsWorld* m_pPhysicsWorld = nullptr;  // owned

    CInstance* m_ActiveFirst = nullptr;
    CInstance* m_ActiveLast = nullptr;
    int32_t m_ActiveCount = 0;
    CInstance* m_InactiveFirst = nullptr;
    CInstance* m_InactiveLast = nullptr;
    int32_t m_InactiveCount = 0;

    // Ids of the instances made from the entry table, in entry order: the
    // order of their creation events.
    std::vector<int32_t> m_CreationIds;

    int32_t m_tileCacheIndex = -1;  // a hint: the tile last found by id
    std::vector<RoomTile> m_Tiles;

    // The layer format's layers, owned by this room.
    RoomLayerState m_Layers;

    // The entry: set for templates and for the rooms built from them. A
    // template keeps its records in the two tables (null: no table); a live
    // room has no tables of its own. m_ownsEntry: the tables are this room's
    // own copies, kept when the room is refilled (room_duplicate).
    bool m_hasEntry = false;
    bool m_ownsEntry = false;
    std::unique_ptr<std::vector<RoomInstanceEntry>> m_pInstanceEntries;
    std::unique_ptr<std::vector<RoomTileEntry>> m_pTileEntries;

private:
    // Links an instance into the active list right after another (null: at
    // the head), taking its depth as its sort depth.
    void LinkActiveAfter(CInstance* after, CInstance* instance);
    // Takes an instance out of the active list.
    void UnlinkActive(CInstance* instance);
    // One destroyed instance of the active list: out of the queues, the id
    // map, its layer and the list, then deleted.
    void DeleteDeadInstance(CInstance* instance);
    // The last active entry whose sort depth is exactly depth, when a run
    // tail slot knows it; null otherwise (and for NaN).
    CInstance* KnownRunTail(float depth) const;
    void ForgetRunTails();
    // RefileByDepth when a depth is NaN; the instances are out of the list.
    void RefileWithNaN(std::vector<CInstance*>& instances);

    // Run tails: for a few sort depths, the last entry of the active list
    // with that sort depth. The list's sort depths ascend (NaN entries
    // aside), so that entry is where a new instance of that depth is filed:
    // filing at a depth the list already holds (the bullets of a step, say)
    // starts there instead of walking from the last entry past every deeper
    // instance. A slot is chosen by the depth. Every link and unlink of the
    // active list keeps the slots exact: a slot is overwritten or emptied,
    // never left naming the wrong entry; refiling empties them all.
    struct RunTail {
        float depth;
        CInstance* tail;  // null: the slot is empty
    };
    static constexpr int32_t kRunTailSlots = 16;
    RunTail m_runTails[kRunTailSlots] = {};
    void InsertTemplateInstance(const RoomInstanceEntry& entry);
    void TilesFromEntries(const std::vector<RoomTileEntry>& entries);
};

// Moves every background slot of the room by its speeds (end of each step).
void Room_ScrollBackgrounds(CRoom* room);
