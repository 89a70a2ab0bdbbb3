// Object called and constructed, Object's static functions and
// Object.prototype's members.
//
// Cases named 15.2.* / S15.2.* are transcribed from the ES5 conformance
// suite's cases of those ids. Deliberate differences from that suite:
//   - Object.prototype.toString names the class as this runtime keeps it, so
//     the prototypes themselves give "[object [[Object]]]" and similar;
//   - isSealed and isFrozen inspect enumerable properties only;
//   - a descriptor's missing attribute fields count as false also when an
//     existing property is redefined.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_lib_object.h"
#include "engine/runtime/console.h"
#include "tests/objrt/library_fixture.h"

namespace {

class ObjectLibraryTest : public LibraryTest {
protected:
    RValue Static(const char* name, std::initializer_list<RValue> args) {
        ZKObjectBase* object = GlobalObject("Object");
        return CallMember(object, name, object, args);
    }
    RValue Proto(const char* name, ZKObjectBase* self, std::initializer_list<RValue> args = {}) {
        return CallMember(JSRuntime.objectPrototype, name, self, args);
    }
    // A descriptor object with the fields given.
    static RValue Desc(std::initializer_list<std::pair<const char*, RValue>> fields) {
        ZKObjectBase* d = JS_NewObject();
        for (const auto& f : fields) d->AddValue(f.first, &f.second, JS_ATTR_ALL);
        return Obj(d);
    }
    static bool B(const RValue& v) { return v.Kind() == VALUE_BOOL && v.val != 0; }
};

TEST_F(ObjectLibraryTest, GetPrototypeOf) {
    const RValue root = Static("getPrototypeOf", {Obj(JSRuntime.objectPrototype)});  // 15.2.3.2-2-3 style
    EXPECT_EQ(root.Kind(), VALUE_NULL);
    const RValue a = ArrayOf({Num(1)});
    EXPECT_EQ(Static("getPrototypeOf", {a}).pObj, JSRuntime.arrayPrototype);
    for (const RValue& bad : {Num(1), Undefined(), Null(), Str("s")}) {  // 15.2.3.2-1, 15.2.3.2-1-3
        Static("getPrototypeOf", {bad});
        EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    }
    // Every static function wants an object first (15.2.3.3-1 … 15.2.3.14-1-1).
    for (const char* name : {"getOwnPropertyDescriptor", "getOwnPropertyNames", "defineProperty",
                             "defineProperties", "seal", "freeze", "preventExtensions", "isSealed", "isFrozen",
                             "isExtensible", "keys"}) {
        Static(name, {Num(3)});
        EXPECT_TRUE(Threw()) << name;
        EXPECT_EQ(Thrown(), "TypeError: NoMessage") << name;
    }
}

TEST_F(ObjectLibraryTest, KeysAndOwnPropertyNames) {
    ZKObjectBase* o = JS_NewObject();
    o->AddReal("shown", 1, JS_ATTR_ALL);
    o->AddReal("hidden", 2, JS_ATTR_WRITABLE);
    o->AddReal("[[Internal]]", 3, JS_ATTR_ALL);
    const std::vector<std::string> keys = Elements(Static("keys", {Obj(o)}));
    EXPECT_EQ(keys, std::vector<std::string>{"shown"});  // 15.2.3.14-5-1 style: enumerable only
    std::vector<std::string> all = Elements(Static("getOwnPropertyNames", {Obj(o)}));
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"hidden", "shown"}));  // 15.2.3.4-4-1 style
    // An Array's element names follow its named properties.
    const RValue a = ArrayOf({Str("x"), Str("y")});
    EXPECT_EQ(Elements(Static("keys", {a})), (std::vector<std::string>{"0", "1"}));
    const std::vector<std::string> arrayNames = Elements(Static("getOwnPropertyNames", {a}));
    ASSERT_EQ(arrayNames.size(), 3u);
    EXPECT_EQ(arrayNames[0], "length");
    // The names are enumerable, writable, configurable elements.
    const RValue names = Static("keys", {Obj(o)});
    EXPECT_EQ(Own(names.pObj, "0").flags, 7u);
}

