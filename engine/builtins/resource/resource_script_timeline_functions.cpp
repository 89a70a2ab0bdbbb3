// The Resource family's script and timeline members and the asset look-ups by
// name.
#include <algorithm>

#include "engine/builtins/resource/resource_builtin_parts.h"
#include "engine/data/timeline.h"
#include "engine/objrt/js_call.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/builtin_args.h"
#include "engine/script/constants.h"
#include "engine/script/error_report.h"
#include "engine/script/scripts.h"

namespace {

using Args = RValue*;

// --- Scripts -----------------------------------------------------------------

// script_execute passes at most this many arguments after the script index;
// further ones are dropped.
constexpr int kMaxScriptArguments = 15;

void ScriptExists(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(Script_Exists(GetArgInt32(args, 0)) ? 1 : 0);
}
void ScriptGetName(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Text(Script_GetName(GetArgInt32(args, 0)));
}
void ScriptGetText(RValue& result, CInstance*, CInstance*, int, Args args) {
    // A missing script and a script without text both end as the empty string, so a caller can't
    // tell them apart by this answer.
    const CScript* s = Script_Get(GetArgInt32(args, 0));
    char* text = s ? s->GetText() : nullptr;
    result = RValue::Text(text ? text : "");
    // The buffer from GetText is this function's to release, through MemoryManager rather than
    // delete. It goes last because RValue::Text above still reads it.
    if (text) MemoryManager::Free(text);
}

// The first argument is either a callable object or a script index, and the rest are the call's
// own arguments. With no arguments, or after the error below, result is left as the caller passed
// it.
void ScriptExecute(RValue& result, CInstance* self, CInstance* other, int argc, Args args) {
    if (argc < 1) return;
    // The callable test must come before the integer conversion below, which is meant for indices.
    // This path passes on all remaining arguments: with argc 20 the callable gets 19, where a
    // script would get 15.
    if (ScriptObjects.on && JS_IsCallable(&args[0])) {
        JS_CallValue(self, &result, &args[0], argc - 1, args + 1);
        return;
    }
    const int32_t index = GetArgInt32(args, 0);
    if (!Script_Exists(index)) {
        RaiseError("Trying to execute non-existing script.", false);
        return;
    }
    // Copies, each holding its own reference; the run consumes them.
    RValue copies[kMaxScriptArguments];
    // Leaves out the script index: argc 4 gives 3 arguments, argc 1 gives 0, and argc 20 gives
    // min(19, 15) = 15. The cap also keeps the loop inside copies.
    const int count = std::min(argc - 1, kMaxScriptArguments);
    for (int i = 0; i < count; ++i) copies[i] = args[i + 1];
    // The script writes its return value here, and result is assigned only once the run is over.
    RValue local;
    Script_Perform(index, self, other, count, &local, copies);
    result = local;
}

// --- Timelines ---------------------------------------------------------------

void TimelineExists(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(TimeLine_Exists(GetArgInt32(args, 0)) ? 1 : 0);
}
void TimelineName(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Text(TimeLine_GetName(GetArgInt32(args, 0)));
}
void TimelineAdd(RValue& result, CInstance*, CInstance*, int, Args) {
    result = RValue::Real(TimeLine_Add());
}
void TimelineDelete(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    // Set before the existence test, so the error path below also answers 0.
    result = RValue::Real(0);
    if (!TimeLine_Exists(index)) {
        RaiseError("Trying to delete non-existing timeline.", false);
        return;
    }
    // Comes after the existence test, so a refused call does not report a change of names, and
    // before the delete itself.
    ResourceNames_Changed();
    result = RValue::Real(TimeLine_Delete(index) ? 1 : 0);
}
void TimelineMomentClear(RValue&, CInstance*, CInstance*, int, Args args) {
    // A missing timeline is skipped without an error, and result is not written in either case.
    if (CTimeLine* t = TimeLine_Data(GetArgInt32(args, 0))) t->ClearMoment(GetArgInt32(args, 1));
}
void TimelineClear(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CTimeLine* t = TimeLine_Data(GetArgInt32(args, 0))) t->Clear();
}
void TimelineMomentAdd(RValue&, CInstance*, CInstance*, int, Args) {
    ReleaseConsole.Output("timeline_moment_add :: deprecated function\n");
}
// An existing moment of that step runs the script instead; otherwise a new
// moment is inserted in step order. The script index is not checked: a
// moment naming no script runs nothing.
void TimelineMomentAddScript(RValue&, CInstance*, CInstance*, int, Args args) {
    CTimeLine* t = TimeLine_Data(GetArgInt32(args, 0));
    if (!t) return;
    const int32_t step = GetArgInt32(args, 1), script = GetArgInt32(args, 2);
    // FindMoment gives a position, and 0 is a valid one, so only a negative value means that the
    // step has no moment yet.
    if (t->FindMoment(step) >= 0)
        t->SetMomentScript(step, script);
    else
        t->AddMomentScript(step, script);
}
void TimelineSize(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CTimeLine* t = TimeLine_Data(GetArgInt32(args, 0));
    // Here -1 means no such timeline, while an existing timeline without moments answers 0.
    result = RValue::Real(t ? t->GetCount() : -1);
}
// The step of the last moment: position count - 1, which for an empty
// timeline is -1 and reads as step 0.
void TimelineMaxMoment(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CTimeLine* t = TimeLine_Data(GetArgInt32(args, 0));
    // With 3 moments the position asked for is 2. A missing timeline answers -1, which keeps it
    // apart from an empty one.
    result = RValue::Real(t ? t->GetStep(t->GetCount() - 1) : -1);
}

