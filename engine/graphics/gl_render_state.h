// Render states as OpenGL sees them: the translation of the engine's state
// values (blend factors, compare functions and stencil operations numbered as
// Direct3D 9 numbers them) into GL calls, and the values the built-in
// programs and the texture layer read back when they draw.
#pragma once

#include <cstdint>

#include "engine/graphics/render_state.h"
#include "platform/video/gl_functions.h"

struct CGLRenderState {
    bool depthTest = false;
    bool alphaTest = false;
    int32_t alphaRef = 0;
    bool fog = false;
    float fogColour[4] = {0, 0, 0, 1};
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
    bool lighting = false;
    uint32_t cullMode = 0;
    GLenum srcBlend = GL_SRC_ALPHA;
    GLenum destBlend = GL_ONE_MINUS_SRC_ALPHA;
    GLenum stencilFail = GL_KEEP, stencilZFail = GL_KEEP, stencilPass = GL_KEEP;
    GLenum stencilFunc = GL_ALWAYS;
    int32_t stencilRef = 0;
    uint32_t stencilReadMask = 0xFFFFFFFFu;
    // Sampler values last sent, per stage (the texture layer applies them).
    struct Sampler {
        uint32_t magFilter = 1, minFilter = 1, mipFilter = 1;
        uint32_t addressU = 0, addressV = 0;
        float minMip = 0.0f, maxMip = 16.0f, mipBias = 0.0f;
        uint32_t maxAniso = 16;
    };
    Sampler stage[kTextureStages];
    // +1 drawing to the window, -1 into a surface: decides the front face.
    int32_t orientation = 1;
};
extern CGLRenderState GLRenderState;

// Value translations; values outside the tables give GL_ZERO, GL_ALWAYS and
// GL_KEEP.
GLenum GR_GL_Blend_Factor(uint32_t value);
GLenum GR_GL_Compare_Function(uint32_t value);
GLenum GR_GL_Stencil_Op(uint32_t value);

// Sends one render state straight to OpenGL (no dirty tracking).
void GR_GL_Apply_Render_State(int32_t id, uint32_t value);
// Stores a sampler value (stages 0..7, ids 0..8) and re-applies the stage's
// sampler values to the texture bound there; leaves that stage active.
void GR_GL_Apply_Sampler_State_Value(int32_t stage, int32_t id, uint32_t value);
