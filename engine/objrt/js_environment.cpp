// The global environment.
#include "engine/objrt/js_environment.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_builtin_variables.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_global_functions.h"
#include "engine/objrt/js_lib_array.h"
#include "engine/objrt/js_lib_basics.h"
#include "engine/objrt/js_lib_date.h"
#include "engine/objrt/js_lib_json.h"
#include "engine/objrt/js_lib_number.h"
#include "engine/objrt/js_lib_object.h"
#include "engine/objrt/js_lib_string.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/objrt/js_wrappers.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/object_base.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/constants.h"
#include "engine/script/global_object.h"

namespace {

// Fills the runner's global object with the script environment and records the shared pieces in
// JSRuntime. JS_InitGlobalEnvironment drives it: Function.prototype comes first, then
// InitGlobalsAndVt adds the global values and the vt object, then Object.prototype is made and
// linked into what already exists, and the other prototype and constructor pairs follow. The
// helpers read JSRuntime.global and the prototypes stored there, so each must be stored before the
// step that uses it. The Function, Object, Array, String, Boolean and Number constructors stay in
// locals until Bind names them near the end.
constexpr uint32_t kMember = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;

// The built-in variables reached through the vt object rather than through
// each instance.
const char* const kExposed[] = {
    "application_surface", "argument", "argument0", "argument1", "argument2", "argument3",
    "argument4", "argument5", "argument6", "argument7", "argument8", "argument9", "argument10",
    "argument11", "argument12", "argument13", "argument14", "argument15", "argument_count",
    "argument_relative", "async_load", "background_alpha", "background_blend", "background_color",
    "background_colour", "background_foreground", "background_height", "background_hspeed",
    "background_htiled", "background_index", "background_showcolor", "background_showcolour",
    "background_visible", "background_vspeed", "background_vtiled", "background_width",
    "background_x", "background_xscale", "background_y", "background_yscale", "browser_height",
    "browser_width", "caption_health", "caption_lives", "caption_score", "current_day",
    "current_hour", "current_minute", "current_month", "current_second", "current_time",
    "current_weekday", "current_year", "cursor_sprite", "debug_mode", "delta_time", "display_aa",
    "error_last", "error_occurred", "event_action", "event_number", "event_object", "event_type",
    "fps", "fps_real", "game_display_name", "game_id", "game_project_name", "game_save_id",
    "vantor_version", "health", "instance_count", "instance_id", "keyboard_key",
    "keyboard_lastchar", "keyboard_lastkey", "keyboard_string", "lives", "mouse_button",
    "mouse_lastbutton", "mouse_x", "mouse_y", "os_browser", "os_device", "os_type", "os_version",
    "pointer_invalid", "pointer_null", "program_directory", "room", "room_caption", "room_first",
    "room_height", "room_last", "room_persistent", "room_speed", "room_width", "score",
    "secure_mode", "show_health", "show_lives", "show_score", "temp_directory",
    "transition_color", "transition_kind", "transition_steps", "undefined", "view_angle",
    "view_current", "view_enabled", "view_hborder", "view_hport", "view_hspeed", "view_hview",
    "view_object", "view_surface_id", "view_camera", "view_vborder", "view_visible",
    "view_vspeed", "view_wport", "view_wview", "view_xport", "view_xview", "view_yport",
    "view_yview", "webgl_enabled", "working_directory",
};

void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

ZKObjectBase* NewPrototype(const char* cls) {
    ZKObjectBase* p = JS_NewObject();
    // Only the pointer is stored, so cls must outlive the object; the callers pass literals. A
    // bracketed class such as "[[Array]]" keeps a prototype apart from its instances: IsArray
    // compares with "Array" and answers false for Array.prototype.
    p->m_ClassName = cls;
    return p;
}

void AddFunction(ZKObjectBase* on, const char* name, ScriptRefNative body, double length, uint32_t attributes) {
    GCContext_Push(on);
    on->AddObject(name, JS_CreateNativeFunction(body, length, false), attributes);
    GCContext_Pop();
}

// A constructor: the call body, the Construct hook, "length", and the
// prototype in its prototype slot, whose "constructor" names it back.
CScriptRef* Constructor(ScriptRefNative call, ScriptRefNative construct, double length, ZKObjectBase* prototype,
                        uint32_t slotAttributes, uint32_t backAttributes) {
    CScriptRef* c = JS_CreateNativeFunction(call, length, false);
    JS_SetConstructHook(c, construct);
    GCContext_Push(c);
    RValue* slot = JS_PrototypeSlot(c);
    JS_SetObjectValue(slot, prototype);
    // The slot is written in place rather than through AddObject, so its attributes are set by
    // hand. Array and String pass 0, while Function, Object, Boolean and Number pass kMember.
    slot->flags = slotAttributes;
    GCContext_Pop();
    GCContext_Push(prototype);
    prototype->AddObject("constructor", c, backAttributes);
    GCContext_Pop();
    return c;
}

// Needs JSRuntime.global set. With attributes 0 the name is left out of for-in loops, which ask
// for JS_ATTR_ENUMERABLE; only vt and global are bound with that attribute.
void Bind(const char* name, ZKObjectBase* value, uint32_t attributes) {
    GCContext_Push(JSRuntime.global);
    JSRuntime.global->AddObject(name, value, attributes);
    GCContext_Pop();
}

void IsArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const bool array = argc > 0 && args[0].kind == VALUE_OBJECT && args[0].pObj && args[0].pObj->m_ClassName &&
                       std::strcmp(args[0].pObj->m_ClassName, "Array") == 0;
    // The answer is already worked out, so releasing result does no harm even if it shares storage
    // with args[0].
    result.ReleaseAndClear();
    result.kind = VALUE_BOOL;
    result.val = array ? 1.0 : 0.0;
}

void StringCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || args[0].Kind() == VALUE_UNSET) {
        result = RValue::Text("");
        return;
    }
    // Only JS_FAILED needs a throw here. On JS_UNWINDING an exception is already on its way, and
    // throwing again would replace the pending one.
    if (JS_ToString(&result, &args[0]) == JS_FAILED) JS_ThrowTypeError("NoMessage");
}

void BooleanCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const bool b = argc > 0 && JS_ToBoolean(&args[0]);
    result.ReleaseAndClear();
    result.kind = VALUE_BOOL;
    result.val = b ? 1.0 : 0.0;
}

double Bits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Runs while Object.prototype does not exist yet; the caller gives global and vt their prototype
// link afterwards. The native functions made here need JSRuntime.functionPrototype, which is
// already set.
void InitGlobalsAndVt() {
    ZKObjectBase* g = JSRuntime.global;
    GCContext_Push(g);
    RValue undefined;
    g->AddValue("undefined", &undefined, 0);
    g->AddReal("NaN", JS_NaN(), 0);
    g->AddReal("Infinity", HUGE_VAL, 0);
    GCContext_Pop();
    AddFunction(g, "isNaN", JS_IsNaN, 0, kMember);
    AddFunction(g, "isFinite", JS_IsFinite, 0, kMember);
    AddFunction(g, "parseInt", JS_ParseInt, 0, kMember);
    AddFunction(g, "parseFloat", JS_ParseFloat, 0, kMember);
    for (const char* name : {"decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent"}) {
        AddFunction(g, name, JS_Unimplemented, 0, kMember);
    }

    ZKObjectBase* vt = JS_NewObject();
    JSRuntime.vt = vt;
    GCContext_Push(vt);
    for (int32_t i = 0; i < BuiltinFunctionCount(); ++i) {
        const BuiltinFunctionEntry* e = GetBuiltinFunctionEntry(i);
        if (!e || !e->name) continue;
        vt->AddObject(e->name, JS_CreateNativeFunction(e->function, e->argumentCount, false), JS_ATTR_ENUMERABLE);
    }
    const char* name = nullptr;
    const RValue* value = nullptr;
    for (int32_t i = 0; GetConstantAt(i, &name, &value); ++i) {
        // vt gets no constant of this name; global is bound further down, on the global object
        // itself.
        if (std::strcmp(name, "global") == 0) continue;
        vt->AddValue(name, value, JS_ATTR_ENUMERABLE);
    }
    for (int32_t id = 0; id < BuiltinVariableCount(); ++id) {
        const BuiltinVariableEntry* e = GetBuiltinVariable(id);
        // Constants went in as values, but a variable goes in as an accessor built from its getter
        // and setter. The list check keeps the rest out: mouse_x is in kExposed, a plain x is not
        // and would be skipped.
        if (!e || !e->name || !JS_IsExposedBuiltinVariable(e->name)) continue;
        vt->AddObject(e->name,
                      JS_CreateBuiltinAccessor(reinterpret_cast<void*>(e->getter), reinterpret_cast<void*>(e->setter)),
                      JS_ATTR_ENUMERABLE);
    }
    GCContext_Pop();
    Bind("vt", vt, JS_ATTR_ENUMERABLE);
    Bind("global", g, JS_ATTR_ENUMERABLE);
}

