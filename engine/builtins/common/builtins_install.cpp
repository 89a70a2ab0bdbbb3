/*
 * Connects the lower modules to the built-ins by storing function pointers in their hooks, so
 * those modules need no include of the built-in headers. Nothing is registered or polled here.
 */
#include "engine/builtins/common/builtins_install.h"

#include "engine/builtins/buffers/vertex_builtins.h"
#include "engine/builtins/common/builtin_families.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/builtins/ds/ds_builtins.h"
#include "engine/data/runner_load.h"
#include "engine/run/frame_loop.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/runtime_error.h"
#include "engine/support/http_bridge.h"

void Builtins_Install() {
    // Has to be set before the header scan, which registers the families through this hook.
    DataLoadHooks.registerBuiltins = InitVTLFunctions;
    RuntimeErrors.sink.endLaunchedGame = game_end_direct;
    ReleaseModeHooks.bindGridAccessors = DS_BindGridAccessors;
    ReleaseModeHooks.bindVertexWriters = SelectVertexWriters;
    FrameLoopHooks.pollHttp = HttpBridge_Poll;
}
