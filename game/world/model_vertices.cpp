// Whole vertices of the model layer and the pieces builders write with them
// (see model_vertices.h).
#include "game/world/model_vertices.h"

#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/script/builtin_args.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

// The model layer's shared rules live here: which systems take which path, and when a vertex
// buffer can accept whole vertices. A ModelPiece applies both once, in its constructor, and ends
// up with the lit cursor, the flat cursor or neither. PutThroughScript is the route that needs no
// cursor: it calls the vertex script matching the piece, which chooses the system's path again.
constexpr double kOsMac = 1, kOsAndroid = 4, kOsLinux = 6;
constexpr double kOsWinPhone = 7, kOsWin8Native = 9, kOsUwp = 18;

RValue Real(double value) {
    return RValue::Real(value);
}

bool TakesNormal(ModelVertexScript script) {
    return script == ModelVertexScript::kNormalTexture ||
           script == ModelVertexScript::kNormalTextureColour;
}

bool TakesColour(ModelVertexScript script) {
    return script == ModelVertexScript::kNormalTextureColour ||
           script == ModelVertexScript::kTextureColour;
}

}  // namespace

// Tested in the order uwp, win8native, winphone.
bool ModelLayer_LegacySystem(double os) {
    return os == kOsUwp || os == kOsWin8Native || os == kOsWinPhone;
}

// On these systems vtl_Script_d3d_model_create_format_2 puts texture coordinates into every
// format, so a vertex without its own pair must still write one.
bool ModelLayer_TexcoordSystem(double os) {
    return os == kOsMac || os == kOsAndroid || os == kOsLinux;
}

double ModelLayer_OsType(CInstance* self) {
    return Num(GetVar(self, bv::os_type));
}

bool ModelVertices_Whole(int32_t buffer, bool uv, bool normal) {
    const CVertexBuffer* b = GetVertexBuffer(buffer);
    // The buffer must be between begin and end, not frozen, and at the start of a vertex; a
    // half-written vertex would be corrupted by a whole one.
    if (!b || b->frozen || !b->data || b->buildingFormat < 0 || b->writtenMask != 0 ||
        b->elementCounter != 0)
        return false;
    const ZKVertexFormat* f = VertexFormat_Find(static_cast<uint32_t>(b->buildingFormat));
    struct Want {
        int32_t usage, type;
    };
    Want want[4] = {{kUsagePosition, 3}, {kUsageColour, 5}};
    size_t n = 2;
    if (uv) want[n++] = {kUsageTexcoord, 2};
    if (normal) want[n++] = {kUsageNormal, 3};
    // All four elements make 12 + 4 + 8 + 12 = 36 bytes, position and colour alone 16.
    const int64_t stride = 12 + 4 + (uv ? 8 : 0) + (normal ? 12 : 0);
    if (!f || f->elements.size() != n || f->stride != stride) return false;
    // Order and type must both match, because a whole vertex is stored as raw words with no check
    // for each element.
    for (size_t i = 0; i < n; ++i)
        if (f->elements[i].usage != want[i].usage || f->elements[i].type != want[i].type)
            return false;
    return true;
}

ModelPiece::ModelPiece(CInstance* self, CInstance* other, const RValue& model,
                       ModelVertexScript script, const RValue& colour, const RValue& alpha)
    : m_self(self),
      m_other(other),
      m_model(model),
      m_colourValue(colour),
      m_alphaValue(alpha),
      m_script(script) {
    // Returning early leaves both cursors empty, as does a failed buffer check below.
    if (ModelLayer_LegacySystem(ModelLayer_OsType(self)) || model.Kind() != VALUE_REAL) return;
    // Scripts without a colour get white and alpha 1, the same defaults as in compat3d.cpp.
    RValue args[3] = {model, TakesColour(script) ? colour : Real(16777215),
                      TakesColour(script) ? alpha : Real(1)};
    const int32_t buffer = GetArgInt32(args, 0);
    // Texture coordinates are always required, since all four scripts write them.
    if (!ModelVertices_Whole(buffer, true, TakesNormal(script))) return;
    // Converted as the colour built-in converts its arguments.
    m_colour = Vertex_ColourWord(GetArgUInt32(args, 1), GetArgReal(args, 2));
    // The lit cursor is for vertices with a normal, 36 bytes each, the flat one for those without,
    // 24 bytes.
    if (TakesNormal(script))
        m_lit.emplace(buffer);
    else
        m_flat.emplace(buffer);
}

// Arguments follow the order VertexScript reads: position, normal, texture pair, colour, alpha.
// The scripts without a normal ignore nx, ny and nz.
void ModelPiece::PutThroughScript(double x, double y, double z, double nx, double ny, double nz,
                                  double u, double v) {
    RValue r;
    switch (m_script) {
        case ModelVertexScript::kNormalTexture:
            CallScript(vtl_Script_d3d_model_vertex_normal_texture_2, m_self, m_other, r, m_model,
                       Real(x), Real(y), Real(z), Real(nx), Real(ny), Real(nz), Real(u), Real(v));
            break;
        case ModelVertexScript::kNormalTextureColour:
            // Passes the colour and alpha as given, not the packed m_colour, because the script
            // converts them itself.
            CallScript(vtl_Script_d3d_model_vertex_normal_texture_color_2, m_self, m_other, r,
                       m_model, Real(x), Real(y), Real(z), Real(nx), Real(ny), Real(nz), Real(u),
                       Real(v), m_colourValue, m_alphaValue);
            break;
        case ModelVertexScript::kTexture:
            CallScript(vtl_Script_d3d_model_vertex_texture_2, m_self, m_other, r, m_model, Real(x),
                       Real(y), Real(z), Real(u), Real(v));
            break;
        case ModelVertexScript::kTextureColour:
            CallScript(vtl_Script_d3d_model_vertex_texture_color_2, m_self, m_other, r, m_model,
                       Real(x), Real(y), Real(z), Real(u), Real(v), m_colourValue, m_alphaValue);
            break;
    }
}
