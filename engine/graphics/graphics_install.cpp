/*
 * Lends the buffer table three functions that measure, read and write a surface's pixels, so that
 * module needs no rendering code of its own. Installing them only stores the function pointers;
 * the surface is looked up anew on each call, and failure comes back as false.
 */
#include "engine/graphics/graphics_install.h"

#include <cstring>
#include <vector>

#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "engine/support/buffer_table.h"
#include "platform/video/gl_dispatch.h"

namespace {

bool SurfaceSize(int32_t surface, int32_t* width, int32_t* height) {
    if (!GR_Surface_Exists(surface)) return false;
    *width = GR_Surface_Get_Width(surface);
    *height = GR_Surface_Get_Height(surface);
    return true;
}

// The caller's block must have room for the whole surface, since every byte grabbed is copied. An
// empty grab leaves the block untouched.
bool ReadSurface(int32_t surface, uint8_t* rgba) {
    const int32_t w = GR_Surface_Get_Width(surface), h = GR_Surface_Get_Height(surface);
    const std::vector<uint8_t> pixels = GR_Surface_Grab_Pixels(surface, 0, 0, w, h);
    if (pixels.empty()) return false;
    std::memcpy(rgba, pixels.data(), pixels.size());
    return true;
}

// Surfaces are drawn upside down, so GL's first row is the image's top row,
// the same order the buffer holds.
bool WriteSurface(int32_t surface, const uint8_t* rgba) {
    GLTexture* t = GR_Texture_Get(GR_Surface_Get_Texture(surface));
    const int32_t w = GR_Surface_Get_Width(surface), h = GR_Surface_Get_Height(surface);
    if (!GraphicsDevice.initialised || !t || t->name == 0 || w > t->width || h > t->height)
        return false;
    // Queued drawing may still need the old pixels, so it goes out before the upload replaces
    // them.
    GR_Batch_Flush();
    vtgl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    vtgl::BindTexture(GL_TEXTURE_2D, t->name);
    vtgl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The bind above went round the stage records; this makes GL agree with them again.
    GR_GL_Restore_Stage_Texture();
    return true;
}

}  // namespace

void Graphics_Install() {
    CBufferHooks& h = Buffers.hooks;
    h.surfaceSize = SurfaceSize;
    h.readSurface = ReadSurface;
    h.writeSurface = WriteSurface;
}
