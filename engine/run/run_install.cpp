#include "engine/run/run_install.h"

#include "engine/audio/audio_voices.h"
#include "engine/data/runner_load.h"
#include "engine/effects/motion_planning.h"
#include "engine/effects/particles.h"
#include "engine/effects/skeleton/skeleton_module.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/run_rooms.h"
#include "engine/room/window_mapping.h"
#include "engine/run/dialog_panels.h"
#include "engine/run/dialog_requests.h"
#include "engine/run/frame_loop.h"
#include "engine/run/gestures.h"
#include "engine/run/input_state.h"
#include "engine/run/instance_commands.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/run/run_state.h"
#include "engine/runtime/chash.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/timing.h"
#include "engine/script/error_report.h"
#include "engine/script/running_room.h"

namespace {

// The overlay draws in room (or first port) pixels stretched over the device,
// so a window position is scaled by room size over device size.
bool OverlayTap(float* x, float* y) {
    if (!IO_MouseButtonReleased(1, 0)) return false;
    const int32_t w = GraphicsDevice.windowWidth, h = GraphicsDevice.windowHeight;
    int32_t s = w, t = h;
    if (const CRoom* room = RunRooms.current) {
        const RoomView& v = room->m_Views[0];
        const bool port = room->m_enableViews && v.visible;
        s = port ? v.portWidth : room->m_width;
        t = port ? v.portHeight : room->m_height;
    }
    *x = w > 0 ? static_cast<float>(IO_PointerX(0)) * static_cast<float>(s) / static_cast<float>(w)
               : 0.0f;
    *y = h > 0 ? static_cast<float>(IO_PointerY(0)) * static_cast<float>(t) / static_cast<float>(h)
               : 0.0f;
    return true;
}

}  // namespace

void Run_Install() {
    DebugOverlayHooks.tap = OverlayTap;
    Instances.objectChangeQueue = &RunQueues.objectChange;
    Instances.depthChangeQueue = &RunQueues.depthChange;
    Instances.activationQueue = &RunQueues.activation;
    Motion.hooks.placeFree = Command_PlaceFree;
    Motion.hooks.placeEmpty = Command_PlaceEmpty;
    Motion.hooks.placeMeeting = Command_PlaceMeeting;
    RunningRoom.roomChangePending = [] { return FrameLoop.pendingRoom != PENDING_ROOM_NONE; };
    ErrorReportHooks.clearInput = IO_Clear;
    DataLoadHooks.readVirtualButtons = IO_ReadVirtualButtonOptions;
    DataLoadHooks.setGameSpeed = [](double rate) { FrameLoop.timing.SetFrameRate(rate); };
    ViewInputHooks.mapKey = IO_MapKey;
    DisplayHooks.viewSized = ViewInput_SetViewSize;
    DialogPanelHooks.messageClosed = InputQuery_OnMessageClosed;
    DialogPanelHooks.questionAnswered = InputQuery_OnQuestionAnswered;
    DialogPanelHooks.dialogCompleted = InputQuery_Complete;
    // Fades count frames of the game speed in the layer format, else of the
    // current room's speed (none: the engine's 30).
    SoundEngine.hooks.frameRate = [] {
        if (Header_IsSecondGeneration()) return Timing_WholeRate(FrameLoop.timing.GetFPS());
        return RunRooms.current ? RunRooms.current->m_speed : 0;
    };
    // Animation frames follow the game speed in the layer format, else the
    // room's speed.
    Skeletons.hooks.frameRate = [] {
        if (Header_IsSecondGeneration()) return FrameLoop.timing.GetFPS();
        return RunRooms.current ? static_cast<double>(RunRooms.current->m_speed) : 30.0;
    };
    Skeletons.hooks.setEventData = [](int32_t map) { RunState.eventDataMap = map; };
    ErrorReportHooks.stopRunner = [] { Run_Stop(nullptr, 0); };
    // Gestures see the window through the views; positions arrive as floats
    // and are mapped as whole pixels.
    GestureHooks.windowToRoom = [](float x, float y, float* rx, float* ry) {
        int32_t ix = 0, iy = 0;
        GR_Window_To_Room_Coords(static_cast<int32_t>(x), static_cast<int32_t>(y), &ix, &iy);
        *rx = static_cast<float>(ix);
        *ry = static_cast<float>(iy);
    };
    GestureHooks.viewAt = GR_Window_Find_View_At;
    GestureHooks.windowToView = [](int32_t view, float x, float y, float* rx, float* ry) {
        int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
        GR_Window_To_View_Coords(view, ix, iy, &ix, &iy);
        *rx = static_cast<float>(ix);
        *ry = static_cast<float>(iy);
    };
    // Gesture positions in GUI space go through the same transform as the
    // device mice's GUI positions.
    GestureHooks.windowToGui = GUI_DeviceToGui;
    LayerHooks.destroyInstances = [](int32_t id) {
        Command_InstanceDestroy(InstanceIdMap().Find(id));
    };
    LayerHooks.fps = [] { return FrameLoop.timing.GetFPS(); };
    // Effects scale to the game speed in the layer format, else the room's.
    Particles.hooks.speed = [] {
        if (Header_IsSecondGeneration()) return Timing_WholeRate(FrameLoop.timing.GetFPS());
        return RunRooms.current ? RunRooms.current->m_speed : 30;
    };
    Particles.hooks.measuredFps = [] { return RunState.fps; };
    RoomDraw.cursorSprite = [] { return RunState.cursorSprite; };
}
