// Records checked byte for byte against hand-computed layouts: an object with
// one event, a room, code entries with occurrence chains, sprite masks.
#include <gtest/gtest.h>

#include "tests/tools/le_bytes.h"
#include "tools/writer/code_chunks.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/object_chunk.h"
#include "tools/writer/room_chunk.h"
#include "tools/writer/sprite_chunk.h"
#include "tools/writer/texture_chunks.h"

using namespace vtwriter;

TEST(WriterObjects, ObjectWithOneStepEventIsLaidOutByteForByte) {
    ObjectDesc o;
    o.name = "obj_test";
    o.sprite = 3;
    o.visible = true;
    o.solid = false;
    o.depth = -10;
    o.persistent = true;
    o.parent = -1;
    o.mask = -1;
    // The three numbers are event type, sub-type and code index; they turn up below as the fourth
    // type list, the 0 at 188 and the 7 in the action.
    o.events = {{3, 0, 7}};
    ChunkList list(FileFormat{15, false});
    list.Add(ObjectsChunk({o}));
    list.Add(StringsChunk());

    LeBytes e;
    // Both chunks with their headers: 8 + 264 + 8 + 24 = 304.
    e.Tag("FORM").U32(304);
    e.Tag("OBJT").U32(264);
    e.U32(1).U32(24);                                   // 16: list
    // The name reference is 300 because the string record starts at 296 and its characters follow
    // the 4-byte length.
    e.U32(300).I32(3).U32(1).U32(0).I32(-10).U32(1);    // 24: name .. persistent
    e.I32(-1).I32(-1);                                  // 48: parent, mask
    e.U32(0).U32(0).I32(1).F32(0.5f).F32(0.1f).I32(0);  // 56: physics
    e.F32(0.1f).F32(0.1f).U32(0).F32(0.2f).U32(1).U32(0);
    // The count at 104 and fifteen offsets end at 104 + 4 + 60 = 168, where the first type's list
    // begins.
    e.U32(15);                                              // 104: event types
    e.U32(168).U32(172).U32(176).U32(180);                  // types 0..3
    // Type 3 takes more room than an empty list: its count and offset, the event and the 36-byte
    // action run from 180 to 235, so type 4 starts at 236. From there each empty list is a single
    // zero word.
    for (uint32_t at = 236; at <= 276; at += 4) e.U32(at);  // types 4..14
    e.U32(0).U32(0).U32(0);                                 // 168..179: types 0..2 empty
    e.U32(1).U32(188);                                      // 180: step events
    e.I32(0).U32(1).U32(200);                               // 188: sub-type 0, one action
    e.Zeros(32).I32(7);                                     // 200: action, code at byte 32
    for (int t = 4; t < 15; ++t) e.U32(0);                  // 236..279
    e.Tag("STRG").U32(24).U32(1).U32(296).String("obj_test");
    ASSERT_EQ(e.Size(), 312u);
    EXPECT_EQ(list.Build(), e.b);
}

TEST(WriterObjects, PhysicsBlockFollowsTheFormatVersion) {
    ObjectDesc o;
    o.name = "o";
    o.physics.points = {{1.0f, 2.0f}};
    const struct {
        int version;
        // The offset of the event type count within the record. The one physics point adds 8 bytes
        // in formats 6 and 9; format 5 has the count right after the eight leading words, so there
        // the point isn't written.
        uint32_t typeCountAt;
    } cases[] = {{5, 32}, {6, 68 + 8}, {9, 80 + 8}};
    for (const auto& k : cases) {
        ChunkList list(FileFormat{k.version, false});
        list.Add(ObjectsChunk({o}));
        list.Add(StringsChunk());
        const auto file = list.Build();
        const size_t rec = ListRecord(file, "OBJT", 0);
        // The fifteen event types serve as a landmark: finding 15 at this offset shows how many
        // bytes were written before it.
        EXPECT_EQ(ReadU32(file, rec + k.typeCountAt), 15u) << k.version;
    }
}

