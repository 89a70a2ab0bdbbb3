// CBitmap32 (layout in bitmap32.h).
#include "engine/graphics/bitmap32.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/bitmap.h"
#include "engine/graphics/image_limits.h"

namespace {

// Holds a picture as 32-bit words 0xAARRGGBB, row 0 first and without padding, so pixel (x, y)
// sits at y * width + x. Factories fill it from byte arrays, words, another bitmap or the rows of
// an IBitmap, mostly through AllocateForOverwrite, which sets size and validity together. Editing
// steps then work on the words: keying out the background, lowering alpha by a mask, or
// resampling. ToTBitmap takes the words back out into a new TBitmap. Most factories report failure
// by returning a bitmap without a picture, so callers must check validity as well as null.
constexpr uint32_t kAlphaMask = 0xFF000000u;
constexpr uint32_t kColourMask = 0x00FFFFFFu;
constexpr uint32_t kSmoothStep = 32;

// True for alpha exactly 0: 0x00FFFFFF passes, while 0x01000000, the faintest visible black, does
// not.
bool Transparent(uint32_t p) {
    return p <= kColourMask;
}
uint32_t Alpha(uint32_t p) {
    return p >> 24;
}

}  // namespace

// The old picture is dropped before the size is checked, so a refused size leaves an empty,
// invalid bitmap. On success the caller must write every pixel; Allocate is the variant that
// promises zeros.
bool CBitmap32::AllocateForOverwrite(int32_t w, int32_t h) {
    m_valid = false;
    m_width = m_height = 0;
    m_pixels.clear();
    if (!Image_SizeAllowed(w, h)) return false;
    m_pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    m_width = w;
    m_height = h;
    m_valid = true;
    return true;
}

bool CBitmap32::Allocate(int32_t w, int32_t h) {
    if (!AllocateForOverwrite(w, h)) return false;
    std::fill(m_pixels.begin(), m_pixels.end(), 0u);
    return true;
}

void CBitmap32::RGBAToWords(const uint8_t* rgba, uint32_t* words, int32_t count, uint32_t orMask) {
    // R, G, B, A bytes read as a little-endian word are 0xAABBGGRR: red and
    // blue swap places. Word-wide (not byte by byte) the loop vectorises.
    for (int32_t i = 0; i < count; ++i) {
        uint32_t v;
        // Going through memcpy puts no alignment demand on the byte array.
        std::memcpy(&v, rgba + 4 * static_cast<size_t>(i), 4);
        // Bytes 11 22 33 44 load as 0x44332211; alpha and green stay, red and blue trade places,
        // giving 0x44112233. Bits in orMask are then forced on, so a mask of 0xFF000000 makes
        // every pixel opaque.
        v = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16 | orMask;
        std::memcpy(words + i, &v, 4);
    }
}

// Returns null on a refused size, unlike the factories below, which return an empty bitmap.
std::unique_ptr<CBitmap32> CBitmap32::ForOverwrite(int32_t w, int32_t h) {
    auto b = std::make_unique<CBitmap32>();
    if (!b->AllocateForOverwrite(w, h)) return nullptr;
    return b;
}

std::unique_ptr<CBitmap32> CBitmap32::FromRGBA(const uint8_t* rgba, int32_t w, int32_t h) {
    auto b = std::make_unique<CBitmap32>();
    if (!rgba || !b->AllocateForOverwrite(w, h)) return b;
    RGBAToWords(rgba, b->m_pixels.data(), w * h, 0);
    return b;
}

std::unique_ptr<CBitmap32> CBitmap32::CBitmap32Copy(const CBitmap32& other) {
    auto b = std::make_unique<CBitmap32>();
    if (other.m_valid) {
        b->m_valid = true;
        b->m_width = other.m_width;
        b->m_height = other.m_height;
        b->m_pixels = other.m_pixels;
    }
    return b;
}

