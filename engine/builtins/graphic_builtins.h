// The Graphic family of built-ins: every function the family registers, by
// block. InitGraphicFunctions (graphic_functions.cpp) calls one registration
// function per block, in the family's fixed order; a name's position in the
// table is the index compiled code calls it by, so a block is added between
// its neighbours, never appended out of turn.
//
// Index (blocks in table order)
//   display settings, window, screen capture   (not registered yet)
//   graphic_colour_functions.cpp     colours, alpha, blend modes, colour-write
//                                    mask, alpha test, clearing
//   graphic_primitive_functions.cpp  points, lines, rectangles, triangles,
//                                    circles, ellipses, arrows, buttons,
//                                    health bars, paths, user primitives
//   graphic_texture_functions.cpp    texture values of sprites, backgrounds
//                                    and fonts, their uvs, texture handles,
//                                    texture-stage switches, global scale
//   graphic_text_functions.cpp       font and alignment, measuring, drawing
//   sprites, backgrounds, corner ids, tiles, surfaces, skeletons, vector-
//   sprite antialiasing              (not registered yet)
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
void RegisterGraphicColourFunctions();
void RegisterGraphicPrimitiveFunctions();
void RegisterGraphicTextureFunctions();
void RegisterGraphicTextFunctions();

// The result becomes a new one-row array of the reals, in order.
void SetResultRealArray(RValue& result, int32_t count, const double* reals);

// A texture argument (a texture value or handle, -1 for none), validated.
CTextureRef GraphicTextureArg(RValue* args, int n);
