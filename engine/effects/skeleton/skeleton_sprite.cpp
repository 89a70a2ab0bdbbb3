// Skeleton sprites: loading from a data-file record or from files, their page
// textures, the stored texts' scrambling and drawing.
#include "engine/effects/skeleton/skeleton_sprite.h"

#include <cstring>
#include <vector>

#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/effects/skeleton/skeleton_json.h"
#include "engine/effects/skeleton/skeleton_module.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/file_paths.h"

namespace {

// The scrambling's stream: a linear congruential generator seeded with the
// text's length, one byte of its high half per text byte.
constexpr uint32_t kScrambleSeed = 0x6A09E667u;
// The state wraps at 32 bits. Changing the seed, multiplier or increment changes the stream, so
// texts already stored with it would no longer unscramble.
constexpr uint32_t kScrambleMultiplier = 1664525u;
constexpr uint32_t kScrambleIncrement = 1013904223u;

// A page texture from PNG bytes: its handle and size, or -1.
int32_t PageTexture(const uint8_t* bytes, size_t length, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    const uint8_t* pixels = PNG_Decode(bytes, length, &w, &h, false);
    int32_t texture = -1;
    if (pixels)
        texture = GR_Texture_Create_From_Pixels(w, h, pixels,
                                                static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Called after the texture is made, because the pixel pointer is not used past this point, and
    // also when the decoding gave nothing.
    PNG_Free_Decoded();
    // On failure the caller's width and height stay untouched, so a size set beforehand survives
    // an image that does not decode.
    if (texture >= 0) {
        *width = w;
        *height = h;
    }
    return texture;
}

void TakeTexelSize(SkAtlasPage& page) {
    // A texture without a table entry leaves the page's texel sizes as they were.
    if (const TextureTableEntry* e = GR_Texture_Entry(page.texture)) {
        page.texelWidth = e->texelWidth;
        page.texelHeight = e->texelHeight;
    }
}

// A whole file from the save area, else the bundle.
struct FileBytes {
    explicit FileBytes(const std::string& name)
        : data(static_cast<uint8_t*>(ReadSaveOrBundleFile(name.c_str(), &length))) {}
    ~FileBytes() {
        if (data) VT_FREE(data);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    // Must stay declared before data: members are initialised in declaration order, so the 0 is
    // set first and the read that fills data then writes the real length over it.
    int64_t length = 0;
    uint8_t* data;
};

}  // namespace

void SkeletonText_Unscramble(uint8_t* bytes, size_t length) {
    // The length is part of the seed, so the text must be passed whole and with its exact stored
    // length. A length of 4 starts from 0x6A09E663, and a text cut short would get another stream
    // from its first byte on.
    uint32_t state = kScrambleSeed ^ static_cast<uint32_t>(length);
    for (size_t i = 0; i < length; ++i) {
        state = state * kScrambleMultiplier + kScrambleIncrement;
        // The subtraction wraps modulo 256, which undoes an addition that overflowed: 0x05 less a
        // stream byte of 0x10 gives 0xF5.
        bytes[i] = static_cast<uint8_t>(bytes[i] - static_cast<uint8_t>(state >> 24));
    }
}

CSkeletonSprite::~CSkeletonSprite() {
    // Page textures are the sprite's; attachments made from other sprites
    // never put theirs in this atlas.
    if (!m_atlas) return;
    for (SkAtlasPage& page : m_atlas->pages) {
        if (page.texture >= 0) GR_Texture_Free(page.texture);
        page.texture = -1;
    }
}

bool CSkeletonSprite::ReadTexts(const char* json, size_t jsonLength, const char* atlas,
                                size_t atlasLength, const std::string& directory,
                                const uint8_t* texture, size_t textureLength, int32_t width,
                                int32_t height) {
    // Gives a page its texture from one of two sources: the image passed in, when there is one, or
    // else a file named by the page.
    auto loadPage = [&](SkAtlasPage& page) {
        if (texture) {
            int32_t w = 0, h = 0;
            page.texture = PageTexture(texture, textureLength, &w, &h);
            // The record's size is what counts here; the size decoded into w and h is dropped. A
            // width of 512 gives a texel width of 1/512, and a size of 0 gives 0 instead of a
            // division by zero.
            page.width = width;
            page.height = height;
            page.texelWidth = width > 0 ? 1.0f / static_cast<float>(width) : 0;
            page.texelHeight = height > 0 ? 1.0f / static_cast<float>(height) : 0;
            return;
        }
        // The page name is appended directly, so the directory must be empty or end with its
        // separator.
        const FileBytes image(directory + page.name);
        // A missing image does not reject the sprite: the page keeps what the atlas text gave it
        // and gets no texture here.
        if (!image.data) return;
        // Starts from the page's own size, which therefore stands when the image fails to decode.
        int32_t w = page.width, h = page.height;
        page.texture = PageTexture(image.data, static_cast<size_t>(image.length), &w, &h);
        page.width = w;
        page.height = h;
        TakeTexelSize(page);
    };
    auto read = std::make_shared<SkAtlas>();
    if (!SkAtlas_Read(atlas, atlasLength, loadPage, read.get(), &m_error)) {
        // The pages read so far made their textures.
        m_atlas = std::move(read);
        return false;
    }
    // Stored before the JSON is read, since the JSON reader takes the atlas. If the JSON is then
    // rejected, the sprite still holds the pages and its destructor frees their textures.
    m_atlas = std::move(read);
    auto data = std::make_shared<SkSkeletonData>();
    if (!SkJson_Read(json, jsonLength, *m_atlas, data.get(), &m_error)) return false;
    // Set only once the JSON was read in full, so a failed read leaves m_data null and IsValid()
    // false.
    m_data = std::move(data);
    return true;
}

std::unique_ptr<CSkeletonSprite> CSkeletonSprite::LoadFromData(
    const uint8_t* json, size_t jsonLength, const uint8_t* atlas, size_t atlasLength,
    const uint8_t* texture, size_t textureLength, int32_t width, int32_t height) {
    auto sprite = std::make_unique<CSkeletonSprite>();
    // The record stays as stored: the texts are restored in copies.
    std::vector<uint8_t> jsonText(json, json + jsonLength), atlasText(atlas, atlas + atlasLength);
    // The length handed over is that of the stored text, as the stream's seed requires.
    SkeletonText_Unscramble(jsonText.data(), jsonText.size());
    SkeletonText_Unscramble(atlasText.data(), atlasText.size());
    if (!sprite->ReadTexts(reinterpret_cast<const char*>(jsonText.data()), jsonText.size(),
                           reinterpret_cast<const char*>(atlasText.data()), atlasText.size(), "",
                           texture, textureLength, width, height)) {
        ReleaseConsole.Output("Error: %s\n", sprite->m_error.c_str());
        // The atlas is left in place, so that the textures its pages may have made are freed with
        // the sprite.
        sprite->m_data.reset();
    }
    return sprite;
}

std::unique_ptr<CSkeletonSprite> CSkeletonSprite::LoadFromFile(const char* path) {
    if (!path) return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* cut = slash > backslash ? slash : backslash;
    // A path without a folder names files beside the game.
    const std::string directory = cut ? std::string(path, static_cast<size_t>(cut - path) + 1) : "";
    // For "art/hero.v2.json" the directory is "art/" and the name becomes "hero.v2", as the last
    // dot alone is cut at. The extension given is dropped, so a path to the atlas finds the same
    // pair of files.
    std::string name = cut ? cut + 1 : path;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);

    const FileBytes atlas(directory + name + ".atlas");
    const FileBytes json(directory + name + ".json");
    if (!json.data) return nullptr;
    auto sprite = std::make_unique<CSkeletonSprite>();
    // With the JSON there but no atlas, the caller gets a sprite that is not valid and has an
    // empty error, unlike the null for a missing JSON.
    if (!atlas.data) return sprite;
    if (!sprite->ReadTexts(reinterpret_cast<const char*>(json.data),
                           static_cast<size_t>(json.length),
                           reinterpret_cast<const char*>(atlas.data),
                           static_cast<size_t>(atlas.length), directory, nullptr, 0, 0, 0)) {
        ReleaseConsole.Output("Error: %s\n", sprite->m_error.c_str());
        sprite->m_data.reset();
        // An atlas without pages owns no textures and is dropped, so Atlas() gives null. One with
        // pages stays, to free theirs later.
        if (!sprite->m_atlas || sprite->m_atlas->pages.empty()) sprite->m_atlas.reset();
        return sprite;
    }
    if (!sprite->m_atlas->regions.empty()) {
        const SkAtlasRegion& r = sprite->m_atlas->regions.front();
        ReleaseConsole.Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.region.x,
                              r.region.y);
    }
    const SkAtlasPage& page = sprite->m_atlas->pages.front();
    ReleaseConsole.Output("First page name: %s, size: %d, %d\n", page.name.c_str(), page.width,
                          page.height);
    const SkSkin* skin = sprite->m_data->defaultSkin;
    ReleaseConsole.Output("Default skin name: %s\n", skin ? skin->name.c_str() : "");
    return sprite;
}

void CSkeletonSprite::Draw(int32_t frame, uint32_t colour, float x, float y, float xscale,
                           float yscale, float angle, float alpha) {
    if (!IsValid()) return;
    const SkeletonPlacement at{frame, x, y, xscale, yscale, angle};
    CInstance* drawn = Skeleton_DrawnInstance();
    // May be null, in which case the drawing falls through to the temporary skeleton.
    CSkeletonInstance* own = Skeleton_OfInstance(drawn);
    // An instance drawing another skeleton sprite than its own gets that
    // sprite, not its own skeleton.
    if (own && own->Uses(m_data)) {
        own->DrawForInstance(drawn, at, colour, alpha);
        return;
    }
    Skeleton_DrawTemporary(m_data, nullptr, nullptr, colour, nullptr, at, alpha);
}
