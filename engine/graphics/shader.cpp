/*
 * Builds GLSL programs from source, keeps a record of each in Shaders and switches between them.
 * Shader_Create_Program compiles, links and reads the attribute, uniform and sampler tables, then
 * returns the record's index. A program is chosen in two steps: Shader_Set_Pending notes it, and
 * Shader_Use_Pending_Program makes it the user program and binds it. Records keep their sources,
 * so Shader_Release_GL can drop the GL objects and Shader_Restore_Programs can link them again
 * into the same records. Shaders.bound and boundRecord mirror the program bound in OpenGL and must
 * change with it.
 */
#include "engine/graphics/shader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/graphics/batch.h"
#include "engine/graphics/draw_bounds.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/opaque_draw.h"
#include "engine/graphics/vertex_format.h"
#include "engine/runtime/console.h"
#include "platform/video/gl_dispatch.h"

CShaders Shaders;

// [programs] ------------------------------------------------------------------

namespace {

// OpenGL's reported length counts the closing zero and the written length does not: a
// five-character log reports 6, fills a buffer of 6 and is cut back to 5. An object without a log
// gives an empty string.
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

// The caller owns the returned shader and must delete it. On failure the result is 0 and nothing
// is left allocated. Test the result and not the error text, since the log may be empty.
GLuint Compile(GLenum type, const std::string& source, std::string* error) {
    const GLuint shader = vtgl::CreateShader(type);
    if (shader == 0) {
        if (error) {
            *error = "Could not create GL shader object\n";
            ReleaseConsole.Output("Copying error %s\n", error->c_str());
        }
        return 0;
    }
    const GLchar* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    vtgl::ShaderSource(shader, 1, &text, &length);
    vtgl::CompileShader(shader);
    GLint ok = GL_FALSE;
    vtgl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    // Read before DeleteShader, because the log belongs to the shader object.
    const std::string log = ShaderLog(shader, false);
    ReleaseConsole.Output("Error compiling shader:\n%s\n", log.c_str());
    ReleaseConsole.Output("\n%s\n", source.c_str());
    if (error) {
        ReleaseConsole.Output("Copying error %s\n", log.c_str());
        *error = log;
    }
    vtgl::DeleteShader(shader);
    return 0;
}

// Components of one element of a uniform (matrices: per column).
int32_t ComponentsOf(GLenum type) {
    switch (type) {
        case GL_FLOAT:
        case GL_INT:
        case GL_BOOL:
            return 1;
        case GL_FLOAT_VEC2:
        case GL_INT_VEC2:
        case GL_BOOL_VEC2:
        case GL_FLOAT_MAT2:
            return 2;
        case GL_FLOAT_VEC3:
        case GL_INT_VEC3:
        case GL_BOOL_VEC3:
        case GL_FLOAT_MAT3:
            return 3;
        default:
            return 4;
    }
}

int32_t ColumnsOf(GLenum type) {
    return type == GL_FLOAT_MAT2 ? 2 : type == GL_FLOAT_MAT3 ? 3 : type == GL_FLOAT_MAT4 ? 4 : 1;
}

// Samplers read stages in the order GL reports them, except that the base
// texture always reads stage 0 (the batch binds its texture there).
void BuildTables(ShaderProgram& p) {
    // Uniform1i further down writes to the program in use, so this one has to be bound first.
    vtgl::UseProgram(p.program);
    GLint count = 0;
    vtgl::GetProgramiv(p.program, GL_ACTIVE_UNIFORMS, &count);
    bool hasBase = false;
    for (GLint i = 0; i < count; ++i) {
        char name[129] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        vtgl::GetActiveUniform(p.program, static_cast<GLuint>(i), sizeof name - 1, &length, &size,
                               &type, name);
        // Cube samplers enter neither table and take no stage number.
        if (type == GL_SAMPLER_CUBE) continue;
        std::string text(name, static_cast<size_t>(std::clamp<GLsizei>(length, 0, 128)));
        // Arrays report their first element as "name[0]".
        if (text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0)
            text.resize(text.size() - 3);
        // Asked by the name without its suffix; for an array OpenGL answers with the location of
        // element 0.
        const GLint location = vtgl::GetUniformLocation(p.program, text.c_str());
        if (type == GL_SAMPLER_2D) {
            hasBase = hasBase || text == "vt_BaseTexture";
            // Stage 0 is a placeholder; the real stage is set below, once it is known whether the
            // base texture is among the samplers.
            p.samplers.push_back(ShaderSampler{std::move(text), location, 0});
            continue;
        }
        ShaderUniform u;
        u.name = std::move(text);
        u.location = location;
        u.type = type;
        u.components = ComponentsOf(type);
        u.columns = ColumnsOf(type);
        u.size = size;
        // Only a mat4 declaration counts; vt_Matrices declared as an array of vec4 leaves the flag
        // false.
        if (u.name == "vt_Matrices") p.matricesAreMatrices = type == GL_FLOAT_MAT4;
        p.uniforms.push_back(std::move(u));
    }
    // Samplers reported as a, vt_BaseTexture, b get stages 1, 0 and 2. Without the base texture, a
    // and b get 0 and 1.
    int32_t next = hasBase ? 1 : 0;
    for (ShaderSampler& s : p.samplers) {
        s.stage = s.name == "vt_BaseTexture" ? 0 : next++;
        vtgl::Uniform1i(s.location, s.stage);
    }
    // Drawing tracks the bound program: leave that one bound.
    vtgl::UseProgram(Shaders.bound);
}

// Matches names exactly, apart from the colour names, which may carry a number from 0 to 16
// without a leading zero. So in_Colour3 is a colour, while in_Colour03 and in_Colour17 fall
// through to texture coordinates, as does any unknown name.
int32_t UsageOf(const std::string& name) {
    if (name == "in_Position") return kUsagePosition;
    if (name == "in_Normal") return kUsageNormal;
    for (const char* stem : {"in_Colour", "in_Color"}) {
        const size_t n = std::strlen(stem);
        if (name.compare(0, n, stem) != 0) continue;
        const std::string rest = name.substr(n);
        if (rest.empty()) return kUsageColour;
        // The length and digit tests run before stoi, so it cannot throw.
        if (rest.size() <= 2 &&
            std::all_of(rest.begin(), rest.end(),
                        [](unsigned char c) { return std::isdigit(c) != 0; }) &&
            std::stoi(rest) <= 16 && (rest.size() == 1 || rest[0] != '0'))
            return kUsageColour;
    }
    return kUsageTexcoord;
}

}  // namespace

