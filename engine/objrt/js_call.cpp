// Making function objects and calling them.
#include "engine/objrt/js_call.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/profiler_markers.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/scripts.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_frame.h"
#include "engine/script/vm/vm_handlers.h"

namespace {

// Builds function objects and routes calls to one of three kinds of body: a native callback,
// bytecode, or a built-in variable callback kept in an internal property. Calls by value or by
// function meet in one dispatcher, which first applies a bound this and bound arguments, then runs
// the native or the bytecode body. Getter and setter calls come before that dispatcher: they try
// the built-in variable callback first and lift the bound this for the length of the call.
// Exceptions travel as a status read from the runtime's unwinding state, so callers have to check
// what a call returns.
constexpr uint32_t kCodeUsesArguments = 1u;
constexpr uint32_t kCodeKeepsLocals = 2u;
constexpr double kMaxPadding = 65536;

// Gives a borrowed pointer, or null for a null value, another kind, an empty object value or an
// object that is not a function; the cast relies on the object kind test before it.
CScriptRef* FunctionIn(const RValue* value) {
    if (!value || value->Kind() != VALUE_OBJECT || !value->pObj) return nullptr;
    if (value->pObj->m_ObjectKind != OBJECT_KIND_SCRIPTREF) return nullptr;
    return static_cast<CScriptRef*>(value->pObj);
}

CInstance* AsInstance(ZKObjectBase* o) {
    return reinterpret_cast<CInstance*>(o);
}

// The built-in variable callback of a function made by
// JS_CreateBuiltinAccessor, or null.
void* CppBuiltin(CScriptRef* f) {
    // A function with a native or bytecode body cannot be a built-in variable accessor, so the
    // property lookup is spared for it.
    if (f->m_Builtin || f->m_RuntimeExtra[0]) return nullptr;
    RValue cpp;
    JS_DefaultGetOwnProperty(f, &cpp, "[[Call_Cpp_Builtin]]");
    void* callback = cpp.Kind() == VALUE_PTR ? cpp.ptr : nullptr;
    cpp.SetCleared();
    return callback;
}

// The bound arguments of f followed by the call's own, when f has any.
bool BoundArguments(CScriptRef* f, int argc, RValue* args, std::vector<RValue>* out) {
    // The first call passes no buffer and a maximum of 0, so it only counts; the second fills the
    // resized vector.
    const int count = JS_BoundArguments(f, nullptr, 0);
    if (count <= 0) return false;
    out->resize(static_cast<size_t>(count));
    JS_BoundArguments(f, out->data(), count);
    // Bound values keep the lead: a function bound with (1, 2) and called with (3) sees 1, 2, 3.
    for (int i = 0; i < argc; ++i) out->push_back(args[i]);
    return true;
}

// A script function's body through the bytecode machine.
void RunScript(CScriptRef* f, ZKObjectBase* self, RValue* result, int argc, RValue* args) {
    auto* code = static_cast<CCode*>(f->m_RuntimeExtra[0]);
    // With no code object nothing runs and result keeps what it held.
    if (!code) return;
    // The declared count comes from the data file: bounded, so that a bad
    // one cannot ask for a huge padded copy.
    const int32_t declared = static_cast<int32_t>(std::min(VM_FunctionOwnLength(f), kMaxPadding));
    // Padding: a call with fewer arguments than the function declares passes
    // undefined for the rest.
    std::vector<RValue> padded;
    RValue* passed = args;
    int count = argc;
    // A function declaring 3 arguments and called with 1 gets a copy of 3 cells, the last two
    // undefined. A call with enough arguments passes the caller's own array on without a copy,
    // extra ones included.
    if (declared > argc) {
        padded.resize(static_cast<size_t>(declared));
        for (int i = 0; i < argc; ++i) padded[static_cast<size_t>(i)] = args[i];
        passed = padded.data();
        count = declared;
    }
    // Null for a function made outside a running bytecode frame, where no scope was captured.
    ZKObjectBase* scope = f->m_Callable.Kind() == VALUE_OBJECT ? f->m_Callable.pObj : nullptr;
    ZKObjectBase* locals = VM_NewCallLocals(code, scope);
    const auto flags = static_cast<uint32_t>(code->m_argFlags);
    ZKObjectBase* arguments =
        (flags & kCodeUsesArguments) ? JS_CreateArgumentsObject(f, count, passed, false) : nullptr;
    // Released after the run unless the flags keep it or a function made in
    // the run captured it.
    const bool release = !(flags & (kCodeUsesArguments | kCodeKeepsLocals));
    {
        ProfilerScope marker(PROFILE_CATEGORY_CODE, code->m_CodeIndex);
        VMExecute(code, AsInstance(self), AsInstance(self), result, locals, count, passed, arguments, release);
    }
}

}  // namespace

