// Sprites made at run time: frames from image files as strips, frames from
// bitmaps, merging, alpha from another sprite, copies, and frames read back
// from the data file's texture pages.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/data/runner_load.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/memory_manager.h"
#include "tests/common/file_areas.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/data_file.h"

namespace {

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A 96 x 32 strip whose column x has red = x and alpha 255.
std::vector<uint8_t> StripPng() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 96; ++x) rgba.insert(rgba.end(), {uint8_t(x), 0, 0, 255});
    return vtwriter::EncodePng(96, 32, rgba);
}

// The red byte of a frame pixel (words are 0xAARRGGBB).
int Red(const CSprite* s, int frame, int x, int y) {
    const CBitmap32& b = *s->m_bitmaps[static_cast<size_t>(frame)];
    return static_cast<int>(b.GetData()[static_cast<size_t>(y) * b.GetWidth() + x] >> 16 & 0xFF);
}

class SpriteFramesTest : public LoaderTest {
protected:
    ScopedFileAreas areas;
};

TEST_F(SpriteFramesTest, AStripIsCutIntoFramesLeftToRight) {
    WriteFile(areas.bundle.File("strip.png"), StripPng());
    struct Row {
        int32_t count, frames, width;
    } rows[] = {{3, 3, 32}, {0, 1, 96}, {5, 5, 19}};
    for (const Row& r : rows) {
        const int32_t index = Sprite_Add("strip.png", r.count, false, false, false, true, 0, 0);
        ASSERT_GE(index, 0) << r.count;
        const CSprite* s = Sprite_Data(index);
        EXPECT_EQ(s->m_numb, r.frames) << r.count;
        EXPECT_EQ(s->m_width, r.width) << r.count;
        EXPECT_EQ(s->m_height, 32);
        ASSERT_EQ(s->m_bitmaps.size(), static_cast<size_t>(r.frames));
        // Frame k starts at column k x width; the last frame of five ends at
        // column 94, leaving column 95 out.
        for (int k = 0; k < r.frames; ++k) EXPECT_EQ(Red(s, k, 0, 0), k * r.width) << r.count;
        EXPECT_EQ(Red(s, r.frames - 1, r.width - 1, 31), r.frames * r.width - 1);
        // Textures and page entries of its own, at the frames' size.
        EXPECT_TRUE(s->m_ownsPageEntries);
        EXPECT_EQ(s->GetFramePageEntry(0)->width, r.width);
        EXPECT_GE(s->GetFrameTexture(0), 0);
        for (int k = 0; k < r.frames; ++k)
            EXPECT_EQ(s->GetFramePageEntry(k)->texturePage, s->GetFrameTexture(k) & 0xFFFF) << k;
        EXPECT_EQ(s->m_bbox.right, r.width - 1);
    }
}

