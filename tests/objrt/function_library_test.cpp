// Function.prototype: toString, apply, call and bind, and Function itself.
//
// Cases named S15.3.* / 15.3.* are transcribed from the ES5 conformance
// suite's cases of those ids. Deliberate differences from that suite:
//   - new Function(…) and Function(…) create nothing (no source compiler);
//   - toString of a native gives "function " and the callback's address;
//   - apply refuses an array-like longer than 65,536 with a RangeError;
//   - a bound function is not a constructor.
#include <cmath>
#include <string>
#include <vector>

#include "engine/objrt/js_lib_function.h"
#include "engine/script/scripts.h"
#include "tests/objrt/library_fixture.h"

namespace {

// What the last call of BindRecorder saw.
struct BindSeen {
    ZKObjectBase* self = nullptr;
    std::vector<RValue> args;
    int calls = 0;
};
BindSeen g_bindSeen;

void BindRecorder(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    g_bindSeen.self = reinterpret_cast<ZKObjectBase*>(self);
    g_bindSeen.args.assign(args, args + argc);
    ++g_bindSeen.calls;
    result = RValue::Real(argc);
}

class FunctionLibraryTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        g_bindSeen = BindSeen{};
        m_recorder = JS_CreateNativeFunction(BindRecorder, 3, false);
    }
    void TearDown() override {
        g_bindSeen = BindSeen{};
        LibraryTest::TearDown();
    }
    RValue Member(const char* name, ZKObjectBase* self, std::initializer_list<RValue> args = {}) {
        return CallMember(JSRuntime.functionPrototype, name, self, args);
    }
    CScriptRef* m_recorder = nullptr;
};

TEST_F(FunctionLibraryTest, ToStringNamesTheScriptOrTheCallback) {
    CScript script;
    script.m_pName = "scr_spawn_wave";
    EXPECT_EQ(Text(Member("toString", JS_MakeScriptFunction(&script, nullptr))), "function scr_spawn_wave() {}");
    const std::string native = Text(Member("toString", m_recorder));
    EXPECT_EQ(native.rfind("function ", 0), 0u);
    EXPECT_EQ(native.substr(native.size() - 5), "() {}");
    EXPECT_GT(native.size(), std::string("function () {}").size());
    // Not a function: S15.3.4.2_A16 style, and Function.prototype's own class.
    for (ZKObjectBase* self : {JS_NewObject(), JSRuntime.functionPrototype}) {
        Member("toString", self);
        EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    }
    // Through call with an object as this.
    RValue toString;
    JS_Get(JSRuntime.functionPrototype, &toString, "toString");
    Call(Own(JSRuntime.functionPrototype, "call"), toString.pObj, {Obj(JS_NewObject())});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
}

TEST_F(FunctionLibraryTest, ApplyPassesTheArrayLikeAndTheThisValue) {
    // S15.3.4.3_A3_T1 / A3_T2: null or undefined this-arg gives the global object.
    for (const RValue& thisArg : {Null(), Undefined()}) {
        Member("apply", m_recorder, {thisArg});
        EXPECT_EQ(g_bindSeen.self, JSRuntime.global);
        EXPECT_TRUE(g_bindSeen.args.empty());  // edge table: no argArray, no arguments
    }
    // S15.3.4.3_A7_T1 style: an array-like with length 3 and only "0" and "2".
    ZKObjectBase* list = JS_NewObject();
    list->AddReal("length", 3, JS_ATTR_ALL);
    list->AddString("0", "a", JS_ATTR_ALL);
    list->AddReal("2", 9, JS_ATTR_ALL);
    ZKObjectBase* receiver = JS_NewObject();
    const RValue r = Member("apply", m_recorder, {Obj(receiver), Obj(list)});
    EXPECT_EQ(g_bindSeen.self, receiver);
    ASSERT_EQ(g_bindSeen.args.size(), 3u);
    EXPECT_EQ(Text(g_bindSeen.args[0]), "a");
    EXPECT_EQ(g_bindSeen.args[1].Kind(), VALUE_UNSET);
    EXPECT_EQ(g_bindSeen.args[2].val, 9);
    EXPECT_EQ(r.val, 3);
    // An Array as the list.
    Member("apply", m_recorder, {Null(), ArrayOf({Num(1), Num(2)})});
    EXPECT_EQ(g_bindSeen.args.size(), 2u);
    // S15.3.4.3_A7_T7 style: a number this-arg becomes a Number wrapper.
    Member("apply", m_recorder, {Num(5), Null()});
    ASSERT_NE(g_bindSeen.self, nullptr);
    EXPECT_STREQ(g_bindSeen.self->m_ClassName, "Number");
}

