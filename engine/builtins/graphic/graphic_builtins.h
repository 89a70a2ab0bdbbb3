// The Graphic family of built-ins: every function the family registers, by
// block. InitGraphicFunctions (graphic_functions.cpp) calls one registration
// function per block, in the family's fixed order; a name's position in the
// table is the index compiled code calls it by, so a block is added between
// its neighbours, never appended out of turn.
//
// Index (blocks in table order)
//   graphic_display_functions.cpp    display answers and modes, frame
//                                    timing switches (and, last in the
//                                    table, vector-sprite antialiasing)
//   graphic_window_functions.cpp     window flags, caption, cursor, colour,
//                                    size and position, mouse; screen capture
//                                    and pixel reads
//   graphic_colour_functions.cpp     colours, alpha, blend modes, colour-write
//                                    mask, alpha test, clearing
//   graphic_primitive_functions.cpp  points, lines, rectangles, triangles,
//                                    circles, ellipses, arrows, buttons,
//                                    health bars, paths, user primitives
//   graphic_texture_functions.cpp    texture values of sprites, backgrounds
//                                    and fonts, their uvs, texture handles,
//                                    texture-stage switches, global scale
//   graphic_text_functions.cpp       font and alignment, measuring, drawing
//   graphic_sprite_functions.cpp     sprites, vector shapes, backgrounds;
//                                    the corner-id switch
//   graphic_tile_functions.cpp       legacy tiles by id and by depth
//   graphic_surface_functions.cpp    surfaces: lifetime, targets, drawing,
//                                    pixels, saving, copies
//   graphic_skeleton_functions.cpp   skeleton sprites: animation tracks,
//                                    skins, attachments, bones, bounds,
//                                    lists and drawing
//   graphic_display_functions.cpp    vector-sprite antialiasing
//
// Texture values (what sprite_get_texture and its siblings return) are
// described in engine/graphics/texture_values.h.
#pragma once

#include <cstdint>

#include "engine/graphics/texture_values.h"
#include "engine/script/builtin_functions.h"

#define GRAPHIC_BUILTIN(name)                                                    \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc,      \
              [[maybe_unused]] RValue* args)

// One registration of the family: name, function, argument count. An alias
// is an entry on the function of an earlier name.
struct GraphicEntry {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};
void RegisterGraphicEntries(const GraphicEntry* entries, int32_t count);
template <int32_t N>
void RegisterGraphicEntries(const GraphicEntry (&entries)[N]) {
    RegisterGraphicEntries(entries, N);
}

// "Graphic..": the blocks below, in table order.
void InitGraphicFunctions();
void RegisterGraphicDisplayFunctions();
void RegisterGraphicWindowFunctions();
void RegisterGraphicCaptureFunctions();
void RegisterGraphicColourFunctions();
void RegisterGraphicPrimitiveFunctions();
void RegisterGraphicTextureFunctions();
void RegisterGraphicTextFunctions();
void RegisterGraphicSpriteFunctions();
void RegisterGraphicCornerIdFunctions();
void RegisterGraphicTileFunctions();
void RegisterGraphicSurfaceFunctions();
void RegisterGraphicSkeletonFunctions();
void RegisterGraphicSwfAaFunctions();

// The result becomes a new one-row array of the reals, in order.
void SetResultRealArray(RValue& result, int32_t count, const double* reals);

// A texture argument (a texture value or handle, -1 for none), validated.
CTextureRef GraphicTextureArg(RValue* args, int n);
