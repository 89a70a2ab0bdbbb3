/*
 * Writes an instance into a result as its id or, with script objects on, as an object value whose
 * reference is recorded with the garbage collector.
 */
#include "engine/script/builtin_results.h"

#include "engine/runtime/gc_context.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"

void Builtin_SetInstanceResult(RValue& result, const CInstance* instance, double none) {
    result = RValue::Real(instance ? static_cast<double>(instance->i_id) : none);
}

void Builtin_SetInstanceObjectResult(RValue& result, CInstance* instance, double none) {
    if (!ScriptObjects.on) {
        Builtin_SetInstanceResult(result, instance, none);
        return;
    }
    // What the result held is released before its payload and kind are overwritten.
    result.ReleaseAndClear();
    if (instance) GC_RecordReference(GCContext_Top(), instance);
    result.pObj = instance;
    result.kind = VALUE_OBJECT;
}
