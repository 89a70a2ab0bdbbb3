// CBitmap32: the engine's 32-bit in-memory image, in which sprites keep the
// frames they make at run time and from which their textures are made.
//
// Pixels are stored row by row from the top, width words per row, no gaps.
// Each word is 0xAARRGGBB (in memory B, G, R, A); alpha 0 is fully
// transparent, so a word of at most 0xFFFFFF is a transparent pixel. An
// invalid bitmap holds no pixels; every operation leaves it unchanged, and
// every constructor whose input is missing, unsuitable or over the picture
// limits (image_limits.h) gives an invalid bitmap rather than an error.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/runtime/pixel_storage.h"
#include "engine/runtime/zk_rect.h"

class CByteStream;
class IBitmap;
class TBitmap;

class CBitmap32 {
public:
    // An invalid, empty bitmap.
    CBitmap32() = default;
    virtual ~CBitmap32() = default;
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    static std::unique_ptr<CBitmap32> CBitmap32Copy(const CBitmap32& other);
    // The w x h rectangle at (x, y) of other; invalid unless it lies inside.
    static std::unique_ptr<CBitmap32> CBitmap32Part(const CBitmap32& other, int32_t x, int32_t y,
                                                    int32_t w, int32_t h);
    // Every pixel the colour (0xBBGGRR) with alpha 255; sides below 1 become 1.
    static std::unique_ptr<CBitmap32> CBitmap32Filled(int32_t w, int32_t h, uint32_t colour);
    // A gradient from colour1 (0xBBGGRR) towards colour2, alpha 255; sides
    // below 1 become 1. Kinds: 0 horizontal, 1 vertical, 2 rectangle, 3
    // ellipse, 4 double horizontal, 5 double vertical; any other kind gives
    // a black picture.
    static std::unique_ptr<CBitmap32> CBitmap32Gradient(int32_t w, int32_t h, uint32_t colour1,
                                                        uint32_t colour2, int32_t kind);
    // From a 24- or 32-bit image with alpha 255; other formats give an invalid
    // bitmap.
    static std::unique_ptr<CBitmap32> CBitmap32FromTBitmap(IBitmap* image, bool removeBackground,
                                                           bool smooth);
    // From a 32-bit image keeping its alpha.
    static std::unique_ptr<CBitmap32> CBitmap32FromTBitmapAlpha(IBitmap* image,
                                                                bool removeBackground, bool smooth);
    // The alpha form when keepAlpha is set, else the plain form.
    static std::unique_ptr<CBitmap32> CBitmap32FromTBitmapFrame(IBitmap* image,
                                                                bool removeBackground, bool smooth,
                                                                bool keepAlpha);
    // Version 800 (raw pixel block) or 540 (valid word, then a zlib block).
    // A missing image, an unknown version or a size over the limits gives an
    // invalid bitmap; a short or broken pixel block leaves pixels zero.
    static std::unique_ptr<CBitmap32> CBitmap32FromStream(CByteStream* stream);
    // A w x h bitmap of the given words (w x h of them), or an invalid one.
    static std::unique_ptr<CBitmap32> FromWords(int32_t w, int32_t h, const uint32_t* words);
    // From w x h pixels of R, G, B, A bytes, alpha kept; invalid for a null
    // block or a refused size.
    static std::unique_ptr<CBitmap32> FromRGBA(const uint8_t* rgba, int32_t w, int32_t h);
    // count R, G, B, A pixels as words, each ORed with orMask (0xFF000000
    // makes them opaque); rgba may be the words themselves.
    static void RGBAToWords(const uint8_t* rgba, uint32_t* words, int32_t count, uint32_t orMask);
    // A valid w x h bitmap whose pixels are left unspecified, for a producer
    // (a decoder) that writes every one of them before anything reads it;
    // null when the size is refused.
    static std::unique_ptr<CBitmap32> ForOverwrite(int32_t w, int32_t h);

    bool IsValid() const { return m_valid; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The pixel words and their byte length (width x height x 4).
    uint32_t* GetData() { return m_pixels.data(); }
    const uint32_t* GetData() const { return m_pixels.data(); }
    int32_t ByteLength() const { return static_cast<int32_t>(m_pixels.size() * 4); }

    // Each pixel's alpha becomes min(alpha, (R + G + B) / 3 of other's pixel)
    // over the common area.
    void SetAlphaFromBitmap(const CBitmap32* other);
    // What CBitmap32FromTBitmapFrame does to the picture it takes in: without
    // keepAlpha every alpha becomes 255; then, with removeBackground, the
    // background is removed (and smoothed). A picture decoded straight into a
    // bitmap goes through this to match the forms that copy a TBitmap.
    void ApplyLoadOptions(bool removeBackground, bool smooth, bool keepAlpha);
    // Nearest-pixel resize in place; nothing for sizes below 1 or over the
    // limits.
    void Stretch(int32_t width, int32_t height);
    // The box of the pixels whose alpha is not 0: all zero for an invalid or
    // empty bitmap, (w - 1, h - 1, 0, 0) when no pixel is opaque.
    tagZKRECT GetOpaqueBounds() const;
    // A new image of the pixels (format 7 B, G, R, A; format 6 B, G, R); null
    // for an invalid bitmap.
    std::unique_ptr<TBitmap> CreateTBitmap32() const;
    std::unique_ptr<TBitmap> CreateTBitmap24() const;

private:
    // Valid and zero-filled at w x h, or left invalid when the size is refused.
    bool Allocate(int32_t w, int32_t h);
    // The same with the pixels unspecified, for callers that write them all.
    bool AllocateForOverwrite(int32_t w, int32_t h);
    // Background removal, edge colour bleed and smoothing of the TBitmap forms.
    void RemoveBackground(bool smooth);

    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    PixelVector<uint32_t> m_pixels;
};
