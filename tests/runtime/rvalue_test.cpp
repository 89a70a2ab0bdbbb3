#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "tests/common/error_recording.h"

namespace {

using ValueTest = RecordErrorsTest;

std::string TextOf(const RValue& v) {
    return v.Kind() == VALUE_STRING && v.pString ? v.pString->Text() : "<not a string>";
}

// A one-row array value with the given numbers.
RValue NumberArray(std::initializer_list<double> numbers) {
    RValue a;
    int i = 0;
    for (double n : numbers) {
        const RValue v = RValue::Real(n);
        SetValueAtIndex(&a, &v, i++);
    }
    return a;
}

TEST_F(ValueTest, CopyTakesPayloadByKind) {
    const RValue b = RValue::Bool(true);
    const RValue bc(b);
    EXPECT_EQ(bc.kind, VALUE_BOOL);
    EXPECT_EQ(bc.val, 1.0);

    RValue i = RValue::Int32(-5);
    i.v64 |= int64_t{0x7777} << 32;  // the upper four bytes are not part of an int32
    const RValue ic(i);
    EXPECT_EQ(ic.kind, VALUE_INT32);
    EXPECT_EQ(ic.v64, int64_t{static_cast<uint32_t>(-5)});

    RValue accessor;
    accessor.kind = VALUE_ACCESSOR;
    accessor.v64 = 0x1234;
    const RValue ac(accessor);
    EXPECT_EQ(ac.kind, VALUE_ACCESSOR);
    EXPECT_EQ(ac.v64, 0);
}

// Assigning a text makes a new string of its own copy, with flags 0; no
// text gives a string without text.
TEST_F(ValueTest, AssigningATextMakesANewString) {
    RValue v = RValue::Real(2);
    v.flags = 7;
    char text[] = "abc";
    v = text;
    text[0] = 'x';
    EXPECT_EQ(v.kind, VALUE_STRING);
    EXPECT_EQ(v.flags, 0u);
    EXPECT_EQ(TextOf(v), "abc");
    EXPECT_EQ(v.pString->m_RefCount, 1);
    EXPECT_EQ(v.pString->m_Length, 3);
    v = static_cast<const char*>(nullptr);
    ASSERT_EQ(v.kind, VALUE_STRING);
    ASSERT_NE(v.pString, nullptr);
    EXPECT_EQ(v.pString->m_Text, nullptr);
    EXPECT_EQ(v.pString->m_Length, 0);
}

TEST_F(ValueTest, SelfAssignmentKeepsTheReferenceCount) {
    RValue s = RValue::Text("abc");
    RefString* str = s.pString;
    RValue& alias = s;
    s = alias;
    EXPECT_EQ(s.pString, str);
    EXPECT_EQ(str->m_RefCount, 1);
    const RValue copy(s);
    EXPECT_EQ(str->m_RefCount, 2);
}

TEST_F(ValueTest, AssigningAnElementOfTheTargetsOwnArrayIsSafe) {
    // The target holds the only reference to the array that holds the source.
    RValue v;
    const RValue text = RValue::Text("kept");
    SetValueAtIndex(&v, &text, 1);
    v = *GetArrayElementRef(&v, 1);
    EXPECT_EQ(TextOf(v), "kept");
    EXPECT_EQ(v.pString->m_RefCount, 2);  // v and the local 'text'

    RValue outer;
    RValue inner = NumberArray({4, 5});
    SetValueAtIndex(&outer, &inner, 0);
    inner.ReleaseAndClear();
    outer = *GetArrayElementRef(&outer, 0);
    ASSERT_TRUE(outer.IsArray());
    EXPECT_EQ(outer.pArray->m_Rows[0].m_Length, 2);
    EXPECT_EQ(outer.pArray->m_Rows[0].m_Elements[1].val, 5.0);
}

TEST_F(ValueTest, OwnerWritesInPlaceOthersCopyOnWrite) {
    RValue a = NumberArray({1, 2});
    RefArray* shared = a.pArray;
    EXPECT_EQ(shared->m_Owner, &a);

    RValue b(a);
    EXPECT_EQ(shared->m_RefCount, 2);
    const RValue nine = RValue::Real(9);
    SetValueAtIndex(&b, &nine, 0);  // b is not the owner: b gets its own copy
    EXPECT_NE(b.pArray, shared);
    EXPECT_EQ(b.pArray->m_Owner, &b);
    EXPECT_EQ(shared->m_RefCount, 1);
    EXPECT_EQ(a.pArray->m_Rows[0].m_Elements[0].val, 1.0);
    EXPECT_EQ(b.pArray->m_Rows[0].m_Elements[0].val, 9.0);

    RValue c(a);
    const RValue seven = RValue::Real(7);
    SetValueAtIndex(&a, &seven, 0);  // the owner writes in place: c sees it
    EXPECT_EQ(c.pArray, a.pArray);
    EXPECT_EQ(c.pArray->m_Rows[0].m_Elements[0].val, 7.0);

    c.ReleaseAndClear();
    RValue d(a);
    a.ReleaseAndClear();  // releasing the owner leaves the array ownerless
    EXPECT_EQ(d.pArray->m_Owner, nullptr);
    EXPECT_EQ(d.pArray->m_RefCount, 1);
    SetValueAtIndex(&d, &nine, 1);  // the only holder writes in place
    EXPECT_EQ(d.pArray->m_Rows[0].m_Elements[1].val, 9.0);
}

// Assignment of a number over each kind that owns memory releases what the
// target held: a string's and an array's reference (the last one frees it),
// the array's ownership, an object it was given (and none it was not given).
TEST_F(ValueTest, AssignmentReleasesWhatTheTargetHeld) {
    static int deleted = 0;
    struct Holder : CValueOwnedObject {
        ~Holder() override { ++deleted; }
    };
    deleted = 0;
    RValue text = RValue::Text("held");
    RValue sharedText(text);
    RValue lastText = RValue::Text("only");
    RValue owned = NumberArray({1, 2});
    RValue notOwner(owned);
    RValue other(owned);  // a third holder: the array outlives its owner
    RValue sole = NumberArray({3});
    RValue pointer;
    pointer.kind = VALUE_PTR;
    pointer.flags = VALUE_FLAG_OWNED;
    pointer.ptr = new Holder();
    RValue unowned;
    unowned.kind = VALUE_PTR;
    unowned.ptr = &deleted;
    RefString* str = text.pString;
    RefArray* shared = owned.pArray;
    ASSERT_EQ(shared->m_RefCount, 3);

    RValue* const targets[] = {&sharedText, &lastText, &notOwner, &owned,
                               &sole,       &pointer,  &unowned};
    for (RValue* t : targets) {
        *t = RValue::Real(6.5);
        EXPECT_EQ(t->kind, VALUE_REAL);
        EXPECT_EQ(t->flags, 0u);
        EXPECT_EQ(t->val, 6.5);
        if (t == &notOwner) {
            EXPECT_EQ(shared->m_Owner, &owned);
        }
    }
    EXPECT_EQ(str->m_RefCount, 1);
    EXPECT_EQ(shared->m_RefCount, 1);
    EXPECT_EQ(shared->m_Owner, nullptr);  // the owner's release leaves it ownerless
    EXPECT_EQ(other.pArray, shared);
    EXPECT_EQ(deleted, 1);
}

TEST_F(ValueTest, ReleasingAnArrayReleasesEachStringOnce) {
    RValue text = RValue::Text("shared");
    RValue a;
    for (int i = 0; i < 3; ++i) SetValueAtIndex(&a, &text, i);
    EXPECT_EQ(text.pString->m_RefCount, 4);
    a.ReleaseAndClear();
    EXPECT_EQ(text.pString->m_RefCount, 1);
}

TEST_F(ValueTest, NumericEqualityAndOrdering) {
    const struct {
        RValue v;
        bool equals3;
    } cases[] = {
        {RValue::Real(3.00000000005), true}, {RValue::Int32(3), true},   {RValue::Int64(3), true},
        {RValue::Real(3.001), false},        {RValue::Text("3"), false}, {RValue(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v == 3, c.equals3) << c.v.kind;
    EXPECT_TRUE(RValue::Bool(true) == 1);

    EXPECT_FALSE(2 < RValue::Real(2.00000000005));  // within the tolerance
    EXPECT_TRUE(2 < RValue::Real(2.001));
    EXPECT_FALSE(2 < RValue::Real(2.0));
    // Any other kind is read as a number first.
    EXPECT_TRUE(2 < RValue::Text("3"));
    EXPECT_FALSE(2 < RValue::Text("1"));
    EXPECT_TRUE(2 < RValue::Int32(3));
}

TEST_F(ValueTest, EpsilonSetterRule) {
    const double saved = ValueSettings.epsilon;
    ValueEpsilon_Set(0);
    EXPECT_EQ(ValueSettings.epsilon, 1e-11);
    ValueEpsilon_Set(1);
    ValueEpsilon_Set(-0.5);
    EXPECT_EQ(ValueSettings.epsilon, 1e-11);
    ValueEpsilon_Set(0.25);
    EXPECT_EQ(ValueSettings.epsilon, 0.25);
    // A difference of exactly the tolerance is not "less".
    EXPECT_FALSE(2 < RValue::Real(2.25));
    EXPECT_TRUE(2 < RValue::Real(2.5));
    EXPECT_TRUE(RValue::Real(3.2) == 3);
    EXPECT_TRUE(RValue::Real(3.25) == 3);  // a difference of exactly the tolerance is equal
    EXPECT_FALSE(RValue::Real(3.5) == 3);
    ValueSettings.epsilon = saved;
}

TEST_F(ValueTest, OwnedPointerIsDeletedOnceByTheValueThatWasGivenIt) {
    static int deleted = 0;
    struct Holder : CValueOwnedObject {
        ~Holder() override { ++deleted; }
    };
    deleted = 0;
    {
        RValue owner;
        owner.kind = VALUE_PTR;
        owner.flags = VALUE_FLAG_OWNED;
        owner.ptr = new Holder();
        // g++ 12 at -O3 follows the copy's string case too, reading a
        // reference count from the 8-byte holder; the kind is a pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
        RValue copy(owner);
#pragma GCC diagnostic pop
        EXPECT_EQ(copy.flags & VALUE_FLAG_OWNED, 0u);
        EXPECT_EQ(copy.ptr, owner.ptr);
    }
    EXPECT_EQ(deleted, 1);
}

}  // namespace
