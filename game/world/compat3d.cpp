// The game's model layer: scripts named after the legacy model built-ins
// with "_2" appended. On three Windows-family systems they pass their
// arguments to the legacy built-in; everywhere else a model is a vertex
// buffer, a primitive one begin/end pass followed by a freeze, and a vertex a
// fixed sequence of element writes in the order position, colour, texture
// coordinates, normal. os_type is read again at every call.
//
// Sections: [platform] [formats] [lifecycle] [vertices].
#include <array>

#include "engine/builtins/buffers/vertex_direct.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/graphics/vertex_run.h"
#include "engine/script/builtin_args.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_typed_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/world/model_vertices.h"

namespace {

// [platform] ------------------------------------------------------------------

constexpr double kWhite = 16777215;

bool LegacyPath(CInstance* self) {
    return ModelLayer_LegacySystem(ModelLayer_OsType(self));
}

bool TexcoordSystem(CInstance* self) {
    return ModelLayer_TexcoordSystem(ModelLayer_OsType(self));
}

bool Flag(const RValue& value) {
    return Num(value) > 0.5;
}

RValue Real(double value) {
    return RValue::Real(value);
}

// [formats] ---------------------------------------------------------------------

// One format per element set. The game asks for a format at every model
// build and never deletes one, so every rebuild (a focus loss rebuilds 38
// prop models) would otherwise grow the format table. A cached id is taken
// again only while the table still holds a format with those elements (a
// new game or a test may have emptied it).
struct FormatKey {
    bool coloured, textured, normals;
};
std::array<double, 8> g_formats = {-1, -1, -1, -1, -1, -1, -1, -1};

int KeyIndex(const FormatKey& k) {
    return (k.coloured ? 1 : 0) | (k.textured ? 2 : 0) | (k.normals ? 4 : 0);
}

bool FormatMatches(double id, const FormatKey& k) {
    if (id < 0) return false;
    const ZKVertexFormat* f = VertexFormat_Find(static_cast<uint32_t>(id));
    if (!f) return false;
    std::vector<int32_t> expected = {kUsagePosition};
    if (k.coloured) expected.push_back(kUsageColour);
    if (k.textured) expected.push_back(kUsageTexcoord);
    if (k.normals) expected.push_back(kUsageNormal);
    if (f->elements.size() != expected.size()) return false;
    for (size_t i = 0; i < expected.size(); ++i)
        if (f->elements[i].usage != expected[i]) return false;
    return true;
}

double MakeFormat(CInstance* self, CInstance* other, const FormatKey& k) {
    double& cached = g_formats[KeyIndex(k)];
    if (FormatMatches(cached, k)) return cached;
    RValue r;
    CallBuiltin(bf::vertex_format_begin, self, other, r);
    CallBuiltin(bf::vertex_format_add_position_3d, self, other, r);
    if (k.coloured) CallBuiltin(bf::vertex_format_add_colour, self, other, r);
    if (k.textured) CallBuiltin(bf::vertex_format_add_textcoord, self, other, r);
    if (k.normals) CallBuiltin(bf::vertex_format_add_normal, self, other, r);
    cached = Num(CallBuiltin(bf::vertex_format_end, self, other, r));
    return cached;
}

// [vertices] --------------------------------------------------------------------

// The elements of one vertex on the vertex path, pointing at the script's
// arguments; a missing texture pair is (0.5, 0.5) on the texture-coordinate
// systems and absent elsewhere.
const RValue kWhiteValue = RValue::Real(kWhite);
const RValue kOne = RValue::Real(1);
const RValue kHalf = RValue::Real(0.5);
const RValue kUndefined;

struct VertexWrite {
    const RValue* model = &kUndefined;
    const RValue *x = &kUndefined, *y = &kUndefined, *z = &kUndefined;
    const RValue *colour = &kWhiteValue, *alpha = &kOne;
    bool hasUv = false;
    const RValue *u = &kHalf, *v = &kHalf;
    bool hasNormal = false;
    const RValue *nx = &kUndefined, *ny = &kUndefined, *nz = &kUndefined;
};

float Float(const RValue* value) {
    return GetArgFloat(const_cast<RValue*>(value), 0);
}

// The whole vertex in one write, when the buffer's build takes exactly its
// elements (position, colour, texture coordinates when written, normal when
// written): the values are converted as the vertex built-ins convert them.
// Anything else returns false and goes through the built-ins, which report
// the misuse.
bool WriteWhole(const VertexWrite& w, bool uv) {
    if (w.model->Kind() != VALUE_REAL) return false;
    const int32_t buffer = GetArgInt32(const_cast<RValue*>(w.model), 0);
    if (!ModelVertices_Whole(buffer, uv, w.hasNormal)) return false;
    const uint32_t x = VertexWord(Float(w.x)), y = VertexWord(Float(w.y)),
                   z = VertexWord(Float(w.z));
    const uint32_t colour = Vertex_ColourWord(GetArgUInt32(const_cast<RValue*>(w.colour), 0),
                                              GetArgReal(const_cast<RValue*>(w.alpha), 0));
    const uint32_t u = uv ? VertexWord(Float(w.u)) : 0, v = uv ? VertexWord(Float(w.v)) : 0;
    const uint32_t nx = w.hasNormal ? VertexWord(Float(w.nx)) : 0;
    const uint32_t ny = w.hasNormal ? VertexWord(Float(w.ny)) : 0;
    const uint32_t nz = w.hasNormal ? VertexWord(Float(w.nz)) : 0;
    if (uv && w.hasNormal)
        VertexCursor_PutVertex<3, 1, 2, 3>(buffer, {x, y, z, colour, u, v, nx, ny, nz});
    else if (uv)
        VertexCursor_PutVertex<3, 1, 2>(buffer, {x, y, z, colour, u, v});
    else if (w.hasNormal)
        VertexCursor_PutVertex<3, 1, 3>(buffer, {x, y, z, colour, nx, ny, nz});
    else
        VertexCursor_PutVertex<3, 1>(buffer, {x, y, z, colour});
    return true;
}

// Otherwise element by element through the built-ins, as statements: where
// the fast writers are bound and the values are numbers, each runs its typed
// form inline.
void WriteVertex(CInstance* self, CInstance* other, const VertexWrite& w, bool texcoordSystem) {
    const bool uv = w.hasUv || texcoordSystem;
    if (WriteWhole(w, uv)) return;
    const RValue& m = *w.model;
    CallBuiltinTypedStatement<vertex_position_3d_typed>(bf::vertex_position_3d, self, other, m,
                                                        *w.x, *w.y, *w.z);
    CallBuiltinTypedStatement<vertex_colour_typed>(bf::vertex_colour, self, other, m, *w.colour,
                                                   *w.alpha);
    if (uv)
        CallBuiltinTypedStatement<vertex_texcoord_typed>(bf::vertex_texcoord, self, other, m, *w.u,
                                                         *w.v);
    if (w.hasNormal)
        CallBuiltinTypedStatement<vertex_normal_typed>(bf::vertex_normal, self, other, m, *w.nx,
                                                       *w.ny, *w.nz);
}

// Which arguments a vertex script takes after the model, in order.
enum Parts : unsigned { kNormal = 1, kTexture = 2, kColour = 4 };

const RValue* ArgAt(int argc, RValue** args, int k) {
    return k < argc && args && args[k] ? args[k] : &kUndefined;
}

// Reads the script's arguments (model, x, y, z[, nx, ny, nz][, u, v][,
// colour, alpha]) and takes the path of the system, os_type read once.
RValue* VertexScript(unsigned parts, const CompiledFunctionRef& legacy, CInstance* self,
                     CInstance* other, RValue* result, int argc, RValue** args) {
    *result = Real(0);
    const double os = ModelLayer_OsType(self);
    if (ModelLayer_LegacySystem(os)) {
        CallBuiltinByIndex(self, other, result, argc, legacy.index, args);
        *result = Real(0);
        return result;
    }
    VertexWrite w;
    int k = 0;
    w.model = ArgAt(argc, args, k++);
    w.x = ArgAt(argc, args, k++), w.y = ArgAt(argc, args, k++), w.z = ArgAt(argc, args, k++);
    if (parts & kNormal) {
        w.hasNormal = true;
        w.nx = ArgAt(argc, args, k++), w.ny = ArgAt(argc, args, k++), w.nz = ArgAt(argc, args, k++);
    }
    if (parts & kTexture) {
        w.hasUv = true;
        w.u = ArgAt(argc, args, k++), w.v = ArgAt(argc, args, k++);
    }
    if (parts & kColour) w.colour = ArgAt(argc, args, k++), w.alpha = ArgAt(argc, args, k++);
    WriteVertex(self, other, w, ModelLayer_TexcoordSystem(os));
    return result;
}

}  // namespace

