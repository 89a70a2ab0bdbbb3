// PNG reading (interface in image_png.h). libpng reports errors by
// long-jumping back to the setjmp of the reading function, so the functions
// that hold a setjmp keep no object with a destructor of their own.
#include "engine/graphics/image_png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "engine/graphics/bitmap32.h"
#include "engine/graphics/image_limits.h"
#include "engine/runtime/console.h"

// Reads PNG data through libpng into 8-bit RGBA rows. DecodeData checks the signature and runs
// DecodeInto, which hands each row to a sink: SlotSink fills the pixels of this global record,
// BitmapSink a new bitmap, and PNG_DecodeRows takes the caller's own. PNG_Decode then halves the
// slot in place by the global texture scale and marks it held. From then on PNG_Decode,
// PNG_DecodeRows and PNG_DecodedSize answer from the slot, whatever data they are given, until
// PNG_Free_Decoded empties it.
CPngState PngState;

namespace {

// HasSignature checks these bytes, the readers start just past them, and png_set_sig_bytes tells
// libpng they are already consumed. The three must agree or libpng would look for the first chunk
// at the wrong place.
constexpr size_t kSignatureBytes = 8;

struct MemoryReader {
    const uint8_t* data;
    size_t length;
    size_t position;
};

// Copies the bytes libpng asks for; a request past the end is a libpng error.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // The subtraction cannot wrap: position starts at 8, HasSignature has ensured a length of at
    // least 8, and no copy goes past the end.
    if (count > r->length - r->position) png_error(png, "read past the end of the data");
    std::memcpy(out, r->data + r->position, count);
    r->position += count;
}

// libpng requires that its error handler not return. The message is dropped, so every failure
// gives the same console line.
[[noreturn]] void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// What one read needs: the reader, the structures, and where the rows go.
struct PngRead {
    MemoryReader reader{};
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    std::vector<png_bytep> rows;
    // The row a sink leaves to the decoder, or the whole picture of an
    // interlaced file (whose rows are complete only after the last pass).
    PixelVector<uint8_t> own;
};

// May fail halfway and leave some structures made; the caller runs DestroyStructs whatever the
// answer.
bool CreateStructs(PngRead* r) {
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!r->png) return false;
    r->info = png_create_info_struct(r->png);
    r->endInfo = png_create_info_struct(r->png);
    return r->info && r->endInfo;
}

void DestroyStructs(PngRead* r) {
    // Copes with a partly finished CreateStructs: without png there is nothing to destroy, and a
    // missing info structure is passed as null.
    if (r->png)
        png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr,
                                r->endInfo ? &r->endInfo : nullptr);
    r->png = nullptr;
    r->info = r->endInfo = nullptr;
}

bool HasSignature(const uint8_t* data, size_t length) {
    // The length is tested first, so png_sig_cmp does not read past short data.
    return data && length >= kSignatureBytes && png_sig_cmp(data, 0, kSignatureBytes) == 0;
}

// Asks libpng for 8-bit R, G, B, A whatever the file holds. A palette's
// transparency chunk becomes alpha; grey and colour images get alpha 255.
void RequestRgba(png_structp png, png_infop info) {
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    bool paletteAlpha = false;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_bytep trans = nullptr;
        int count = 0;
        png_color_16p values = nullptr;
        paletteAlpha = png_get_tRNS(png, info, &trans, &count, &values) != 0 && count != 0;
    }
    if (depth == 16) png_set_strip_16(png);
    // Spreads 1, 2 and 4-bit samples out to one per byte without scaling them; for grey the
    // expansion below does that, turning a 1-bit white from 1 into 255.
    if (depth < 8) png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        if (paletteAlpha) png_set_tRNS_to_alpha(png);
    }
    // Only the types without an alpha of their own get the filler byte. Grey with alpha, RGBA and
    // a palette with transparency already come to four channels.
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB ||
        (colourType == PNG_COLOR_TYPE_PALETTE && !paletteAlpha)) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Must follow all the requests above: it applies them to info, so that png_get_rowbytes
    // reports the converted row length.
    png_read_update_info(png, info);
}

