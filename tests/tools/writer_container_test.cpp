// Byte sink offsets, the container and the header, checked byte for byte
// against layouts computed by hand.
#include <gtest/gtest.h>

#include "tests/tools/le_bytes.h"
#include "tools/writer/chunk_list.h"
#include "tools/writer/code_chunks.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/header_chunk.h"

using namespace vtwriter;

// Each reference written before Resolve is a word that gets its value later, so the test reads
// every one back by its position in the sink. The trailing numbers give the offset at which each
// call starts writing.
TEST(WriterSink, DeferredOffsetsAreFilledForwardAndBackward) {
    ByteSink s;
    s.U32(0xAAAAAAAA);            // 0
    Label back = s.Here("back");  // 4
    s.U32(0xBBBBBBBB);            // 4
    Label ahead = s.NewLabel("ahead");
    s.Offset(ahead);    // 8
    // The second argument is added to the label's position: "back" sits at 4, so the word becomes
    // 4 + 2 = 6.
    s.Offset(back, 2);  // 12
    s.Offset(Label{});  // 16: absent
    // A relative reference counts from its own word and not from the start of the sink: 24 - 20 =
    // 4.
    s.Relative(ahead);  // 20
    s.Place(ahead);     // 24
    s.U32(0xCCCCCCCC);
    std::string error;
    ASSERT_TRUE(s.Resolve(&error)) << error;
    EXPECT_EQ(s.ReadU32(8), 24u);
    EXPECT_EQ(s.ReadU32(12), 6u);
    EXPECT_EQ(s.ReadU32(16), 0u);
    EXPECT_EQ(s.ReadU32(20), 4u);
    // An ordinary word lying between the references has to come through Resolve unchanged.
    EXPECT_EQ(s.ReadU32(4), 0xBBBBBBBBu);
}

TEST(WriterSink, OffsetToSomethingNeverWrittenFailsNamingIt) {
    ByteSink s;
    // The label is created and referenced but never given a place, so Resolve has no position to
    // store and must return false.
    s.Offset(s.NewLabel("sprite frame 3"));
    std::string error;
    EXPECT_FALSE(s.Resolve(&error));
    EXPECT_NE(error.find("sprite frame 3"), std::string::npos) << error;

    // The same through a chunk: a sprite-less page entry reference.
    ChunkList list;
    // Asking for the anchor creates the reference, but no chunk in this list writes page entry 5.
    // The message names the kind and index, and since it differs from the sprite frame text, a
    // message left in `error` from above can't satisfy the check.
    list.Add("TEST", [](Context& c) { c.out.Offset(c.Anchor(AnchorKind::PageEntry, 5)); });
    std::vector<uint8_t> file;
    EXPECT_FALSE(list.Build(&file, &error));
    EXPECT_NE(error.find("texture-page entry 5"), std::string::npos) << error;
}

TEST(WriterContainer, ChunksFollowEachOtherWithExactLengths) {
    ChunkList list;
    list.AddRaw("ABCD", {1, 2, 3});
    list.AddRaw("WXYZ", {});
    LeBytes e;
    // 19 is the sum of both chunks, each with an 8-byte header: (8 + 3) + (8 + 0).
    e.Tag("FORM").U32(19);                   // 27 bytes - 8
    e.Tag("ABCD").U32(3).U8(1).U8(2).U8(3);  // no padding after odd data
    e.Tag("WXYZ").U32(0);
    EXPECT_EQ(list.Build(), e.b);
}

