// The debug, alarm, game-speed and window members of the Misc family, and
// the names that do nothing on this platform.
#include <cmath>
#include <cstring>

#include "engine/builtins/misc/misc_builtins.h"
#include "engine/data/game_header.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/string_builder.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/script/vm/vm_frame.h"

CMiscDebugState MiscDebug;

void MiscDebug_Reset() {
    MiscDebug = CMiscDebugState();
}

namespace {

constexpr size_t kDebugPiece = 1023;

// Layer-format games with the debugger on keep the text as a tag of the frame.
void TagForDebugger(const char* text) {
    if (Header_IsSecondGeneration() && Header_Info().debugOff == 0 && FrameLoopHooks.debuggerTag)
        FrameLoopHooks.debuggerTag(1, text);
}

void SetPointer(RValue& result, void* pointer) {
    result.ReleaseAndClear();
    result.ptr = pointer;
    result.kind = VALUE_PTR;
}

}  // namespace

void Misc_WriteDebugMessage(const char* text) {
    // Long texts go out in pieces, the line break only after the last, so a
    // line of any length reaches the log whole.
    size_t length = std::strlen(text);
    if (length > kDebugPiece + 1) {
        while (length > kDebugPiece) {
            ReleaseConsole.Output("%.*s", static_cast<int>(kDebugPiece), text);
            text += kDebugPiece;
            length -= kDebugPiece;
        }
    }
    ReleaseConsole.Output("%s\n", text);
}

MISC_BUILTIN(F_ShowDebugMessage) {
    if (args[0].Kind() == VALUE_STRING) {
        const char* text = GetArgString(args, 0);
        Misc_WriteDebugMessage(text ? text : "");
        TagForDebugger(text ? text : "");
        return;
    }
    StringBuilder text;
    text.AppendValue(&args[0]);
    Misc_WriteDebugMessage(text.Text());
    TagForDebugger(text.Text());
}

MISC_BUILTIN(F_ShowDebugOverlay) {
    if (GetArgBool(args, 0))
        DebugOverlay.flags |= kOverlayFps;
    else
        DebugOverlay.flags &= static_cast<uint8_t>(~kOverlayFps);
}

MISC_BUILTIN(F_DebugEvent) {
    const char* text = GetArgString(args, 0);
    if (!text) text = "";
    MemoryManager::LogEvent("%s", text);
    // Compared by prefix over the counts below, first match wins: "DumpMe"
    // alone dumps the memory total.
    auto starts = [text](const char* prefix, size_t count) {
        return std::strncmp(text, prefix, count) == 0;
    };
    if (starts("DumpMemory", 6)) {
        MemoryManager::DumpTotal();
    } else if (starts("VMTraceOn", 9)) {
        CommandLine_Settings().objectTrace = true;
    } else if (starts("VMTraceOff", 10)) {
        CommandLine_Settings().objectTrace = false;
    } else if (starts("VMBadRefsIgnore", 15)) {
        VMState.ignoreBadRefs = true;
    } else if (starts("VMBadRefsCrash", 14)) {
        VMState.ignoreBadRefs = false;
    } else if (starts("MultithreadGCOn", 15)) {
        MiscDebug.multithreadGC = true;
    } else if (starts("MultithreadGCOff", 15)) {
        MiscDebug.multithreadGC = false;
    }
    TagForDebugger(text);
}

MISC_BUILTIN(F_WindowHandle) {
    SetPointer(result, Engine.video.get());
}
MISC_BUILTIN(F_WindowDevice) {
    SetPointer(result, Engine.video ? Engine.video->GLContext() : nullptr);
}

MISC_BUILTIN(F_MiscNothing) {}

// A call without a calling instance has no alarms: the set does nothing and
// the get answers -1, as for an alarm outside 0 ... 11.
MISC_BUILTIN(F_AlarmSet) {
    const int32_t alarm = GetArgInt32(args, 0);
    const int32_t value = GetArgInt32(args, 1);
    if (self) self->SetAlarm(alarm, value);
}
MISC_BUILTIN(F_AlarmGet) {
    const int32_t alarm = GetArgInt32(args, 0);
    result = RValue::Real(self ? self->GetAlarm(alarm) : -1);
}

MISC_BUILTIN(F_GameSetSpeed) {
    const double value = GetArgReal(args, 0);
    const int32_t type = GetArgInt32(args, 1);
    if (!(value >= 0.0)) {
        ShowErrorMessage("game_set_speed() - game time can't run backwards", false);
        return;
    }
    if (value == 0.0)
        FrameLoop.timing.SetFrameRate(0.0);
    else if (type == 0)
        FrameLoop.timing.SetFrameRate(value);
    else if (type == 1)
        FrameLoop.timing.SetFrameRate(1000000.0 / value);
}
MISC_BUILTIN(F_GameGetSpeed) {
    const int32_t type = GetArgInt32(args, 0);
    const double rate = FrameLoop.timing.GetFrameRate();
    if (!(rate > 0.0))
        result = RValue::Real(0);
    else
        result = RValue::Real(type == 0 ? rate : 1000000.0 / rate);
}