// Decodes row by row into the sink; false on any failure. Everything that
// outlives a jump lives in the caller's records, none in this frame.
bool DecodeInto(PngRead* r, IPngRowSink* sink, int32_t* width, int32_t* height) {
    if (!CreateStructs(r)) return false;
    // The jump buffer lives inside png, so this can only follow CreateStructs. Errors raised
    // below, by libpng or by the png_error calls here, come back to this line.
    if (setjmp(png_jmpbuf(r->png))) return false;
    png_set_user_limits(r->png, kMaxImageSide, kMaxImageSide);
    png_set_read_fn(r->png, &r->reader, ReadFromMemory);
    png_set_sig_bytes(r->png, static_cast<int>(kSignatureBytes));
    png_read_info(r->png, r->info);
    const png_uint_32 w = png_get_image_width(r->png, r->info);
    const png_uint_32 h = png_get_image_height(r->png, r->info);
    if (!Image_SizeAllowed(w, h)) png_error(r->png, "image size refused");
    RequestRgba(r->png, r->info);
    const size_t rowBytes = png_get_rowbytes(r->png, r->info);
    // Sinks offer places of 4 x width bytes, 400 for a width of 100, so a longer row would be
    // written past its place.
    if (rowBytes != size_t{4} * w) png_error(r->png, "unexpected row length");
    const int32_t sw = static_cast<int32_t>(w), sh = static_cast<int32_t>(h);
    if (!sink->Start(sw, sh)) png_error(r->png, "no room for the picture");
    // Nothing is cleared first: every row is written whole by the read.
    if (png_get_interlace_type(r->png, r->info) == PNG_INTERLACE_NONE) {
        r->own.resize(rowBytes);
        for (int32_t y = 0; y < sh; ++y) {
            uint8_t* place = sink->RowPlace(y);
            // A sink that gives no place gets every row in the same buffer, so it must use the row
            // before Row returns.
            if (!place) place = r->own.data();
            png_read_row(r->png, place, nullptr);
            sink->Row(y, place);
        }
    } else {
        // An interlaced picture is gathered whole here and RowPlace is not asked, so a sink that
        // stores pixels has to copy from the pointer given to Row. The row pointers are taken
        // after the resize, which may move the block.
        r->own.resize(rowBytes * h);
        r->rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y) r->rows[y] = r->own.data() + rowBytes * y;
        png_read_image(r->png, r->rows.data());
        for (int32_t y = 0; y < sh; ++y) sink->Row(y, r->rows[static_cast<size_t>(y)]);
    }
    // Reads the chunks after the pixels up to the end of the file's structure. An error here fails
    // the decode although the sink already has all rows.
    png_read_end(r->png, r->endInfo);
    *width = sw;
    *height = sh;
    return true;
}

// The decode slot: rows decoded in place.
class SlotSink final : public IPngRowSink {
public:
    bool Start(int32_t width, int32_t height) override {
        m_rowBytes = size_t{4} * static_cast<size_t>(width);
        // Only sizes the block; held stays false until PNG_Decode has finished with it.
        PngState.pixels.resize(m_rowBytes * static_cast<size_t>(height));
        return true;
    }
    uint8_t* RowPlace(int32_t y) override {
        return PngState.pixels.data() + m_rowBytes * static_cast<size_t>(y);
    }
    void Row(int32_t y, const uint8_t* rgba) override {
        // Rows decoded in place are already there; those of an interlaced file come from the
        // decoder's own block and are copied.
        if (rgba != RowPlace(y)) std::memcpy(RowPlace(y), rgba, m_rowBytes);
    }

private:
    size_t m_rowBytes = 0;
};

// A new bitmap: rows decoded in place, then made words there.
class BitmapSink final : public IPngRowSink {
public:
    bool Start(int32_t width, int32_t height) override {
        bitmap = CBitmap32::ForOverwrite(width, height);
        return bitmap != nullptr;
    }
    uint8_t* RowPlace(int32_t y) override { return reinterpret_cast<uint8_t*>(Words(y)); }
    void Row(int32_t y, const uint8_t* rgba) override {
        CBitmap32::RGBAToWords(rgba, Words(y), bitmap->GetWidth(), 0);
    }

    std::unique_ptr<CBitmap32> bitmap;

private:
    uint32_t* Words(int32_t y) {
        return bitmap->GetData() + static_cast<size_t>(y) * static_cast<size_t>(bitmap->GetWidth());
    }
};

