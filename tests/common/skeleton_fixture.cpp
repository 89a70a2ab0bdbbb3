/*
 * Supplies the test skeleton in two forms: loose files in a folder, and a sprite loaded from
 * memory. Both take the JSON and atlas texts from the checkout and a page painted and PNG-encoded
 * in code; the in-memory path also scrambles the texts through the data-file writer.
 */
#include "tests/common/skeleton_fixture.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/effects/skeleton/skeleton_sprite.h"
#include "engine/graphics/png_writer.h"
#include "tests/common/build_paths.h"
#include "tools/writer/sprite_chunk.h"

namespace skeleton_fixture {

namespace {

// The rectangle must lie within the page, as nothing is clipped. Bytes go lowest first, so
// 0xFF0000FF is stored as FF 00 00 FF, an opaque red in RGBA.
void FillRect(std::vector<uint8_t>& rgba, int x, int y, int w, int h, uint32_t colour) {
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
            for (int k = 0; k < 4; ++k)
                rgba[(static_cast<size_t>(row) * kPageSize + col) * 4 + k] =
                    static_cast<uint8_t>(colour >> (8 * k));
}

void WriteBytes(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

// A file that cannot be opened gives an empty text, not an error.
std::string Text(const std::string& file) {
    std::ifstream in(std::string(vttest::SourceDir()) + "/tests/fixtures/skeleton/" + file,
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Json() {
    return Text("hero.json");
}

std::string Atlas() {
    return Text("hero.atlas");
}

std::vector<uint8_t> PagePng() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kPageSize) * kPageSize * 4, 0);
    FillRect(rgba, 0, 0, 32, 8, kLimbRed);
    FillRect(rgba, 0, 8, 32, 8, kLimbBlue);
    FillRect(rgba, 32, 0, 16, 32, kTorsoGreen);
    return Png_Encode(rgba.data(), kPageSize, kPageSize);
}

void WriteFiles(const std::string& folder, const std::string& name) {
    const std::string json = Json(), atlas = Atlas();
    const std::vector<uint8_t> page = PagePng();
    WriteBytes(folder + "/" + name + ".json", json.data(), json.size());
    WriteBytes(folder + "/" + name + ".atlas", atlas.data(), atlas.size());
    // The page's name does not follow the name argument, so sets written to one folder under
    // different names share this file.
    WriteBytes(folder + "/hero.png", page.data(), page.size());
}

std::vector<uint8_t> Scrambled(const std::string& text) {
    // The writer's body holds the scrambled text after its six words.
    const std::vector<uint8_t> body = vtwriter::SkeletonSpriteBody(text, "", {}, 0, 0);
    // Six 4-byte words make the 24 bytes skipped here.
    return std::vector<uint8_t>(body.begin() + 24, body.end());
}

std::unique_ptr<CSkeletonSprite> Load(const std::string& json, const std::string& atlas) {
    // These buffers are locals, so the pointers passed on hold good just for the call. The page
    // goes in as plain PNG bytes, unscrambled.
    const std::vector<uint8_t> j = Scrambled(json), a = Scrambled(atlas), page = PagePng();
    return CSkeletonSprite::LoadFromData(j.data(), j.size(), a.data(), a.size(), page.data(),
                                         page.size(), kPageSize, kPageSize);
}

}  // namespace skeleton_fixture