void InitErrors() {
    // Error must come first: this call fills JSRuntime.errorPrototype, which the loop passes as
    // the parent of the other six prototypes.
    CScriptRef* error = JS_CreateErrorType("Error", JS_ErrorBody, &JSRuntime.errorPrototype, JSRuntime.objectPrototype);
    Bind("Error", error, 0);
    for (int t = 0; t < JS_ERROR_TYPE_COUNT; ++t) {
        const char* name = JS_ErrorTypeName(static_cast<JSErrorType>(t));
        // The index t must mean the same type in the name table, the bodies and the prototype
        // slots. For t = 4 the name is "TypeError", the body is TypedBody<JS_ERROR_TYPE>, and the
        // new prototype lands in errorTypePrototypes[4].
        CScriptRef* c = JS_CreateErrorType(name, JS_ErrorTypeBodies[t], &JSRuntime.errorTypePrototypes[t],
                                           JSRuntime.errorPrototype);
        Bind(name, c, 0);
    }
}

}  // namespace

bool JS_IsExposedBuiltinVariable(const char* name) {
    // Built on the first call and kept. The views point into the literals of kExposed, which last
    // as long as the program; the match is exact and case-sensitive.
    static const std::unordered_set<std::string_view> names(std::begin(kExposed), std::end(kExposed));
    return name && names.count(name) != 0;
}

