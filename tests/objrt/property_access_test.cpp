// Reads that call getters, the write test and writes that call setters.
#include <gtest/gtest.h>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_property.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

ZKObjectBase* g_this = nullptr;
double g_set = 0;
void Getter(RValue& r, CInstance* self, CInstance*, int, RValue*) {
    g_this = reinterpret_cast<ZKObjectBase*>(self);
    r = RValue::Real(11);
}
void Setter(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    g_this = reinterpret_cast<ZKObjectBase*>(self);
    g_set = argc > 0 ? args[0].val : -1;
}

class PropertyAccessTest : public ObjrtTest {
protected:
    void SetUp() override {
        ObjrtTest::SetUp();
        g_this = nullptr;
        g_set = 0;
    }
    static RValue Read(ZKObjectBase* o, const char* name) {
        RValue v;
        EXPECT_EQ(JS_Get(o, &v, name), JS_OK);
        return v;
    }
};

TEST_F(PropertyAccessTest, ReadsCallGettersWithTheObjectReadAsThis) {
    ZKObjectBase* proto = JS_NewObject();
    proto->AddObject("both", JS_CreateNativeAccessor(Getter, Setter), 7);
    proto->AddObject("setOnly", JS_CreateNativeAccessor(nullptr, Setter), 7);
    ZKObjectBase* o = JS_NewObject();
    o->m_Prototype = proto;
    EXPECT_EQ(Read(o, "both").val, 11);  // ES5 8.12.3_A2 style: inherited getter
    EXPECT_EQ(g_this, o);
    EXPECT_EQ(Read(o, "setOnly").Kind(), VALUE_UNDEFINED);  // no getter: undefined, not the pair
    EXPECT_EQ(Read(o, "absent").Kind(), VALUE_UNSET);
}

// A read looks a name up once for the plain objects of the chain; an object
// further up that keeps its properties otherwise (a slot array) or answers
// through a hook of its own (an Array's elements) is still asked, also for a
// name no plain object can hold.
TEST_F(PropertyAccessTest, AReadUpTheChainReachesEveryKindOfObjectOnIt) {
    ZKObjectBase* o = JS_NewObject();
    ZKObjectBase* middle = JS_NewObject();
    ZKObjectBase* deep = JS_NewObject();
    deep->AddReal("deep", 9, 7);
    ZKObjectBase* slotted = ZKObjectBase::Alloc(4, VALUE_UNSET, true);
    JS_SetDefaultHooks(slotted);
    slotted->AddReal("slotted", 3, 7);
    RValue array;
    ZKObjectBase* store = JS_NewArray(&array, 1);
    JS_ArraySetElement(store, 0, L(RValue::Real(5)));
    o->m_Prototype = middle;
    middle->m_Prototype = deep;
    deep->m_Prototype = slotted;
    slotted->m_Prototype = array.pObj;
    EXPECT_EQ(Read(o, "deep").val, 9);
    EXPECT_EQ(Read(o, "slotted").val, 3);
    EXPECT_EQ(Read(o, "0").val, 5);
    EXPECT_EQ(Read(o, "absent").Kind(), VALUE_UNSET);
}

TEST_F(PropertyAccessTest, WritesThroughInheritedAccessorsAndTheWriteTest) {
    ZKObjectBase* proto = JS_NewObject();
    proto->AddObject("both", JS_CreateNativeAccessor(Getter, Setter), 7);
    proto->AddObject("getOnly", JS_CreateNativeAccessor(Getter, nullptr), 7);
    proto->AddReal("readOnly", 1, 1);
    ZKObjectBase* o = JS_NewObject();
    o->m_Prototype = proto;

    // ES5 8.12.5-3 style: the inherited setter runs on the object written to
    // and no own property appears.
    EXPECT_EQ(JS_Put(o, L(RValue::Real(5)), "both", true), JS_OK);
    EXPECT_EQ(g_set, 5);
    EXPECT_EQ(g_this, o);
    RValue own;
    JS_GetOwnPropertyViaHook(o, &own, "both");
    EXPECT_EQ(own.Kind(), VALUE_UNSET);

    // ES5 8.12.4-2: an inherited accessor without setter fails the test.
    EXPECT_FALSE(JS_CanPut(o, "getOnly"));
    EXPECT_EQ(JS_Put(o, L(RValue::Real(5)), "getOnly", false), 0);
    EXPECT_FALSE(JSRuntime.exceptionRaised);
    EXPECT_EQ(JS_Put(o, L(RValue::Real(5)), "getOnly", true), JS_FAILED);
    EXPECT_EQ(PendingMessage(), "NoMessage");
    RuntimeError_ClearRecorded();

    // ES5 8.12.4-5: an inherited read-only data property blocks the write.
    EXPECT_FALSE(JS_CanPut(o, "readOnly"));

    // A new own property gets attributes 7.
    EXPECT_EQ(JS_Put(o, L(RValue::Real(3)), "fresh", false), 1);
    JS_GetOwnPropertyViaHook(o, &own, "fresh");
    EXPECT_EQ(own.flags, 7u);
}

