// Arrays: the element store rules, index names, the length accessor and the
// constructor, with lengths far beyond any memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_for_in.h"
#include "engine/objrt/js_member_access.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_property.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/gc_collector.h"
#include "engine/script/global_object.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

class ArrayTest : public ObjrtTest {
protected:
    // A new Array of the given elements (a literal, attributes 7).
    static RValue Literal(std::initializer_list<RValue> items) {
        std::vector<RValue> args(items);
        RValue a;
        JS_NewArrayLiteral(a, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return a;
    }
    static double Length(const RValue& a) {
        RValue v;
        EXPECT_EQ(JS_Get(a.pObj, &v, "length"), JS_OK);
        return v.val;
    }
    static void SetLength(const RValue& a, double n) {
        EXPECT_EQ(JS_Put(a.pObj, L(RValue::Real(n)), "length", true), JS_OK);
    }
    static RValue At(const RValue& a, const char* name) {
        RValue v;
        JS_Get(a.pObj, &v, name);
        return v;
    }
    static RValue Construct(std::initializer_list<RValue> items) {
        std::vector<RValue> args(items);
        RValue a;
        JS_ArrayConstructor(a, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return a;
    }
};

TEST_F(ArrayTest, IndexNamesWriteElementsAndGrowTheLength) {
    RValue a = Literal({Str("a"), Str("b")});
    EXPECT_EQ(Length(a), 2);
    // ES5 15.4.5.1-5-2 style: writing "5" on length 2 makes length 6, holes
    // at 2 ... 4 reading undefined.
    JS_Put(a.pObj, L(RValue::Real(9)), "5", true);
    EXPECT_EQ(Length(a), 6);
    EXPECT_EQ(At(a, "5").val, 9);
    EXPECT_EQ(At(a, "3").Kind(), VALUE_UNDEFINED);
    // "007" is element 7 (every digit name is an index, leading zeros too).
    JS_Put(a.pObj, L(RValue::Real(7)), "007", true);
    EXPECT_EQ(Length(a), 8);
    EXPECT_EQ(At(a, "7").val, 7);
    // The empty name is element 0.
    JS_Put(a.pObj, L(Str("first")), "", true);
    EXPECT_EQ(Text(At(a, "0")), "first");
    // Past the length a digit name reads undefined even when Array.prototype
    // has a property of that name.
    JSRuntime.arrayPrototype->AddReal("20", 1, 7);
    EXPECT_EQ(At(a, "20").Kind(), VALUE_UNDEFINED);
    // A digit name past 2^32 - 2 is an ordinary property.
    JS_Put(a.pObj, L(RValue::Real(1)), "4294967295", true);
    EXPECT_EQ(Length(a), 8);
}

TEST_F(ArrayTest, ElementsWrittenByIndexAreNotEnumerable) {
    RValue a = Literal({RValue::Real(1)});
    JS_Put(a.pObj, L(RValue::Real(2)), "1", true);
    RValue own;
    JS_GetOwnPropertyViaHook(a.pObj, &own, "0");
    EXPECT_EQ(own.flags, 7u);  // literal element
    JS_GetOwnPropertyViaHook(a.pObj, &own, "1");
    EXPECT_EQ(own.flags, 6u);  // written element: configurable and writable only
}

TEST_F(ArrayTest, TheLengthSetterCutsAndGrows) {
    RValue a = Literal({Str("w"), Str("x"), Str("y"), Str("z")});
    RValue kept = At(a, "3");  // our own reference to the text of element 3
    const int32_t before = kept.pString->m_RefCount;
    SetLength(a, 2);  // ES5 15.4.5.1-3.d-3 style
    EXPECT_EQ(Length(a), 2);
    EXPECT_EQ(kept.pString->m_RefCount, before - 1);  // the cut element let go of it
    EXPECT_EQ(At(a, "3").Kind(), VALUE_UNDEFINED);
    SetLength(a, 10);  // longer again: elements 2 ... 9 read undefined
    EXPECT_EQ(Length(a), 10);
    for (const char* name : {"2", "5", "9"}) {
        RValue own;
        JS_GetOwnPropertyViaHook(a.pObj, &own, name);
        EXPECT_EQ(own.Kind(), VALUE_UNDEFINED) << name;
    }
    EXPECT_EQ(Text(At(a, "1")), "x");
}

TEST_F(ArrayTest, TheLengthAccessorSurvivesCollectionsWithNoArrayLeft) {
    {
        RValue a = Literal({Str("gone")});
        EXPECT_EQ(Length(a), 1);
        RValue own;
        JS_GetOwnPropertyViaHook(a.pObj, &own, "length");
        EXPECT_TRUE(JS_IsAccessorDescriptor(&own));
        EXPECT_EQ(own.flags, 6u);
        own.SetCleared();
    }
    // Nothing refers to any Array now: the collection releases them all,
    // and the Arrays made afterwards still read and cut their lengths.
    GC_Collect(nullptr);
    GC_Collect(nullptr);
    RValue b = Literal({Str("x"), Str("y"), Str("z")});
    EXPECT_EQ(Length(b), 3);
    SetLength(b, 1);
    EXPECT_EQ(Length(b), 1);
    RValue own;
    JS_GetOwnPropertyViaHook(b.pObj, &own, "length");
    EXPECT_TRUE(JS_IsAccessorDescriptor(&own));
    EXPECT_EQ(own.flags, 6u);
    own.SetCleared();
}

TEST_F(ArrayTest, DeleteMakesAnElementUndefinedAndKeepsTheLength) {
    RValue a = Literal({Str("a"), Str("b"), Str("c")});
    EXPECT_FALSE(JS_DeleteProperty(a.pObj, "3", false));
    EXPECT_TRUE(JS_DeleteProperty(a.pObj, "0", false));
    RValue own;
    JS_GetOwnPropertyViaHook(a.pObj, &own, "0");
    EXPECT_EQ(own.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Length(a), 3);
}

TEST_F(ArrayTest, TheConstructor) {
    RValue empty = Construct({});
    EXPECT_EQ(Length(empty), 0);
    RValue sized = Construct({RValue::Real(4)});  // ES5 15.4.2.2-1-1
    EXPECT_EQ(Length(sized), 4);
    RValue own;
    JS_GetOwnPropertyViaHook(sized.pObj, &own, "2");
    EXPECT_EQ(own.Kind(), VALUE_UNSET);  // absent, not undefined
    RValue one = Construct({Str("x")});
    EXPECT_EQ(Length(one), 1);
    EXPECT_EQ(Text(At(one, "0")), "x");
    RValue two = Construct({RValue::Real(4), RValue::Real(5)});
    EXPECT_EQ(Length(two), 2);
    EXPECT_EQ(At(two, "1").val, 5);
    for (const char* name : {"0", "1"}) {  // configurable and writable, not enumerable
        JS_GetOwnPropertyViaHook(two.pObj, &own, name);
        EXPECT_EQ(own.flags, 6u) << name;
    }
    own.SetCleared();
    // A whole-number length of another kind is taken as a length too.
    EXPECT_EQ(Length(Construct({RValue::Int32(3)})), 3);
    EXPECT_EQ(Length(Construct({RValue::Int64(5)})), 5);
    // ES5 15.4.2.2-2-1, -2-2, -2-3: negative, fractional and too large lengths.
    for (double bad : {-1.0, 1.5, 4294967296.0}) {
        RuntimeError_ClearRecorded();
        JSRuntime.exceptionRaised = false;
        Construct({RValue::Real(bad)});
        EXPECT_TRUE(JSRuntime.exceptionRaised) << bad;
        EXPECT_EQ(PendingName(), "RangeError") << bad;
    }
    for (const RValue& bad : {RValue::Int64(4294967296LL), RValue::Int32(-1)}) {
        RuntimeError_ClearRecorded();
        JSRuntime.exceptionRaised = false;
        Construct({bad});
        EXPECT_TRUE(JSRuntime.exceptionRaised) << bad.kind;
        EXPECT_EQ(PendingName(), "RangeError") << bad.kind;
    }
}

TEST_F(ArrayTest, HugeLengthsAndFarWritesAllocateOnlyWhatIsWritten) {
    const int64_t before = MemoryManager::BytesInUse();
    RValue a = Construct({RValue::Real(4294967295.0)});  // ES5 15.4.2.2-1-2
    EXPECT_EQ(Length(a), 4294967295.0);
    RValue b = Literal({RValue::Real(1)});
    SetLength(b, 2147483647.0);
    EXPECT_EQ(Length(b), 2147483647.0);
    JS_Put(b.pObj, L(RValue::Real(5)), "2147483646", true);
    EXPECT_EQ(At(b, "2147483646").val, 5);
    RValue c = Literal({});
    JS_Put(c.pObj, L(RValue::Real(8)), "2000000000", true);
    EXPECT_EQ(Length(c), 2000000001.0);
    EXPECT_EQ(At(c, "2000000000").val, 8);
    EXPECT_EQ(At(c, "1999999999").Kind(), VALUE_UNSET);
    EXPECT_LT(MemoryManager::BytesInUse() - before, int64_t{16} << 20);
    // A dense part growing over the far element takes it in.
    for (uint32_t i = 0; i < 3; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%u", i * 3000);
        JS_Put(c.pObj, L(RValue::Real(i)), name, true);
    }
    JS_Put(c.pObj, L(RValue::Real(4)), "6500", true);
    EXPECT_EQ(At(c, "6000").val, 2);
    EXPECT_EQ(At(c, "2000000000").val, 8);
}

// Writes each a little past the end: every one lies within reach of the
// dense part, but together they are a thousandth of the span they cover.
TEST_F(ArrayTest, WritesALittlePastTheEndStaySparse) {
    const int64_t before = MemoryManager::BytesInUse();
    RValue a = Literal({});
    char name[16];
    for (uint32_t i = 0; i < 3000; ++i) {
        std::snprintf(name, sizeof name, "%u", i * 1000);
        JS_Put(a.pObj, L(RValue::Real(i)), name, true);
    }
    EXPECT_EQ(Length(a), 2999001.0);
    EXPECT_EQ(At(a, "1234000").val, 1234);
    // 3,000 elements: nowhere near the 48 MB a dense part over them takes.
    EXPECT_LT(JS_StoreCapacity(JS_ElementStore(a.pObj)), 3000u * 4);
    EXPECT_LT(MemoryManager::BytesInUse() - before, int64_t{4} << 20);
    // Elements written one after another still go dense, taking in the
    // sparse ones they pass.
    RValue b = Literal({});
    JS_Put(b.pObj, L(RValue::Real(-1)), "150000", true);
    for (uint32_t i = 0; i < 200000; ++i) {
        if (i == 150000) continue;
        std::snprintf(name, sizeof name, "%u", i);
        JS_Put(b.pObj, L(RValue::Real(i)), name, true);
    }
    EXPECT_GE(JS_StoreCapacity(JS_ElementStore(b.pObj)), 200000u);
    EXPECT_LT(JS_StoreCapacity(JS_ElementStore(b.pObj)), 400000u);
    EXPECT_EQ(At(b, "150000").val, -1);
    EXPECT_EQ(At(b, "199999").val, 199999);
}

// Every index up to 2^32 - 2 is an element, however far past the dense
// part: it reads back by name and by number, grows the length, is listed
// after the named properties, and goes with a cut of the length. Past it a
// digit name is an ordinary property that reads back too.
TEST_F(ArrayTest, IndicesAboveTwoToTheThirtyOneAreElements) {
    RValue a = Literal({Str("first")});
    JS_Put(a.pObj, L(RValue::Real(1)), "3000000000", true);
    JS_Put(a.pObj, L(RValue::Real(2)), "2147483648", true);
    EXPECT_EQ(Length(a), 3000000001.0);
    EXPECT_EQ(At(a, "3000000000").val, 1);
    EXPECT_EQ(At(a, "2147483648").val, 2);
    EXPECT_EQ(At(a, "2999999999").Kind(), VALUE_UNSET);  // a hole
    RValue byNumber;
    EXPECT_EQ(JS_MemberGet(&a, L(RValue::Real(3000000000.0)), &byNumber), JS_OK);
    EXPECT_EQ(byNumber.val, 1);
    EXPECT_EQ(JS_MemberGet(&a, L(RValue::Int64(2147483648)), &byNumber), JS_OK);
    EXPECT_EQ(byNumber.val, 2);

    // Listed in index order after the named properties and the dense part,
    // whose records past the old end were made undefined (written elements
    // are not enumerable: the walk takes every key).
    ForInIterator* loop = ForInIterator_New(a.pObj, 0, false, false);
    std::string keys;
    for (std::string key; ForInIterator_Next(loop, &key);) keys += key + ",";
    ForInIterator_Free(loop);
    EXPECT_EQ(keys, "length,0,1,2,3,4,5,6,7,2147483648,3000000000,");

    // The last index makes the largest length.
    JS_Put(a.pObj, L(RValue::Real(3)), "4294967294", true);
    EXPECT_EQ(Length(a), 4294967295.0);
    EXPECT_EQ(At(a, "4294967294").val, 3);

    // Past it, a digit name and a number name an ordinary property.
    JS_Put(a.pObj, L(RValue::Real(4)), "4294967295", true);
    EXPECT_EQ(Length(a), 4294967295.0);
    EXPECT_EQ(At(a, "4294967295").val, 4);
    EXPECT_EQ(JS_MemberGet(&a, L(RValue::Real(4294967295.0)), &byNumber), JS_OK);
    EXPECT_EQ(byNumber.val, 4);
    EXPECT_EQ(JS_MemberPut(&a, L(RValue::Real(-1)), L(RValue::Real(5))), JS_OK);
    EXPECT_EQ(JS_MemberGet(&a, L(RValue::Int32(-1)), &byNumber), JS_OK);
    EXPECT_EQ(byNumber.val, 5);

    // A shorter length cuts the far elements with the rest.
    SetLength(a, 2500000000.0);
    EXPECT_EQ(At(a, "3000000000").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(At(a, "2147483648").val, 2);
    SetLength(a, 4294967295.0);  // what was cut does not come back
    EXPECT_EQ(At(a, "3000000000").Kind(), VALUE_UNSET);
    EXPECT_EQ(At(a, "4294967294").Kind(), VALUE_UNSET);
    SetLength(a, 1);
    EXPECT_EQ(At(a, "2147483648").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Text(At(a, "0")), "first");
}

}  // namespace

namespace {

class ArrayHolderTest : public ArrayTest {
protected:
    void TearDown() override {
        g_pGlobal = nullptr;
        ArrayTest::TearDown();
    }
};

}  // namespace

// An Array is two objects, itself and its element store; the holder its
// prototype slot names comes with the slot's first read, stays the same
// object, and lives as long as the Array does.
TEST_F(ArrayHolderTest, TheHolderComesWithTheFirstReadOfThePrototypeSlot) {
    g_pGlobal = JS_NewObject();
    Literal({});  // the length accessor every Array shares is made once
    GC_Collect(nullptr);
    const int32_t live = ObjectSlotTable().liveCount;
    RValue a = Literal({Str("a")});
    EXPECT_EQ(ObjectSlotTable().liveCount, live + 2);
    g_pGlobal->AddValue("kept", &a, 0);
    GC_Collect(nullptr);
    EXPECT_EQ(ObjectSlotTable().liveCount, live + 2);

    ZKObjectBase* holder = JS_PrototypeSlotObject(a.pObj);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(ObjectSlotTable().liveCount, live + 3);
    EXPECT_EQ(holder->m_Prototype, JSRuntime.objectPrototype);
    RValue constructor;
    JS_GetOwnPropertyViaHook(holder, &constructor, "constructor");
    EXPECT_EQ(constructor.Kind(), VALUE_OBJECT);
    EXPECT_EQ(constructor.pObj, a.pObj);
    EXPECT_EQ(constructor.flags, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    constructor.SetCleared();
    // The slot's cell keeps the attributes it was made with.
    EXPECT_EQ(JS_PrototypeSlot(a.pObj)->flags, 0u);
    EXPECT_EQ(JS_PrototypeSlot(a.pObj)->pObj, holder);
    EXPECT_EQ(JS_PrototypeSlotObject(a.pObj), holder);

    GC_Collect(nullptr);
    EXPECT_EQ(ObjectSlotTable().liveCount, live + 3);
    EXPECT_EQ(JS_PrototypeSlotObject(a.pObj), holder);
    JS_GetOwnPropertyViaHook(holder, &constructor, "constructor");
    EXPECT_EQ(constructor.pObj, a.pObj);
    constructor.SetCleared();

    // Read first through the writable cell, the holder is the same kind.
    RValue b = Literal({});
    const RValue* cell = JS_PrototypeSlot(b.pObj);
    ASSERT_EQ(cell->Kind(), VALUE_OBJECT);
    ZKObjectBase* other = cell->pObj;
    EXPECT_NE(other, holder);
    EXPECT_EQ(JS_PrototypeSlotObject(b.pObj), other);
    // Other objects' slots are left as they are.
    ZKObjectBase* plain = JS_NewObject();
    EXPECT_EQ(JS_PrototypeSlotObject(plain), nullptr);
    EXPECT_EQ(JS_PrototypeSlot(plain)->Kind(), VALUE_UNSET);
}

// A name read on an Array that is no index goes up the chain as on any
// object; an index name reads the elements, and never the prototypes.
TEST_F(ArrayTest, NamesReadOnAnArrayFromItsChain) {
    RValue a = Literal({Str("zero")});
    a.pObj->AddString("own", "mine", JS_ATTR_ALL);
    JSRuntime.arrayPrototype->AddString("shared", "array", JS_ATTR_ALL);
    JSRuntime.objectPrototype->AddString("base", "object", JS_ATTR_ALL);
    JSRuntime.arrayPrototype->AddString("5", "inherited", JS_ATTR_ALL);
    JSRuntime.objectPrototype->AddString("0", "inherited", JS_ATTR_ALL);
    const struct {
        const char* name;
        const char* text;  // null: no such property
        uint32_t kind;
    } cases[] = {
        {"own", "mine", VALUE_STRING},         {"shared", "array", VALUE_STRING},
        {"base", "object", VALUE_STRING},      {"0", "zero", VALUE_STRING},
        {"5", nullptr, VALUE_UNDEFINED},       {"", "zero", VALUE_STRING},
        {"absent", nullptr, VALUE_UNSET},      {"4294967295", nullptr, VALUE_UNSET},
    };
    for (const auto& c : cases) {
        RValue found;
        JS_GetProperty(a.pObj, &found, c.name);
        EXPECT_EQ(found.Kind(), c.kind) << c.name;
        if (c.text) {
            EXPECT_EQ(Text(found), c.text) << c.name;
        }
        found.SetCleared();
    }
}
