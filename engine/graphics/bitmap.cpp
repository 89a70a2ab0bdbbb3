// TBitmap and BitmapLoader (layout in bitmap.h).
#include "engine/graphics/bitmap.h"

#include <cstring>

#include "engine/graphics/image_limits.h"

namespace {

// Keeps a picture as one byte vector, header and pixels together, next to separate fields for
// size, format and stride. Setters change only the fields; the first GetScanLine call builds a
// block from them, so size and format belong before it. Assign and AttachDIB go the other way:
// they install a finished block, and TakeHeader reads the fields back from it. m_pixels points
// into m_block, so code that replaces or frees the block must renew or clear that pointer too.
// BitmapLoader holds one finished 32-bit block and hands out copies through AttachDIB.
uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t ReadU16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

int32_t FormatOfBits(uint16_t bits) {
    switch (bits) {
        case 1:
            return BITMAP_FORMAT_1;
        case 4:
            return BITMAP_FORMAT_4;
        case 8:
            return BITMAP_FORMAT_8;
        case 15:
            return BITMAP_FORMAT_15;
        case 16:
            return BITMAP_FORMAT_16;
        case 24:
            return BITMAP_FORMAT_24;
        default:
            return BITMAP_FORMAT_32;
    }
}

// The header of a 32-bit picture of w x h pixels.
std::vector<uint8_t> NewBlock32(int32_t width, int32_t height) {
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    std::vector<uint8_t> block(kDibPixelOffset + pixels, 0);
    // The stored size counts header and pixels: 2 x 3 pixels give 24 + 52 = 76. Header fields not
    // written here, such as the compression code, keep the zero the vector was filled with.
    PutU32(block, 0, static_cast<uint32_t>(block.size()));
    PutU32(block, 8, kDibPixelOffset);
    PutU32(block, 12, kDibInfoSize);
    PutU32(block, 16, static_cast<uint32_t>(width));
    PutU32(block, 20, static_cast<uint32_t>(height));
    PutU16(block, 24, 1);
    PutU16(block, 26, 32);
    PutU32(block, 32, static_cast<uint32_t>(pixels));
    return block;
}

}  // namespace

int32_t Bitmap_Stride(int32_t format, int32_t width) {
    switch (format) {
        case BITMAP_FORMAT_1:
            return width / 8;
        case BITMAP_FORMAT_4:
            return width / 2;
        case BITMAP_FORMAT_8:
            return width;
        case BITMAP_FORMAT_15:
        case BITMAP_FORMAT_16:
            return 2 * width;
        case BITMAP_FORMAT_24:
            return 3 * width;
        default:
            return 4 * width;
    }
}

std::unique_ptr<TBitmap> TBitmap::Create() {
    return std::unique_ptr<TBitmap>(new TBitmap());
}

// Only the fields follow a setter. A block that already exists is neither resized nor freed, which
// is why GetScanLine tests each row against the block's real length.
void TBitmap::Recompute() {
    ++m_changes;
    // Sides beyond the picture limit give no stride, so no block is made.
    m_stride = (m_width >= 0 && m_width <= kMaxImageSide) ? Bitmap_Stride(m_format, m_width) : 0;
}

void TBitmap::SetWidth(int32_t width) {
    m_width = width;
    Recompute();
}

void TBitmap::SetHeight(int32_t height) {
    m_height = height;
    Recompute();
}

void TBitmap::SetPixelFormat(int32_t format) {
    m_format = format;
    Recompute();
}

uint8_t* TBitmap::GetScanLine(int32_t row, uint8_t** rowPtr, int32_t* stride) {
    if (m_block.empty()) {
        if (m_height < 0 || m_height > kMaxImageSide) {
            if (rowPtr) *rowPtr = nullptr;
            return nullptr;
        }
        // Four rows of ten 24-bit pixels have a stride of 30 and take 52 + 120 = 172 bytes.
        m_block.assign(kDibPixelOffset + static_cast<size_t>(m_height) * m_stride, 0);
        PutU32(m_block, 8, kDibPixelOffset);
        m_pixels = m_block.data() + kDibPixelOffset;
    }
    if (stride) *stride = m_stride;
    if (rowPtr) {
        bool inside = row >= 0 && row < m_height;
        if (inside) {
            // The fields may have grown since the block was made. A 4 x 4 block of 32-bit pixels
            // has 116 bytes; after SetHeight(8), row 4 would end at 52 + 5 * 16 = 132, so it is
            // reported as null.
            const size_t end = static_cast<size_t>(m_pixels - m_block.data()) +
                               (static_cast<size_t>(row) + 1) * static_cast<size_t>(m_stride);
            inside = end <= m_block.size();
        }
        *rowPtr = inside ? m_pixels + static_cast<size_t>(row) * m_stride : nullptr;
    }
    return m_pixels;
}

