// The 3D family of built-ins, by block. Init3DFunctions (d3d_functions.cpp)
// registers the blocks in the family's fixed order; which blocks depends on
// whether the data file's rooms are built from layers. A name's position in
// the table is the index compiled code calls it by.
//
// Index (blocks in table order)
//   older format only:
//     d3d_state_functions.cpp      3D mode, hidden/depth/shading/fog/culling/
//                                  zwrite switches                  (State)
//     d3d_model_functions.cpp      immediate primitives, vertices and shapes
//                                                               (Primitives)
//     d3d_state_functions.cpp      the four cameras             (Projections)
//     d3d_transform_functions.cpp  world transforms and their stack
//                                                               (Transforms)
//     d3d_model_functions.cpp      the model table              (Models)
//     d3d_light_functions.cpp      lights and the lighting switch (Lights)
//     gpu_state_functions.cpp      the alpha-blend switch       (AlphaBlend)
//   both formats:
//     d3d_transform_functions.cpp  matrices and the frustum     (Matrices)
//     gpu_state_functions.cpp      batch and texture flushes    (Flushes)
//   layer format only:
//     d3d_transform_functions.cpp  the matrix stack             (MatrixStack)
//     gpu_state_functions.cpp      gpu_ setters, getters, stack, map form
//                                                               (Gpu)
//     d3d_light_functions.cpp      draw_light_ names and getters (LayerLights)
#pragma once

#include <cstdint>

#include "engine/script/builtin_functions.h"

#define D3D_BUILTIN(name)                                                        \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc,      \
              [[maybe_unused]] RValue* args)

// One registration: name, function, argument count (-1 variable), flag. An
// alias is an entry on the function of an earlier name.
struct D3DEntry {
    const char* name;
    BuiltinFunction function;
    int32_t count;
    bool flag = true;
};

struct D3DBlock {
    const D3DEntry* entries;
    int32_t count;
};
template <int32_t N>
constexpr D3DBlock MakeD3DBlock(const D3DEntry (&entries)[N]) {
    return {entries, N};
}

// "3D..": the blocks above, in table order.
void Init3DFunctions();

D3DBlock D3DStateBlock();
D3DBlock D3DPrimitiveBlock();
D3DBlock D3DProjectionBlock();
D3DBlock D3DTransformBlock();
D3DBlock D3DModelBlock();
D3DBlock D3DLightBlock();
D3DBlock D3DAlphaBlendBlock();
D3DBlock D3DMatrixBlock();
D3DBlock D3DFlushBlock();
D3DBlock D3DMatrixStackBlock();
D3DBlock D3DGpuBlock();
D3DBlock D3DLayerLightBlock();

// The matrix stack's base entry becomes the identity, the level 0.
void D3DMatrixStack_Reset();
// The family's copy of the lights and the lighting switch, as at start.
void D3DLights_Reset();
// The frustum planes as before any frustum_build.
void D3DFrustum_Reset();

// The 16 values of the first row of a matrix argument, each read as a number
// and rounded to single precision. False when the value is not an array or
// its first row does not hold exactly 16 values.
bool D3DMatrixArg(RValue* value, float out[16]);
