/*
 * Checks that values written to a byte buffer read back the same, and that damaged or too deeply
 * nested data is refused. In the forms built here by hand, a value is an s32 kind followed by its
 * payload; for an array of one row that payload is the row count, the element count and then the
 * elements, each again a value. Writing and reading share the buffer's one position, so each test
 * seeks back to the start in between and then reads values in the order they were written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime/ref_array.h"
#include "engine/runtime/string_values.h"
#include "engine/support/buffer.h"
#include "engine/support/value_buffer.h"
#include "tests/common/error_recording.h"

namespace {

using ValueBufferTest = RecordErrorsTest;

// Appends one s32 word at the buffer's position. A failed assertion returns only from this helper,
// so the calling test carries on.
void PutS32(IBuffer& b, int32_t i) {
    const RValue v = RValue::Real(i);
    ASSERT_EQ(b.Write(buffer_s32, &v), 0);
}

TEST_F(ValueBufferTest, RoundTripKeepsKindsRowsAndTexts) {
    RValue a;
    const RValue items[] = {RValue::Real(1.25), RValue::Text("two"), RValue::Int32(-3)};
    for (int i = 0; i < 3; ++i) SetValueAtIndex(&a, &items[i], i);
    const RValue more[] = {RValue::Int64(1LL << 50), RValue::Bool(true)};
    // A row spans 32000 flat indexes, so 32000 and 32001 are elements 0 and 1 of row 1, while row
    // 0 keeps its length of 3.
    SetValueAtIndex(&a, &more[0], 32000);
    SetValueAtIndex(&a, &more[1], 32001);

    IBuffer b(0, buffer_grow, 1);
    ASSERT_TRUE(WriteValueToBuffer(&a, &b));
    RValue null;
    null.kind = VALUE_NULL;
    const RValue scalars[] = {RValue::Bool(false), RValue(), RValue::Real(-0.5), null};
    for (const RValue& s : scalars) ASSERT_TRUE(WriteValueToBuffer(&s, &b));
    b.Seek(buffer_seek_start, 0);

    RValue r;
    ASSERT_TRUE(ReadValueFromBuffer(&r, &b));
    ASSERT_TRUE(r.IsArray());
    // The array must name the value it was read into as its owner, not the one it was written
    // from.
    EXPECT_EQ(r.pArray->m_Owner, &r);
    ASSERT_EQ(r.pArray->m_RowCount, 2);
    const ArrayRow& row0 = r.pArray->m_Rows[0];
    const ArrayRow& row1 = r.pArray->m_Rows[1];
    ASSERT_EQ(row0.m_Length, 3);
    ASSERT_EQ(row1.m_Length, 2);
    EXPECT_EQ(row0.m_Elements[0].val, 1.25);
    EXPECT_STREQ(row0.m_Elements[1].pString->Text(), "two");
    EXPECT_EQ(row0.m_Elements[2].kind, VALUE_INT32);
    EXPECT_EQ(row0.m_Elements[2].v32, -3);
    EXPECT_EQ(row1.m_Elements[0].kind, VALUE_INT64);
    EXPECT_EQ(row1.m_Elements[0].v64, 1LL << 50);
    EXPECT_EQ(row1.m_Elements[1].kind, VALUE_BOOL);

    for (const RValue& s : scalars) {
        RValue back;
        ASSERT_TRUE(ReadValueFromBuffer(&back, &b));
        EXPECT_EQ(back.kind, s.kind);
        // The payload is compared through its 64-bit view whatever the kind, so undefined and null
        // must match there too.
        EXPECT_EQ(back.v64, s.v64);
    }
}

TEST_F(ValueBufferTest, PointersAreNeverRestoredAndCyclesAreCut) {
    IBuffer b(0, buffer_grow, 1);
    RValue p;
    p.kind = VALUE_PTR;
    p.ptr = &b;
    RValue object;
    object.kind = VALUE_OBJECT;
    RValue self;
    const RValue one = RValue::Real(1);
    SetValueAtIndex(&self, &one, 0);
    SetValueAtIndex(&self, &self, 1);
    ASSERT_TRUE(WriteValueToBuffer(&p, &b));
    ASSERT_TRUE(WriteValueToBuffer(&object, &b));
    ASSERT_TRUE(WriteValueToBuffer(&self, &b));
    b.Seek(buffer_seek_start, 0);

    RValue r;
    ASSERT_TRUE(ReadValueFromBuffer(&r, &b));
    EXPECT_EQ(r.kind, VALUE_UNDEFINED);
    // The payload is cleared as well, so the address of b does not come back.
    EXPECT_EQ(r.v64, 0);
    ASSERT_TRUE(ReadValueFromBuffer(&r, &b));
    EXPECT_EQ(r.kind, VALUE_UNDEFINED);
    ASSERT_TRUE(ReadValueFromBuffer(&r, &b));
    ASSERT_TRUE(r.IsArray());
    // Element 1 held its own array; it comes back as an array without rows, which ends the
    // recursion.
    const RValue& inner = r.pArray->m_Rows[0].m_Elements[1];
    ASSERT_TRUE(inner.IsArray());
    EXPECT_EQ(inner.pArray->m_RowCount, 0);
    SetValueAtIndex(&self, &one, 1);  // break the cycle so the array can be freed
}

TEST_F(ValueBufferTest, MalformedFormsAreRefused) {
    const struct {
        const char* name;
        std::vector<int32_t> words;  // s32 items
        bool stringTail;             // a text without its NUL follows
    } cases[] = {
        {"empty", {}, false},
        {"object kind", {6}, false},
        {"unknown kind", {99}, false},
        {"kind with high bits", {0x01000000}, false},
        {"unset kind", {0xffffff}, false},
        {"negative rows", {2, -1}, false},
        {"rows beyond the data", {2, 1000}, false},
        {"negative elements", {2, 1, -5}, false},
        {"elements beyond the data", {2, 1, 0x7fffffff}, false},
        {"truncated real", {0, 7}, false},
        {"missing element", {2, 1, 2, 7, 5}, false},
        {"text without its end", {1}, true},
    };
    for (const auto& c : cases) {
        // A fixed buffer holding exactly the bytes of the case.
        const int32_t size = static_cast<int32_t>(c.words.size() * 4) + (c.stringTail ? 3 : 0);
        IBuffer b(size, buffer_fixed, 1);
        for (int32_t w : c.words) PutS32(b, w);
        // Copied raw so that no NUL is stored; the position stands just after the kind word, at
        // byte 4.
        if (c.stringTail) std::memcpy(b.m_pData + b.m_Position, "abc", 3);
        b.Seek(buffer_seek_start, 0);
        RValue r = RValue::Text("old");
        r.ReleaseAndClear();
        const bool ok = ReadValueFromBuffer(&r, &b);
        if (c.stringTail) {
            // The buffer's own rule ends a text at the data's end.
            EXPECT_TRUE(ok) << c.name;
            EXPECT_STREQ(r.pString->Text(), "abc") << c.name;
            continue;
        }
        EXPECT_FALSE(ok) << c.name;
        // A refused array leaves no half-built result, even if its first element could be read, as
        // in "missing element".
        EXPECT_EQ(r.kind, VALUE_UNDEFINED) << c.name;
    }
}

TEST_F(ValueBufferTest, NestingDeeperThanTheLimitIsRefused) {
    IBuffer b(0, buffer_grow, 1);
    // Each array is the only element of the one before it, one level more than the limit.
    for (int i = 0; i < kMaxValueNesting + 1; ++i) {
        PutS32(b, 2);  // array
        PutS32(b, 1);  // one row
        PutS32(b, 1);  // one element
    }
    PutS32(b, 5);
    b.Seek(buffer_seek_start, 0);
    RValue r;
    EXPECT_FALSE(ReadValueFromBuffer(&r, &b));
    EXPECT_EQ(r.kind, VALUE_UNDEFINED);
}

}  // namespace
