// The writer's art helpers: images placed on texture pages (trimmed or
// whole), and sprite boxes and masks computed from frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/writer/data_file.h"
#include "tools/writer/rgba_image.h"
#include "tools/writer/sprite_masks.h"
#include "tools/writer/texture_packer.h"

using namespace vtwriter;

namespace {

// An image whose opaque pixels each have their own colour, so that a pixel
// copied to the wrong place shows.
RgbaImage Painted(int w, int h, int left, int top, int right, int bottom) {
    // The four edges are inclusive, so left 1 and right 2 paint two columns. Pixels outside them
    // stay as the constructor made them, which the trimming test relies on being invisible.
    RgbaImage image(w, h);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            uint8_t* p = image.At(x, y);
            // Red tells the column and green the row. Steps of 16 fit a byte for positions 0 to 15
            // only; a larger image would repeat its colours and could hide a shifted copy.
            p[0] = static_cast<uint8_t>(x * 16);
            p[1] = static_cast<uint8_t>(y * 16);
            p[2] = static_cast<uint8_t>(w + h);
            p[3] = 255;
        }
    return image;
}

// Compares the stored part of an image with where it came from. The entry's x and y are places on
// the page, and its offsets are places in the original, so a trimmed image is compared from its
// first kept pixel on. What was trimmed away is not looked at.
bool SameRegion(const RgbaImage& page, const PageEntryDesc& e, const RgbaImage& original) {
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x)
            for (int c = 0; c < 4; ++c)
                if (page.At(e.x + x, e.y + y)[c] != original.At(e.xOffset + x, e.yOffset + y)[c])
                    return false;
    return true;
}

TEST(WriterTexturePages, ImagesLandWhereTheirEntriesSay) {
    const std::vector<RgbaImage> images = {
        Painted(6, 6, 1, 2, 2, 4),                    // trimmed to 2 x 3 at (1, 2)
        Painted(10, 4, 0, 0, 9, 3), RgbaImage(5, 5),  // nothing visible: one transparent pixel
        Painted(7, 7, 0, 0, 6, 6),                    // stored whole
    };
    // Runs in step with the images above, so the two lists must keep the same length and order.
    const bool trim[] = {true, true, true, false};
    DataFile file;
    TexturePacker packer;
    // Add hands back an index into file.pageEntries. The positions are read only after Pack, which
    // is the step that places the images and makes the textures.
    std::vector<int> entries;
    for (size_t i = 0; i < images.size(); ++i)
        entries.push_back(packer.Add(file, images[i], trim[i]));
    std::string error;
    ASSERT_TRUE(packer.Pack(file, &error)) << error;
    ASSERT_EQ(file.textures.size(), 1u);
    RgbaImage page;
    ASSERT_TRUE(DecodePng(file.textures[0].image, &page, &error)) << error;

    // The first image is painted from column 1 to 2 and row 2 to 4, which leaves 2 - 1 + 1 = 2 by
    // 4 - 2 + 1 = 3 pixels at offset (1, 2). The original 6 x 6 size is kept beside the trimmed
    // one.
    const PageEntryDesc& dot = file.pageEntries[static_cast<size_t>(entries[0])];
    EXPECT_EQ(std::vector<int>({dot.width, dot.height, dot.xOffset, dot.yOffset, dot.cropWidth,
                                dot.cropHeight, dot.originalWidth, dot.originalHeight}),
              std::vector<int>({2, 3, 1, 2, 2, 3, 6, 6}));
    // An image with nothing visible still gets one pixel, so its entry is not of zero size, and it
    // remembers its original width of 5.
    const PageEntryDesc& empty = file.pageEntries[static_cast<size_t>(entries[2])];
    EXPECT_EQ(std::vector<int>({empty.width, empty.height, empty.xOffset, empty.originalWidth}),
              std::vector<int>({1, 1, 0, 5}));
    for (size_t i = 0; i < images.size(); ++i) {
        const PageEntryDesc& e = file.pageEntries[static_cast<size_t>(entries[i])];
        EXPECT_EQ(e.texturePage, 0);
        EXPECT_TRUE(SameRegion(page, e, images[i])) << "image " << i;
        // Every image keeps its gap to the others and to the page's edges.
        EXPECT_GE(e.x, 2);
        EXPECT_GE(e.y, 2);
        EXPECT_LE(e.x + e.width + 2, page.width);
        EXPECT_LE(e.y + e.height + 2, page.height);
        // Looks only at earlier images, so each pair is checked once.
        for (size_t k = 0; k < i; ++k) {
            const PageEntryDesc& o = file.pageEntries[static_cast<size_t>(entries[k])];
            // Two boxes are apart when a gap of 2 pixels lies between them on at least one side;
            // near each other in both directions is a failure.
            const bool apart = e.x + e.width + 2 <= o.x || o.x + o.width + 2 <= e.x ||
                               e.y + e.height + 2 <= o.y || o.y + o.height + 2 <= e.y;
            EXPECT_TRUE(apart) << "images " << k << " and " << i;
        }
    }
}

