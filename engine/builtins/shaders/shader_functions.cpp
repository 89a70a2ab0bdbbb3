// The shader built-ins: selecting a game shader, looking up its uniforms and
// samplers, sending uniform values, and binding textures on the stages its
// samplers read. Uniform handles index the uniform table of the shader in
// force when the value is sent.
#include <vector>

#include "engine/builtins/shaders/shader_builtins.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/shader_assets.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/texture_values.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"

class CInstance;

namespace {

#define SHADER_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// The asset argument of the lookups: outside the table is a runtime error.
bool CheckAsset(int32_t index) {
    if (ShaderAsset_Exists(index)) return true;
    RuntimeError("Illegal shader handle");
    return false;
}

// The first row of an array argument, or null with the built-in's error.
const ArrayRow* FirstRow(RValue* args, int n) {
    if (!args[n].IsArray()) {
        RuntimeError("Illegal argument type");
        return nullptr;
    }
    const RefArray* a = args[n].pArray;
    if (a->m_RowCount <= 0 || !a->m_Rows || a->m_Rows[0].m_Length <= 0) {
        RuntimeError("Illegal array count");
        return nullptr;
    }
    return &a->m_Rows[0];
}

// Scalar setters take at most four values after the handle.
int32_t ValueCount(int argc) {
    return argc <= 1 ? 0 : argc - 1 > 4 ? 4 : argc - 1;
}

SHADER_BUILTIN(F_ShaderSet) {
    shader_set_direct(GetArgInt32(args, 0));
}

SHADER_BUILTIN(F_ShaderReset) {
    shader_reset_direct();
}

SHADER_BUILTIN(F_ShaderCurrent) {
    result = RValue::Real(ShaderAssets.requested);
}

SHADER_BUILTIN(F_ShaderGetName) {
    const int32_t index = GetArgInt32(args, 0);
    const ShaderAsset* a = ShaderAsset_Get(index);
    if (!a) {
        RuntimeError("Illegal shader index %d", index);
        return;
    }
    result = RValue::Text(a->name.c_str());
}

SHADER_BUILTIN(F_ShaderIsCompiled) {
    const int32_t index = GetArgInt32(args, 0);
    if (!CheckAsset(index)) return;
    result = RValue::Real(ShaderAsset_Get(index)->compiled ? 1 : 0);
}

SHADER_BUILTIN(F_ShadersAreSupported) {
    result = RValue::Real(1);
}

SHADER_BUILTIN(F_ShaderGetUniform) {
    const int32_t index = GetArgInt32(args, 0);
    result = RValue::Real(-1);
    if (!CheckAsset(index)) return;
    result = RValue::Real(Shader_Get_Uniform(index, GetArgString(args, 1)));
}

SHADER_BUILTIN(F_ShaderGetSamplerIndex) {
    const int32_t index = GetArgInt32(args, 0);
    result = RValue::Real(-1);
    if (!CheckAsset(index)) return;
    result = RValue::Real(Shader_Get_Sampler_Index(index, GetArgString(args, 1)));
}

SHADER_BUILTIN(F_ShaderSetUniformI) {
    const int32_t handle = GetArgInt32(args, 0);
    int32_t values[4] = {};
    const int32_t n = ValueCount(argc);
    for (int32_t i = 0; i < n; ++i)
        values[i] = static_cast<int32_t>(static_cast<int64_t>(GetArgReal(args, i + 1)));
    GR_Batch_Flush();
    Shader_Set_Uniform_I(handle, n, values);
}

SHADER_BUILTIN(F_ShaderSetUniformF) {
    const int32_t handle = GetArgInt32(args, 0);
    float values[4] = {};
    const int32_t n = ValueCount(argc);
    for (int32_t i = 0; i < n; ++i) values[i] = static_cast<float>(GetArgReal(args, i + 1));
    GR_Batch_Flush();
    Shader_Set_Uniform_F(handle, n, values);
}

SHADER_BUILTIN(F_ShaderSetUniformIArray) {
    const ArrayRow* row = FirstRow(args, 1);
    if (!row) return;
    std::vector<int32_t> values(static_cast<size_t>(row->m_Length));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int32_t>(static_cast<int64_t>(ValueToReal(&row->m_Elements[i])));
    GR_Batch_Flush();
    Shader_Set_Uniform_I_Array(GetArgInt32(args, 0), row->m_Length, values.data());
}

SHADER_BUILTIN(F_ShaderSetUniformFArray) {
    const ArrayRow* row = FirstRow(args, 1);
    if (!row) return;
    std::vector<float> values(static_cast<size_t>(row->m_Length));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(ValueToReal(&row->m_Elements[i]));
    GR_Batch_Flush();
    Shader_Set_Uniform_F_Array(GetArgInt32(args, 0), row->m_Length, values.data());
}

SHADER_BUILTIN(F_ShaderSetUniformMatrix) {
    Shader_Set_Uniform_Matrix(GetArgInt32(args, 0), 1, MatrixState.slots[kMatrixWorld]);
}

SHADER_BUILTIN(F_ShaderSetUniformMatrixArray) {
    if (!args[1].IsArray()) {
        RuntimeError("Illegal argument type");
        return;
    }
    const RefArray* a = args[1].pArray;
    const int32_t length = a->m_RowCount > 0 && a->m_Rows ? a->m_Rows[0].m_Length : 0;
    if (length < 16) {
        RuntimeError("Illegal array count");
        return;
    }
    const int32_t matrices = length / 16;
    std::vector<float> values(static_cast<size_t>(matrices) * 16);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(ValueToReal(&a->m_Rows[0].m_Elements[i]));
    Shader_Set_Uniform_Matrix(GetArgInt32(args, 0), matrices, values.data());
}

// A texture argument: a texture handle or a texture value (a page entry's
// value stands for its page's texture), else none (the white texture).
GLTexture* TextureArgument(RValue* args, int n) {
    const CTextureRef ref = GR_TextureValue_Resolve(GetArgPtrOrInt(args, n));
    const bool live = ref.kind == TextureValueKind::Handle || ref.kind == TextureValueKind::Entry;
    return live ? GR_Texture_Get(ref.handle) : nullptr;
}

// A value past the handles stands for a page entry: when it names no live
// entry's texture nothing is bound and the stage keeps its texture. -1 and a
// handle that is not in use bind the white texture.
SHADER_BUILTIN(F_TextureSetStage) {
    GR_Batch_Flush();
    const int64_t value = GetArgPtrOrInt(args, 1);
    const CTextureRef ref = GR_TextureValue_Resolve(value);
    const bool pastHandles = GR_TextureValue_IsTagged(value) ||
                             value >= static_cast<int64_t>(TextureTable.entries.size());
    if (ref.kind == TextureValueKind::Invalid && pastHandles) return;
    GR_GL_Set_Texture(GetArgInt32(args, 0), TextureArgument(args, 1));
}

SHADER_BUILTIN(F_TextureGetTexelWidth) {
    const GLTexture* t = TextureArgument(args, 0);
    result = RValue::Real(t && t->width > 0 ? 1.0 / t->width : 1.0);
}

SHADER_BUILTIN(F_TextureGetTexelHeight) {
    const GLTexture* t = TextureArgument(args, 0);
    result = RValue::Real(t && t->height > 0 ? 1.0 / t->height : 1.0);
}

}  // namespace

