// Sections: [creating] [copying, changing and destroying]
// [typed forms]
//
// The built-ins that make, copy, change and destroy instances, thin over the
// instance commands (engine/run/instance_commands.h), which run the events.
// Coordinates are read as single-precision numbers, objects, depths and
// layer ids as 32-bit integers, flags as booleans.
#include "engine/builtins/game/game_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_results.h"

// [creating] --------------------------------------------------------------------------

GAME_BUILTIN(F_InstanceCreate) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    Builtin_SetInstanceObjectResult(result, Command_InstanceCreate(GetArgInt32(args, 2), x, y),
                                    -1.0);
}

GAME_BUILTIN(F_InstanceCreateDepth) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    // The depth is read as an integer: 10.7 places the instance at 10.
    const int32_t depth = GetArgInt32(args, 2);
    const int32_t object = GetArgInt32(args, 3);
    Builtin_SetInstanceObjectResult(result, Command_InstanceCreateDepth(object, depth, x, y), -1.0);
}

GAME_BUILTIN(F_InstanceCreateLayer) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    const int32_t object = GetArgInt32(args, 3);
    // A string names the layer, anything else is its id.
    const char* name = nullptr;
    int32_t layerId = -1;
    if (args[2].Kind() == VALUE_STRING) {
        const char* text = GetArgString(args, 2);
        name = text ? text : "";
    } else {
        layerId = GetArgInt32(args, 2);
    }
    Builtin_SetInstanceObjectResult(
        result, Command_InstanceCreateLayer(object, layerId, name, x, y), INSTANCE_NONE);
}

// [copying, changing and destroying] --------------------------------------------------

GAME_BUILTIN(F_InstanceCopy) {
    const bool perform = GetArgBool(args, 0);
    // Always the id, even in script-object mode.
    if (CInstance* copy = Command_InstanceCopy(self, perform)) result = RValue::Real(copy->i_id);
}

GAME_BUILTIN(F_InstanceDestroy) {
    // No argument: self with the destroy event; one: the target with it; two
    // or more: the target and whether the destroy event runs.
    const int32_t target = argc > 0 ? GetArgInt32(args, 0) : -1;
    const bool perform = argc > 1 ? GetArgBool(args, 1) : true;
    Command_DestroyInstances(self, other, target, perform);
}

GAME_BUILTIN(F_InstanceChange) {
    const int32_t object = GetArgInt32(args, 0);
    const bool perform = GetArgBool(args, 1);
    Command_InstanceChange(self, object, perform);
}

GAME_BUILTIN(F_InstanceSprite) {
    Command_InstanceSetSprite(self, GetArgInt32(args, 0));
}

GAME_BUILTIN(F_PositionDestroy) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    Command_PositionDestroy(x, y);
}

GAME_BUILTIN(F_PositionChange) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    const int32_t object = GetArgInt32(args, 2);
    const bool perform = GetArgBool(args, 3);
    Command_PositionChange(object, perform, x, y);
}

GAME_BUILTIN(F_InstanceIdGet) {
    result = RValue::Real(Command_InstanceIdGet(GetArgInt32(args, 0)));
}

// [typed forms] ---------------------------------------------------------------------

int32_t instance_create_direct(int32_t object, float x, float y) {
    const CInstance* instance = Command_InstanceCreate(object, x, y);
    return instance ? instance->i_id : -1;
}

void instance_destroy_direct(CInstance* self, CInstance* other, int argc, RValue** values) {
    const int32_t target = argc > 0 ? ValueToInt32(values[0]) : -1;
    const bool perform = argc > 1 ? ValueToBool(values[1]) : true;
    Command_DestroyInstances(self, other, target, perform);
}
