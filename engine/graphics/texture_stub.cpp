// Texture table and quad drawing (stand-in until the texture module and the
// renderer are built here).
#include "engine/graphics/texture_stub.h"

#include <cstring>

#include "engine/graphics/bitmap32.h"
#include "engine/graphics/display_state_stub.h"
#include "engine/graphics/image_limits.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/page_entry.h"
#include "engine/runtime/memory_manager.h"

// Texture ids are indexes into its textures vector, so a freed slot is marked unused and never
// erased on its own: erasing would shift the ids after it.
CTextureStub TextureStub;

namespace {

// PNG chunk lengths are stored high byte first: bytes 00 00 01 02 give 258. Each byte is widened
// to 32 bits before its shift, so a high byte of 0x80 or more cannot land in a signed int's sign
// bit.
uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
// Low byte first, as the "RAW " header and its pixel words are read: bytes 02 01 00 00 give 258.
uint32_t LittleEndian32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The length of the encoded image at data: a PNG up to its "IEND" chunk, a
// "RAW " block by its header; 0 when neither fits in length bytes.
size_t EncodedLength(const uint8_t* data, size_t length) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (length >= 8 && std::memcmp(data, kPng, 8) == 0) {
        size_t at = 8;
        // A chunk takes at least 12 bytes: length, type and checksum of 4 each. The check on chunk
        // below keeps at from passing length, so this unsigned subtraction cannot wrap.
        while (length - at >= 12) {
            // Added in 64 bits: a stored length of 0xFFFFFFFF would wrap to 11 in 32 bits and pass
            // the bounds test.
            const uint64_t chunk = uint64_t{BigEndian32(data + at)} + 12;
            if (chunk > length - at) return 0;
            const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
            // Advancing before the end test makes the returned length include the "IEND" chunk
            // itself.
            at += static_cast<size_t>(chunk);
            if (end) return at;
        }
        return 0;
    }
    if (length >= 16 && std::memcmp(data, "RAW ", 4) == 0) {
        const uint64_t w = LittleEndian32(data + 4), h = LittleEndian32(data + 8);
        // The size is vetted before the multiplication, and Decode later relies on it when it
        // turns these header words into int32_t.
        if (!Image_SizeAllowed(static_cast<int64_t>(w), static_cast<int64_t>(h))) return 0;
        // A 16-byte header, then 4 bytes a pixel: a 2 by 3 picture needs 16 + 24 = 40 bytes. Bytes
        // after that are left out of the texture's copy.
        const uint64_t size = 16 + w * h * 4;
        return size <= length ? static_cast<size_t>(size) : 0;
    }
    return 0;
}

// Takes the lowest unused slot before growing the table, so the id of a freed texture can come
// back for a different one.
int32_t NewTexture(CTextureStub::Texture texture) {
    texture.used = true;
    auto& table = TextureStub.textures;
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i].used) {
            table[i] = std::move(texture);
            return static_cast<int32_t>(i);
        }
    }
    table.push_back(std::move(texture));
    return static_cast<int32_t>(table.size() - 1);
}

// The one check of ids: negative, past the end and freed ones all give null. The pointer goes into
// the vector, so it must not be held across NewTexture, which may move the table.
CTextureStub::Texture* Find(int32_t id) {
    auto& table = TextureStub.textures;
    if (id < 0 || static_cast<size_t>(id) >= table.size() || !table[id].used) return nullptr;
    return &table[id];
}

