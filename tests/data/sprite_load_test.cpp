// "SPRT": sprite records read through the checked view, their masks kept
// packed until the first precise test, and the records the loader refuses.
#include <gtest/gtest.h>

#include <functional>

#include "engine/data/runner_load.h"
#include "engine/data/sprite_table.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

namespace {

// A w x h mask from rows of '#' and '.'.
std::vector<uint8_t> Mask(const std::vector<std::string>& rows) {
    // One byte per pixel, 1 for '#' and 0 for anything else, appended row after row. This is the
    // layout the unpacked m_masks are compared with, so the rows of one mask must have the same
    // length for y * width + x to find a pixel.
    std::vector<uint8_t> m;
    for (const std::string& r : rows)
        for (char ch : r) m.push_back(ch == '#');
    return m;
}

// A 10 x 2 precise sprite with frames on one page: 10 columns make each
// packed row two bytes, the second with 6 unused bits.
vtwriter::SpriteDesc TenByTwo(vtwriter::DataFile& f, int frames, int masks) {
    const int page = f.AddTexture(vtwriter::SolidPng(10, 2, 9, 9, 9));
    vtwriter::SpriteDesc s;
    s.name = "spr_ten";
    s.width = 10;
    s.height = 2;
    s.boxLeft = 1, s.boxTop = 0, s.boxRight = 8, s.boxBottom = 1;
    s.collisionKind = 1;
    s.xOrigin = 5;
    s.yOrigin = 1;
    for (int k = 0; k < frames; ++k)
        s.frames.push_back(f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 10, 2, int16_t(page))));
    // Two patterns that differ in both rows, so masks read in the wrong order or from the wrong
    // offset show up. The '#' in column 9 lies in the second byte of its packed row, which a
    // reader taking one byte per row would lose.
    const std::vector<std::string> rows[2] = {{"#........#", ".########."},
                                              {"##########", ".........."}};
    // Patterns alternate by k % 2. The count is independent of the frames: callers pass 0 for no
    // stored mask, 1 for a mask shared by the frames, or as many as there are frames.
    for (int k = 0; k < masks; ++k) s.masks.push_back(Mask(rows[k % 2]));
    return s;
}

class SpriteLoadTest : public LoaderTest {};

TEST_F(SpriteLoadTest, ARecordGivesItsFieldsFramesAndSeparateMasks) {
    vtwriter::DataFile f;
    // An empty entry ahead of the sprite: it still takes slot 0, which pushes the real record to
    // index 1.
    f.sprites.push_back(std::nullopt);
    f.sprites.push_back(TenByTwo(f, 2, 2));
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    ASSERT_EQ(Sprite_Count(), 2);
    EXPECT_FALSE(Sprite_Exists(0));
    CSprite* s = Sprite_Data(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Sprite_Find("spr_ten"), 1);
    EXPECT_STREQ(s->m_pName, "spr_ten");
    EXPECT_EQ(s->m_numb, 2);
    EXPECT_EQ(
        (std::vector<int32_t>{s->m_bbox.left, s->m_bbox.top, s->m_bbox.right, s->m_bbox.bottom}),
        (std::vector<int32_t>{1, 0, 8, 1}));
    EXPECT_EQ(s->m_xorigin, 5);
    EXPECT_TRUE(s->m_precise);
    EXPECT_FALSE(s->m_rotatedRect);
    // The farthest corner from (5, 1) is (10, 2) or (0, 2): sqrt(26) up.
    EXPECT_EQ(s->m_boundingRadius, 6);
    // Frame -1 is the last frame.
    EXPECT_EQ(s->GetFramePageEntry(-1), s->GetFramePageEntry(1));
    EXPECT_NE(s->GetFramePageEntry(0), nullptr);
    EXPECT_EQ(s->GetFramePageEntry(0)->width, 10);

    // Has to be checked before the call below, which is what builds the masks; loading alone
    // leaves them packed.
    EXPECT_FALSE(s->m_masksBuilt);
    s->UnpackStoredMasks();
    ASSERT_TRUE(s->m_masksBuilt);
    EXPECT_TRUE(s->m_separateMasks);
    ASSERT_EQ(s->m_masks.size(), 2u);
    EXPECT_EQ(s->m_masks[0], Mask({"#........#", ".########."}));
    EXPECT_EQ(s->m_masks[1], Mask({"##########", ".........."}));
    // Mask lookup wraps as frame lookup does: with two masks, -1 gives index 1.
    EXPECT_EQ(*s->FrameMask(-1), s->m_masks[1]);
}