// --- Assets by name ----------------------------------------------------------

// The first kind with an asset of the name, else the newest constant of that
// name, else -1.
void AssetGetIndex(RValue& result, CInstance*, CInstance*, int, Args args) {
    const char* name = GetArgString(args, 0);
    const int32_t index = ResourceAsset_Index(name);
    // Index 0 is a real asset, so only a negative index moves on to the constants. An asset
    // therefore hides a constant of the same name.
    if (index >= 0) {
        result = RValue::Real(index);
        return;
    }
    RValue constant;
    FindConstantValue(name, &constant);
    // The constant's value is handed on as found, without being turned into a real as the asset
    // index is.
    result = constant;
}
void AssetGetType(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(ResourceAsset_Type(GetArgString(args, 0)));
}

}  // namespace

void RegisterScriptResourceFunctions() {
    // Each row gives the script name, the handler and its argument count. The -1 of script_execute
    // stands for a varying count, which is why that handler tests argc itself.
    static const ResourceRow kRows[] = {
        {"script_exists", ScriptExists, 1},
        {"script_get_name", ScriptGetName, 1},
        {"script_get_text", ScriptGetText, 1},
        {"script_execute", ScriptExecute, -1},
    };
    AddResourceRows(kRows);
}

void RegisterTimelineResourceFunctions() {
    // Two names, timeline_name and timeline_get_name, share one handler. The deprecated
    // timeline_moment_add keeps its three arguments, though its handler reads none of them.
    static const ResourceRow kRows[] = {
        {"timeline_name", TimelineName, 1},
        {"timeline_exists", TimelineExists, 1},
        {"timeline_get_name", TimelineName, 1},
        {"timeline_add", TimelineAdd, 0},
        {"timeline_delete", TimelineDelete, 1},
        {"timeline_moment_clear", TimelineMomentClear, 2},
        {"timeline_clear", TimelineClear, 1},
        {"timeline_moment_add", TimelineMomentAdd, 3},
        {"timeline_moment_add_script", TimelineMomentAddScript, 3},
        {"timeline_size", TimelineSize, 1},
        {"timeline_max_moment", TimelineMaxMoment, 1},
    };
    AddResourceRows(kRows);
}

void RegisterAssetResourceFunctions() {
    static const ResourceRow kRows[] = {
        {"asset_get_index", AssetGetIndex, 1},
        {"asset_get_type", AssetGetType, 1},
    };
    AddResourceRows(kRows);
}