// Returns the full number of bound arguments even when max is smaller, so a caller can ask for the
// size first. At most max cells of out are written, and out may be null when max is 0.
int JS_BoundArguments(CScriptRef* f, RValue* out, int max) {
    RValue list;
    JS_DefaultGetOwnProperty(f, &list, "[[BoundArgs]]");
    ZKObjectBase* store = list.Kind() == VALUE_OBJECT && list.pObj ? JS_ElementStore(list.pObj) : nullptr;
    list.SetCleared();
    // Held to INT32_MAX so that the number still fits the int that is returned.
    const uint32_t count = store ? std::min<uint32_t>(JS_StoreLength(store), INT32_MAX) : 0;
    for (uint32_t i = 0; i < count && static_cast<int64_t>(i) < max; ++i) {
        const RValue* cell = JS_StoreCell(store, i);
        // A missing cell or a hole is handed over as undefined, so out never receives an unset
        // value from the list.
        out[i] = cell && cell->Kind() != VALUE_UNSET ? *cell : RValue();
    }
    return static_cast<int>(count);
}

// Leaves the function without a body and without a Construct hook of its own: the caller sets
// m_Builtin or the code object, and adds the hook when the function may be constructed.
CScriptRef* JS_CreateFunctionObject() {
    auto* f = new CScriptRef(Object_NewSlotCount(), VALUE_UNSET);
    f->m_Prototype = JSRuntime.functionPrototype;
    f->m_ClassName = "Function";
    f->m_Flags |= OBJECT_FLAG_EXTENSIBLE;
    JS_SetDefaultHooks(f);
    JS_SetHasInstanceHook(f, JS_DefaultHasInstance);
    return f;
}

CScriptRef* JS_CreateNativeFunction(ScriptRefNative callback, double length, bool constructible) {
    CScriptRef* f = JS_CreateFunctionObject();
    f->m_Builtin = callback;
    f->AddReal("length", length, 0);
    if (constructible) JS_SetConstructHook(f, JS_ConstructPlainObject);
    return f;
}

ZKObjectBase* JS_CreateNativeAccessor(ScriptRefNative getter, ScriptRefNative setter) {
    // A null callback stays a null half of the pair instead of becoming a function that does
    // nothing.
    CScriptRef* g = getter ? JS_CreateNativeFunction(getter, 0, false) : nullptr;
    CScriptRef* s = setter ? JS_CreateNativeFunction(setter, 0, false) : nullptr;
    return JS_NewAccessorPair(g, s);
}

