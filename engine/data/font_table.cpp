// The font table, the "FONT" chunk loader, the fonts made at run time and the
// settings of run-time fonts.
#include <algorithm>
#include <array>
#include <string>

#include "engine/data/font.h"
#include "engine/data/font_face.h"
#include "engine/data/resource_table.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/utf8.h"

namespace {

constexpr int32_t kDefaultTexturePageSize = 1024;
constexpr size_t kCharacterTableEntries = 256;
constexpr size_t kCharacterTableSize = 2 * kCharacterTableEntries;
constexpr size_t kRecordHeader = 44;
constexpr const char* kNewName = "__newfont";

struct FontState {
    ResourceTable<CFontVT> table;
    // The "FONT" chunk's trailing character table; absent before a chunk.
    std::array<uint16_t, kCharacterTableEntries> characters{};
    bool haveCharacters = false;
    int32_t texturePageSize = kDefaultTexturePageSize;
    bool antialiasNewFonts = true;
};
FontState g_fonts;

// A page's texels as GL receives them: each data-file font drawn from it
// reads its glyphs' ink rows there, when the texels are at the size the
// page entries' coordinates are in.
void PageUploaded(const GLTexture* texture, const uint8_t* rgba, int32_t width, int32_t height) {
    for (int32_t i = 0; i < g_fonts.table.Count(); ++i) {
        CFontVT* font = g_fonts.table.Data(i);
        const ZKTPageEntry* entry = font ? font->GetPageEntry() : nullptr;
        const TextureTableEntry* page = entry ? GR_Texture_Entry(entry->texturePage) : nullptr;
        if (!page || page->texture != texture) continue;
        const bool pageSize = page->width == width && page->height == height;
        font->FindInkRows(pageSize ? rgba : nullptr, width, height);
    }
}

}  // namespace

void Font_Init() {
    FontFreeType_Start();
    GLTextures.pageUploaded = PageUploaded;
    g_fonts.table.Clear();
    g_fonts.haveCharacters = false;
}

void Font_FreeAll() {
    g_fonts.table.Clear();
    g_fonts.haveCharacters = false;
    FontFreeType_Stop();
}

bool Font_Load(CDataView& v) {
    Font_Init();
    const auto body = static_cast<uint32_t>(v.ChunkBegin());
    const uint32_t count = v.ListCount(body, 4, "font count");
    if (v.Failed()) return false;
    if (v.ChunkEnd() - v.ChunkBegin() < 4 + 4 * size_t{count} + kCharacterTableSize)
        return v.Fail("font character table", "the chunk has no room for its 256 characters");
    const size_t table = v.ChunkEnd() - kCharacterTableSize;
    for (size_t i = 0; i < kCharacterTableEntries; ++i)
        g_fonts.characters[i] = v.U16(table + 2 * i, "font character table");
    g_fonts.haveCharacters = true;
    return g_fonts.table.LoadList(v, kRecordHeader, "font", [](CDataView& view, uint32_t record) {
        auto font = std::make_unique<CFontVT>();
        return font->LoadFromChunk(view, record) ? std::move(font) : nullptr;
    });
}

// Fonts of the data file draw from their pages; run-time fonts make their
// textures when they are made, so nothing is left to do at the graphics start.
void Font_InitTextures() {}

int32_t Font_Count() {
    return g_fonts.table.Count();
}

bool Font_Exists(int32_t index) {
    return g_fonts.table.Exists(index);
}

CFontVT* Font_Data(int32_t index) {
    return g_fonts.table.Data(index);
}

const char* Font_GetName(int32_t index) {
    return g_fonts.table.GetName(index);
}

int32_t Font_Find(const char* name) {
    return g_fonts.table.Find(name);
}

int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                 int32_t last) {
    FontFreeType_Start();
    auto font = std::make_unique<CFontVT>();
    font->CreateFromFile(fileName, size, bold, italic, first, last);
    return g_fonts.table.Append(std::move(font), kNewName);
}

namespace {

// The characters of frames first + i as UTF-8: through the chunk's table, or
// the code point itself past the table's 256 entries or without a table.
std::string SpriteCharacters(int32_t frames, int32_t first, bool throughTable) {
    std::string out;
    char buffer[4];
    for (int32_t i = 0; i < frames; ++i) {
        const int64_t at = int64_t{first} + i;
        uint32_t code = static_cast<uint32_t>(at) & 0xffff;
        if (throughTable && g_fonts.haveCharacters && at >= 0 &&
            at < static_cast<int64_t>(kCharacterTableEntries))
            code = g_fonts.characters[static_cast<size_t>(at)];
        if (code == 0) code = 0xffff;  // a NUL would end the text
        char* p = buffer;
        UTF8_PutChar(&p, code);
        out.append(buffer, static_cast<size_t>(p - buffer));
    }
    return out;
}

int32_t FramesOf(int32_t sprite) {
    const CSprite* s = Sprite_Data(sprite);
    return s ? std::max(s->m_numb, 0) : 0;
}

std::unique_ptr<CFontVT> SpriteFont(int32_t sprite, const char* characters, bool proportional,
                                    int32_t separation) {
    auto font = std::make_unique<CFontVT>();
    font->CreateFromSprite(sprite, characters, proportional, separation);
    return font;
}

}  // namespace

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
    const std::string characters = SpriteCharacters(FramesOf(sprite), first, true);
    return Font_AddSpriteExt(sprite, characters.c_str(), proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional,
                          int32_t separation) {
    return g_fonts.table.Append(SpriteFont(sprite, characters, proportional, separation), kNewName);
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional,
                        int32_t separation) {
    const std::string characters = SpriteCharacters(FramesOf(sprite), first, false);
    return Font_ReplaceSpriteExt(index, sprite, characters.c_str(), proportional, separation);
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation) {
    if (index < 0 || index >= Font_Count()) return false;
    g_fonts.table.Replace(index, SpriteFont(sprite, characters, proportional, separation));
    return true;
}

bool Font_Delete(int32_t index) {
    return g_fonts.table.Delete(index);
}

int32_t Font_GetTexturePageSize() {
    return g_fonts.texturePageSize;
}

void Font_SetTexturePageSize(int32_t size) {
    g_fonts.texturePageSize = size;
}

void Font_SetAntialiasNewFonts(bool on) {
    g_fonts.antialiasNewFonts = on;
}

bool Font_AntialiasNewFonts() {
    return g_fonts.antialiasNewFonts;
}
