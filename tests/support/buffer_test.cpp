// Buffer objects: the end-of-data rules of each kind, alignment and the wrap
// phase, the value encodings, fills, copies, resizes, requests outside the
// data, digests and zlib streams.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/support/buffer.h"
#include "tests/common/builtin_call.h"
#include "tests/common/console_capture.h"
#include "tests/common/error_recording.h"

namespace {

using BufferTest = RecordErrorsTest;

std::string Bytes(const IBuffer& b, int32_t from, int32_t count) {
    std::string out;
    for (int32_t i = from; i < from + count; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", b.m_pData[i]);
        out += hex;
    }
    return out;
}

TEST_F(BufferTest, EachKindAtTheEndOfItsData) {
    Buffer_Standard fixed(4, buffer_fixed, 1);
    const RValue v = N(7);
    EXPECT_EQ(fixed.Write(buffer_u32, &v), 0);
    EXPECT_EQ(fixed.Write(buffer_u32, &v), -2);
    EXPECT_EQ(fixed.m_Position, 4);

    // 5 bytes with the terminator: 1, 2, 4, 8.
    Buffer_Standard grow(1, buffer_grow, 1);
    const RValue text = RValue::Text("abcd");
    EXPECT_EQ(grow.Write(buffer_string, &text), 0);
    EXPECT_EQ(grow.m_Size, 8);
    EXPECT_EQ(grow.m_UsedSize, 5);

    RValue out;
    fixed.Seek(buffer_seek_start, 4);
    EXPECT_EQ(fixed.Read(buffer_u8, &out), -1);
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    EXPECT_EQ(out.val, -3);

    Buffer_Fast fast(2, 1);
    EXPECT_EQ(fast.Write(buffer_s16, &v), -4);
    fast.Seek(buffer_seek_start, 2);
    EXPECT_EQ(fast.Read(buffer_u8, &out), -2);
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    EXPECT_EQ(out.val, 0);
    fast.Seek(buffer_seek_start, 0);
    EXPECT_EQ(fast.Write(buffer_u8, &v), 0);
    fast.Seek(buffer_seek_start, 0);
    EXPECT_EQ(fast.Read(buffer_u8, &out), 0);
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    EXPECT_EQ(out.val, 7);
}

// A typed write at every edge of where its bytes may go: on and off the
// grid, fitting exactly, crossing the end of each kind, below the used size.
// The data starts as ee bytes; bytes a grow buffer gains start as zero.
TEST_F(BufferTest, TypedWritesPlaceTheirBytesAtEveryEdge) {
    struct Case {
        const char* name;
        int32_t kind, size, alignment, start, used, type;
        double value;
        int32_t code, position, phase, usedAfter, sizeAfter;
        const char* bytes;
    };
    const Case cases[] = {
        {"fits exactly", buffer_fixed, 8, 1, 4, 2, buffer_u32, 0x11223344, 0, 8, 0, 8, 8,
         "eeeeeeee44332211"},
        {"crosses the end of a fixed buffer", buffer_fixed, 8, 1, 6, 6, buffer_u32, 0x11223344,
         -2, 6, 0, 6, 8, "eeeeeeeeeeeeeeee"},
        {"crosses the end of a vbuffer", buffer_vbuffer, 4, 1, 1, 4, buffer_u32, 7, -2, 1, 0, 4, 4,
         "eeeeeeee"},
        {"aligned past the end", buffer_fixed, 8, 4, 5, 5, buffer_u16, 0xBBAA, -2, 8, 0, 5, 8,
         "eeeeeeeeeeeeeeee"},
        {"moved onto the grid", buffer_fixed, 8, 4, 1, 2, buffer_u16, 0xBBAA, 0, 6, 0, 6, 8,
         "eeeeeeeeaabbeeee"},
        {"on the grid", buffer_fixed, 8, 4, 4, 0, buffer_s8, -1, 0, 5, 0, 5, 8, "eeeeeeeeffeeeeee"},
        {"below the used size", buffer_fixed, 8, 1, 0, 7, buffer_s16, -2, 0, 2, 0, 7, 8,
         "feffeeeeeeeeeeee"},
        {"grows by doubling", buffer_grow, 6, 1, 4, 6, buffer_u32, 0x11223344, 0, 8, 0, 8, 12,
         "eeeeeeee4433221100000000"},
        {"grows after the grid", buffer_grow, 8, 4, 5, 8, buffer_f64, 1, 0, 16, 0, 16, 16,
         "eeeeeeeeeeeeeeee000000000000f03f"},
        {"grows from empty", buffer_grow, 0, 1, 0, 0, buffer_f32, 1.5, 0, 4, 0, 4, 4, "0000c03f"},
        {"goes round the end", buffer_wrap, 6, 1, 4, 6, buffer_u32, 0x11223344, 0, 2, 0, 6, 6,
         "2211eeee4433"},
        {"ends at the end of a wrap buffer", buffer_wrap, 10, 4, 8, 8, buffer_u16, 0xBBAA, 0, 0, 2,
         10, 10, "eeeeeeeeeeeeeeeeaabb"},
        {"inside a wrap buffer", buffer_wrap, 8, 2, 3, 8, buffer_bool, 0.7, 0, 5, 0, 8, 8,
         "eeeeeeee01eeeeee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer_Standard b(c.size, c.kind, c.alignment);
        if (c.size > 0) std::memset(b.m_pData, 0xEE, static_cast<size_t>(c.size));
        b.m_UsedSize = c.used;
        b.Seek(buffer_seek_start, c.start);
        const RValue v = N(c.value);
        EXPECT_EQ(b.Write(c.type, &v), c.code);
        EXPECT_EQ(b.m_Position, c.position);
        EXPECT_EQ(b.m_WrapPhase, c.phase);
        EXPECT_EQ(b.m_UsedSize, c.usedAfter);
        ASSERT_EQ(b.m_Size, c.sizeAfter);
        EXPECT_EQ(Bytes(b, 0, b.m_Size), c.bytes);
    }
}

// Text reads may reuse the result's own record, never one another value
// shares; a failed read leaves a number, not the old text.
TEST_F(BufferTest, TextReadsLeaveTextsOtherValuesHoldAlone) {
    Buffer_Standard b(37, buffer_fixed, 1);
    for (const char* word : {"first word", "second", "a much longer word"}) {
        const RValue v = RValue::Text(word);
        ASSERT_EQ(b.Write(buffer_string, &v), 0);
    }
    b.Seek(buffer_seek_start, 0);
    RValue out;
    ASSERT_EQ(b.Read(buffer_string, &out), 0);
    const RValue kept = out;
    ASSERT_EQ(b.Read(buffer_string, &out), 0);
    EXPECT_STREQ(out.pString->Text(), "second");
    EXPECT_STREQ(kept.pString->Text(), "first word");
    ASSERT_EQ(b.Read(buffer_string, &out), 0);
    EXPECT_STREQ(out.pString->Text(), "a much longer word");
    EXPECT_EQ(b.Read(buffer_string, &out), -1);
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    EXPECT_EQ(out.val, -3.0);
}

TEST_F(BufferTest, AlignmentRoundsUpAndTypedValuesStartOnItsGrid) {
    const std::pair<int32_t, int32_t> rounding[] = {
        {0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {17, 32}, {512, 512}, {600, 1024}, {5000, 1024}};
    for (auto [asked, got] : rounding) EXPECT_EQ(BufferRoundAlignment(asked), got) << asked;

    Buffer_Standard b(16, buffer_fixed, 4);
    for (int i = 1; i <= 3; ++i) {
        const RValue v = N(i);
        ASSERT_EQ(b.Write(buffer_u8, &v), 0);
    }
    EXPECT_EQ(Bytes(b, 0, 9), "010000000200000003");
    EXPECT_EQ(b.m_Position, 9);
    // Reads skip the same bytes.
    b.Seek(buffer_seek_start, 0);
    RValue out;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(b.Read(buffer_u8, &out), 0);
        EXPECT_EQ(out.v32, i);
    }
}

TEST_F(BufferTest, AWrapBufferShiftsItsGridWhenThePositionGoesRound) {
    Buffer_Standard b(10, buffer_wrap, 4);
    const RValue v = N(0x11223344);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(b.Write(buffer_u32, &v), 0);
    // The third value took bytes 8, 9, 0 and 1.
    EXPECT_EQ(b.m_Position, 2);
    EXPECT_EQ(b.m_WrapPhase, 2);
    EXPECT_EQ(Bytes(b, 8, 2), "4433");
    EXPECT_EQ(Bytes(b, 0, 2), "2211");
    const RValue w = N(0x55);
    ASSERT_EQ(b.Write(buffer_u8, &w), 0);
    EXPECT_EQ(b.m_pData[2], 0x55);
    ASSERT_EQ(b.Write(buffer_u8, &w), 0);
    EXPECT_EQ(b.m_pData[6], 0x55);
    // A read across the end comes back whole.
    b.Seek(buffer_seek_start, 8);
    RValue out;
    ASSERT_EQ(b.Read(buffer_u32, &out), 0);
    EXPECT_EQ(out.v64, 0x11223344);
    // Relative seeks stay inside the data in both directions.
    EXPECT_EQ(b.m_Position, 2);
    EXPECT_EQ(b.Seek(buffer_seek_relative, -25), 7);
    EXPECT_EQ(b.Seek(buffer_seek_relative, 12), 9);
}

TEST_F(BufferTest, ValuesReadBackInTheirKinds) {
    struct Case {
        int32_t write, read;
        double value;
        uint32_t kind;
        int64_t expected;
    };
    const Case cases[] = {
        {buffer_u32, buffer_u32, 4294967295.0, VALUE_INT64, 4294967295LL},
        {buffer_u32, buffer_s32, 4294967295.0, VALUE_INT32, -1},
        {buffer_u8, buffer_s8, 200, VALUE_INT32, -56},
        {buffer_s16, buffer_u16, -2, VALUE_INT32, 65534},
        {buffer_bool, buffer_bool, 0.7, VALUE_INT32, 1},
        {buffer_u64, buffer_u64, 1e15, VALUE_INT64, 1000000000000000LL},
    };
    for (const Case& c : cases) {
        Buffer_Standard b(8, buffer_fixed, 1);
        const RValue v = N(c.value);
        ASSERT_EQ(b.Write(c.write, &v), 0);
        b.Seek(buffer_seek_start, 0);
        RValue out;
        ASSERT_EQ(b.Read(c.read, &out), 0);
        EXPECT_EQ(out.Kind(), c.kind) << c.write << "->" << c.read;
        EXPECT_EQ(c.kind == VALUE_INT32 ? out.v32 : out.v64, c.expected)
            << c.write << "->" << c.read;
    }
    Buffer_Standard f(8, buffer_fixed, 1);
    const RValue d = N(-1.5);
    EXPECT_EQ(f.Write(buffer_f16, &d), -1);
    ASSERT_EQ(f.Write(buffer_f64, &d), 0);
    // A full buffer says so before it looks at the type.
    EXPECT_EQ(f.Write(buffer_f16, &d), -2);
    f.Seek(buffer_seek_start, 0);
    RValue out;
    ASSERT_EQ(f.Read(buffer_f64, &out), 0);
    EXPECT_EQ(out.val, -1.5);

    // Numbers are written as their text; a value without text fails.
    Buffer_Standard t(16, buffer_grow, 1);
    const RValue whole = N(12), part = N(1.25), none;
    ASSERT_EQ(t.Write(buffer_text, &whole), 0);
    ASSERT_EQ(t.Write(buffer_string, &part), 0);
    EXPECT_EQ(t.Write(buffer_string, &none), -1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.m_pData)), "121.25");
}

