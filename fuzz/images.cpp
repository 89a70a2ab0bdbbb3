// Fuzz target: any bytes through the image decoders and what sprites make of
// their pictures. The first byte picks the path, the rest is the data:
//   0 PNG, 1 JPEG, 2 GIF: decode, then a sprite strip of the picture
//   3, 4 PVRTC at 4 or 2 bits per pixel: the next byte gives log2 of the
//        width (low nibble) and height (high nibble)
//   5 a device-independent bitmap block attached and converted
//   6 a 32-bit bitmap stream (raw or zlib layout)
// Every input must be decoded or refused without a stray access or a hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/engine_modules.h"
#include "engine/data/sprite.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/pvrtc.h"
#include "engine/runtime/byte_stream.h"
#include "engine/runtime/console.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    Console_SetSilent(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t path = data[0] % 7;
    const uint8_t* d = data + 1;
    const size_t n = size - 1;
    if (path <= 2) {
        CSprite sprite;
        const int32_t count = 1 + d[0] % 4;
        const bool ok = path == 0 ? sprite.LoadFromPNG(d, n, count, true, true, true, 0, 0, false)
                        : path == 1
                            ? sprite.LoadFromJPEG(d, n, count, true, true, false, 0, 0, true)
                            : sprite.LoadFromGIF(d, n, count, true, false, false, 0, 0, false);
        if (ok) {
            sprite.SetCollisionMask(false, BBOX_MODE_AUTOMATIC, {}, MASK_KIND_ELLIPSE, 0);
            PreciseCollision(&sprite, 1, {0, 0, 7, 7}, 0, 0, &sprite, 1, 1, 0, -1, 1, 45, 0,
                             {0, 0, 7, 7}, 3, 3);
        }
        return 0;
    }
    if (path <= 4) {
        const int32_t w = 1 << (d[0] & 0x7), h = 1 << (d[0] >> 4 & 0x7);
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
        PVRTC_Decompress(d + 1, n - 1, path == 4, w, h, out.data());
        return 0;
    }
    if (path == 6) {
        CByteStream stream;
        stream.Write(d, static_cast<int64_t>(n));
        stream.SetPosition(0);
        std::unique_ptr<CBitmap32> b = CBitmap32::CBitmap32FromStream(&stream);
        b->GetOpaqueBounds();
        return 0;
    }
    std::unique_ptr<TBitmap> image = TBitmap::Create();
    if (image->AttachDIB(std::vector<uint8_t>(d, d + n))) {
        std::unique_ptr<CBitmap32> b = CBitmap32::CBitmap32FromTBitmap(image.get(), true, true);
        b->Stretch(3, 5);
        b->GetOpaqueBounds();
    }
    return 0;
}