// STRG is added first although NAME makes the references that fill it, so the text of one chunk
// depends on a later one. Two requests for "ab" must give one stored string.
TEST(WriterContainer, StringsAreSharedAndTheStringChunkMayComeFirst) {
    ChunkList list;
    list.Add(StringsChunk());
    list.Add("NAME", [](Context& c) {
        c.StrRef("ab");
        c.StrRef("ab");
        c.OptStrRef(std::nullopt);
    });
    LeBytes e;
    // 8 + 16 for STRG and 8 + 12 for NAME make 44.
    e.Tag("FORM").U32(44);
    // The record at 24 opens with a 4-byte length, so the characters start at 28, the value NAME
    // stores twice. The absent string is stored as 0.
    e.Tag("STRG").U32(16).U32(1).U32(24).String("ab");  // data 16..31, "ab" at 24
    e.Tag("NAME").U32(12).U32(28).U32(28).U32(0);       // references point at the characters
    EXPECT_EQ(list.Build(), e.b);
}

TEST(WriterHeader, Format15HeaderIsLaidOutByteForByte) {
    HeaderDesc h;
    h.debugOff = 1;
    h.formatVersion = 15;
    h.gameFileName = "file";
    h.configName = "cfg";
    h.lastInstanceId = 100005;
    h.lastTileId = 10000003;
    h.gameId = 77;
    for (int i = 0; i < 16; ++i) h.identifier[i] = static_cast<uint8_t>(i + 1);
    h.projectName = "proj";
    h.projectGeneration = 1;
    h.windowWidth = 1024;
    h.windowHeight = 768;
    h.infoFlags = 0x12;
    h.displayName = "Disp";
    h.featureMask = 0x0123456789ABCDEFull;
    h.steamAppId = 480;
    h.debuggerPort = 6502;
    h.roomOrder = {0, 2};
    h.gameSpeed = 0.5;
    ChunkList list(FormatOf(h));
    list.Add(HeaderChunk(h));
    list.Add(StringsChunk());

    // GEN8 data 16..163 (148 bytes); STRG data 172..235: "file" 192, "cfg" 204,
    // "proj" 212, "Disp" 224; references point 4 bytes further.
    LeBytes e;
    // Both chunks with their headers: 8 + 148 + 8 + 64 = 228.
    e.Tag("FORM").U32(228);
    e.Tag("GEN8").U32(148);
    e.U8(1).U8(15).U16(0);
    e.U32(196).U32(208).U32(100005).U32(10000003).U32(77);
    for (int i = 1; i <= 16; ++i) e.U8(static_cast<uint8_t>(i));
    e.U32(216).I32(1).Zeros(12);     // 40 project, 44 generation, 48 unused
    e.U32(1024).U32(768).U32(0x12);  // 60, 64, 68
    e.Zeros(28);                     // 72..99
    e.U32(228).Zeros(8).U64(0x0123456789ABCDEFull).U32(480).U32(6502);  // 100..127
    e.U32(2).I32(0).I32(2);                                             // room order at 128
    // This is the bit pattern of the double 0.5; its 8 bytes end the chunk at 140 + 8 = 148.
    e.U64(0x3FE0000000000000ull);                                       // game speed at 140
    // The count and four offsets take 20 bytes, so the first string lies at 172 + 20 = 192. "file"
    // needs 4 + 4 + 1 = 9 bytes, rounded up to 12, which puts "cfg" at 204.
    e.Tag("STRG").U32(64).U32(4).U32(192).U32(204).U32(212).U32(224);
    e.String("file").String("cfg").String("proj").String("Disp");
    // Checking the size of the expected bytes first catches a slip in the hand-made layout before
    // it can look like a writer error.
    ASSERT_EQ(e.Size(), 236u);
    EXPECT_EQ(list.Build(), e.b);
}