// Each fixed-width type takes a value of any kind as the value conversions
// convert it (integers truncated toward zero, doubles outside an integer's
// range as its most negative value, bools above one half), little-endian,
// and writes its width exactly: the bytes after it keep what they held.
TEST_F(BufferTest, EveryKindOfValueEncodesAsTheConversionsTakeIt) {
    struct Case {
        int32_t type;
        RValue value;
        const char* bytes;
    };
    const Case cases[] = {
        {buffer_u8, N(300.7), "2c"},
        {buffer_s8, N(-1.9), "ff"},
        {buffer_u16, RValue::Int32(-5), "fbff"},
        {buffer_s16, N(-2.9), "feff"},
        {buffer_u32, N(-1), "ffffffff"},
        {buffer_u32, RValue::Int64(0x1234567890LL), "90785634"},
        {buffer_s32, N(3e9), "00000080"},
        {buffer_s32, RValue::Int64(0x100000005LL), "05000000"},
        {buffer_f32, N(1.5), "0000c03f"},
        {buffer_f32, RValue::Int32(2), "00000040"},
        {buffer_f64, RValue::Bool(true), "000000000000f03f"},
        {buffer_f64, RValue::Text("2.5"), "0000000000000440"},
        {buffer_bool, N(0.5), "00"},
        {buffer_bool, N(0.51), "01"},
        {buffer_bool, RValue::Int32(3), "01"},
        {buffer_u64, N(-1), "ffffffffffffffff"},
        {buffer_u64, RValue::Text("42"), "2a00000000000000"},
        {buffer_u8, RValue(), "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Buffer_Standard b(12, buffer_fixed, 1);
        std::memset(b.m_pData, 0xAA, 12);
        b.m_UsedSize = 1;
        b.Seek(buffer_seek_start, 1);
        ASSERT_EQ(b.Write(c.type, &c.value), 0);
        const auto width = static_cast<int32_t>(std::strlen(c.bytes) / 2);
        EXPECT_EQ(Bytes(b, 1, width), c.bytes);
        EXPECT_EQ(Bytes(b, 1 + width, 11 - width), std::string(2 * (11 - width), 'a'));
        EXPECT_EQ(b.m_Position, 1 + width);
        EXPECT_EQ(b.m_UsedSize, 1 + width);
    }
    // An unset value is reported by the conversion and written as 0.
    Buffer_Standard b(8, buffer_fixed, 1);
    const RValue unset = RValue::Unset();
    ASSERT_EQ(b.Write(buffer_s32, &unset), 0);
    EXPECT_EQ(RuntimeError_RecordedMessages().size(), 1u);
    EXPECT_EQ(Bytes(b, 0, 4), "00000000");
}

TEST_F(BufferTest, TextReadsStopAtTheUsedSize) {
    Buffer_Standard b(8, buffer_grow, 1);
    b.m_UsedSize = 0;
    const RValue ab = RValue::Text("ab");
    ASSERT_EQ(b.Write(buffer_text, &ab), 0);
    b.Seek(buffer_seek_start, 0);
    RValue out;
    ASSERT_EQ(b.Read(buffer_text, &out), 0);
    EXPECT_STREQ(out.pString->Text(), "ab");
    EXPECT_EQ(b.m_Position, 3);
    b.Seek(buffer_seek_start, 2);
    ASSERT_EQ(b.Read(buffer_text, &out), 0);
    EXPECT_STREQ(out.pString->Text(), "");
    EXPECT_EQ(b.m_Position, 3);
}

TEST_F(BufferTest, SeeksPeeksAndPokes) {
    Buffer_Standard b(10, buffer_fixed, 1);
    EXPECT_EQ(b.Seek(buffer_seek_end, 3), 7);
    EXPECT_EQ(b.Seek(buffer_seek_end, 20), 0);
    EXPECT_EQ(b.Seek(buffer_seek_start, -5), 0);
    EXPECT_EQ(b.Seek(buffer_seek_relative, INT32_MIN), 0);
    EXPECT_EQ(b.Seek(9, 4), 0);

    b.m_pData[9] = 0x34;
    b.m_pData[0] = 0x12;
    RValue out = RValue::Text("untouched");
    b.Peek(9, buffer_u16, &out);
    EXPECT_EQ(out.Kind(), VALUE_STRING);
    b.Peek(-1, buffer_u8, &out);
    EXPECT_EQ(out.Kind(), VALUE_STRING);
    Buffer_Standard w(10, buffer_wrap, 1);
    std::memcpy(w.m_pData, b.m_pData, 10);
    w.Peek(19, buffer_u16, &out);
    EXPECT_EQ(out.v32, 0x1234);

    Buffer_Standard g(4, buffer_grow, 1);
    const RValue v = N(0xAABBCCDD);
    g.Poke(2, buffer_u32, &v);
    g.Poke(INT32_MAX, buffer_u8, &v);
    g.Poke(-1, buffer_u8, &v);
    EXPECT_EQ(g.m_Size, 4);
    EXPECT_EQ(Bytes(g, 0, 4), "00000000");
    g.Poke(0, buffer_u32, &v);
    EXPECT_EQ(Bytes(g, 0, 4), "ddccbbaa");
}

TEST_F(BufferTest, FillsLayValuesOnTheGridAndZeroTheGaps) {
    struct Case {
        int32_t size, alignment, offset, count;
        const char* bytes;
    };
    const Case cases[] = {
        {6, 1, 0, 6, "ababab"},    {8, 4, 0, 8, "ab00ab00"},
        {8, 4, 1, -1, "x000ab00"},  // starts off the grid: zero up to it
        {8, 1, 6, 10, "xxxxxxab"},  // clipped at the end
        {7, 1, 0, 7, "ababab0"},    // a tail shorter than the value is zeroed
        {6, 2, 4, 4, "abxxab"},     // a wrap buffer goes on at offset 0
    };
    for (const Case& c : cases) {
        const int32_t kind = c.alignment == 2 ? buffer_wrap : buffer_fixed;
        Buffer_Standard b(c.size, kind, c.alignment == 2 ? 1 : c.alignment);
        std::memset(b.m_pData, 0xEE, static_cast<size_t>(c.size));
        const RValue v = N(0xBBAA);
        b.Fill(c.offset, c.count, buffer_u16, &v);
        std::string got;
        for (int32_t i = 0; i < c.size; ++i) {
            const uint8_t x = b.m_pData[i];
            got += x == 0xAA ? 'a' : x == 0xBB ? 'b' : x == 0 ? '0' : 'x';
        }
        // Two bytes per letter pair: a is the low byte.
        EXPECT_EQ(got, c.bytes) << c.size << "/" << c.alignment << "/" << c.offset;
    }
    // An empty text ends the fill without writing.
    Buffer_Standard e(4, buffer_fixed, 1);
    std::memset(e.m_pData, 0xEE, 4);
    const RValue empty = RValue::Text("");
    e.Fill(0, -1, buffer_text, &empty);
    EXPECT_EQ(Bytes(e, 0, 4), "eeeeeeee");
}

TEST_F(BufferTest, CopiesClipGrowAndWrap) {
    Buffer_Standard src(6, buffer_wrap, 1);
    std::memcpy(src.m_pData, "abcdef", 6);
    // A wrap source read round its end into a grow destination, resized to
    // exactly what the copy needs.
    Buffer_Standard grow(0, buffer_grow, 1);
    src.Copy(4, 5, &grow, 1);
    EXPECT_EQ(grow.m_Size, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grow.m_pData) + 1, 5), "efabc");
    // A fixed destination clips; a wrap one goes round.
    Buffer_Standard fixed(4, buffer_fixed, 1);
    src.Copy(0, 6, &fixed, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed.m_pData) + 2, 2), "ab");
    Buffer_Standard wrap(4, buffer_wrap, 1);
    EXPECT_EQ(CopyMemoryToBuffer(&wrap, src.m_pData, 6, 0, 6, 3, false, true, false), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wrap.m_pData), 4), "fcde");
    // Nothing to copy, or nowhere to put it.
    EXPECT_EQ(CopyMemoryToBuffer(&fixed, src.m_pData, 0, 0, 4, 0, false, false, false), -1);
    EXPECT_EQ(CopyMemoryToBuffer(&fixed, src.m_pData, 6, 0, 4, 4, false, false, false), -1);
    EXPECT_EQ(CopyMemoryToBuffer(&fixed, src.m_pData, 6, -50, -1, -9, false, false, false), 4);
    uint8_t raw[3] = {};
    EXPECT_EQ(CopyMemoryToMemory(raw, 3, src.m_pData, 6, 5, 4, 2, true, true), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 3), "abc");
}

