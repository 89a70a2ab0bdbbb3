// The object model: define, delete and lookups along the prototype chain,
// accessor pairs and descriptor values.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/objrt/js_descriptor.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

class ObjectModelTest : public ObjrtTest {};

TEST_F(ObjectModelTest, DefiningOnAbsentNamesAndOnNonExtensibleObjects) {
    ZKObjectBase* o = JS_NewObject();
    EXPECT_EQ(JS_DefineOwnProperty(o, "a", L(WithFlags(RValue::Real(1), 5)), false), 1);
    const RValue a = Own(o, "a");
    EXPECT_EQ(a.val, 1);
    EXPECT_EQ(a.flags, 5u);

    o->m_Flags &= ~OBJECT_FLAG_EXTENSIBLE;
    // ES5 15.2.3.6-4-1: an absent name on a non-extensible object is rejected.
    EXPECT_EQ(JS_DefineOwnProperty(o, "b", L(RValue::Real(2)), false), 0);
    EXPECT_EQ(JS_DefineOwnProperty(o, "b", L(RValue::Real(2)), true), 2);
    EXPECT_EQ(Own(o, "b").Kind(), VALUE_UNSET);
}

TEST_F(ObjectModelTest, RedefiningFollowsTheAttributeRules) {
    ZKObjectBase* o = JS_NewObject();
    JS_DefineOwnProperty(o, "fixed", L(WithFlags(RValue::Real(1), 0)), false);
    // ES5 15.2.3.6-4-10 style: the same value and attributes again is accepted.
    EXPECT_EQ(JS_DefineOwnProperty(o, "fixed", L(WithFlags(RValue::Real(1), 0)), true), 1);
    // ES5 15.2.3.6-4-22: another value on a non-writable, non-configurable one.
    EXPECT_EQ(JS_DefineOwnProperty(o, "fixed", L(WithFlags(RValue::Real(2), 0)), true), 2);
    // ES5 15.2.3.6-4-8: making it configurable again.
    EXPECT_EQ(JS_DefineOwnProperty(o, "fixed", L(WithFlags(RValue::Real(1), 2)), false), 0);
    // ES5 15.2.3.6-4-9: making it enumerable.
    EXPECT_EQ(JS_DefineOwnProperty(o, "fixed", L(WithFlags(RValue::Real(1), 1)), false), 0);
    // ES5 15.2.3.6-4-11 style: making it writable again, same value.
    EXPECT_EQ(JS_DefineOwnProperty(o, "fixed", L(WithFlags(RValue::Real(1), 4)), true), 2);
    EXPECT_EQ(Own(o, "fixed").val, 1);
    EXPECT_EQ(Own(o, "fixed").flags, 0u);

    // Writable but not configurable: the value may change, attributes too
    // within the rules.
    JS_DefineOwnProperty(o, "w", L(WithFlags(RValue::Real(1), 4)), false);
    EXPECT_EQ(JS_DefineOwnProperty(o, "w", L(WithFlags(Str("x"), 4)), false), 1);
    EXPECT_EQ(Text(Own(o, "w")), "x");

    // A property whose value is undefined is redefined freely, whatever its
    // attributes.
    JS_DefineOwnProperty(o, "u", L(WithFlags(Undefined(), 0)), false);
    EXPECT_EQ(JS_DefineOwnProperty(o, "u", L(WithFlags(RValue::Real(9), 7)), false), 1);
    EXPECT_EQ(Own(o, "u").val, 9);
    EXPECT_EQ(Own(o, "u").flags, 7u);

    // An accessor over a configurable data property takes the pair's
    // attributes as given.
    JS_DefineOwnProperty(o, "acc", L(WithFlags(RValue::Real(1), 6)), false);
    RValue pair = Obj(JS_NewAccessorPair(nullptr, nullptr));
    pair.flags = 3;
    EXPECT_EQ(JS_DefineOwnProperty(o, "acc", &pair, false), 1);
    EXPECT_TRUE(JS_IsAccessorDescriptor(L(Own(o, "acc"))));
    EXPECT_EQ(Own(o, "acc").flags, 3u);
    // Data over a configurable accessor: enumerable and configurable only
    // where the accessor had them.
    JS_DefineOwnProperty(o, "acc2", &pair, false);
    pair.flags = 2;
    JS_DefineOwnProperty(o, "acc3", &pair, false);
    EXPECT_EQ(JS_DefineOwnProperty(o, "acc3", L(WithFlags(RValue::Real(1), 7)), false), 1);
    EXPECT_EQ(Own(o, "acc3").flags, 6u);
    // A non-configurable accessor cannot become data.
    pair.flags = 0;
    JS_DefineOwnProperty(o, "acc4", &pair, false);
    EXPECT_EQ(JS_DefineOwnProperty(o, "acc4", L(WithFlags(RValue::Real(1), 0)), false), 0);
}

