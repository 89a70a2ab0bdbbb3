#include "engine/run/run_install.h"

#include "engine/audio/audio_voices.h"
#include "engine/data/runner_load.h"
#include "engine/graphics/view_input.h"
#include "engine/run/dialog_panels.h"
#include "engine/run/dialog_requests.h"
#include "engine/run/frame_loop.h"
#include "engine/run/input_state.h"
#include "engine/run/instance_commands.h"
#include "engine/room/layers.h"
#include "engine/runtime/chash.h"
#include "engine/runtime/instance.h"
#include "engine/script/error_report.h"
#include "engine/script/running_room.h"

void Run_Install() {
    Instances.objectChangeQueue = &RunQueues.objectChange;
    Instances.depthChangeQueue = &RunQueues.depthChange;
    Instances.activationQueue = &RunQueues.activation;
    RunningRoom.roomChangePending = [] { return FrameLoop.pendingRoom != PENDING_ROOM_NONE; };
    ErrorReportHooks.clearInput = IO_Clear;
    DataLoadHooks.readVirtualButtons = IO_ReadVirtualButtonOptions;
    ViewInputHooks.mapKey = IO_MapKey;
    DialogPanelHooks.messageClosed = InputQuery_OnMessageClosed;
    DialogPanelHooks.questionAnswered = InputQuery_OnQuestionAnswered;
    DialogPanelHooks.dialogCompleted = InputQuery_Complete;
    SoundEngine.hooks.frameRate = [] { return static_cast<int32_t>(FrameLoop.timing.GetFPS()); };
    ErrorReportHooks.stopRunner = [] { Run_Stop(nullptr, 0); };
    LayerHooks.destroyInstances = [](int32_t id) {
        Command_InstanceDestroy(InstanceIdMap().Find(id));
    };
    LayerHooks.fps = [] { return FrameLoop.timing.GetFPS(); };
}
