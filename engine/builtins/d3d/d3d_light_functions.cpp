// Lights: one ambient colour and eight lights, each directional or a point
// light with a range, defined in the renderer and kept in a copy of the
// family's own so that the layer format's getters can return them; and the
// lighting switch with its read-back.
#include <cmath>
#include <cstdint>

#include "engine/builtins/d3d/d3d_builtins.h"
#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/graphics/lights.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

constexpr int32_t kLights = 8;
constexpr float kByteToUnit = 0.00392156886f;

// Keeps what draw_light_get reports about one light. The type picks the vector that counts: the
// define functions fill one of direction and position and zero the other. A light not yet defined
// reads as a disabled directional one with a zero vector and black colour.
struct LightCopy {
    int32_t type = 0;  // 0 directional, 1 point
    bool enabled = false;
    float direction[4] = {};  // the negated unit direction and 1
    float position[4] = {};   // x, y, z, range as given
    float colour[4] = {};     // red, green, blue as fractions, alpha 1
};

// The state before a script sets anything: ambient with all 32 bits set, lighting off, eight blank
// lights. D3DLights_Reset relies on these initialisers, so a new field needs a default here.
struct LightTable {
    LightCopy lights[kLights];
    uint32_t ambient = 0xFFFFFFFFu;
    bool lighting = false;
};
LightTable g_lights;

// Indices are compared unsigned: -1 is out of range too.
bool LightIndex(RValue* args, int32_t* index) {
    *index = GetArgInt32(args, 0);
    // The cast turns -1 into 4294967295, so one comparison refuses both ends of the range. Callers
    // return at once on false, which leaves the copy and the renderer as they were.
    if (static_cast<uint32_t>(*index) < kLights) return true;
    RaiseError("Light index out of range - must be between 0 and 7 (inclusive)", false);
    return false;
}

void CopyColour(LightCopy& l, uint32_t colour) {
    l.colour[0] = static_cast<float>(colour & 0xFF) * kByteToUnit;
    l.colour[1] = static_cast<float>((colour >> 8) & 0xFF) * kByteToUnit;
    l.colour[2] = static_cast<float>((colour >> 16) & 0xFF) * kByteToUnit;
    l.colour[3] = 1.0f;
}

// The byte a stored fraction came from.
uint32_t ColourByte(float fraction) {
    // Rounding matters because the stored fraction is inexact: byte 128 is kept as about 0.50196,
    // and plain truncation after the multiply could land on 127.
    return static_cast<uint32_t>(std::lrint(fraction * 255.0f)) & 0xFF;
}

D3D_BUILTIN(F_DefineAmbient) {
    const uint32_t colour = static_cast<uint32_t>(GetArgInt32(args, 0));
    // The copy keeps the whole 32-bit word for draw_light_get_ambient, while the renderer gets the
    // low 24 bits.
    g_lights.ambient = colour;
    GR_Light_Set_Ambient(colour & 0xFFFFFF);
}

D3D_BUILTIN(F_DefineDirection) {
    int32_t i = 0;
    if (!LightIndex(args, &i)) return;
    float d[3] = {GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3)};
    const uint32_t colour = static_cast<uint32_t>(GetArgInt32(args, 4));
    // Scales the vector to unit length: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). The
    // renderer gets that, the copy its negation (-0.6, 0, -0.8).
    const float scale = 1.0f / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (float& c : d) c *= scale;
    LightCopy& l = g_lights.lights[i];
    l.type = 0;
    for (int k = 0; k < 3; ++k) l.direction[k] = -d[k];
    l.direction[3] = 1.0f;
    for (float& p : l.position) p = 0.0f;
    CopyColour(l, colour);
    GR_Light_Define_Direction(i, 0xFF000000u | colour, d[0], d[1], d[2]);
}

