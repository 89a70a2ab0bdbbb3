// For-in loops through the operator built-ins: which keys come out, in which
// order, and what is skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_for_in.h"
#include "engine/objrt/js_wrappers.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

class ForInTest : public ObjrtTest {
protected:
    // Every key a loop over the value reports, joined by commas.
    static std::string Keys(const RValue& value) {
        RValue argument = value;
        RValue iterator;
        JS_OpForInIterator(iterator, nullptr, nullptr, 1, &argument);
        if (iterator.Kind() == VALUE_UNDEFINED) return "<no loop>";
        std::string keys;
        for (int guard = 0; guard < 1000; ++guard) {
            RValue key;
            JS_OpForInIteratorGetNext(key, nullptr, nullptr, 1, &iterator);
            if (key.Kind() != VALUE_STRING) break;
            keys.append(keys.empty() ? "" : ",").append(Text(key));
        }
        JS_OpForInIteratorDelete(iterator, nullptr, nullptr, 1, &iterator);
        return keys;
    }
};

TEST_F(ForInTest, OwnEnumerableKeysThenUnshadowedInheritedOnes) {
    ZKObjectBase* proto = JS_NewObject();
    proto->AddReal("inherited", 1, 7);
    proto->AddReal("shadowed", 1, 7);
    ZKObjectBase* o = JS_NewObject();
    o->m_Prototype = proto;
    o->AddReal("a", 1, 7);
    o->AddReal("hidden", 1, 6);    // ES5 12.6.4-1 style: not enumerable, not reported
    o->AddReal("shadowed", 2, 6);  // another value closer: the inherited one is not reported
    o->AddReal("[[PrimitiveValue]]", 3, 7);
    EXPECT_EQ(Keys(Obj(o)), "a,inherited");
}

TEST_F(ForInTest, ADeeperInheritedKeyIsComparedWithTheLoopsOwnObject) {
    ZKObjectBase* far = JS_NewObject();
    far->AddReal("k", 1, 7);
    ZKObjectBase* near = JS_NewObject();
    near->m_Prototype = far;
    ZKObjectBase* o = JS_NewObject();
    o->m_Prototype = near;
    o->AddReal("k", 3, 6);  // hidden, and shadows the far one
    EXPECT_EQ(Keys(Obj(o)), "");
    EXPECT_EQ(Keys(Obj(near)), "k");
}

TEST_F(ForInTest, ArrayLiteralsReportTheirIndicesAfterNamedProperties) {
    std::vector<RValue> items{Str("x"), Str("y")};
    RValue a;
    JS_NewArrayLiteral(a, nullptr, nullptr, 2, items.data());
    a.pObj->AddReal("named", 1, 7);
    EXPECT_EQ(Keys(a), "named,0,1");
}

TEST_F(ForInTest, NullRunsNoLoopAndANumberHasNoKeys) {
    EXPECT_EQ(Keys(Null()), "<no loop>");  // ES5 12.6.4_A3 style
    EXPECT_EQ(Keys(RValue()), "<no loop>");
    EXPECT_EQ(Keys(RValue::Real(3)), "");  // the wrapper's primitive is internal
    // A kind no object can be made of: reported, then the loop's TypeError.
    RValue pointer;
    pointer.kind = VALUE_PTR;
    EXPECT_EQ(Keys(pointer), "<no loop>");
    EXPECT_NE(Errors().find("unhandled type (3) for F_JS_ToObject"), std::string::npos) << Errors();
    EXPECT_EQ(PendingName(), "TypeError");
    EXPECT_EQ(PendingMessage(), "Cannot convert argument of for-in loop to an object");
}

TEST_F(ForInTest, AStringReportsTheIndexOfEachUtf16Unit) {
    EXPECT_EQ(Keys(Str("ab")), "0,1");  // its primitive is internal, its "length" not enumerable
    EXPECT_EQ(Keys(Str("\xF0\x9F\x98\x80")), "0,1");  // one character, two units
    EXPECT_EQ(Keys(Str("")), "");
    // An index the wrapper keeps a property of its own for comes out once.
    const RValue text = Str("xyz");
    ZKObjectBase* wrapper = JS_NewStringWrapper(&text);
    wrapper->AddReal("1", 5, 7);
    EXPECT_EQ(Keys(Obj(wrapper)), "1,0,2");
}

TEST_F(ForInTest, AMisplacedIteratorIsARuntimeError) {
    RValue notIterator = RValue::Real(1);
    RValue key;
    JS_OpForInIteratorGetNext(key, nullptr, nullptr, 1, &notIterator);
    EXPECT_TRUE(Raised("For-in loop stack inbalance"));
    // Ending a loop that never started (over null) is no error.
    RuntimeError_ClearRecorded();
    RValue none;
    JS_OpForInIteratorDelete(key, nullptr, nullptr, 1, &none);
    EXPECT_EQ(Errors(), "");
}

TEST_F(ForInTest, AnIteratorEndedTwiceIsFreedOnceAndThenRefused) {
    ZKObjectBase* o = JS_NewObject();
    o->AddReal("a", 1, 7);
    RValue argument = Obj(o);
    RValue iterator;
    JS_OpForInIterator(iterator, nullptr, nullptr, 1, &argument);
    RValue copy = iterator;  // bytecode can duplicate the value
    JS_OpForInIteratorDelete(iterator, nullptr, nullptr, 1, &iterator);
    JS_OpForInIteratorDelete(copy, nullptr, nullptr, 1, &copy);  // not freed again
    RValue stale = iterator;
    stale.kind = VALUE_ITERATOR;
    stale.ptr = copy.ptr ? copy.ptr : reinterpret_cast<void*>(0x1000);  // a pointer no loop holds
    RValue key;
    JS_OpForInIteratorGetNext(key, nullptr, nullptr, 1, &stale);
    EXPECT_TRUE(Raised("For-in loop stack inbalance"));
    // A loop never ended goes with the runtime's state.
    RValue abandoned;
    JS_OpForInIterator(abandoned, nullptr, nullptr, 1, &argument);
    JS_ResetRuntime();
    JS_OpForInIteratorGetNext(key, nullptr, nullptr, 1, &abandoned);
    EXPECT_TRUE(Raised("For-in loop stack inbalance"));
}

}  // namespace