TEST_F(ObjectModelTest, DeleteAnswersAndTheStrictTypeError) {
    ZKObjectBase* o = JS_NewObject();
    o->AddReal("gone", 1, 7);
    o->AddReal("kept", 1, 5);
    EXPECT_TRUE(JS_DeleteProperty(o, "gone", false));  // ES5 11.4.1-4.a-1
    EXPECT_EQ(Own(o, "gone").Kind(), VALUE_UNSET);
    EXPECT_TRUE(JS_DeleteProperty(o, "never-named", false));  // ES5 11.4.1-4.a-2
    EXPECT_FALSE(JS_DeleteProperty(o, "kept", false));        // ES5 11.4.1-4.a-3
    EXPECT_FALSE(JSRuntime.exceptionRaised);
    EXPECT_FALSE(JS_DeleteProperty(o, "kept", true));  // ES5 11.4.1-4.a-3-s
    EXPECT_TRUE(JSRuntime.exceptionRaised);
    EXPECT_EQ(PendingName(), "TypeError");
    EXPECT_EQ(PendingMessage(), "Trying to delete a non-configurable variable in a strict mode script.");
    EXPECT_TRUE(Raised("Unable to find a handler for exception"));
    EXPECT_EQ(Own(o, "kept").val, 1);
}

TEST_F(ObjectModelTest, LookupsWalkThePrototypeChainAndLeaveAccessorsUncalled) {
    ZKObjectBase* base = JSRuntime.objectPrototype;
    base->AddReal("inherited", 3, 7);
    ZKObjectBase* o = JS_NewObject();
    RValue v;
    JS_GetProperty(o, &v, "inherited");
    EXPECT_EQ(v.val, 3);
    EXPECT_TRUE(JS_HasProperty(o, "inherited"));
    EXPECT_FALSE(JS_HasProperty(o, "nothing"));
    o->AddObject("acc", JS_NewAccessorPair(nullptr, nullptr), 7);
    JS_GetProperty(o, &v, "acc");
    EXPECT_TRUE(JS_IsAccessorDescriptor(&v));
    v.SetCleared();
    // An object without hooks of its own is served by the nearest hook on
    // its chain, applied to the object itself.
    static ZKObjectBase* s_askedOf;
    ZKObjectBase* withHook = JS_NewObject();
    withHook->m_GetOwnPropertyHook = reinterpret_cast<void*>(+[](ZKObjectBase* object, RValue* out, const char*) {
        s_askedOf = object;
        *out = RValue::Real(42);
    });
    ZKObjectBase* bare = JS_NewObject();
    bare->m_GetOwnPropertyHook = nullptr;
    bare->m_Prototype = withHook;
    JS_GetOwnPropertyViaHook(bare, &v, "anything");
    EXPECT_EQ(v.Kind(), VALUE_REAL);
    EXPECT_EQ(v.val, 42);
    EXPECT_EQ(s_askedOf, bare);
    v.SetCleared();
}

TEST_F(ObjectModelTest, LookingUpUnknownNamesDoesNotGrowTheNameTable) {
    ZKObjectBase* o = JS_NewObject();
    o->AddReal("known", 1, 7);
    const int32_t before = Variable_InstanceNameCount();
    char name[32];
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(name, sizeof name, "absent%d", i);
        EXPECT_FALSE(JS_HasProperty(o, name));
    }
    EXPECT_EQ(Variable_InstanceNameCount(), before);
}

