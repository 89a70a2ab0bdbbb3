// Glyph sheets from TrueType fonts (see font_glyphs.h). Depends on FreeType.
#include "tools/gamepack/font_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

namespace gamepack {

namespace {

// FreeType sizes are points of 1/72 inch, so at this resolution a 12-point request becomes 12 * 96
// / 72 = 16 pixels.
constexpr int kDotsPerInch = 96;
constexpr int kPadding = 1;  // transparent pixels between cells

struct LibraryDeleter {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};

struct Cell {
    vtwriter::GlyphDesc glyph;
    vtwriter::RgbaImage image;
};

// Rounds FreeType's 26.6 fixed-point value to the nearest whole pixel, 32 being half a pixel: 100
// (about 1.56) gives 132 >> 6 = 2.
int Pixels(FT_Pos value) {
    return static_cast<int>((value + 32) >> 6);
}

// The glyph's coverage in a cell of the line's height, standing on the baseline.
Cell RenderGlyph(FT_Face face, uint16_t character, int ascender, int lineHeight, bool antialias) {
    Cell cell;
    // The face has one glyph slot, overwritten by each load, so this must run after FT_Load_Glyph
    // and before the next one; the pixels are copied into the cell.
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    cell.glyph.character = character;
    cell.glyph.shift = static_cast<int16_t>(Pixels(slot->advance.x));
    cell.glyph.offset = static_cast<int16_t>(slot->bitmap_left);
    cell.glyph.width = static_cast<int16_t>(bitmap.width);
    cell.glyph.height = static_cast<int16_t>(lineHeight);
    cell.image = vtwriter::RgbaImage(static_cast<int>(bitmap.width), lineHeight);
    // bitmap_top counts upwards from the baseline, rows count downwards: with an ascender of 15
    // and a bitmap_top of 12 the image starts at row 3.
    const int top = ascender - slot->bitmap_top;
    for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
        const int y = top + row;
        // Rows that reach above or below the line, such as a tall accent, are cut off, as the cell
        // has no room for them.
        if (y < 0 || y >= lineHeight) continue;
        const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
            // A monochrome bitmap packs eight pixels in a byte, highest bit first: x = 10 tests
            // bit 0x20 of byte 1.
            const uint8_t coverage =
                antialias ? line[x] : ((line[x / 8] & (0x80 >> (x % 8))) ? 255 : 0);
            uint8_t* p = cell.image.At(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = coverage;
        }
    }
    return cell;
}

// Rows of cells, left to right, in character order.
vtwriter::RgbaImage Layout(std::vector<Cell>& cells, int lineHeight) {
    int width = 64;
    // A trial run of the placement below for each width. Both loops must wrap by the same rule, or
    // the height accepted here would not be the height used.
    for (;; width *= 2) {
        int x = kPadding, rows = 1;
        bool fits = true;
        for (const Cell& c : cells) {
            const int w = c.image.width + kPadding;
            // Starting a new row cannot help a cell wider than the sheet, so the width itself is
            // refused. Padding is needed on both sides: 64 pixels take a cell of at most 62.
            if (w + kPadding > width) fits = false;
            if (x + w > width) {
                ++rows;
                x = kPadding;
            }
            x += w;
        }
        const int height = kPadding + rows * (lineHeight + kPadding);
        if (fits && height <= width) break;
    }
    int x = kPadding, y = kPadding, height = kPadding + lineHeight + kPadding;
    for (Cell& c : cells) {
        if (x + c.image.width + kPadding > width) {
            x = kPadding;
            y += lineHeight + kPadding;
            height = y + lineHeight + kPadding;
        }
        c.glyph.x = static_cast<int16_t>(x);
        c.glyph.y = static_cast<int16_t>(y);
        x += c.image.width + kPadding;
    }
    vtwriter::RgbaImage sheet(width, height);
    for (const Cell& c : cells) vtwriter::Blit(c.image, &sheet, c.glyph.x, c.glyph.y);
    return sheet;
}

}  // namespace

// Returns early on failure with *error set and *out untouched, since out is filled only after the
// last check.
bool RenderFont(const FontRequest& request, RenderedFont* out, std::string* error) {
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) {
        *error = "FreeType could not start";
        return false;
    }
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(raw);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), request.path.c_str(), 0, &rawFace) != 0) {
        *error = "is not a font FreeType can read";
        return false;
    }
    // Declared after library so that it is destroyed first: FT_Done_FreeType also frees the faces
    // still open, and the face would then be released twice.
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);
    if (!FT_IS_SCALABLE(face.get()) ||
        FT_Set_Char_Size(face.get(), 0, static_cast<FT_F26Dot6>(request.size) * 64, kDotsPerInch,
                         kDotsPerInch) != 0) {
        *error = "cannot be rendered at size " + std::to_string(request.size);
        return false;
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    const int ascender = Pixels(metrics.ascender);
    // The descender is negative below the baseline, so subtracting it adds its depth: 15 - (-4) =
    // 19. The minimum of 1 keeps cells from having no height.
    const int lineHeight = std::max(1, ascender - Pixels(metrics.descender));

    std::vector<Cell> cells;
    std::vector<int> characters;
    for (const auto& [first, last] : request.ranges)
        for (int c = first; c <= last; ++c) characters.push_back(c);
    // Ranges may overlap; sorting and removing duplicates gives each character one glyph, in
    // ascending order.
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    // The mono target yields the one-bit bitmaps RenderGlyph expects when antialias is false, so
    // the two must follow the same switch.
    const FT_Int32 flags = FT_LOAD_RENDER | (request.antialias ? 0 : FT_LOAD_TARGET_MONO);
    for (int c : characters) {
        const FT_UInt index = FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(c));
        // Index 0 is the face's "missing glyph" picture, so the character is left out instead of
        // drawn as that picture.
        if (index == 0) continue;
        if (FT_Load_Glyph(face.get(), index, flags) != 0) {
            *error = "glyph " + std::to_string(c) + " cannot be rendered";
            return false;
        }
        cells.push_back(RenderGlyph(face.get(), static_cast<uint16_t>(c), ascender, lineHeight,
                                    request.antialias));
        if (c == ' ' && request.blank > 0)
            cells.back().glyph.shift = static_cast<int16_t>(request.blank);
    }
    if (cells.empty()) {
        *error = "has none of the characters asked for";
        return false;
    }
    out->familyName = face->family_name ? face->family_name : "";
    out->sheet = Layout(cells, lineHeight);
    out->glyphs.clear();
    // Copied only after Layout, which writes each glyph's x and y into the cells.
    for (const Cell& c : cells) out->glyphs.push_back(c.glyph);
    return true;
}

}  // namespace gamepack
