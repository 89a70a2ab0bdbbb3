// RGBA images (see rgba_image.h). Depends on libpng.
#include "tools/writer/rgba_image.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "engine/support/file_reader.h"
#include "tools/writer/byte_sink.h"

namespace vtwriter {

void RgbaImage::Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = a;
    }
}

bool DecodePng(const std::vector<uint8_t>& bytes, RgbaImage* image, std::string* error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        *error = std::string("not a readable PNG (") + png.message + ")";
        return false;
    }
    // The size is known before any pixel buffer exists, so the limit caps the allocation below at
    // 8192 x 8192 x 4 bytes, 256 MiB.
    if (png.width == 0 || png.height == 0 || png.width > kMaxImageSide ||
        png.height > kMaxImageSide) {
        *error = "a PNG of " + std::to_string(png.width) + " x " + std::to_string(png.height) +
                 " pixels (each side must be 1 to " + std::to_string(kMaxImageSide) + ")";
        png_image_free(&png);
        return false;
    }
    // Set after the header is read, which fills format with the file's own; this asks libpng to
    // convert to 8-bit RGBA.
    png.format = PNG_FORMAT_RGBA;
    RgbaImage out(static_cast<int>(png.width), static_cast<int>(png.height));
    // A row stride of 0 means packed rows, as RgbaImage stores them. The caller's image is
    // assigned after this succeeds, so a failure leaves it untouched.
    if (!png_image_finish_read(&png, nullptr, out.pixels.data(), 0, nullptr)) {
        *error = std::string("a damaged PNG (") + png.message + ")";
        png_image_free(&png);
        return false;
    }
    *image = std::move(out);
    return true;
}

bool ReadPngFile(const std::string& path, RgbaImage* image, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!File_ReadBytes(path.c_str(), FileKind::ToolInput, &bytes, &why)) {
        *error = "cannot be read (" + why + ")";
        return false;
    }
    return DecodePng(bytes, image, error);
}

RgbaImage Crop(const RgbaImage& image, int x, int y, int width, int height) {
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > image.width ||
        y + height > image.height)
        WriterAbort("a crop outside the image");
    RgbaImage out(width, height);
    for (int row = 0; row < height; ++row)
        std::memcpy(out.At(0, row), image.At(x, y + row), static_cast<size_t>(width) * 4);
    return out;
}

void Blit(const RgbaImage& src, RgbaImage* dst, int x, int y) {
    // The range of src that lands inside dst, in src coordinates. A 16 wide src at x -4 on a 10
    // wide dst gives left 4 and right 14, so ten pixels go to columns 0 to 9.
    const int left = std::max(0, -x), top = std::max(0, -y);
    const int right = std::min(src.width, dst->width - x);
    const int bottom = std::min(src.height, dst->height - y);
    // A negative width would become a huge size_t in the memcpy; a negative height just leaves the
    // loop empty.
    if (right <= left) return;
    for (int row = top; row < bottom; ++row)
        std::memcpy(dst->At(x + left, y + row), src.At(left, row),
                    static_cast<size_t>(right - left) * 4);
}

PixelBox OpaqueBox(const RgbaImage& image, uint8_t threshold) {
    // Starts inside out so the first counted pixel sets all four edges.
    PixelBox box{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.Alpha(x, y) <= threshold) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    // Here right is still -1 when no pixel passed the threshold; the default box reports Empty().
    if (box.right < 0) return PixelBox{};
    return box;
}

}  // namespace vtwriter
