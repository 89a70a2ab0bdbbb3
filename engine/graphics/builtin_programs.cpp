// The built-in programs that emulate the fixed-function pipeline: vertex
// colour times texture, per-vertex fog, alpha test and per-vertex lighting,
// their sources, their building at device start and the choice of one per
// draw with the uniforms it needs.
//
// Families (slot base, count): A 24-byte vertices (0, 4); B 36-byte vertices
// unlit (4, 4); C 36-byte vertices lit (8, 16); D 16-byte vertices (24, 4).
// Within a family bit 0 of the slot is fog, bit 1 alpha test; in C bits 2..3
// the light-count variant (MAX_VS_LIGHTS = 1 << v).
#include <algorithm>
#include <cmath>

#include "engine/graphics/alpha_test_draw.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_format.h"
#include "engine/runtime/console.h"
#include "platform/video/gl_dispatch.h"

namespace {

// Assembles GLSL sources from shared headers and short bodies, compiles them into the program
// slots of Shaders, and picks one program for each draw. Building fills a slot by family base plus
// feature bits, and selection computes the same index from the vertex format and render state, so
// both sides must agree on the bit layout. A game shader in Shaders.user takes precedence over the
// built-in slots but gets its uniforms through the same path. Selection binds the program, uploads
// matrices, fog, alpha-test and light uniforms, then enables vertex attributes and records them in
// Shaders. GR_GL_Disable_Attributes undoes that record and has to run before the next selection,
// which empties it.
constexpr int32_t kFamilyA = 0, kFamilyB = 4, kFamilyC = 8, kFamilyD = 24;

// The fog factor is 0 at the start depth and 1 at the end depth of view space and is clamped only
// in the fragment program. The world normal is negated because light directions run from the light
// towards the surface, so a surface facing the light gives a positive dot product. A point light
// has full strength inside its range and none outside. Ambient is added after the multiplication
// by vertex colour, the sum is capped at 1, and alpha is put back from the vertex. The fallback of
// 8 lights lets the lighting code compile in unlit programs too.
const char kVertexHeader[] = R"(#define MATRIX_VIEW 0
#define MATRIX_PROJECTION 1
#define MATRIX_WORLD 2
#define MATRIX_WORLD_VIEW 3
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5
uniform mat4 vt_Matrices[MATRICES_MAX];
uniform bool vt_LightingEnabled;
uniform bool vt_VS_FogEnabled;
uniform float vt_FogStart;
uniform float vt_RcpFogRange;
#ifndef MAX_VS_LIGHTS
#define MAX_VS_LIGHTS 8
#endif
#define MIRROR_WIN32_LIGHTING_EQUATION
struct LightEnv {
    vec4 ambientcol;
    vec4 m_dirLights_dir[MAX_VS_LIGHTS];
    vec4 m_dirLights_diffusecol[MAX_VS_LIGHTS];
    vec4 m_pointLights_posrange[MAX_VS_LIGHTS];
    vec4 m_pointLights_diffusecol[MAX_VS_LIGHTS];
};
uniform LightEnv u_LightEnv;
float CalcFogFactor(vec4 pos) {
#ifdef USE_FOG
    vec4 viewpos = vt_Matrices[MATRIX_WORLD_VIEW] * pos;
    return (viewpos.z - vt_FogStart) * vt_RcpFogRange;
#else
    return 0.0;
#endif
}
vec4 DoDirLight(vec3 n, vec4 dir, vec4 col) {
    return max(0.0, dot(n, dir.xyz)) * col;
}
vec4 DoPointLight(vec3 p, vec3 n, vec4 posrange, vec4 col) {
    vec3 d = p - posrange.xyz;
    float len = length(d);
    d /= len;
#ifdef MIRROR_WIN32_LIGHTING_EQUATION
    float att = len < posrange.w ? 1.0 : 0.0;
#else
    float att = clamp(1.0 - len / posrange.w, 0.0, 1.0);
#endif
    return max(0.0, dot(n, d)) * att * col;
}
vec4 DoLighting(vec4 vertexcolour, vec4 pos, vec3 normal) {
    vec3 ws_normal = -normalize((vt_Matrices[MATRIX_WORLD] * vec4(normal, 0.0)).xyz);
    vec3 ws_pos = (vt_Matrices[MATRIX_WORLD] * pos).xyz;
    vec4 total = vec4(0.0);
    for (int i = 0; i < MAX_VS_LIGHTS; ++i)
        total += DoDirLight(ws_normal, u_LightEnv.m_dirLights_dir[i], u_LightEnv.m_dirLights_diffusecol[i]);
    for (int i = 0; i < MAX_VS_LIGHTS; ++i)
        total += DoPointLight(ws_pos, ws_normal, u_LightEnv.m_pointLights_posrange[i], u_LightEnv.m_pointLights_diffusecol[i]);
    vec4 lit = min(total * vertexcolour + u_LightEnv.ambientcol, vec4(1.0));
    lit.a = vertexcolour.a;
    return lit;
}
)";

