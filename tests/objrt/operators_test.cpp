// The operator built-ins: typeof, new and instanceof with their errors, and
// the object and accessor literals.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objrt/js_operators.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

// Runs each operator native directly as a C++ function, with no script or virtual machine around
// it. Operands go in as an argument array. A result comes back through the first parameter, while
// a throw shows only in the shared runtime state: the raised flag, the pending exception and the
// recorded messages. Call serves the checks on results and Thrown turns that shared state into one
// comparable string. Tests that need a self, an other or the operand itself afterwards call the
// native without these helpers.
class OperatorsTest : public ObjrtTest {
protected:
    // The arguments are taken by value, so a native that changes an operand changes only this
    // copy. Self and other are null, which suits only operators that do not use the calling scope.
    static RValue Call(ScriptRefNative fn, std::vector<RValue> args) {
        RValue r;
        fn(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return r;
    }
    // The error thrown by the call: "Name: message".
    static std::string Thrown(ScriptRefNative fn, std::vector<RValue> args) {
        // The flag is cleared first because a throw from an earlier call leaves it set, and the
        // pending exception would then be read as this call's error. It is left set on return
        // after a throw.
        JSRuntime.exceptionRaised = false;
        Call(fn, std::move(args));
        RuntimeError_ClearRecorded();
        if (!JSRuntime.exceptionRaised) return "<nothing thrown>";
        return PendingName() + ": " + PendingMessage();
    }
};

TEST_F(OperatorsTest, Typeof) {
    struct Case {
        RValue value;
        const char* expected;
    } const cases[] = {
        {RValue::Real(1), "number"},      {RValue::Int64(1), "number"},
        {Str("s"), "string"},             {RValue(), "undefined"},
        {RValue::Unset(), "undefined"},   {Null(), "object"},  // ES5 11.4.3_A3.2
        {RValue::Bool(true), "boolean"},  {Obj(JS_NewObject()), "object"},
        {Obj(JS_CreateNativeFunction(nullptr, 0, false)), "function"},
        {Obj(JS_NewAccessorPair(nullptr, nullptr)), "object"},
    };
    // The expected text does not depend on how a number is stored: a real and a 64-bit integer
    // both give "number".
    for (const Case& c : cases) EXPECT_EQ(Text(Call(JS_OpTypeof, {c.value})), c.expected);
    // A raw pointer is a kind with no script type of its own, so it gets the fallback text.
    RValue pointer;
    pointer.kind = VALUE_PTR;
    EXPECT_EQ(Text(Call(JS_OpTypeof, {pointer})), "[[unknown]]");
}

TEST_F(OperatorsTest, NewConstructsOrSaysWhyNot) {
    // The last argument, true, makes the function constructible; the same call with false is
    // refused further down. The null body does not stop new from giving an object.
    CScriptRef* f = JS_CreateNativeFunction(nullptr, 0, true);
    const RValue made = Call(JS_OpNew, {Obj(f), RValue::Real(1)});
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(made.pObj->m_ClassName, "Object");
    // The four refusals go from no operand at all, through a number and a plain object, to a
    // function without a constructor.
    EXPECT_EQ(Thrown(JS_OpNew, {}), "ReferenceError: Trying to find a constructor which does not exist");
    EXPECT_EQ(Thrown(JS_OpNew, {RValue::Real(3)}), "TypeError: Trying to construct something which isn't an object");
    EXPECT_EQ(Thrown(JS_OpNew, {Obj(JS_NewObject())}),
              "TypeError: Trying to construct something that isn't a function");
    EXPECT_EQ(Thrown(JS_OpNew, {Obj(JS_CreateNativeFunction(nullptr, 0, false))}),
              "TypeError: Trying to construct something that does not have a constructor");
    // The hook gets the constructor as self and the arguments after it.
    static CInstance* s_self;
    // Statics can be used inside a lambda that captures nothing, and only such a lambda converts
    // to a plain function pointer.
    static int s_argc;
    static double s_first;
    CScriptRef* recorder = JS_CreateNativeFunction(nullptr, 0, false);
    JS_SetConstructHook(recorder, [](RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
        s_self = self;
        s_argc = argc;
        s_first = argc > 0 ? args[0].val : -1;
    });
    // Three arguments go in and the hook sees two: the constructor is taken off the front, so
    // args[0] is 7.
    Call(JS_OpNew, {Obj(recorder), RValue::Real(7), RValue::Real(8)});
    EXPECT_EQ(reinterpret_cast<ZKObjectBase*>(s_self), recorder);
    EXPECT_EQ(s_argc, 2);
    EXPECT_EQ(s_first, 7);
}

TEST_F(OperatorsTest, InstanceofAndItsErrors) {
    CScriptRef* f = JS_CreateNativeFunction(nullptr, 0, true);
    ZKObjectBase* proto = JS_NewObject();
    // instanceof looks for the object in this slot along the value's prototype chain, so the
    // instance is linked to the same object.
    JS_SetObjectValue(JS_PrototypeSlot(f), proto);
    ZKObjectBase* instance = JS_NewObject();
    instance->m_Prototype = proto;
    // The operands come right-hand side first: the function, then the value tested.
    EXPECT_EQ(Call(JS_OpInstanceof, {Obj(f), Obj(instance)}).val, 1.0);
    EXPECT_EQ(Call(JS_OpInstanceof, {Obj(f), RValue::Real(1)}).val, 0.0);
    // The walk starts at the value's prototype: the prototype itself is no instance.
    EXPECT_EQ(Call(JS_OpInstanceof, {Obj(f), Obj(proto)}).val, 0.0);
    // A null object on the right: false, nothing thrown.
    RValue nullObject;
    nullObject.kind = VALUE_OBJECT;
    nullObject.pObj = nullptr;
    // Thrown discards the result, so a second call checks the value.
    EXPECT_EQ(Thrown(JS_OpInstanceof, {nullObject, Obj(instance)}), "<nothing thrown>");
    EXPECT_EQ(Call(JS_OpInstanceof, {nullObject, Obj(instance)}).val, 0.0);
    EXPECT_EQ(Thrown(JS_OpInstanceof, {Obj(f), RValue::Unset()}), "ReferenceError: lhs of instanceof does not exist");
    EXPECT_EQ(Thrown(JS_OpInstanceof, {RValue::Unset(), RValue::Real(1)}),
              "ReferenceError: rhs of instanceof does not exist");
    // ES5 11.8.6_A3 style: a right-hand side that is not a function.
    EXPECT_EQ(Thrown(JS_OpInstanceof, {Obj(JS_NewObject()), Obj(instance)}),
              "TypeError: Trying to find instances of something which isn't a function (2)");
    EXPECT_EQ(Thrown(JS_OpInstanceof, {RValue::Real(1), Obj(instance)}),
              "TypeError: Trying to look for instances of something which isn't an object");
    *JS_PrototypeSlot(f) = RValue::Real(2);
    // With a number in the prototype slot there is no object to search the chain for. This comes
    // last because it replaces the prototype the earlier checks rely on.
    EXPECT_EQ(Thrown(JS_OpInstanceof, {Obj(f), Obj(instance)}),
              "TypeError: Left-hand side of instanceof is not an object");
}

TEST_F(OperatorsTest, ObjectAndAccessorLiterals) {
    // Names and values alternate in one flat list, so six arguments make three pairs and, with "a"
    // repeated, two properties.
    const RValue o = Call(JS_OpNewObject, {Str("a"), RValue::Real(1), Str("a"), RValue::Real(2), Str("b"), Str("t")});
    RValue a;
    JS_GetProperty(o.pObj, &a, "a");
    EXPECT_EQ(a.val, 2);  // the later pair wins
    EXPECT_EQ(a.flags, 7u);
    CScriptRef* getter = JS_CreateNativeFunction(nullptr, 0, false);
    const RValue pair = Call(JS_OpNewProperty, {RValue(), Obj(getter)});  // setter first
    ASSERT_TRUE(JS_IsAccessorDescriptor(&pair));
    EXPECT_EQ(JS_AccessorHalf(&pair, JS_KEY_GETTER)->pObj, getter);
    EXPECT_EQ(JS_AccessorHalf(&pair, JS_KEY_SETTER)->pObj, nullptr);
}

TEST_F(OperatorsTest, ScopeValuesDeleteAndFail) {
    ZKObjectBase* self = JS_NewObject();
    ZKObjectBase* other = JS_NewObject();
    JSRuntime.global = JS_NewObject();
    // Unlike Call, this passes a self and an other, and hands over the caller's own operand, so
    // what delete does to it can be seen.
    auto run = [&](ScriptRefNative fn, RValue* args, int argc) {
        RValue r;
        fn(r, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other), argc, args);
        return r;
    };
    EXPECT_EQ(run(JS_OpThis, nullptr, 0).pObj, self);
    EXPECT_EQ(run(JS_OpOther, nullptr, 0).pObj, other);
    EXPECT_EQ(run(JS_OpGlobalScope, nullptr, 0).pObj, JSRuntime.global);
    EXPECT_EQ(run(JS_OpNull, nullptr, 0).Kind(), VALUE_NULL);
    // delete releases its operand and gives undefined.
    RValue doomed = Str("x");
    EXPECT_EQ(run(JS_OpDelete, &doomed, 1).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(doomed.Kind(), VALUE_UNDEFINED);
    // The test-harness names raise the runner's runtime error with the text.
    RValue text = Str("harness says no");
    run(JS_OpFail, &text, 1);
    EXPECT_TRUE(Raised("harness says no"));
    text.ReleaseAndClear();
}

TEST_F(OperatorsTest, EngineArrayLiteralHoldsTheArgumentsInOrderAcrossRows) {
    // Past the first row of 32,000 elements the literal goes on in the next.
    std::vector<RValue> args;
    // 32,002 elements fill a row of 32,000 and put two in the next, so index 32001 is the second
    // element of row 1.
    for (int i = 0; i < 32002; ++i) args.push_back(RValue::Real(i));
    args[1] = Str("one");
    ZKObjectBase* o = JS_NewObject();
    args[32001] = Obj(o);
    RValue array = Call(JS_OpNewVTLArray, args);
    ASSERT_TRUE(array.IsArray());
    ASSERT_EQ(array.pArray->m_RowCount, 2);
    EXPECT_EQ(array.pArray->m_Rows[0].m_Length, 32000);
    EXPECT_EQ(array.pArray->m_Rows[1].m_Length, 2);
    RValue e;
    // 31999 and 32000 are the neighbours on either side of the row boundary.
    for (int i : {0, 2, 31999, 32000}) {
        ASSERT_TRUE(GetArrayElement(&e, &array, i));
        EXPECT_EQ(e.val, i);
    }
    ASSERT_TRUE(GetArrayElement(&e, &array, 1));
    EXPECT_EQ(Text(e), "one");
    // Call's own copy of the vector is gone by now; a reference left behind by it would make this
    // count higher.
    EXPECT_EQ(args[1].pString->m_RefCount, 3);  // the argument, the element, e
    e.ReleaseAndClear();
    ASSERT_TRUE(GetArrayElement(&e, &array, 32001));
    EXPECT_EQ(e.Kind(), VALUE_OBJECT);
    EXPECT_EQ(e.pObj, o);
    EXPECT_TRUE(Call(JS_OpNewVTLArray, {}).IsArray());  // [] is an empty array
    array.ReleaseAndClear();
    for (RValue& a : args) a.ReleaseAndClear();
}

TEST_F(OperatorsTest, FinishCatchClearsTheRaisedFlagAndFinishFinallyRethrows) {
    // A search that reports a handler makes a throw start unwinding instead of being reported as
    // uncaught.
    JSHandlerSearch.find = [] { return true; };
    Call(JS_OpThrow, {RValue::Real(5)});
    EXPECT_TRUE(JSRuntime.exceptionRaised);
    EXPECT_TRUE(JS_Unwinding());
    VMState.unwinding = false;  // the machine took it at the handler
    // Unwinding was switched off just before, so finding it on again shows that this call
    // restarted it.
    const RValue again = Call(JS_OpFinishFinally, {});
    EXPECT_EQ(again.val, 5);  // still raised: searched onward with the same value
    EXPECT_TRUE(JS_Unwinding());
    VMState.unwinding = false;
    VMFrame handlerFrame;
    VMState.catchFrame = &handlerFrame;  // the frame the search sent to its catch
    Call(JS_OpFinishCatch, {});
    EXPECT_FALSE(JSRuntime.exceptionRaised);
    EXPECT_EQ(VMState.catchFrame, nullptr);
    // The hook is global and would hide uncaught throws from later tests. An ASSERT above would
    // return early and skip this reset.
    JSHandlerSearch.find = nullptr;
}

TEST_F(OperatorsTest, AnUncaughtThrowIsReportedWithItsTextOrAFallback) {
    Call(JS_OpThrow, {RValue::Real(5)});
    ASSERT_FALSE(RuntimeError_RecordedMessages().empty());
    EXPECT_NE(RuntimeError_RecordedMessages().back().find("Unable to find a handler for exception 5\nNO CALLSTACK"),
              std::string::npos);
    // An object whose conversion fails is still reported.
    ZKObjectBase* o = JS_NewObject();
    // Both conversions return an object where a primitive is needed, so no text can be made and
    // the report names the class instead.
    Method(o, "toString", [](RValue& r, CInstance*, CInstance*, int, RValue*) { JS_SetObjectValue(&r, JS_NewObject()); });
    Method(o, "valueOf", [](RValue& r, CInstance*, CInstance*, int, RValue*) { JS_SetObjectValue(&r, JS_NewObject()); });
    // Clearing the records first means that a message found afterwards comes from the next throw.
    RuntimeError_ClearRecorded();
    Call(JS_OpThrow, {Obj(o)});
    ASSERT_FALSE(RuntimeError_RecordedMessages().empty());
    EXPECT_NE(RuntimeError_RecordedMessages().back().find("<exception of class Object>"), std::string::npos);
    // An error's "callstack" text goes with it.
    ZKObjectBase* error = JS_NewObject();
    Method(error, "toString", [](RValue& r, CInstance*, CInstance*, int, RValue*) { SetStringValue(&r, "bad"); });
    error->AddString("callstack", "in step 3", 0);
    RuntimeError_ClearRecorded();
    Call(JS_OpThrow, {Obj(error)});
    ASSERT_FALSE(RuntimeError_RecordedMessages().empty());
    // The line breaks in the searched text check that the call stack stands on a line of its own.
    EXPECT_NE(RuntimeError_RecordedMessages().back().find("\nin step 3\n"), std::string::npos)
        << RuntimeError_RecordedMessages().back();
    // An object with no "callstack" of its own: its text and "NO CALLSTACK".
    ZKObjectBase* named = JS_NewObject();
    Method(named, "toString", [](RValue& r, CInstance*, CInstance*, int, RValue*) { SetStringValue(&r, "boom"); });
    RuntimeError_ClearRecorded();
    Call(JS_OpThrow, {Obj(named)});
    ASSERT_FALSE(RuntimeError_RecordedMessages().empty());
    EXPECT_NE(RuntimeError_RecordedMessages().back().find("Unable to find a handler for exception boom\nNO CALLSTACK"),
              std::string::npos)
        << RuntimeError_RecordedMessages().back();
}

}  // namespace