// A page's words, decoded from its image on first use.
bool Decode(CTextureStub::Texture* t) {
    // Non-empty words double as the mark that decoding is done; bitmap textures are created with
    // theirs and so return here at once.
    if (!t->words.empty()) return true;
    const std::vector<uint8_t>& e = t->encoded;
    if (e.size() >= 16 && std::memcmp(e.data(), "RAW ", 4) == 0) {
        t->width = static_cast<int32_t>(LittleEndian32(e.data() + 4));
        t->height = static_cast<int32_t>(LittleEndian32(e.data() + 8));
        t->words.resize(static_cast<size_t>(t->width) * t->height);
        for (size_t i = 0; i < t->words.size(); ++i)
            t->words[i] = LittleEndian32(e.data() + 16 + 4 * i);
        return true;
    }
    // While PngState.held is set no PNG decode is started. Words stays empty after a failure, so a
    // later call tries again.
    if (PngState.held || e.empty()) return false;
    int32_t w = 0, h = 0;
    const uint8_t* rgba = PNG_Decode(e.data(), e.size(), &w, &h, false);
    if (rgba) {
        t->width = w;
        t->height = h;
        t->words.resize(static_cast<size_t>(w) * h);
        // The decoder's bytes come as R, G, B, A and are packed as 0xAARRGGBB: 11 22 33 80 becomes
        // 0x80112233.
        for (size_t i = 0; i < t->words.size(); ++i) {
            const uint8_t* p = rgba + 4 * i;
            t->words[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
    }
    // Runs after a failed decode too, and only once the pixels have been copied out of the
    // decoder's buffer.
    PNG_Free_Decoded();
    return rgba != nullptr;
}

// The shared end of the drawing calls: it decides success and keeps the call if recording is on.
// The op and entry pointers are stored as they are, so whatever they point to must outlive the
// record.
bool Record(const char* op, const ZKTPageEntry* entry, int32_t texture, float x, float y,
            float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    // An entry is enough by itself and its texture is not looked up; the result does not depend on
    // whether recording is on.
    const bool ok = entry ? true : (texture >= 0 && Find(texture) != nullptr);
    if (ok && TextureStub.recordDraws)
        TextureStub.draws.push_back(
            {op, entry, texture, x, y, xscale, yscale, angle, colour, alpha});
    return ok;
}

}  // namespace

int32_t GR_Texture_Create_From_Page(const uint8_t* data, size_t length, bool, int32_t) {
    CTextureStub::Texture t;
    // Data that EncodedLength does not recognise leaves encoded empty. The caller still gets an id
    // that exists, but reading its size or pixels fails.
    if (data) t.encoded.assign(data, data + EncodedLength(data, length));
    return NewTexture(std::move(t));
}

void GR_Texture_Set_Extra(int32_t, uint32_t) {}

int32_t GR_Texture_Create_From_Data(const uint8_t* data, int32_t size) {
    if (!data || size <= 0) return -1;
    return GR_Texture_Create_From_Page(data, static_cast<size_t>(size), false, -1);
}

void GR_Texture_Set_Interpolation(bool) {}

// Ids start again from 0 afterwards. The recordDraws switch is left as it was, so recording goes
// on into the emptied list.
void GR_Texture_FreeAll() {
    TextureStub.textures.clear();
    TextureStub.draws.clear();
    TextureStub.view = RenderViewState{};
}

int32_t GR_Texture_Create_From_Bitmap32(const CBitmap32* bitmap) {
    if (!bitmap || !bitmap->IsValid()) return -1;
    CTextureStub::Texture t;
    t.width = bitmap->GetWidth();
    t.height = bitmap->GetHeight();
    // The words are copied, so the bitmap may change or go away afterwards.
    t.words.assign(bitmap->GetData(), bitmap->GetData() + static_cast<size_t>(t.width) * t.height);
    return NewTexture(std::move(t));
}

void GR_Texture_Free(int32_t id) {
    // Assigning a fresh record clears used and drops the pixel and image data in one step; an
    // unknown id is ignored.
    if (CTextureStub::Texture* t = Find(id)) *t = CTextureStub::Texture{};
}

void GR_Texture_Preload(int32_t) {}

bool GR_Texture_Exists(int32_t id) {
    return Find(id) != nullptr;
}

// The first call on a page decodes the whole picture, since width and height stay 0 until then.
// The outputs are written only on success.
bool GR_Texture_GetSize(int32_t id, int32_t* width, int32_t* height) {
    CTextureStub::Texture* t = Find(id);
    if (!t || !Decode(t)) return false;
    *width = t->width;
    *height = t->height;
    return true;
}

uint32_t* GR_GL_Read_Texture_Pixels(int32_t id, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
    CTextureStub::Texture* t = Find(id);
    if (!t || !Decode(t) || x < 0 || y < 0 || width < 1 || height < 1) return nullptr;
    // Summed in 64 bits, so an x near the int32_t limit plus width cannot wrap to a negative
    // number and pass.
    if (int64_t{x} + width > t->width || int64_t{y} + height > t->height) return nullptr;
    auto* out = static_cast<uint32_t*>(VT_ALLOC(static_cast<size_t>(width) * height * 4));
    if (!out) return nullptr;
    // The block is packed to the rectangle's width while the source steps by the texture's: in a
    // 10-wide texture, x 2 and y 3 start at word 32.
    for (int32_t row = 0; row < height; ++row) {
        std::memcpy(out + static_cast<size_t>(row) * width,
                    t->words.data() + static_cast<size_t>(y + row) * t->width + x,
                    static_cast<size_t>(width) * 4);
    }
    return out;
}

void GR_D3D_Update_View_Bounds() {
    // No views are drawn yet: the area stays as it was set.
    GR_D3D_TakeViewBoundsInvalid();
}

// Plain draws are recorded with scale 1, angle 0, white and full alpha, so they compare directly
// with the extended forms.
bool GR_TPE_Draw(const ZKTPageEntry* e, float x, float y) {
    return e && Record("tpe", e, -1, x, y, 1, 1, 0, 0xFFFFFF, 1);
}
bool GR_Texture_Draw(int32_t t, float x, float y) {
    return Record("texture", nullptr, t, x, y, 1, 1, 0, 0xFFFFFF, 1);
}
// The origin is not kept in the record; x and y are stored as passed, without the origin taken
// off.
bool GR_TPE_Draw_Ext(const ZKTPageEntry* e, float, float, float x, float y, float xs, float ys,
                     float angle, uint32_t colour, float alpha) {
    return e && Record("tpe_ext", e, -1, x, y, xs, ys, angle, colour, alpha);
}
bool GR_Texture_Draw_Ext(int32_t t, float, float, float x, float y, float xs, float ys, float angle,
                         uint32_t colour, float alpha) {
    return Record("texture_ext", nullptr, t, x, y, xs, ys, angle, colour, alpha);
}
// The source rectangle is dropped and the angle recorded as 0, as this form has none.
bool GR_TPE_Draw_Part(const ZKTPageEntry* e, float, float, float, float, float x, float y, float xs,
                      float ys, uint32_t colour, float alpha) {
    return e && Record("tpe_part", e, -1, x, y, xs, ys, 0, colour, alpha);
}
bool GR_Texture_Draw_Part(int32_t t, float, float, float, float, float x, float y, float xs,
                          float ys, uint32_t colour, float alpha) {
    return Record("texture_part", nullptr, t, x, y, xs, ys, 0, colour, alpha);
}
// Of the four corner colours only the first reaches the record.
bool GR_TPE_Draw_General(const ZKTPageEntry* e, float, float, float, float, float x, float y,
                         float xs, float ys, float angle, uint32_t c1, uint32_t, uint32_t, uint32_t,
                         float alpha) {
    return e && Record("tpe_general", e, -1, x, y, xs, ys, angle, c1, alpha);
}
bool GR_Texture_Draw_General(int32_t t, float, float, float, float, float x, float y, float xs,
                             float ys, float angle, uint32_t c1, uint32_t, uint32_t, uint32_t,
                             float alpha) {
    return Record("texture_general", nullptr, t, x, y, xs, ys, angle, c1, alpha);
}
// The tiling switches and the area are dropped, and one call makes one record however many tiles
// it would cover.
bool GR_TPE_Draw_Tiled(const ZKTPageEntry* e, float, float, float x, float y, float xs, float ys,
                       bool, bool, float, float, float, float, uint32_t colour, float alpha) {
    return e && Record("tpe_tiled", e, -1, x, y, xs, ys, 0, colour, alpha);
}
bool GR_Texture_Draw_Tiled(int32_t t, float, float, float x, float y, float xs, float ys, bool,
                           bool, float, float, float, float, uint32_t colour, float alpha) {
    return Record("texture_tiled", nullptr, t, x, y, xs, ys, 0, colour, alpha);
}
// Only the first corner is recorded, with scale 1 and angle 0; the other three are ignored.
bool GR_Texture_Draw_Pos(const ZKTPageEntry* e, float x1, float y1, float, float, float, float,
                         float, float, float alpha) {
    return e && Record("pos", e, -1, x1, y1, 1, 1, 0, 0xFFFFFF, alpha);
}
