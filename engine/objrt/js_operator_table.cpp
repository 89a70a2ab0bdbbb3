// The operator built-ins under their reserved names. The bytecode compiled
// for the object runtime calls them by these names, so the names, the order
// and the nominal argument counts are fixed; each body reads the arguments it
// was actually given.
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_array.h"
#include "engine/objrt/js_for_in.h"
#include "engine/objrt/js_operators.h"
#include "engine/script/builtin_functions.h"

void JS_RegisterOperators() {
    static const struct {
        const char* name;
        BuiltinFunction function;
        int32_t argumentCount;
    } kOperators[] = {
        {"$PRINT", JS_OpPrint, 1},
        {"$FAIL", JS_OpFail, 1},
        {"$ERROR", JS_OpFail, 1},
        {"ERROR", JS_OpFail, 1},
        {"testFailed", JS_OpFail, 1},
        {"@@typeof@@", JS_OpTypeof, 1},
        {"@@new@@", JS_OpNew, 1},
        {"@@delete@@", JS_OpDelete, 1},
        {"@@try_hook@@", JS_OpTryHook, 2},
        {"@@try_unhook@@", JS_OpTryUnhook, 0},
        {"@@throw@@", JS_OpThrow, 1},
        {"@@finish_catch@@", JS_OpFinishCatch, 0},
        {"@@finish_finally@@", JS_OpFinishFinally, 0},
        {"@@script_ref@@", JS_CreateScriptFunction, 0},
        {"@@instanceof@@", JS_OpInstanceof, 2},
        {"@@This@@", JS_OpThis, 0},
        {"@@Null@@", JS_OpNull, 0},
        {"@@Other@@", JS_OpOther, 0},
        {"@@GlobalScope@@", JS_OpGlobalScope, 0},
        {"@@NewVTLArray@@", JS_OpNewVTLArray, 0},
        {"@@NewArray@@", JS_NewArrayLiteral, 0},
        {"@@NewObject@@", JS_OpNewObject, 0},
        {"@@NewProperty@@", JS_OpNewProperty, 0},
        {"@@ForInIterator@@", JS_OpForInIterator, 0},
        {"@@ForInIteratorGetNext@@", JS_OpForInIteratorGetNext, 0},
        {"@@ForInIteratorDelete@@", JS_OpForInIteratorDelete, 0},
    };
    for (const auto& op : kOperators) AddBuiltinFunction(op.name, op.function, op.argumentCount, true);
}
