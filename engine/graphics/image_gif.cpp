// GIF decoding through giflib (interface in image_jpeg_gif.h). The frame is
// read line by line rather than slurped, so its size is checked before any
// raster memory is taken.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/graphics/image_jpeg_gif.h"
#include "engine/graphics/image_limits.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"

namespace {

constexpr int kGraphicControl = 0xF9;

struct MemoryReader {
    const uint8_t* data;
    size_t length;
    size_t position;
};

// Hands giflib at most the bytes that are left; a short count ends its read.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    if (count <= 0) return 0;
    const size_t n = std::min(static_cast<size_t>(count), r->length - r->position);
    std::memcpy(out, r->data + r->position, n);
    r->position += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// A graphic control extension of 4 bytes with bit 0 of its flags set names
// the transparent index in its fourth byte; -1 for none.
int TransparentIndexOf(int code, const GifByteType* ext, int current) {
    if (code != kGraphicControl || !ext || ext[0] != 4 || (ext[1] & 1) == 0) return current;
    return ext[4];
}

// Reads records up to the first frame's descriptor; false at an error or
// when the file has no frame.
bool ReachFirstFrame(GifFileType* gif, int* transparent) {
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK;
        if (type == TERMINATE_RECORD_TYPE) return false;
        if (type != EXTENSION_RECORD_TYPE) continue;
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return false;
        *transparent = TransparentIndexOf(code, ext, *transparent);
        while (ext) {
            if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return false;
        }
    }
}

const char* Decode(const uint8_t* data, size_t length, std::vector<uint32_t>* out, int32_t* width,
                   int32_t* height) {
    MemoryReader reader{data, length, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) return "not a readable GIF";
    const int32_t w = gif->SWidth, h = gif->SHeight;
    if (!Image_SizeAllowed(w, h)) return "image size refused";
    int transparent = -1;
    if (!ReachFirstFrame(gif.get(), &transparent)) return "no readable frame";
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) return "no colour map";
    if (!Image_SizeAllowed(frame.Width, frame.Height) || frame.Left < 0 || frame.Top < 0)
        return "frame size refused";

    // R, G, B, A bytes as one little-endian word; pixels the frame does not
    // cover stay transparent.
    out->assign(static_cast<size_t>(w) * h, 0u);
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    static const int kPassStart[] = {0, 4, 2, 1};
    static const int kPassStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? kPassStart[pass] : 0;
        const int step = frame.Interlace ? kPassStep[pass] : 1;
        for (int row = start; row < frame.Height; row += step) {
            if (DGifGetLine(gif.get(), line.data(), frame.Width) != GIF_OK) return "corrupt data";
            const int y = frame.Top + row;
            if (y >= h) continue;
            uint32_t* dst = out->data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < frame.Width && frame.Left + x < w; ++x) {
                const int index = line[static_cast<size_t>(x)];
                if (index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                const uint32_t alpha = index == transparent ? 0u : 255u;
                dst[frame.Left + x] =
                    uint32_t{c.Red} | uint32_t{c.Green} << 8 | uint32_t{c.Blue} << 16 | alpha << 24;
            }
        }
    }
    *width = w;
    *height = h;
    return nullptr;
}

}  // namespace

uint8_t* GIF_Decode(const uint8_t* data, size_t length, int32_t* width, int32_t* height) {
    *width = *height = -1;
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    const char* failure = data && length > 0 ? Decode(data, length, &pixels, &w, &h) : "no data";
    if (failure) {
        ReleaseConsole.Output("GIF_Decode :: %s\n", failure);
        return nullptr;
    }
    auto* block = static_cast<uint8_t*>(VT_ALLOC(pixels.size() * 4));
    if (!block) {
        ReleaseConsole.Output("GIF_Decode :: out of memory\n");
        return nullptr;
    }
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        for (int b = 0; b < 4; ++b) block[4 * i + b] = static_cast<uint8_t>(p >> (8 * b));
    }
    *width = w;
    *height = h;
    return block;
}