TEST_F(SpriteFramesTest, AMissingOrUndecodableFileAddsNoSlot) {
    const int32_t before = Sprite_Count();
    EXPECT_EQ(Sprite_Add("missing.png", 1, false, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Count(), before);
    // Data that starts as a JPEG and is none is tried as a PNG, and fails.
    WriteFile(areas.save.File("bad.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
    EXPECT_EQ(Sprite_Add("bad.jpg", 1, false, true, false, true, 0, 0), -1);
    EXPECT_EQ(CountLines("Not a PNG"), 1) << Log();
    EXPECT_NE(Log().find("JPEG_Decode :: "), std::string::npos);
    EXPECT_EQ(Sprite_AddAlpha("bad.jpg", 1, false, false, 0, 0), -1);
    EXPECT_EQ(Sprite_Count(), before);
    // The next sprite takes the slot the failures left.
    // Bundle files are found by their lower-case names.
    WriteFile(areas.bundle.File("red.png.json"), vtwriter::SolidPng(4, 4, 255, 0, 0));
    const int32_t index = Sprite_AddAlpha("red.PNG.JSON", 1, true, false, 2, 3);
    EXPECT_EQ(index, before);
    // A red pixel is the word 0xFFFF0000; a precise sprite of opaque frames
    // has a full mask.
    const CSprite* s = Sprite_Data(index);
    EXPECT_EQ(s->m_bitmaps[0]->GetData()[0], 0xFFFF0000u);
    EXPECT_EQ(s->m_xorigin, 2);
    ASSERT_TRUE(s->m_masksBuilt);
    EXPECT_EQ(s->m_masks[0], CMask(16, 1));
}

TEST_F(SpriteFramesTest, BackgroundRemovalMakesTheBottomLeftColourTransparent) {
    // Magenta background with one white pixel at (1, 1).
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 9; ++i) rgba.insert(rgba.end(), {255, 0, 255, 255});
    rgba[4 * 4] = rgba[4 * 4 + 1] = rgba[4 * 4 + 2] = 255;
    WriteFile(areas.bundle.File("key.png"), vtwriter::EncodePng(3, 3, rgba));
    const int32_t index = Sprite_Add("key.png", 1, true, true, false, true, 0, 0);
    const CSprite* s = Sprite_Data(index);
    ASSERT_NE(s, nullptr);
    // The automatic box is the opaque pixel; transparent pixels beside it
    // take its colour with alpha 0.
    EXPECT_EQ(
        (std::vector<int32_t>{s->m_bbox.left, s->m_bbox.top, s->m_bbox.right, s->m_bbox.bottom}),
        (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(s->m_bitmaps[0]->GetData()[4], 0xFFFFFFFFu);
    EXPECT_EQ(s->m_bitmaps[0]->GetData()[1], 0x00FFFFFFu);
    EXPECT_EQ(s->m_masks[0], CMask({0, 0, 0, 0, 1, 0, 0, 0, 0}));

    // Without background removal a file keeps its own alpha, added or
    // replacing.
    WriteFile(areas.bundle.File("half.png"),
              vtwriter::EncodePng(2, 1, {10, 20, 30, 128, 40, 50, 60, 255}));
    const int32_t kept = Sprite_Add("half.png", 1, false, false, false, true, 0, 0);
    ASSERT_GE(kept, 0);
    EXPECT_EQ(Sprite_Data(kept)->m_bitmaps[0]->GetData()[0], 0x800A141Eu);
    ASSERT_TRUE(Sprite_Replace(index, "half.png", 1, false, false, false, true, 0, 0));
    EXPECT_EQ(s->m_bitmaps[0]->GetData()[0], 0x800A141Eu);
    EXPECT_FALSE(s->m_transparent);
}

TEST_F(SpriteFramesTest, AStripsBoxJoinsItsFramesBoxesAndEachFrameHasItsMask) {
    // An 8 x 4 strip of two frames: frame 0 opaque at (3, 1) on its right
    // edge, frame 1 at (1, 2) and (2, 2). Elsewhere the key colour (keyed
    // strip) or alpha 0 (alpha strip).
    const uint8_t c0[] = {250, 40, 5}, c1[] = {10, 200, 60};
    auto strip = [&](bool keyed) {
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint8_t* c = x == 3 && y == 1               ? c0
                                   : (x == 5 || x == 6) && y == 2 ? c1
                                                                  : nullptr;
                if (c)
                    rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
                else
                    rgba.insert(rgba.end(), {255, 0, 255, uint8_t(keyed ? 255 : 0)});
            }
        return vtwriter::EncodePng(8, 4, rgba);
    };
    WriteFile(areas.bundle.File("keyed.png"), strip(true));
    WriteFile(areas.bundle.File("alpha.png"), strip(false));
    struct Row {
        const char* name;
        int32_t index;
        // Frame 1's pixel (0, 1): removal on the whole strip gives it the
        // colour of frame 0's pixel beside it across the border.
        uint32_t frame1Edge;
    } rows[] = {
        {"keyed, background removed", Sprite_Add("keyed.png", 2, true, true, false, true, 0, 0),
         0x00FA2805u},
        {"alpha kept", Sprite_AddAlpha("alpha.png", 2, true, false, 0, 0), 0x00FF00FFu},
    };
    CMask mask0(16, 0), mask1(16, 0);
    mask0[1 * 4 + 3] = 1;
    mask1[2 * 4 + 1] = mask1[2 * 4 + 2] = 1;
    for (const Row& r : rows) {
        const CSprite* s = Sprite_Data(r.index);
        ASSERT_NE(s, nullptr) << r.name;
        ASSERT_EQ(s->m_numb, 2) << r.name;
        EXPECT_EQ((std::vector<int32_t>{s->m_bbox.left, s->m_bbox.top, s->m_bbox.right,
                                        s->m_bbox.bottom}),
                  (std::vector<int32_t>{1, 1, 3, 2}))
            << r.name;
        ASSERT_TRUE(s->m_masksBuilt) << r.name;
        EXPECT_EQ(s->m_masks[0], mask0) << r.name;
        EXPECT_EQ(s->m_masks[1], mask1) << r.name;
        const uint32_t* f0 = s->m_bitmaps[0]->GetData();
        const uint32_t* f1 = s->m_bitmaps[1]->GetData();
        EXPECT_EQ(f0[1 * 4 + 3], 0xFFFA2805u) << r.name;
        EXPECT_EQ(f1[2 * 4 + 2], 0xFF0AC83Cu) << r.name;
        EXPECT_EQ(f1[1 * 4 + 0], r.frame1Edge) << r.name;
        // Each frame's texture holds the frame's own words.
        for (int k = 0; k < 2; ++k) {
            uint32_t* back = GR_GL_Read_Texture_Pixels(s->GetFrameTexture(k), 0, 0, 4, 4);
            ASSERT_NE(back, nullptr) << r.name;
            EXPECT_EQ(
                std::vector<uint32_t>(back, back + 16),
                std::vector<uint32_t>(s->m_bitmaps[k]->GetData(), s->m_bitmaps[k]->GetData() + 16))
                << r.name << " frame " << k;
            VT_FREE(back);
        }
    }
}

TEST_F(SpriteFramesTest, FramesFromBitmapsAreStretchedToTheSpritesSize) {
    WriteFile(areas.bundle.File("big.png"), vtwriter::SolidPng(64, 64, 0, 0, 255));
    const int32_t index = Sprite_Add("big.png", 1, false, false, false, true, 0, 0);
    CSprite* s = Sprite_Data(index);
    std::unique_ptr<TBitmap> surface =
        CBitmap32::CBitmap32Filled(32, 32, 0x00FF00)->CreateTBitmap32();
    s->AddFrameFromBitmap(surface.get(), false, false, false);
    EXPECT_EQ(s->m_numb, 2);
    EXPECT_EQ(s->m_bitmaps[1]->GetWidth(), 64);
    EXPECT_EQ(s->m_bitmaps[1]->GetData()[64 * 64 - 1], 0xFF00FF00u);
    EXPECT_EQ(s->GetFramePageEntry(1)->width, 64);

    // The alpha of a one-frame source lowers every frame's alpha to its
    // brightness: green (0, 255, 0) gives 85.
    const int32_t mask = Sprite_Add("big.png", 1, false, false, false, true, 0, 0);
    Sprite_Data(mask)->SetAlphaFromSprite(*Sprite_Data(index));
    s->SetAlphaFromSprite(*Sprite_Data(mask));
    EXPECT_EQ(s->m_bitmaps[0]->GetData()[0] >> 24, 85u);
    EXPECT_EQ(s->m_bitmaps[1]->GetData()[0] >> 24, 85u);

    // Merged frames are stretched to the sprite's size.
    CSprite* two = Sprite_Data(Sprite_AddNew());
    two->CreateFromBitmap(CBitmap32::CBitmap32Filled(32, 32, 0xFFFFFF)->CreateTBitmap32().get(),
                          false, false, false, true, 0, 0, false);
    two->AddFrameFromBitmap(CBitmap32::CBitmap32Filled(32, 32, 0x303030)->CreateTBitmap32().get(),
                            false, false, false);
    s->Merge(*two);
    ASSERT_EQ(s->m_numb, 4);
    EXPECT_EQ(s->m_bitmaps[3]->GetWidth(), 64);
    EXPECT_EQ(s->m_bitmaps[3]->GetData()[64 * 64 - 1], 0xFF303030u);
    // Frame i takes its alpha from the source's frame i modulo its count:
    // white leaves it, grey (48) lowers it.
    s->SetAlphaFromSprite(*two);
    const uint32_t alphas[] = {85, 48, 255, 48};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s->m_bitmaps[k]->GetData()[0] >> 24, alphas[k]) << k;
}

TEST_F(SpriteFramesTest, DataFileSpritesAreCopiedWithTheirFramesReadBack) {
    vtwriter::DataFile f;
    const int spr = f.AddSolidSprite("spr_page", 8, 4, 10, 20, 30);
    f.sprites[spr]->xOrigin = 3;
    // An 8 x 4 frame stored at half size on its page.
    vtwriter::SpriteDesc half;
    half.name = "spr_half";
    half.width = 8;
    half.height = 4;
    vtwriter::PageEntryDesc e = vtwriter::WholeFrameEntry(0, 0, 4, 2, 0);
    e.texturePage = static_cast<int16_t>(f.AddTexture(vtwriter::SolidPng(4, 2, 1, 2, 3)));
    e.cropWidth = e.originalWidth = 8;
    e.cropHeight = e.originalHeight = 4;
    half.frames.push_back(f.AddPageEntry(e));
    f.sprites.push_back(half);
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    CSprite* original = Sprite_Data(spr);
    ASSERT_TRUE(original->HasPageEntries());
    EXPECT_TRUE(original->m_bitmaps.empty());

    // Merging needs frames held as bitmaps.
    const int32_t plain = Sprite_AddNew();
    Sprite_Data(plain)->CreateFromBitmap(
        CBitmap32::CBitmap32Filled(8, 4, 0)->CreateTBitmap32().get(), false, false, false, true, 0,
        0, false);
    Sprite_Data(plain)->Merge(*original);
    EXPECT_EQ(Errors(), "sprite_merge() requires the source sprite to have been duplicated");
    EXPECT_EQ(Sprite_Data(plain)->m_numb, 1);

    const int32_t copy = Sprite_Duplicate(spr);
    ASSERT_GE(copy, 0);
    const CSprite* c = Sprite_Data(copy);
    ASSERT_EQ(c->m_bitmaps.size(), 1u);
    EXPECT_TRUE(c->m_ownsPageEntries);
    EXPECT_EQ(c->GetFramePageEntry(0)->originalWidth, 8);
    EXPECT_EQ(c->GetFramePageEntry(0)->cropHeight, 4);
    EXPECT_EQ(c->m_bitmaps[0]->GetData()[0], 0xFF0A141Eu);
    EXPECT_EQ(c->m_xorigin, 3);
    EXPECT_STREQ(Sprite_GetName(copy), "__newsprite3");
    // The half-size frame comes back as stored, its entry at the logical size.
    const CSprite* h = Sprite_Data(Sprite_Duplicate(Sprite_Find("spr_half")));
    ASSERT_EQ(h->m_bitmaps.size(), 1u);
    EXPECT_EQ(h->m_bitmaps[0]->GetWidth(), 4);
    EXPECT_EQ(h->GetFramePageEntry(0)->width, 4);
    EXPECT_EQ(h->GetFramePageEntry(0)->cropWidth, 8);
    EXPECT_EQ(h->GetFramePageEntry(0)->cropHeight, 4);
    EXPECT_EQ(h->GetFramePageEntry(0)->originalWidth, 8);
    EXPECT_EQ(h->GetFramePageEntry(0)->originalHeight, 4);

    // Assigning to a slot past the table changes nothing.
    const int32_t count = Sprite_Count();
    EXPECT_FALSE(Sprite_Assign(count, spr));
    EXPECT_EQ(Sprite_Count(), count);
    // The copy takes the bounding radius but not the rotated-rectangle flag.
    Sprite_Data(copy)->m_rotatedRect = true;
    EXPECT_EQ(Sprite_Data(plain)->m_boundingRadius, 9);
    EXPECT_TRUE(Sprite_Assign(plain, copy));
    EXPECT_EQ(Sprite_Data(plain)->m_xorigin, 3);
    EXPECT_EQ(Sprite_Data(plain)->m_index, plain);
    EXPECT_EQ(Sprite_Data(plain)->m_boundingRadius, 7);
    EXPECT_FALSE(Sprite_Data(plain)->m_rotatedRect);
}

}  // namespace