namespace {

// Compiles and links the record's kept sources into new GL objects and reads
// everything the program tells about itself: attribute and uniform
// locations, the sampler and uniform tables, and the locations of the
// record's attribute names (their order and usages stay). False, with every
// new GL object deleted and the record's objects 0, on failure.
bool Link(ShaderProgram& p, std::string* error) {
    // The old names are overwritten without being deleted, so the record must hold no live
    // objects. Shader_Create_Program passes a new record, and Shader_Restore_Programs passes only
    // those whose program is 0.
    p.program = p.vertex = p.fragment = 0;
    const GLuint v = Compile(GL_VERTEX_SHADER, p.vertexSource, error);
    if (!v) return false;
    const GLuint f = Compile(GL_FRAGMENT_SHADER, p.fragmentSource, error);
    if (!f) {
        vtgl::DeleteShader(v);
        return false;
    }
    const GLuint program = vtgl::CreateProgram();
    if (program == 0) {
        if (error) {
            *error = "Could not create GL program object\n";
            ReleaseConsole.Output("Copying error %s\n", error->c_str());
        }
        vtgl::DeleteShader(v);
        vtgl::DeleteShader(f);
        return false;
    }
    vtgl::AttachShader(program, v);
    vtgl::AttachShader(program, f);
    vtgl::LinkProgram(program);
    GLint ok = GL_FALSE;
    vtgl::GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        const std::string log = ShaderLog(program, true);
        ReleaseConsole.Output("Error linking program:\n%s\n", log.c_str());
        if (error) {
            ReleaseConsole.Output("Copying error %s\n", log.c_str());
            *error = log;
        }
        vtgl::DeleteProgram(program);
        vtgl::DeleteShader(v);
        vtgl::DeleteShader(f);
        return false;
    }
    // Stored only after a successful link, so a nonzero program means the record can be drawn
    // with. The shaders are kept too, for DeleteGL to delete later.
    p.program = program;
    p.vertex = v;
    p.fragment = f;
    // A name the linked program does not use gets location -1, here and for the uniforms below.
    p.aPosition = vtgl::GetAttribLocation(program, "in_Position");
    p.aColour = vtgl::GetAttribLocation(program, "in_Colour");
    p.aNormal = vtgl::GetAttribLocation(program, "in_Normal");
    p.aTexcoord = vtgl::GetAttribLocation(program, "in_TextureCoord");
    auto uniform = [&](const char* name) { return vtgl::GetUniformLocation(program, name); };
    p.uMatrices = uniform("vt_Matrices");
    p.uLightingEnabled = uniform("vt_LightingEnabled");
    p.uVSFogEnabled = uniform("vt_VS_FogEnabled");
    p.uFogStart = uniform("vt_FogStart");
    p.uRcpFogRange = uniform("vt_RcpFogRange");
    p.uBaseTexture = uniform("vt_BaseTexture");
    p.uPSFogEnabled = uniform("vt_PS_FogEnabled");
    p.uFogColour = uniform("vt_FogColour");
    p.uAlphaTestEnabled = uniform("vt_AlphaTestEnabled");
    p.uAlphaRefValue = uniform("vt_AlphaRefValue");
    p.uAmbient = uniform("u_LightEnv.ambientcol");
    p.uDirDir = uniform("u_LightEnv.m_dirLights_dir");
    p.uDirColour = uniform("u_LightEnv.m_dirLights_diffusecol");
    p.uPointPosRange = uniform("u_LightEnv.m_pointLights_posrange");
    p.uPointColour = uniform("u_LightEnv.m_pointLights_diffusecol");
    // BuildTables only appends, so without this a relinked record would list its uniforms and
    // samplers twice.
    p.uniforms.clear();
    p.samplers.clear();
    p.matricesAreMatrices = false;
    BuildTables(p);
    // A new context may place the attributes elsewhere: the names are kept,
    // their locations are asked again.
    for (ShaderAttribute& a : p.attributes)
        a.location = vtgl::GetAttribLocation(program, a.name.c_str());
    // Covers a program where vt_Matrices has a location but no uniform was listed: its type is
    // then unknown and taken to be a matrix.
    if (p.uMatrices >= 0 && p.uniforms.empty()) p.matricesAreMatrices = true;
    return true;
}