TEST_F(FunctionLibraryTest, ApplyRefusals) {
    Member("apply", m_recorder, {Null(), Num(1)});  // edge table: a number as argArray
    EXPECT_EQ(Thrown(), "TypeError: Second argument to Function.prototype.apply is not an object");
    Member("apply", JS_NewObject(), {Null(), Null()});  // S15.3.4.3_A1_T1: not callable
    EXPECT_EQ(Thrown(), "TypeError: Using Function.prototype.apply on a non-callable object");
    // A claimed length far beyond any argument list is refused before any
    // record is made for it; the limit itself still passes.
    for (const double length : {4294967295.0, JS_MAX_APPLY_ARGUMENTS + 1}) {
        ZKObjectBase* huge = JS_NewObject();
        huge->AddReal("length", length, JS_ATTR_ALL);
        g_bindSeen.calls = 0;
        Member("apply", m_recorder, {Null(), Obj(huge)});
        EXPECT_TRUE(Threw());
        EXPECT_EQ(PendingName(), "RangeError");
        EXPECT_EQ(g_bindSeen.calls, 0);
    }
    ZKObjectBase* most = JS_NewObject();
    most->AddReal("length", JS_MAX_APPLY_ARGUMENTS, JS_ATTR_ALL);
    Member("apply", m_recorder, {Null(), Obj(most)});
    EXPECT_FALSE(Threw());
    EXPECT_EQ(g_bindSeen.args.size(), static_cast<size_t>(JS_MAX_APPLY_ARGUMENTS));
    // Negative and NaN lengths pass nothing.
    for (const double length : {-5.0, static_cast<double>(NAN)}) {
        ZKObjectBase* odd = JS_NewObject();
        odd->AddReal("length", length, JS_ATTR_ALL);
        Member("apply", m_recorder, {Null(), Obj(odd)});
        EXPECT_FALSE(Threw());
        EXPECT_TRUE(g_bindSeen.args.empty());
    }
}

TEST_F(FunctionLibraryTest, CallShiftsTheArguments) {
    Member("call", m_recorder, {Num(5), Str("x"), Num(2)});  // edge table: thisArg 5
    ASSERT_NE(g_bindSeen.self, nullptr);
    EXPECT_STREQ(g_bindSeen.self->m_ClassName, "Number");
    ASSERT_EQ(g_bindSeen.args.size(), 2u);
    EXPECT_EQ(Text(g_bindSeen.args[0]), "x");
    Member("call", m_recorder, {Undefined()});  // S15.3.4.4_A3_T2
    EXPECT_EQ(g_bindSeen.self, JSRuntime.global);
    Member("call", m_recorder);  // no argument at all
    EXPECT_EQ(g_bindSeen.self, JSRuntime.global);
    EXPECT_TRUE(g_bindSeen.args.empty());
    Member("call", JS_NewObject());  // S15.3.4.4_A1_T1
    EXPECT_EQ(Thrown(), "TypeError: Using Function.prototype.call on a non-callable object");
}

