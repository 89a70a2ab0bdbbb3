// Renders the built-in font's glyph image at build time: each character of
// the glyph table drawn with FreeType from a DejaVu face, centred in its
// rectangle on a common baseline and clipped to it, written as a C++ source
// holding the coverage bytes.
//
// make_builtin_font <face.ttf> <out.cpp>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/graphics/builtin_font_glyphs.h"

namespace {

constexpr int kPixelSize = 11;

// Characters 128 to 136 show the Windows-1252 symbols of those codes; 127 and
// 129 have none and stay blank.
uint32_t CodePoint(int c) {
    static constexpr uint32_t kHigh[] = {0x20AC, 0, 0x201A, 0x0192, 0x201E,
                                         0x2026, 0x2020, 0x2021, 0x02C6};
    if (c < 127) return static_cast<uint32_t>(c);
    if (c == 127) return 0;
    return kHigh[c - 128];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_builtin_font <face.ttf> <out.cpp>\n");
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) ||
        FT_Set_Pixel_Sizes(face, 0, kPixelSize)) {
        std::fprintf(stderr, "make_builtin_font: cannot use %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> image(kBuiltinFontImageWidth * kBuiltinFontImageHeight, 0);
    for (int c = kBuiltinFontFirst; c <= kBuiltinFontLast; ++c) {
        const BuiltinGlyphRect& r = kBuiltinGlyphs[c - kBuiltinFontFirst];
        const uint32_t cp = CodePoint(c);
        if (cp == 0 || FT_Load_Char(face, cp, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        const int advance = static_cast<int>(g->advance.x >> 6);
        const int left = r.x + (r.width - advance) / 2 + g->bitmap_left;
        const int baseline = r.y + 10;
        const int top = baseline - g->bitmap_top;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
                if (px < r.x || px >= std::min(r.x + r.width, kBuiltinFontImageWidth) ||
                    py < r.y || py >= r.y + r.height || py >= kBuiltinFontImageHeight)
                    continue;
                const uint8_t v = g->bitmap.buffer[row * g->bitmap.pitch + col];
                uint8_t& dst = image[py * kBuiltinFontImageWidth + px];
                dst = std::max(dst, v);
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    FILE* out = std::fopen(argv[2], "w");
    if (!out) return 1;
    std::fprintf(out,
                 "// Generated at build time by make_builtin_font; do not edit.\n"
                 "#include \"engine/graphics/builtin_font_glyphs.h\"\n\n"
                 "const uint8_t kBuiltinFontAlpha[kBuiltinFontImageWidth * "
                 "kBuiltinFontImageHeight] = {\n");
    for (size_t i = 0; i < image.size(); ++i)
        std::fprintf(out, "%d,%s", image[i], (i % 32 == 31) ? "\n" : "");
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