// The varyings here must match those of kFragmentTextured, with which this body is linked.
const char kVertexTextured[] = R"(attribute vec3 in_Position;
attribute vec2 in_TextureCoord;
attribute LOWPREC vec4 in_Colour;
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;
void main() {
    vec4 objectspacepos = vec4(in_Position, 1.0);
    v_fFog = CalcFogFactor(objectspacepos);
    gl_Position = vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * objectspacepos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
    v_vTexcoord = in_TextureCoord;
}
)";

// Lighting is worked out per vertex and only its result is interpolated, so the fragment program
// is the same one that unlit textured draws use.
const char kVertexLit[] = R"(attribute vec3 in_Position;
attribute vec3 in_Normal;
attribute vec2 in_TextureCoord;
attribute LOWPREC vec4 in_Colour;
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;
void main() {
    vec4 objectspacepos = vec4(in_Position, 1.0);
    v_fFog = CalcFogFactor(objectspacepos);
    gl_Position = vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * objectspacepos;
    gl_PointSize = 1.0;
    v_vColour = DoLighting(in_Colour, objectspacepos, in_Normal);
    v_vTexcoord = in_TextureCoord;
}
)";

// Without v_vTexcoord this body pairs with kFragmentUntextured, which reads no texture coordinate.
const char kVertexUntextured[] = R"(attribute vec3 in_Position;
attribute LOWPREC vec4 in_Colour;
varying vec4 v_vColour;
varying float v_fFog;
void main() {
    vec4 objectspacepos = vec4(in_Position, 1.0);
    v_fFog = CalcFogFactor(objectspacepos);
    gl_Position = vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * objectspacepos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
}
)";

// A fragment whose alpha equals the reference is discarded; only a greater alpha passes. Fog mixes
// red, green and blue alone and hands the alpha through.
const char kFragmentHeader[] = R"(uniform sampler2D vt_BaseTexture;
uniform bool vt_PS_FogEnabled;
uniform LOWPREC vec4 vt_FogColour;
uniform bool vt_AlphaTestEnabled;
uniform LOWPREC float vt_AlphaRefValue;
void DoAlphaTest(vec4 colour) {
#ifdef USE_ALPHATEST
    if (colour.a <= vt_AlphaRefValue) discard;
#endif
}
vec4 DoFog(vec4 colour, float f) {
#ifdef USE_FOG
    return vec4(mix(colour.rgb, vt_FogColour.rgb, clamp(f, 0.0, 1.0)), colour.a);
#else
    return colour;
#endif
}
)";

// The alpha test sees the product of vertex colour and texel, not the texel's alpha alone.
const char kFragmentTextured[] = R"(varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;
void main() {
    vec4 combined = v_vColour * texture2D(vt_BaseTexture, v_vTexcoord);
    DoAlphaTest(combined);
    gl_FragColor = DoFog(combined, v_fFog);
}
)";

const char kFragmentUntextured[] = R"(varying vec4 v_vColour;
varying float v_fFog;
void main() {
    vec4 combined = v_vColour;
    DoAlphaTest(combined);
    gl_FragColor = DoFog(combined, v_fFog);
}
)";

// Lights in use -> variant, and entries uploaded per kind.
constexpr int32_t kVariant[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};
// Each entry equals 1 << kVariant at the same index, the array length compiled into the chosen
// program. Three lights give variant 2 and so 4 entries; fewer would leave entries the shader
// loops over unset.
constexpr int32_t kUploaded[9] = {1, 1, 2, 4, 4, 8, 8, 8, 8};
constexpr float kDirectionalRange = 1000000.0f;