TEST(WriterRooms, RoomWithAViewAndAnInstanceIsLaidOutByteForByte) {
    RoomDesc r;
    r.name = "rm_one";
    r.width = 320;
    r.height = 240;
    r.speed = 60;
    r.colour = 0x112233;
    r.creationCode = 4;
    r.viewsEnabled = true;
    r.clearDisplayBuffer = false;
    RoomViewDesc v;
    v.visible = true;
    v.viewX = 10;
    v.viewY = 20;
    v.viewWidth = 300;
    v.viewHeight = 200;
    v.followedObject = 3;
    r.views = {v};
    RoomInstanceDesc i;
    i.x = 16;
    i.y = 24;
    i.object = 2;
    i.id = 100001;
    i.creationCode = 9;
    i.xScale = 2.0f;
    i.colour = 0x80FF0000;
    i.angle = 90.0f;
    r.instances = {i};
    ChunkList list;
    list.Add(RoomsChunk({r}));
    list.Add(StringsChunk());

    LeBytes e;
    // Both chunks with their headers: 8 + 220 + 8 + 20 = 256.
    e.Tag("FORM").U32(256);
    e.Tag("ROOM").U32(220);
    e.U32(1).U32(24);
    e.U32(256).U32(0).I32(320).I32(240).I32(60).U32(0);        // 24: name, no caption
    e.U32(0x112233).U32(1).I32(4).U32(0x00010005);             // 48: flags bits 0, 2, format 1
    // The order is backgrounds, views, instances and tiles. Each list's position follows from the
    // size of the one before it, so a longer view record would move the last two.
    e.U32(116).U32(120).U32(184).U32(232);                     // 64: the four lists
    e.U32(0).Zeros(16).F32(0.0f).F32(10.0f).F32(0.1f).U32(0);  // 80..115
    e.U32(0);                                                  // 116: no backgrounds
    e.U32(1).U32(128);                                         // 120: one view
    // The values the test didn't set, from the two zeros to the pair of -1, are the description's
    // defaults. Fourteen words end the view at 128 + 56 = 184.
    e.U32(1).I32(10).I32(20).I32(300).I32(200).I32(0).I32(0).I32(640).I32(480);
    e.I32(32).I32(32).I32(-1).I32(-1).I32(3);
    e.U32(1).U32(192);  // 184: one instance
    // Only the horizontal scale was set, so the vertical one stays 1.0. Ten words from 192 end at
    // 232, where the tile list starts.
    e.I32(16).I32(24).I32(2).I32(100001).I32(9).F32(2.0f).F32(1.0f).U32(0x80FF0000);
    e.F32(90.0f).I32(-1);
    e.U32(0);  // 232: no tiles
    e.Tag("STRG").U32(20).U32(1).U32(252).String("rm_one");
    ASSERT_EQ(e.Size(), 264u);
    EXPECT_EQ(list.Build(), e.b);
}

// Occurrence chains: the second word of each occurrence holds the distance to
// the next one, with the bits outside the distance field kept.
TEST(WriterCode, OccurrenceChainsLinkThroughTheBytecode) {
    // The versions differ in the width of the distance field: 28 bits in 15 and 29 bits in 14.
    // `keep` masks the bits above it.
    const struct {
        int version;
        uint32_t entrySize;  // bytecode starts right after the entry
        uint32_t keep;
    } cases[] = {{15, 20, 0xF0000000u}, {14, 8, 0xE0000000u}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.version);
        CodeDesc a;
        a.name = "a";
        // The words to be patched begin as all ones, so any high bit that gets cleared by mistake
        // shows up in the comparison.
        a.bytecode = LeBytes().U32(1).U32(0xFFFFFFFF).U32(2).U32(0xFFFFFFFF).b;
        CodeDesc b;
        b.name = "b";
        b.bytecode = LeBytes().U32(3).U32(0xFFFFFFFF).b;
        VariablesDesc v;
        // The pairs are code index and byte offset: two occurrences in "a", at 0 and 8, then one
        // at the start of "b".
        v.variables = {{"x", -1, 0, {{0, 0}, {0, 8}, {1, 0}}}};
        ChunkList list(FileFormat{k.version, false});
        list.Add(CodeChunk({a, b}));
        list.Add(VariablesChunk(v));
        list.Add(StringsChunk());
        const auto file = list.Build();
        const size_t codeA = ListRecord(file, "CODE", 0) + k.entrySize;
        const size_t codeB = ListRecord(file, "CODE", 1) + k.entrySize;
        EXPECT_EQ(ReadU32(file, codeA - k.entrySize + 4), 16u);  // bytecode length
        if (k.version > 14) {
            // codeA - 8 is the entry's word at 12. The position counts from that word, so the
            // bytecode at 20 is 8 bytes away.
            EXPECT_EQ(ReadU32(file, codeA - 8), 8u);  // relative position
        }

        // Version 15 has three words before the first variable record and two more fields inside
        // each record, so both steps to the occurrence count depend on the version.
        const size_t vari = FindChunk(file, "VARI").data + (k.version > 14 ? 12 : 0);
        const size_t occ = vari + (k.version > 14 ? 12 : 4);
        EXPECT_EQ(ReadU32(file, occ), 3u);
        // The record holds the file position of the first occurrence's instruction word; the chain
        // continues from there through the bytecode.
        EXPECT_EQ(ReadU32(file, occ + 4), codeA);
        EXPECT_EQ(ReadU32(file, codeA + 4), k.keep | 8u);
        // The chain runs on into another entry, so the distance covers the rest of "a" and the
        // entry of "b". In version 15 that is 8 + 20 = 28.
        EXPECT_EQ(ReadU32(file, codeA + 12), k.keep | static_cast<uint32_t>(codeB - (codeA + 8)));
        EXPECT_EQ(ReadU32(file, codeB + 4), k.keep);  // last: distance 0
        EXPECT_EQ(ReadU32(file, codeA), 1u);          // instruction words untouched
    }
}

