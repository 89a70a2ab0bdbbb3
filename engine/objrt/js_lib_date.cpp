// Date objects: construction from components, texts and the clock, and the
// ISO text of a time value.
#include "engine/objrt/js_lib_date.h"

#include <string_view>

#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_global_functions.h"
#include "engine/objrt/js_lib_date_time.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"
#include "engine/script/builtin_args.h"

namespace {

// Computes time values from arguments and wraps them in Date objects. Construction goes through
// TimeValueOf, which draws on the clock, a text, a number or separate components, and
// JS_NewDateObject stores the outcome; calling Date as a function takes the same path and then
// converts the object to text. The now, UTC and parse functions return the bare number instead.
// JS_InitDate has to run before a Date is made, since JS_NewDateObject takes the prototype from
// JSRuntime.
constexpr uint32_t kDateMember = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;

// Date.prototype's members, in the order they are made; all but toISOString
// answer with the unimplemented-function error.
const char* const kPrototypeMembers[] = {
    "toString", "toDateString", "toTimeString", "toLocaleString", "toLocaleDateString",
    "toLocaleTimeString", "valueOf", "getTime", "getFullYear", "getUTCFullYear", "getMonth",
    "getUTCMonth", "getDate", "getUTCDate", "getDay", "getUTCDay", "getHours", "getUTCHours",
    "getMinutes", "getUTCMinutes", "getSeconds", "getUTCSeconds", "getMilliseconds",
    "getUTCMilliseconds", "getTimezoneOffset", "setTime", "setMilliseconds", "setUTCMilliseconds",
    "setSeconds", "setUTCSeconds", "setMinutes", "setUTCMinutes", "setHours", "setUTCHours", "setDate",
    "setUTCDate", "setMonth", "setUTCMonth", "setFullYear", "setUTCFullYear", "toUTCString",
    "toISOString", "toJSON",
};

// The holder stays pushed on the GC context while the function is created and attached, and each
// push needs its pop.
void AddMethod(ZKObjectBase* on, const char* name, ScriptRefNative body, double length, uint32_t attributes) {
    GCContext_Push(on);
    on->AddObject(name, JS_CreateNativeFunction(body, length, false), attributes);
    GCContext_Pop();
}

// The time value of up to seven components: year, month, date (1), hours,
// minutes, seconds, ms (0), the year of the 1900s for 0 … 99.
double FromComponents(int argc, RValue* args, double year) {
    // Missing components keep the defaults in this array, so 2020, 1 alone gives midnight on 1
    // February 2020, months counting from 0. Arguments beyond the seventh are ignored.
    double c[7] = {year, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < argc && i < 7; ++i) c[i] = GetArgReal(args, i);
    c[0] = JSDate_FullYear(c[0]);
    return JSDate_TimeClip(
        JSDate_MakeDate(JSDate_MakeDay(c[0], c[1], c[2]), JSDate_MakeTime(c[3], c[4], c[5], c[6])));
}

double ParseArgument(int argc, RValue* args) {
    if (argc < 1) return 0;
    // Declared ahead of GetArgString so that the scope is still open while JSDate_Parse reads the
    // text.
    BuiltinTextScope texts;
    const char* text = GetArgString(args, 0);
    return JSDate_Parse(text ? text : "");
}

double TimeValueOf(int argc, RValue* args) {
    if (argc == 0) return JSDate_Now();
    if (argc == 1) {
        // Only a string is parsed. A single number is a time value and not a year: 2020 means 2020
        // milliseconds after the epoch.
        if (args[0].Kind() == VALUE_STRING) return ParseArgument(argc, args);
        return GetArgReal(args, 0);
    }
    // An exception raised while a component was converted leaves the time 0.
    const bool raisedBefore = JSRuntime.exceptionRaised;
    const double t = FromComponents(argc, args, 0);
    // Comparing with the flag sampled beforehand keeps an exception that was already recorded from
    // zeroing this date.
    if (JS_Unwinding() || (!raisedBefore && JSRuntime.exceptionRaised)) return 0;
    return t;
}

void SetReal(RValue& result, double value) {
    result.ReleaseAndClear();
    result = RValue::Real(value);
}

}  // namespace

ZKObjectBase* JS_NewDateObject(double timeValue) {
    ZKObjectBase* d = JS_NewObject();
    d->m_Prototype = JSRuntime.datePrototype;
    d->m_ClassName = "Date";
    d->AddReal("[[PrimitiveValue]]", timeValue, 0);
    return d;
}

void JS_DateConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double t = TimeValueOf(argc, args);
    JS_SetObjectValue(&result, JS_NewDateObject(t));
}

void JS_DateCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue date;
    JS_SetObjectValue(&date, JS_NewDateObject(TimeValueOf(argc, args)));
    RValue text;
    // When the conversion itself unwinds, neither branch below runs: the exception raised inside
    // it propagates and result stays untouched.
    const int32_t status = JS_ToString(&text, &date);
    if (status == JS_OK) {
        result.ReleaseAndClear();
        result = text;
    } else if (status == JS_FAILED) {
        JS_ThrowTypeError("NoMessage");
    }
}

void JS_DateNow(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, JSDate_Now());
}

void JS_DateUTC(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, FromComponents(argc, args, 0));
}

void JS_DateParse(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, ParseArgument(argc, args));
}

void JS_DateToISOString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    // The class of this is not tested: any object with a real
    // "[[PrimitiveValue]]" prints as a date.
    auto* object = reinterpret_cast<ZKObjectBase*>(self);
    const RValue* cell = object ? object->FindVarByName("[[PrimitiveValue]]") : nullptr;
    char text[JS_ISO_TEXT_SIZE];
    // A null this, a missing property, a value that is not a real and one that JSDate_FormatIso
    // refuses all end in the same RangeError. The order of the tests keeps a null cell from being
    // read.
    if (!cell || cell->Kind() != VALUE_REAL || !JSDate_FormatIso(cell->val, text)) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    result.ReleaseAndClear();
    result = RValue::Text(text);
}

void JS_InitDate() {
    ZKObjectBase* prototype = JS_NewObject();
    prototype->m_ClassName = "Date";
    JSRuntime.datePrototype = prototype;
    for (const char* name : kPrototypeMembers) {
        // Compared as text, because == between two plain char pointers would compare addresses.
        const bool implemented = std::string_view(name) == "toISOString";
        AddMethod(prototype, name, implemented ? JS_DateToISOString : JS_Unimplemented, 0, kDateMember);
    }

    CScriptRef* date = JS_CreateNativeFunction(JS_DateCall, 7, false);
    // One function object carries two bodies: JS_DateCall for a plain call and JS_DateConstruct
    // for construction.
    JS_SetConstructHook(date, JS_DateConstruct);
    GCContext_Push(date);
    RValue* slot = JS_PrototypeSlot(date);
    JS_SetObjectValue(slot, prototype);
    slot->flags = kDateMember;
    GCContext_Pop();
    GCContext_Push(prototype);
    // Closes the link in both directions: the constructor's slot already holds the prototype, and
    // now the prototype names its constructor.
    prototype->AddObject("constructor", date, 0);
    GCContext_Pop();
    AddMethod(date, "now", JS_DateNow, 0, 0);
    AddMethod(date, "UTC", JS_DateUTC, 7, 0);
    AddMethod(date, "parse", JS_DateParse, 0, 0);

    GCContext_Push(JSRuntime.global);
    JSRuntime.global->AddObject("Date", date, 0);
    GCContext_Pop();
}