TEST_F(BufferTest, RequestsOutsideTheDataFailCleanly) {
    const RValue v = N(1);
    Buffer_Standard fixed(8, buffer_fixed, 1);
    fixed.Seek(buffer_seek_start, INT32_MAX);
    EXPECT_EQ(fixed.Write(buffer_u8, &v), -2);
    RValue out;
    EXPECT_EQ(fixed.Read(buffer_f64, &out), -1);
    // A grow buffer asked to grow past the largest size refuses.
    Buffer_Standard grow(8, buffer_grow, 1);
    grow.Seek(buffer_seek_start, INT32_MAX - 1);
    EXPECT_EQ(grow.Write(buffer_u32, &v), -2);
    EXPECT_EQ(grow.m_Size, 8);
    // Alignment at the top of the range does not overflow the position.
    Buffer_Standard aligned(8, buffer_grow, 1024);
    aligned.Seek(buffer_seek_start, INT32_MAX - 2);
    EXPECT_EQ(aligned.Write(buffer_u8, &v), -2);
    EXPECT_EQ(fixed.WriteBytes("ab", 1, -2), 0);
    EXPECT_EQ(fixed.ReadBytes(nullptr, 1, 4), 0);
    fixed.Fill(INT32_MAX, 4, buffer_u8, &v);
    fixed.Fill(-4, 4, buffer_u8, &v);
    EXPECT_EQ(Bytes(fixed, 0, 8), "0000000000000000");
}

