// Renders a TrueType font into a sheet of glyphs with FreeType, at build time.
//
// Every glyph of the sheet is a cell as high as the font's line (ascender
// plus descender), as wide as the glyph's image, with the image standing on
// the baseline; the glyph's shift is its advance and its offset its left
// bearing, in whole pixels. Pixels are white with the coverage as alpha. The
// sheet's width is the smallest power of two from 64 up that keeps the sheet
// no higher than it is wide.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/writer/asset_chunks.h"
#include "tools/writer/rgba_image.h"

namespace gamepack {

struct FontRequest {
    std::string path;
    int size = 12;  // points at 96 dots per inch
    bool antialias = true;
    std::vector<std::pair<int, int>> ranges;  // inclusive character ranges
    int blank = 0;                            // the blank's advance in pixels; 0 the face's
};

struct RenderedFont {
    std::string familyName;
    vtwriter::RgbaImage sheet;
    std::vector<vtwriter::GlyphDesc> glyphs;  // by character, characters the face lacks left out
};

bool RenderFont(const FontRequest& request, RenderedFont* out, std::string* error);

}  // namespace gamepack
