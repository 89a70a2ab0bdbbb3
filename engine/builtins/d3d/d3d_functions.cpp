// The 3D family's registration: its blocks in their fixed order. Older-format
// data files get the legacy 3D names and the matrices (103 names); layer-format
// ones the matrices, the matrix stack, the gpu_ state and the draw_light_
// names (104).
#include "engine/builtins/d3d/d3d_builtins.h"
#include "engine/graphics/draw_colour.h"
#include "engine/runtime/header_flags.h"

namespace {

void Register(const D3DBlock& block) {
    for (int32_t i = 0; i < block.count; ++i) {
        const D3DEntry& e = block.entries[i];
        AddBuiltinFunction(e.name, e.function, e.count, e.flag);
    }
}

}  // namespace

void Init3DFunctions() {
    const bool layers = Header_IsSecondGeneration();
    if (!layers) {
        Register(D3DStateBlock());
        Register(D3DPrimitiveBlock());
        Register(D3DProjectionBlock());
        Register(D3DTransformBlock());
        Register(D3DModelBlock());
        Register(D3DLightBlock());
        Register(D3DAlphaBlendBlock());
    }
    Register(D3DMatrixBlock());
    Register(D3DFlushBlock());
    if (layers) {
        // Layer-format games draw in opaque white until they choose.
        DrawColour.colour = 0xFFFFFFFFu;
        Register(D3DMatrixStackBlock());
        Register(D3DGpuBlock());
        Register(D3DLayerLightBlock());
        D3DMatrixStack_Reset();
    }
}
