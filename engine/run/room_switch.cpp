// Sections: [live rooms and the carry list] [entering a room] [leaving a room]
// [game start and end]
#include "engine/run/room_switch.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/audio/audio_voices.h"
#include "engine/data/game_header.h"
#include "engine/data/options.h"
#include "engine/data/text_draw.h"
#include "engine/effects/particles.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/window_state.h"
#include "engine/room/collision_index.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/input_state.h"
#include "engine/run/main_tick.h"
#include "engine/run/profiler.h"
#include "engine/run/run_state.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/timing.h"
#include "engine/script/code.h"
#include "engine/script/error_report.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/gc_collector.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"

namespace {

// [live rooms and the carry list] ---------------------------------------

// Copies of the persistent instances of the room just left, waiting for the
// next room (empty at any other time).
std::vector<CInstance*> g_carried;

// The carry list starts with room for this many copies when a room ends.
constexpr size_t kCarryCapacity = 10;

// Info-flag bit of the header: textures are interpolated.
constexpr uint32_t kInfoInterpolate = 1u << 3;

CInstance* ActiveWithId(const CRoom* room, int32_t id) {
    for (CInstance* i = room->m_ActiveFirst; i; i = i->i_roomnext)
        if (i->i_id == id) return i;
    return nullptr;
}

}  // namespace

void Run_FreeCarriedInstances() {
    for (CInstance* copy : g_carried) delete copy;
    g_carried.clear();
}

bool Run_CheckRoomIndex(int32_t room) {
    if (Room_Exists(room)) return true;
    char message[128];
    std::snprintf(message, sizeof message, "Room index %d does not exist - the game ends", room);
    Run_Stop(message, 1);
    return false;
}

// [entering a room] -------------------------------------------------------

namespace {

// The carried persistent instances join the room: an instance of the room
// with the same id (placed by its template) takes the carried state, else a
// new instance is made for it. Either way it is marked carried over, so the
// creation events of the room's instances skip it.
void TakeCarriedInstances(CRoom* room) {
    const bool layers = Header_IsSecondGeneration();
    for (CInstance*& carried : g_carried) {
        if (CInstance* existing = ActiveWithId(room, carried->i_id)) {
            if (layers) {
                existing->i_depth = carried->i_depth;
                if (existing->i_onlayer) Layer_RemoveInstance(room, existing);
            }
            existing->CopyFrom(carried, true);
            existing->RecreatePhysics(room);
            existing->i_addedbyroomstart = true;
            existing->i_layer = -1;
            existing->i_onlayer = false;
            Layer_AddInstance(room, existing);
        } else {
            auto* instance = new CInstance(carried->i_x, carried->i_y, carried->i_id,
                                           carried->i_objindex, false);
            if (layers) instance->i_depth = carried->i_depth;
            instance->CopyFrom(carried, true);
            instance->CreatePhysicsFixture(room);
            room->AddToActiveByDepth(instance);
            InstanceIdMap().Insert(instance->i_id, instance);
            instance->i_layer = -1;
            instance->i_onlayer = false;
            Layer_AddInstance(room, instance);
            // An instance outside the collision index would be invisible to
            // collisions in its new room.
            Collision_AddInstance(instance);
            instance->i_addedbyroomstart = true;
        }
        delete carried;
        carried = nullptr;
    }
    g_carried.clear();
    g_carried.shrink_to_fit();
}

// Pre-create, pre-create code, create and creation code of the room's own
// instances, in creation order.
void RunCreationEvents(CRoom* room) {
    for (const int32_t id : room->m_CreationIds) {
        CInstance* instance = Instance_FindById(id);
        if (!instance) continue;
        if (instance->i_addedbyroomstart) {
            instance->i_addedbyroomstart = false;
            continue;
        }
        if (instance->i_marked) continue;
        RValue result;
        PerformEventChecked(instance, instance, instance->i_objindex, EVENT_PRECREATE, 0);
        if (instance->i_precreatecode)
            RunCode(instance, instance, instance->i_precreatecode, &result);
        PerformEventChecked(instance, instance, instance->i_objindex, EVENT_CREATE, 0);
        instance->i_created = true;
        if (instance->i_creationcode)
            RunCode(instance, instance, instance->i_creationcode, &result);
    }
    room->m_CreationIds.clear();
    room->m_CreationIds.shrink_to_fit();
}

// The room's creation code runs with a temporary instance of no list as self
// and other. Under -headless the process then ends.
void RunRoomCreationCode(CRoom* room) {
    if (!room->m_pCreationCode) return;
    RValue result;
    if (ScriptObjects.on && g_pGlobal) {
        // The script object runtime runs it on the global object.
        auto* global = reinterpret_cast<CInstance*>(g_pGlobal);
        RunCode(global, global, room->m_pCreationCode, &result);
    } else {
        auto* scratch = new CInstance(0.0f, 0.0f, 0, 0, false);
        RunCode(scratch, scratch, room->m_pCreationCode, &result);
        delete scratch;
    }
    if (CommandLine_Settings().headless) std::exit(0);
}

}  // namespace