// Only the family's first slot is tested, so a family is built or skipped as a whole. A failed
// program is logged, its negative result stays in the slot, and the remaining ones are still
// built.
void BuildFamily(int32_t base, int32_t count, bool lit, bool textured) {
    if (Shaders.builtin[base] != -1) return;
    for (int32_t i = 0; i < count; ++i) {
        const std::string vs = GR_GL_Build_Default_Shader_Source(i, lit, false, textured);
        const std::string fs = GR_GL_Build_Default_Shader_Source(i, lit, true, textured);
        std::string error;
        Shaders.builtin[base + i] = Shader_Create_Program(vs, fs, &error);
        if (Shaders.builtin[base + i] < 0)
            ReleaseConsole.Output("Built-in program %d failed: %s\n", base + i, error.c_str());
        else {
            ShaderProgram* p = Shader_Program(Shaders.builtin[base + i]);
            // Texel times colour, whose alpha lighting keeps and fog leaves be.
            p->alphaIsColourTimesTexel = textured;
            // Every family's vertex program places the position by the
            // world-view-projection alone.
            p->positionIsWorldViewProjection = true;
        }
    }
}

// The two kinds have separate arrays of equal length in the shader, so the larger count decides
// the variant, not the sum: 3 directional and 5 point lights give 5, which selects the 8-light
// program.
int32_t LightsInUse() {
    int32_t directional = 0, point = 0;
    for (const ShaderLight& l : Shaders.lights) {
        if (!l.enabled) continue;
        if (l.type == 0)
            ++directional;
        else
            ++point;
    }
    // The cap keeps the result a valid index into the nine-entry tables kVariant and kUploaded.
    return std::min(std::max(directional, point), 8);
}

// Packs the enabled lights of each kind to the front of its own array, in their order in
// Shaders.lights, and sends u entries per kind. u must not exceed 8, the size of the local arrays,
// and the program must already be bound because uniforms go to the current one.
void UploadLights(const ShaderProgram* p, int32_t u) {
    float dir[8][4], dirCol[8][4], pos[8][4], posCol[8][4];
    int32_t nd = 0, np = 0;
    for (const ShaderLight& l : Shaders.lights) {
        if (!l.enabled) continue;
        float(*v)[4] = l.type == 0 ? dir : pos;
        float(*c)[4] = l.type == 0 ? dirCol : posCol;
        int32_t& n = l.type == 0 ? nd : np;
        // Enabled lights beyond the first u of their kind are dropped.
        if (n >= u) continue;
        std::copy(l.vector, l.vector + 4, v[n]);
        // A directional light reaches everywhere: its entry carries the range
        // every directional light is defined with.
        if (l.type == 0) v[n][3] = kDirectionalRange;
        std::copy(l.colour, l.colour + 4, c[n]);
        ++n;
    }
    // Unused entries get a black colour so they add nothing to the sum. The shader loops over all
    // of them, and uniforms keep their values between draws, so a light from an earlier draw would
    // otherwise go on shining.
    for (; nd < u; ++nd) {
        const float pad[4] = {0, 1, 0, 1}, black[4] = {0, 0, 0, 0};
        std::copy(pad, pad + 4, dir[nd]);
        std::copy(black, black + 4, dirCol[nd]);
    }
    for (; np < u; ++np) {
        const float pad[4] = {0, 1, 0, 1}, black[4] = {0, 0, 0, 0};
        std::copy(pad, pad + 4, pos[np]);
        std::copy(black, black + 4, posCol[np]);
    }
    if (p->uAmbient >= 0) vtgl::Uniform4fv(p->uAmbient, 1, Shaders.ambient);
    if (p->uDirDir >= 0) vtgl::Uniform4fv(p->uDirDir, u, dir[0]);
    if (p->uDirColour >= 0) vtgl::Uniform4fv(p->uDirColour, u, dirCol[0]);
    if (p->uPointPosRange >= 0) vtgl::Uniform4fv(p->uPointPosRange, u, pos[0]);
    if (p->uPointColour >= 0) vtgl::Uniform4fv(p->uPointColour, u, posCol[0]);
}

