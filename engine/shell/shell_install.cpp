#include "engine/shell/shell_install.h"

#include "engine/run/frame_loop.h"
#include "engine/script/error_report.h"
#include "engine/shell/error_window_stub.h"
#include "engine/shell/os_stub.h"

void Shell_Install() {
    ErrorReportHooks.showWindow = ShowErrorWindowM;
    FrameLoopHooks.osTick = OSFunctions_Tick;
    FrameLoopHooks.runDeferredCalls = RunDeferredScriptCalls;
    FrameLoopHooks.restartGamepads = GamePadRestart;
    FrameLoopHooks.gameDirectoryChanged = GameDirectory_Invalidate;
}