TEST_F(SpriteLoadTest, OneStoredMaskServesEveryFrame) {
    vtwriter::DataFile f;
    f.sprites.push_back(TenByTwo(f, 4, 1));
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    CSprite* s = Sprite_Data(0);
    s->UnpackStoredMasks();
    EXPECT_FALSE(s->m_separateMasks);
    ASSERT_EQ(s->m_masks.size(), 1u);
    // FrameMask returns a pointer, so this compares addresses: frames 0 and 3 share one mask
    // object rather than holding equal copies.
    EXPECT_EQ(s->FrameMask(3), s->FrameMask(0));
}

TEST_F(SpriteLoadTest, ExtendedRecordsReadFramesOnlyInSecondGenerationFiles) {
    for (int generation : {1, 2}) {
        vtwriter::DataFile f;
        f.header.projectGeneration = generation;
        // The generation 1 pass describes no frames and expects a count of 0. The playback values
        // below are set in both passes, yet generation 1 must come back with 30 and 0, not 15 and
        // 1.
        vtwriter::SpriteDesc s = TenByTwo(f, generation == 2 ? 3 : 0, 0);
        s.extended = true;
        s.playbackSpeed = 15.0f;
        s.playbackSpeedType = 1;
        f.sprites.push_back(s);
        ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
        const CSprite* loaded = Sprite_Data(0);
        EXPECT_EQ(loaded->m_numb, generation == 2 ? 3 : 0);
        EXPECT_EQ(loaded->m_playbackSpeed, generation == 2 ? 15.0f : 30.0f);
        EXPECT_EQ(loaded->m_playbackSpeedType, generation == 2 ? 1 : 0);
    }
}

TEST_F(SpriteLoadTest, BadRecordsAreRefusedWithAMessageNamingTheField) {
    // Each row patches one field of an otherwise valid file. Offsets count from the start of the
    // sprite record: width at 4, frame count at 56, page entry offsets from 60. As signed words,
    // 0xFFFFFFF6 is -10 and 0xFFFFFFFE is -2.
    struct Row {
        const char* breakage;
        std::function<void(vtwriter::FileBytes&, size_t record)> apply;
        const char* field;
    } rows[] = {
        {"negative width",
         [](vtwriter::FileBytes& b, size_t r) { vtwriter::WriteU32(b, r + 4, 0xFFFFFFF6u); },
         "sprite size"},
        {"frame count below -1",
         [](vtwriter::FileBytes& b, size_t r) { vtwriter::WriteU32(b, r + 56, 0xFFFFFFFEu); },
         "sprite frame count"},
        {"frames past the chunk",
         [](vtwriter::FileBytes& b, size_t r) { vtwriter::WriteU32(b, r + 56, 0x10000000u); },
         "sprite page entries"},
        {"page entry outside the file",
         [](vtwriter::FileBytes& b, size_t r) { vtwriter::SetOffsetOutOfRange(b, r + 60); },
         "sprite page entry"},
        // Two masks of the frames' size announced where the file holds one.
        {"masks shorter than the frames",
         [](vtwriter::FileBytes& b, size_t r) { vtwriter::WriteU32(b, r + 64, 2); },
         "sprite masks"},
    };
    for (const Row& row : rows) {
        vtwriter::DataFile f;
        // The single frame matters to the last row: its one 4-byte page entry offset at 60 puts
        // the mask count at 60 + 4 = 64. With more frames that patch would land on an offset
        // instead. One mask takes 2 rows x 2 bytes = 4 bytes, so a count of 2 asks for 4 bytes
        // more than are stored.
        vtwriter::SpriteDesc s = TenByTwo(f, 1, 1);
        f.sprites.push_back(s);
        // The mask is the chunk's last data: nothing follows it to borrow.
        vtwriter::FileBytes bytes = f.Build();
        row.apply(bytes, vtwriter::ListRecord(bytes, "SPRT", 0));
        EXPECT_FALSE(Load(bytes)) << row.breakage;
        // Matched as a substring, so the message may carry more text around the chunk and field
        // names.
        EXPECT_NE(LoadGame_Error().find(std::string("chunk SPRT, ") + row.field), std::string::npos)
            << row.breakage << ": " << LoadGame_Error();
    }
}

