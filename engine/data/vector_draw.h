// Drawing vector sprites: each frame's display list, objects flagged as
// clipping masks restricting the objects above them through the stencil
// buffer, and an optional anti-aliasing fringe. The triangles and the render
// states go out through VectorDrawOutput.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/data/vector_data.h"

class CSprite;

// Render states used (numbering of the render-state manager).
enum : int32_t {
    VRS_DEPTH_WRITE = 4,
    VRS_COLOUR_WRITE = 24,
    VRS_STENCIL_ENABLE = 25,
    VRS_STENCIL_PASS = 28,  // 1 keep, 7 increment, 8 decrement
    VRS_STENCIL_FUNC = 29,  // 3 equal, 8 always
    VRS_STENCIL_REF = 30,
};

struct SwfVertex {
    float x, y, z;
    uint32_t colour;  // red in the low byte, alpha in the high byte
    float u, v;
};

// The renderer's side: the render-state manager's states and the batcher by
// default; tests put recorders in. A null pointer skips that part.
int32_t VectorDraw_GetRenderState(int32_t state);
void VectorDraw_SetRenderState(int32_t state, int32_t value);
int32_t VectorDraw_GetSamplerState(int32_t stage, int32_t state);
void VectorDraw_SetSamplerState(int32_t stage, int32_t state, int32_t value);
// A triangle list on a texture handle (-1: untextured) into the batcher.
void VectorDraw_Triangles(const SwfVertex* vertices, int32_t count, int32_t texture);

struct VectorDrawOutput {
    int32_t (*getRenderState)(int32_t state) = VectorDraw_GetRenderState;
    void (*setRenderState)(int32_t state, int32_t value) = VectorDraw_SetRenderState;
    int32_t (*getSamplerState)(int32_t stage, int32_t state) = VectorDraw_GetSamplerState;
    void (*setSamplerState)(int32_t stage, int32_t state, int32_t value) =
        VectorDraw_SetSamplerState;
    void (*drawTriangles)(const SwfVertex* vertices, int32_t count, int32_t texture) =
        VectorDraw_Triangles;
    // Vertices per batch; a batch never holds more.
    int32_t maxBatchVertices = 3000;
};

// The drawing module's record: the output, the anti-aliasing switch and
// level, and draw_shape's queue of masks.
struct CVectorDraw {
    // A mask draw_shape queued until the depth passes its clip depth.
    struct ShapeMask {
        int32_t shapeId, depth, clipDepth;
        SwfMatrix matrix;
        std::array<int32_t, 4> drawColour, colourAdd;
    };
    static constexpr size_t kMaxShapeMasks = 256;

    VectorDrawOutput output;
    bool antialias = false;
    float antialiasLevel = 1.0f;
    std::vector<ShapeMask> shapeMasks;
    std::array<int32_t, 6> shapeSavedStates{};
};
extern CVectorDraw VectorDraw;
// Anti-aliasing off, no shape mask queued, no saved states; the output is
// kept (tests route it elsewhere).
void VectorDraw_Reset();

// CSprite::DrawVector and CSprite::DrawShape are declared with the sprite.
// draw_shape_string: draws nothing.
void DrawShapeString();