TEST(WriterCode, FunctionChainsReplaceTheWholeWordAndCarryTheLocalsTable) {
    CodeDesc a;
    a.name = "a";
    a.bytecode = LeBytes().U32(1).U32(0xFFFFFFFF).U32(2).U32(0xFFFFFFFF).b;
    FunctionsDesc f;
    f.functions = {{"fn", {{0, 0}, {0, 8}}}};
    f.codeLocals = {{"a", {"i", "j"}}};
    ChunkList list(FileFormat{15, false});
    list.Add(CodeChunk({a}));
    list.Add(FunctionsChunk(f));
    list.Add(StringsChunk());
    const auto file = list.Build();
    const size_t code = ListRecord(file, "CODE", 0) + 20;
    // Unlike the variable chains, no high bits are kept: the word of all ones becomes plain 8, and
    // the last one plain 0.
    EXPECT_EQ(ReadU32(file, code + 4), 8u);
    EXPECT_EQ(ReadU32(file, code + 12), 0u);
    const ChunkSpan func = FindChunk(file, "FUNC");
    EXPECT_EQ(ReadU32(file, func.data), 1u);
    EXPECT_EQ(ReadU32(file, func.data + 16), 1u);  // locals records
    EXPECT_EQ(ReadU32(file, func.data + 20), 2u);  // local count
    EXPECT_EQ(ReadU32(file, func.data + 36), 1u);  // second local's index
    // Function count and record take 16 bytes, the locals count 4, the code's own count and name
    // 8, and two locals of index and name 16, together 44.
    EXPECT_EQ(func.length, 16u + 4 + 8 + 16);
    // A code name reference points at "a" just as the code entry's does.
    EXPECT_EQ(ReadU32(file, func.data + 24), ReadU32(file, code - 20));
}

TEST(WriterSprites, MasksArePackedMostSignificantBitFirst) {
    // One byte for each pixel, row by row. Packed rows start on a new byte, so a width of 10 takes
    // two bytes a row and row 1 begins at byte 2.
    std::vector<uint8_t> mask(10 * 2, 0);
    mask[0] = 1;       // row 0, x 0 -> byte 0 bit 7
    mask[9] = 1;       // row 0, x 9 -> byte 1 bit 6
    // Any nonzero value counts as set, so 5 packs to the same single bit as 1 would.
    mask[10 + 7] = 5;  // row 1, x 7 -> byte 2 bit 0
    EXPECT_EQ(PackMask(10, 2, mask), (std::vector<uint8_t>{0x80, 0x40, 0x01, 0x00}));

    SpriteDesc s;
    s.name = "spr";
    s.width = 10;
    s.height = 2;
    // Frames are page entry indices and may come in any order; -1 stands for a frame without an
    // entry and is written as 0.
    s.frames = {1, -1, 0};
    s.masks = {mask};
    ChunkList list;
    list.Add(SpritesChunk({s, std::nullopt}));
    list.Add(PageEntriesChunk({WholeFrameEntry(0, 0, 10, 2, 0), WholeFrameEntry(10, 0, 10, 2, 0)}));
    list.Add(StringsChunk());
    const auto file = list.Build();
    EXPECT_EQ(ReadU32(file, ListSlot(file, "SPRT", 1)), 0u);  // empty slot
    const size_t rec = ListRecord(file, "SPRT", 0);
    EXPECT_EQ(ReadU32(file, rec + 56), 3u);
    EXPECT_EQ(ReadU32(file, rec + 60), ListRecord(file, "TPAG", 1));
    EXPECT_EQ(ReadU32(file, rec + 64), 0u);
    EXPECT_EQ(ReadU32(file, rec + 68), ListRecord(file, "TPAG", 0));
    EXPECT_EQ(ReadU32(file, rec + 72), 1u);
    // The packed bytes 80 40 01 00 read as one little-endian word. They follow the frame count,
    // three references and the mask count, at 56 + 4 + 12 + 4 = 76.
    EXPECT_EQ(ReadU32(file, rec + 76), 0x00014080u);
    // The second page entry: x 10 at byte 0, texture page index at byte 20.
    const size_t pe = ListRecord(file, "TPAG", 1);
    EXPECT_EQ(file[pe], 10);
    EXPECT_EQ(file[pe + 12], 10);  // crop width
    EXPECT_EQ(file[pe + 20], 0);
}

