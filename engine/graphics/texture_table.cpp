/*
 * Hands out integer handles for GL textures and keeps, for each, the picture's size and the texel
 * size that turns pixels into texture coordinates. The creating functions build a GLTexture, take
 * a slot from GR_Texture_Alloc_Handle and record both through Fill; later calls look the slot up
 * through Entry, which rejects bad or freed handles. A used entry may hold no texture when its
 * creation failed, so a handle that exists does not prove there are pixels. Values that name
 * textures are released before entries are freed or cleared. Pixel words are 0xAARRGGBB outside
 * and R, G, B, A bytes inside, converted on the way in and out.
 */
#include "engine/graphics/texture_table.h"

#include <cstring>

#include "engine/graphics/batch.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_values.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/memory_manager.h"

// Never destroyed: the sprite, font and background tables are statics too, and
// an exit without the game's shutdown (the -headless room road, a fatal runtime
// error) tears them down after this one whatever the link order, releasing
// their textures through it.
CTextureTable& TextureTable = *new CTextureTable;

namespace {

// Entries are held by pointer, so the result stays valid when the table grows, until the table is
// cleared. After a free the same object may serve another texture.
TextureTableEntry* Entry(int32_t handle) {
    auto& e = TextureTable.entries;
    if (handle < 0 || static_cast<size_t>(handle) >= e.size() || !e[handle]->used) return nullptr;
    return e[static_cast<size_t>(handle)].get();
}

// Entry sizes are 16-bit: 40000 is stored as 32767 and a negative size as 0, where a plain cast
// would turn 40000 negative.
int16_t Side(int32_t v) {
    return static_cast<int16_t>(v < 0 ? 0 : (v > 32767 ? 32767 : v));
}

// Texel sizes from the GL texture (which may be larger than the picture).
int32_t Fill(int32_t handle, GLTexture* texture, int32_t width, int32_t height) {
    // Indexes the table directly, so the handle must come fresh from GR_Texture_Alloc_Handle.
    TextureTableEntry* e = TextureTable.entries[static_cast<size_t>(handle)].get();
    e->used = true;
    e->texture = texture;
    e->width = Side(width);
    e->height = Side(height);
    // A 100-wide picture in a 128-wide texture gets 1/128, not 1/100. Without a texture 1.0 stands
    // in, which avoids a division by zero.
    e->texelWidth =
        texture && texture->width > 0 ? 1.0f / static_cast<float>(texture->width) : 1.0f;
    e->texelHeight =
        texture && texture->height > 0 ? 1.0f / static_cast<float>(texture->height) : 1.0f;
    return handle;
}

// The words are 0xAARRGGBB; textures keep R, G, B, A bytes, which on this
// little-endian platform is the word 0xAABBGGRR: red and blue swap places.
// Word-wide (rather than byte by byte) the loop vectorises.
void WordsToRGBA(const uint32_t* words, int32_t count, uint8_t* out) {
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t w = words[i];
        // Alpha and green stay in place: 0x80112233 becomes 0x80332211, which lies in memory as 11
        // 22 33 80.
        const uint32_t rgba = (w & 0xFF00FF00u) | (w >> 16 & 0xFFu) | (w & 0xFFu) << 16;
        std::memcpy(out + 4 * static_cast<size_t>(i), &rgba, 4);
    }
}

}  // namespace

// Reuses the lowest free slot, wiped to defaults so nothing of the previous texture remains, and
// grows the table only when none is free. The slot is marked used at once, so a second call cannot
// return it before Fill.
int32_t GR_Texture_Alloc_Handle() {
    auto& e = TextureTable.entries;
    for (size_t i = 0; i < e.size(); ++i) {
        if (!e[i]->used) {
            *e[i] = TextureTableEntry{};
            e[i]->used = true;
            return static_cast<int32_t>(i);
        }
    }
    e.push_back(std::make_unique<TextureTableEntry>());
    e.back()->used = true;
    return static_cast<int32_t>(e.size() - 1);
}

int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget, int32_t flag,
                          int32_t type) {
    // Types other than 1 and 2 get plain RGBA; GR_Texture_Create_From_Alpha8 relies on this with
    // its 4.
    const int32_t format = type == 1 ? 12 : type == 2 ? 13 : kGLFormatRGBA8888;
    uint32_t flags = 0;
    // The flag argument counts only for render targets, shifted up three bits by the * 8. A depth
    // buffer is asked for only while surfaceDepth is on.
    if (renderTarget)
        flags = static_cast<uint32_t>(flag) * 8 + (TextureTable.surfaceDepth
                                                       ? kGLCreateRenderTarget | kGLCreateDepth
                                                       : kGLCreateRenderTarget);
    GLTexture* t = GLTexture_Create(width, height, 0, flags, format);
    const int32_t handle = GR_Texture_Alloc_Handle();
    return Fill(handle, t, width, height);
}