TEST_F(ObjectModelTest, SameValueAndInstanceTests) {
    EXPECT_TRUE(JS_SameValue(L(Str("a")), L(Str("a"))));
    EXPECT_FALSE(JS_SameValue(L(RValue::Real(1)), L(RValue::Int32(1))));  // kinds differ
    EXPECT_TRUE(JS_SameValue(L(Null()), L(Null())));

    CScriptRef* f = JS_CreateNativeFunction(nullptr, 0, true);
    ZKObjectBase* proto = JS_NewObject();
    JS_SetObjectValue(JS_PrototypeSlot(f), proto);
    ZKObjectBase* instance = JS_NewObject();
    instance->m_Prototype = proto;
    EXPECT_EQ(JS_DefaultHasInstance(f, L(Obj(instance))), 1);
    EXPECT_EQ(JS_DefaultHasInstance(f, L(Obj(JS_NewObject()))), 0);
    EXPECT_EQ(JS_DefaultHasInstance(f, L(RValue::Real(1))), 0);
    *JS_PrototypeSlot(f) = RValue::Real(5);  // a prototype that is a number
    EXPECT_EQ(JS_DefaultHasInstance(f, L(Obj(instance))), 2);
}

}  // namespace

namespace {

class DescriptorTest : public ObjectModelTest {};

TEST_F(DescriptorTest, DescriptorObjectsBecomeValuesWithAttributeBits) {
    ZKObjectBase* d = JS_NewObject();
    d->AddReal("value", 4, 7);
    d->AddBool("writable", true, 7);
    d->AddString("enumerable", "yes", 7);  // any true value
    RValue out;
    ASSERT_EQ(JS_ToPropertyDescriptor(&out, L(Obj(d))), JS_OK);
    EXPECT_EQ(out.val, 4);
    EXPECT_EQ(out.flags, 5u);  // writable and enumerable, not configurable

    // ES5 15.2.3.6-3-2xx style: "value" with "get" is refused.
    d->AddObject("get", JS_CreateNativeFunction(nullptr, 0, false), 7);
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, L(Obj(d))), JS_FAILED);
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, L(RValue::Real(1))), JS_FAILED);

    // "get": undefined alone gives a pair with a null getter.
    ZKObjectBase* g = JS_NewObject();
    RValue undefined;
    g->AddValue("get", &undefined, 7);
    ASSERT_EQ(JS_ToPropertyDescriptor(&out, L(Obj(g))), JS_OK);
    ASSERT_TRUE(JS_IsAccessorDescriptor(&out));
    EXPECT_EQ(JS_AccessorHalf(&out, JS_KEY_GETTER)->pObj, nullptr);
    EXPECT_EQ(out.flags, 0u);  // no attributes are added by default
    g->AddReal("set", 3, 7);  // neither function nor undefined
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, L(Obj(g))), JS_FAILED);
}

TEST_F(DescriptorTest, PropertyValuesBecomeDescriptorObjects) {
    RValue d;
    JS_FromPropertyDescriptor(&d, L(WithFlags(RValue::Real(8), 4)));
    ASSERT_EQ(d.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Own(d.pObj, "value").val, 8);
    EXPECT_EQ(Own(d.pObj, "writable").val, 1.0);
    EXPECT_EQ(Own(d.pObj, "enumerable").val, 0.0);
    JS_FromPropertyDescriptor(&d, L(WithFlags(RValue::Real(8), 3)));
    EXPECT_EQ(Own(d.pObj, "writable").val, 0.0);
    EXPECT_EQ(Own(d.pObj, "enumerable").val, 1.0);
    EXPECT_EQ(Own(d.pObj, "configurable").val, 1.0);
    CScriptRef* getter = JS_CreateNativeFunction(nullptr, 0, false);
    RValue pair = Obj(JS_NewAccessorPair(getter, nullptr));
    pair.flags = 2;
    JS_FromPropertyDescriptor(&d, &pair);
    EXPECT_EQ(Own(d.pObj, "get").pObj, getter);
    EXPECT_EQ(Own(d.pObj, "configurable").val, 1.0);
    JS_FromPropertyDescriptor(&d, L(RValue::Unset()));
    EXPECT_EQ(d.Kind(), VALUE_UNDEFINED);
}

}  // namespace
