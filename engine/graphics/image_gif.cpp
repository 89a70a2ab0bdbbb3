// GIF decoding through giflib (interface in image_jpeg_gif.h). The frame is
// read line by line rather than slurped, into the one block the caller gets,
// so its size is checked before any raster memory is taken.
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

// The RGBA block of the first frame on its screen, taken from the memory
// manager once its size has passed every check.
const char* Decode(const uint8_t* data, size_t length, uint8_t** out, int32_t* width,
                   int32_t* height) {
    MemoryReader reader{data, length, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) return "not a readable GIF";
    const int32_t w = gif->SWidth, h = gif->SHeight;
    if (!Image_SizeAllowed(w, h)) return "image size refused";
    if (!Image_WithinFileBound(int64_t{w} * h, length)) return "screen too large for its file";
    int transparent = -1;
    if (!ReachFirstFrame(gif.get(), &transparent)) return "no readable frame";
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) return "no colour map";
    if (!Image_SizeAllowed(frame.Width, frame.Height) || frame.Left < 0 || frame.Top < 0)
        return "frame size refused";
    if (!Image_WithinFileBound(int64_t{frame.Width} * frame.Height, length))
        return "frame too large for its file";

    // R, G, B, A bytes, cleared by the allocation: pixels the frame does not
    // cover stay transparent.
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    std::unique_ptr<uint8_t, void (*)(uint8_t*)> block(
        static_cast<uint8_t*>(VT_ALLOC(bytes)), [](uint8_t* b) { MemoryManager::Free(b); });
    if (!block) return "out of memory";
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
            uint8_t* dst = block.get() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
            for (int x = 0; x < frame.Width && frame.Left + x < w; ++x) {
                const int index = line[static_cast<size_t>(x)];
                if (index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                uint8_t* p = dst + static_cast<size_t>(frame.Left + x) * 4;
                p[0] = c.Red;
                p[1] = c.Green;
                p[2] = c.Blue;
                p[3] = index == transparent ? 0 : 255;
            }
        }
    }
    *out = block.release();
    *width = w;
    *height = h;
    return nullptr;
}

}  // namespace

uint8_t* GIF_Decode(const uint8_t* data, size_t length, int32_t* width, int32_t* height) {
    *width = *height = -1;
    uint8_t* block = nullptr;
    int32_t w = 0, h = 0;
    const char* failure = data && length > 0 ? Decode(data, length, &block, &w, &h) : "no data";
    if (failure) {
        ReleaseConsole.Output("GIF_Decode :: %s\n", failure);
        return nullptr;
    }
    *width = w;
    *height = h;
    return block;
}
