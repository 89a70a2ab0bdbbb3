// Operator built-ins.
#include "engine/objrt/js_operators.h"

#include <string>

#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/console.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/vm/vm_frame.h"

namespace {

// The operator bodies take their operands from args, test argc before reading one, and leave any
// value in result. Failed checks raise a script error through the JS_Throw helpers and return at
// once. The try, throw and finish operators work together through JSRuntime.exceptionRaised and
// the VM's hooks, so they depend on being called in the order the blocks run. The operators that
// build objects or arrays set the GC context around their copies, which decides the owner that
// copied objects are recorded against.
ZKObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<ZKObjectBase*>(instance);
}

// The text of argument 0 for messages; empty when it has none.
std::string ArgumentText(int argc, RValue* args) {
    if (argc < 1) return "";
    RValue text;
    // A failed conversion counts as no text, so the print and failure calls still run, with an
    // empty message.
    if (JS_ToString(&text, &args[0]) != JS_OK || text.Kind() != VALUE_STRING) return "";
    return text.pString->Text();
}

}  // namespace

void JS_OpPrint(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    DebugConsole.Output("%s", ArgumentText(argc, args).c_str());
}

void JS_OpFail(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    RuntimeError("%s", ArgumentText(argc, args).c_str());
}

void JS_OpTypeof(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = "undefined";
    if (argc > 0) {
        const RValue& v = args[0];
        // Null answers "object" and an unset value "undefined", the same as no argument at all. A
        // kind without a case, such as an engine array, answers "[[unknown]]".
        switch (v.Kind()) {
            case VALUE_REAL:
            case VALUE_INT32:
            case VALUE_INT64:
                name = "number";
                break;
            case VALUE_STRING:
                name = "string";
                break;
            case VALUE_UNDEFINED:
            case VALUE_UNSET:
                name = "undefined";
                break;
            case VALUE_OBJECT:
                name = JS_IsFunctionObject(v.pObj) ? "function" : "object";
                break;
            case VALUE_NULL:
                name = "object";
                break;
            case VALUE_BOOL:
                name = "boolean";
                break;
            default:
                name = "[[unknown]]";
                break;
        }
    }
    SetStringValue(&result, name);
}

void JS_OpNew(RValue& result, CInstance*, CInstance* other, int argc, RValue* args) {
    if (argc > 0 && args[0].Kind() == VALUE_OBJECT) {
        ZKObjectBase* f = args[0].pObj;
        if (!JS_IsFunctionObject(f)) {
            JS_ThrowTypeError("Trying to construct something that isn't a function");
            return;
        }
        ScriptRefNative construct = JS_ConstructHook(static_cast<CScriptRef*>(f));
        if (!construct) {
            JS_ThrowTypeError("Trying to construct something that does not have a constructor");
            return;
        }
        GCContext_Push(f);
        // The function sits in args[0], so the constructor sees the list from args[1]: with argc 3
        // it gets two arguments. The function itself is passed as self.
        construct(result, reinterpret_cast<CInstance*>(f), other, argc - 1, args + 1);
        GCContext_Pop();
        return;
    }
    // Only a missing or non-object operand gets here; a missing or unset one is a reference error,
    // any other kind a type error.
    if (argc < 1 || args[0].Kind() == VALUE_UNSET) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
    } else {
        JS_ThrowTypeError("Trying to construct something which isn't an object");
    }
}

void JS_OpDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The operand's cell is released in place, and result comes back cleared rather than as true
    // or false.
    if (argc > 0) args[0].ReleaseAndClear();
    result.ReleaseAndClear();
}

void JS_OpThrow(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    RValue undefined;
    JS_Throw(argc > 0 ? &args[0] : &undefined);
}

void JS_OpTryHook(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    // The arguments lie on the bytecode stack: the try's stack starts above them.
    const auto* stackAtTry = reinterpret_cast<const uint8_t*>(args + argc);
    VM_TryHook(static_cast<int32_t>(ValueToInt32(&args[0])), static_cast<int32_t>(ValueToInt32(&args[1])),
               stackAtTry);
}

void JS_OpTryUnhook(RValue&, CInstance*, CInstance*, int, RValue*) {
    VM_TryUnhook();
}

void JS_OpFinishCatch(RValue&, CInstance*, CInstance*, int, RValue*) {
    // With the flag down, a JS_OpFinishFinally that follows returns early instead of searching for
    // another handler.
    JSRuntime.exceptionRaised = false;
    VMState.catchFrame = nullptr;
}

