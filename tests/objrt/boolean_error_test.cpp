// Boolean called and Boolean.prototype's members; error objects and their
// text.
//
// Cases named S15.6.* / S15.11.* / 15.11.* are transcribed from the ES5
// conformance suite's cases of those ids. Deliberate differences: error
// objects carry an own "callstack" (empty) beside "message" and "name", and
// Error.prototype.toString refuses the error prototypes themselves.
#include "engine/objrt/js_object.h"
#include "tests/objrt/library_fixture.h"

namespace {

class BooleanErrorTest : public LibraryTest {};

TEST_F(BooleanErrorTest, BooleanCalledGivesTheTruth) {
    const RValue boolean = Own(JSRuntime.global, "Boolean");
    const struct {
        std::initializer_list<RValue> args;
        bool want;
        const char* source;
    } cases[] = {
        {{}, false, "S15.6.1.1_A2: Boolean() is false"},
        {{Str("false")}, true, "edge table: a non-empty string"},
        {{Str("")}, false, "S15.6.1.1_A1_T3"},
        {{Num(NAN)}, false, "S15.6.1.1_A1_T1: NaN"},
        {{Num(-0.0)}, false, "S15.6.1.1_A1_T1: -0"},
        {{Num(2)}, true, "S15.6.1.1_A1_T1"},
        {{Undefined()}, false, "S15.6.1.1_A1_T4"},
        {{Null()}, false, "S15.6.1.1_A1_T4"},
        {{Obj(JS_NewBooleanWrapper(false))}, true, "S15.6.1.1_A1_T5: every object"},
        {{RValue::Int32(0)}, false, "int32 zero"},
    };
    for (const auto& c : cases) {
        const RValue r = Call(boolean, nullptr, c.args);
        EXPECT_EQ(r.Kind(), VALUE_BOOL) << c.source;
        EXPECT_EQ(r.val != 0, c.want) << c.source;
    }
}

TEST_F(BooleanErrorTest, BooleanPrototypeMembers) {
    ZKObjectBase* p = JSRuntime.booleanPrototype;
    EXPECT_EQ(Text(CallMember(p, "toString", JS_NewBooleanWrapper(true))), "true");   // S15.6.4.2_A1_T1
    EXPECT_EQ(Text(CallMember(p, "toString", JS_NewBooleanWrapper(false))), "false");
    EXPECT_EQ(Text(CallMember(p, "toString", p)), "false");  // S15.6.4_A1: the prototype holds false
    const RValue v = CallMember(p, "valueOf", JS_NewBooleanWrapper(true));           // S15.6.4.3_A1_T1
    EXPECT_EQ(v.Kind(), VALUE_BOOL);
    EXPECT_EQ(v.val, 1.0);
    // S15.6.4.2_A2_T1 / S15.6.4.3_A2_T1: this of another class.
    CallMember(p, "toString", JS_NewNumberWrapper(1));
    EXPECT_EQ(Thrown(), "TypeError: Boolean.toString : object is not a Boolean");
    CallMember(p, "valueOf", JS_NewObject());
    EXPECT_EQ(Thrown(), "TypeError: Boolean.valueOf : object is not a Boolean");
    // A Boolean-class object without the wrapped value.
    ZKObjectBase* hollow = JS_NewObject();
    hollow->m_ClassName = "Boolean";
    EXPECT_EQ(Text(CallMember(p, "toString", hollow)), "unknown-bool");
}

TEST_F(BooleanErrorTest, ErrorObjectsAndTheirText) {
    const RValue error = Own(JSRuntime.global, "Error");
    const RValue bare = Call(error, nullptr);  // S15.11.1.1_A2_T1 style: no message
    ASSERT_EQ(bare.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Text(Own(bare.pObj, "message")), "");
    EXPECT_EQ(Text(Own(bare.pObj, "name")), "Error");
    EXPECT_EQ(Text(Own(bare.pObj, "callstack")), "");
    for (const char* own : {"message", "name", "callstack"}) EXPECT_EQ(Own(bare.pObj, own).flags, 0u) << own;
    // Its prototype slot holds a plain object whose "constructor" is the
    // error object itself (attributes 6).
    ZKObjectBase* holder = JS_PrototypeSlotObject(bare.pObj);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(JS_PrototypeSlot(bare.pObj)->flags, 6u);
    EXPECT_EQ(holder->m_Prototype, JSRuntime.objectPrototype);
    EXPECT_EQ(Own(holder, "constructor").pObj, bare.pObj);
    EXPECT_EQ(Own(holder, "constructor").flags, 6u);
    ZKObjectBase* errorPrototype = JSRuntime.errorPrototype;
    EXPECT_EQ(Text(CallMember(errorPrototype, "toString", bare.pObj)), "Error");  // 15.11.4.4-8-1 style

    // The message is the argument's text in the runner's own form; an
    // argument that has none (undefined, null) is the argument reader's
    // runtime error and leaves the message empty.
    const struct {
        RValue argument;
        const char* message;
        bool error;
    } messages[] = {
        {Num(1.5), "1.50", false}, {Num(3), "3", false},  {RValue::Bool(true), "1", false},
        {Undefined(), "", true},   {Null(), "", true},
    };
    for (const auto& m : messages) {
        RuntimeError_ClearRecorded();
        const RValue made = Call(error, nullptr, {m.argument});
        EXPECT_EQ(Text(Own(made.pObj, "message")), m.message) << m.message;
        EXPECT_EQ(Errors().find("incorrect type") != std::string::npos, m.error) << Errors();
    }

    // 15.11.4.4-6-1: an empty name gives the message alone.
    const RValue renamed = Call(error, nullptr, {Str("boom")});
    renamed.pObj->AddString("name", "", 0);
    EXPECT_EQ(Text(CallMember(errorPrototype, "toString", renamed.pObj)), "boom");
    // With no message either the text is empty.
    renamed.pObj->AddString("message", "", 0);
    EXPECT_EQ(Text(CallMember(errorPrototype, "toString", renamed.pObj)), "");

    // A TypeError with a one-letter message; constructed the same way.
    const RValue typeError = Own(JSRuntime.global, "TypeError");
    RValue letter = Str("q");
    RValue made;
    JS_ConstructHook(static_cast<CScriptRef*>(typeError.pObj))(made, nullptr, nullptr, 1, &letter);
    EXPECT_EQ(Text(CallMember(errorPrototype, "toString", made.pObj)), "TypeError: q");
    // URIError and EvalError are made like the others.
    for (const char* name : {"EvalError", "URIError", "RangeError", "SyntaxError", "ReferenceError"}) {
        const RValue e = Call(Own(JSRuntime.global, name), nullptr, {Str("m")});
        EXPECT_EQ(Text(CallMember(errorPrototype, "toString", e.pObj)), std::string(name) + ": m");
    }
    // Each error prototype names its type and holds an empty message and
    // toString (length 0), all with attributes 6.
    for (const char* name : {"Error", "TypeError", "RangeError"}) {
        ZKObjectBase* p = JS_PrototypeSlotObject(Own(JSRuntime.global, name).pObj);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(Text(Own(p, "name")), name);
        EXPECT_EQ(Text(Own(p, "message")), "");
        for (const char* own : {"name", "message", "toString"}) EXPECT_EQ(Own(p, own).flags, 6u) << name << own;
        EXPECT_EQ(Own(Own(p, "toString").pObj, "length").val, 0) << name;
    }
    // S15.11.4.4 style: the prototype itself is no error object here.
    CallMember(errorPrototype, "toString", errorPrototype);
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
}

}  // namespace