TEST_F(ObjectLibraryTest, CreateWithAndWithoutPrototype) {
    const RValue bare = Static("create", {Null()});  // 15.2.3.5-2-1
    ASSERT_EQ(bare.Kind(), VALUE_OBJECT);
    EXPECT_EQ(bare.pObj->m_Prototype, nullptr);
    RValue toString;
    JS_GetProperty(bare.pObj, &toString, "toString");
    EXPECT_EQ(toString.Kind(), VALUE_UNSET);

    ZKObjectBase* p = JS_NewObject();
    const RValue made = Static("create", {Obj(p), Obj([&] {  // 15.2.3.5-4-1 style
                                   ZKObjectBase* d = JS_NewObject();
                                   d->AddValue("x", L(Desc({{"value", Num(4)}, {"enumerable", RValue::Bool(true)}})),
                                               JS_ATTR_ALL);
                                   return d;
                               }())});
    EXPECT_EQ(made.pObj->m_Prototype, p);
    const RValue x = Own(made.pObj, "x");
    EXPECT_EQ(x.val, 4);
    EXPECT_EQ(x.flags, JS_ATTR_ENUMERABLE);
    EXPECT_EQ(Own(p, "x").Kind(), VALUE_UNSET);  // p unchanged
    EXPECT_EQ(Static("create", {Obj(p), Undefined()}).pObj->m_Prototype, p);  // undefined map: none
    for (const RValue& bad : {Num(1), Undefined(), Str("p")}) {  // 15.2.3.5-1 … 15.2.3.5-1-4
        Static("create", {bad});
        EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    }
}

