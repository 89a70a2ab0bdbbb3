// A fixture for the script object runtime's natives: a fresh variable-name
// table, the runtime switched on, the prototypes the natives link new
// objects to (Object.prototype at the root, Function.prototype, Array.prototype,
// the wrapper prototypes and error prototypes with their "name"), and
// runtime errors recorded instead of ending the process.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/string_values.h"
#include "engine/script/gc_collector.h"
#include "engine/script/variable_names.h"
#include "tests/common/error_recording.h"

class ObjrtTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        InitVariableNames(0, 0);
        JS_ResetRuntime();
        JS_SetRuntimeOn(true);
        ZKObjectBase* root = JS_NewObject();
        root->m_Prototype = nullptr;
        root->m_ClassName = "[[Object]]";
        JSRuntime.objectPrototype = root;
        JSRuntime.functionPrototype = Proto("[[Function]]");
        JSRuntime.arrayPrototype = Proto("[[Array]]");
        JSRuntime.booleanPrototype = Proto("Boolean");
        JSRuntime.numberPrototype = Proto("Number");
        JSRuntime.stringPrototype = Proto("[[String]]");
        JSRuntime.errorPrototype = Proto("[[Error]]");
        for (int t = 0; t < JS_ERROR_TYPE_COUNT; ++t) {
            ZKObjectBase* p = Proto("[[Error]]");
            p->m_Prototype = JSRuntime.errorPrototype;
            p->AddString("name", JS_ErrorTypeName(static_cast<JSErrorType>(t)), 0);
            JSRuntime.errorTypePrototypes[t] = p;
        }
    }
    void TearDown() override {
        // What the runtime made is released as at game end.
        GC_FreeAll();
        JS_ResetRuntime();
        JS_SetRuntimeOn(false);
        Variable_FreeAll();
        RuntimeError_ClearRecorded();
    }

    static ZKObjectBase* Proto(const char* cls) {
        ZKObjectBase* p = JS_NewObject();
        p->m_ClassName = cls;
        return p;
    }
    static RValue Str(const char* text) {
        RValue v;
        SetStringValue(&v, text);
        return v;
    }
    static RValue Obj(ZKObjectBase* o) {
        RValue v;
        JS_SetObjectValue(&v, o);
        return v;
    }
    static RValue Undefined() { return RValue(); }
    // The address of a temporary, valid to the end of the full expression.
    static const RValue* L(const RValue& v) { return &v; }
    static RValue Null() {
        RValue v;
        v.kind = VALUE_NULL;
        return v;
    }
    static RValue WithFlags(RValue v, uint32_t flags) {
        v.flags = flags;
        return v;
    }
    // A proper copy of the object's own property (unset when absent).
    static RValue Own(ZKObjectBase* o, const char* name) {
        RValue v;
        JS_GetOwnPropertyViaHook(o, &v, name);
        RValue copy = v;
        v.SetCleared();
        return copy;
    }
    static std::string Text(const RValue& v) {
        return v.Kind() == VALUE_STRING && v.pString ? v.pString->Text() : "<not a string>";
    }
    // The message of the pending exception (an error object's "message").
    static std::string PendingMessage() {
        const RValue& e = JSRuntime.pendingException;
        if (e.Kind() != VALUE_OBJECT) return "<no error object>";
        RValue m;
        JS_GetProperty(e.pObj, &m, "message");
        std::string text = Text(m);
        m.SetCleared();
        return text;
    }
    static std::string PendingName() {
        const RValue& e = JSRuntime.pendingException;
        if (e.Kind() != VALUE_OBJECT) return "<no error object>";
        RValue m;
        JS_GetProperty(e.pObj, &m, "name");
        std::string text = Text(m);
        m.SetCleared();
        return text;
    }
    // A native method installed on an object (attributes 7).
    static CScriptRef* Method(ZKObjectBase* on, const char* name, ScriptRefNative body, double length = 0) {
        CScriptRef* f = JS_CreateNativeFunction(body, length, false);
        on->AddObject(name, f, JS_ATTR_ALL);
        return f;
    }
};
