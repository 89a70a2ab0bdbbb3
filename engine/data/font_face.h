// Internal header of the font module: the FreeType face of a run-time font
// and the library it is opened with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/data/resource_files.h"

class GlyphCache;
struct GlyphSlot;
struct FT_FaceRec_;

// Starts the FreeType library once ("Error while initialising FreeType %d"
// on failure; fonts then stay without glyphs). Stop releases it.
void FontFreeType_Start();
void FontFreeType_Stop();

// One character of a face's character map and its glyph index.
struct FontMapEntry {
    uint32_t character;
    uint32_t glyph;
};
// Other character, amount in whole pixels (rounded up).
using FontKerning = std::vector<std::pair<int16_t, int16_t>>;
// For each entry of the map, the pairs (d, kerning of d followed by it) of
// every other character d of the map whose kerning is not zero, in map
// order, at most maxPairs of them. Empty lists for a face without kerning.
std::vector<FontKerning> FontKerningPairs(FT_FaceRec_* face, const std::vector<FontMapEntry>& map,
                                          size_t maxPairs);

struct FontFace {
    FontFace() = default;
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Renders the character into the slot's cell (8-bit grey with antialias,
    // else monochrome), its top at the ascender less the glyph's bearing.
    void RenderInto(GlyphCache& cache, const GlyphSlot& slot, uint16_t character, bool antialias);

    ResourceBlock bytes;  // the face reads the file in place
    size_t length = 0;
    FT_FaceRec_* face = nullptr;
    int32_t ascender = 0;  // 26.6 units of the size metrics
};