int32_t GR_Texture_Create_From_File_Data(const uint8_t* data, size_t length) {
    GLTextureDesc desc;
    GLTexture* t = GLTexture_CreateFromData(data, length, &desc, kGLFormatRGBA8888, true);
    // A handle is returned even when no texture could be made; GR_Texture_GetSize then reports
    // false for it.
    return Fill(GR_Texture_Alloc_Handle(), t, desc.width, desc.height);
}

int32_t GR_Texture_Create_From_Page(const uint8_t* data, size_t length, bool keep, int32_t) {
    GLTextureDesc desc;
    GLTexture* t = GLTexture_CreateFromData(data, length, &desc, kGLFormatRGBA8888, true);
    // GR_Texture_Flush reads this mark to decide which textures it spares.
    if (t) t->keep = keep;
    return Fill(GR_Texture_Alloc_Handle(), t, desc.width, desc.height);
}

void GR_Texture_Set_Extra(int32_t handle, uint32_t extra) {
    // The word is stored on the GLTexture, not on the entry, so it is dropped when the handle has
    // no texture.
    if (GLTexture* t = GR_Texture_Get(handle)) t->value = static_cast<int32_t>(extra);
}

int32_t GR_Texture_Create_From_Data(const uint8_t* data, int32_t size) {
    if (!data || size <= 0) return -1;
    return GR_Texture_Create_From_File_Data(data, static_cast<size_t>(size));
}

