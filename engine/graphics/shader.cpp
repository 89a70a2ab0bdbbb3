#include "engine/graphics/shader.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/batch.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/vertex_format.h"
#include "engine/runtime/console.h"
#include "platform/video/gl_dispatch.h"

CShaders Shaders;

// [programs] ------------------------------------------------------------------

namespace {

std::string ShaderLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        vtgl::GetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        vtgl::GetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    if (program)
        vtgl::GetProgramInfoLog(object, length, &written, text.data());
    else
        vtgl::GetShaderInfoLog(object, length, &written, text.data());
    text.resize(static_cast<size_t>(std::clamp<GLsizei>(written, 0, length)));
    return text;
}

GLuint Compile(GLenum type, const std::string& source, std::string* error) {
    const GLuint shader = vtgl::CreateShader(type);
    const GLchar* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    vtgl::ShaderSource(shader, 1, &text, &length);
    vtgl::CompileShader(shader);
    GLint ok = GL_FALSE;
    vtgl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    if (error) *error = ShaderLog(shader, false);
    vtgl::DeleteShader(shader);
    return 0;
}

}  // namespace

int32_t Shader_Create_Program(const std::string& vs, const std::string& fs, std::string* error) {
    const GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return -1;
    const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        vtgl::DeleteShader(v);
        return -1;
    }
    const GLuint program = vtgl::CreateProgram();
    vtgl::AttachShader(program, v);
    vtgl::AttachShader(program, f);
    vtgl::LinkProgram(program);
    GLint ok = GL_FALSE;
    vtgl::GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (error) *error = ShaderLog(program, true);
        vtgl::DeleteProgram(program);
        vtgl::DeleteShader(v);
        vtgl::DeleteShader(f);
        return -1;
    }
    auto p = std::make_unique<ShaderProgram>();
    p->program = program;
    p->vertex = v;
    p->fragment = f;
    p->aPosition = vtgl::GetAttribLocation(program, "in_Position");
    p->aColour = vtgl::GetAttribLocation(program, "in_Colour");
    p->aNormal = vtgl::GetAttribLocation(program, "in_Normal");
    p->aTexcoord = vtgl::GetAttribLocation(program, "in_TextureCoord");
    auto uniform = [&](const char* name) { return vtgl::GetUniformLocation(program, name); };
    p->uMatrices = uniform("vt_Matrices");
    p->uLightingEnabled = uniform("vt_LightingEnabled");
    p->uVSFogEnabled = uniform("vt_VS_FogEnabled");
    p->uFogStart = uniform("vt_FogStart");
    p->uRcpFogRange = uniform("vt_RcpFogRange");
    p->uBaseTexture = uniform("vt_BaseTexture");
    p->uPSFogEnabled = uniform("vt_PS_FogEnabled");
    p->uFogColour = uniform("vt_FogColour");
    p->uAlphaTestEnabled = uniform("vt_AlphaTestEnabled");
    p->uAlphaRefValue = uniform("vt_AlphaRefValue");
    p->uAmbient = uniform("u_LightEnv.ambientcol");
    p->uDirDir = uniform("u_LightEnv.m_dirLights_dir");
    p->uDirColour = uniform("u_LightEnv.m_dirLights_diffusecol");
    p->uPointPosRange = uniform("u_LightEnv.m_pointLights_posrange");
    p->uPointColour = uniform("u_LightEnv.m_pointLights_diffusecol");
    GLint count = 0;
    vtgl::GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        vtgl::GetActiveUniform(program, static_cast<GLuint>(i), sizeof name - 1, &length, &size,
                               &type, name);
        ShaderUniform u;
        u.name.assign(name, static_cast<size_t>(std::clamp<GLsizei>(length, 0, 255)));
        // Arrays report their first element as "name[0]".
        if (u.name.size() > 3 && u.name.compare(u.name.size() - 3, 3, "[0]") == 0)
            u.name.resize(u.name.size() - 3);
        u.location = vtgl::GetUniformLocation(program, u.name.c_str());
        u.type = type;
        u.size = size;
        if (u.name == "vt_Matrices") p->matricesAreMatrices = type == GL_FLOAT_MAT4;
        p->uniforms.push_back(u);
    }
    if (p->uMatrices >= 0 && p->uniforms.empty()) p->matricesAreMatrices = true;
    Shaders.programs.push_back(std::move(p));
    return static_cast<int32_t>(Shaders.programs.size() - 1);
}

ShaderProgram* Shader_Program(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= Shaders.programs.size()) return nullptr;
    return Shaders.programs[static_cast<size_t>(index)].get();
}

void Shader_Set_Pending(ShaderProgram* program) {
    Shaders.pending = program;
    Shaders.changePending = program != Shaders.user;
}

bool Shader_Change_Pending() {
    return Shaders.changePending;
}

void Shader_Use_Pending_Program() {
    if (!Shaders.changePending) return;
    Shaders.changePending = false;
    Shaders.user = Shaders.pending;
    if (Shaders.user) {
        vtgl::UseProgram(Shaders.user->program);
        Shaders.bound = Shaders.user->program;
        Shaders.boundRecord = Shaders.user;
        GR_GL_Upload_Matrices();
    }
}

void Shader_Apply() {
    GR_Batch_Flush();
    Shader_Use_Pending_Program();
}

void Shader_Release_Programs() {
    vtgl::UseProgram(0);
    for (const auto& p : Shaders.programs) {
        vtgl::DeleteProgram(p->program);
        vtgl::DeleteShader(p->vertex);
        vtgl::DeleteShader(p->fragment);
    }
    Shaders.programs.clear();
    Shaders.bound = 0;
    Shaders.boundRecord = nullptr;
    Shaders.user = Shaders.pending = nullptr;
    Shaders.changePending = false;
    GR_GL_Reset_Default_Shaders();
}

void Shader_Reset() {
    Shaders.programs.clear();
    Shaders.bound = 0;
    Shaders.boundRecord = nullptr;
    Shaders.user = Shaders.pending = nullptr;
    Shaders.changePending = false;
    Shaders.enabledAttributes.clear();
    GR_GL_Reset_Default_Shaders();
}

void Shader_Start() {
    Shaders.bound = 0;
    Shaders.boundRecord = nullptr;
}