// Size and format stay, so the next GetScanLine builds a zeroed block of the same shape.
void TBitmap::FreeImage() {
    m_block.clear();
    m_block.shrink_to_fit();
    m_pixels = nullptr;
    ++m_changes;
}

// Checks nothing itself: the caller must already know that the header is complete and its pixel
// offset lies inside the block. It must run after m_block has its final storage, because m_pixels
// is a raw pointer into it.
void TBitmap::TakeHeader(int32_t format) {
    m_pixels = m_block.data() + ReadU32(m_block, 8);
    m_width = static_cast<int32_t>(ReadU32(m_block, 16));
    m_height = static_cast<int32_t>(ReadU32(m_block, 20));
    m_format = format;
    m_stride = Bitmap_Stride(format, m_width);
    ++m_changes;
}

void TBitmap::Assign(const IBitmap& other) {
    // The own block goes before the other's is read, so other must be a different bitmap.
    FreeImage();
    m_width = other.GetWidth();
    m_height = other.GetHeight();
    const std::vector<uint8_t>& block = other.Block();
    if (block.empty()) {
        // With no block to copy, only the size is taken; this bitmap keeps its own format.
        Recompute();
        return;
    }
    // Blocks are only ever made by this class or checked by AttachDIB, so
    // the copy's header describes pixels inside it.
    m_block = block;
    TakeHeader(FormatOfBits(ReadU16(m_block, 26)));
}

bool TBitmap::AttachDIB(std::vector<uint8_t> block) {
    // Must come first, since the header reads below index the vector without a bounds check.
    if (block.size() < static_cast<size_t>(kDibPixelOffset)) return false;
    const uint32_t offset = ReadU32(block, 8);
    const int32_t width = static_cast<int32_t>(ReadU32(block, 16));
    const int32_t height = static_cast<int32_t>(ReadU32(block, 20));
    if (offset < static_cast<uint32_t>(kDibPixelOffset) || !Image_SizeAllowed(width, height))
        return false;
    // Summed in 64 bits so the product cannot wrap before the comparison. A block may be longer
    // than needed, but not shorter.
    const uint64_t need = uint64_t{offset} + uint64_t{4} * static_cast<uint64_t>(width) *
                                                 static_cast<uint64_t>(height);
    if (need > block.size()) return false;
    m_block = std::move(block);
    TakeHeader(BITMAP_FORMAT_32);
    return true;
}

std::unique_ptr<BitmapLoader> BitmapLoader::CreateFromRGBA(const uint8_t* rgba, int32_t width,
                                                           int32_t height) {
    // Only the pointer and the size are checked; the caller must supply 4 * width * height bytes.
    if (!rgba || !Image_SizeAllowed(width, height)) return nullptr;
    auto loader = std::unique_ptr<BitmapLoader>(new BitmapLoader());
    loader->m_block = NewBlock32(width, height);
    uint8_t* out = loader->m_block.data() + kDibPixelOffset;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The decoders give R, G, B, A; a 32-bit bitmap holds B, G, R, A.
    for (size_t i = 0; i < count; ++i) {
        out[4 * i] = rgba[4 * i + 2];
        out[4 * i + 1] = rgba[4 * i + 1];
        out[4 * i + 2] = rgba[4 * i];
        out[4 * i + 3] = rgba[4 * i + 3];
    }
    loader->m_frames = 1;
    return loader;
}

std::unique_ptr<TBitmap> BitmapLoader::GetFrame(int32_t index) const {
    if (index < 0 || index >= m_frames) return nullptr;
    std::unique_ptr<TBitmap> frame = TBitmap::Create();
    // The block is passed by value, so each frame gets its own copy and can be changed without
    // touching the loader.
    frame->AttachDIB(m_block);
    return frame;
}
