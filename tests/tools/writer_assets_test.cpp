// Field placement of the resource chunks: backgrounds, fonts, paths,
// timelines, sounds and the small list chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/writer/asset_chunks.h"
#include "tools/writer/code_chunks.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/sound_chunks.h"
#include "tools/writer/texture_chunks.h"

using namespace vtwriter;

namespace {

// Builds small files from hand-filled descriptions and reads single words back at fixed offsets,
// to check where the writer puts each field. The chunks go into a ChunkList, whose Build gives the
// bytes; list records are then found by chunk tag and index. References given as indices are
// expected as file offsets, so the chunk they point into has to be in the same list.
float F32At(const FileBytes& f, size_t pos) {
    uint32_t u = ReadU32(f, pos);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

uint16_t U16At(const FileBytes& f, size_t pos) {
    return f[pos] | f[pos + 1] << 8;
}

// Adds one page entry and the strings beside the chunk under test, since its records point at
// both. The descriptions here can thus use page entry 0 and no other.
FileBytes BuildWith(Chunk chunk, FileFormat format = {}) {
    ChunkList list(format);
    list.Add(std::move(chunk));
    list.Add(PageEntriesChunk({WholeFrameEntry(0, 0, 8, 8, 0)}));
    list.Add(StringsChunk());
    return list.Build();
}

}  // namespace

TEST(WriterAssets, BackgroundTileSetFollowsTheVersionWord) {
    BackgroundDesc plain;
    plain.name = "bg";
    plain.pageEntry = 0;
    BackgroundDesc tiles = plain;
    TileSetDesc t;
    t.tileWidth = 16;
    t.columns = 4;
    t.framesPerTile = 2;
    t.tileCount = 2;
    // The two halves differ, 1 high and 2 low, so swapped words would show.
    t.frameTime = 0x100000002ull;
    t.tiles = {1, 2, 3, 4};
    tiles.tileSet = t;
    const FileBytes f = BuildWith(BackgroundsChunk({plain, tiles}));
    const size_t a = ListRecord(f, "BGND", 0);
    EXPECT_EQ(ReadU32(f, a + 16), ListRecord(f, "TPAG", 0));
    EXPECT_EQ(ReadU32(f, a + 20), 1u);
    // The plain record ends after its version word, 24 bytes in, with no room kept for a tile set.
    EXPECT_EQ(ListRecord(f, "BGND", 1), a + 24);
    const size_t b = a + 24;
    EXPECT_EQ(ReadU32(f, b + 20), 2u);
    EXPECT_EQ(ReadU32(f, b + 24), 16u);
    EXPECT_EQ(ReadU32(f, b + 40), 4u);
    EXPECT_EQ(ReadU32(f, b + 56), 2u);  // u64 frame time, low word
    EXPECT_EQ(ReadU32(f, b + 60), 1u);
    // The tiles start at 64 and take 4 bytes each, so the fourth is at + 12. There are 2 tiles of
    // 2 frames, hence 4 numbers.
    EXPECT_EQ(ReadU32(f, b + 64 + 12), 4u);
}

TEST(WriterAssets, FontPacksItsRangeWordSortsGlyphsAndEndsWithTheTable) {
    FontDesc d;
    d.name = "fnt";
    d.first = 65;
    d.charset = 1;
    d.antialias = 3;
    d.last = 90;
    d.pageEntry = 0;
    // Given as 66 before 65 so that the sorting shows.
    d.glyphs = {{66, 1, 2, 3, 4, 5, 6, {{65, -1}}}, {65, 7, 8, 9, 10, 11, 12, {}}};
    FontsDesc fonts;
    fonts.fonts = {d};
    fonts.characterTable[200] = 0x25AF;
    const FileBytes f = BuildWith(FontsChunk(fonts));
    const size_t r = ListRecord(f, "FONT", 0);
    // The first character takes the low 16 bits, the charset the next 8 and the antialias level
    // the top 8. The level is stored one higher: 3 becomes 4.
    EXPECT_EQ(ReadU32(f, r + 20), 65u | 1u << 16 | 4u << 24);
    EXPECT_EQ(ReadU32(f, r + 28), ListRecord(f, "TPAG", 0));
    EXPECT_EQ(ReadU32(f, r + 40), 2u);
    const size_t g0 = ReadU32(f, r + 44);
    const size_t g1 = ReadU32(f, r + 48);
    EXPECT_EQ(U16At(f, g0), 65);
    EXPECT_EQ(U16At(f, g0 + 14), 0);
    // A glyph without kerning takes 16 bytes, the last two being its pair count of 0.
    EXPECT_EQ(g1, g0 + 16);
    EXPECT_EQ(U16At(f, g1), 66);
    EXPECT_EQ(U16At(f, g1 + 10), 5);  // shift
    EXPECT_EQ(U16At(f, g1 + 14), 1);  // kerning pairs
    // The pair's amount of -1, seen as an unsigned 16-bit word.
    EXPECT_EQ(U16At(f, g1 + 18), 0xFFFF);
    const ChunkSpan span = FindChunk(f, "FONT");
    // The table is 256 words of 2 bytes at the chunk's end, so entry 200 is at byte 400 of the
    // last 512. Entry 255 was not set and maps to itself.
    EXPECT_EQ(U16At(f, span.data + span.length - 512 + 400), 0x25AF);
    EXPECT_EQ(U16At(f, span.data + span.length - 2), 255);
}

TEST(WriterAssets, PathsAndTimelinesPointAtTheirPartsInPlace) {
    PathDesc p;
    p.name = "pth";
    p.kind = 1;
    p.closed = true;
    p.precision = 8;
    p.points = {{1, 2, 100}, {3, 4, 50}};
    TimelineDesc t;
    t.name = "tml";
    t.moments = {{10, 4}, {20, -1}};
    ChunkList list;
    list.Add(PathsChunk({p}));
    list.Add(TimelinesChunk({std::nullopt, t}));
    list.Add(StringsChunk());
    const FileBytes f = list.Build();

    const size_t r = ListRecord(f, "PATH", 0);
    EXPECT_EQ(ReadU32(f, r + 4), 1u);
    EXPECT_EQ(ReadU32(f, r + 8), 1u);
    EXPECT_EQ(ReadU32(f, r + 12), 8u);
    EXPECT_EQ(ReadU32(f, r + 16), 2u);
    // Points start at 20 and hold three floats, so the second is at 20 + 12 = 32 and its last
    // float, 50, at 40.
    EXPECT_EQ(F32At(f, r + 32), 3.0f);
    EXPECT_EQ(F32At(f, r + 40), 50.0f);

    // An absent timeline keeps its index through a zero slot.
    EXPECT_EQ(ReadU32(f, ListSlot(f, "TMLN", 0)), 0u);
    const size_t m = ListRecord(f, "TMLN", 1);
    EXPECT_EQ(ReadU32(f, m + 4), 2u);
    EXPECT_EQ(ReadU32(f, m + 8), 10u);
    EXPECT_EQ(ReadU32(f, m + 16), 20u);
    // Moments are pairs of a time and an offset; the code index -1 gives a zero offset instead of
    // an action list.
    EXPECT_EQ(ReadU32(f, m + 20), 0u);
    const size_t actions = ReadU32(f, m + 12);  // the action list, no sub-type word
    EXPECT_EQ(ReadU32(f, actions), 1u);
    EXPECT_EQ(ReadU32(f, ReadU32(f, actions + 4) + 32), 4u);
}

TEST(WriterAssets, SoundsAudioGroupsAndSmallLists) {
    SoundDesc s;
    s.name = "snd";
    s.kind = 1;
    s.fileName = "snd.ogg";
    s.volume = 0.5f;
    s.groupOrPreload = 1;
    s.audioIndex = 0;
    ChunkList list;
    list.Add(SoundsChunk({s}));
    list.Add(AudioGroupsChunk({"audiogroup_default", "music"}));
    list.Add(GlobalInitialisersChunk({3, 1}));
    list.Add(PageEntriesChunk({WholeFrameEntry(0, 0, 8, 8, 0)}));
    list.Add(EmbeddedImagesChunk({{"pt_shape_disk", 0}, {"none", -1}}));
    list.Add(StringsChunk());
    list.Add(AudioChunk({{'R', 'I', 'F', 'F', 0}}));
    const FileBytes f = list.Build();

    const size_t r = ListRecord(f, "SOND", 0);
    EXPECT_EQ(ReadU32(f, r + 4), 1u);
    EXPECT_EQ(F32At(f, r + 20), 0.5f);
    EXPECT_EQ(ReadU32(f, r + 28), 1u);
    EXPECT_EQ(ReadU32(f, r + 32), 0u);
    const size_t audio = ListRecord(f, "AUDO", 0);
    EXPECT_EQ(ReadU32(f, audio), 5u);
    EXPECT_EQ(f[audio + 4], 'R');
    // Two steps lead to the name: the slot gives the record, and the record gives the offset of
    // the characters themselves, past the length word.
    const size_t group = ReadU32(f, ListRecord(f, "AGRP", 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[group])), "music");
    // The count, two slots and two records of one word each.
    EXPECT_EQ(FindChunk(f, "AGRP").length, 4u + 8 + 8);
    const ChunkSpan glob = FindChunk(f, "GLOB");
    EXPECT_EQ(glob.length, 12u);
    EXPECT_EQ(ReadU32(f, glob.data + 4), 3u);
    // A version word comes before the count here. The pairs of name and page entry start at 8, so
    // the entries are at 12 and 20, and -1 is written as a zero offset.
    const ChunkSpan embi = FindChunk(f, "EMBI");
    EXPECT_EQ(ReadU32(f, embi.data), 1u);
    EXPECT_EQ(ReadU32(f, embi.data + 4), 2u);
    EXPECT_EQ(ReadU32(f, embi.data + 12), ListRecord(f, "TPAG", 0));
    EXPECT_EQ(ReadU32(f, embi.data + 20), 0u);
}
