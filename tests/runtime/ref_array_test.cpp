#include <gtest/gtest.h>

#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "tests/common/error_recording.h"

namespace {

using ArrayTest = RecordErrorsTest;

TEST_F(ArrayTest, WritingPastTheEndGrowsWithZeros) {
    RValue v = RValue::Unset();
    const RValue one = RValue::Real(1);
    SetValueAtIndex(&v, &one, 5);
    ASSERT_TRUE(v.IsArray());
    ASSERT_EQ(v.pArray->m_RowCount, 1);
    const ArrayRow& row = v.pArray->m_Rows[0];
    ASSERT_EQ(row.m_Length, 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(row.m_Elements[i].kind, VALUE_REAL);
        EXPECT_EQ(row.m_Elements[i].val, 0.0);
    }
    EXPECT_EQ(row.m_Elements[5].val, 1.0);

    SetValueAtIndex(&v, &one, 32000);  // row 1, column 0
    ASSERT_EQ(v.pArray->m_RowCount, 2);
    EXPECT_EQ(v.pArray->m_Rows[1].m_Length, 1);
}

TEST_F(ArrayTest, NegativeIndexWritesNothing) {
    RValue v;
    const RValue one = RValue::Real(1);
    SetValueAtIndex(&v, &one, 0);
    ArrayErrorInfo = {};
    SetValueAtIndex(&v, &one, -1);  // row 0, column -1
    EXPECT_TRUE(ArrayErrorInfo.failed);
    EXPECT_EQ(ArrayErrorInfo.row, 0);
    EXPECT_EQ(ArrayErrorInfo.column, -1);
    EXPECT_EQ(ArrayErrorInfo.rowCount, 1);
    EXPECT_EQ(ArrayErrorInfo.elementCount, 1);
    EXPECT_EQ(v.pArray->m_Rows[0].m_Length, 1);

    v[-1];
    EXPECT_EQ(Errors(), "second index out of bounds request 0,-1 maximum size is 1");

    // A value that is no array stays as it was: the refused write does not
    // make it one first.
    RValue hp = RValue::Real(5);
    ArrayErrorInfo = {};
    SetValueAtIndex(&hp, &one, -32001);  // row -1, column -1
    EXPECT_TRUE(ArrayErrorInfo.failed);
    EXPECT_EQ(ArrayErrorInfo.rowCount, 0);
    EXPECT_EQ(hp.Kind(), VALUE_REAL);
    EXPECT_EQ(hp.val, 5);
}

TEST_F(ArrayTest, CompiledWriteAtNegativeIndexRaisesAndGoesToScratch) {
    RValue v;
    const RValue text = RValue::Text("lost");
    RValue* cell = GetArrayElementRef(&v, -5);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(Errors(), "Array index must be positive");
    *cell = text;  // what compiled code does next: harmless
    ASSERT_TRUE(v.IsArray());
    EXPECT_EQ(v.pArray->m_RowCount, 1);
    EXPECT_EQ(v.pArray->m_Rows[0].m_Length, 0);
    // The scratch content is discarded at its next use.
    GetArrayElementRef(&v, -1);
    EXPECT_EQ(text.pString->m_RefCount, 1);
}

TEST_F(ArrayTest, ReadsReportOutOfRange) {
    RValue v;
    const RValue two = RValue::Real(2);
    SetValueAtIndex(&v, &two, 1);

    RValue out = RValue::Text("old");
    EXPECT_TRUE(GetArrayElement(&out, &v, 1));
    EXPECT_EQ(out.val, 2.0);
    EXPECT_FALSE(GetArrayElement(&out, &v, 32000 + 3));
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.val, 0.0);
    EXPECT_EQ(ArrayErrorInfo.row, 1);
    EXPECT_EQ(ArrayErrorInfo.elementCount, -1);

    EXPECT_TRUE(GetArrayElement(&out, &v, ARRAY_INDEX_NONE));  // the whole value
    EXPECT_EQ(out.pArray, v.pArray);
    EXPECT_EQ(v.pArray->m_RefCount, 2);

    EXPECT_NE(v[32000], nullptr);
    EXPECT_EQ(Errors(), "first index out of bounds request 1 maximum size is 1");

