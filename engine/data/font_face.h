// Internal header of the font module: the FreeType face of a run-time font
// and the library it is opened with.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/data/resource_files.h"

class GlyphCache;
struct GlyphSlot;
struct FT_FaceRec_;

// Starts the FreeType library once ("Error while initialising FreeType %d"
// on failure; fonts then stay without glyphs). Stop releases it.
void FontFreeType_Start();
void FontFreeType_Stop();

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