void Bind(ShaderProgram* p) {
    if (Shaders.bound != p->program) {
        vtgl::UseProgram(p->program);
        Shaders.bound = p->program;
    }
    Shaders.boundRecord = p;
}

// A negative location means the program has no such attribute. Enabled locations are noted so that
// GR_GL_Disable_Attributes can switch off exactly these.
void Enable(GLint location) {
    if (location < 0) return;
    vtgl::EnableVertexAttribArray(static_cast<GLuint>(location));
    Shaders.enabledAttributes.push_back(static_cast<GLuint>(location));
}

}  // namespace

// Takes i as the index within a family, not the slot. A lit i of 13 (binary 1101) defines fog, no
// alpha test, and 1 << 3 = 8 lights.
std::string GR_GL_Build_Default_Shader_Source(int32_t i, bool lit, bool fragment, bool textured) {
    // The version directive has to come before everything else in GLSL. LOWPREC is defined as
    // nothing, so the declarations that carry it read as plain types.
    std::string s = "#version 120\n#define LOWPREC \n";
    if (i & 1) s += "#define USE_FOG\n";
    if (i & 2) s += "#define USE_ALPHATEST\n";
    if (lit) s += "#define MAX_VS_LIGHTS " + std::to_string(1 << ((i >> 2) & 3)) + "\n";
    if (fragment) {
        s += kFragmentHeader;
        s += textured ? kFragmentTextured : kFragmentUntextured;
    } else {
        // The header goes first because the bodies call its functions and use its uniforms. For
        // vertex sources lit outranks textured, so a lit program must be built with textured set
        // or its varyings would not match.
        s += kVertexHeader;
        s += lit ? kVertexLit : (textured ? kVertexTextured : kVertexUntextured);
    }
    return s;
}

// Families A and B get identical sources; they differ only in the vertex size they are drawn with,
// as the unlit program ignores the normal.
void GR_GL_Build_Default_Shaders() {
    BuildFamily(kFamilyA, 4, false, true);
    BuildFamily(kFamilyB, 4, false, true);
    BuildFamily(kFamilyC, 16, true, true);
    BuildFamily(kFamilyD, 4, false, false);
}

// Marks the slots as unbuilt so that the next GR_GL_Build_Default_Shaders fills them again. It
// deletes no GL program.
void GR_GL_Reset_Default_Shaders() {
    for (int32_t& s : Shaders.builtin) s = -1;
}

// Works on the record left by Bind, so binding comes first. Matrices are stored per program in GL,
// which is why each selection sends them again.
void GR_GL_Upload_Matrices() {
    const ShaderProgram* p = Shaders.boundRecord;
    if (!p || p->uMatrices < 0 || !p->matricesAreMatrices) return;
    vtgl::UniformMatrix4fv(p->uMatrices, kMatrixSlots, GL_FALSE, &MatrixState.slots[0][0]);
}