void DeleteGL(ShaderProgram& p) {
    if (p.program) vtgl::DeleteProgram(p.program);
    if (p.vertex) vtgl::DeleteShader(p.vertex);
    if (p.fragment) vtgl::DeleteShader(p.fragment);
    p.program = p.vertex = p.fragment = 0;
}

}  // namespace

// Returns the index of the new record, or -1 with the record discarded. Without attributeNames the
// attribute list stays empty, and both source-derived flags below stay false.
int32_t Shader_Create_Program(const std::string& vs, const std::string& fs, std::string* error,
                              const std::vector<std::string>* attributeNames) {
    auto p = std::make_unique<ShaderProgram>();
    p->vertexSource = vs;
    p->fragmentSource = fs;
    if (attributeNames) {
        for (const std::string& name : *attributeNames) {
            ShaderAttribute a;
            a.name = name;
            a.usage = UsageOf(name);
            // Numbers attributes that share a usage in list order: of in_Position, in_TextureCoord
            // and in_Other, the last two are texture coordinates 0 and 1.
            for (const ShaderAttribute& earlier : p->attributes)
                if (earlier.usage == a.usage) ++a.usageIndex;
            p->attributes.push_back(std::move(a));
        }
    }
    if (!Link(*p, error)) return -1;
    // The attributes the source rules name must be the ones bound to the
    // colour and the position.
    bool colourAttribute = false, positionAttribute = false;
    for (const ShaderAttribute& a : p->attributes) {
        if (a.usageIndex != 0) continue;
        colourAttribute = colourAttribute || (a.name == "in_Colour" && a.usage == kUsageColour);
        positionAttribute =
            positionAttribute || (a.name == "in_Position" && a.usage == kUsagePosition);
    }
    // Must follow Link, which sets matricesAreMatrices. A relink does not compute these flags
    // again; they rest on sources and names that do not change.
    p->alphaIsColourTimesTexel = colourAttribute && Shader_Alpha_Is_Colour_Times_Texel(vs, fs);
    p->positionIsWorldViewProjection =
        positionAttribute && p->matricesAreMatrices && Shader_Position_Is_World_View_Projection(vs);
    Shaders.programs.push_back(std::move(p));
    return static_cast<int32_t>(Shaders.programs.size() - 1);
}

