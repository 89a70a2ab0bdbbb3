// Device-independent bitmaps (TBitmap, BitmapLoader) and 32-bit bitmaps.
#include <gtest/gtest.h>

#include "engine/graphics/bitmap.h"
#include "engine/graphics/bitmap32.h"
#include "engine/runtime/byte_stream.h"

#include <zlib.h>

#include <vector>

namespace {

TEST(TBitmap, StrideFollowsFormatAndWidthAndTheBlockIsMadeOnFirstUse) {
    std::unique_ptr<TBitmap> b = TBitmap::Create();
    EXPECT_EQ(b->GetPixelFormat(), BITMAP_FORMAT_32);
    EXPECT_EQ(b->GetWidth(), 0);
    b->SetPixelFormat(BITMAP_FORMAT_24);
    b->SetWidth(10);
    b->SetHeight(2);
    EXPECT_EQ(b->Stride(), 30);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    uint8_t* pixels = b->GetScanLine(1, &row, &stride);
    EXPECT_EQ(row, pixels + 30);
    EXPECT_EQ(stride, 30);
    EXPECT_EQ(b->Block().size(), 112u);
    EXPECT_EQ(b->Block()[8], 52);
    // Changing the format changes the stride, not the block: rows that no
    // longer fit are refused.
    b->SetPixelFormat(BITMAP_FORMAT_32);
    EXPECT_EQ(b->Stride(), 40);
    EXPECT_EQ(b->Block().size(), 112u);
    b->GetScanLine(1, &row, nullptr);
    EXPECT_EQ(row, nullptr);
    b->GetScanLine(2, &row, nullptr);
    EXPECT_EQ(row, nullptr);
    // Rows of 1 and 4 bits are not rounded up.
    b->SetPixelFormat(BITMAP_FORMAT_1);
    EXPECT_EQ(b->Stride(), 1);
    // The change counter starts at -1 and rises with every change of size or
    // format and when the image is freed.
    std::unique_ptr<TBitmap> c = TBitmap::Create();
    EXPECT_EQ(c->ChangeCount(), -1);
    c->SetPixelFormat(BITMAP_FORMAT_24);
    c->SetWidth(4);
    c->SetHeight(4);
    EXPECT_EQ(c->ChangeCount(), 2);
    c->GetScanLine(0, nullptr, nullptr);
    c->Changed();
    EXPECT_EQ(c->ChangeCount(), 2);
    c->FreeImage();
    EXPECT_EQ(c->ChangeCount(), 3);
}

TEST(TBitmap, LoaderFramesCopyThePictureInBgraOrder) {
    const uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::unique_ptr<BitmapLoader> loader = BitmapLoader::CreateFromRGBA(rgba, 2, 1);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->GetFrameCount(), 1);
    EXPECT_EQ(loader->GetFrame(1), nullptr);
    std::unique_ptr<TBitmap> frame = loader->GetFrame(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 2);
    EXPECT_EQ(frame->Stride(), 8);
    uint8_t* row = nullptr;
    frame->GetScanLine(0, &row, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 8), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    // A copy through Assign keeps the size and the pixels.
    std::unique_ptr<TBitmap> copy = TBitmap::Create();
    copy->Assign(*frame);
    EXPECT_EQ(copy->Block(), frame->Block());
    // The copy's format and stride follow its header's bits per pixel.
    const struct {
        uint8_t bits;
        int32_t format, stride;
    } kinds[] = {{1, BITMAP_FORMAT_1, 0},   {4, BITMAP_FORMAT_4, 1},   {8, BITMAP_FORMAT_8, 2},
                 {15, BITMAP_FORMAT_15, 4}, {16, BITMAP_FORMAT_16, 4}, {24, BITMAP_FORMAT_24, 6},
                 {32, BITMAP_FORMAT_32, 8}, {12, BITMAP_FORMAT_32, 8}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(static_cast<int>(k.bits));
        std::vector<uint8_t> block = frame->Block();
        block[26] = k.bits;
        std::unique_ptr<TBitmap> source = TBitmap::Create();
        ASSERT_TRUE(source->AttachDIB(block));
        std::unique_ptr<TBitmap> assigned = TBitmap::Create();
        const int32_t before = assigned->ChangeCount();
        assigned->Assign(*source);
        EXPECT_EQ(assigned->GetPixelFormat(), k.format);
        EXPECT_EQ(assigned->Stride(), k.stride);
        EXPECT_EQ(assigned->GetWidth(), 2);
        EXPECT_GT(assigned->ChangeCount(), before);
    }
    EXPECT_EQ(BitmapLoader::CreateFromRGBA(rgba, 0, 1), nullptr);
    EXPECT_EQ(BitmapLoader::CreateFromRGBA(rgba, 100000, 100000), nullptr);
}

