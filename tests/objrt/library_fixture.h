// A fixture with the whole global environment built, and helpers that call
// library members the way script code does: through the function object
// with a this object and argument values.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_property.h"
#include "engine/objrt/js_wrappers.h"
#include "engine/script/global_object.h"
#include "tests/objrt/objrt_fixture.h"

class LibraryTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        g_pGlobal = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
        JS_ResetRuntime();
        JS_SetRuntimeOn(true);
        JS_InitGlobalEnvironment();
    }
    void TearDown() override {
        ZKObjectBase::Release(g_pGlobal);
        g_pGlobal = nullptr;
        ObjrtTest::TearDown();
    }

    // An own property of an object as a proper copy (unset when absent).
    static RValue Own(ZKObjectBase* o, const char* name) {
        RValue v;
        JS_GetOwnPropertyViaHook(o, &v, name);
        const RValueBits bits = RValue::TakeCopy(v);
        v.SetCleared();
        RValue copy = RValue::Unset();
        copy.PlaceCopy(bits);
        return copy;
    }
    static ZKObjectBase* GlobalObject(const char* name) {
        const RValue v = Own(JSRuntime.global, name);
        return v.Kind() == VALUE_OBJECT ? v.pObj : nullptr;
    }
    // Calls a function value with this and the arguments; the pending
    // exception flag is cleared first, so Threw() tells about this call.
    static RValue Call(const RValue& function, ZKObjectBase* self, std::initializer_list<RValue> args = {}) {
        std::vector<RValue> list(args);
        RValue result;
        JSRuntime.exceptionRaised = false;
        JS_CallValue(self, &result, &function, static_cast<int>(list.size()), list.data());
        return result;
    }
    // Calls the member of a holder (looked up along its chain).
    static RValue CallMember(ZKObjectBase* holder, const char* name, ZKObjectBase* self,
                             std::initializer_list<RValue> args = {}) {
        RValue f;
        JS_Get(holder, &f, name);
        EXPECT_TRUE(JS_IsCallable(&f)) << name;
        return Call(f, self, args);
    }
    static bool Threw() { return JSRuntime.exceptionRaised; }
    // "Name: message" of the pending exception.
    static std::string Thrown() { return PendingName() + ": " + PendingMessage(); }

    static RValue Num(double d) { return RValue::Real(d); }
    static double NumberIn(const RValue& v) {
        if (v.Kind() == VALUE_REAL || v.Kind() == VALUE_BOOL) return v.val;
        if (v.Kind() == VALUE_INT32) return v.v32;
        return -12345.678;  // not a number value
    }
    // An Array literal: elements with attributes 7.
    static RValue ArrayOf(std::initializer_list<RValue> elements) {
        std::vector<RValue> list(elements);
        RValue a;
        JS_NewArrayLiteral(a, nullptr, nullptr, static_cast<int>(list.size()), list.data());
        return a;
    }
    // The elements of an Array as texts (numbers through the shortest form).
    static std::vector<std::string> Elements(const RValue& array) {
        std::vector<std::string> out;
        if (array.Kind() != VALUE_OBJECT) return out;
        RValue length;
        JS_Get(array.pObj, &length, "length");
        for (int i = 0; i < static_cast<int>(NumberIn(length)); ++i) {
            RValue e;
            JS_Get(array.pObj, &e, std::to_string(i).c_str());
            RValue text;
            if (e.Kind() == VALUE_UNSET) out.push_back("<absent>");
            else if (JS_ToString(&text, &e) == JS_OK) out.push_back(Text(text));
            else out.push_back("<?>");
        }
        return out;
    }
};