std::unique_ptr<CBitmap32> CBitmap32::CBitmap32Part(const CBitmap32& other, int32_t x, int32_t y,
                                                    int32_t w, int32_t h) {
    auto b = std::make_unique<CBitmap32>();
    if (!other.m_valid || x < 0 || y < 0 || w < 1 || h < 1) return b;
    // The sums are 64-bit so that a large x or y cannot overflow and slip past the test. A part
    // may touch the edge: x = 6 with w = 4 fits a width of 10.
    if (int64_t{x} + w > other.m_width || int64_t{y} + h > other.m_height) return b;
    if (!b->AllocateForOverwrite(w, h)) return b;
    for (int32_t row = 0; row < h; ++row) {
        // Source rows advance by the other bitmap's width and target rows by w, so each row needs
        // its own copy.
        const uint32_t* src =
            other.m_pixels.data() + static_cast<size_t>(y + row) * other.m_width + x;
        std::memcpy(b->m_pixels.data() + static_cast<size_t>(row) * w, src,
                    static_cast<size_t>(w) * 4);
    }
    return b;
}

std::unique_ptr<CBitmap32> CBitmap32::CBitmap32Filled(int32_t w, int32_t h, uint32_t colour) {
    auto b = std::make_unique<CBitmap32>();
    // Sides below 1 are raised to 1, so a zero or negative size yields a one-pixel side, not a
    // failure.
    if (!b->AllocateForOverwrite(std::max(w, 1), std::max(h, 1))) return b;
    // The engine's colours are 0xBBGGRR; the pixel word is 0xAARRGGBB.
    const uint32_t word =
        kAlphaMask | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    // Colour 0x112233 becomes the word 0xFF332211; bits above the low 24 are ignored.
    std::fill(b->m_pixels.begin(), b->m_pixels.end(), word);
    return b;
}

// The array must hold w * h words. They are taken unchanged, alpha included.
std::unique_ptr<CBitmap32> CBitmap32::FromWords(int32_t w, int32_t h, const uint32_t* words) {
    auto b = std::make_unique<CBitmap32>();
    if (!words || !b->AllocateForOverwrite(w, h)) return b;
    std::copy(words, words + b->m_pixels.size(), b->m_pixels.begin());
    return b;
}

std::unique_ptr<CBitmap32> CBitmap32::CBitmap32FromTBitmap(IBitmap* image, bool removeBackground,
                                                           bool smooth) {
    auto b = std::make_unique<CBitmap32>();
    if (!image) return b;
    const int32_t format = image->GetPixelFormat();
    if (format != BITMAP_FORMAT_24 && format != BITMAP_FORMAT_32) return b;
    const int32_t bytes = format == BITMAP_FORMAT_24 ? 3 : 4;
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    if (!b->AllocateForOverwrite(w, h)) return b;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = nullptr;
        int32_t stride = 0;
        // An image that has no block yet makes a zero-filled one here, so it loads as opaque
        // black.
        image->GetScanLine(y, &row, &stride);
        // A fresh bitmap is returned so that a half-filled picture never reaches the caller. The
        // stride test keeps the loop below from reading past the end of a row.
        if (!row || stride < bytes * w) return std::make_unique<CBitmap32>();
        uint32_t* out = b->m_pixels.data() + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = row + static_cast<size_t>(x) * bytes;
            // Bytes 10 20 30 become 0xFF302010. A fourth byte is never read, so a 32-bit source
            // loses its own alpha here; CBitmap32FromTBitmapAlpha keeps it.
            out[x] = kAlphaMask | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        }
    }
    if (removeBackground) b->RemoveBackground(smooth);
    return b;
}

std::unique_ptr<CBitmap32> CBitmap32::CBitmap32FromTBitmapAlpha(IBitmap* image,
                                                                bool removeBackground,
                                                                bool smooth) {
    auto b = std::make_unique<CBitmap32>();
    if (!image || image->GetPixelFormat() != BITMAP_FORMAT_32) return b;
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    if (!b->AllocateForOverwrite(w, h)) return b;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = nullptr;
        int32_t stride = 0;
        image->GetScanLine(y, &row, &stride);
        if (!row || stride < 4 * w) return std::make_unique<CBitmap32>();
        // On a little-endian machine B, G, R, A bytes already form the word 0xAARRGGBB, so the row
        // is copied whole.
        std::memcpy(b->m_pixels.data() + static_cast<size_t>(y) * w, row,
                    static_cast<size_t>(w) * 4);
    }
    if (removeBackground) b->RemoveBackground(smooth);
    return b;
}

