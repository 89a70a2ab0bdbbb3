// Drawing vector sprites: each frame's display list, objects flagged as
// clipping masks restricting the objects above them through the stencil
// buffer, and an optional anti-aliasing fringe. The triangles and the render
// states go out through VectorDrawOutput, which the renderer fills in; until
// it does, nothing is drawn.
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

// The renderer's side. Every pointer may be null (that part is skipped).
struct VectorDrawOutput {
    int32_t (*getRenderState)(int32_t state) = nullptr;
    void (*setRenderState)(int32_t state, int32_t value) = nullptr;
    int32_t (*getSamplerState)(int32_t stage, int32_t state) = nullptr;
    void (*setSamplerState)(int32_t stage, int32_t state, int32_t value) = nullptr;
    // A triangle list on a texture (-1: untextured).
    void (*drawTriangles)(const SwfVertex* vertices, int32_t count, int32_t texture) = nullptr;
    // Vertices per batch; a batch never holds more.
    int32_t maxBatchVertices = 3000;
    float depth = 0.0f;  // the current 2D depth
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

// CSprite::DrawVector and CSprite::DrawShape are declared with the sprite.
// draw_shape_string: draws nothing.
void DrawShapeString();
