// Calls of native functions: this, bound this, construction and values
// that cannot be called.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/objrt/js_call.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/vm/vm_buffer.h"
#include "tests/common/assembled_code.h"
#include "tests/common/profiled_frame.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

// Calls functions through the runtime's C++ entry points and checks what arrives at the callee and
// what comes back. The first fixture uses a native, Record, which stores its receiver and argument
// count in these globals for the test to read after the call. The second assembles short bytecode
// texts into script functions, so there the evidence is the returned value, the recorded errors or
// the profiler's counts. Both also construct objects and compare the result's m_Prototype with the
// function's prototype slot.
ZKObjectBase* g_self = nullptr;
ZKObjectBase* g_other = nullptr;
int g_argc = -1;
// The native signature passes CInstance pointers, but the receivers here are plain script objects.
// They are only cast back to ZKObjectBase and compared, never used as instances. The 1 written to
// r lets a test see that the result reached its caller.
void Record(RValue& r, CInstance* self, CInstance* other, int argc, RValue*) {
    g_self = reinterpret_cast<ZKObjectBase*>(self);
    g_other = reinterpret_cast<ZKObjectBase*>(other);
    g_argc = argc;
    r = RValue::Real(1);
}

class CallsTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        // The globals outlive a test, so they are reset here. An argument count of -1 cannot come
        // from a call and means that Record has not run.
        g_self = g_other = nullptr;
        g_argc = -1;
    }
};

TEST_F(CallsTest, NativesGetTheReceiverAsSelfAndOther) {
    // Declares 2 arguments but is called with 3 below: the declared number shows up as "length"
    // and does not cut the count Record receives.
    CScriptRef* f = JS_CreateNativeFunction(Record, 2, false);
    ZKObjectBase* receiver = JS_NewObject();
    RValue args[3] = {RValue::Real(1), RValue::Real(2), RValue::Real(3)};
    RValue result;
    EXPECT_EQ(JS_CallFunction(receiver, &result, f, 3, args), JS_OK);
    EXPECT_EQ(result.val, 1);
    EXPECT_EQ(g_self, receiver);
    EXPECT_EQ(g_other, receiver);
    EXPECT_EQ(g_argc, 3);  // extra arguments are passed on
    RValue length;
    JS_GetProperty(f, &length, "length");
    EXPECT_EQ(length.val, 2);
    EXPECT_EQ(length.flags, 0u);
}

TEST_F(CallsTest, ABoundThisReplacesTheCallersThis) {
    CScriptRef* f = JS_CreateNativeFunction(Record, 0, false);
    ZKObjectBase* bound = JS_NewObject();
    JS_SetObjectValue(&f->m_BoundSelf, bound);
    RValue result;
    // The receiver passed here is a different new object, so finding bound in g_self proves that
    // m_BoundSelf took precedence.
    JS_CallFunction(JS_NewObject(), &result, f, 0, nullptr);  // ES5 15.3.4.5-2-1 style
    EXPECT_EQ(g_self, bound);
}

TEST_F(CallsTest, OnlyFunctionObjectsAreCallable) {
    RValue result;
    EXPECT_EQ(JS_CallValue(nullptr, &result, L(RValue::Real(3)), 0, nullptr), JS_FAILED);
    EXPECT_EQ(JS_CallValue(nullptr, &result, L(Obj(JS_NewObject())), 0, nullptr), JS_FAILED);
    EXPECT_EQ(g_argc, -1);
    EXPECT_FALSE(JS_IsCallable(L(Null())));
    EXPECT_TRUE(JS_IsCallable(L(Obj(JS_CreateNativeFunction(Record, 0, false)))));
}

TEST_F(CallsTest, ConstructionWithANonObjectPrototypeGivesNoPrototype) {
    // The prototype slot is overwritten with the number 7 next. Construction must still yield an
    // object, only with a null m_Prototype.
    CScriptRef* f = JS_CreateFunctionObject();
    *JS_PrototypeSlot(f) = RValue::Real(7);
    RValue made;
    // The constructor takes the function itself in the self parameter. The static_cast to
    // ZKObjectBase comes first because reinterpret_cast does not adjust a pointer between a
    // derived class and its base.
    JS_ConstructScriptFunction(made, reinterpret_cast<CInstance*>(static_cast<ZKObjectBase*>(f)),
                               nullptr, 0, nullptr);
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_EQ(made.pObj->m_Prototype, nullptr);  // not Object.prototype

    ZKObjectBase* proto = JS_NewObject();
    // With an object in the slot the same function gives its new objects that prototype, so the
    // slot is read at each construction.
    JS_SetObjectValue(JS_PrototypeSlot(f), proto);
    JS_ConstructScriptFunction(made, reinterpret_cast<CInstance*>(static_cast<ZKObjectBase*>(f)),
                               nullptr, 0, nullptr);
    EXPECT_EQ(made.pObj->m_Prototype, proto);
    // Needs no function in self, and so takes Object.prototype where the script constructor above
    // left null.
    JS_ConstructPlainObject(made, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(made.pObj->m_Prototype, JSRuntime.objectPrototype);
    EXPECT_STREQ(made.pObj->m_ClassName, "Object");
}

}  // namespace

