/*
 * Hands networking, debugger and extension code to other modules as function pointers: Net_Install
 * fills hook tables of the frame loop, the script VM and the built-in registry, then registers one
 * chunk loader. The assignments run none of the stored functions. A hook reaches only calls made
 * after it is set, so this belongs before the first frame.
 */
#include "engine/net/net_install.h"

#include "engine/data/chunk_walk.h"
#include "engine/net/debug_reads.h"
#include "engine/net/debugger_hooks.h"
#include "engine/net/extension_packages.h"
#include "engine/net/socket_table.h"
#include "engine/net/steam/steam.h"
#include "engine/run/frame_loop.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/vm/vm_debug_run.h"

void Net_Install() {
    FrameLoopHooks.pollNetwork = Network_Process;
    FrameLoopHooks.steamTick = Steam_Tick;
    FrameLoopHooks.debuggerStart = Debug_InitRemoteInterface;
    FrameLoopHooks.debuggerUpdate = Debug_Update;
    FrameLoopHooks.debuggerTag = Debug_AddTag;
    // Debugger hooks span two tables, so changes to them may touch both.
    VMDebugHooks.stopped = Debug_RecordStop;
    VMDebugHooks.waitWhilePaused = Debug_WaitWhilePaused;
    VMDebugHooks.conditionHolds = Debug_ConditionHolds;
    FrameLoopHooks.prepareExtensions = Extension_Prepare;
    FrameLoopHooks.runExtensionInit = Extension_RunInitFunctions;
    FrameLoopHooks.runExtensionFinal = Extension_RunFinalFunctions;
    BuiltinFunctions.findExtensionFunction = Extension_FindFunctionId;
    BuiltinFunctions.callExtensionFunction = Extension_CallFunction;
    BuiltinFunctions.extensionArgumentCount = Extension_GetFunctionArgCount;
    Chunk_SetLoader("EXTN", Extension_LoadChunk);
}
