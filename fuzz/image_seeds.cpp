// Writes the seed corpus of the image fuzzer: small valid pictures of each
// kind it decodes, each behind the byte that picks its path (images.cpp).
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>

#include <gif_lib.h>
#include <jpeglib.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "fuzz/seed_writer.h"
#include "tools/writer/texture_chunks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every scanline gets the same row of samples (0, 13, 26 and so on, wrapping at 256). Any count
// but 1 is labelled RGB, so only 1 and 3 fit.
Bytes Jpeg(int components) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, the library allocates the output and may move it while growing, so
    // buffer and size are final only after jpeg_finish_compress. The memory is then the caller's,
    // to be released with free.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = 16;
    c.image_height = 8;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 80, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(16 * static_cast<size_t>(components));
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 13);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The JPEG with its frame header's height and width both replaced.
Bytes Announcing(Bytes data, int side) {
    for (size_t i = 0; i + 8 < data.size(); ++i) {
        // FF C0 starts a baseline frame header: the marker, two length bytes, a precision byte,
        // then height and width, high byte first. For 8192 (0x2000) both become 20 00. Data
        // without the marker comes back unchanged.
        if (data[i] == 0xFF && data[i + 1] == 0xC0) {
            data[i + 5] = data[i + 7] = static_cast<uint8_t>(side >> 8);
            data[i + 6] = data[i + 8] = static_cast<uint8_t>(side & 0xFF);
            break;
        }
    }
    return data;
}

// giflib's output callback: UserData is the vector Gif hands to EGifOpen, and returning n reports
// every byte as written.
int Append(GifFileType* gif, const GifByteType* data, int n) {
    static_cast<Bytes*>(gif->UserData)
        ->insert(static_cast<Bytes*>(gif->UserData)->end(), data, data + n);
    return n;
}

// A transparent index and one or two frames, the last with a local map (a
// local map followed by a frame without one is not freed by giflib's
// encoder).
Bytes Gif(bool animated) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, Append, &error);
    const GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    ColorMapObject* global = GifMakeMapObject(4, colours);
    ColorMapObject* local = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 8, 8, 2, 0, global);
    // Flag bit 0 turns transparency on, the middle bytes are a zero delay, and index 2 is the
    // transparent colour. The block applies to the next image written, so it must come before an
    // image descriptor.
    const GifByteType gce[4] = {1, 0, 0, 2};
    EGifPutExtension(gif, 0xF9, 4, gce);
    GifPixelType line[8];
    if (animated) {
        EGifPutImageDesc(gif, 0, 0, 8, 8, false, nullptr);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) line[x] = 3;
            EGifPutLine(gif, line, 8);
        }
    }
    EGifPutImageDesc(gif, 1, 1, 6, 6, true, local);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) line[x] = static_cast<GifPixelType>((x + y) % 4);
        EGifPutLine(gif, line, 6);
    }
    // Closing writes the trailer and frees gif, so out is complete only after this call. giflib
    // works on its own copies of the colour maps, which leaves these two to be freed here.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return out;
}

// A block is 8 bytes. Sizes 0x54 means 2^4 = 16 wide and 2^5 = 32 high, which at 4 bits per pixel
// takes 256 bytes, hence 32 blocks.
Bytes Pvrtc(uint8_t sizes, size_t blocks) {
    Bytes out = {sizes};
    for (size_t i = 0; i < blocks * 8; ++i) out.push_back(static_cast<uint8_t>(i * 37 + 11));
    return out;
}

// Lays out 12 leading bytes, a 40-byte bitmap header and, from offset 52, six 4-byte pixels: 76
// bytes in all. Numbers are stored low byte first, and fields not set stay zero.
Bytes Dib() {
    const int w = 3, h = 2;
    Bytes b(52 + w * h * 4, 0);
    auto put = [&b](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    put(0, static_cast<uint32_t>(b.size()));
    put(8, 52);
    put(12, 40);
    put(16, w);
    put(20, h);
    b[24] = 1;
    b[26] = 32;
    for (size_t i = 52; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i % 5 == 0 ? 255 : i);
    return b;
}

// A 32-bit bitmap stream of 2 x 2 pixels: raw (800) or zlib (540).
Bytes Bitmap32Stream(bool compressed) {
    Bytes pixels;
    for (int i = 0; i < 16; ++i) pixels.push_back(static_cast<uint8_t>(i * 17));
    Bytes block = pixels;
    if (compressed) {
        // length goes in as the room available and comes out as the bytes used, so the block is
        // cut to it before its size is written to the stream.
        uLongf length = compressBound(pixels.size());
        block.resize(length);
        compress(block.data(), &length, pixels.data(), pixels.size());
        block.resize(length);
    }
    Bytes out;
    auto put = [&out](uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    put(compressed ? 540 : 800);
    if (compressed) put(1);
    put(2);
    put(2);
    put(static_cast<uint32_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

Bytes With(uint8_t path, const Bytes& data) {
    Bytes out = {path};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_seeds DIR\n");
        return 2;
    }
    // 48 pixels for the 12 x 4 PNG; each third one, from the first, has alpha 0 and the others
    // 255.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 12 * 4; ++i)
        rgba.insert(rgba.end(), {uint8_t(i * 5), uint8_t(i), 7, uint8_t(i % 3 ? 255 : 0)});
    // The number given to With must match the path images.cpp takes for that kind of data.
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"png_rgba", With(0, vtwriter::EncodePng(12, 4, rgba))},
        {"png_solid", With(0, vtwriter::SolidPng(9, 3, 200, 10, 10))},
        {"jpeg_rgb", With(1, Jpeg(3))},
        {"jpeg_grey", With(1, Jpeg(1))},
        {"jpeg_announcing_8192", With(1, Announcing(Jpeg(1), 8192))},
        {"gif", With(2, Gif(false))},
        {"gif_animated", With(2, Gif(true))},
        {"pvrtc4", With(3, Pvrtc(0x22, 4))},
        {"pvrtc2_8x8", With(4, Pvrtc(0x33, 4))},
        {"pvrtc4_16x32", With(3, Pvrtc(0x54, 32))},
        {"dib", With(5, Dib())},
        {"bitmap32_raw", With(6, Bitmap32Stream(false))},
        {"bitmap32_zlib", With(6, Bitmap32Stream(true))},
    };
    for (const auto& s : seeds) {
        if (!Seed_Write(argv[1], s.name, s.bytes)) return 1;
    }
    return 0;
}