TEST(WriterSprites, SecondGenerationRecordsCarryTheirFrameCount) {
    SpriteDesc plain;
    plain.name = "p";
    SpriteDesc ext;
    ext.name = "e";
    ext.extended = true;
    ext.frames = {0};
    ext.playbackSpeed = 15.0f;
    ChunkList list(FileFormat{15, true});
    list.Add(SpritesChunk({plain, ext}));
    list.Add(PageEntriesChunk({WholeFrameEntry(0, 0, 1, 1, 0)}));
    list.Add(StringsChunk());
    const auto file = list.Build();
    const size_t p = ListRecord(file, "SPRT", 0);
    EXPECT_EQ(ReadU32(file, p + 56), 0u);
    EXPECT_EQ(ReadU32(file, p + 60), 0u);  // frame count word, then mask count
    EXPECT_EQ(ReadU32(file, p + 64), 0u);
    const size_t x = ListRecord(file, "SPRT", 1);
    // An extended record has -1 where the plain one starts its counts, which tells the two apart.
    // Its own frame count comes later, at 76, with the references behind it.
    EXPECT_EQ(ReadU32(file, x + 56), 0xFFFFFFFFu);
    EXPECT_EQ(ReadU32(file, x + 64), 0u);           // kind 0
    EXPECT_EQ(ReadU32(file, x + 68), 0x41700000u);  // 15.0f
    EXPECT_EQ(ReadU32(file, x + 76), 1u);           // frame count
    EXPECT_EQ(ReadU32(file, x + 80), ListRecord(file, "TPAG", 0));
}

TEST(WriterCode, ChildEntrySharesItsParentsBytecode) {
    CodeDesc parent;
    parent.name = "p";
    parent.bytecode = LeBytes().U32(1).U32(2).U32(3).b;
    CodeDesc child;
    child.name = "c";
    // An index into the list given to CodeChunk, so the parent is the first entry.
    child.parent = 0;
    child.offsetInParent = 4;
    child.argumentCount = 2;
    child.argumentFlags = 5;
    ChunkList list(FileFormat{15, false});
    list.Add(CodeChunk({parent, child}));
    list.Add(StringsChunk());
    const auto file = list.Build();
    const size_t p = ListRecord(file, "CODE", 0);
    const size_t c = ListRecord(file, "CODE", 1);
    // The parent's 20-byte entry and 12 bytes of code come first, and the child's entry follows at
    // once.
    EXPECT_EQ(c, p + 20 + 12);  // no bytecode of its own
    // The child's length and position are the shared blob's; it starts at 4.
    EXPECT_EQ(ReadU32(file, c + 4), 12u);
    // The upper half packs the argument count in the low 13 bits and the flags above them: 2 + 5 *
    // 8192 = 40962.
    EXPECT_EQ(ReadU32(file, c + 8) >> 16, 2u | 5u << 13);
    // The shared code lies before the child, so the relative position is negative and has to be
    // read as signed: from p + 44 back to p + 20 is -24.
    EXPECT_EQ(c + 12 + static_cast<int32_t>(ReadU32(file, c + 12)), p + 20);
    EXPECT_EQ(ReadU32(file, c + 16), 4u);
}
