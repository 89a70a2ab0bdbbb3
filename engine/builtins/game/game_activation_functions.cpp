// The built-ins that switch instances off and on, thin over the activation
// commands (engine/run/instance_activation.h). None has a result.
// Coordinates and sizes are read as single-precision numbers, targets as
// 32-bit integers, flags as booleans.
#include "engine/builtins/game/game_builtins.h"
#include "engine/run/instance_activation.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"

namespace {

// left, top, width, height and the inside flag, from position 0.
ActivationRegion ReadRegion(RValue* args) {
    return {GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
            GetArgBool(args, 4)};
}

bool Numeric(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
        case VALUE_INT32:
        case VALUE_INT64:
            return true;
        default:
            return false;
    }
}

double NumberOf(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_INT32:
            return v.v32;
        case VALUE_INT64:
            return static_cast<double>(v.v64);
        default:
            return v.val;
    }
}

// The numbers of an array argument's first row, copied for the call; false
// when the argument is not an array (no list). Other kinds of element name
// nothing.
bool ReadList(const RValue& arg, ActivationList* list) {
    if (!arg.IsArray()) return false;
    const RefArray* a = arg.pArray;
    if (a->m_RowCount > 0 && a->m_Rows) {
        const ArrayRow& row = a->m_Rows[0];
        for (int32_t k = 0; k < row.m_Length && row.m_Elements; ++k)
            if (Numeric(row.m_Elements[k])) list->push_back(NumberOf(row.m_Elements[k]));
    }
    return true;
}

}  // namespace

GAME_BUILTIN(F_InstanceDeactivateAll) {
    Command_DeactivateAll(self, GetArgBool(args, 0));
}

GAME_BUILTIN(F_InstanceDeactivateObject) {
    Command_DeactivateObject(self, other, GetArgInt32(args, 0));
}

GAME_BUILTIN(F_InstanceDeactivateRegion) {
    const ActivationRegion region = ReadRegion(args);
    Command_DeactivateRegion(self, region, GetArgBool(args, 5));
}

GAME_BUILTIN(F_InstanceDeactivateRegionSpecial) {
    const ActivationRegion region = ReadRegion(args);
    const bool notme = GetArgBool(args, 5);
    ActivationList keep, force;
    const bool keeps = ReadList(args[6], &keep);
    const bool forces = ReadList(args[7], &force);
    Command_DeactivateRegion(self, region, notme, keeps ? &keep : nullptr,
                             forces ? &force : nullptr);
}

GAME_BUILTIN(F_InstanceActivateAll) {
    Command_ActivateAll();
}

GAME_BUILTIN(F_InstanceActivateObject) {
    Command_ActivateObject(self, other, GetArgInt32(args, 0));
}

GAME_BUILTIN(F_InstanceActivateRegion) {
    Command_ActivateRegion(ReadRegion(args));
}