void JS_InitGlobalEnvironment() {
    if (!g_pGlobal) return;
    JSRuntime.global = g_pGlobal;

    // Function.prototype first: every function made from here on links to it.
    CScriptRef* functionPrototype = JS_CreateFunctionObject();
    functionPrototype->m_ClassName = "[[Function]]";
    functionPrototype->AddReal("length", 0, 0);
    JSRuntime.functionPrototype = functionPrototype;
    // Object.prototype does not exist yet, so the chain ends here until the link is set below.
    functionPrototype->m_Prototype = nullptr;
    CScriptRef* function = Constructor(Nothing, Nothing, 0, functionPrototype, kMember, 0);

    InitGlobalsAndVt();

    // Object.prototype ends every chain; what was made before it gets it now.
    ZKObjectBase* objectPrototype = NewPrototype("[[Object]]");
    objectPrototype->m_Prototype = nullptr;
    JSRuntime.objectPrototype = objectPrototype;
    // Functions already made for the global object and vt link to functionPrototype, so this one
    // assignment puts Object.prototype on their chains too.
    functionPrototype->m_Prototype = objectPrototype;
    for (ZKObjectBase* o : {JSRuntime.global, JSRuntime.vt}) {
        o->m_Prototype = objectPrototype;
        // A class name or own-property hook the object already has is kept; only missing ones are
        // filled in.
        if (!o->m_ClassName) o->m_ClassName = "Object";
        if (!o->m_GetOwnPropertyHook) JS_SetDefaultHooks(o);
    }
    CScriptRef* object = Constructor(JS_ObjectCall, JS_ObjectConstruct, 1, objectPrototype, kMember, kMember);

    JSRuntime.arrayPrototype = NewPrototype("[[Array]]");
    // One body serves the plain call and the Construct hook, so Array(...) and new Array(...) run
    // the same code.
    CScriptRef* array = Constructor(JS_ArrayConstructor, JS_ArrayConstructor, 0, JSRuntime.arrayPrototype, 0, 0);
    AddFunction(array, "isArray", IsArray, 0, 0);
    JS_InitArrayLibrary(JSRuntime.arrayPrototype);

    ZKObjectBase* stringPrototype = NewPrototype("[[String]]");
    stringPrototype->AddReal("length", 0, 0);
    // For-in skips this cell twice over: attributes 0 lack the enumerable bit, and names starting
    // with "[[" count as internal.
    stringPrototype->AddString("[[PrimitiveValue]]", "", 0);
    JSRuntime.stringPrototype = stringPrototype;
    CScriptRef* string = Constructor(StringCall, JS_CreateStringObject, 1, stringPrototype, 0, 0);
    JS_InitStringLibrary(string);

    // Math is a plain object, not a prototype: the helper is used just to set the class name, and
    // no constructor is made for it.
    ZKObjectBase* math = NewPrototype("Math");
    const struct {
        const char* name;
        double value;
    } constants[] = {{"E", M_E},         {"LN10", M_LN10},     {"LN2", M_LN2},         {"LOG2E", M_LOG2E},
                     {"LOG10E", M_LOG10E}, {"PI", M_PI},       {"SQRT1_2", M_SQRT1_2}, {"SQRT2", M_SQRT2}};
    for (const auto& c : constants) math->AddReal(c.name, c.value, 0);

    ZKObjectBase* booleanPrototype = NewPrototype("Boolean");
    booleanPrototype->AddBool("[[PrimitiveValue]]", false, 0);
    JSRuntime.booleanPrototype = booleanPrototype;
    CScriptRef* boolean = Constructor(BooleanCall, JS_CreateBooleanObject, 0, booleanPrototype, kMember, 0);

    InitErrors();

    ZKObjectBase* numberPrototype = NewPrototype("Number");
    numberPrototype->AddReal("[[PrimitiveValue]]", 0, 0);
    JSRuntime.numberPrototype = numberPrototype;
    CScriptRef* number = Constructor(JS_NumberCall, JS_CreateNumberObject, 0, numberPrototype, kMember, 0);
    number->AddReal("MAX_VALUE", Bits(0x7FEFFFFFFFFFFFFFull), 0);
    // Bit pattern 1 is the smallest subnormal, 2^-1074 or about 4.9e-324; DBL_MIN is the smallest
    // normal double, about 2.2e-308, and would be the wrong value here.
    number->AddReal("MIN_VALUE", Bits(1), 0);
    number->AddReal("NaN", JS_NaN(), 0);
    number->AddReal("NEGATIVE_INFINITY", -HUGE_VAL, 0);
    number->AddReal("POSITIVE_INFINITY", HUGE_VAL, 0);
    JS_InitBasicLibrary(object, math);

    Bind("Function", function, 0);
    Bind("Object", object, 0);
    Bind("Array", array, 0);
    Bind("String", string, 0);
    Bind("Math", math, 0);
    Bind("Boolean", boolean, 0);
    Bind("Number", number, 0);
    JS_InitDate();
    JS_InitJSON();
    JS_LinkBuiltinVariables();
}
