// Function.prototype's members.
#include "engine/objrt/js_lib_function.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_lib_members.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_property.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/scripts.h"

namespace {

// The text of toString is cut to what fits this buffer.
constexpr size_t kTextBuffer = 1024;

// A null result means the receiver is not a function; apply, call and bind turn it into a
// TypeError before they touch anything else.
CScriptRef* FunctionSelf(CInstance* self) {
    auto* o = reinterpret_cast<ZKObjectBase*>(self);
    return JS_IsFunctionObject(o) ? static_cast<CScriptRef*>(o) : nullptr;
}

// The this a call receives for thisArg: objects as they are, primitives as
// their wrapper, anything else the global object. *holder keeps a wrapper
// referenced for the length of the call.
ZKObjectBase* ThisValue(int argc, RValue* args, RValue* holder) {
    // A call without arguments must not read args[0], so the count is tested first.
    if (argc < 1) return JSRuntime.global;
    const RValue& v = args[0];
    switch (v.Kind()) {
        case VALUE_OBJECT:
            return v.pObj ? v.pObj : JSRuntime.global;
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            // The returned pointer is raw and the wrapper hangs on *holder, so the caller's holder
            // has to outlive the call. A failed conversion falls back to the global object.
            if (F_JS_ToObject(holder, &v) == JS_OK && holder->Kind() == VALUE_OBJECT) return holder->pObj;
            return JSRuntime.global;
        default:
            return JSRuntime.global;
    }
}

// The element store of a bound function's "[[BoundArgs]]", or null.
ZKObjectBase* BoundArgumentStore(CScriptRef* f) {
    // JS_FunctionBind writes this property on each function it makes, even with no arguments
    // bound, so null normally means that f did not come from bind.
    RValue list;
    JS_DefaultGetOwnProperty(f, &list, "[[BoundArgs]]");
    ZKObjectBase* store = list.Kind() == VALUE_OBJECT && list.pObj ? JS_ElementStore(list.pObj) : nullptr;
    list.SetCleared();
    return store;
}

const JSMember kMembers[] = {
    {"toString", JS_FunctionToString, 0},
    {"apply", JS_FunctionApply, 1},
    {"call", JS_FunctionCallMember, 1},
    {"bind", JS_FunctionBind, 1},
};

}  // namespace

// Arguments and receiver are ignored, so the prototype can be called with anything.
void JS_FunctionPrototypeCall(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.ReleaseAndClear();
}

void JS_ThrowTypeErrorCallback(RValue&, CInstance*, CInstance*, int, RValue*) {
    JS_ThrowTypeError("NoMessage");
}

void JS_FunctionToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    auto* o = reinterpret_cast<ZKObjectBase*>(self);
    // The test is on the class name, not on JS_IsFunctionObject. An object that has the name
    // without being a function object gets through and is printed below with a null address.
    if (!o || !o->m_ClassName || std::strcmp(o->m_ClassName, "Function") != 0) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    char text[kTextBuffer];
    const CScriptRef* f = JS_IsFunctionObject(o) ? static_cast<CScriptRef*>(o) : nullptr;
    // Script functions are told from native ones by m_NativeMethod: when it is set the script's
    // name is printed, otherwise the address of the builtin.
    const auto* script = f ? static_cast<const CScript*>(f->m_NativeMethod) : nullptr;
    if (script) {
        std::snprintf(text, sizeof text, "function %s() {}", script->m_pName ? script->m_pName : "");
    } else {
        std::snprintf(text, sizeof text, "function %p() {}",
                      f ? reinterpret_cast<void*>(f->m_Builtin) : nullptr);
    }
    // snprintf always terminates the text, so a long name leaves at most 1023 characters here,
    // possibly without the closing "() {}".
    SetStringValue(&result, text);
}

void JS_FunctionApply(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CScriptRef* f = FunctionSelf(self);
    if (!f) {
        JS_ThrowTypeError("Using Function.prototype.apply on a non-callable object");
        return;
    }
    // Declared at function level so that a wrapper made for a primitive this stays referenced
    // until the call below has returned.
    RValue holder;
    ZKObjectBase* thisObject = ThisValue(argc, args, &holder);
    const uint32_t kind = argc > 1 ? args[1].Kind() : VALUE_UNDEFINED;
    // A missing, undefined or null list means a call with no arguments and is not an error; other
    // non-objects are refused below.
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL) {
        JS_CallFunction(thisObject, &result, f, 0, nullptr);
        return;
    }
    if (kind != VALUE_OBJECT || !args[1].pObj) {
        JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
        return;
    }
    ZKObjectBase* list = args[1].pObj;
    RValue length;
    // JS_UNWINDING means an exception is already under way, so this returns at once without
    // throwing a second one or calling f.
    if (JS_Get(list, &length, "length") == JS_UNWINDING) return;
    const double claimed = std::trunc(JS_NumericValue(length, 0.0));
    // A negative or NaN length passes nothing; a huge one is refused before
    // anything is allocated for it.
    if (claimed > JS_MAX_APPLY_ARGUMENTS) {
        JS_ThrowRangeError("Function.prototype.apply argument list too long");
        return;
    }
    // The limit above makes this cast fit an int. A fraction was already cut off, so a length of
    // 2.9 passes two arguments.
    const int n = claimed > 0 ? static_cast<int>(claimed) : 0;
    // Absent elements stay unset; each record is a proper copy, released
    // when the list goes.
    std::vector<RValue> records(static_cast<size_t>(n), RValue::Unset());
    // The largest index is 65535, so the decimal name fits with room to spare.
    char name[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "%d", i);
        // Elements are read by name, so any object with a "length" will do: { length: 2, "0": 7 }
        // passes 7 and an unset record. If a read throws, the vector releases what was collected
        // and f is not called.
        if (JS_Get(list, &records[static_cast<size_t>(i)], name) == JS_UNWINDING) return;
    }
    JS_CallFunction(thisObject, &result, f, n, records.data());
}