std::unique_ptr<CBitmap32> CBitmap32::CBitmap32FromTBitmapFrame(IBitmap* image,
                                                                bool removeBackground, bool smooth,
                                                                bool keepAlpha) {
    return keepAlpha ? CBitmap32FromTBitmapAlpha(image, removeBackground, smooth)
                     : CBitmap32FromTBitmap(image, removeBackground, smooth);
}

void CBitmap32::ApplyLoadOptions(bool removeBackground, bool smooth, bool keepAlpha) {
    // Opacity must be forced before the background goes: done afterwards, it would turn the keyed
    // pixels opaque again.
    if (!keepAlpha)
        for (uint32_t& q : m_pixels) q |= kAlphaMask;
    if (removeBackground) RemoveBackground(smooth);
}

void CBitmap32::RemoveBackground(bool smooth) {
    if (!m_valid || m_width == 0 || m_height == 0) return;
    const int32_t w = m_width, h = m_height;
    uint32_t* p = m_pixels.data();
    auto at = [&](int32_t x, int32_t y) -> uint32_t& { return p[static_cast<size_t>(y) * w + x]; };

    // The key is the colour of the bottom-left pixel.
    const uint32_t key = at(0, h - 1) & kColourMask;
    // The match ignores alpha and position, so key-coloured pixels inside the subject vanish too.
    // With key 0x00FF00FF, 0x80FF00FF becomes 0x00FF00FF. Pixels that arrived with alpha 0 keep
    // their colour here but count as transparent in the passes below.
    for (uint32_t& q : m_pixels)
        if ((q & kColourMask) == key) q = key;

    // A transparent pixel takes the colour (not the alpha) of its first
    // opaque neighbour, so filtering at its edge does not bleed the key in.
    // Pixels changed in this pass stay transparent and never serve as sources.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (!Transparent(at(x, y))) continue;
            uint32_t source = 0;
            // Neighbours are tried left, right, above, below, and the first one that is not
            // transparent wins.
            if (x > 0 && !Transparent(at(x - 1, y)))
                source = at(x - 1, y);
            else if (x + 1 < w && !Transparent(at(x + 1, y)))
                source = at(x + 1, y);
            else if (y > 0 && !Transparent(at(x, y - 1)))
                source = at(x, y - 1);
            else if (y + 1 < h && !Transparent(at(x, y + 1)))
                source = at(x, y + 1);
            // Zero can stand for "no neighbour found" because a usable source has alpha above 0;
            // even opaque black is 0xFF000000.
            if (source != 0) at(x, y) = source & kColourMask;
        }
    }

    if (!smooth) return;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Each transparent pixel lowers the alpha of its neighbours, diagonals included, so an
            // opaque pixel touching three of them drops from 255 to 255 - 96 = 159.
            if (!Transparent(at(x, y))) continue;
            for (int32_t ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
                for (int32_t nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
                    uint32_t& q = at(nx, ny);
                    // The test keeps the subtraction from wrapping or borrowing, so the colour
                    // bits stay intact. Alpha 255 stops at 31 after seven steps and never reaches
                    // 0. An alpha that is a multiple of 32 can reach 0, and if the scan has yet to
                    // pass that pixel, it then lowers its own neighbours as well.
                    if (Alpha(q) >= kSmoothStep) q -= kSmoothStep << 24;
                }
            }
        }
    }
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other) {
    if (!other || !m_valid || !other->m_valid) return;
    // Where the two sizes differ, only the shared top-left area changes; pixels beyond it keep
    // their alpha.
    const int32_t w = std::min(m_width, other->m_width);
    const int32_t h = std::min(m_height, other->m_height);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t o = other->m_pixels[static_cast<size_t>(y) * other->m_width + x];
            // The mask counts by its colour, not its alpha: 0xFF804020 gives (128 + 64 + 32) / 3 =
            // 74. Taking the minimum means alpha can fall but never rise: 255 becomes 74, while 50
            // stays 50.
            const uint32_t brightness = ((o >> 16 & 0xFF) + (o >> 8 & 0xFF) + (o & 0xFF)) / 3;
            uint32_t& q = m_pixels[static_cast<size_t>(y) * m_width + x];
            const uint32_t alpha = std::min(Alpha(q), brightness);
            q = (q & kColourMask) | alpha << 24;
        }
    }
}

