// A fixture for the String and RegExp members: the whole global environment
// on a fresh global object, and calls of members on strings and RegExps
// made the way scripts make them (a String wrapper as this).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_property.h"
#include "engine/objrt/js_wrappers.h"
#include "engine/script/global_object.h"
#include "tests/objrt/objrt_fixture.h"

class StringLibraryTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        g_pGlobal = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
        JS_ResetRuntime();
        JS_SetRuntimeOn(true);
        JS_InitGlobalEnvironment();
    }
    void TearDown() override {
        // Exceptions no handler takes are reported as runtime errors; no
        // other runtime error may have been raised.
        for (const std::string& m : RuntimeError_RecordedMessages()) {
            EXPECT_EQ(m.rfind("Unable to find a handler for exception", 0), 0u) << m;
        }
        ZKObjectBase::Release(g_pGlobal);
        g_pGlobal = nullptr;
        ObjrtTest::TearDown();
    }

    static RValue Real(double d) { return RValue::Real(d); }
    static RValue Global(const char* name) {
        RValue v;
        JS_Get(JSRuntime.global, &v, name);
        return v;
    }
    // The member of an object (through its prototype chain) called with this.
    static RValue CallOn(ZKObjectBase* self, const char* member, std::initializer_list<RValue> args) {
        RValue f;
        JS_Get(self, &f, member);
        EXPECT_TRUE(JS_IsCallable(&f)) << member;
        std::vector<RValue> list(args);
        RValue result = RValue::Unset();
        if (JS_IsCallable(&f)) {
            JS_CallValue(self, &result, &f, static_cast<int>(list.size()), list.data());
        }
        return result;
    }
    // A String.prototype member called on a string primitive (wrapped).
    static RValue Call(const char* text, const char* member, std::initializer_list<RValue> args = {}) {
        const RValue s = Str(text);
        return CallOn(JS_NewStringWrapper(&s), member, args);
    }
    static std::string CallText(const char* text, const char* member, std::initializer_list<RValue> args = {}) {
        return Text(Call(text, member, args));
    }
    static double CallNumber(const char* text, const char* member, std::initializer_list<RValue> args = {}) {
        const RValue r = Call(text, member, args);
        EXPECT_EQ(r.Kind(), VALUE_REAL) << member;
        return r.val;
    }
    // new RegExp(pattern[, flags]); unset when construction threw.
    static RValue NewRegExp(const char* pattern, const char* flags = nullptr) {
        RValue c = Global("RegExp");
        ScriptRefNative construct = JS_ConstructHook(static_cast<CScriptRef*>(c.pObj));
        RValue args[2] = {Str(pattern), flags ? Str(flags) : RValue()};
        RValue result = RValue::Unset();
        construct(result, nullptr, nullptr, flags ? 2 : 1, args);
        return result;
    }
    // The elements of an Array as texts ("<undefined>" for undefined).
    static std::vector<std::string> Elements(const RValue& array) {
        std::vector<std::string> out;
        if (array.Kind() != VALUE_OBJECT) return {"<not an array>"};
        ZKObjectBase* store = JS_ElementStore(array.pObj);
        for (uint32_t i = 0; store && i < JS_StoreLength(store); ++i) {
            RValue e;
            const RValue key = RValue::Real(i);
            JS_ArrayGetElement(&array, &key, &e);
            out.push_back(e.Kind() == VALUE_UNDEFINED ? "<undefined>" : Text(e));
        }
        return out;
    }
    static RValue Property(const RValue& object, const char* name) {
        RValue v;
        JS_Get(object.pObj, &v, name);
        return v;
    }
    bool Threw(const char* type, const char* message) {
        const bool threw = JSRuntime.exceptionRaised && PendingName() == type && PendingMessage() == message;
        JSRuntime.exceptionRaised = false;
        return threw;
    }
};