TEST_F(SpriteLoadTest, DeletedSpritesLoseTheirNameAndSlot) {
    vtwriter::DataFile f;
    f.sprites.push_back(TenByTwo(f, 1, 0));
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    // The loaded sprite holds slot 0, so the new one gets slot 1, and its generated name ends in
    // that number.
    const int32_t added = Sprite_AddNew();
    EXPECT_STREQ(Sprite_GetName(added), "__newsprite1");
    EXPECT_EQ(Sprite_Find("__newsprite1"), added);
    EXPECT_TRUE(Sprite_Delete(0));
    // The slot is already empty, so a second delete reports false.
    EXPECT_FALSE(Sprite_Delete(0));
    EXPECT_STREQ(Sprite_GetName(0), "<undefined>");
    EXPECT_EQ(Sprite_Find("spr_ten"), -1);
    EXPECT_EQ(Sprite_Find("__newsprite1"), added);
    // Deleting empties a slot without shrinking the table, which keeps the index of the sprite
    // behind it valid.
    EXPECT_EQ(Sprite_Count(), 2);
    // A cleared sprite keeps a size of 1 x 1 and takes the defaults back;
    // the rotated-rectangle flag, the radius and the playback fields stay.
    CSprite* s = Sprite_Data(added);
    // Every field checked after Clear first gets a value other than its default; otherwise a check
    // such as m_transparent being true could pass even if Clear did nothing.
    s->m_width = 7;
    s->m_height = 5;
    s->m_bbox = {1, 2, 3, 4};
    s->m_transparent = false;
    s->m_smooth = true;
    s->m_preload = false;
    s->m_precise = false;
    s->m_rotatedRect = true;
    s->m_bboxmode = 2;
    s->m_xorigin = s->m_yorigin = 3;
    s->m_numb = 2;
    s->m_kind = SPRITE_KIND_VECTOR;
    s->m_boundingRadius = 9;
    s->m_playbackSpeed = 12;
    s->Clear();
    EXPECT_EQ(s->m_width, 1);
    EXPECT_EQ(s->m_height, 1);
    EXPECT_EQ(
        (std::vector<int32_t>{s->m_bbox.left, s->m_bbox.top, s->m_bbox.right, s->m_bbox.bottom}),
        (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_TRUE(s->m_transparent);
    EXPECT_FALSE(s->m_smooth);
    EXPECT_TRUE(s->m_preload);
    EXPECT_TRUE(s->m_precise);
    EXPECT_EQ(s->m_bboxmode, 0);
    EXPECT_EQ(s->m_xorigin, 0);
    EXPECT_EQ(s->m_yorigin, 0);
    EXPECT_EQ(s->m_numb, 0);
    EXPECT_EQ(s->m_kind, SPRITE_KIND_BITMAP);
    EXPECT_EQ(s->m_pName, nullptr);
    // The sprite still sits in slot 1, but after Clear it has neither its name nor its slot
    // number. Code that clears a sprite in the table cannot rely on m_index to find it again.
    EXPECT_EQ(s->m_index, 0);
    EXPECT_TRUE(s->m_rotatedRect);
    EXPECT_EQ(s->m_boundingRadius, 9);
    EXPECT_EQ(s->m_playbackSpeed, 12.0f);
}

// Collision kind 1 makes the sprite precise, 2 a rotated rectangle, any
// other kind neither; any non-zero flag word is true.
TEST_F(SpriteLoadTest, TheCollisionKindAndFlagWordsSetTheirFlags) {
    // 3 and 0xFFFFFFFF stand for kinds outside the two that set a flag: neither may be taken for
    // precise or rotated, as a plain non-zero test would do.
    const struct {
        uint32_t kind;
        bool precise, rotated;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true},
                 {3, false, false}, {0xFFFFFFFFu, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        vtwriter::DataFile f;
        f.sprites.push_back(TenByTwo(f, 1, 0));
        // Built afresh for each case, so the words patched below do not carry over to the next
        // one.
        vtwriter::FileBytes bytes = f.Build();
        const size_t record = vtwriter::ListRecord(bytes, "SPRT", 0);
        vtwriter::WriteU32(bytes, record + 44, c.kind);
        // Zero for kind 1 and 2 otherwise, so the cases cover both results, and 2 shows that a
        // flag word need not be exactly 1.
        vtwriter::WriteU32(bytes, record + 28, c.kind == 1 ? 0 : 2);  // transparent
        // The low byte of 0x100 is zero: a loader that narrowed the word to one byte before
        // testing it would read false here.
        vtwriter::WriteU32(bytes, record + 32, 0x100);                // smooth
        vtwriter::WriteU32(bytes, record + 36, 0);                    // preload
        ASSERT_TRUE(Load(bytes)) << LoadGame_Error();
        const CSprite* s = Sprite_Data(0);
        EXPECT_EQ(s->m_precise, c.precise);
        EXPECT_EQ(s->m_rotatedRect, c.rotated);
        EXPECT_EQ(s->m_transparent, c.kind != 1);
        EXPECT_TRUE(s->m_smooth);
        EXPECT_FALSE(s->m_preload);
    }
}

}  // namespace