int32_t GR_Texture_Create_From_Pixels(int32_t width, int32_t height, const uint8_t* pixels,
                                      size_t length) {
    GLTexture* t;
    // The length picks the reading: for 4 by 4, exactly 64 bytes are raw RGBA pixels, and any
    // other length goes to the image decoder. The caller's width and height are recorded either
    // way.
    if (width > 0 && height > 0 &&
        length == static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        t = GLTexture_CreateFromRGBA(pixels, width, height, nullptr);
    else
        t = GLTexture_CreateFromData(pixels, length, nullptr, kGLFormatRGBA8888, true);
    return Fill(GR_Texture_Alloc_Handle(), t, width, height);
}

int32_t GR_Texture_Create_From_Bitmap32(const CBitmap32* bitmap) {
    if (!bitmap || !bitmap->IsValid()) return -1;
    const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    // The words go straight into the texture's block, row by row.
    const uint32_t* words = bitmap->GetData();
    // Rows are converted as the texture asks for them, which saves a second full-size buffer.
    GLTexture* t = GLTexture_CreateFromRows(w, h, nullptr, [words, w](int32_t y, uint8_t* row) {
        WordsToRGBA(words + static_cast<size_t>(y) * w, w, row);
    });
    return Fill(GR_Texture_Alloc_Handle(), t, w, h);
}

int32_t GR_Texture_Create_From_Alpha8(int32_t width, int32_t height, const uint8_t* coverage) {
    if (!coverage || width <= 0 || height <= 0) return -1;
    const int32_t handle = GR_Texture_Create(width, height, false, 0, 4);
    // All bytes start at 0xFF, so colour is white and only every fourth byte, the alpha, takes the
    // coverage: 0x40 gives FF FF FF 40.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0xFF);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) rgba[4 * i + 3] = coverage[i];
    if (!GLTexture_SetPixels(GR_Texture_Get(handle), width, height, rgba.data())) {
        // The handle was already taken, so it is given back here; otherwise each failure would use
        // up a slot.
        GR_Texture_Free(handle);
        return -1;
    }
    return handle;
}

int32_t GR_Texture_Wrap(GLTexture* texture, int32_t width, int32_t height) {
    const int32_t handle = GR_Texture_Alloc_Handle();
    Fill(handle, texture, width, height);
    // Cannot be null: Fill has just marked the slot used.
    TextureTableEntry* e = Entry(handle);
    // Replaces the texel size Fill took from the GL texture with one from the given size, so the
    // picture counts as spanning the whole texture whatever that texture's own size is.
    e->texelWidth = width > 0 ? 1.0f / static_cast<float>(width) : 1.0f;
    e->texelHeight = height > 0 ? 1.0f / static_cast<float>(height) : 1.0f;
    return handle;
}

void GR_Texture_Free(int32_t handle) {
    TextureTableEntry* e = Entry(handle);
    // Freeing an unknown or already freed handle ends here, so a texture is not released twice
    // through it.
    if (!e) return;
    // Values naming the texture go stale before the handle can be reused.
    GR_TextureValue_ReleaseHandle(handle);
    if (e->texture) GLTexture_Free(e->texture);
    e->texture = nullptr;
    e->used = false;
}

bool GR_Texture_Exists(int32_t handle) {
    return Entry(handle) != nullptr;
}

// Null means either a bad handle or an entry without a texture; use GR_Texture_Exists to tell them
// apart.
GLTexture* GR_Texture_Get(int32_t handle) {
    const TextureTableEntry* e = Entry(handle);
    return e ? e->texture : nullptr;
}

const TextureTableEntry* GR_Texture_Entry(int32_t handle) {
    return Entry(handle);
}

void GR_Texture_Set(int32_t handle) {
    GR_GL_Set_Texture(Batch.stage, GR_Texture_Get(handle));
}

// The share of the texture's width that the picture covers, which is its right edge as a texture
// coordinate: 100 pixels in a 128-wide texture give 0.78125. An unknown handle counts as fully
// covered.
float GR_Texture_Get_Width(int32_t handle) {
    const TextureTableEntry* e = Entry(handle);
    return e ? e->width * e->texelWidth : 1.0f;
}

float GR_Texture_Get_Height(int32_t handle) {
    const TextureTableEntry* e = Entry(handle);
    return e ? e->height * e->texelHeight : 1.0f;
}

// Gives the picture's size as stored, limited to 32767, not the possibly larger GL texture's. The
// outputs are untouched on failure.
bool GR_Texture_GetSize(int32_t handle, int32_t* width, int32_t* height) {
    const TextureTableEntry* e = Entry(handle);
    if (!e || !e->texture) return false;
    *width = e->width;
    *height = e->height;
    return true;
}

bool GR_Texture_Update_Pixels(int32_t handle, const uint8_t* block) {
    const TextureTableEntry* e = Entry(handle);
    // The block is taken at the entry's recorded size; the caller has no say in it here.
    return e && GLTexture_SetPixels(e->texture, e->width, e->height, block);
}

// Changes the texture's copy in memory first, then has GLTexture_UpdateRect deal with the same
// rectangle. The stride counts words, not bytes, and may exceed w to pick a part out of a wider
// picture.
bool GR_Texture_Update_Rect(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h,
                            const uint32_t* pixels, int32_t stride) {
    const TextureTableEntry* e = Entry(handle);
    if (!e || !e->texture || !pixels) return false;
    GLTexture* t = e->texture;
    // Needs the pixels in memory, and bounds are those of the GL texture, not the picture. The
    // 64-bit sums keep large offsets from wrapping past the test.
    if (t->pixels.empty() || x < 0 || y < 0 || w < 0 || h < 0 || stride < w ||
        int64_t{x} + w > t->width || int64_t{y} + h > t->height)
        return false;
    // Rows step by the texture's own width: in a 256-wide texture, x 10 and y 2 start at byte (512
    // + 10) * 4 = 2088.
    for (int32_t row = 0; row < h; ++row)
        WordsToRGBA(pixels + static_cast<size_t>(row) * static_cast<size_t>(stride), w,
                    t->pixels.data() + (static_cast<size_t>(y + row) * t->width + x) * 4);
    return GLTexture_UpdateRect(t, x, y, w, h);
}

// Forgets the handles without calling GLTexture_Free, unlike GR_Texture_FreeAll.
void GR_Texture_Free_Handles() {
    GR_TextureValue_ReleaseAll();
    TextureTable.entries.clear();
}

void GR_Texture_FreeAll() {
    GR_TextureValue_ReleaseAll();
    // Textures must be freed before the entries are cleared, since the entries hold the pointers
    // to them.
    for (auto& e : TextureTable.entries)
        if (e->used && e->texture) GLTexture_Free(e->texture);
    TextureTable.entries.clear();
    GR_Surface_Reset();
}

void GR_Texture_Flush(bool all) {
    // Walks the list of GL textures rather than the table, so handles and entries stay as they
    // are. With all set, kept textures are released too.
    for (const auto& t : GLTextures.list)
        if (all || !t->keep) GLTexture_ReleaseGL(t.get());
}

void GR_Texture_Reset_Table() {
    GR_TextureValue_ReleaseAll();
    TextureTable.entries.clear();
    // Back to asking for depth: GR_Texture_Create reads this for render targets.
    TextureTable.surfaceDepth = true;
}

uint32_t* GR_GL_Read_Texture_Pixels(int32_t handle, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
    uint8_t* rgba = GR_GL_Read_GLTexture_Pixels(GR_Texture_Get(handle), x, y, width, height);
    if (!rgba) return nullptr;
    auto* words = reinterpret_cast<uint32_t*>(rgba);
    // Converts in place and returns the same block. Each word is built from its own four bytes
    // before they are overwritten, so no pixel is read after it has changed.
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const uint8_t* p = rgba + 4 * i;
        words[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    return words;
}