bool ReadSizeInto(PngRead* r, int32_t* width, int32_t* height) {
    if (!CreateStructs(r)) return false;
    if (setjmp(png_jmpbuf(r->png))) return false;
    png_set_read_fn(r->png, &r->reader, ReadFromMemory);
    png_set_sig_bytes(r->png, static_cast<int>(kSignatureBytes));
    // Stops before the pixel data, so a size answered here does not promise that the picture
    // decodes.
    png_read_info(r->png, r->info);
    *width = static_cast<int32_t>(png_get_image_width(r->png, r->info));
    *height = static_cast<int32_t>(png_get_image_height(r->png, r->info));
    return true;
}

// The number of halving passes a scale asks for: floor(log2(scale)).
// The global texture scale halves an image while both sides can give a half.
bool CanHalve(int32_t w, int32_t h) {
    // A side of 1 would halve to 0, so a 1 x 64 image is left as it is.
    return w > 1 && h >= 2;
}

// Counts shifts down to 1: a scale of 4 gives 2 passes, 6 also gives 2 (6, 3, 1), and 1 or less
// gives none.
int32_t HalvingPasses(int32_t scale) {
    int32_t passes = 0;
    while (scale > 1) {
        scale >>= 1;
        ++passes;
    }
    return passes;
}

// The data checked and decoded into the sink, with the console lines of a
// failure.
bool DecodeData(const uint8_t* data, size_t length, IPngRowSink* sink, int32_t* width,
                int32_t* height) {
    if (!HasSignature(data, length)) {
        ReleaseConsole.Output("Not a PNG\n");
        ReleaseConsole.Output("ReadPNG :: a PNG error occured\n");
        return false;
    }
    // Holds vectors, so it lives here, outside the functions with a setjmp; a jump then skips none
    // of its destructors.
    PngRead r;
    r.reader = {data, length, kSignatureBytes};
    const bool ok = DecodeInto(&r, sink, width, height);
    DestroyStructs(&r);
    if (!ok) ReleaseConsole.Output("ReadPNG :: a PNG error occured\n");
    return ok;
}

}  // namespace

uint8_t* PNG_Decode(const uint8_t* data, size_t length, int32_t* width, int32_t* height,
                    bool halve) {
    if (PngState.held) {
        *width = PngState.width;
        *height = PngState.height;
        return PngState.pixels.data();
    }
    *width = *height = -1;
    int32_t w = 0, h = 0;
    SlotSink slot;
    if (!DecodeData(data, length, &slot, &w, &h)) {
        // A failure may come after some rows were written, so the partial picture is dropped and
        // the slot stays unheld.
        PngState.pixels.clear();
        PngState.pixels.shrink_to_fit();
        return nullptr;
    }
    if (halve && PngState.globalTextureScale > 1) {
        // With a scale of 4, a 256 x 100 picture becomes 128 x 50 and then 64 x 25, and the block
        // is cut to 6400 bytes. An odd side rounds down.
        for (int32_t pass = HalvingPasses(PngState.globalTextureScale); pass > 0; --pass) {
            if (!CanHalve(w, h)) break;
            HalfTextureRGBA(w / 2, h / 2, PngState.pixels.data(), w, h, PngState.pixels.data());
            w /= 2;
            h /= 2;
        }
        PngState.pixels.resize(static_cast<size_t>(w) * h * 4);
    }
    PngState.held = true;
    PngState.width = *width = w;
    PngState.height = *height = h;
    return PngState.pixels.data();
}

bool PNG_DecodeRows(const uint8_t* data, size_t length, IPngRowSink* sink) {
    if (PngState.held) {
        // The held picture may already be halved, so the sink is given the slot's size and not the
        // one in the file's header.
        if (!sink->Start(PngState.width, PngState.height)) return false;
        const size_t rowBytes = size_t{4} * static_cast<size_t>(PngState.width);
        for (int32_t y = 0; y < PngState.height; ++y)
            sink->Row(y, PngState.pixels.data() + rowBytes * static_cast<size_t>(y));
        return true;
    }
    int32_t w = 0, h = 0;
    return DecodeData(data, length, sink, &w, &h);
}