TEST_F(ObjectLibraryTest, DefinePropertyAndDescriptors) {
    ZKObjectBase* o = JS_NewObject();
    const RValue r = Static("defineProperty", {Obj(o), Num(5), Desc({{"value", Str("v")}, {"writable", RValue::Bool(true)}})});
    EXPECT_EQ(r.pObj, o);  // 15.2.3.6-4-1 style: the result is O
    EXPECT_EQ(Own(o, "5").flags, JS_ATTR_WRITABLE);  // the name is ToString(5)
    const RValue d = Static("getOwnPropertyDescriptor", {Obj(o), Num(5)});
    ASSERT_EQ(d.Kind(), VALUE_OBJECT);  // 15.2.3.3-4-1 style
    EXPECT_EQ(Text(Own(d.pObj, "value")), "v");
    EXPECT_TRUE(B(Own(d.pObj, "writable")));
    EXPECT_FALSE(B(Own(d.pObj, "configurable")));
    EXPECT_EQ(Static("getOwnPropertyDescriptor", {Obj(o), Str("absent")}).Kind(), VALUE_UNDEFINED);
    // A name that cannot become a text (an object with neither toString nor
    // valueOf): getOwnPropertyDescriptor says so; defineProperty has no words.
    const RValue nameless = Obj(JS_NewObject());
    nameless.pObj->m_Prototype = nullptr;
    Static("getOwnPropertyDescriptor", {Obj(o), nameless});
    EXPECT_EQ(Thrown(), "TypeError: Could not convert property name to a string");
    Static("defineProperty", {Obj(o), nameless, Desc({{"value", Num(1)}})});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    // Not configurable: a change of enumerability is refused (15.2.3.6-4-7 style).
    Static("defineProperty", {Obj(o), Num(5), Desc({{"value", Str("v")}, {"enumerable", RValue::Bool(true)}})});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    // A malformed descriptor (15.2.3.6-3-1 style) and a non-object one.
    Static("defineProperty", {Obj(o), Str("y"), Desc({{"value", Num(1)}, {"get", Undefined()}})});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    Static("defineProperty", {Obj(o), Str("y"), Num(1)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    EXPECT_EQ(Own(o, "y").Kind(), VALUE_UNSET);
}

TEST_F(ObjectLibraryTest, DefinePropertiesAllOrEarlierOnes) {
    // The second descriptor is malformed: nothing is defined.
    ZKObjectBase* o = JS_NewObject();
    ZKObjectBase* map = JS_NewObject();
    map->AddValue("a", L(Desc({{"value", Num(1)}})), JS_ATTR_ALL);
    map->AddValue("b", L(Num(2)), JS_ATTR_ALL);
    Static("defineProperties", {Obj(o), Obj(map)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    EXPECT_EQ(Own(o, "a").Kind(), VALUE_UNSET);
    EXPECT_EQ(Own(o, "b").Kind(), VALUE_UNSET);

    // The second definition is rejected: the first stays. The object is made
    // non-extensible after "a" exists, so only the new name "b" is refused.
    ZKObjectBase* target = JS_NewObject();
    target->AddReal("a", 0, JS_ATTR_ALL);
    target->m_Flags &= ~OBJECT_FLAG_EXTENSIBLE;
    ZKObjectBase* two = JS_NewObject();
    two->AddValue("a", L(Desc({{"value", Num(10)}, {"writable", RValue::Bool(true)}})), JS_ATTR_ALL);
    two->AddValue("b", L(Desc({{"value", Num(20)}})), JS_ATTR_ALL);
    Static("defineProperties", {Obj(target), Obj(two)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    EXPECT_EQ(Own(target, "a").val, 10);
    EXPECT_EQ(Own(target, "b").Kind(), VALUE_UNSET);

    // Maps that are not objects (15.2.3.7-2-1 …): TypeError, after a console
    // line for numbers and strings and a runtime error for a bool.
    const struct {
        RValue map;
        const char* console;
        bool runtimeError;
    } bad[] = {
        {Str("abc"), "should be converting this to a String but they don't exist yet", false},
        {Num(1), "should be converting this to a Boolean or Number but they don't exist yet", false},
        {RValue::Bool(true), "", true},
        {Undefined(), "", false},
        {Null(), "", false},
    };
    auto& debug = dynamic_cast<DummyConsole&>(DebugConsole);  // off by default
    debug.Enable(true);
    for (const auto& c : bad) {
        RuntimeError_ClearRecorded();
        const std::string printed = Logged([&] { Static("defineProperties", {Obj(JS_NewObject()), c.map}); });
        EXPECT_EQ(Thrown(), "TypeError: NoMessage");
        EXPECT_NE(printed.find(c.console), std::string::npos) << printed;
        EXPECT_EQ(Errors().find("unhandled type for F_JS_ToObject") != std::string::npos, c.runtimeError)
            << c.console;
    }
    debug.Enable(false);
    const RValue ok = Static("defineProperties", {Obj(o), Obj(JS_NewObject())});
    EXPECT_EQ(ok.pObj, o);
}

TEST_F(ObjectLibraryTest, SealFreezeAndExtensibility) {
    ZKObjectBase* o = JS_NewObject();
    o->AddReal("quiet", 1, JS_ATTR_WRITABLE | JS_ATTR_CONFIGURABLE);  // not enumerable
    EXPECT_TRUE(B(Static("isExtensible", {Obj(o)})));                   // 15.2.3.13-2-1 style
    EXPECT_FALSE(B(Static("isFrozen", {Obj(o)})));
    EXPECT_EQ(Static("preventExtensions", {Obj(o)}).pObj, o);
    EXPECT_FALSE(B(Static("isExtensible", {Obj(o)})));
    // Edge table: the non-enumerable property is not inspected.
    EXPECT_TRUE(B(Static("isFrozen", {Obj(o)})));
    EXPECT_TRUE(B(Static("isSealed", {Obj(o)})));
    Static("freeze", {Obj(o)});
    EXPECT_EQ(Own(o, "quiet").flags, 0u);

    ZKObjectBase* s = JS_NewObject();
    s->AddReal("x", 1, JS_ATTR_ALL);
    EXPECT_FALSE(B(Static("isSealed", {Obj(s)})));
    Static("seal", {Obj(s)});                        // 15.2.3.8-2-1 style
    EXPECT_EQ(Own(s, "x").flags, JS_ATTR_ENUMERABLE | JS_ATTR_WRITABLE);
    EXPECT_TRUE(B(Static("isSealed", {Obj(s)})));     // 15.2.3.11-4-1 style
    EXPECT_FALSE(B(Static("isFrozen", {Obj(s)})));    // writable data: not frozen
    Static("freeze", {Obj(s)});                      // 15.2.3.9-2-1 style
    EXPECT_EQ(Own(s, "x").flags, JS_ATTR_ENUMERABLE);
    EXPECT_TRUE(B(Static("isFrozen", {Obj(s)})));
    EXPECT_EQ(JS_Put(s, L(Num(5)), "x", false), 0);  // the frozen value stays
    EXPECT_EQ(Own(s, "x").val, 1);

    // An accessor pair is no data value: its writable bit is not looked at.
    ZKObjectBase* pair = JS_NewObject();
    pair->AddObject("g", JS_CreateNativeAccessor(JS_ArrayLengthGetter, nullptr),
                    JS_ATTR_ENUMERABLE | JS_ATTR_WRITABLE);
    Static("preventExtensions", {Obj(pair)});
    EXPECT_TRUE(B(Static("isFrozen", {Obj(pair)})));

    // Freezing an Array reaches its elements.
    const RValue a = ArrayOf({Num(1), Num(2)});
    Static("freeze", {a});
    EXPECT_EQ(Own(a.pObj, "1").flags & JS_ATTR_WRITABLE, 0u);
    EXPECT_TRUE(B(Static("isFrozen", {a})));
    JS_Put(a.pObj, L(Num(9)), "1", false);
    EXPECT_EQ(Own(a.pObj, "1").val, 2);
}

TEST_F(ObjectLibraryTest, PrototypeMembers) {
    EXPECT_EQ(Text(Proto("toString", ArrayOf({}).pObj)), "[object Array]");  // 15.2.4.2-… style
    ZKObjectBase* re = JS_NewObject();
    re->m_ClassName = "RegExp";
    EXPECT_EQ(Text(Proto("toString", re)), "[object RegExp]");
    EXPECT_EQ(Text(Proto("toString", JS_NewObject())), "[object Object]");
    EXPECT_EQ(Text(Proto("toLocaleString", JS_NewObject())), "[object Object]");  // S15.2.4.3_A1
    ZKObjectBase* noText = JS_NewObject();
    noText->AddReal("toString", 1, JS_ATTR_ALL);
    Proto("toLocaleString", noText);
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    ZKObjectBase* self = JS_NewObject();
    EXPECT_EQ(Proto("valueOf", self).pObj, self);  // S15.2.4.4_A1_T1 style

    // Edge table: a property set to undefined is own but not enumerable.
    ZKObjectBase* o = JS_NewObject();
    o->AddValue("u", L(Undefined()), JS_ATTR_ALL);
    o->AddReal("n", 1, JS_ATTR_ALL);
    o->AddReal("h", 1, JS_ATTR_WRITABLE);
    EXPECT_TRUE(B(Proto("hasOwnProperty", o, {Str("u")})));           // 15.2.4.5-… style
    EXPECT_FALSE(B(Proto("propertyIsEnumerable", o, {Str("u")})));
    EXPECT_TRUE(B(Proto("propertyIsEnumerable", o, {Str("n")})));      // 15.2.4.7-… style
    EXPECT_FALSE(B(Proto("propertyIsEnumerable", o, {Str("h")})));
    EXPECT_FALSE(B(Proto("hasOwnProperty", o, {Str("toString")})));    // inherited only
    EXPECT_TRUE(B(Proto("hasOwnProperty", ArrayOf({Num(1)}).pObj, {Num(0)})));

    // isPrototypeOf: a bool, false for primitives (S15.2.4.6_A1 style).
    const RValue five = Proto("isPrototypeOf", JS_NewObject(), {Num(5)});
    EXPECT_EQ(five.Kind(), VALUE_BOOL);
    EXPECT_FALSE(B(five));
    EXPECT_TRUE(B(Proto("isPrototypeOf", JSRuntime.objectPrototype, {ArrayOf({})})));
    EXPECT_TRUE(B(Proto("isPrototypeOf", JSRuntime.arrayPrototype, {ArrayOf({})})));
    EXPECT_FALSE(B(Proto("isPrototypeOf", JSRuntime.arrayPrototype, {Obj(JS_NewObject())})));
    ZKObjectBase* alone = JS_NewObject();  // the walk starts at V's prototype
    EXPECT_FALSE(B(Proto("isPrototypeOf", alone, {Obj(alone)})));

    // toLocaleString with a "toString" of a kind the runtime does not know:
    // a runtime error, then the TypeError.
    ZKObjectBase* odd = JS_NewObject();
    RValue pointer = RValue::Unset();
    pointer.kind = VALUE_PTR;
    pointer.ptr = odd;
    odd->AddValue("toString", &pointer, JS_ATTR_ALL);
    RuntimeError_ClearRecorded();
    Proto("toLocaleString", odd);
    EXPECT_NE(Errors().find("unhandled type for JS_IsCallable 3"), std::string::npos) << Errors();
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
}

TEST_F(ObjectLibraryTest, ObjectCalledAndConstructed) {
    CScriptRef* object = static_cast<CScriptRef*>(GlobalObject("Object"));
    const struct {
        std::initializer_list<RValue> args;
        const char* cls;
        const char* source;
    } cases[] = {
        {{}, "Object", "S15.2.1.1_A1_T1: no argument"},
        {{Null()}, "Object", "S15.2.1.1_A1_T2"},
        {{Undefined()}, "Object", "S15.2.1.1_A1_T3"},
        {{Num(1)}, "Number", "S15.2.1.1_A2_T5"},
        {{Str("s")}, "String", "S15.2.1.1_A2_T3"},
        {{RValue::Bool(true)}, "Boolean", "S15.2.1.1_A2_T2"},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args(c.args);
        const RValue called = Call(Obj(object), nullptr, c.args);
        RValue constructed;
        JS_ConstructHook(object)(constructed, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (const RValue* r : {&called, static_cast<const RValue*>(&constructed)}) {
            ASSERT_EQ(r->Kind(), VALUE_OBJECT) << c.source;
            EXPECT_STREQ(r->pObj->m_ClassName, c.cls) << c.source;
        }
    }
    ZKObjectBase* same = JS_NewObject();
    EXPECT_EQ(Call(Obj(object), nullptr, {Obj(same)}).pObj, same);  // S15.2.1.1_A2_T1
    RValue constructed;
    RValue arg = Obj(same);
    JS_ConstructHook(object)(constructed, nullptr, nullptr, 1, &arg);  // S15.2.2.1_A2_T1
    EXPECT_EQ(constructed.pObj, same);
}

// Called, Object converts only the kinds its own conversion knows: a 64-bit
// integer is a runtime error that leaves the result undefined and throws
// nothing; constructed, the same value becomes a Number wrapper.
TEST_F(ObjectLibraryTest, ObjectCalledWithA64BitIntegerIsARuntimeErrorNotAWrapper) {
    CScriptRef* object = static_cast<CScriptRef*>(GlobalObject("Object"));
    const RValue called = Call(Obj(object), nullptr, {RValue::Int64(7)});
    EXPECT_TRUE(Raised("Calling ToObject on an unhandled type 10"));
    EXPECT_FALSE(Threw());
    EXPECT_EQ(called.Kind(), VALUE_UNDEFINED);

    RValue arg = RValue::Int64(7);
    RValue constructed;
    JS_ConstructHook(object)(constructed, nullptr, nullptr, 1, &arg);
    EXPECT_FALSE(Raised("Calling ToObject"));
    ASSERT_EQ(constructed.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(constructed.pObj->m_ClassName, "Number");
    EXPECT_EQ(NumberIn(CallMember(JSRuntime.numberPrototype, "valueOf", constructed.pObj)), 7);
}

}  // namespace