// Textured quads tag their corners while it is on.
SHADER_BUILTIN(F_ShaderEnableCornerId) {
    GraphicsDevice.cornerIds = GetArgBool(args, 0);
}

void GR_Shader_Register_Builtins() {
    AddBuiltinFunction("shader_set", F_ShaderSet, 1, true);
    AddBuiltinFunction("shader_get_name", F_ShaderGetName, 1, true);
    AddBuiltinFunction("shader_reset", F_ShaderReset, 1, true);
    AddBuiltinFunction("shader_current", F_ShaderCurrent, 0, true);
    AddBuiltinFunction("shader_get_uniform", F_ShaderGetUniform, 2, true);
    AddBuiltinFunction("shader_get_sampler_index", F_ShaderGetSamplerIndex, 2, true);
    AddBuiltinFunction("shader_set_uniform_i", F_ShaderSetUniformI, -1, true);
    AddBuiltinFunction("shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2, true);
    AddBuiltinFunction("shader_set_uniform_f", F_ShaderSetUniformF, -1, true);
    AddBuiltinFunction("shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2, true);
    AddBuiltinFunction("shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1, true);
    AddBuiltinFunction("shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2, true);
    AddBuiltinFunction("shader_is_compiled", F_ShaderIsCompiled, 1, true);
    AddBuiltinFunction("shaders_are_supported", F_ShadersAreSupported, 0, true);
    AddBuiltinFunction("texture_set_stage", F_TextureSetStage, 2, true);
    AddBuiltinFunction("texture_get_texel_width", F_TextureGetTexelWidth, 1, true);
    AddBuiltinFunction("texture_get_texel_height", F_TextureGetTexelHeight, 1, true);
}