TEST(TBitmap, AttachedBlocksMustHoldThePixelsTheirHeaderAnnounces) {
    const uint8_t rgba[16] = {};
    std::vector<uint8_t> good = BitmapLoader::CreateFromRGBA(rgba, 2, 2)->GetFrame(0)->Block();
    std::unique_ptr<TBitmap> b = TBitmap::Create();
    EXPECT_TRUE(b->AttachDIB(good));
    std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    std::vector<uint8_t> wide = good;
    wide[17] = 0x10;  // width 4098
    std::vector<uint8_t> negative = good;
    negative[23] = 0x80;
    std::vector<uint8_t> offset = good;
    offset[8] = 200;
    for (auto* block : {&shorter, &wide, &negative, &offset}) {
        std::unique_ptr<TBitmap> other = TBitmap::Create();
        EXPECT_FALSE(other->AttachDIB(*block));
        EXPECT_TRUE(other->Block().empty());
    }
    EXPECT_FALSE(b->AttachDIB({1, 2, 3}));
    EXPECT_EQ(b->GetWidth(), 2);
}

TEST(CBitmap32, ConstructorsRefuseWhatDoesNotFitAndFillColoursAsWords) {
    EXPECT_EQ(CBitmap32::CBitmap32Filled(1, 1, 0x0000FF)->GetData()[0], 0xFFFF0000u);
    std::unique_ptr<CBitmap32> tiny = CBitmap32::CBitmap32Filled(0, -5, 0);
    EXPECT_EQ(tiny->GetWidth(), 1);
    EXPECT_EQ(tiny->GetHeight(), 1);
    std::unique_ptr<CBitmap32> ten = CBitmap32::CBitmap32Filled(10, 10, 0);
    EXPECT_FALSE(CBitmap32::CBitmap32Part(*ten, 8, 0, 4, 2)->IsValid());
    EXPECT_FALSE(CBitmap32::CBitmap32Part(*ten, 0, 0, -1, 2)->IsValid());
    EXPECT_TRUE(CBitmap32::CBitmap32Part(*ten, 6, 0, 4, 2)->IsValid());
    EXPECT_FALSE(CBitmap32::CBitmap32Filled(100000, 100000, 0)->IsValid());
    std::unique_ptr<TBitmap> eight = TBitmap::Create();
    eight->SetPixelFormat(BITMAP_FORMAT_8);
    EXPECT_FALSE(CBitmap32::CBitmap32FromTBitmap(eight.get(), false, false)->IsValid());
}

