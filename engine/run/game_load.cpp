// Reading a saved game back (layout in game_save.h): the whole state is read
// and checked into a SavedGame first, and applied only when all of it is
// sound, so a bad save never leaves the game half loaded.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/code_chunks.h"
#include "engine/data/game_header.h"
#include "engine/graphics/camera.h"
#include "engine/room/collision_index.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/room_save.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/game_save.h"
#include "engine/run/run_state.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/declared_globals.h"
#include "engine/script/object.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_fields.h"

namespace {

struct SavedGame {
    int32_t gameId = 0;
    int32_t room = 0;
    int32_t pendingRoom = PENDING_ROOM_NONE;
    int32_t transitionKind = 0;
    int32_t score = 0;
    bool showScore = false;
    bool captionChanged = false;
    std::string captionScore;
    int32_t lives = 0;
    bool showLives = false;
    std::string captionLives;
    double health = 0.0;
    bool showHealth = false;
    std::string captionHealth;
    int32_t cursorSprite = -1;
    int32_t stepCounter = 0;
    bool drawEventSwitch = true;
    SavedGlobals globals;
    std::vector<std::unique_ptr<CCamera>> cameras;
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    // One entry per live-room slot; null for a slot without a room.
    std::vector<std::unique_ptr<SavedRoom>> rooms;
};

bool Refuse(const char* why) {
    ReleaseConsole.Output("WARNING: Game load failed, %s\n", why);
    return false;
}

bool KnownPendingCode(int32_t code) {
    switch (code) {
        case PENDING_ROOM_NONE:
        case PENDING_ROOM_END_GAME:
        case PENDING_ROOM_RESTART:
        case PENDING_ROOM_LOAD_GAME:
        case PENDING_ROOM_STOP_RUNNER:
            return true;
        default:
            return code >= 0 && code < Room_Count() && Room_Exists(code);
    }
}

bool ReadState(BufferFieldReader& r, SavedGame* g) {
    if (r.S32() != GAME_SAVE_FORMAT || !r.Ok()) return Refuse("not a saved game of this format");
    g->gameId = r.S32();
    g->room = r.S32();
    g->pendingRoom = r.S32();
    g->transitionKind = r.S32();
    g->score = r.S32();
    g->showScore = r.Bool();
    g->captionChanged = r.Bool();
    g->captionScore = r.Text();
    g->lives = r.S32();
    g->showLives = r.Bool();
    g->captionLives = r.Text();
    g->health = r.F64();
    g->showHealth = r.Bool();
    g->captionHealth = r.Text();
    g->cursorSprite = r.S32();
    g->stepCounter = r.S32();
    g->drawEventSwitch = r.Bool();
    if (!r.Ok()) return Refuse("the save is damaged (game state)");

    const int32_t globals = Vari_GlobalCount();
    const bool globalsRead = ReadSavedGlobals(r.Buffer(), globals, &g->globals);
    if (g->globals.counted && g->globals.savedCount != globals)
        return Refuse("Save game format has changed");
    if (!globalsRead) return Refuse("the save is damaged (globals)");
    if (!CameraManager_ReadSaved(r.Buffer(), &g->cameras))
        return Refuse("the save is damaged (cameras)");

    // Every slot stands for a room of this game.
    const int32_t slots = r.S32();
    g->lastInstanceId = r.S32();
    g->lastTileId = r.S32();
    if (!r.Ok() || slots < 0 || slots > Room_Count())
        return Refuse("the save is damaged (live rooms)");
    for (int32_t slot = 0; slot < slots; ++slot) {
        const bool live = r.Bool();
        if (!r.Ok()) return Refuse("the save is damaged (live rooms)");
        g->rooms.emplace_back();
        if (!live) continue;
        const CRoom* data = Room_Data(slot);
        if (!data) return Refuse("the save is damaged (a room this game does not have)");
        if (data->m_physics) return Refuse("game_load unavailable for rooms using physics");
        auto room = std::make_unique<SavedRoom>();
        if (!Room_ReadSaved(r, room.get())) {
            char why[64];
            std::snprintf(why, sizeof why, "the save is damaged (room %d)", slot);
            return Refuse(why);
        }
        g->rooms.back() = std::move(room);
    }
    if (g->room < 0 || g->room >= slots || !g->rooms[static_cast<size_t>(g->room)])
        return Refuse("the save is damaged (current room)");
    if (!KnownPendingCode(g->pendingRoom))
        return Refuse("the save is damaged (pending room)");
    return true;
}

void SetCaption(RefString*& stored, const std::string& text) {
    RValue value;
    MakeStringValue(&value, text.c_str());
    if (stored) stored->Release();
    stored = value.pString;
    if (stored) ++stored->m_RefCount;
}

// Deletes a room after its instances, so that no event runs.
void DestroyRoom(CRoom* room) {
    room->DeleteActiveInstances();
    room->DeleteInactiveInstances();
    delete room;
}

void Apply(SavedGame& g) {
    CRunState& s = RunState;
    Header_SetGameId(static_cast<uint32_t>(g.gameId));
    s.transitionKind = g.transitionKind;
    s.score = g.score;
    s.showScore = g.showScore;
    s.scoreDisplayChanged = g.captionChanged;
    SetCaption(s.captionScore, g.captionScore);
    s.lives = g.lives;
    s.showLives = g.showLives;
    SetCaption(s.captionLives, g.captionLives);
    s.health = g.health;
    s.showHealth = g.showHealth;
    SetCaption(s.captionHealth, g.captionHealth);
    s.cursorSprite = g.cursorSprite;
    FrameLoop.pendingRoom = g.pendingRoom;
    FrameLoop.stepCounter = g.stepCounter;
    FrameLoop.drawEventSwitch = g.drawEventSwitch;
    ApplySavedGlobals(g.globals);

    if (CRoom* current = RunRooms.current) {
        current->DeleteActiveInstances();
        current->DeleteInactiveInstances();
    }
    Object_ClearInstanceLists();
    InstanceIdMap().Clear();
    for (CRoom*& slot : RunRooms.live) {
        CRoom* room = slot;
        slot = nullptr;
        if (room) DestroyRoom(room);
    }
    // The saved cameras replace every camera only now: a room that goes
    // destroys its views' cameras, whose ids the saved ones may reuse.
    CameraManager_ApplySaved(g.cameras);
    RunRooms_SetLength(static_cast<int32_t>(g.rooms.size()));
    Room_SetLastInstanceId(g.lastInstanceId);
    Room_SetLastTileId(g.lastTileId);
    for (size_t slot = 0; slot < g.rooms.size(); ++slot) {
        if (!g.rooms[slot]) continue;
        auto* room = new CRoom();
        if (const CRoom* data = Room_Data(static_cast<int32_t>(slot))) room->m_name = data->m_name;
        Room_ApplySaved(room, *g.rooms[slot]);
        RunRooms.live[slot] = room;
    }

    // The loaded room is entered as a kept room is: its instances join the
    // object lists, the id map, the collision tree and their layers. The
    // deactivated ones join the id map and their layers too (activation puts
    // them back on their object lists), or activating them later would
    // bring back instances that no id finds and no layer draws.
    s.room = g.room;
    CRoom* room = RunRooms.live[static_cast<size_t>(g.room)];
    RunRooms.current = room;
    Room_ResizeWindow();
    for (CInstance* i = room->m_ActiveFirst; i; i = i->i_roomnext) {
        if (InstanceIdMap().Find(i->i_id)) continue;
        if (i->i_object) Object_AddInstance(i->i_object, i);
        InstanceIdMap().Insert(i->i_id, i);
    }
    for (CInstance* i = room->m_InactiveFirst; i; i = i->i_roomnext) {
        if (!InstanceIdMap().Find(i->i_id)) InstanceIdMap().Insert(i->i_id, i);
    }
    // Instances read for other rooms were filed as dirty: only the current
    // room's belong to the index.
    Collision_ResetTree();
    Collision_BuildTree();
    Layer_RoomStart(room);
}

}  // namespace

bool GameLoad_FromBuffer(IBuffer* buffer) {
    if (!buffer) return false;
    const int32_t start = buffer->m_Position;
    BufferFieldReader r(buffer);
    SavedGame saved;
    if (!ReadState(r, &saved)) {
        buffer->m_Position = start;
        return false;
    }
    Apply(saved);
    return true;
}
