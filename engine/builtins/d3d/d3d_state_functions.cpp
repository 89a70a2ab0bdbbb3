// The older format's 3D switches and cameras: entering and leaving 3D mode,
// depth test, 2D depth, shading, fog, culling, depth writes, and the four
// projection builders. Each forwards to the renderer; requests reach OpenGL
// at the next batch flush.
#include <cmath>
#include <cstdint>

#include "engine/builtins/d3d/d3d_builtins.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/script/builtin_args.h"

namespace {

float F(RValue* args, int n) {
    return GetArgFloat(args, n);
}

D3D_BUILTIN(F_D3DStart) {
    GR_D3D_Set_3D_Mode(true);
    result = RValue::Real(1);
}

D3D_BUILTIN(F_D3DEnd) {
    GR_D3D_Set_3D_Mode(false);
    result = RValue::Real(1);
}

D3D_BUILTIN(F_SetPerspective) {
    GR_D3D_Set_Perspective(GetArgBool(args, 0));
}

D3D_BUILTIN(F_SetHidden) {
    GR_D3D_Set_Hidden(GetArgBool(args, 0));
}

D3D_BUILTIN(F_SetDepth) {
    GR_D3D_Set_Depth(F(args, 0));
}

D3D_BUILTIN(F_SetShading) {
    GR_D3D_Set_Shading(GetArgBool(args, 0));
}

// The colour is rounded to the nearest integer, ties to even; start and end
// are whole numbers cut to 16 bits (40000 becomes -25536).
D3D_BUILTIN(F_SetFog) {
    const bool on = GetArgBool(args, 0);
    const double colour = std::nearbyint(GetArgReal(args, 1));
    const int16_t start = static_cast<int16_t>(GetArgInt32(args, 2));
    const int16_t end = static_cast<int16_t>(GetArgInt32(args, 3));
    const uint32_t word =
        std::isfinite(colour)
            ? static_cast<uint32_t>(static_cast<int64_t>(std::fmod(colour, 4294967296.0)))
            : 0u;
    GR_D3D_Set_Fog(on, word, start, end);
}

D3D_BUILTIN(F_SetCulling) {
    GR_D3D_Set_Culling(GetArgBool(args, 0));
}

D3D_BUILTIN(F_SetZWriteEnable) {
    GR_D3D_Set_ZWriteEnable(GetArgBool(args, 0));
}

D3D_BUILTIN(F_SetProjection) {
    GR_D3D_Set_Projection(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                          F(args, 6), F(args, 7), F(args, 8));
}

D3D_BUILTIN(F_SetProjectionExt) {
    GR_D3D_Set_Projection_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                              F(args, 5), F(args, 6), F(args, 7), F(args, 8), F(args, 9),
                              F(args, 10), F(args, 11), F(args, 12));
}

D3D_BUILTIN(F_SetProjectionOrtho) {
    GR_D3D_Set_Projection_Ortho(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

D3D_BUILTIN(F_SetProjectionPerspective) {
    GR_D3D_Set_Projection_Perspective(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

const D3DEntry kStateEntries[] = {
    {"d3d_start", F_D3DStart, 0},
    {"d3d_end", F_D3DEnd, 0},
    {"d3d_set_perspective", F_SetPerspective, 1},
    {"d3d_set_hidden", F_SetHidden, 1},
    {"d3d_set_depth", F_SetDepth, 1},
    {"d3d_set_shading", F_SetShading, 1},
    {"d3d_set_fog", F_SetFog, 4},
    {"d3d_set_culling", F_SetCulling, 1},
    {"d3d_set_zwriteenable", F_SetZWriteEnable, 1},
};

const D3DEntry kProjectionEntries[] = {
    {"d3d_set_projection", F_SetProjection, 9},
    {"d3d_set_projection_ext", F_SetProjectionExt, 13},
    {"d3d_set_projection_ortho", F_SetProjectionOrtho, 5},
    {"d3d_set_projection_perspective", F_SetProjectionPerspective, 5},
};

}  // namespace

D3DBlock D3DStateBlock() {
    return MakeD3DBlock(kStateEntries);
}
D3DBlock D3DProjectionBlock() {
    return MakeD3DBlock(kProjectionEntries);
}
