// Calls of native functions: this, bound this, construction and values
// that cannot be called.
#include <gtest/gtest.h>

#include "tests/objrt/objrt_fixture.h"

namespace {

ZKObjectBase* g_self = nullptr;
ZKObjectBase* g_other = nullptr;
int g_argc = -1;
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
        g_self = g_other = nullptr;
        g_argc = -1;
    }
};

TEST_F(CallsTest, NativesGetTheReceiverAsSelfAndOther) {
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
    CScriptRef* f = JS_CreateFunctionObject();
    *JS_PrototypeSlot(f) = RValue::Real(7);
    RValue made;
    JS_ConstructScriptFunction(made, reinterpret_cast<CInstance*>(static_cast<ZKObjectBase*>(f)),
                               nullptr, 0, nullptr);
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_EQ(made.pObj->m_Prototype, nullptr);  // not Object.prototype

    ZKObjectBase* proto = JS_NewObject();
    JS_SetObjectValue(JS_PrototypeSlot(f), proto);
    JS_ConstructScriptFunction(made, reinterpret_cast<CInstance*>(static_cast<ZKObjectBase*>(f)),
                               nullptr, 0, nullptr);
    EXPECT_EQ(made.pObj->m_Prototype, proto);
    JS_ConstructPlainObject(made, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(made.pObj->m_Prototype, JSRuntime.objectPrototype);
    EXPECT_STREQ(made.pObj->m_ClassName, "Object");
}

}  // namespace
