// Boolean, Number and String wrapper objects.
#include "engine/objrt/js_wrappers.h"

#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_lib_string.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/string_values.h"

namespace {

ZKObjectBase* NewWrapper(const char* cls, ZKObjectBase* prototype) {
    ZKObjectBase* o = JS_NewObject();
    o->m_ClassName = cls;
    o->m_Prototype = prototype;
    return o;
}

}  // namespace

ZKObjectBase* JS_NewBooleanWrapper(bool value) {
    ZKObjectBase* o = NewWrapper("Boolean", JSRuntime.booleanPrototype);
    // Attribute bits of 0 keep the primitive from being enumerated, reconfigured or written.
    o->AddBool("[[PrimitiveValue]]", value, 0);
    // The holder in the prototype slot names the wrapper as its constructor.
    ZKObjectBase* holder = ZKObjectBase::Alloc(Object_NewSlotCount(), VALUE_UNSET, false);
    holder->m_Prototype = JSRuntime.objectPrototype;
    JS_SetDefaultHooks(holder);
    // Each push is matched by its pop before the next object is pushed; an early return in between
    // would leave the context unbalanced.
    GCContext_Push(holder);
    holder->AddObject("constructor", o, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    GCContext_Pop();
    GCContext_Push(o);
    // Together with the holder's constructor property this closes a cycle: wrapper to holder and
    // back to the wrapper.
    RValue* slot = JS_PrototypeSlot(o);
    JS_SetObjectValue(slot, holder);
    slot->flags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
    GCContext_Pop();
    return o;
}

ZKObjectBase* JS_NewNumberWrapper(double value) {
    ZKObjectBase* o = NewWrapper("Number", JSRuntime.numberPrototype);
    o->AddReal("[[PrimitiveValue]]", value, 0);
    return o;
}

ZKObjectBase* JS_NewStringWrapper(const RValue* text) {
    ZKObjectBase* o = NewWrapper("String", JSRuntime.stringPrototype);
    // A null pointer, a value that is not a string and a string without data all become the empty
    // text, with length 0.
    const char* s = text && text->Kind() == VALUE_STRING && text->pString ? text->pString->Text() : "";
    o->AddString("[[PrimitiveValue]]", s, 0);
    o->AddReal("length", JS_Utf16Length(s), 0);
    JS_StringWrapperAttach(o, s);
    return o;
}

int32_t JS_Utf16Length(const char* text) {
    int32_t n = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        // Only lead bytes count. A text of one, two and four byte characters (7 bytes) gives 1 + 1
        // + 2 = 4, the last being a surrogate pair in UTF-16.
        if ((*p & 0xC0) == 0x80) continue;  // continuation bytes
        n += (*p >= 0xF0) ? 2 : 1;
    }
    return n;
}

void JS_CreateBooleanObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Without an argument the short circuit skips the conversion and wraps false.
    JS_SetObjectValue(&result, JS_NewBooleanWrapper(argc > 0 && JS_ToBoolean(&args[0])));
}

void JS_CreateNumberObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double d = 0.0;
    if (argc > 0) {
        RValue n;
        // Only a propagating exception stops the construction. After any other failure d keeps its
        // 0 unless n came back as a real.
        if (JS_ToNumber(&n, &args[0]) == JS_UNWINDING) return;
        if (n.Kind() == VALUE_REAL) d = n.val;
    }
    JS_SetObjectValue(&result, JS_NewNumberWrapper(d));
}

void JS_CreateStringObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue text;
    // Set up front so that a call without arguments wraps the empty text.
    SetStringValue(&text, "");
    if (argc > 0) {
        const int32_t status = JS_ToString(&text, &args[0]);
        // An exception is already on its way, so throwing the TypeError below would replace it.
        if (status == JS_UNWINDING) return;
        if (status != JS_OK) {
            JS_ThrowTypeError("Could not convert argument to a string in new String");
            return;
        }
    }
    JS_SetObjectValue(&result, JS_NewStringWrapper(&text));
}
