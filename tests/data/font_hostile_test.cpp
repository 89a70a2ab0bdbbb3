// Run-time fonts built to cost as much as possible: tiny TrueType files made
// here byte by byte, whose character map sends every 16-bit character to one
// glyph that kerns with itself. Loading them must stay quick and small while
// every glyph still lists its first 128 pairs in map order.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/font.h"
#include "tests/common/file_areas.h"
#include "tests/common/graphics_fixture.h"

namespace {

void PutU16(std::string* out, uint32_t v) {
    out->push_back(static_cast<char>(v >> 8 & 0xff));
    out->push_back(static_cast<char>(v & 0xff));
}

void PutU32(std::string* out, uint32_t v) {
    PutU16(out, v >> 16);
    PutU16(out, v & 0xffff);
}

// A TrueType file of two empty glyphs (0 and 1, 500 units wide, 1000 units
// to the em). Its Unicode map (format 13, one group) sends characters 0 to
// 0xFFFF to glyph 1, and its "kern" table lists the pair (1, 1) at -200
// units `repeats` times.
std::string OneGlyphFont(uint32_t repeats) {
    std::string head;
    PutU32(&head, 0x00010000);  // version
    PutU32(&head, 0x00010000);  // font revision
    PutU32(&head, 0);           // checksum adjustment
    PutU32(&head, 0x5F0F3CF5);  // magic number
    PutU16(&head, 0);           // flags
    PutU16(&head, 1000);        // units per em
    head.append(16, '\0');      // created, modified
    // The bounding box; then style, smallest size and direction; short loca
    // offsets; glyph data format 0.
    for (const uint32_t v : {0u, 0u, 500u, 800u, 0u, 0u, 0u, 0u, 0u}) PutU16(&head, v);

    std::string hhea;
    PutU32(&hhea, 0x00010000);
    PutU16(&hhea, 800);            // ascender
    PutU16(&hhea, 0x10000 - 200);  // descender
    PutU16(&hhea, 0);              // line gap
    PutU16(&hhea, 500);            // widest advance
    for (int i = 0; i < 3; ++i) PutU16(&hhea, 0);
    PutU16(&hhea, 1);  // caret slope rise
    for (int i = 0; i < 7; ++i) PutU16(&hhea, 0);
    PutU16(&hhea, 2);  // horizontal metrics

    std::string maxp;
    PutU32(&maxp, 0x00010000);
    PutU16(&maxp, 2);  // glyphs
    for (int i = 0; i < 4; ++i) PutU16(&maxp, 0);
    PutU16(&maxp, 2);  // zones
    for (int i = 0; i < 8; ++i) PutU16(&maxp, 0);

    std::string hmtx;
    for (int g = 0; g < 2; ++g) {
        PutU16(&hmtx, 500);
        PutU16(&hmtx, 0);
    }
    std::string loca(6, '\0');  // both glyphs empty
    std::string glyf(4, '\0');

    std::string cmap;
    PutU16(&cmap, 0);
    PutU16(&cmap, 1);
    PutU16(&cmap, 3);   // Windows
    PutU16(&cmap, 10);  // full Unicode
    PutU32(&cmap, 12);
    PutU16(&cmap, 13);  // many characters to one glyph
    PutU16(&cmap, 0);
    PutU32(&cmap, 28);
    PutU32(&cmap, 0);
    PutU32(&cmap, 1);
    PutU32(&cmap, 0);
    PutU32(&cmap, 0xFFFF);
    PutU32(&cmap, 1);

    std::string kern;
    PutU16(&kern, 0);
    PutU16(&kern, 1);
    PutU16(&kern, 0);
    PutU16(&kern, 14 + 6 * repeats);
    PutU16(&kern, 0x0001);  // horizontal, format 0
    PutU16(&kern, repeats);
    for (int i = 0; i < 3; ++i) PutU16(&kern, 0);
    for (uint32_t i = 0; i < repeats; ++i) {
        PutU16(&kern, 1);
        PutU16(&kern, 1);
        PutU16(&kern, 0x10000 - 200);
    }

    // Table records in tag order, each table padded to 4 bytes.
    const std::vector<std::pair<const char*, const std::string*>> tables = {
        {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
        {"hmtx", &hmtx}, {"kern", &kern}, {"loca", &loca}, {"maxp", &maxp}};
    std::string file;
    PutU32(&file, 0x00010000);
    PutU16(&file, static_cast<uint32_t>(tables.size()));
    PutU16(&file, 128);
    PutU16(&file, 3);
    PutU16(&file, 0);
    uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
    std::string bodies;
    for (const auto& [tag, bytes] : tables) {
        file.append(tag, 4);
        PutU32(&file, 0);
        PutU32(&file, offset);
        PutU32(&file, static_cast<uint32_t>(bytes->size()));
        bodies += *bytes;
        bodies.append((4 - bytes->size() % 4) % 4, '\0');
        offset = static_cast<uint32_t>(12 + 16 * tables.size() + bodies.size());
    }
    return file + bodies;
}

class HostileFontTest : public NullDeviceTest {
protected:
    void TearDown() override {
        Font_FreeAll();
        NullDeviceTest::TearDown();
    }
};

// Without a bound, every character gathered all 65,536 characters of its
// glyph before keeping 128 (a load that never ends), and a pair repeated
// 2,000 times multiplied that list by 2,000 (past 1 GB).
TEST_F(HostileFontTest, OneGlyphForEveryCharacterKeepsTheFirstPairsOfTheMap) {
    for (const uint32_t repeats : {1u, 2000u}) {
        SCOPED_TRACE(repeats);
        ScopedFileAreas areas;
        const std::string bytes = OneGlyphFont(repeats);
        std::ofstream(areas.bundle.File("one_glyph.ttf"), std::ios::binary) << bytes;
        CFontVT* font = Font_Data(Font_Add("one_glyph.ttf", 12, false, false, 32, 127));
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(font->GetGlyphCount(), 65536);  // character 0 to 0xFFFF, the space once
        ASSERT_FALSE(font->GetGlyph(0)->kerning.empty());
        const int16_t amount = font->GetGlyph(0)->kerning[0].second;
        EXPECT_LT(amount, 0);
        for (const uint16_t c : {0, 5, 200, 0xFFFF}) {
            SCOPED_TRACE(c);
            const FontGlyph* glyph = font->GetGlyph(c);
            ASSERT_NE(glyph, nullptr);
            std::vector<std::pair<int16_t, int16_t>> expected;
            for (uint32_t d = 0; expected.size() < 128; ++d)
                if (d != c) expected.emplace_back(static_cast<int16_t>(d), amount);
            EXPECT_EQ(glyph->kerning, expected);
        }
        Font_FreeAll();
    }
}

}  // namespace
