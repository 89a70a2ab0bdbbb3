/*
 * Converts between PNG data and tightly packed 8-bit RGBA rows with libpng's simplified API.
 * Decoding reads the header first, checks the size, and only then allocates and fills the pixels.
 * Both functions keep no state between calls, and they return false with a reason when the caller
 * passed an error string.
 */
#include "engine/shell/png_file.h"

#include <png.h>

#include <cstring>

bool Png_Decode(const uint8_t* data, size_t size, std::vector<uint8_t>* rgba, int32_t* width,
                int32_t* height, std::string* error) {
    png_image image;
    // libpng requires the struct to be zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!data || !png_image_begin_read_from_memory(&image, data, size)) {
        if (error) *error = data ? image.message : "no data";
        png_image_free(&image);
        return false;
    }
    // This must come before the allocation below: even the largest accepted image, 16384 x 16384,
    // takes 1 GiB at four bytes a pixel.
    if (image.width == 0 || image.height == 0 || image.width > kPngMaxSide ||
        image.height > kPngMaxSide) {
        if (error)
            *error = "image of " + std::to_string(image.width) + " x " +
                     std::to_string(image.height) + " pixels is refused";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // The size macro depends on the format set just above; a 2 x 3 RGBA image gives 24 bytes.
    rgba->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
        if (error) *error = image.message;
        png_image_free(&image);
        // Partly decoded pixels are dropped. The earlier failures leave the caller's buffer as it
        // was.
        rgba->clear();
        return false;
    }
    *width = static_cast<int32_t>(image.width);
    *height = static_cast<int32_t>(image.height);
    return true;
}

bool Png_WriteFile(const std::string& path, const uint8_t* rgba, int32_t width, int32_t height,
                   std::string* error) {
    if (!rgba || width <= 0 || height <= 0) {
        if (error) *error = "no pixels";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // The first 0 asks for no conversion to 8 bits, the second for rows of width * 4 bytes without
    // padding.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr)) {
        if (error) *error = image.message;
        return false;
    }
    return true;
}