void StartRoom(int32_t index, bool gameStart) {
    if (index < 0) return;
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
    if (gameStart) IO_Clear();
    Effect_Clear();

    if (RunRooms_Length() < index + 1) RunRooms_SetLength(index + 1);
    RunState.room = index;
    CRoom*& slot = RunRooms.live[static_cast<size_t>(index)];
    RunRooms.current = slot;
    const bool fresh = slot == nullptr;
    if (!fresh) {
        for (CInstance* i = slot->m_ActiveFirst; i; i = i->i_roomnext) {
            if (i->i_object) Object_AddInstance(i->i_object, i);
            InstanceIdMap().Insert(i->i_id, i);
        }
        Collision_BuildTree();
    } else {
        slot = new CRoom();
        RunRooms.current = slot;
        slot->CopyFromTemplate(Room_Data(index), false, true);
    }
    CRoom* room = slot;
    if (!Collision_HasTree()) Collision_BuildTree();

    if (Header_IsSecondGeneration()) CameraManager_OnRoomStart();
    Layer_RoomStart(room);
    ParticleSystem_RoomStart();
    Room_ResizeWindow();

    TakeCarriedInstances(room);
    if (fresh) RunCreationEvents(room);
    room->RemoveDeadInstances();

    if (gameStart) {
        PerformEventAll(EVENT_OTHER, EVENT_OTHER_GAME_START);
        if (RunRooms.current) RunRooms.current->RemoveDeadInstances();
    }
    if (fresh && RunRooms.current == room) RunRoomCreationCode(room);
    PerformEventAll(EVENT_OTHER, EVENT_OTHER_ROOM_START);
    if (RunRooms.current) RunRooms.current->RemoveDeadInstances();
}

// [leaving a room] ----------------------------------------------------------

namespace {

// Persistent instances leave the room as copies in the carry list; the
// instances themselves are destroyed with the next sweep. Deactivated ones
// stay behind.
void CarryPersistentInstances(CRoom* room) {
    Run_FreeCarriedInstances();
    g_carried.reserve(kCarryCapacity);
    for (CInstance* i = room->m_ActiveFirst; i; i = i->i_roomnext) {
        if (i->i_marked || i->i_deactivated || !i->i_persistent) continue;
        auto* copy = new CInstance(i->i_x, i->i_y, i->i_id, i->i_objindex, false);
        copy->CopyFrom(i, false);
        g_carried.push_back(copy);
        i->i_marked = true;
        RunRooms_NoteDestroyed(i);
    }
    room->RemoveDeadInstances();
}

// A kept room's instances leave the object lists and the id map until the
// room is entered again.
void KeepRoom(CRoom* room) {
    for (CInstance* i = room->m_ActiveFirst; i; i = i->i_roomnext) {
        if (i->i_marked || i->i_deactivated || i->i_persistent) continue;
        if (CObject* listed = i->i_oldobject ? i->i_oldobject : i->i_object)
            Object_RemoveInstance(listed, i);
        Layer_RemoveInstance(room, i);
        InstanceIdMap().Delete(i->i_id, i);
    }
    Layer_RoomEnd(room);
    Collision_ResetTree();
}

}  // namespace