void JS_FunctionCallMember(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CScriptRef* f = FunctionSelf(self);
    if (!f) {
        JS_ThrowTypeError("Using Function.prototype.call on a non-callable object");
        return;
    }
    RValue holder;
    ZKObjectBase* thisObject = ThisValue(argc, args, &holder);
    // Without this case the count below would be -1 and args + 1 would point past the arguments.
    if (argc < 1) {
        JS_CallFunction(thisObject, &result, f, 0, nullptr);
        return;
    }
    // args[0] was used up as this, so call(o, 1, 2) passes the two records 1 and 2. They are the
    // caller's own records, not copies.
    JS_CallFunction(thisObject, &result, f, argc - 1, args + 1);
}

void JS_FunctionBind(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CScriptRef* target = FunctionSelf(self);
    if (!target) {
        JS_ThrowTypeError("Using Function.prototype.bind on a non-callable object");
        return;
    }
    CScriptRef* bound = JS_CreateFunctionObject();
    JS_SetObjectValue(&result, bound);
    // Paired with the last pop of this function; the store's push and pop nest inside it. A return
    // added in between would leave the context stack unbalanced.
    GCContext_Push(bound);
    // The target's code runs when the bound function is called.
    bound->m_Builtin = target->m_Builtin;
    bound->m_NativeMethod = target->m_NativeMethod;
    bound->m_Callable = target->m_Callable;
    bound->m_RuntimeExtra[0] = target->m_RuntimeExtra[0];
    // Own properties ("length", the prototype holder …) start as the target's.
    ZKObjectBase::CopyVarMap(bound, target);

    // Added after the copy of the target's properties, so that these accessors are what the bound
    // function ends up with. The same thrower serves reading and writing.
    bound->AddObject("caller", JS_CreateNativeAccessor(JS_ThrowTypeErrorCallback, JS_ThrowTypeErrorCallback), 0);
    bound->AddObject("arguments", JS_CreateNativeAccessor(JS_ThrowTypeErrorCallback, JS_ThrowTypeErrorCallback),
                     0);

    // The first argument is this, so bind(o, 1, 2) has argc 3 and binds two.
    const int boundCount = argc > 1 ? argc - 1 : 0;
    RValue targetLength;
    JS_DefaultGetOwnProperty(target, &targetLength, "length");
    // The target's "length" as the runner's integer conversion reads it.
    const uint32_t lengthKind = targetLength.Kind();
    const bool numeric = lengthKind == VALUE_REAL || lengthKind == VALUE_INT32 || lengthKind == VALUE_INT64 ||
                         lengthKind == VALUE_BOOL;
    const double declared = numeric ? ValueToInt32(&targetLength) : 0.0;
    targetLength.SetCleared();
    RValue* length = bound->FindVarByName("length");
    // Bound arguments no longer count as expected ones: a length of 3 with one bound becomes 2,
    // and a length of 1 with two bound stops at 0.
    const double boundLength = std::fmax(0.0, declared - boundCount);
    if (length && length->Kind() != VALUE_UNSET) {
        // Assigning a new RValue replaces the whole record, flags included, so the attributes
        // copied from the target are saved and put back.
        const uint32_t attributes = length->flags;
        length->ReleaseAndClear();
        *length = RValue::Real(boundLength);
        length->flags = attributes;
    } else {
        bound->AddReal("length", boundLength, 0);
    }

    // Binding a bound function again keeps the first this and puts the
    // arguments bound before ahead of the new ones.
    RValue holder;
    // With f.bind(a).bind(b) the function still runs with a; b is ignored.
    if (target->m_BoundSelf.Kind() == VALUE_OBJECT && target->m_BoundSelf.pObj) {
        bound->m_BoundSelf = target->m_BoundSelf;
    } else {
        JS_SetObjectValue(&bound->m_BoundSelf, ThisValue(argc, args, &holder));
    }
    ZKObjectBase* earlier = BoundArgumentStore(target);
    const uint32_t earlierCount = earlier ? JS_StoreLength(earlier) : 0;

    RValue list;
    // A new array is made rather than the target's extended, because the target keeps its own list
    // and may be bound again with other arguments.
    ZKObjectBase* store = JS_NewArray(&list, earlierCount + static_cast<uint32_t>(boundCount));
    GCContext_Push(store);
    uint32_t next = 0;
    for (uint32_t i = 0; i < earlierCount; ++i) {
        const RValue* cell = JS_StoreCell(earlier, i);
        const RValue undefined;
        // Holes in the earlier list are written as undefined, so that later arguments keep their
        // positions.
        JS_ArraySetElement(store, next++, cell && cell->Kind() != VALUE_UNSET ? cell : &undefined);
    }
    for (int i = 0; i < boundCount; ++i) JS_ArraySetElement(store, next++, &args[i + 1]);
    GCContext_Pop();
    // Written last, under the name the property copy may already have filled with the target's
    // list. f.bind(o, 1).bind(p, 2) ends with the list 1, 2.
    bound->AddValue("[[BoundArgs]]", &list, 0);
    GCContext_Pop();
}

void JS_InitFunctionLibrary(ZKObjectBase* functionPrototype) {
    if (!functionPrototype) return;
    // Only a function object has an m_Builtin to set; any other prototype object still gets the
    // members.
    if (JS_IsFunctionObject(functionPrototype)) {
        static_cast<CScriptRef*>(functionPrototype)->m_Builtin = JS_FunctionPrototypeCall;
    }
    JS_AddMembers(functionPrototype, kMembers, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
}