    RValue number = RValue::Real(4);
    EXPECT_EQ(number[0], &number);
    EXPECT_TRUE(GetArrayElement(&out, &number, 3));
    EXPECT_EQ(out.val, 4.0);
    EXPECT_EQ(Errors(),
              "first index out of bounds request 1 maximum size is 1|"
              "trying to index variable that is not an array|"
              "trying to index a variable which is not an array");
}

TEST_F(ArrayTest, ReadingOrAssigningAnOwnerlessArrayMakesTheSourceItsOwner) {
    // a owns the array; b and c share it; a's release leaves it ownerless
    // with two references. A read through b (whole value, element, or the
    // compiled-code element read), or b's assignment to a variable holding an
    // array, makes b the owner, so b's next write is in place and c sees it.
    const RValue one = RValue::Real(1), two = RValue::Real(2);
    for (int form = 0; form < 4; ++form) {
        RValue a;
        SetValueAtIndex(&a, &one, 0);
        RValue b(a), c(a);
        RefArray* shared = a.pArray;
        a.ReleaseAndClear();
        ASSERT_EQ(shared->m_Owner, nullptr);
        RValue out;
        if (form == 0) GetArrayElement(&out, &b, ARRAY_INDEX_NONE);
        if (form == 1) GetArrayElement(&out, &b, 0);
        if (form == 2) b[0];
        if (form == 3) {
            SetValueAtIndex(&out, &one, 0);
            SetValueAtIndex(&out, &b, ARRAY_INDEX_NONE);
        }
        out.ReleaseAndClear();
        EXPECT_EQ(shared->m_Owner, &b) << form;
        SetValueAtIndex(&b, &two, 0);
        EXPECT_EQ(b.pArray, shared) << form;
        EXPECT_EQ(c.pArray->m_Rows[0].m_Elements[0].val, 2.0) << form;
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(ArrayTest, StoringAnArrayIntoItselfAndCopyingIt) {
    RValue a;
    const RValue one = RValue::Real(1);
    SetValueAtIndex(&a, &one, 0);
    SetValueAtIndex(&a, &a, 1);  // a[1] = a
    RefArray* arr = a.pArray;
    EXPECT_EQ(arr->m_Rows[0].m_Elements[1].pArray, arr);
    EXPECT_EQ(arr->m_RefCount, 2);

    RValue b(a);
    SetValueAtIndex(&b, &one, 2);  // copy on write: one level
    EXPECT_NE(b.pArray, arr);
    EXPECT_EQ(b.pArray->m_Rows[0].m_Elements[1].pArray, arr);
    // Break the cycle so the arrays can be freed.
    SetValueAtIndex(&a, &one, 1);
    EXPECT_EQ(arr->m_RefCount, 2);  // a and b's element 1
}

TEST_F(ArrayTest, GrowingARowKeepsNestedOwnersOnTheirElements) {
    RValue outer;
    RValue inner;
    const RValue one = RValue::Real(1);
    SetValueAtIndex(&inner, &one, 0);
    RefArray* nested = inner.pArray;
    RValue holder(inner);
    inner.ReleaseAndClear();              // nested has no owner now
    SetValueAtIndex(&outer, &holder, 0);  // the element becomes the owner
    holder.ReleaseAndClear();
    RValue* element = &outer.pArray->m_Rows[0].m_Elements[0];
    ASSERT_EQ(nested->m_Owner, element);
    SetValueAtIndex(&outer, &one, 2000);  // moves the element block
    EXPECT_EQ(nested->m_Owner, &outer.pArray->m_Rows[0].m_Elements[0]);
}

TEST_F(ArrayTest, ElementLookupForCopyChangesNothing) {
    RValue v;
    EXPECT_EQ(GetArrayElementForCopy(&v, 0), nullptr);
    RValue unset = RValue::Unset();
    EXPECT_EQ(GetArrayElementForCopy(&unset, 0), nullptr);
    EXPECT_EQ(Errors(), "ARRAY argument is unset");
    const RValue one = RValue::Real(1);
    SetValueAtIndex(&v, &one, 0);
    EXPECT_NE(GetArrayElementForCopy(&v, 0), nullptr);
    EXPECT_EQ(GetArrayElementForCopy(&v, 1), nullptr);
    EXPECT_EQ(v.pArray->m_Rows[0].m_Length, 1);
}

}  // namespace
