/*
 * Encodes RGBA pixels into PNG bytes in memory with libpng, then hands the finished bytes to the
 * save-area writer. libpng delivers its output through a callback that appends to a vector, and
 * its errors jump back into the encoder, which frees the libpng structures and returns an empty
 * vector. An empty result is therefore the failure signal, and no file is touched before the whole
 * image is encoded.
 */
#include "engine/graphics/png_writer.h"

#include <png.h>

#include <csetjmp>

#include "engine/graphics/image_limits.h"
#include "engine/runtime/console.h"
#include "engine/support/save_area.h"

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// libpng's error exit; the message of the stage that failed is printed by
// the caller after the jump.
void Fail(png_structp png, png_const_charp) {
    // libpng requires that its error handler does not return; the jump lands in the setjmp branch
    // of Png_Encode.
    png_longjmp(png, 1);
}

}  // namespace

std::vector<uint8_t> Png_Encode(const uint8_t* pixels, int32_t width, int32_t height) {
    std::vector<uint8_t> out;
    if (!pixels || !Image_SizeAllowed(width, height)) return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, nullptr);
    if (!png) {
        ReleaseConsole.Output("[write_png_file] png_create_write_struct failed\n");
        return out;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        ReleaseConsole.Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // The rows point into the caller's pixels without a copy: at width 10, row 2 starts at byte
    // 80.
    for (int32_t y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width * 4);
    // Volatile because it changes between setjmp and a possible jump, after which an ordinary
    // local would be indeterminate.
    const char* volatile stage = "[write_png_file] Error during init_io\n";
    if (setjmp(png_jmpbuf(png))) {
        ReleaseConsole.Output("%s", stage);
        png_destroy_write_struct(&png, &info);
        // Chunks may already have been appended; a partial image must not pass for a complete one.
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    stage = "[write_png_file] Error during writing header\n";
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    stage = "[write_png_file] Error during writing bytes";
    png_write_image(png, rows.data());
    stage = "[write_png_file] Error during end of write";
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool write_png_file_Support(const char* name, const uint8_t* pixels, int32_t width,
                            int32_t height) {
    if (!name) return false;
    const std::vector<uint8_t> bytes = Png_Encode(pixels, width, height);
    if (bytes.empty()) return false;
    return WriteSaveFile(name, bytes.data(), bytes.size());
}
