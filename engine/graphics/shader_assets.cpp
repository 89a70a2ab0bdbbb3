// Sections: [chunk] [selection] [uniforms] [lookups]
#include "engine/graphics/shader_assets.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/batch.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/shader.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/runtime_error.h"
#include "platform/video/gl_dispatch.h"

// Keeps the table of game shaders, fills it from a data chunk and compiles each asset as it is
// added, so that selecting one only switches programs. A selection stores the wanted index as
// requested, flushes the batch, copies it to applied, and sends matrices and lights to that
// asset's program. Uniform uploads follow applied too: asset, then program record in the shared
// Shaders table, then a bind if another program is bound, then a write through the uniform's
// location. Assets hold program indices, not pointers, so a failed or released program reads as
// null and nothing is sent to it.
CShaderAssets ShaderAssets;

namespace {

// Gives a table index, not a GL location: a relink rebuilds the table with fresh locations, while
// the index stays good as long as the driver reports the uniforms in the same order.
int32_t UniformIndex(const ShaderProgram& p, const char* name) {
    for (size_t i = 0; i < p.uniforms.size(); ++i)
        if (p.uniforms[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

bool Shader_Load(ShaderAsset& a) {
    std::string error;
    a.program = -1;
    a.compiled = false;
    // With either source empty nothing is compiled and error stays empty; ShaderAsset_Add tells
    // this case by the empty text and supplies a general message.
    if (!a.vertex.empty() && !a.fragment.empty())
        a.program = Shader_Create_Program(a.vertex, a.fragment, &error, &a.attributes);
    // An index of -1 lies outside the program table and gives null, so this one test covers both
    // missing sources and a failed compile or link.
    const ShaderProgram* p = Shader_Program(a.program);
    if (!p) {
        a.program = -1;
        a.error = error;
        return false;
    }
    a.compiled = true;
    a.error.clear();
    for (const ShaderSampler& s : p->samplers)
        if (s.name == "vt_BaseTexture") a.baseStage = s.stage;
    // Each of these is -1 when the linked program has no such uniform, and SendFrameState then
    // skips it.
    a.uMatrices = UniformIndex(*p, "vt_Matrices");
    a.uLightsDirection = UniformIndex(*p, "vt_Lights_Direction");
    a.uLightsPosRange = UniformIndex(*p, "vt_Lights_PosRange");
    a.uLightsColour = UniformIndex(*p, "vt_Lights_Colour");
    a.uAmbient = UniformIndex(*p, "vt_AmbientColour");
    a.uLightingEnabled = UniformIndex(*p, "vt_LightingEnabled");
    return true;
}

// Uploads go to the program of the asset in force, bound here so that they
// land on it whatever the last draw used.
ShaderProgram* AppliedProgram() {
    const ShaderAsset* a = ShaderAsset_Get(ShaderAssets.applied);
    ShaderProgram* p = a ? Shader_Program(a->program) : nullptr;
    // bound and boundRecord must change together with the GL call: this test relies on the first
    // to skip a needless bind, and ShaderAssets_Resend_Applied relies on the second.
    if (p && Shaders.bound != p->program) {
        vtgl::UseProgram(p->program);
        Shaders.bound = p->program;
        Shaders.boundRecord = p;
    }
    return p;
}

// Besides the lookup this binds the applied program, which the callers need because glUniform
// calls write to the current program. With no usable program every handle is refused with the
// message.
const ShaderUniform* AppliedUniform(int32_t handle) {
    const ShaderProgram* p = AppliedProgram();
    if (!p || handle < 0 || static_cast<size_t>(handle) >= p->uniforms.size()) {
        ReleaseConsole.Output("Shader uniform %d does not exist in the shader in use\n", handle);
        return nullptr;
    }
    return &p->uniforms[static_cast<size_t>(handle)];
}

// GL refuses fewer values than a uniform has components: say so instead.
bool EnoughValues(const ShaderUniform& u, int32_t count) {
    if (count <= 0) return false;
    if (count >= u.components) return true;
    ReleaseConsole.Output("Shader uniform %s takes %d values, %d given\n", u.name.c_str(),
                          u.components, count);
    return false;
}

// count is in vec4 elements, not floats: the eight lights pass 8 and supply 32 floats.
void SendVec4s(const ShaderProgram& p, int32_t index, int32_t count, const float* values) {
    if (index < 0) return;
    vtgl::Uniform4fv(p.uniforms[static_cast<size_t>(index)].location, count, values);
}

// Matrices, then the user-shader light set: eight slots each, a light's
// colour scaled by whether it is on.
void SendFrameState(const ShaderAsset& a, const ShaderProgram& p) {
    if (a.uMatrices >= 0)
        vtgl::UniformMatrix4fv(p.uniforms[static_cast<size_t>(a.uMatrices)].location, kMatrixSlots,
                               GL_FALSE, &MatrixState.slots[0][0]);
    // Each light fills only one of direction and position, and the zeros here stand for the other.
    // If light 2 is a point light, position[2] takes its vector and direction[2] stays 0, 0, 0, 0.
    float direction[8][4] = {}, position[8][4] = {}, colour[8][4] = {};
    for (int32_t i = 0; i < 8; ++i) {
        const ShaderLight& l = Shaders.lights[i];
        std::copy(l.vector, l.vector + 4, l.type == 0 ? direction[i] : position[i]);
        for (int32_t c = 0; c < 4; ++c) colour[i][c] = l.enabled ? l.colour[c] : 0.0f;
    }
    SendVec4s(p, a.uAmbient, 1, Shaders.ambient);
    SendVec4s(p, a.uLightsDirection, 8, direction[0]);
    SendVec4s(p, a.uLightsColour, 8, colour[0]);
    SendVec4s(p, a.uLightsPosRange, 8, position[0]);
    if (a.uLightingEnabled >= 0)
        vtgl::Uniform1i(p.uniforms[static_cast<size_t>(a.uLightingEnabled)].location,
                        GLRenderState.lighting ? 1 : 0);
}

}  // namespace

// [chunk] ---------------------------------------------------------------------

// Entry words: 0 name; 1 type (bit 31: extended); 2-9 four source pairs, the
// third (4, 5) the GLSL one; 10 attribute count a; 11.. a name offsets. The
// extended words after them are for other targets and are not read.
bool Shader_Load_Chunk(CDataView& v) {
    // Drawing goes back to the built-in programs before the old assets go.
    Shader_Set_Pending(nullptr);
    // The same stage Shader_Apply_Requested sets when no asset is selected; freeing the assets
    // resets requested and applied to -1 but does not touch the batch.
    Batch.stage = 0;
    ShaderAssets_Free();
    const size_t base = v.ChunkBegin();
    const uint32_t count = v.ListCount(base, 4, "shader count");
    if (v.Failed()) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // The offsets follow the count word, so entry 2 is read at base + 12. The 44 bytes are
        // words 0 to 10; the attribute names come after them and are checked separately once their
        // number is known.
        const uint32_t entry =
            v.RecordAt(v.U32(base + 4 + 4 * size_t{i}, "shader entry"), 44, "shader entry");
        if (v.Failed()) return false;
        // A zero offset adds no asset and takes no id: offsets A, 0, B give B the id 1, not 2.
        if (entry == 0) continue;
        const char* name = v.String(v.U32(entry, "shader name"), "shader name");
        const uint32_t type = v.U32(entry + 4, "shader type") & 0x7FFFFFFFu;
        // Words 4 and 5 of the entry, hence bytes 16 and 20.
        const char* vertex = v.String(v.U32(entry + 16, "shader source"), "shader source");
        const char* fragment = v.String(v.U32(entry + 20, "shader source"), "shader source");
        const uint32_t attributes = v.U32(entry + 40, "shader attribute count");
        // The whole block of name offsets is checked before the loop, so an oversized count ends
        // the load before any name is collected.
        if (!v.Bytes(entry + 44, 4 * size_t{attributes}, "shader attribute names")) return false;
        std::vector<std::string> names;
        for (uint32_t k = 0; k < attributes && !v.Failed(); ++k) {
            const char* n =
                v.String(v.U32(entry + 44 + 4 * size_t{k}, "shader attribute"), "shader attribute");
            // A null name still takes its place as an empty string, because attribute names are
            // matched to vertex usages by their order.
            names.emplace_back(n ? n : "");
        }
        // Assets added from earlier entries stay in the table when a later entry fails.
        if (v.Failed()) return false;
        ShaderAsset_Add(name ? name : "", type, vertex ? vertex : "", fragment ? fragment : "",
                        std::move(names));
    }
    return true;
}

int32_t ShaderAsset_Add(std::string name, uint32_t type, std::string vertex, std::string fragment,
                        std::vector<std::string> attributes) {
    CShaderAssets& s = ShaderAssets;
    ShaderAsset a;
    // The id is the position the asset is about to take. Shader_Find returns it as an index, so
    // assets must only be appended, never reordered or removed singly.
    a.id = static_cast<int32_t>(s.assets.size());
    a.name = std::move(name);
    a.type = type;
    a.vertex = std::move(vertex);
    a.fragment = std::move(fragment);
    a.attributes = std::move(attributes);
    if (!Shader_Load(a) && a.error.empty()) {
        ReleaseConsole.Output(
            "Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
            a.name.c_str());
        a.error = "Invalid shader";
    }
    // A failed asset is stored as well, so its id is valid and later assets keep their numbers.
    s.assets.push_back(std::move(a));
    return static_cast<int32_t>(s.assets.size() - 1);
}

// The first asset with exactly this name wins when several share it.
int32_t Shader_Find(const char* name) {
    if (!name) return -1;
    for (const ShaderAsset& a : ShaderAssets.assets)
        if (a.name == name) return a.id;
    return -1;
}

bool ShaderAsset_Exists(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < ShaderAssets.assets.size();
}

// The pointer goes into the vector, so it must not be kept across ShaderAsset_Add or
// ShaderAssets_Free.
const ShaderAsset* ShaderAsset_Get(int32_t index) {
    return ShaderAsset_Exists(index) ? &ShaderAssets.assets[static_cast<size_t>(index)] : nullptr;
}

void ShaderAssets_Free() {
    ShaderAssets = CShaderAssets{};
}

// The uniform indices may stay, since with program at -1 no path gets as far as using them.
// applied stays too, so the same asset remains selected without a program.
void ShaderAssets_Forget_Programs() {
    for (ShaderAsset& a : ShaderAssets.assets) {
        a.program = -1;
        a.baseStage = -1;
    }
}

void ShaderAssets_Resend_Applied() {
    const ShaderAsset* a = ShaderAsset_Get(ShaderAssets.applied);
    const ShaderProgram* p = a ? Shader_Program(a->program) : nullptr;
    // Nothing is bound here: uniforms would land on whatever program is current, so the send
    // happens only if the applied one already is.
    if (!p || Shaders.boundRecord != p) return;
    SendFrameState(*a, *p);
}

// [selection] -----------------------------------------------------------------

void shader_set_direct(int32_t index) {
    CShaderAssets& s = ShaderAssets;
    if (index != -1 && !ShaderAsset_Exists(index)) {
        RuntimeError("Illegal shader handle");
        return;
    }
    // With 2 applied, asking for 3 sets requested to 3 and marks the change, and the call below
    // makes 3 applied. Asking for 3 again finds nothing pending and returns without a flush.
    // Asking for the applied index while another is pending just cancels the change.
    if (index != s.requested) {
        s.requested = index;
        s.changePending = index != s.applied;
        if (!s.changePending) return;
    } else if (!s.changePending) {
        return;
    }
    Shader_Apply_Requested();
}

void shader_reset_direct() {
    GR_Batch_Flush();
    shader_set_direct(-1);
}

void Shader_Apply_Requested() {
    CShaderAssets& s = ShaderAssets;
    // Must come before anything changes, so that vertices already queued are drawn with the old
    // shader and stage.
    GR_Batch_Flush();
    s.changePending = false;
    s.applied = s.requested;
    const ShaderAsset* a = ShaderAsset_Get(s.applied);
    ShaderProgram* p = a ? Shader_Program(a->program) : nullptr;
    Shader_Set_Pending(p);
    if (!a) {
        Batch.stage = 0;
        return;
    }
    // Without a base-texture sampler the stage is -1, which binds nothing.
    Batch.stage = a->baseStage;
    if (!p) return;
    // Called for its bind, which SendFrameState needs; it looks up applied, so that must be set by
    // now.
    AppliedProgram();
    SendFrameState(*a, *p);
}

// [uniforms] ------------------------------------------------------------------

void Shader_Set_Uniform_I(int32_t handle, int32_t count, const int32_t* values) {
    // Queued vertices belong to the old value and are drawn before it changes.
    GR_Batch_Flush();
    const ShaderUniform* u = AppliedUniform(handle);
    if (!u || !EnoughValues(*u, count)) return;
    // Surplus values are dropped: 6 values for a vec3 send 3, while 2 were refused above. n is at
    // least 1 and at most 4, which keeps n - 1 inside the send table.
    const int32_t n = std::min({count, u->components, 4});
    int32_t v[4] = {};
    std::copy(values, values + n, v);
    using Fn = void (*)(GLint, GLsizei, const GLint*);
    const Fn send[4] = {vtgl::Uniform1iv, vtgl::Uniform2iv, vtgl::Uniform3iv, vtgl::Uniform4iv};
    send[n - 1](u->location, 1, v);
}

void Shader_Set_Uniform_F(int32_t handle, int32_t count, const float* values) {
    const ShaderUniform* u = AppliedUniform(handle);
    if (!u || !EnoughValues(*u, count)) return;
    const int32_t n = std::min({count, u->components, 4});
    float v[4] = {};
    std::copy(values, values + n, v);
    using Fn = void (*)(GLint, GLsizei, const GLfloat*);
    const Fn send[4] = {vtgl::Uniform1fv, vtgl::Uniform2fv, vtgl::Uniform3fv, vtgl::Uniform4fv};
    send[n - 1](u->location, 1, v);
}

namespace {

// Matrix uniforms take whole matrices of columns x components floats.
void SendMatrices(const ShaderUniform& u, int32_t count, const float* values) {
    // Only whole matrices go: 35 floats for a mat4 give 35 / 16 = 2, and the last 3 are ignored.
    const int32_t matrices = count / (u.columns * u.components);
    if (matrices == 0) return;
    using Fn = void (*)(GLint, GLsizei, GLboolean, const GLfloat*);
    const Fn send[3] = {vtgl::UniformMatrix2fv, vtgl::UniformMatrix3fv, vtgl::UniformMatrix4fv};
    send[u.columns - 2](u.location, matrices, GL_FALSE, values);
}

}  // namespace

void Shader_Set_Uniform_I_Array(int32_t handle, int32_t count, const int32_t* values) {
    GR_Batch_Flush();
    const ShaderUniform* u = AppliedUniform(handle);
    if (!u || count <= 0) return;
    if (u->columns > 1) {
        // GL takes matrix uniforms only as floats, so the integers are converted first.
        std::vector<float> f(values, values + count);
        SendMatrices(*u, count, f.data());
        return;
    }
    const int32_t n = std::clamp(u->components, 1, 4);
    // Less than one full element sends nothing. Seven values for a vec3 array give 7 / 3 = 2
    // elements, and the seventh is ignored.
    if (count / n == 0) return;
    using Fn = void (*)(GLint, GLsizei, const GLint*);
    const Fn send[4] = {vtgl::Uniform1iv, vtgl::Uniform2iv, vtgl::Uniform3iv, vtgl::Uniform4iv};
    send[n - 1](u->location, count / n, values);
}

void Shader_Set_Uniform_F_Array(int32_t handle, int32_t count, const float* values) {
    const ShaderUniform* u = AppliedUniform(handle);
    if (!u || count <= 0) return;
    if (u->columns > 1) {
        SendMatrices(*u, count, values);
        return;
    }
    const int32_t n = std::clamp(u->components, 1, 4);
    if (count / n == 0) return;
    using Fn = void (*)(GLint, GLsizei, const GLfloat*);
    const Fn send[4] = {vtgl::Uniform1fv, vtgl::Uniform2fv, vtgl::Uniform3fv, vtgl::Uniform4fv};
    send[n - 1](u->location, count / n, values);
}

void Shader_Set_Uniform_Matrix(int32_t handle, int32_t matrices, const float* values) {
    GR_Batch_Flush();
    const ShaderUniform* u = AppliedUniform(handle);
    // values must hold 16 floats for each matrix.
    if (!u || matrices <= 0 || u->components != 4) return;
    vtgl::UniformMatrix4fv(u->location, matrices, GL_FALSE, values);
}

// [lookups] -------------------------------------------------------------------

int32_t Shader_Get_Uniform(int32_t asset, const char* name) {
    const ShaderAsset* a = ShaderAsset_Get(asset);
    const ShaderProgram* p = a ? Shader_Program(a->program) : nullptr;
    if (!p || !name || p->uniforms.empty()) return -1;
    // Asking GL rather than comparing names lets an array be found both as "a" and as "a[0]". The
    // location is then turned into the table index that the upload functions expect; one that no
    // entry holds, such as a sampler's, gives -1.
    const GLint location = vtgl::GetUniformLocation(p->program, name);
    if (location < 0) return -1;
    for (size_t i = 0; i < p->uniforms.size(); ++i)
        if (p->uniforms[i].location == location) return static_cast<int32_t>(i);
    return -1;
}

int32_t Shader_Get_Sampler_Index(int32_t asset, const char* name) {
    const ShaderAsset* a = ShaderAsset_Get(asset);
    const ShaderProgram* p = a ? Shader_Program(a->program) : nullptr;
    if (!p || !name) return -1;
    // The result is the texture stage the sampler reads, not its place in the table or its GL
    // location.
    for (const ShaderSampler& s : p->samplers)
        if (s.name == name) return s.stage;
    return -1;
}
