/*
 * Exercises the bounds-checked reader on a nine-byte image. Good reads return their values and
 * leave the view unfailed. A bad one sets a failure that sticks, and its message carries the chunk
 * set earlier and the field name passed to the call. List checks measure against the current
 * chunk.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/data/data_view.h"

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
    EXPECT_EQ(v.U16(1, "half"), 0x0302u);
    EXPECT_STREQ(v.String(4, "name"), "ab");
    // Offset 0 stands for a missing string: it gives null without failing the view, so line order
    // before the Failed check matters.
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
    // Each case needs a fresh view because a failure sticks. The huge operands would wrap if
    // simply added: 4 + SIZE_MAX comes to 3, which looks in range.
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
    v.SetChunk("SCPT", 0, 8);
    // Two 4-byte entries from 0 end exactly at the body's end, 8; from 4 they would end at 12.
    EXPECT_TRUE(v.CheckList(0, 2, 4, "entries"));
    EXPECT_FALSE(v.CheckList(4, 2, 4, "entries"));
}