TEST_F(PropertyAccessTest, UndefinedValuedPropertiesAreWritableAndKeepTheirAttributes) {
    ZKObjectBase* o = JS_NewObject();
    RValue undefinedLocked;
    o->AddValue("u", &undefinedLocked, 1);
    o->AddReal("locked", 1, 1);
    EXPECT_FALSE(JS_CanPut(o, "locked"));
    EXPECT_TRUE(JS_CanPut(o, "u"));
    EXPECT_EQ(JS_Put(o, L(Str("v")), "u", true), 1);
    RValue own;
    JS_GetOwnPropertyViaHook(o, &own, "u");
    EXPECT_EQ(Text(own), "v");
    EXPECT_EQ(own.flags, 1u);
    own.SetCleared();

    o->m_Flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_FALSE(JS_CanPut(o, "brandNew"));
}

TEST_F(PropertyAccessTest, AWriteToAnOwnDataPropertyKeepsItsAttributesAndCountsItsReferences) {
    // Each writable attribute word, over a number, a string and an object.
    RValue text = Str("held");
    for (uint32_t attributes : {4u, 5u, 6u, 7u}) {
        ZKObjectBase* o = JS_NewObject();
        o->AddReal("n", 1, attributes);
        o->AddValue("s", &text, attributes);
        o->AddObject("o", JS_NewObject(), attributes);
        const int32_t before = text.pString->m_RefCount;
        EXPECT_EQ(JS_Put(o, L(RValue::Real(2)), "n", true), 1) << attributes;
        EXPECT_EQ(JS_Put(o, L(RValue::Real(3)), "s", true), 1) << attributes;
        EXPECT_EQ(text.pString->m_RefCount, before - 1) << attributes;  // the old string let go
        EXPECT_EQ(JS_Put(o, &text, "o", true), 1) << attributes;
        EXPECT_EQ(text.pString->m_RefCount, before) << attributes;  // the new one held
        for (const char* name : {"n", "s", "o"}) {
            RValue own;
            JS_GetOwnPropertyViaHook(o, &own, name);
            EXPECT_EQ(own.flags, attributes) << name;
            own.SetCleared();
        }
        EXPECT_EQ(Read(o, "n").val, 2);
        EXPECT_EQ(Read(o, "s").val, 3);
        EXPECT_EQ(Text(Read(o, "o")), "held");
    }
    // Read-only: refused, unchanged; with the throw flag a TypeError.
    ZKObjectBase* o = JS_NewObject();
    o->AddReal("fixed", 1, 3);
    EXPECT_EQ(JS_Put(o, L(RValue::Real(9)), "fixed", false), 0);
    EXPECT_EQ(JS_Put(o, L(RValue::Real(9)), "fixed", true), JS_FAILED);
    EXPECT_EQ(Read(o, "fixed").val, 1);
}

TEST_F(PropertyAccessTest, AGetterOnlyAccessorCalledAsSetterBecomesUndefined) {
    RValue pair = Obj(JS_NewAccessorPair(nullptr, nullptr));
    JS_AccessorHalf(&pair, JS_KEY_SETTER)->kind = VALUE_UNSET;  // never had a setter cell
    EXPECT_EQ(JS_CallSetter(JS_NewObject(), L(RValue::Real(1)), &pair), JS_OK);
    EXPECT_EQ(pair.Kind(), VALUE_UNDEFINED);
}

}  // namespace