// Returns the bound program, or null when no built-in family fits or the slot has no program; in
// that case nothing has been bound and no attribute enabled. Untextured draws pass 255 as the
// texel floor, since no texel lowers their alpha. Where the test would keep every fragment, a
// program without discard is chosen.
const ShaderProgram* GR_GL_Select_Program(uint32_t format, uint8_t colourAlphaFloor,
                                          uint8_t texelAlphaFloor) {
    Shaders.enabledAttributes.clear();
    // Bits of the vertex contents: 1 position, 2 colour, 4 texture coordinate, 8 normal. Built-in
    // families need an exact match, so position, colour and normal together (11) find none.
    uint32_t flags;
    const ZKVertexFormat* vf = nullptr;
    if (format == 16)
        flags = 3;
    else if (format == 24)
        flags = 7;
    else if (!(format & kVertexFormatIdBit))
        flags = 15;
    else {
        // An unknown format id leaves flags at 0, which yields no built-in program and, under a
        // game shader, enables no attributes.
        vf = VertexFormat_Find(format);
        flags = 0;
        if (vf) {
            for (const VertexElement& e : vf->elements) {
                if (e.usage == kUsagePosition) flags |= 1;
                if (e.usage == kUsageColour) flags |= 2;
                if (e.usage == kUsageTexcoord) flags |= 4;
                if (e.usage == kUsageNormal) flags |= 8;
            }
        }
    }
    const CGLRenderState& rs = GLRenderState;
    ShaderProgram* p = Shaders.user;
    int32_t lights = 0;
    bool litProgram = false;
    // A game shader applies the alpha test itself, from the uniforms below.
    const bool alphaTest =
        rs.alphaTest && (p || !GR_Alpha_Test_Keeps_Every_Fragment(
                                  rs.alphaRef, colourAlphaFloor,
                                  (flags & 4) ? texelAlphaFloor : uint8_t{255}));
    if (!p) {
        const int32_t idx = (rs.fog ? 1 : 0) | (alphaTest ? 2 : 0);
        int32_t slot = -1;
        if (flags == 15) {
            if (rs.lighting) {
                lights = LightsInUse();
                // The shift binds tighter than the or. With 3 lights, fog on and no alpha test,
                // idx is 1 and kVariant[3] is 2, so the slot is 8 + (1 | 8) = 17.
                slot = kFamilyC + (idx | kVariant[lights] << 2);
                litProgram = true;
            } else {
                slot = kFamilyB + idx;
            }
        } else if (flags == 7) {
            slot = kFamilyA + idx;
        } else if (flags == 3) {
            slot = kFamilyD + idx;
        }
        if (slot < 0) return nullptr;
        p = Shader_Program(Shaders.builtin[slot]);
        if (!p) return nullptr;
        Bind(p);
        GR_GL_Upload_Matrices();
    } else {
        Bind(p);
        GR_GL_Upload_Matrices();
    }
    if (rs.fog) {
        if (p->uVSFogEnabled >= 0) vtgl::Uniform1i(p->uVSFogEnabled, 1);
        if (p->uPSFogEnabled >= 0) vtgl::Uniform1i(p->uPSFogEnabled, 1);
        if (p->uFogStart >= 0) vtgl::Uniform1f(p->uFogStart, rs.fogStart);
        // Start 100 and end 300 give 1/200, so depth 200 is half fogged. An empty or reversed
        // range uses 1 and so avoids dividing by zero.
        const float range = rs.fogEnd - rs.fogStart;
        if (p->uRcpFogRange >= 0) vtgl::Uniform1f(p->uRcpFogRange, range > 0 ? 1.0f / range : 1.0f);
        if (p->uFogColour >= 0)
            vtgl::Uniform4f(p->uFogColour, rs.fogColour[0], rs.fogColour[1], rs.fogColour[2], 1.0f);
    }
    if (alphaTest) {
        if (p->uAlphaTestEnabled >= 0) vtgl::Uniform1i(p->uAlphaTestEnabled, 1);
        if (p->uAlphaRefValue >= 0)
            vtgl::Uniform1f(p->uAlphaRefValue, static_cast<float>(rs.alphaRef) / 255.0f);
    }
    // Uses the same light count that chose the slot, so the entries sent fill the program's arrays
    // exactly.
    if (litProgram) UploadLights(p, kUploaded[lights]);
    // For a format with its own element list, attributes are matched by usage and usage index.
    // Program inputs the format lacks stay disabled.
    if (vf && !p->attributes.empty()) {
        for (const ShaderAttribute& a : p->attributes) {
            for (const VertexElement& e : vf->elements) {
                if (e.usage == a.usage && e.usageIndex == a.usageIndex) {
                    Enable(a.location);
                    // Stopping at the first match keeps a location from being enabled and recorded
                    // twice.
                    break;
                }
            }
        }
    } else {
        // A format may offer more than the program takes, such as a normal in an unlit draw;
        // Enable passes over negative locations.
        if (flags & 1) Enable(p->aPosition);
        if (flags & 8) Enable(p->aNormal);
        if (flags & 2) Enable(p->aColour);
        if (flags & 4) Enable(p->aTexcoord);
    }
    return p;
}

// Emptying the list makes a second call harmless.
void GR_GL_Disable_Attributes() {
    for (GLuint a : Shaders.enabledAttributes) vtgl::DisableVertexAttribArray(a);
    Shaders.enabledAttributes.clear();
}
