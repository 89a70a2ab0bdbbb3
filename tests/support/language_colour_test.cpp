// The language chunk's table, colour conversion and mixing, SHA-1, and the
// CD back ends.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/data_view.h"
#include "engine/support/cd_audio.h"
#include "engine/support/colour.h"
#include "engine/support/language.h"
#include "tests/common/chunk_image.h"
#include "tools/writer/context.h"

namespace {

// A "LANG" body: languages x entries, texts "<language>:<entry>"; a text
// offset of badOffset replaces the first language's first text.
ChunkImage LanguageImage(int languages, int entries, uint32_t badOffset = 0) {
    // The body is a zero word, the language count at byte 4, the entry count at byte 8, the entry
    // names once, then for each language its name, its region and one text per entry. The tests
    // below patch the counts at those offsets, so a change of this order must be carried over to
    // them.
    return BuildChunkImage({{"LANG", [=](vtwriter::Context& c) {
                                 c.out.U32(0);
                                 c.out.U32(static_cast<uint32_t>(languages));
                                 c.out.U32(static_cast<uint32_t>(entries));
                                 for (int e = 0; e < entries; ++e)
                                     c.StrRef("entry" + std::to_string(e));
                                 for (int l = 0; l < languages; ++l) {
                                     c.StrRef("lang" + std::to_string(l));
                                     c.StrRef("region" + std::to_string(l));
                                     for (int e = 0; e < entries; ++e) {
                                         // Zero means no replacement. The raw offset takes the
                                         // place of the text's reference, so the fields around it
                                         // are written as usual.
                                         if (l == 0 && e == 0 && badOffset) {
                                             c.out.U32(badOffset);
                                             continue;
                                         }
                                         c.StrRef(std::to_string(l) + ":" + std::to_string(e));
                                     }
                                 }
                             }}});
}

TEST(Language, TheChunkFillsTheTable) {
    const ChunkImage image = LanguageImage(2, 3);
    CDataView view = image.ViewOf("LANG");
    ASSERT_TRUE(Language_Load(view)) << view.Error();
    EXPECT_EQ(Languages.languageCount, 2);
    EXPECT_EQ(Languages.entryCount, 3);
    // A load that finds languages selects the first one; freeing puts -1 back, which stands for
    // none.
    EXPECT_EQ(Languages.current, 0);
    EXPECT_STREQ(Languages.entryNames[2], "entry2");
    EXPECT_STREQ(Languages.languages[1].region, "region1");
    EXPECT_STREQ(Languages.languages[1].texts[2], "1:2");
    Language_Free();
    EXPECT_EQ(Languages.current, -1);
}

TEST(Language, EmptyCountsAndBadOffsets) {
    for (auto [l, e] : {std::pair{2, 0}, std::pair{0, 2}, std::pair{-1, 5}}) {
        // A negative count cannot drive the writer's loops, so the image is built with 0 and the
        // real count is patched in afterwards.
        const ChunkImage image = LanguageImage(l > 0 ? l : 0, e > 0 ? e : 0);
        std::vector<uint8_t> bytes = image.bytes;
        ChunkImage patched{bytes};
        size_t begin = 0, end = 0;
        ASSERT_TRUE(patched.Find("LANG", &begin, &end));
        patched.bytes[begin + 4] = static_cast<uint8_t>(l);
        // The count is little-endian: -1 needs 0xFF in all four bytes, while 2 and 0 need zeros
        // above the low byte. The entry counts here are small and not negative, so one byte is
        // enough for them.
        patched.bytes[begin + 5] = patched.bytes[begin + 6] = patched.bytes[begin + 7] =
            l < 0 ? 0xFF : 0;
        patched.bytes[begin + 8] = static_cast<uint8_t>(e);
        CDataView view = patched.ViewOf("LANG");
        // A count of zero or less on either side is no failure: the load succeeds, and both counts
        // read 0 even where the chunk gave the other as 2 or 5.
        EXPECT_TRUE(Language_Load(view));
        EXPECT_EQ(Languages.languageCount, 0);
        EXPECT_EQ(Languages.entryCount, 0);
        EXPECT_EQ(Languages.current, -1);
    }
    // A text outside the file is no text; counts beyond the chunk refuse it.
    const ChunkImage bad = LanguageImage(1, 1, 0x7FFFFFF0);
    CDataView view = bad.ViewOf("LANG");
    ASSERT_TRUE(Language_Load(view));
    EXPECT_EQ(Languages.languages[0].texts[0], nullptr);
    ChunkImage huge = LanguageImage(1, 1);
    size_t begin = 0, end = 0;
    ASSERT_TRUE(huge.Find("LANG", &begin, &end));
    // Two low bytes of 0xFF turn the count of 1 into 65535 languages, in a chunk that has room for
    // one.
    huge.bytes[begin + 4] = 0xFF;
    huge.bytes[begin + 5] = 0xFF;
    CDataView hugeView = huge.ViewOf("LANG");
    EXPECT_FALSE(Language_Load(hugeView));
    EXPECT_NE(hugeView.Error().find("language records"), std::string::npos);
    // The table is global, so it is emptied here for whichever test runs next.
    Language_Free();
}

TEST(Colour, HueSaturationValue) {
    struct Row {
        uint32_t colour;
        uint32_t hue, saturation, value;
    } rows[] = {
        {255, 0, 255, 255},         // red
        {65280, 85, 255, 255},      // green
        {16711680, 170, 255, 255},  // blue
        {4235519, 21, 191, 255},    // orange
        {0x808080, 0, 0, 128},      // grey
        {0x404080, 0, 128, 128},    // dark red: saturation is delta / max
        {0xFFFFFF, 0, 0, 255},
        {254, 0, 255, 254},  // 254 x (1/255) x 255 + 0.5 truncates to 254, not 255
    };
    for (const Row& r : rows) {
        // Hue is in the low byte, saturation in the next and value in the third. Hue runs over 0
        // to 255 for the full turn: orange is (255, 160, 64), about 30.2 degrees, and 30.2 x 255 /
        // 360 gives 21.
        const uint32_t hsv = ColourToHSV(r.colour);
        EXPECT_EQ(hsv & 255, r.hue) << r.colour;
        EXPECT_EQ((hsv >> 8) & 255, r.saturation) << r.colour;
        EXPECT_EQ((hsv >> 16) & 255, r.value) << r.colour;
    }
    EXPECT_EQ(HSVToColour(0, 255, 255), 255u);
    EXPECT_EQ(HSVToColour(85, 255, 255), 65280u);
    EXPECT_EQ(HSVToColour(170, 255, 255), 16711680u);
    // Hue 255 is a full turn, so it must land in the first sector again and not in a seventh.
    EXPECT_EQ(HSVToColour(255, 255, 255), HSVToColour(0, 255, 255));
    EXPECT_EQ(HSVToColour(0, 0, 128), 8421504u);
    // The second sector (hue 43 ... 84) is (q, v, p), the fourth (128 ... 169)
    // (p, q, v).
    EXPECT_EQ(HSVToColour(60, 255, 255), 150u | 255u << 8);
    // 140 x 6 / 255 is 3.294: sector index 3, fraction 0.294. At full saturation p is 0 and q is
    // 255 x (1 - 0.294) = 180.
    EXPECT_EQ(HSVToColour(140, 255, 255), 180u << 8 | 255u << 16);
    // Half saturation makes p differ from zero, so a mix-up of p with an empty channel shows: p is
    // 200 x (1 - 128/255), about 99.6, which rounds to 100.
    EXPECT_EQ(HSVToColour(140, 128, 200), 100u | 170u << 8 | 200u << 16);
    // The sixth sector (hue 213 ... 254) is (v, p, q).
    EXPECT_EQ(HSVToColour(230, 255, 255), 255u | 150u << 16);
    EXPECT_EQ(HSVToColour(230, 128, 200), 200u | 100u << 8 | 159u << 16);
    // make_colour_hsv packs its arguments first: 256 is hue 0, 300 is 44.
    const uint32_t packed = PackColour(300, 255, 255);
    EXPECT_EQ(HSVToColour(packed & 255, (packed >> 8) & 255, (packed >> 16) & 255),
              HSVToColour(44, 255, 255));
    EXPECT_EQ(PackColour(256, 0, 0) & 255, 0u);
    // 300 is 0x12C, so its ninth bit lands in bit 24, above the three colour bytes.
    EXPECT_EQ(PackColour(1, 2, 300), 1u | 2u << 8 | 300u << 16);  // c is not masked
    // The first argument goes into the high byte here, where PackColour puts it into the low one.
    EXPECT_EQ(PackColourReversed(1, 2, 3), 0x010203u);
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(PackColourFromBytes(bytes), 0x010203u);
}

TEST(Colour, MergeRoundsToEvenAndWraps) {
    EXPECT_EQ(MergeColour(0x000000, 0xFFFFFF, 0.5f), 8421504u);  // 127.5 -> 128
    // Together with the case above this pins ties to even: rounding halves up would give 127 here,
    // rounding them down would give 127 there.
    EXPECT_EQ(MergeColour(0x000000, 0x0000FD, 0.5f), 126u);      // 126.5 -> 126, not 127
    // An amount above 1 extrapolates with no clamp: 0 + 255 x 2 is 510, and 510 - 256 leaves 254.
    EXPECT_EQ(MergeColour(0, 0xFF, 2.0f) & 255, 254u);           // 510 wraps
    EXPECT_EQ(MergeColour(0x0000FF, 0xFF0000, 0.0f), 0x0000FFu);
}

TEST(CdAudio, NothingPlaysButTheDriveIsThere) {
    CD_Init();
    // The play request comes before the checks, so they show that it starts nothing and moves no
    // position.
    CD_Play(1, 2);
    EXPECT_TRUE(CD_Present());
    EXPECT_FALSE(CD_Playing());
    EXPECT_FALSE(CD_Paused());
    EXPECT_EQ(CD_Number() + CD_Track() + CD_Length() + CD_TrackLength(1) + CD_Position() +
                  CD_TrackPosition(),
              0);
}

}  // namespace
