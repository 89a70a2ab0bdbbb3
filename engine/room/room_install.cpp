/*
 * Connects rooms to the modules below them by filling in function hooks, so those modules can call
 * room code without depending on it. Room_Install does all the wiring in one call; the hooks then
 * read the current room, the drawn instance or the display state at the moment they are called. It
 * has to run before the data file is walked, or the room chunk and header would find no room
 * handlers.
 */
#include "engine/room/room_install.h"

#include "engine/data/chunk_walk.h"
#include "engine/data/game_header.h"
#include "engine/data/runner_load.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/motion_planning.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/effects/skeleton/skeleton_module.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/surfaces.h"
#include "engine/room/collision_index.h"
#include "engine/room/particle_elements.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/room_gc.h"
#include "engine/room/room_table.h"
#include "engine/room/room_views.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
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

// Looks up the current room on each call, so a room change needs no new installation. Null means
// either no room or an empty active list.
CInstance* FirstActiveInCurrentRoom() {
    return RunRooms.current ? RunRooms.current->m_ActiveFirst : nullptr;
}

// Without a current room the answer is false.
bool CurrentRoomPersistent() {
    return RunRooms.current && RunRooms.current->m_persistent;
}

// The instance behaviour defined in this folder that the effects below ask
// for: they reach it only through these hooks, never by a call of their own.
void InstallInstanceBehaviour() {
    Motion.hooks.setPosition = [](CInstance* i, float x, float y) { i->SetPosition(x, y); };
    Motion.hooks.setDirection = [](CInstance* i, float direction) { i->SetDirection(direction); };
    Motion.hooks.updateBox = [](CInstance* i) { i->ComputeBoundingBox(true); };
    Motion.hooks.meetsRectangle = [](CInstance* i, float x1, float y1, float x2, float y2) {
        return i->CollisionRectangle(true, x1, y1, x2, y2);
    };
    // Position and angle go through the instance's setters rather than its fields, so whatever
    // those setters keep up to date follows a move made by physics.
    PhysicsHooks.placeInstance = [](CInstance* i, float x, float y, float imageAngle) {
        i->SetPosition(x, y);
        i->SetImageAngle(imageAngle);
    };
    PhysicsHooks.advancePath = [](CInstance* i) { return i->AdvancePath(); };
    Skeletons.hooks.instanceSkeleton = [](CInstance* i) { return i->GetSkeletonInstance(); };
}

}  // namespace

void Room_Install() {
    Chunk_SetLoader("ROOM", Room_Load);
    // Room_Init serves as the reset of the room tables, while TakeHeader above passes on the room
    // order and the last instance and tile ids.
    DataLoadHooks.emptyRoomTables = Room_Init;
    DataLoadHooks.headerRead = TakeHeader;
    GCRoots.markRooms = Room_MarkInstances;
    RunningRoom.firstActive = FirstActiveInCurrentRoom;
    RunningRoom.persistent = CurrentRoomPersistent;
    ConstantAssetFinders.room = Room_Find;
    SpriteHooks.markInstancesDirty = Room_MarkSpriteInstancesDirty;
    // Gives the instance Room_DrawInstance is working on, and null when nothing is being drawn.
    Skeletons.hooks.drawnInstance = [] { return RoomDraw.drawnInstance; };
    InstallInstanceBehaviour();
    RoomViews_Install();
    ParticleElements_Install();
    SurfaceHooks.viewCamera = [](float x, float y, float w, float h, float angle) {
        // Without a default camera the view is left untouched and false reports that nothing was
        // set; true means the camera took the given rectangle and angle.
        if (!Camera_Get(CameraManager.defaultCameraId)) return false;
        Room_SetViewCamera(x, y, w, h, angle);
        return true;
    };
    // The flag is read at each call, so the surface code sees whether GUI drawing is on at that
    // moment.
    SurfaceHooks.guiDrawing = [] { return Room_DisplayState().guiDrawing; };
    SurfaceHooks.guiProjection = GUI_BeginDraw;
}
