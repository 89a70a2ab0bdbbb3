// Frames of run-time sprites: from image files and data in memory (PNG,
// JPEG, GIF), strips of frames, bitmaps from the screen or a surface, merged
// and copied sprites, and frames read back from texture pages. Every maker
// ends with the rebuild (textures, page entries, bounds, alpha masks).
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "engine/data/resource_files.h"
#include "engine/data/sprite.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/image_jpeg_gif.h"
#include "engine/graphics/image_limits.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/support/save_area.h"

namespace {

using Block = ResourceBlock;

std::unique_ptr<CBitmap32> FrameFromImage(IBitmap* image, bool transparent, bool smooth,
                                          bool keepAlpha) {
    return keepAlpha ? CBitmap32::CBitmap32FromTBitmapAlpha(image, transparent, smooth)
                     : CBitmap32::CBitmap32FromTBitmap(image, transparent, smooth);
}

}  // namespace

bool CSprite::LoadFromFile(const char* name, int32_t count, bool precise, bool transparent,
                           bool smooth, bool, int32_t xorigin, int32_t yorigin, bool keepAlpha) {
    // A ".json" file is a skeleton when its atlas and skeleton load; any
    // other is tried as an image.
    const size_t length = name ? std::strlen(name) : 0;
    if (length > 4 && strcasecmp(name + length - 5, ".json") == 0 &&
        SkeletonSpriteHooks.loadFromFile) {
        if (CSkeletonSprite* skeleton = SkeletonSpriteHooks.loadFromFile(name)) {
            Clear();
            m_pSkeletonSprite.reset(skeleton);
            m_kind = SPRITE_KIND_SKELETON;
            m_numb = kSkeletonFrameCount;
            return true;
        }
    }
    size_t n = 0;
    const Block data = ReadResourceFile(name, &n);
    if (!data) return false;
    const uint8_t* d = data.get();
    // JPEG and GIF by their signatures; what fails there, and anything
    // else, is tried as PNG.
    if (IsJpegData(d, n) &&
        LoadFromJPEG(d, n, count, precise, transparent, smooth, xorigin, yorigin, keepAlpha))
        return true;
    if (IsGifData(d, n) &&
        LoadFromGIF(d, n, count, precise, transparent, smooth, xorigin, yorigin, keepAlpha))
        return true;
    return LoadFromPNG(d, n, count, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
}

namespace {

using Decoder = uint8_t* (*)(const uint8_t*, size_t, int32_t*, int32_t*);

// A decoder's block made into the sprite's frames; false when it decodes nothing.
bool LoadDecoded(CSprite* sprite, Decoder decode, const uint8_t* data, size_t length, int32_t count,
                 bool precise, bool transparent, bool smooth, int32_t xorigin, int32_t yorigin,
                 bool keepAlpha) {
    int32_t w = 0, h = 0;
    Block pixels(decode(data, length, &w, &h));
    if (!pixels) return false;
    return sprite->LoadFromPixels(pixels.get(), w, h, count, precise, transparent, smooth, xorigin,
                                  yorigin, keepAlpha);
}

}  // namespace

bool CSprite::LoadFromJPEG(const uint8_t* data, size_t length, int32_t count, bool precise,
                           bool transparent, bool smooth, int32_t xorigin, int32_t yorigin,
                           bool keepAlpha) {
    return LoadDecoded(this, JPEG_Decode, data, length, count, precise, transparent, smooth,
                       xorigin, yorigin, keepAlpha);
}

bool CSprite::LoadFromGIF(const uint8_t* data, size_t length, int32_t count, bool precise,
                          bool transparent, bool smooth, int32_t xorigin, int32_t yorigin,
                          bool keepAlpha) {
    return LoadDecoded(this, GIF_Decode, data, length, count, precise, transparent, smooth, xorigin,
                       yorigin, keepAlpha);
}

namespace {

// A count below 1 is one frame; one above the width would make frames
// without pixels, so it stops at one frame per column. Frames are width /
// count wide; columns left over are dropped.
int32_t StripFrameCount(int32_t count, int32_t width) {
    return std::clamp(count, 1, std::max(width, 1));
}

std::vector<std::unique_ptr<CBitmap32>> CutStrip(const CBitmap32& whole, int32_t count) {
    count = StripFrameCount(count, whole.GetWidth());
    const int32_t fw = whole.GetWidth() / count, fh = whole.GetHeight();
    std::vector<std::unique_ptr<CBitmap32>> frames;
    for (int32_t i = 0; i < count; ++i)
        frames.push_back(CBitmap32::CBitmap32Part(whole, fw * i, 0, fw, fh));
    return frames;
}

// A strip's frames made from the decoded rows as they arrive, so no bitmap of
// the whole strip is made: each row is cut into the frames at once (a
// single frame takes the rows in place).
class StripSink final : public IPngRowSink {
public:
    StripSink(int32_t count, bool opaque) : m_count(count), m_orMask(opaque ? 0xFF000000u : 0) {}

    bool Start(int32_t width, int32_t height) override {
        m_count = StripFrameCount(m_count, width);
        m_frameWidth = width / m_count;
        for (int32_t i = 0; i < m_count; ++i) {
            frames.push_back(CBitmap32::ForOverwrite(m_frameWidth, height));
            if (!frames.back()) return false;
        }
        return true;
    }
    uint8_t* RowPlace(int32_t y) override {
        return m_count == 1 ? reinterpret_cast<uint8_t*>(FrameRow(0, y)) : nullptr;
    }
    void Row(int32_t y, const uint8_t* rgba) override {
        const size_t frameBytes = size_t{4} * static_cast<size_t>(m_frameWidth);
        for (int32_t i = 0; i < m_count; ++i)
            CBitmap32::RGBAToWords(rgba + frameBytes * static_cast<size_t>(i), FrameRow(i, y),
                                   m_frameWidth, m_orMask);
    }

    std::vector<std::unique_ptr<CBitmap32>> frames;

private:
    uint32_t* FrameRow(int32_t frame, int32_t y) {
        return frames[static_cast<size_t>(frame)]->GetData() +
               static_cast<size_t>(y) * static_cast<size_t>(m_frameWidth);
    }

    int32_t m_count;
    uint32_t m_orMask;
    int32_t m_frameWidth = 0;
};

}  // namespace

// Background removal looks across the whole strip (its key is the strip's
// bottom-left pixel, and edge colours cross frame borders), so only then is
// the strip decoded whole and cut afterwards. A decode slot held by someone
// else answers its image instead, as it always has, and is given back.
bool CSprite::LoadFromPNG(const uint8_t* data, size_t length, int32_t count, bool precise,
                          bool transparent, bool smooth, int32_t xorigin, int32_t yorigin,
                          bool keepAlpha) {
    if (transparent && !keepAlpha) {
        std::unique_ptr<CBitmap32> whole = PNG_DecodeBitmap32(data, length);
        if (!whole) return false;
        PNG_Free_Decoded();
        LoadFromBitmap32(std::move(whole), count, precise, transparent, smooth, xorigin, yorigin,
                         keepAlpha);
        return true;
    }
    StripSink sink(count, !keepAlpha);
    if (!PNG_DecodeRows(data, length, &sink)) return false;
    PNG_Free_Decoded();
    TakeFrames(std::move(sink.frames), precise, transparent, smooth, xorigin, yorigin);
    return true;
}

bool CSprite::LoadFromPixels(const uint8_t* rgba, int32_t width, int32_t height, int32_t count,
                             bool precise, bool transparent, bool smooth, int32_t xorigin,
                             int32_t yorigin, bool keepAlpha) {
    LoadFromBitmap32(CBitmap32::FromRGBA(rgba, width, height), count, precise, transparent, smooth,
                     xorigin, yorigin, keepAlpha);
    return true;
}

void CSprite::LoadFromBitmap32(std::unique_ptr<CBitmap32> whole, int32_t count, bool precise,
                               bool transparent, bool smooth, int32_t xorigin, int32_t yorigin,
                               bool keepAlpha) {
    std::vector<std::unique_ptr<CBitmap32>> frames;
    if (whole && whole->IsValid()) {
        // A strip keeping its alpha keeps its background too.
        if (keepAlpha)
            whole->ApplyLoadOptions(false, false, true);
        else
            whole->ApplyLoadOptions(transparent, smooth, false);
        if (StripFrameCount(count, whole->GetWidth()) == 1)
            frames.push_back(std::move(whole));  // a single frame is the picture itself
        else
            frames = CutStrip(*whole, count);
    }
    TakeFrames(std::move(frames), precise, transparent, smooth, xorigin, yorigin);
}

void CSprite::TakeFrames(std::vector<std::unique_ptr<CBitmap32>> frames, bool precise,
                         bool transparent, bool smooth, int32_t xorigin, int32_t yorigin) {
    Clear();
    if (frames.empty()) {
        ErrorConsole.Output("CSprite::LoadStrip :: Unable to load sprite data\n");
    } else {
        m_transparent = transparent;
        m_smooth = smooth;
        m_numb = static_cast<int32_t>(frames.size());
        m_width = frames[0]->GetWidth();
        m_height = frames[0]->GetHeight();
        m_bitmaps = std::move(frames);
    }
    m_bboxmode = BBOX_MODE_AUTOMATIC;
    m_preload = true;
    m_precise = precise;
    m_xorigin = xorigin;
    m_yorigin = yorigin;
    Rebuild();
}

void CSprite::CreateFromBitmap(IBitmap* image, bool precise, bool transparent, bool smooth,
                               bool preload, int32_t xorigin, int32_t yorigin, bool keepAlpha) {
    const char* name = m_pName;
    const int32_t index = m_index;
    Clear();
    m_pName = name;
    m_index = index;
    m_numb = 1;
    m_width = image ? image->GetWidth() : 0;
    m_height = image ? image->GetHeight() : 0;
    m_bboxmode = BBOX_MODE_AUTOMATIC;
    m_precise = precise;
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_xorigin = xorigin;
    m_yorigin = yorigin;
    m_bitmaps.push_back(FrameFromImage(image, transparent, smooth, keepAlpha));
    Rebuild();
}

void CSprite::AddFrameFromBitmap(IBitmap* image, bool transparent, bool smooth, bool keepAlpha) {
    if (m_numb == 0 && image) {
        m_width = image->GetWidth();
        m_height = image->GetHeight();
    }
    ++m_numb;
    std::unique_ptr<CBitmap32> frame = FrameFromImage(image, transparent, smooth, keepAlpha);
    m_ppTPE.clear();
    m_ownedEntries.clear();
    m_ownsPageEntries = false;
    frame->Stretch(m_width, m_height);
    m_bitmaps.push_back(std::move(frame));
    Rebuild();
}

void CSprite::Merge(const CSprite& source) {
    if (m_numb == 0) {
        m_width = source.m_width;
        m_height = source.m_height;
    }
    if (m_bitmaps.empty()) {
        RuntimeError("sprite_merge() requires the destination sprite to have been duplicated");
        return;
    }
    if (source.m_bitmaps.empty()) {
        RuntimeError("sprite_merge() requires the source sprite to have been duplicated");
        return;
    }
    // Counted first: a sprite may be merged with itself.
    const size_t frames = source.m_bitmaps.size();
    for (size_t i = 0; i < frames; ++i) {
        std::unique_ptr<CBitmap32> copy = CBitmap32::CBitmap32Copy(*source.m_bitmaps[i]);
        copy->Stretch(m_width, m_height);
        m_bitmaps.push_back(std::move(copy));
    }
    m_numb += source.m_numb;
    Rebuild();
}

void CSprite::SetAlphaFromSprite(const CSprite& source) {
    if (source.m_numb < 1) return;
    if (HasPageEntries() && !m_ownsPageEntries) {
        RuntimeError(
            "sprite_set_alpha_from_sprite() requires the destination sprite to have been "
            "duplicated");
        return;
    }
    if (source.HasPageEntries() && !source.m_ownsPageEntries) {
        RuntimeError(
            "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    if (source.m_bitmaps.empty()) return;
    for (size_t i = 0; i < m_bitmaps.size() && i < static_cast<size_t>(m_numb); ++i) {
        const CBitmap32* other = source.m_bitmaps[i % source.m_bitmaps.size()].get();
        if (m_bitmaps[i]) m_bitmaps[i]->SetAlphaFromBitmap(other);
    }
    InitTextures();
    InitPageEntries();
}

void CSprite::Assign(const CSprite& source) {
    if (source.m_kind != SPRITE_KIND_BITMAP || &source == this) return;
    const char* name = m_pName;
    const int32_t index = m_index;
    Clear();
    m_pName = name;
    m_index = index;
    m_width = source.m_width;
    m_height = source.m_height;
    m_bbox = source.m_bbox;
    m_transparent = source.m_transparent;
    m_smooth = source.m_smooth;
    m_preload = source.m_preload;
    m_bboxmode = source.m_bboxmode;
    m_precise = source.m_precise;
    m_xorigin = source.m_xorigin;
    m_yorigin = source.m_yorigin;
    m_numb = source.m_numb;
    m_boundingRadius = source.m_boundingRadius;
    // Borrowed entries are shared, and owned by neither.
    if (source.HasPageEntries() && !source.m_ownsPageEntries) m_ppTPE = source.m_ppTPE;
    for (const auto& frame : source.m_bitmaps)
        m_bitmaps.push_back(frame ? CBitmap32::CBitmap32Copy(*frame)
                                  : std::make_unique<CBitmap32>());
    InitTextures();
    if (!source.HasPageEntries() || source.m_ownsPageEntries) InitPageEntries();
    BuildAlphaMasks();
}

bool CSprite::ReadBackFrames() {
    if (m_kind != SPRITE_KIND_BITMAP) return false;
    m_bitmaps.clear();
    for (int32_t f = 0; f < m_numb; ++f) {
        const ZKTPageEntry* e = static_cast<size_t>(f) < m_ppTPE.size() ? m_ppTPE[f] : nullptr;
        if (!e) return false;
        Block raw(reinterpret_cast<uint8_t*>(
            GR_GL_Read_Texture_Pixels(e->texturePage, e->x, e->y, e->width, e->height)));
        if (!raw) return false;
        // Frames stored scaled down on the page come back at their logical
        // size; a crop smaller than the area counts as scale 1.
        int32_t s = e->width > 0 ? static_cast<int32_t>(static_cast<float>(e->cropWidth) /
                                                        static_cast<float>(e->width))
                                 : 1;
        s = std::max(s, 1);
        const int32_t w = e->originalWidth / s, h = e->originalHeight / s;
        if (!Image_SizeAllowed(w, h)) return false;
        std::unique_ptr<TBitmap> image = TBitmap::Create();
        image->SetPixelFormat(BITMAP_FORMAT_32);
        image->SetWidth(w);
        image->SetHeight(h);
        const int32_t left = e->xOffset / s, top = e->yOffset / s;
        for (int32_t row = 0; row < e->height; ++row) {
            uint8_t* dst = nullptr;
            image->GetScanLine(top + row, &dst, nullptr);
            if (!dst) continue;
            for (int32_t col = 0; col < e->width; ++col) {
                const int32_t x = left + col;
                if (x < 0 || x >= w) continue;
                std::memcpy(dst + 4 * static_cast<size_t>(x),
                            raw.get() + 4 * (static_cast<size_t>(row) * e->width + col), 4);
            }
        }
        image->Changed();
        m_bitmaps.push_back(CBitmap32::CBitmap32FromTBitmapAlpha(image.get(), false, false));
    }
    return true;
}