void EndRoom(bool gameEnd) {
    if (Header_IsSecondGeneration()) CameraManager_OnRoomEnd();
    CRoom* room = RunRooms.current;
    if (!room) return;

    room->RemoveDeadInstances();
    // The exit events run without the room-change guard.
    const int32_t pending = FrameLoop.pendingRoom;
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
    PerformEventAll(EVENT_OTHER, EVENT_OTHER_ROOM_END);
    room->RemoveDeadInstances();
    if (gameEnd) {
        room->CleanUpPersistentInstances();
        PerformEventAll(EVENT_OTHER, EVENT_OTHER_GAME_END);
        room->RemoveDeadInstances();
    }
    // What the exit events queued is applied as after any event phase: a kept
    // room must hold deactivated instances in its inactive list, off their
    // object lists, or entering it again would list them a second time.
    UpdateActiveLists();
    FrameLoop.pendingRoom = pending;

    ParticleSystem_RoomEnd();
    IO_FreeAllVirtualButtons();
    CarryPersistentInstances(room);

    if (room->m_persistent) {
        KeepRoom(room);
    } else {
        Layer_RoomEnd(room);
        for (CRoom*& slot : RunRooms.live)
            if (slot == room) slot = nullptr;
        delete room;
        RunRooms.current = nullptr;
    }
    RunQueues.activation.Clear();
}

void SwitchRoom(int32_t room) {
    if (Header_IsSecondGeneration() && Header_Info().debugOff == 0 && FrameLoopHooks.debuggerTag) {
        char tag[256];
        std::snprintf(tag, sizeof tag, "Room switch from %s to %s", Room_GetName(RunState.room),
                      Room_GetName(room));
        FrameLoopHooks.debuggerTag(2, tag);
    }
    EndRoom(false);
    if (FrameLoopHooks.betweenRooms) FrameLoopHooks.betweenRooms(room);
    StartRoom(room, false);
}

// [game start and end] ----------------------------------------------------

bool StartGame() {
    if (Header_IsSecondGeneration()) GR_Draw_Set_Colour(Options_Get().initialDrawColour);
    Object_BuildEventLists(Options_TreeFindsPairs());
    RunState.score = 0;
    RunState.lives = -1;
    RunState.cursorSprite = -1;
    FrameLoop.stepCounter = 0;
    RunState.transitionKind = 0;
    if (FrameLoopHooks.runExtensionInit && !FrameLoopHooks.runExtensionInit()) {
        Run_Stop("An extension's initialisation function is missing - the game cannot start", 1);
        return false;
    }
    GR_Window_Set_Cursor(Options_Bit(kOptionCursorShown) ? 0 : -1);
    GR_Texture_Set_Interpolation((Header_Info().infoFlags & kInfoInterpolate) != 0);

    RunRooms_SetLength(0);
    RunRooms_SetLength(Room_Count());
    Run_FreeCarriedInstances();

    const int32_t first = Room_First();
    if (!Room_Exists(first)) {
        Run_Stop("The room order names no room - the game cannot start", 1);
        return false;
    }
    FrameLoop.pendingRoom = first;
    StartRoom(first, true);
    // A room change asked for while the first room started.
    if (FrameLoop.pendingRoom >= 0) {
        if (!Run_CheckRoomIndex(FrameLoop.pendingRoom)) return false;
        SwitchRoom(FrameLoop.pendingRoom);
    }
    MemoryManager::DumpTotal();
    return true;
}

void EndGame() {
    EndRoom(true);
    RunRooms_SetLength(0);
    RunRooms.current = nullptr;
    if (FrameLoopHooks.runExtensionFinal && !FrameLoopHooks.runExtensionFinal()) return;
    GR_Window_Set_Cursor(0);
    Audio_StopAll(1);
    GR_Text_Reset();
    RenderStateManager.SetDefaults();
    Collision_ResetTree();
    GC_Collect(nullptr);
}

void Run_Start() {
    if (!FrameLoop.running) {
        FrameLoop.running = true;
        // A game that cannot start leaves the flag clear, so the shell shuts
        // down instead of stepping without a room.
        FrameLoop.running = StartGame();
    }
    FrameLoop.held = false;
    const int64_t now = Timing_Time();
    FrameLoop.lastFrameTime = now;
    RunState.fps = 0;
    FrameLoop.framesThisSecond = 0;
    FrameLoop.secondStart = now;
    ReleaseConsole.Output("**********************************.\n");
    ReleaseConsole.Output("Entering main loop.\n");
    ReleaseConsole.Output("**********************************.\n");
    MemoryManager::DumpStats(-1, "Current Memory Stats");
    FrameLoop.lastStepTime = now;
    if (Header_Info().debugOff == 0) {
        const CommandLineSettings& s = CommandLine_Settings();
        Profiler_Start(s.profileDumpFile.empty() ? nullptr : s.profileDumpFile.c_str(),
                       s.profileDumpPeriod);
    }
}