CScriptRef* JS_MakeScriptFunction(CScript* script, CCode* code) {
    CScriptRef* f = JS_CreateFunctionObject();
    f->m_NativeMethod = script;
    f->m_RuntimeExtra[0] = code;
    // The function is the collector's context object while its fields and properties are filled
    // in, and the prototype takes that place for its own property; each push needs its pop before
    // the return.
    GCContext_Push(f);
    if (VMState.current && VMState.current->locals) {
        // The frame counts what its call's locals object is captured by: a
        // captured one outlives the call.
        JS_SetObjectValue(&f->m_Callable, VMState.current->locals);
        ++VMState.current->call->capturedScopes;
    }
    f->AddReal("length", code ? code->m_argsCount : 0, 0);
    JS_SetConstructHook(f, JS_ConstructScriptFunction);
    ZKObjectBase* prototype = ZKObjectBase::Alloc(Object_NewSlotCount(), VALUE_UNSET, false);
    prototype->m_Prototype = JSRuntime.objectPrototype;
    prototype->m_ClassName = "FunctionPrototype";
    JS_SetDefaultHooks(prototype);
    GCContext_Push(prototype);
    // From here the two objects refer to each other: the prototype through "constructor", the
    // function through its prototype slot set below.
    prototype->AddObject("constructor", f, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    GCContext_Pop();
    RValue* slot = JS_PrototypeSlot(f);
    JS_SetObjectValue(slot, prototype);
    // Enumerable is absent from these flags, as it is from those of "constructor".
    slot->flags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
    GCContext_Pop();
    return f;
}

void JS_CreateScriptFunction(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // Any number may come in: only an id at or above the user base names a
    // script, so one outside that range (or NaN) names none.
    int64_t id = 0;
    if (args[0].Kind() == VALUE_INT32) {
        id = args[0].v32;
    } else if (args[0].Kind() == VALUE_REAL) {
        const double d = args[0].val;
        // Written as a negated range so that NaN, which fails both comparisons, is turned away
        // too. The upper bound is exclusive at 2147483648, so 2147483647.5 passes and truncates to
        // 2147483647, which still fits an int32.
        if (!(d >= VARIABLE_ID_USER_BASE && d < static_cast<double>(INT32_MAX) + 1.0)) return;
        id = static_cast<int64_t>(d);
    } else {
        return;
    }
    // Needed for the integer branch, which has no range test; a smaller id would give a negative
    // script index below. Id 100003 gives index 3.
    if (id < VARIABLE_ID_USER_BASE) return;
    CScript* script = Script_Get(static_cast<int32_t>(id - VARIABLE_ID_USER_BASE));
    if (!script) return;
    JS_SetObjectValue(&result, JS_MakeScriptFunction(script, script->GetCode()));
}

ZKObjectBase* JS_CreateArgumentsObject(CScriptRef* function, int argc, RValue* args, bool omitCallee) {
    ZKObjectBase* a = JS_NewObject();
    a->m_ClassName = "Arguments";
    a->m_GetOwnPropertyHook = reinterpret_cast<void*>(&JS_ArgumentsGetOwnProperty);
    GCContext_Push(a);
    a->AddReal("length", argc, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    const double declared = function ? VM_FunctionOwnLength(function) : 0.0;
    // The store can be longer than "length": 1 argument for a function with a "length" of 3 gives
    // 3 cells while the "length" property is 1. A null function adds no cells.
    const int32_t cells = std::max<int32_t>(argc, static_cast<int32_t>(declared));
    ZKObjectBase* store = JS_NewElementStore(static_cast<uint32_t>(cells), VALUE_UNDEFINED);
    JS_SetObjectValue(JS_ElementSlot(a), store);
    for (int i = 0; i < argc; ++i) JS_StoreWrite(store, static_cast<uint32_t>(i), &args[i], JS_ATTR_ALL);
    // Cells past the arguments read undefined: the store's records beyond
    // them were made with that kind.
    JS_StoreSetRawLength(store, static_cast<uint32_t>(cells));
    if (!omitCallee && function) {
        RValue callee;
        JS_SetObjectValue(&callee, function);
        callee.flags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
        JS_DefineOwnProperty(a, "callee", &callee, false);
    }
    GCContext_Pop();
    return a;
}

bool JS_IsFunctionObject(const ZKObjectBase* object) {
    return object && object->m_ObjectKind == OBJECT_KIND_SCRIPTREF;
}

bool JS_IsCallable(const RValue* value) {
    return FunctionIn(value) != nullptr;
}

JSHasInstanceHook JS_HasInstanceHook(const CScriptRef* f) {
    // The hooks are kept as plain pointers in the m_RuntimeExtra slots, so a getter has to cast
    // back to the very type its setter took.
    return reinterpret_cast<JSHasInstanceHook>(f->m_RuntimeExtra[1]);
}
ScriptRefNative JS_ConstructHook(const CScriptRef* f) {
    return reinterpret_cast<ScriptRefNative>(f->m_RuntimeExtra[2]);
}
void JS_SetHasInstanceHook(CScriptRef* f, JSHasInstanceHook hook) {
    f->m_RuntimeExtra[1] = reinterpret_cast<void*>(hook);
}
void JS_SetConstructHook(CScriptRef* f, ScriptRefNative hook) {
    f->m_RuntimeExtra[2] = reinterpret_cast<void*>(hook);
}

namespace {

// receiverIsOther: the runtime's own calls pass this as both self and other,
// with this as the collector's context object.
int32_t Call(ZKObjectBase* thisObject, bool receiverIsOther, CInstance* other, RValue* result, CScriptRef* f,
             int argc, RValue* args) {
    // Declared at the top of the function because args may point into it until the body has
    // returned.
    std::vector<RValue> withBound;
    if (f->m_BoundSelf.Kind() == VALUE_OBJECT && f->m_BoundSelf.pObj) {
        thisObject = f->m_BoundSelf.pObj;
        // A bound function's arguments go before the call's own.
        if (BoundArguments(f, argc, args, &withBound)) {
            args = withBound.data();
            argc = static_cast<int>(withBound.size());
        }
    }
    RValue scratch;
    // Bodies write through a reference, so a caller that passes no result gets a throwaway one.
    RValue& out = result ? *result : scratch;
    // A native callback is tested before the code object, so it wins if both are set. With
    // neither, nothing runs and out is untouched.
    if (f->m_Builtin && receiverIsOther) {
        GCContext_Push(thisObject);
        f->m_Builtin(out, AsInstance(thisObject), AsInstance(thisObject), argc, args);
        GCContext_Pop();
    } else if (f->m_Builtin) {
        f->m_Builtin(out, AsInstance(thisObject), other, argc, args);
    } else if (f->m_RuntimeExtra[0]) {
        RunScript(f, thisObject, &out, argc, args);
    }
    // Native bodies return void and RunScript reports nothing, so the runtime's unwinding state is
    // the one sign that an exception is leaving the call.
    return JS_Unwinding() ? JS_UNWINDING : JS_OK;
}

}  // namespace

int32_t JS_CallFunction(ZKObjectBase* thisObject, RValue* result, CScriptRef* f, int argc, RValue* args) {
    return Call(thisObject, true, nullptr, result, f, argc, args);
}

int32_t JS_CallValue(ZKObjectBase* thisObject, RValue* result, const RValue* function, int argc,
                     RValue* args) {
    CScriptRef* f = FunctionIn(function);
    // No exception is thrown for a value that cannot be called; raising one is left to the caller.
    if (!f) return JS_FAILED;
    return JS_CallFunction(thisObject, result, f, argc, args);
}

int32_t JS_CallValueWithOther(ZKObjectBase* thisObject, CInstance* other, RValue* result, const RValue* function,
                              int argc, RValue* args) {
    CScriptRef* f = FunctionIn(function);
    if (!f) return JS_FAILED;
    return Call(thisObject, false, other, result, f, argc, args);
}

ZKObjectBase* JS_CreateBuiltinAccessor(void* getter, void* setter) {
    auto make = [](void* callback, double length) -> CScriptRef* {
        if (!callback) return nullptr;
        auto* f = new CScriptRef(Object_NewSlotCount(), VALUE_UNSET);
        // m_Builtin is not set here: the callback has another signature than a native function,
        // and CppBuiltin finds it through this property.
        f->AddPtr("[[Call_Cpp_Builtin]]", callback, 0);
        f->AddReal("length", length, 0);
        JS_SetHasInstanceHook(f, JS_DefaultHasInstance);
        JS_SetConstructHook(f, JS_ConstructPlainObject);
        return f;
    };
    // The lengths follow the calls: a getter takes no argument, a setter takes the new value.
    return JS_NewAccessorPair(make(getter, 0), make(setter, 1));
}

int32_t JS_CallGetter(ZKObjectBase* thisObject, RValue* out, const RValue* accessor) {
    RValue* getter = JS_AccessorHalf(accessor, JS_KEY_GETTER);
    // With no getter half to look at, out keeps its old content and the status is still JS_OK; the
    // same goes for a half that is not a function.
    if (!getter) return JS_OK;
    if (getter->Kind() == VALUE_UNSET) {
        out->ReleaseAndClear();
        return JS_OK;
    }
    CScriptRef* f = FunctionIn(getter);
    if (!f) return JS_OK;
    // The callback is called directly, past JS_CallFunction, so no bound this or scratch result is
    // involved.
    if (void* cpp = CppBuiltin(f)) {
        reinterpret_cast<BuiltinVariableGetter>(cpp)(AsInstance(thisObject), 0, out);
        return JS_OK;
    }
    // A getter is called for the object read, not for a bound this.
    RValue bound = f->m_BoundSelf;
    // Call reads bound arguments only under a bound this, so unsetting it leaves those out as
    // well. An exception comes back as a status, which means the restoring line below is still
    // reached.
    f->m_BoundSelf = RValue::Unset();
    const int32_t status = JS_CallFunction(thisObject, out, f, 0, nullptr);
    f->m_BoundSelf = bound;
    return status;
}

int32_t JS_CallSetter(ZKObjectBase* thisObject, const RValue* value, RValue* accessor) {
    RValue* setter = JS_AccessorHalf(accessor, JS_KEY_SETTER);
    if (!setter) return JS_OK;
    if (setter->Kind() == VALUE_UNSET) {
        // The pair's own value is cleared here, which is why accessor is not const while the
        // getter takes a const one.
        accessor->ReleaseAndClear();
        return JS_OK;
    }
    CScriptRef* f = FunctionIn(setter);
    if (!f) return JS_OK;
    if (void* cpp = CppBuiltin(f)) {
        reinterpret_cast<BuiltinVariableSetter>(cpp)(AsInstance(thisObject), 0, value);
        return JS_OK;
    }
    // The body receives a writable argument array, so it gets a copy and the caller's const value
    // stays as it was.
    RValue argument = *value;
    RValue scratch;
    RValue bound = f->m_BoundSelf;
    f->m_BoundSelf = RValue::Unset();
    const int32_t status = JS_CallFunction(thisObject, &scratch, f, 1, &argument);
    f->m_BoundSelf = bound;
    return status;
}

void JS_ConstructPlainObject(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int /*argc*/,
                             RValue* /*args*/) {
    JS_SetObjectValue(&result, JS_NewObject());
}

void JS_ConstructScriptFunction(RValue& result, CInstance* self, CInstance* /*other*/, int argc,
                                RValue* args) {
    ZKObjectBase* o = JS_NewObject();
    // Stored before anything else, so result holds the new object on the early returns too and
    // while the function body runs.
    JS_SetObjectValue(&result, o);
    // For a Construct hook self is the function being constructed, not the new object; the new
    // object becomes this in the call below.
    auto* f = reinterpret_cast<ZKObjectBase*>(self);
    if (!JS_IsFunctionObject(f)) return;
    o->m_Prototype = JS_PrototypeSlotObject(f);
    auto* ref = static_cast<CScriptRef*>(f);
    if (!ref->m_RuntimeExtra[0]) return;
    RValue dropped;
    JS_CallFunction(o, &dropped, ref, argc, args);
}

int32_t JS_DefaultHasInstance(ZKObjectBase* function, const RValue* candidate) {
    // Tested before the prototype holder, so a candidate that is not an object gives 0 even where
    // the holder is missing; 2 needs an object candidate.
    if (candidate->Kind() != VALUE_OBJECT || !candidate->pObj) return 0;
    ZKObjectBase* prototype = JS_PrototypeSlotObject(function);
    if (!prototype) return 2;
    int depth = 0;
    // The walk starts at the candidate's prototype, so an object is not an instance through being
    // the holder itself. The depth limit ends the loop on a cyclic chain; a match further than
    // 4096 links up counts as none.
    for (ZKObjectBase* o = candidate->pObj->m_Prototype; o && depth < 4096; o = o->m_Prototype, ++depth) {
        if (o == prototype) return 1;
    }
    return 0;
}
