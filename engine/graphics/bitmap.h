// TBitmap: the engine's plain in-memory picture, a block laid out like a
// device-independent bitmap file without its two signature bytes, behind the
// interface IBitmap; BitmapLoader (IBitmapLoader) wraps one decoded 32-bit
// picture and hands out TBitmap copies of it as frames.
//
// Block layout (little-endian): 0 file size; 4, 6 reserved; 8 pixel offset
// (52 in every block made here); 12 info size (40); 16 width; 20 height
// (signed); 24 planes (1); 26 bits per pixel; 28 compression (0); 32 image
// size; 36, 40 resolutions; 44 colours used; 48 important colours; 52 the
// pixels, height rows of stride bytes, row 0 first (the top of the picture).
// Rows are not padded.
//
// Formats and strides (w = width): 1 (1 bpp) w / 8; 2 (4 bpp) w / 2; 3 (8 bpp)
// w; 4 (15 bpp) and 5 (16 bpp) 2w; 6 (24 bpp, bytes B, G, R) 3w; 7 (32 bpp,
// bytes B, G, R, A) 4w; any other code counts as 7.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum : int32_t {
    BITMAP_FORMAT_1 = 1,
    BITMAP_FORMAT_4 = 2,
    BITMAP_FORMAT_8 = 3,
    BITMAP_FORMAT_15 = 4,
    BITMAP_FORMAT_16 = 5,
    BITMAP_FORMAT_24 = 6,
    BITMAP_FORMAT_32 = 7,
};
constexpr int32_t kDibPixelOffset = 52;
constexpr int32_t kDibInfoSize = 40;

class IBitmap {
public:
    virtual ~IBitmap() = default;
    // Each setter stores its value, raises the change counter and recomputes
    // the stride from the format and width.
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetPixelFormat(int32_t format) = 0;
    virtual int32_t GetPixelFormat() const = 0;
    // The pixel pointer. Without a block a zero-filled one of height x stride
    // + 52 bytes is made first (null when that size is refused). *rowPtr (when
    // asked for) is the start of the row, null for a row outside the picture;
    // *stride the row length in bytes.
    virtual uint8_t* GetScanLine(int32_t row, uint8_t** rowPtr, int32_t* stride) = 0;
    // Producers call it after writing pixels; it does nothing.
    virtual void Changed() = 0;
    // Frees the own block and takes a copy of the other's, with its size and
    // the format its header's bits per pixel give.
    virtual void Assign(const IBitmap& other) = 0;
    virtual void FreeImage() = 0;
    // The platform handle: always null on this platform.
    virtual void* GetHandle() const = 0;
    // Takes a whole block; format 7, stride 4 x width, size from its header.
    // False (the bitmap unchanged) when the header does not describe pixels
    // lying inside the block.
    virtual bool AttachDIB(std::vector<uint8_t> block) = 0;
    // The block, empty when there is none.
    virtual const std::vector<uint8_t>& Block() const = 0;
};

class TBitmap final : public IBitmap {
public:
    // Empty: no block, format 7, 0 x 0.
    static std::unique_ptr<TBitmap> Create();

    void SetWidth(int32_t width) override;
    int32_t GetWidth() const override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override { return m_height; }
    void SetPixelFormat(int32_t format) override;
    int32_t GetPixelFormat() const override { return m_format; }
    uint8_t* GetScanLine(int32_t row, uint8_t** rowPtr, int32_t* stride) override;
    void Changed() override {}
    void Assign(const IBitmap& other) override;
    void FreeImage() override;
    void* GetHandle() const override { return nullptr; }
    bool AttachDIB(std::vector<uint8_t> block) override;
    const std::vector<uint8_t>& Block() const override { return m_block; }

    int32_t Stride() const { return m_stride; }
    int32_t ChangeCount() const { return m_changes; }

private:
    void Recompute();
    // Points m_pixels at the block's pixel offset and reads the size.
    void TakeHeader(int32_t format);

    std::vector<uint8_t> m_block;
    uint8_t* m_pixels = nullptr;
    int32_t m_format = BITMAP_FORMAT_32;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stride = 0;
    int32_t m_changes = -1;
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    // Whether the loader holds several images of its own (never here).
    virtual bool HasSeveralImages() const = 0;
    virtual int32_t GetFrameCount() const = 0;
    // A new 32-bit TBitmap copy of the picture; null for an index outside the
    // frames.
    virtual std::unique_ptr<TBitmap> GetFrame(int32_t index) const = 0;
};

class BitmapLoader final : public IBitmapLoader {
public:
    // A loader holding one w x h picture made from R, G, B, A pixel bytes,
    // stored in the block's B, G, R, A order; null when the size is refused.
    static std::unique_ptr<BitmapLoader> CreateFromRGBA(const uint8_t* rgba, int32_t width,
                                                        int32_t height);

    bool HasSeveralImages() const override { return false; }
    int32_t GetFrameCount() const override { return m_frames; }
    std::unique_ptr<TBitmap> GetFrame(int32_t index) const override;

private:
    std::vector<uint8_t> m_block;
    int32_t m_frames = 0;
};

// The stride of a row of width pixels in a format.
int32_t Bitmap_Stride(int32_t format, int32_t width);
