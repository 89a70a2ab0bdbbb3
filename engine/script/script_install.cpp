/*
 * Connects the runtime core to script execution by storing function pointers, so the core can
 * raise errors and find slots without depending on this layer.
 */
#include "engine/script/script_install.h"

#include "engine/runtime/object_base.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/error_report.h"
#include "engine/script/variable_names.h"

void Script_Install() {
    RuntimeErrors.sink.raise = RaiseError;
    VariableSlots.find = FindVariableSlot;
    VariableSlots.findOrAdd = GetOrAddVariableSlot;
    VariableSlots.instanceCount = Variable_InstanceNameCount;
}