void JS_OpFinishFinally(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // A finally block ends here on the normal path too; only a flag still set means an exception
    // has to travel on to the next handler.
    if (!JSRuntime.exceptionRaised) return;
    JS_FindExceptionHandler();
    result.ReleaseAndClear();
    result = JSRuntime.pendingException;
}

void JS_OpInstanceof(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue unset = RValue::Unset();
    // The right-hand side comes first: for x instanceof F, args[0] is F and args[1] is x. The left
    // side is still tested first, so when both are missing the error names the lhs.
    const RValue& f = argc > 0 ? args[0] : unset;
    const RValue& v = argc > 1 ? args[1] : unset;
    if (v.Kind() == VALUE_UNSET) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (f.Kind() == VALUE_UNSET) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    // False is stored before the remaining checks, so each return below leaves a proper boolean in
    // result.
    result.ReleaseAndClear();
    result.kind = VALUE_BOOL;
    result.val = 0.0;
    if (f.Kind() != VALUE_OBJECT) {
        JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    // An object value with a null pointer answers false without an error.
    if (!f.pObj) return;
    if (!JS_IsFunctionObject(f.pObj)) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    JSHasInstanceHook hasInstance = JS_HasInstanceHook(static_cast<CScriptRef*>(f.pObj));
    if (!hasInstance) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    // The hook answers 1 for an instance and 2 when the left side is not an object; other answers
    // count as false.
    const int32_t r = hasInstance(f.pObj, &v);
    if (r == 2) {
        JS_ThrowTypeError("Left-hand side of instanceof is not an object");
        return;
    }
    result.val = r == 1 ? 1.0 : 0.0;
}

void JS_OpThis(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    JS_SetObjectValue(&result, AsObject(self));
}

void JS_OpNull(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.ReleaseAndClear();
    result.kind = VALUE_NULL;
}

void JS_OpOther(RValue& result, CInstance*, CInstance* other, int, RValue*) {
    JS_SetObjectValue(&result, AsObject(other));
}

void JS_OpGlobalScope(RValue& result, CInstance*, CInstance*, int, RValue*) {
    JS_SetObjectValue(&result, JSRuntime.global);
}

void JS_OpNewObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = JS_NewObject();
    // The object is in result before its members are filled in, and on the GC context while they
    // are, so objects copied in are recorded against it.
    JS_SetObjectValue(&result, o);
    GCContext_Push(o);
    // Arguments come as name, value pairs. A last name without a value is ignored: with argc 5 the
    // loop takes i = 0 and 2 and leaves args[4].
    for (int i = 0; i + 1 < argc; i += 2) {
        RValue name;
        if (JS_ToString(&name, &args[i]) != JS_OK || name.Kind() != VALUE_STRING) continue;
        // Straight into storage: no hooks, no extensibility test.
        const int32_t slot = Object_FindOrAddSlot(o, name.pString->Text());
        RValue* cell = slot >= 0 ? o->LocateSlot(slot) : nullptr;
        if (!cell) continue;
        // References for the new value are taken before the old content is released. A repeated
        // name finds the same cell, so its later value wins.
        const RValueBits bits = RValue::TakeCopy(args[i + 1]);
        cell->ReleaseAndClear();
        cell->PlaceCopy(bits);
        // Set after the value is placed, so the member gets these attributes whatever flags the
        // argument carried.
        cell->flags = JS_ATTR_ALL;
    }
    GCContext_Pop();
}

void JS_OpNewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    auto functionIn = [&](int i) -> ZKObjectBase* {
        return i < argc && args[i].Kind() == VALUE_OBJECT ? args[i].pObj : nullptr;
    };
    // The setter is argument 0 and the getter argument 1, while JS_NewAccessorPair takes the
    // getter first. A missing or non-object argument gives a null half.
    JS_SetObjectValue(&result, JS_NewAccessorPair(functionIn(1), functionIn(0)));
}

void JS_OpNewVTLArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.ReleaseAndClear();
    result.kind = VALUE_ARRAY;
    result.flags = 0;
    result.pArray = CreateArray(&result);
    // The engine's array belongs to no object: objects copied in are
    // recorded against none.
    GCContext_Push(nullptr);
    // Going from the last index down, the first write already reaches the final length; each
    // argument still keeps its own index.
    for (int i = argc - 1; i >= 0; --i) SetArrayElement(&result, &args[i], i);
    GCContext_Pop();
}