// Only GL objects go. Records, their sources, and the user and pending pointers stay for
// Shader_Restore_Programs. Unbinding comes first because OpenGL puts off deleting a program that
// is in use.
void Shader_Release_GL() {
    vtgl::UseProgram(0);
    for (const auto& p : Shaders.programs) DeleteGL(*p);
    Shaders.bound = 0;
    Shaders.boundRecord = nullptr;
    Shaders.enabledAttributes.clear();
}

void Shader_Restore_Programs() {
    for (const auto& p : Shaders.programs) {
        // A record that still has its program is left alone, so repeating the call retries only
        // the failed ones.
        if (p->program) continue;
        std::string error;
        if (!Link(*p, &error))
            ReleaseConsole.Output("Program could not be rebuilt after the device reset: %s\n",
                                  error.c_str());
    }
    // The game shader in use comes back bound; one that did not relink is
    // gone, and the built-in programs draw.
    if (Shaders.user && !Shaders.user->program) Shaders.user = nullptr;
    // A switch that was still waiting is dropped; the program in use before the release wins.
    Shaders.pending = Shaders.user;
    Shaders.changePending = false;
    Shaders.bound = 0;
    Shaders.boundRecord = nullptr;
    if (Shaders.user) {
        vtgl::UseProgram(Shaders.user->program);
        Shaders.bound = Shaders.user->program;
        Shaders.boundRecord = Shaders.user;
        GR_GL_Upload_Matrices();
    }
}

// Null for an index out of range as well as for a record whose GL objects are gone, so callers
// must check before use.
ShaderProgram* Shader_Program(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= Shaders.programs.size()) return nullptr;
    ShaderProgram* p = Shaders.programs[static_cast<size_t>(index)].get();
    // Released and not rebuilt: nothing to draw with.
    return p->program ? p : nullptr;
}

// Only notes the choice, and nothing is bound yet. With A in use, asking for B and then A again
// cancels the switch. Null asks for the built-in programs.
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
    // For null no GL call is made here, so bound still names the program OpenGL holds.
    if (Shaders.user) {
        vtgl::UseProgram(Shaders.user->program);
        Shaders.bound = Shaders.user->program;
        Shaders.boundRecord = Shaders.user;
        // Uniform values belong to each program, so the matrices are uploaded after the new one is
        // bound.
        GR_GL_Upload_Matrices();
    }
}

// The flush comes first so that vertices already batched are drawn before the program changes.
void Shader_Apply() {
    GR_Batch_Flush();
    Shader_Use_Pending_Program();
}

// The GL objects are released while the records still hold their names; clearing the list first
// would lose them. The user and pending pointers refer to those records, so they are cleared with
// them.
void Shader_Free_All() {
    Shader_Release_GL();
    Shaders.programs.clear();
    Shaders.user = Shaders.pending = nullptr;
    Shaders.changePending = false;
    GR_GL_Reset_Default_Shaders();
}

// Drops the records without deleting their GL objects, unlike Shader_Free_All, and forgets what
// was bound. Indices handed out earlier no longer refer to anything.
void Shader_Reset() {
    Shaders.programs.clear();
    Shaders.bound = 0;
    Shaders.boundRecord = nullptr;
    Shaders.user = Shaders.pending = nullptr;
    Shaders.changePending = false;
    Shaders.enabledAttributes.clear();
    GR_GL_Reset_Default_Shaders();
}

// Forgets only the binding; the records and the user and pending choices stay.
void Shader_Start() {
    Shaders.bound = 0;
    Shaders.boundRecord = nullptr;
}
