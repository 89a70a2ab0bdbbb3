#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// Texts made from bytes: a short one shares its record's block, a long one
// has a block of its own; releasing either gives every block back.
TEST_F(StringValueTest, ShortTextsFromBytesShareTheRecordsBlock) {
    const std::string source(1000, 'x');
    struct Case {
        size_t length;
        bool inlined;
    };
    // 16 bytes of record, one byte, the text and its NUL: 256 is the largest
    // pool block.
    const Case cases[] = {{0, true}, {11, true}, {238, true}, {239, false}, {1000, false}};
    for (const Case& c : cases) {
        const int32_t blocks = MemoryManager::HeapBlockCount();
        RValue v = RValue::Real(1);
        SetStringValueBytes(&v, source.data(), static_cast<int32_t>(c.length));
        ASSERT_EQ(v.Kind(), VALUE_STRING);
        EXPECT_EQ(v.pString->m_Length, static_cast<int32_t>(c.length));
        EXPECT_EQ(std::string(v.pString->Text()), source.substr(0, c.length));
        EXPECT_EQ(v.pString->m_Text == v.pString->InlineText(), c.inlined) << c.length;
        v.ReleaseAndClear();
        EXPECT_EQ(MemoryManager::HeapBlockCount(), blocks) << c.length;
    }
}

// A record whose separately allocated text is the next pool element in
// memory still frees that text: only a text at the odd address is inline.
// A value that alone holds an inline text keeps its record for a text no
// longer than the old one; a shared record, a longer text or a text in a
// block of its own gets a new record, and the other holder keeps its text.
TEST_F(StringValueTest, BytesRewriteOnlyARecordTheValueAloneHolds) {
    const std::string longText(300, 'y');
    struct Case {
        const char* first;
        const char* second;
        bool shared;
        bool sameRecord;
    };
    const Case cases[] = {
        {"hello world", "hi", false, true},     {"hello", "hello", false, true},
        {"hi", "hello world", false, false},    {"hello world", "hi", true, false},
        {longText.c_str(), "hi", false, false}, {"", "", false, true},
    };
    for (const Case& c : cases) {
        RValue v = RValue::Real(1);
        SetStringValueBytes(&v, c.first, static_cast<int32_t>(std::strlen(c.first)));
        RefString* before = v.pString;
        RValue other;
        if (c.shared) other = v;
        v.flags = 3;
        SetStringValueBytes(&v, c.second, static_cast<int32_t>(std::strlen(c.second)));
        EXPECT_EQ(v.pString == before, c.sameRecord) << c.first << " -> " << c.second;
        EXPECT_STREQ(v.pString->Text(), c.second);
        EXPECT_EQ(v.pString->m_Length, static_cast<int32_t>(std::strlen(c.second)));
        EXPECT_EQ(v.pString->m_RefCount, 1);
        EXPECT_EQ(v.flags, 0u);
        if (c.shared) {
            EXPECT_STREQ(other.pString->Text(), c.first);
        }
    }
}

TEST_F(StringValueTest, ATextThatFollowsItsRecordByChanceIsFreed) {
    const bool poolsWereOn = MemoryManager::PoolsOn();
    MemoryManager::SetPoolsOn(true);
    if (!MemoryManager::PoolsOn()) GTEST_SKIP() << "a build without pools: no blocks back to back";
    std::vector<void*> held;
    RefString* record = nullptr;
    char* text = nullptr;
    for (int i = 0; i < 1000 && !text; ++i) {
        void* r = MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false);
        void* t = MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false);
        // Pools may hand elements out upwards or downwards.
        if (r == static_cast<char*>(t) + sizeof(RefString)) std::swap(r, t);
        if (t == static_cast<char*>(r) + sizeof(RefString)) {
            record = static_cast<RefString*>(r);
            text = static_cast<char*>(t);
        } else {
            held.push_back(r);
            held.push_back(t);
        }
    }
    ASSERT_NE(text, nullptr) << "no two pool elements in a row";
    std::strcpy(text, "adjacent");
    record->m_Text = text;
    record->m_RefCount = 1;
    record->m_Length = 8;
    const int32_t free = MemoryManager::FreeInPool(sizeof(RefString));
    record->Release();
    EXPECT_EQ(MemoryManager::FreeInPool(sizeof(RefString)), free + 2);
    for (void* block : held) MemoryManager::Free(block);
    MemoryManager::SetPoolsOn(poolsWereOn);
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
    // Every NUL position across the word-at-a-time head and the tail after it,
    // with a later NUL and a 0x80 byte that must not be taken for one.
    for (size_t at = 0; at <= 40; ++at) {
        std::string bytes(40, 'a');
        bytes[7] = '\x80';
        bytes[8] = '\x01';
        if (at < 40) bytes[at] = '\0';
        if (at + 1 < 40) bytes[at + 1] = '\0';
        EXPECT_EQ(BoundedTextLength(bytes.data(), 40), at) << at;
        EXPECT_EQ(BoundedTextLength(bytes.data(), at / 2), at / 2) << at;
    }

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