void CBitmap32::Stretch(int32_t width, int32_t height) {
    if (!m_valid || (width == m_width && height == m_height)) return;
    // A refused size leaves the present picture as it was.
    if (!Image_SizeAllowed(width, height)) return;
    // A separate target is needed because one source pixel may serve several targets, so the old
    // pixels must survive until the end.
    PixelVector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t i = 0; i < height; ++i) {
        // Picks the source row by rounding down, without blending. Growing 2 rows to 4 reads rows
        // 0, 0, 1, 1; shrinking 4 to 2 reads 0 and 2. As i stays below height, the result stays
        // below m_height.
        const int64_t sy = int64_t{m_height} * i / height;
        for (int32_t j = 0; j < width; ++j) {
            const int64_t sx = int64_t{m_width} * j / width;
            out[static_cast<size_t>(i) * width + j] =
                m_pixels[static_cast<size_t>(sy) * m_width + static_cast<size_t>(sx)];
        }
    }
    m_pixels = std::move(out);
    m_width = width;
    m_height = height;
}

// The right and bottom edges are inclusive: a single visible pixel at (3, 5) gives left = right =
// 3 and top = bottom = 5. Any alpha above 0 counts as visible.
tagZKRECT CBitmap32::GetOpaqueBounds() const {
    tagZKRECT r{0, 0, 0, 0};
    if (!m_valid || m_width == 0 || m_height == 0) return r;
    // Starts inside out so the first visible row sets every edge. A fully transparent 8 x 8
    // picture keeps left 7, top 7, right 0, bottom 0, which callers can tell by left exceeding
    // right.
    r = {m_width - 1, m_height - 1, 0, 0};
    // One pass: a row's first and last opaque pixels are all it adds to the
    // box, so the scan from the right stops at the last one.
    for (int32_t y = 0; y < m_height; ++y) {
        const uint32_t* row = m_pixels.data() + static_cast<size_t>(y) * m_width;
        int32_t first = 0;
        while (first < m_width && Alpha(row[first]) == 0) ++first;
        if (first == m_width) continue;
        // Needs no lower bound: the row is known to hold a visible pixel, so the scan stops at
        // first at the latest.
        int32_t last = m_width - 1;
        while (Alpha(row[last]) == 0) --last;
        r.left = std::min(r.left, first);
        r.right = std::max(r.right, last);
        r.top = std::min(r.top, y);
        r.bottom = std::max(r.bottom, y);
    }
    return r;
}

namespace {

// A new image of the bitmap's rows in a 24- or 32-bit format.
std::unique_ptr<TBitmap> ToTBitmap(const CBitmap32& b, int32_t format) {
    if (!b.IsValid()) return nullptr;
    const int32_t bytes = format == BITMAP_FORMAT_24 ? 3 : 4;
    std::unique_ptr<TBitmap> image = TBitmap::Create();
    // Format and size must be set before the first GetScanLine, which sizes the block from them.
    image->SetPixelFormat(format);
    image->SetWidth(b.GetWidth());
    image->SetHeight(b.GetHeight());
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
        uint8_t* row = nullptr;
        image->GetScanLine(y, &row, nullptr);
        if (!row) return nullptr;
        // The word 0x80112233 is written as bytes 33 22 11, followed by 80 in the 32-bit format.
        const uint32_t* src = b.GetData() + static_cast<size_t>(y) * b.GetWidth();
        // Words 0xAARRGGBB are B, G, R, A in memory; 24 bits drop A.
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            for (int32_t k = 0; k < bytes; ++k)
                row[bytes * x + k] = static_cast<uint8_t>(src[x] >> (8 * k));
    }
    image->Changed();
    return image;
}

}  // namespace

std::unique_ptr<TBitmap> CBitmap32::CreateTBitmap32() const {
    return ToTBitmap(*this, BITMAP_FORMAT_32);
}

std::unique_ptr<TBitmap> CBitmap32::CreateTBitmap24() const {
    return ToTBitmap(*this, BITMAP_FORMAT_24);
}