namespace {

// Script functions over assembled bytecode.
class ScriptCallsTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        InitVariableNames(4, 4, 0);
        // Argument reads name their slot by a raw id, which preparation
        // checks against the built-in variable table.
        InitBuiltinVariables();
    }
    void TearDown() override {
        FreeBuiltinVariables();
        ObjrtTest::TearDown();
    }
    // A script function whose code is the text, declaring `length` arguments.
    CScriptRef* Function(const std::string& text, int32_t length) {
        // The vector owns the code and the function object only refers to it, so the code lives
        // until the fixture is destroyed. Holding unique_ptrs keeps earlier raw pointers valid
        // when the vector grows.
        CCode* code = m_codes.emplace_back(AssembledCode(text, "objrt_test_function")).get();
        // Set before the function object is made from the code; missing arguments are padded up to
        // this count.
        code->m_argsCount = length;
        return JS_MakeScriptFunction(nullptr, code);
    }
    std::vector<std::unique_ptr<CCode>> m_codes;
};

// A script reference is made from any number a program pushes: one that is
// no script id (out of int32's range, NaN, below the user base) makes
// nothing, converted without overflow (the sanitizer build checks that).
TEST_F(ScriptCallsTest, AScriptReferenceFromANumberThatIsNoIdMakesNothing) {
    // 7.38e19 is too large even for 64 bits, and 4294967296 is 2^32, which would wrap to 0 in 32
    // bits. 100012 is a well-formed id, 12 above the base of 100000, but this fixture loads no
    // scripts.
    const RValue ids[] = {RValue::Real(7.38e19),  RValue::Real(-7.38e19), RValue::Real(NAN),
                          RValue::Real(INFINITY), RValue::Real(-1e10),    RValue::Real(4294967296.0),
                          RValue::Real(100000.0 + 12), RValue::Int32(INT32_MIN),
                          RValue::Int32(INT32_MAX)};
    for (const RValue& id : ids) {
        RValue arg = id;
        RValue result;
        JS_CreateScriptFunction(result, nullptr, nullptr, 1, &arg);
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED) << id.val;
    }
}

TEST_F(ScriptCallsTest, TheProfilerTimesAScriptFunctionsRunByItsCodeIndex) {
    CScriptRef* f = Function("push.d 4\nreturn.d", 0);
    // Function appends to m_codes, so the last entry is the code of f.
    CCode* code = m_codes.back().get();
    code->m_detached = true;  // kept out of the live list
    // The profiler files the run under this number, so the count is looked up with the same 17
    // below.
    code->m_CodeIndex = 17;
    ProfiledFrame frame;
    RValue result;
    EXPECT_EQ(JS_CallFunction(nullptr, &result, f, 0, nullptr), JS_OK);
    EXPECT_EQ(result.val, 4);
    EXPECT_EQ(ProfiledFrame::Calls(PROFILE_CATEGORY_CODE, 17), 1);
    EXPECT_TRUE(ProfiledFrame::Balanced());
}

TEST_F(ScriptCallsTest, MissingArgumentsArePaddedUpToTheDeclaredLength) {
    // Slot -13:2 is the third argument. One is given and three are declared, so slots 1 and 2 are
    // filled with undefined and the read raises no error.
    CScriptRef* third = Function("push.v v:-13:2\nreturn.v", 3);
    RValue one[1] = {RValue::Real(1)};
    // Starts as 99 so that the undefined checked below must have been written by the call.
    RValue result = RValue::Real(99);
    EXPECT_EQ(JS_CallFunction(nullptr, &result, third, 1, one), JS_OK);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);  // the third argument was padded
    EXPECT_TRUE(RuntimeError_RecordedMessages().empty())
        << (RuntimeError_RecordedMessages().empty() ? "" : RuntimeError_RecordedMessages()[0]);

    // Slot 4 lies beyond the 3 declared arguments, so reading 5 from it shows that padding never
    // shortens a longer list.
    CScriptRef* fifth = Function("push.v v:-13:4\nreturn.v", 3);
    RValue five[5] = {RValue::Real(1), RValue::Real(2), RValue::Real(3), RValue::Real(4), RValue::Real(5)};
    EXPECT_EQ(JS_CallFunction(nullptr, &result, fifth, 5, five), JS_OK);
    EXPECT_EQ(result.val, 5);  // extra arguments are passed on

    RValue length;
    JS_GetProperty(third, &length, "length");
    EXPECT_EQ(length.val, 3);
    ZKObjectBase* prototype = JS_PrototypeSlotObject(third);
    ASSERT_NE(prototype, nullptr);
    EXPECT_STREQ(prototype->m_ClassName, "FunctionPrototype");
}

TEST_F(ScriptCallsTest, ConstructionKeepsTheNewObjectWhateverTheFunctionReturns) {
    // The body returns 7, which a plain call would hand back; construction drops it and keeps the
    // object made from f's prototype slot.
    CScriptRef* f = Function("push.d 7\nreturn.d", 0);
    RValue made;
    JS_ConstructScriptFunction(made, reinterpret_cast<CInstance*>(static_cast<ZKObjectBase*>(f)), nullptr, 0,
                               nullptr);
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_EQ(made.pObj->m_Prototype, JS_PrototypeSlotObject(f));
}

TEST_F(ScriptCallsTest, TheArgumentsObjectReadsMissingArgumentsAsUndefined) {
    CScriptRef* f = Function("push.d 0\nreturn.d", 3);
    RValue one[1] = {Str("a")};
    // Built directly, without a call, so nothing pads the list: "length" is the 1 argument given,
    // not the declared 3, and index 2 reads as undefined.
    ZKObjectBase* a = JS_CreateArgumentsObject(f, 1, one, false);
    RValue v;
    JS_GetProperty(a, &v, "0");
    EXPECT_EQ(Text(v), "a");
    JS_GetProperty(a, &v, "2");
    EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);
    JS_GetProperty(a, &v, "length");
    EXPECT_EQ(v.val, 1);
    JS_GetProperty(a, &v, "callee");
    EXPECT_EQ(v.pObj, f);
    v.SetCleared();
}

}  // namespace