// [lifecycle] -------------------------------------------------------------------

RValue* vtl_Script_d3d_model_create_2(CInstance* self, CInstance* other, RValue* result, int,
                                      RValue**) {
    StackTraceScope frame(__func__);
    if (LegacyPath(self))
        CallBuiltin(bf::d3d_model_create, self, other, *result);
    else
        CallBuiltin(bf::vertex_create_buffer, self, other, *result);
    return result;
}

RValue* vtl_Script_d3d_model_create_format_2(CInstance* self, CInstance* other, RValue* result,
                                             int argc, RValue** args) {
    StackTraceScope frame(__func__);
    const FormatKey key = {Flag(Arg(argc, args, 1)),
                           Flag(Arg(argc, args, 0)) || TexcoordSystem(self),
                           Flag(Arg(argc, args, 2))};
    *result = Real(MakeFormat(self, other, key));
    return result;
}

RValue* vtl_Script_d3d_model_primitive_begin_2(CInstance* self, CInstance* other, RValue* result,
                                               int argc, RValue** args) {
    StackTraceScope frame(__func__);
    RValue r;
    if (LegacyPath(self))
        CallBuiltin(bf::d3d_model_primitive_begin, self, other, r, Arg(argc, args, 0),
                    Arg(argc, args, 2));
    else
        CallBuiltin(bf::vertex_begin, self, other, r, Arg(argc, args, 0), Arg(argc, args, 1));
    *result = Real(0);
    return result;
}