TEST(WriterTexturePages, FullPagesOpenAnotherAndOversizedImagesAreRefused) {
    DataFile file;
    // On a page limited to 16 pixels, one 10 x 10 image needs 2 + 10 + 2 = 14 with its gaps. Two
    // side by side would need 26, so the second must go on a new page.
    TexturePacker small(16);
    const int a = small.Add(file, Painted(10, 10, 0, 0, 9, 9), false);
    const int b = small.Add(file, Painted(10, 10, 0, 0, 9, 9), false);
    std::string error;
    ASSERT_TRUE(small.Pack(file, &error)) << error;
    EXPECT_EQ(file.textures.size(), 2u);
    EXPECT_NE(file.pageEntries[static_cast<size_t>(a)].texturePage,
              file.pageEntries[static_cast<size_t>(b)].texturePage);

    // 13 pixels would fit in 16, but 13 + 2 + 2 = 17 with the gaps does not. The texture count
    // stays at 2 after the refusal, so the pages packed before are neither lost nor doubled.
    small.Add(file, Painted(13, 4, 0, 0, 12, 3), false);
    EXPECT_FALSE(small.Pack(file, &error));
    EXPECT_EQ(error, "an image of 13 x 4 pixels does not fit on a 16 x 16 texture page");
    EXPECT_EQ(file.textures.size(), 2u);
}

// A texture that models repeat fills a page of its own, exactly its size and
// from its corner, so UVs 0..1 cover it and nothing else; the shared page
// keeps the other images.
TEST(WriterTexturePages, OwnPageImagesFillAPageOfTheirOwn) {
    DataFile file;
    TexturePacker packer;
    const RgbaImage tile = Painted(8, 6, 0, 0, 7, 5);
    const int shared = packer.Add(file, Painted(4, 4, 0, 0, 3, 3), false);
    // The last argument asks for a page of its own. Trimming is on too, but the tile is opaque to
    // its edges, so it loses nothing.
    const int own = packer.Add(file, tile, true, true);
    std::string error;
    ASSERT_TRUE(packer.Pack(file, &error)) << error;
    ASSERT_EQ(file.textures.size(), 2u);
    const PageEntryDesc& e = file.pageEntries[static_cast<size_t>(own)];
    EXPECT_NE(e.texturePage, file.pageEntries[static_cast<size_t>(shared)].texturePage);
    RgbaImage page;
    ASSERT_TRUE(DecodePng(file.textures[static_cast<size_t>(e.texturePage)].image, &page, &error));
    // Position (0, 0) on an 8 x 6 page means that the gap of 2 pixels kept on shared pages is not
    // added here; it would show as a seam when the texture repeats.
    EXPECT_EQ(std::vector<int>({page.width, page.height, e.x, e.y, e.width, e.height}),
              std::vector<int>({8, 6, 0, 0, 8, 6}));
    EXPECT_TRUE(SameRegion(page, e, tile));
}