// Black towards red: each kind's red values, row by row.
TEST(CBitmap32, GradientKindsMixTheColoursByPosition) {
    struct Case {
        int32_t kind, w, h;
        std::vector<uint32_t> reds;
    };
    const Case cases[] = {
        {0, 4, 1, {0, 64, 128, 191}},
        {1, 1, 4, {0, 64, 128, 191}},
        {2, 4, 4, {0, 0, 0, 0, 0, 128, 128, 0, 0, 128, 128, 0, 0, 0, 0, 0}},
        {3, 4, 4, {0, 0, 0, 0, 0, 0, 128, 0, 0, 128, 128, 0, 0, 0, 0, 0}},
        {4, 4, 1, {0, 128, 128, 0}},
        {5, 1, 4, {0, 128, 128, 0}},
        {9, 2, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::unique_ptr<CBitmap32> b =
            CBitmap32::CBitmap32Gradient(c.w, c.h, 0, 0x0000FF, c.kind);
        ASSERT_EQ(b->GetWidth() * b->GetHeight(), static_cast<int32_t>(c.reds.size()));
        for (size_t i = 0; i < c.reds.size(); ++i)
            EXPECT_EQ(b->GetData()[i], 0xFF000000u | c.reds[i] << 16) << "pixel " << i;
    }
    // Any other kind is black, whatever the colours.
    EXPECT_EQ(CBitmap32::CBitmap32Gradient(0, 0, 0xFFFFFF, 0xFFFFFF, 6)->GetData()[0], 0xFF000000u);
    // A large ellipse stays quick: one search per pixel, not a pass per ring.
    const std::unique_ptr<CBitmap32> big = CBitmap32::CBitmap32Gradient(1024, 1024, 0, 0xFFFFFF, 3);
    EXPECT_EQ(big->GetData()[512 * 1024 + 512], 0xFFFFFFFFu);  // t = 511 / 512
}

TEST(CBitmap32, StretchRepeatsPixelsAndOpaqueBoundsFindTheVisibleArea) {
    const uint32_t words[4] = {1, 2, 3, 4};
    std::unique_ptr<CBitmap32> b = CBitmap32::FromWords(2, 2, words);
    b->Stretch(4, 4);
    EXPECT_EQ(std::vector<uint32_t>(b->GetData(), b->GetData() + 16),
              (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    std::unique_ptr<CBitmap32> clear =
        CBitmap32::FromWords(10, 10, std::vector<uint32_t>(100, 0x00FFFFFF).data());
    const tagZKRECT none = clear->GetOpaqueBounds();
    EXPECT_EQ((std::vector<int32_t>{none.left, none.top, none.right, none.bottom}),
              (std::vector<int32_t>{9, 9, 0, 0}));
    clear->GetData()[23] = 0x01000000;
    clear->GetData()[45] = 0x01000000;
    const tagZKRECT some = clear->GetOpaqueBounds();
    EXPECT_EQ((std::vector<int32_t>{some.left, some.top, some.right, some.bottom}),
              (std::vector<int32_t>{3, 2, 5, 4}));
}

TEST(CBitmap32, BackgroundRemovalKeysOnTheBottomLeftAndSmoothsEdges) {
    // Magenta all round a white centre pixel.
    std::vector<uint32_t> words(9, 0xFFFF00FF);
    words[4] = 0xFFFFFFFF;
    std::unique_ptr<CBitmap32> source = CBitmap32::FromWords(3, 3, words.data());
    std::unique_ptr<TBitmap> image = source->CreateTBitmap32();
    std::unique_ptr<CBitmap32> keyed = CBitmap32::CBitmap32FromTBitmap(image.get(), true, false);
    const uint32_t* p = keyed->GetData();
    EXPECT_EQ(p[4], 0xFFFFFFFFu);
    // Beside the opaque pixel: its colour with alpha 0; corners keep the key.
    EXPECT_EQ(p[1], 0x00FFFFFFu);
    EXPECT_EQ(p[3], 0x00FFFFFFu);
    EXPECT_EQ(p[0], 0x00FF00FFu);
    // Smoothing takes 32 of alpha from the centre for each of its eight
    // transparent neighbours while 32 are left: 255 - 7 x 32.
    std::unique_ptr<CBitmap32> smooth = CBitmap32::CBitmap32FromTBitmap(image.get(), true, true);
    EXPECT_EQ(smooth->GetData()[4] >> 24, 31u);
    // A keyed pixel takes the colour of its first opaque neighbour in the
    // order left, right, above, below.
    const uint32_t grid[6] = {0xFF112233u, 0xFFFF00FFu, 0xFF445566u,
                              0xFFFF00FFu, 0xFF778899u, 0xFF445566u};
    std::unique_ptr<TBitmap> twoRows = CBitmap32::FromWords(3, 2, grid)->CreateTBitmap32();
    std::unique_ptr<CBitmap32> bled = CBitmap32::CBitmap32FromTBitmap(twoRows.get(), true, false);
    EXPECT_EQ(bled->GetData()[1], 0x00112233u);
    EXPECT_EQ(bled->GetData()[3], 0x00778899u);
}

// The plain form makes every pixel opaque, the alpha form keeps the image's
// alpha; SetAlphaFromBitmap lowers alpha to the other's brightness, never
// raises it; the 24-bit image holds each pixel's B, G, R bytes.
TEST(CBitmap32, AlphaComesFromTheFormAndFromAnotherBitmapsBrightness) {
    const uint32_t words[2] = {0x40102030u, 0xC0A0B0C0u};
    std::unique_ptr<TBitmap> image = CBitmap32::FromWords(2, 1, words)->CreateTBitmap32();
    std::unique_ptr<CBitmap32> plain = CBitmap32::CBitmap32FromTBitmap(image.get(), false, false);
    EXPECT_EQ(plain->GetData()[0], 0xFF102030u);
    EXPECT_EQ(plain->GetData()[1], 0xFFA0B0C0u);
    std::unique_ptr<CBitmap32> kept = CBitmap32::CBitmap32FromTBitmapAlpha(image.get(), false, false);
    EXPECT_EQ(kept->GetData()[0], 0x40102030u);

    // Brightness (R + G + B) / 3: 90 and 200.
    const uint32_t others[2] = {0xFF5A5A5Au, 0xFFC8C8C8u};
    std::unique_ptr<CBitmap32> other = CBitmap32::FromWords(2, 1, others);
    const uint32_t mine[2] = {0xFF010203u, 0x64010203u};
    std::unique_ptr<CBitmap32> target = CBitmap32::FromWords(2, 1, mine);
    target->SetAlphaFromBitmap(other.get());
    EXPECT_EQ(target->GetData()[0], 0x5A010203u);
    EXPECT_EQ(target->GetData()[1], 0x64010203u);

    std::unique_ptr<TBitmap> rgb = CBitmap32::FromWords(2, 1, words)->CreateTBitmap24();
    ASSERT_EQ(rgb->GetPixelFormat(), BITMAP_FORMAT_24);
    uint8_t* line = nullptr;
    rgb->GetScanLine(0, &line, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ((std::vector<uint8_t>(line, line + 6)),
              (std::vector<uint8_t>{0x30, 0x20, 0x10, 0xC0, 0xB0, 0xA0}));
}

}  // namespace

namespace {

// A stream of the integers, then raw bytes, read from its start.
std::unique_ptr<CByteStream> StreamOf(std::initializer_list<int32_t> words,
                                      const std::vector<uint8_t>& bytes = {}) {
    auto s = std::make_unique<CByteStream>();
    for (int32_t w : words) s->WriteInteger(w);
    if (!bytes.empty()) s->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    const int64_t end = s->GetPosition();
    auto r = std::make_unique<CByteStream>();
    r->Write(s->GetData(), end);
    r->SetPosition(0);
    return r;
}

TEST(CBitmap32, StreamsGiveTheirPicturesOrAnInvalidBitmap) {
    const std::vector<uint8_t> raw = {1, 2, 3, 4, 5, 6, 7, 8};
    uLongf packedLength = compressBound(8);
    std::vector<uint8_t> packed(packedLength);
    ASSERT_EQ(compress(packed.data(), &packedLength, raw.data(), 8), Z_OK);
    packed.resize(packedLength);
    const int32_t n = static_cast<int32_t>(packedLength);
    const std::vector<uint8_t> cut(packed.begin(), packed.begin() + n / 2);
    struct Case {
        const char* label;
        std::unique_ptr<CByteStream> stream;
        bool valid;
        uint32_t second;  // the second pixel word
        int64_t consumed;
    } cases[] = {
        {"raw", StreamOf({800, 2, 1, 8}, raw), true, 0x08070605u, 24},
        {"raw short", StreamOf({800, 2, 1, 6}, raw), true, 0x00000605u, 22},
        {"raw length past the end", StreamOf({800, 2, 1, 1000}, raw), true, 0x08070605u, 24},
        {"compressed", StreamOf({540, 1, 2, 1, n}, packed), true, 0x08070605u, 20 + n},
        {"compressed broken", StreamOf({540, 1, 2, 1, 3}, {9, 9, 9}), true, 0, 23},
        // Cut short after its first bytes inflated: nothing of it is kept.
        {"compressed cut short", StreamOf({540, 1, 2, 2, n / 2}, cut), true, 0, 20 + n / 2},
        // Shorter than the picture but whole: the rest stays zero.
        {"compressed short", StreamOf({540, 1, 4, 1, n}, packed), true, 0x08070605u, 20 + n},
        {"no image", StreamOf({540, 0, 2, 1}), false, 0, 8},
        {"unknown version", StreamOf({801, 2, 1, 8}, raw), false, 0, 4},
        {"negative size", StreamOf({800, -2, 1, 8}, raw), false, 0, 24},
        {"huge size", StreamOf({800, 65536, 65536, 8}, raw), false, 0, 24},
        {"truncated header", StreamOf({800, 2}), false, 0, 4},
    };
    for (Case& c : cases) {
        std::unique_ptr<CBitmap32> b = CBitmap32::CBitmap32FromStream(c.stream.get());
        EXPECT_EQ(b->IsValid(), c.valid) << c.label;
        EXPECT_EQ(c.stream->GetPosition(), c.consumed) << c.label;
        if (c.valid && b->IsValid()) {
            EXPECT_EQ(b->GetData()[1], c.second) << c.label;
        }
    }
}

TEST(CBitmap32, GradientsMixTheTwoColoursByKind) {
    struct Case {
        int32_t w, h, kind;
        std::vector<uint32_t> reds;  // red of the pixels of the first row
    } cases[] = {
        {4, 1, 0, {0, 64, 128, 191}}, {1, 4, 1, {0}}, {4, 4, 2, {0, 0, 0, 0}},
        {4, 1, 4, {0, 128, 128, 0}},  {1, 1, 2, {0}}, {1, 1, 3, {0}},
        {3, 1, 9, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CBitmap32> b =
            CBitmap32::CBitmap32Gradient(c.w, c.h, 0x000000, 0xFFFFFF, c.kind);
        ASSERT_TRUE(b->IsValid());
        for (size_t x = 0; x < c.reds.size(); ++x) {
            EXPECT_EQ(b->GetData()[x] >> 16 & 0xFF, c.reds[x]) << c.kind << " " << x;
            EXPECT_EQ(b->GetData()[x] >> 24, 0xFFu);
        }
    }
    std::unique_ptr<CBitmap32> v = CBitmap32::CBitmap32Gradient(1, 4, 0x000000, 0x0000FF, 1);
    EXPECT_EQ(v->GetData()[3], 0xFFBF0000u);  // t = 3 / 4 of pure red
    // The rectangle kind grows towards the middle; the ellipse's centre ring
    // is the last drawn.
    std::unique_ptr<CBitmap32> r = CBitmap32::CBitmap32Gradient(8, 8, 0x000000, 0xFFFFFF, 2);
    EXPECT_GT(r->GetData()[3 * 8 + 3] & 0xFF, r->GetData()[1 * 8 + 1] & 0xFF);
    std::unique_ptr<CBitmap32> e = CBitmap32::CBitmap32Gradient(8, 8, 0x000000, 0xFFFFFF, 3);
    EXPECT_EQ(e->GetData()[0] & 0xFF, 0u);
    EXPECT_EQ(e->GetData()[4 * 8 + 4] & 0xFF, 191u);
}

}  // namespace