TEST_F(BufferTest, ResizeKeepsBytesAndRefusesEmptyOrBusyBuffers) {
    Buffer_Standard b(4, buffer_wrap, 1);
    std::memcpy(b.m_pData, "wxyz", 4);
    b.m_Position = 3;
    ASSERT_TRUE(b.Resize(2));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.m_pData), 2), "wx");
    EXPECT_EQ(b.m_Position, 0);
    EXPECT_EQ(b.m_UsedSize, 2);
    EXPECT_FALSE(b.Resize(0));
    EXPECT_EQ(b.m_Size, 2);
    // Bytes read in place elsewhere must not move.
    b.m_UseCount = 1;
    EXPECT_FALSE(b.Resize(16));
    Buffer_Standard g(1, buffer_grow, 1);
    g.m_UseCount = 1;
    const RValue v = N(1);
    EXPECT_EQ(g.Write(buffer_u32, &v), -2);
    EXPECT_EQ(g.m_Size, 1);

    // Grown past its bytes, a buffer reads zero there even where its new block
    // lies in freed memory that held other bytes, with or without a gap in
    // front for the alignment.
    for (int32_t alignment : {1, 64}) {
        SCOPED_TRACE(alignment);
        void* dirty = MemoryManager::Alloc(3000, __FILE__, __LINE__, false);
        std::memset(dirty, 0xA5, 3000);
        MemoryManager::Free(dirty);
        Buffer_Standard r(300, buffer_grow, alignment);
        std::memset(r.m_pData, 0x3C, 300);
        ASSERT_TRUE(r.Resize(1400));
        for (int32_t i = 0; i < 300; ++i) ASSERT_EQ(r.m_pData[i], 0x3C) << "byte " << i;
        for (int32_t i = 300; i < 1400; ++i) ASSERT_EQ(r.m_pData[i], 0) << "byte " << i;
    }
}