std::unique_ptr<CBitmap32> PNG_DecodeBitmap32(const uint8_t* data, size_t length) {
    BitmapSink sink;
    // The bitmap is moved out only on success; one made by Start before a failure is destroyed
    // with the sink.
    return PNG_DecodeRows(data, length, &sink) ? std::move(sink.bitmap) : nullptr;
}

void PNG_Free_Decoded() {
    // Holds are not counted: one call empties the slot however many decodes were answered from it.
    if (!PngState.held) return;
    PngState.held = false;
    PngState.pixels.clear();
    // clear alone would keep the capacity; this asks for the memory itself to be given back.
    PngState.pixels.shrink_to_fit();
    PngState.width = PngState.height = 0;
}

bool PNG_ReadSize(const uint8_t* data, size_t length, int32_t* width, int32_t* height) {
    bool ok = HasSignature(data, length);
    if (ok) {
        PngRead r;
        r.reader = {data, length, kSignatureBytes};
        ok = ReadSizeInto(&r, width, height);
        DestroyStructs(&r);
    }
    if (!ok) ReleaseConsole.Output("getTextureInfo :: a PNG error occured\n");
    return ok;
}

bool PNG_DecodedSize(const uint8_t* data, size_t length, int32_t* width, int32_t* height,
                     bool halve) {
    if (PngState.held) {
        *width = PngState.width;
        *height = PngState.height;
        return true;
    }
    int32_t w = 0, h = 0;
    if (!PNG_ReadSize(data, length, &w, &h)) return false;
    if (halve && PngState.globalTextureScale > 1) {
        // Must stay in step with the loop in PNG_Decode, or the size announced here would differ
        // from the picture decoded later.
        for (int32_t pass = HalvingPasses(PngState.globalTextureScale); pass > 0; --pass) {
            if (!CanHalve(w, h)) break;
            w /= 2;
            h /= 2;
        }
    }
    *width = w;
    *height = h;
    return true;
}

void HalfTextureRGBA(int32_t nw, int32_t nh, uint8_t* destination, int32_t sw, int32_t sh,
                     const uint8_t* source) {
    if (nw <= 0 || nh <= 0 || sw <= 0 || sh <= 0) return;
    // Steps in 16.16 fixed point, accumulated per pixel and per row.
    const uint32_t stepX = static_cast<uint32_t>((int64_t{sw} << 16) / nw);
    // The 64-bit shift keeps large sides from overflowing. Going from 5 to 2 gives a step of
    // 163840, which is 2.5, so the samples start at 0 and 2.
    const uint32_t stepY = static_cast<uint32_t>((int64_t{sh} << 16) / nh);
    uint64_t accY = 0;
    for (int32_t y = 0; y < nh; ++y, accY += stepY) {
        const int32_t r0 = std::min<int32_t>(static_cast<int32_t>(accY >> 16), sh - 1);
        // At the last row or column the neighbour is clamped to the same one, so a source one
        // pixel wide counts its column twice.
        const int32_t r1 = std::min(r0 + 1, sh - 1);
        uint64_t accX = 0;
        for (int32_t x = 0; x < nw; ++x, accX += stepX) {
            const int32_t c0 = std::min<int32_t>(static_cast<int32_t>(accX >> 16), sw - 1);
            const int32_t c1 = std::min(c0 + 1, sw - 1);
            const uint8_t* p[4] = {source + (static_cast<size_t>(r0) * sw + c0) * 4,
                                   source + (static_cast<size_t>(r0) * sw + c1) * 4,
                                   source + (static_cast<size_t>(r1) * sw + c0) * 4,
                                   source + (static_cast<size_t>(r1) * sw + c1) * 4};
            // Source and destination may be one block as long as the new sides are not larger: the
            // write position then never passes the first pixel being read, so no later pixel reads
            // an overwritten value.
            uint8_t* out = destination + (static_cast<size_t>(y) * nw + x) * 4;
            // Each channel, alpha included, is averaged on its own and the remainder dropped: 255,
            // 255, 255 and 0 give 765 / 4 = 191.
            for (int ch = 0; ch < 4; ++ch)
                out[ch] = static_cast<uint8_t>((p[0][ch] + p[1][ch] + p[2][ch] + p[3][ch]) / 4);
        }
    }
}