TEST_F(FunctionLibraryTest, BoundFunctions) {
    ZKObjectBase* receiver = JS_NewObject();
    m_recorder->AddString("tag", "own", JS_ATTR_ALL);
    const struct {
        std::initializer_list<RValue> args;
        double length;
        const char* source;
    } cases[] = {
        {{Obj(receiver)}, 3, "15.3.4.5-15-3: only a this-arg keeps the length"},
        {{Obj(receiver), Num(7)}, 2, "edge table: one numeric bound argument"},
        {{Obj(receiver), Num(1), Num(2), Num(3), Num(4), Num(5)}, 0, "15.3.4.5-15-5: never below 0"},
    };
    for (const auto& c : cases) {
        const RValue bound = Member("bind", m_recorder, c.args);
        ASSERT_EQ(bound.Kind(), VALUE_OBJECT) << c.source;
        ZKObjectBase* f = bound.pObj;
        EXPECT_STREQ(f->m_ClassName, "Function");
        EXPECT_EQ(f->m_Prototype, JSRuntime.functionPrototype);
        EXPECT_EQ(NumberIn(Own(f, "length")), c.length) << c.source;
        EXPECT_EQ(Text(Own(f, "tag")), "own");  // own properties are copied
        const RValue boundArgs = Own(f, "[[BoundArgs]]");
        EXPECT_EQ(boundArgs.flags, 0u);
        EXPECT_EQ(Elements(boundArgs).size(), c.args.size() - 1) << c.source;
        Call(bound, JS_NewObject());
        EXPECT_EQ(g_bindSeen.self, receiver) << c.source;  // the bound this wins
    }
    const RValue seven = Member("bind", m_recorder, {Null(), Num(7)});
    EXPECT_EQ(Elements(Own(seven.pObj, "[[BoundArgs]]")), std::vector<std::string>{"7"});
    // 15.3.4.5-2-1: bind on something not callable.
    Member("bind", JS_NewObject(), {Null()});
    EXPECT_EQ(Thrown(), "TypeError: Using Function.prototype.bind on a non-callable object");
}

TEST_F(FunctionLibraryTest, BindingABoundFunctionAgainKeepsTheFirstThisAndArguments) {
    ZKObjectBase* first = JS_NewObject();
    const RValue once = Member("bind", m_recorder, {Obj(first), Num(1)});
    const RValue twice = Member("bind", once.pObj, {Obj(JS_NewObject()), Num(2)});
    EXPECT_EQ(Elements(Own(twice.pObj, "[[BoundArgs]]")), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(NumberIn(Own(twice.pObj, "length")), 1);  // 3, less one, less one
    Call(twice, JS_NewObject());
    EXPECT_EQ(g_bindSeen.self, first);
}

TEST_F(FunctionLibraryTest, BoundArgumentsComeBeforeTheCallsOwn) {
    const RValue bound = Member("bind", m_recorder, {Null(), Str("a"), Num(2)});
    Call(bound, nullptr, {Str("c")});
    ASSERT_EQ(g_bindSeen.args.size(), 3u);
    EXPECT_EQ(Text(g_bindSeen.args[0]), "a");
    EXPECT_EQ(g_bindSeen.args[1].val, 2);
    EXPECT_EQ(Text(g_bindSeen.args[2]), "c");
    // Through apply as well: Math.max bound to 5 and called with nothing.
    RValue max;
    JS_Get(GlobalObject("Math"), &max, "max");
    const RValue five = Member("bind", max.pObj, {Null(), Num(5)});
    EXPECT_EQ(NumberIn(Member("apply", five.pObj, {Null(), ArrayOf({Num(1)})})), 5);
}

TEST_F(FunctionLibraryTest, CallerAndArgumentsOfABoundFunctionThrow) {
    const RValue bound = Member("bind", m_recorder, {Null()});
    for (const char* name : {"caller", "arguments"}) {
        const RValue pair = Own(bound.pObj, name);
        EXPECT_TRUE(JS_IsAccessorDescriptor(&pair)) << name;
        EXPECT_EQ(pair.flags, 0u) << name;
        RValue out;
        JSRuntime.exceptionRaised = false;
        JS_Get(bound.pObj, &out, name);  // 15.3.4.5-20-2 / 15.3.4.5-21-2
        EXPECT_EQ(Thrown(), "TypeError: NoMessage") << name;
        JSRuntime.exceptionRaised = false;
        JS_Put(bound.pObj, L(Num(1)), name, false);  // 15.3.4.5-20-3 / 15.3.4.5-21-3
        EXPECT_TRUE(Threw()) << name;
    }
}

TEST_F(FunctionLibraryTest, FunctionItselfMakesNothing) {
    CScriptRef* function = static_cast<CScriptRef*>(GlobalObject("Function"));
    RValue result = Str("left");
    RValue source = Str("return 1");
    JS_ConstructHook(function)(result, nullptr, nullptr, 1, &source);
    EXPECT_EQ(Text(result), "left");
    JS_CallFunction(nullptr, &result, function, 0, nullptr);
    EXPECT_EQ(Text(result), "left");
    // Function.prototype called: undefined (S15.3.4_A2_T1).
    RValue r = Num(3);
    JS_CallFunction(nullptr, &r, static_cast<CScriptRef*>(JSRuntime.functionPrototype), 0, nullptr);
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
}

}  // namespace