D3D_BUILTIN(F_DefinePoint) {
    int32_t i = 0;
    if (!LightIndex(args, &i)) return;
    const float x = GetArgFloat(args, 1), y = GetArgFloat(args, 2), z = GetArgFloat(args, 3);
    const float range = GetArgFloat(args, 4);
    const uint32_t colour = static_cast<uint32_t>(GetArgInt32(args, 5));
    LightCopy& l = g_lights.lights[i];
    l.type = 1;
    for (float& d : l.direction) d = 0.0f;
    l.position[0] = x;
    l.position[1] = y;
    l.position[2] = z;
    // The range shares the position vector, so draw_light_get returns it as the sixth element of a
    // point light.
    l.position[3] = range;
    CopyColour(l, colour);
    GR_Light_Define_Point(i, 0xFF000000u | colour, x, y, z, range);
}

D3D_BUILTIN(F_Enable) {
    int32_t i = 0;
    if (!LightIndex(args, &i)) return;
    const bool on = GetArgBool(args, 1);
    // Defining a light leaves this flag alone, so defining and enabling can come in either order.
    g_lights.lights[i].enabled = on;
    GR_Light_Enable(i, on);
}

D3D_BUILTIN(F_SetLighting) {
    const bool on = GetArgBool(args, 0);
    g_lights.lighting = on;
    GR_D3D_Set_Lighting(on);
}

D3D_BUILTIN(F_GetAmbient) {
    result = RValue::Real(static_cast<double>(g_lights.ambient));
}

D3D_BUILTIN(F_LightGet) {
    if (argc != 1) {
        RaiseError("draw_light_get() - wrong number of arguments - should take light index", false);
        return;
    }
    const int32_t i = GetArgInt32(args, 0);
    if (static_cast<uint32_t>(i) >= kLights) {
        RaiseError("draw_light_get() - light index out of range", false);
        return;
    }
    // The result is enabled, type, four vector elements and colour. The colour is rebuilt in
    // doubles with alpha 255, so it stays positive: pure red gives 255 + 4278190080 = 4278190335.
    const LightCopy& l = g_lights.lights[i];
    const float* v = l.type == 0 ? l.direction : l.position;
    const double colour = ColourByte(l.colour[0]) + ColourByte(l.colour[1]) * 256.0 +
                          ColourByte(l.colour[2]) * 65536.0 + 255.0 * 16777216.0;
    const double out[7] = {
        l.enabled ? 1.0 : 0.0, static_cast<double>(l.type), v[0], v[1], v[2], v[3], colour};
    SetResultRealArray(result, 7, out);
}

D3D_BUILTIN(F_GetLighting) {
    result = RValue::Real(g_lights.lighting ? 1 : 0);
}

const D3DEntry kLightEntries[] = {
    {"d3d_light_define_ambient", F_DefineAmbient, 1},
    {"d3d_light_define_direction", F_DefineDirection, 5},
    {"d3d_light_define_point", F_DefinePoint, 6},
    {"d3d_light_enable", F_Enable, 2},
    {"d3d_set_lighting", F_SetLighting, 1},
};

// The first five functions are shared with the older names, so both formats write the same
// g_lights; the three getters exist in this table alone.
const D3DEntry kLayerLightEntries[] = {
    {"draw_light_define_ambient", F_DefineAmbient, 1},
    {"draw_light_define_direction", F_DefineDirection, 5},
    {"draw_light_define_point", F_DefinePoint, 6},
    {"draw_light_enable", F_Enable, 2},
    {"draw_set_lighting", F_SetLighting, 1},
    {"draw_light_get_ambient", F_GetAmbient, 0},
    {"draw_light_get", F_LightGet, 1},
    {"draw_get_lighting", F_GetLighting, 0},
};

}  // namespace

// Replaces the copy and makes no renderer call, so lights already defined there are not changed by
// this.
void D3DLights_Reset() {
    g_lights = LightTable{};
}

D3DBlock D3DLightBlock() {
    return MakeD3DBlock(kLightEntries);
}
D3DBlock D3DLayerLightBlock() {
    return MakeD3DBlock(kLayerLightEntries);
}