TEST_F(BufferTest, DigestsFeedTheRangeAndWrapBuffersGoRound) {
    Buffer_Standard b(3, buffer_fixed, 1);
    std::memcpy(b.m_pData, "abc", 3);
    EXPECT_EQ(b.MD5(0, -1), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(b.SHA1(-7, 99), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // "bcab": round the end of "abc".
    Buffer_Standard w(3, buffer_wrap, 1);
    std::memcpy(w.m_pData, "abc", 3);
    Buffer_Standard flat(4, buffer_fixed, 1);
    std::memcpy(flat.m_pData, "bcab", 4);
    EXPECT_EQ(w.SHA1(-2, 4), flat.SHA1(0, -1));
    Buffer_Standard empty(0, buffer_grow, 1);
    EXPECT_EQ(empty.SHA1(0, -1), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(empty.MD5(0, -1), "");
}

TEST_F(BufferTest, CompressedRangesInflateBackAndOtherBytesAreRefused) {
    Buffer_Standard b(20000, buffer_fixed, 1);
    for (int i = 0; i < 20000; ++i) b.m_pData[i] = static_cast<uint8_t>((i * 7) ^ (i >> 3));
    int32_t length = 0;
    uint8_t* z = b.Compress(100, 15000, &length);
    ASSERT_NE(z, nullptr);
    Buffer_Standard packed(z, length, buffer_fixed, 1, true);
    int32_t out = 0;
    uint8_t* back = packed.Decompress(&out);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(out, 15000);
    EXPECT_EQ(std::memcmp(back, b.m_pData + 100, 15000), 0);
    MemoryManager::Free(back);

    Buffer_Standard junk(16, buffer_fixed, 1);
    std::memcpy(junk.m_pData, "not a zlib strea", 16);
    uint8_t* none = nullptr;
    EXPECT_EQ(CapturedLog([&] { none = junk.Decompress(&out); }),
              "inflate failed with error:{0}\n");
    EXPECT_EQ(none, nullptr);
    // A stream cut short is refused the same way.
    Buffer_Standard cut(z ? length / 2 : 0, buffer_fixed, 1);
    std::memcpy(cut.m_pData, packed.m_pData, static_cast<size_t>(length / 2));
    EXPECT_EQ(CapturedLog([&] { none = cut.Decompress(&out); }), "inflate failed with error:{0}\n");
    Buffer_Standard empty(0, buffer_grow, 1);
    EXPECT_EQ(empty.Compress(0, -1, &out), nullptr);
}

}  // namespace
