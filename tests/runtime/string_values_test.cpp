#include <gtest/gtest.h>

#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/string_builder.h"
#include "engine/runtime/string_values.h"
#include "tests/common/error_recording.h"

namespace {

using StringValueTest = RecordErrorsTest;

TEST_F(StringValueTest, StringsAreFreshPrivateCopies) {
    char text[] = "abc";
    RValue v;
    SetStringValue(&v, text);
    text[0] = 'x';
    EXPECT_STREQ(v.pString->Text(), "abc");
    EXPECT_EQ(v.pString->m_Length, 3);

    RValue shared(v);
    RefString* old = v.pString;
    SetStringValue(&v, "new");  // old survives in 'shared'
    EXPECT_EQ(old->m_RefCount, 1);
    EXPECT_EQ(v.pString->m_RefCount, 1);
    // Setting a value from its own text.
    SetStringValue(&v, v.pString->m_Text);
    EXPECT_STREQ(v.pString->Text(), "new");

    RValue none;
    none.flags = 5;
    MakeStringValue(&none, nullptr);
    EXPECT_EQ(none.kind, VALUE_STRING);
    EXPECT_EQ(none.flags, 5u);  // not changed by MakeStringValue
    EXPECT_EQ(none.pString->m_Text, nullptr);
    EXPECT_EQ(none.pString->m_Length, 0);
    EXPECT_STREQ(none.pString->Text(), "");
}

TEST_F(StringValueTest, SharedStoredStringSurvivesEitherReleaseOrder) {
    RValue stored = RValue::Text("caption");
    RValue a, b;
    MakeStringValueFromRef(&a, stored.pString);
    MakeStringValueFromRef(&b, stored.pString);
    EXPECT_EQ(stored.pString->m_RefCount, 3);
    b.ReleaseAndClear();
    a.ReleaseAndClear();
    EXPECT_STREQ(stored.pString->Text(), "caption");
    EXPECT_EQ(stored.pString->m_RefCount, 1);
}

TEST_F(StringValueTest, TextHelpers) {
    char* ab = ConcatStrings("ab", nullptr);
    EXPECT_STREQ(ab, "ab");
    char* abcd = ConcatStrings(ab, "cd");
    EXPECT_STREQ(abcd, "abcd");
    EXPECT_EQ(ConcatStrings(nullptr, nullptr), nullptr);
    EXPECT_EQ(DuplicateString(nullptr), nullptr);
    MemoryManager::Free(ab);
    MemoryManager::Free(abcd);

    EXPECT_EQ(BoundedTextLength("abc\0def", 7), 3u);
    EXPECT_EQ(BoundedTextLength("abcdef", 4), 4u);

    const struct {
        int code, size;
    } operands[] = {{0, 8}, {3, 8}, {1, 4}, {6, 4}, {7, 0}, {15, 0}, {0x10, 8}, {0x16, 4}};
    for (const auto& o : operands) EXPECT_EQ(GetOperandSize(o.code), o.size) << o.code;
}

TEST_F(StringValueTest, BuilderGrowth) {
    StringBuilder b;
    EXPECT_STREQ(b.Text(), "");
    b.Reserve(10);
    EXPECT_EQ(b.Capacity(), 15);
    EXPECT_STREQ(b.Text(), "");  // an empty builder reads as ""
    b.Append("123456789");
    b.Append("abcdefghijklmnopqrst");  // 21 bytes more with the NUL
    EXPECT_EQ(b.Capacity(), 45);
    EXPECT_STREQ(b.Text(), "123456789abcdefghijklmnopqrst");
    b.AppendInt(-42);
    const RValue v = RValue::Real(2.5);
    b.AppendValue(&v);
    EXPECT_STREQ(b.Text(), "123456789abcdefghijklmnopqrst-422.50");
}

}  // namespace
