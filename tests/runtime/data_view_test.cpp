/*
 * Exercises bounds-checked access to a nine-byte image: reads, writes, list checks and chunk
 * ranges. A view remembers its failure and later reads give 0, so tests build a new view after
 * provoking one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/runtime/data_view.h"

namespace {

std::vector<uint8_t> Image() {
    // 0: u32 0x04030201; 4: "ab\0"; 7: "cd" without a terminator at the end.
    return {0x01, 0x02, 0x03, 0x04, 'a', 'b', 0, 'c', 'd'};
}

}  // namespace

TEST(DataView, ReadsLittleEndianInsideTheImage) {
    auto img = Image();
    CDataView v(img.data(), img.size());
    EXPECT_EQ(v.U32(0, "word"), 0x04030201u);
    // Offset 1 is unaligned; bytes 02 03 read low byte first.
    EXPECT_EQ(v.U16(1, "half"), 0x0302u);
    EXPECT_STREQ(v.String(4, "name"), "ab");
    // Offset 0 stands for no string and is not an error.
    EXPECT_EQ(v.String(0, "absent"), nullptr);
    EXPECT_FALSE(v.Failed());
}

TEST(DataView, OutOfRangeReadsFailOnceAndNameChunkAndField) {
    struct Case {
        const char* what;
        void (*read)(CDataView&);
    } cases[] = {
        {"word past end", [](CDataView& v) { v.U32(6, "field"); }},
        {"huge offset", [](CDataView& v) { v.U64(SIZE_MAX - 2, "field"); }},
        {"string past end", [](CDataView& v) { v.String(100, "field"); }},
        {"unterminated string", [](CDataView& v) { v.String(7, "field"); }},
        {"bytes overflow", [](CDataView& v) { v.Bytes(4, SIZE_MAX, "field"); }},
        {"list too long", [](CDataView& v) { v.CheckList(0, 3, 4, "field"); }},
        {"negative count", [](CDataView& v) { v.CheckList(0, -1, 4, "field"); }},
    };
    // The huge offsets guard against wrapped sums: SIZE_MAX - 2 plus 8 bytes wraps to 5, which
    // would look as if it were inside the image.
    for (const Case& c : cases) {
        auto img = Image();
        CDataView v(img.data(), img.size());
        v.SetChunk("OBJT", 0, img.size());
        c.read(v);
        ASSERT_TRUE(v.Failed()) << c.what;
        EXPECT_NE(v.Error().find("OBJT"), std::string::npos) << c.what;
        EXPECT_NE(v.Error().find("field"), std::string::npos) << c.what;
        EXPECT_EQ(v.U32(0, "later"), 0u) << c.what;  // reads after a failure give 0
    }
}

TEST(DataView, ListChecksUseTheChunkBody) {
    auto img = Image();
    CDataView v(img.data(), img.size());
    // Two 4-byte elements fill the 8 bytes exactly from offset 0, but from offset 4 they would end
    // at 12.
    v.SetChunk("SCPT", 0, 8);
    EXPECT_TRUE(v.CheckList(0, 2, 4, "entries"));
    EXPECT_FALSE(v.CheckList(4, 2, 4, "entries"));
}

TEST(DataView, WritesOnlyThroughAWritableImage) {
    auto img = Image();
    // The const pointer selects the read-only view.
    CDataView readOnly(static_cast<const uint8_t*>(img.data()), img.size());
    EXPECT_FALSE(readOnly.PutU32(0, 7, "word"));
    EXPECT_NE(readOnly.Error().find("read-only"), std::string::npos);

    CDataView v(img.data(), img.size());
    EXPECT_TRUE(v.PutU16(0, 0xBEEF, "half"));
    EXPECT_EQ(v.U16(0, "half"), 0xBEEFu);
    EXPECT_FALSE(v.PutU32(6, 1, "word"));  // 6 + 4 runs past the end
    // A refused write changes no byte; the low byte of 1 would have landed here.
    EXPECT_EQ(img[6], 0);
}

TEST(DataView, RecordsListsAndChunkRanges) {
    auto img = Image();
    CDataView v(img.data(), img.size());
    v.SetChunk("TPAG", 0, 8);
    EXPECT_EQ(v.RecordAt(0, 4, "entry"), 0u);  // absent, no error
    // The record ends at 9, inside the image though past the chunk's 8 bytes. CheckInChunk refuses
    // that same range below.
    EXPECT_EQ(v.RecordAt(4, 5, "entry"), 4u);
    EXPECT_TRUE(v.CheckInChunk(4, 4, "field"));
    EXPECT_FALSE(v.Failed());
    EXPECT_FALSE(v.CheckInChunk(4, 5, "field"));

    CDataView w(img.data(), img.size());
    w.SetChunk("TPAG", 0, 9);
    // The view reads the caller's memory directly, so edits to the array show at once. A count of
    // 2 needs 4 + 8 = 12 bytes, more than the 9 present.
    img[0] = 1;
    img[1] = img[2] = img[3] = 0;
    EXPECT_EQ(w.ListCount(0, 4, "count"), 1u);  // one 4-byte element after the count
    img[0] = 2;
    EXPECT_EQ(w.ListCount(0, 4, "count"), 0u);
    EXPECT_TRUE(w.Failed());
    CDataView x(img.data(), img.size());
    EXPECT_EQ(x.RecordAt(6, 4, "entry"), 0u);
    EXPECT_NE(x.Error().find("entry"), std::string::npos);
}