// Counts the bytes that are not zero, one for each solid pixel, so a full 5 x 5 mask gives 25.
int Solid(const std::vector<uint8_t>& mask) {
    int n = 0;
    for (uint8_t b : mask) n += b != 0;
    return n;
}

TEST(WriterSpriteMasks, BoxAndMasksFollowTheOptions) {
    // Two 5 x 5 frames: a 2 x 2 dot at (0, 0) in the first, at (3, 3) in the
    // second; the first also has a faint pixel (alpha 40) at (4, 0).
    RgbaImage one = Painted(5, 5, 0, 0, 1, 1), two = Painted(5, 5, 3, 3, 4, 4);
    // Changes only the alpha, to the very value used as tolerance below, which tests the limit
    // itself: alpha equal to the tolerance is not solid.
    one.At(4, 0)[3] = 40;
    const std::vector<RgbaImage> frames = {one, two};
    using S = MaskShape;
    struct Case {
        const char* what;
        // The values are the box mode, the manual box, the shape, whether frames have separate
        // masks, and the tolerance. Mode 0 finds the box from the pixels of both frames, 1 takes
        // the full frame and 2 the box given.
        SpriteMaskOptions options;
        std::vector<int> box;  // left, top, right, bottom
        // One number per mask. A shared precise mask joins the frames, 4 + 1 faint + 4 = 9, while
        // separate ones give 5 and 4. The manual box covers columns 1 to 3 of row 2, so 3. In the
        // 5 x 5 frame the ellipse loses just the corners, 25 - 4 = 21, and the diamond has rows of
        // 1, 3, 5, 3 and 1, so 13.
        std::vector<int> solid;
    } cases[] = {
        {"precise, one mask for both", {0, {}, S::Precise, false, 0}, {0, 0, 4, 4}, {9}},
        {"precise, separate", {0, {}, S::Precise, true, 0}, {0, 0, 4, 4}, {5, 4}},
        {"the tolerance leaves the faint pixel out",
         {0, {}, S::Precise, true, 40},
         {0, 0, 4, 4},
         {4, 4}},
        {"rectangle over the automatic box", {0, {}, S::Rectangle, false, 40}, {0, 0, 4, 4}, {25}},
        {"full frame", {1, {}, S::Rectangle, false, 0}, {0, 0, 4, 4}, {25}},
        {"manual box", {2, {1, 2, 3, 2}, S::Rectangle, false, 0}, {1, 2, 3, 2}, {3}},
        {"ellipse in the frame", {1, {}, S::Ellipse, false, 0}, {0, 0, 4, 4}, {21}},
        {"diamond in the frame", {1, {}, S::Diamond, false, 0}, {0, 0, 4, 4}, {13}},
        {"ellipse in a wide box", {2, {0, 0, 4, 2}, S::Ellipse, false, 0}, {0, 0, 4, 2}, {11}},
        {"ellipse one pixel wide", {2, {3, 0, 3, 4}, S::Ellipse, false, 0}, {3, 0, 3, 4}, {5}},
    };
    for (const Case& c : cases) {
        // A new sprite for each case, so that no masks or box are carried over from the case
        // before.
        SpriteDesc s;
        s.name = "spr";
        SetSpriteMasks(&s, frames, c.options);
        EXPECT_EQ(std::vector<int>({s.boxLeft, s.boxTop, s.boxRight, s.boxBottom}), c.box)
            << c.what;
        std::vector<int> solid;
        for (const auto& mask : s.masks) solid.push_back(Solid(mask));
        // Comparing whole lists checks the number of masks as well as their sizes.
        EXPECT_EQ(solid, c.solid) << c.what;
        EXPECT_EQ(s.boxMode, c.options.boxMode) << c.what;
    }
}

}  // namespace
