// The Resource family's script and timeline members and the asset look-ups by
// name.
#include <algorithm>

#include "engine/audio/audio_assets.h"
#include "engine/builtins/resource_builtin_parts.h"
#include "engine/data/background.h"
#include "engine/data/font.h"
#include "engine/data/path.h"
#include "engine/data/sound_asset.h"
#include "engine/data/sprite_table.h"
#include "engine/data/timeline.h"
#include "engine/graphics/shader_assets.h"
#include "engine/objrt/js_stub.h"
#include "engine/room/room_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/builtin_args.h"
#include "engine/script/constants.h"
#include "engine/script/error_report.h"
#include "engine/script/object.h"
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
// A missing script, or one whose GetText gives null, yields an empty string and raises no error.
// The buffer GetText returns belongs to this function, which has to release it through
// MemoryManager.
void ScriptGetText(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CScript* s = Script_Get(GetArgInt32(args, 0));
    char* text = s ? s->GetText() : nullptr;
    result = RValue::Text(text ? text : "");
    // The release has to follow the building of the result, because RValue::Text reads this
    // buffer.
    if (text) MemoryManager::Free(text);
}

// Runs either a callable value or a script named by index, with the remaining arguments passed on.
// The function is registered with an argument count of -1, so it checks argc itself before
// touching args[0]; a call without arguments leaves result as it was.
void ScriptExecute(RValue& result, CInstance* self, CInstance* other, int argc, Args args) {
    if (argc < 1) return;
    // This test comes before the conversion to an index, so a callable is never read as a number.
    // While ScriptObjects.on is false the callable check is skipped and the first argument is
    // taken as a script index.
    if (ScriptObjects.on && JS_IsCallable(&args[0])) {
        // Dropping the callable itself leaves argc - 1 arguments starting at args + 1. They go
        // through uncopied and without the kMaxScriptArguments limit, which holds for the index
        // path alone.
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
    // argc counts the script index too, hence the minus one. With argc 3 two arguments are passed;
    // with argc 20 the minimum of 19 and 15 is 15, and the last four are dropped.
    const int count = std::min(argc - 1, kMaxScriptArguments);
    // The offset skips the script index, so the script's first argument, copies[0], comes from
    // args[1]. Slots from count onwards keep their default value.
    for (int i = 0; i < count; ++i) copies[i] = args[i + 1];
    RValue local;
    // The script writes its return value into a local, and result is assigned once the run is
    // over.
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
// Raises an error for an unknown index, where the clearing functions below ignore one. The result
// is set to 0 beforehand, so that path still returns a defined value.
void TimelineDelete(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    result = RValue::Real(0);
    if (!TimeLine_Exists(index)) {
        RaiseError("Trying to delete non-existing timeline.", false);
        return;
    }
    result = RValue::Real(TimeLine_Delete(index) ? 1 : 0);
}
// An index with no timeline is ignored without an error, and the step argument is then not read.
void TimelineMomentClear(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CTimeLine* t = TimeLine_Data(GetArgInt32(args, 0))) t->ClearMoment(GetArgInt32(args, 1));
}
void TimelineClear(RValue&, CInstance*, CInstance*, int, Args args) {
    if (CTimeLine* t = TimeLine_Data(GetArgInt32(args, 0))) t->Clear();
}
// Only prints the notice: no argument is read and no timeline changes, so scripts still calling
// the name keep running.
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
    // Position 0 is a valid find, so only a negative answer leads to an insertion. Testing for
    // non-zero instead would mistake the first moment for a missing one.
    if (t->FindMoment(step) >= 0)
        t->SetMomentScript(step, script);
    else
        t->AddMomentScript(step, script);
}
// A missing timeline gives -1, which keeps it distinct from an empty one with its count of 0.
void TimelineSize(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CTimeLine* t = TimeLine_Data(GetArgInt32(args, 0));
    result = RValue::Real(t ? t->GetCount() : -1);
}
// The step of the last moment: position count - 1, which for an empty
// timeline is -1 and reads as step 0.
void TimelineMaxMoment(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CTimeLine* t = TimeLine_Data(GetArgInt32(args, 0));
    // With three moments the position asked for is 2. A missing timeline gives -1, while an empty
    // one gives step 0, so the two can be told apart.
    result = RValue::Real(t ? t->GetStep(t->GetCount() - 1) : -1);
}

// --- Assets by name ----------------------------------------------------------

// The first kind with an asset of the name, in the look-up order of asset
// names, else the newest constant of that name, else -1.
void AssetGetIndex(RValue& result, CInstance*, CInstance*, int, Args args) {
    RValue found;
    FindConstant(GetArgString(args, 0), &found);
    result = found;
}

// These numbers are what asset_get_type hands to scripts, so changing one changes what existing
// scripts see. The value 9 is not assigned.
enum : int32_t {
    ASSET_UNKNOWN = -1,
    ASSET_OBJECT = 0,
    ASSET_SPRITE = 1,
    ASSET_SOUND = 2,
    ASSET_ROOM = 3,
    ASSET_BACKGROUND = 4,
    ASSET_PATH = 5,
    ASSET_SCRIPT = 6,
    ASSET_FONT = 7,
    ASSET_TIMELINE = 8,
    ASSET_SHADER = 10,
};

// Walks the table from the top and returns the type of the first finder that knows the name, so
// row order decides between kinds sharing a name: one used by both a sprite and a path gives 1, as
// the sprite row comes first. Both sound finders map to the same type. A null name is answered
// with -1 before any finder sees it.
int32_t AssetType(const char* name) {
    if (!name) return ASSET_UNKNOWN;
    struct Kind {
        int32_t (*find)(const char*);
        int32_t type;
    };
    // Objects come first here, unlike the index look-up.
    static const Kind kKinds[] = {
        {Object_FindByName, ASSET_OBJECT},
        {Sprite_Find, ASSET_SPRITE},
        {SoundAssets_Find, ASSET_SOUND},
        {Audio_Find, ASSET_SOUND},
        {Background_Find, ASSET_BACKGROUND},
        {Path_Find, ASSET_PATH},
        {Font_Find, ASSET_FONT},
        {TimeLine_Find, ASSET_TIMELINE},
        {Script_Find, ASSET_SCRIPT},
        {Room_Find, ASSET_ROOM},
        {Shader_Find, ASSET_SHADER},
    };
    // Index 0 is a real asset, so a find is any result of 0 or more.
    for (const Kind& k : kKinds)
        if (k.find(name) >= 0) return k.type;
    return ASSET_UNKNOWN;
}

void AssetGetType(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(AssetType(GetArgString(args, 0)));
}

}  // namespace

// The last column is the argument count. The fixed counts matter because those functions read args
// without looking at argc; -1 lets script_execute take a varying number.
void RegisterScriptResourceFunctions() {
    static const ResourceRow kRows[] = {
        {"script_exists", ScriptExists, 1},
        {"script_get_name", ScriptGetName, 1},
        {"script_get_text", ScriptGetText, 1},
        {"script_execute", ScriptExecute, -1},
    };
    AddResourceRows(kRows);
}

// Two names, timeline_name and timeline_get_name, lead to the same function. Each count must cover
// the highest argument its function reads, such as 3 for timeline_moment_add_script, which reads
// args 0 to 2.
void RegisterTimelineResourceFunctions() {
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