TEST(WriterHeader, RoomOrderMovesWithTheFormatVersion) {
    const struct {
        int version;
        uint32_t orderAt;
    } cases[] = {{7, 44},   {8, 100},  {9, 100},  {10, 104}, {11, 112},
                 {12, 120}, {13, 124}, {14, 128}, {15, 128}};
    for (const auto& k : cases) {
        HeaderDesc h;
        h.formatVersion = static_cast<uint8_t>(k.version);
        h.roomOrder = {5};
        h.gameSpeed = 30.0;          // written only from format 14 on
        h.extraTail = {9, 9, 9, 9};  // kept only from format 14 on
        ChunkList list(FormatOf(h));
        list.Add(HeaderChunk(h));
        list.Add(StringsChunk());
        const std::vector<uint8_t> file = list.Build();
        const ChunkSpan gen = FindChunk(file, "GEN8");
        SCOPED_TRACE(k.version);
        EXPECT_EQ(file[gen.data + 1], k.version);
        EXPECT_EQ(ReadU32(file, gen.data + k.orderAt), 1u);
        EXPECT_EQ(ReadU32(file, gen.data + k.orderAt + 4), 5u);
        // The room count and one room take 8 bytes. From format 14 on, the 8-byte speed and the
        // 4-byte tail follow, so format 14 gives 128 + 8 + 12 = 148.
        EXPECT_EQ(gen.length, k.orderAt + 8 + (k.version >= 14 ? 8 + 4 : 0));
        if (k.version >= 14) {
            // The double 30.0 is 0x403E000000000000. Little-endian order puts its high word 4
            // bytes into the field, hence the extra 4.
            EXPECT_EQ(ReadU32(file, gen.data + k.orderAt + 8 + 4), 0x403E0000u);
        }
    }
}

TEST(WriterOptions, NewAndOldLayoutsPlaceEveryOption) {
    OptionsDesc o;
    o.flags = kDefaultOptionFlags | option_bit::kAudioEngine | (1ull << 23);
    o.numberA = 11;
    o.windowColour = 0x123456;
    o.numberF = 66;
    o.dataOffsetG = 0;
    o.switchH = 1;
    o.constants = {{"VersionMajor", "2"}};
    ChunkList list;
    list.Add(OptionsChunk(o));
    // The same description is changed and added again, so the first chunk must keep the values it
    // was given before this line.
    o.newLayout = false;
    list.Add(OptionsChunk(o));
    list.Add(StringsChunk());
    const std::vector<uint8_t> file = list.Build();

    const size_t n = FindChunk(file, "OPTN", 0).data;
    // The new layout opens with -1 while the old one has 0 in its first word, as the table below
    // expects.
    EXPECT_EQ(static_cast<int32_t>(ReadU32(file, n)), -1);
    EXPECT_EQ(ReadU32(file, n + 4), 2u);
    // Only the low 32 bits of the flags are compared here; bit 23, set above, falls within them.
    EXPECT_EQ(ReadU32(file, n + 8), static_cast<uint32_t>(o.flags));
    EXPECT_EQ(ReadU32(file, n + 16), 11u);
    EXPECT_EQ(ReadU32(file, n + 20), 0x123456u);
    EXPECT_EQ(ReadU32(file, n + 40), 66u);
    EXPECT_EQ(ReadU32(file, n + 56), 1u);
    EXPECT_EQ(ReadU32(file, n + 60), 1u);
    EXPECT_EQ(FindChunk(file, "OPTN", 0).length, 72u);

    const size_t old = FindChunk(file, "OPTN", 1).data;
    // Each pair is a byte offset into the old layout and the word expected there, such as 11 at 20
    // for numberA and 66 at 84 for numberF.
    const struct {
        uint32_t at, value;
    } words[] = {{0, 0},   {8, 1},  {16, 1},  {20, 11}, {32, 0x123456}, {60, 1},
                 {84, 66}, {92, 1}, {112, 1}, {116, 1}, {136, 1},       {140, 1}};
    for (const auto& w : words) EXPECT_EQ(ReadU32(file, old + w.at), w.value) << w.at;
    EXPECT_EQ(ReadU32(file, old + 144), ReadU32(file, n + 64));  // same name reference
    // The constant count at 140 is followed by a name and a value reference: 144 + 4 + 4 = 152.
    // The new layout ends the same way, with 64 + 4 + 4 = 72.
    EXPECT_EQ(FindChunk(file, "OPTN", 1).length, 152u);
}