RValue* vtl_Script_d3d_model_primitive_end_2(CInstance* self, CInstance* other, RValue* result,
                                             int argc, RValue** args) {
    StackTraceScope frame(__func__);
    RValue r;
    const RValue model = Arg(argc, args, 0);
    if (LegacyPath(self)) {
        CallBuiltin(bf::d3d_model_primitive_end, self, other, r, model);
    } else {
        CallBuiltin(bf::vertex_end, self, other, r, model);
        CallBuiltin(bf::vertex_freeze, self, other, r, model);
    }
    *result = Real(0);
    return result;
}

RValue* vtl_Script_d3d_model_draw_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args) {
    StackTraceScope frame(__func__);
    RValue r;
    const RValue model = Arg(argc, args, 0), texture = Arg(argc, args, 2);
    if (LegacyPath(self))
        CallBuiltin(bf::d3d_model_draw, self, other, r, model, Real(0), Real(0), Real(0), texture);
    else
        CallBuiltin(bf::vertex_submit, self, other, r, model, Arg(argc, args, 1), texture);
    *result = Real(0);
    return result;
}

RValue* vtl_Script_d3d_model_destroy_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                       RValue** args) {
    StackTraceScope frame(__func__);
    RValue r;
    if (LegacyPath(self))
        CallBuiltin(bf::d3d_model_destroy, self, other, r, Arg(argc, args, 0));
    else
        CallBuiltin(bf::vertex_delete_buffer, self, other, r, Arg(argc, args, 0));
    *result = Real(0);
    return result;
}

// [vertices] --------------------------------------------------------------------

RValue* vtl_Script_d3d_model_vertex_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                      RValue** args) {
    StackTraceScope frame(__func__);
    return VertexScript(0, bf::d3d_model_vertex, self, other, result, argc, args);
}

RValue* vtl_Script_d3d_model_vertex_color_2(CInstance* self, CInstance* other, RValue* result,
                                            int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return VertexScript(kColour, bf::d3d_model_vertex_colour, self, other, result, argc, args);
}

RValue* vtl_Script_d3d_model_vertex_normal_2(CInstance* self, CInstance* other, RValue* result,
                                             int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return VertexScript(kNormal, bf::d3d_model_vertex_normal, self, other, result, argc, args);
}

RValue* vtl_Script_d3d_model_vertex_normal_color_2(CInstance* self, CInstance* other,
                                                   RValue* result, int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return VertexScript(kNormal | kColour, bf::d3d_model_vertex_normal_colour, self, other, result,
                        argc, args);
}

RValue* vtl_Script_d3d_model_vertex_texture_2(CInstance* self, CInstance* other, RValue* result,
                                              int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return VertexScript(kTexture, bf::d3d_model_vertex_texture, self, other, result, argc, args);
}

RValue* vtl_Script_d3d_model_vertex_texture_color_2(CInstance* self, CInstance* other,
                                                    RValue* result, int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return VertexScript(kTexture | kColour, bf::d3d_model_vertex_texture_colour, self, other,
                        result, argc, args);
}

RValue* vtl_Script_d3d_model_vertex_normal_texture_2(CInstance* self, CInstance* other,
                                                     RValue* result, int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return VertexScript(kNormal | kTexture, bf::d3d_model_vertex_normal_texture, self, other,
                        result, argc, args);
}

RValue* vtl_Script_d3d_model_vertex_normal_texture_color_2(CInstance* self, CInstance* other,
                                                           RValue* result, int argc,
                                                           RValue** args) {
    StackTraceScope frame(__func__);
    return VertexScript(kNormal | kTexture | kColour, bf::d3d_model_vertex_normal_texture_colour,
                        self, other, result, argc, args);
}

// The position moved by global.cur_matrix (row-vector order: translation in
// elements 12-14), summed left to right in double precision, then written as
// by the coloured vertex script on both paths.
RValue* vtl_Script_d3d_model_vertex_color_baked(CInstance* self, CInstance* other, RValue* result,
                                                int argc, RValue** args) {
    StackTraceScope frame(__func__);
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = Num(Var(g_pGlobal, uv::cur_matrix, i));
    const double x = Num(Arg(argc, args, 1)), y = Num(Arg(argc, args, 2)),
                 z = Num(Arg(argc, args, 3));
    RValue moved[6] = {Arg(argc, args, 0),
                       Real(m[0] * x + m[1] * y + m[2] * z + m[12]),
                       Real(m[4] * x + m[5] * y + m[6] * z + m[13]),
                       Real(m[8] * x + m[9] * y + m[10] * z + m[14]),
                       Arg(argc, args, 4),
                       Arg(argc, args, 5)};
    RValue* argv[6] = {&moved[0], &moved[1], &moved[2], &moved[3], &moved[4], &moved[5]};
    return VertexScript(kColour, bf::d3d_model_vertex_colour, self, other, result, 6, argv);
}
