#include "engine/room/room_install.h"

#include "engine/data/chunk_walk.h"
#include "engine/data/game_header.h"
#include "engine/data/runner_load.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/skeleton/skeleton_module.h"
#include "engine/room/collision_index.h"
#include "engine/room/particle_elements.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/room_gc.h"
#include "engine/room/room_table.h"
#include "engine/room/room_views.h"
#include "engine/room/run_rooms.h"
#include "engine/script/constants.h"
#include "engine/script/gc_collector.h"
#include "engine/script/running_room.h"

namespace {

// The walk read the header: the room order and the id counters.
void TakeHeader(const GameHeaderInfo& header) {
    Room_SetLastInstanceId(static_cast<int32_t>(header.lastInstanceId));
    Room_SetLastTileId(static_cast<int32_t>(header.lastTileId));
    Room_SetRoomOrder(header.roomOrder.data(), static_cast<uint32_t>(header.roomOrder.size()));
}

CInstance* FirstActiveInCurrentRoom() {
    return RunRooms.current ? RunRooms.current->m_ActiveFirst : nullptr;
}

bool CurrentRoomPersistent() {
    return RunRooms.current && RunRooms.current->m_persistent;
}

}  // namespace

void Room_Install() {
    Chunk_SetLoader("ROOM", Room_Load);
    DataLoadHooks.emptyRoomTables = Room_Init;
    DataLoadHooks.headerRead = TakeHeader;
    GCRoots.markRooms = Room_MarkInstances;
    RunningRoom.firstActive = FirstActiveInCurrentRoom;
    RunningRoom.persistent = CurrentRoomPersistent;
    ConstantAssetFinders.room = Room_Find;
    SpriteHooks.markInstancesDirty = Room_MarkSpriteInstancesDirty;
    Skeletons.hooks.drawnInstance = [] { return RoomDraw.drawnInstance; };
    RoomViews_Install();
    ParticleElements_Install();
}
