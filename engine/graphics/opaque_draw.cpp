/*
 * Decides whether a draw can write only opaque colour, through separate tests of the shader
 * sources, the vertex bytes, the texel bytes and the current GL blend state. The shader test
 * compares stripped text with a few exact spellings and does no parsing, so an equivalent program
 * written another way is refused. Each function answers false when it cannot prove its point, so
 * false means "not shown to be opaque" rather than "transparent". Nothing is kept between calls.
 */
#include "engine/graphics/opaque_draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/graphics/shader_text.h"
#include "engine/graphics/vertex_format.h"
#include "platform/video/gl_dispatch.h"

namespace {

// Statements of the joined text, each with its ';' (the last piece without).
std::vector<std::string> Statements(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at = text.find(';'); at != std::string::npos; at = text.find(';', from)) {
        out.push_back(text.substr(from, at + 1 - from));
        from = at + 1;
    }
    if (from < text.size()) out.push_back(text.substr(from));
    return out;
}

// A matching program splits at its semicolons into exactly five pieces: three declarations, main
// with its one assignment, and the closing brace. A precision statement or a further declaration
// makes a sixth piece and is refused.
bool FragmentIsProduct(const std::string& fragment) {
    std::string body;
    for (const std::string& l : Shader_Text_Lines(fragment)) {
        if (l.rfind("#version", 0) == 0) continue;
        if (l[0] == '#') return false;  // a macro may rename anything
        body += l;
    }
    std::vector<std::string> parts = Statements(body);
    // The three declarations in any order, then main and nothing after it.
    if (parts.size() != 5 || parts[4] != "}") return false;
    const std::string main = parts[3];
    if (main != "voidmain(){gl_FragColor=v_vColour*texture2D(vt_BaseTexture,v_vTexcoord);" &&
        main != "voidmain(){gl_FragColor=texture2D(vt_BaseTexture,v_vTexcoord)*v_vColour;")
        return false;
    parts.resize(3);
    // Sorting puts uniform before varying and vec2 before vec4, so one comparison serves for every
    // order of declaration.
    std::sort(parts.begin(), parts.end());
    return parts[0] == "uniformsampler2Dvt_BaseTexture;" && parts[1] == "varyingvec2v_vTexcoord;" &&
           parts[2] == "varyingvec4v_vColour;";
}

// The semicolon or brace in front of the searched write makes it a statement of its own: after
// "if(x)" the character before it is a bracket, so a conditional write is not counted.
bool VertexPassesColour(const std::string& vertex) {
    std::string body;
    for (const std::string& l : Shader_Text_Lines(vertex)) {
        // Directives are left out of the joined body, so one that names either variable has to be
        // refused here.
        if (l[0] == '#' &&
            (l.find("in_Colour") != std::string::npos || l.find("v_vColour") != std::string::npos))
            return false;
        if (l[0] != '#') body += l;
    }
    // Declared once, written once from the attribute, named nowhere else (so
    // neither passed out to a function nor changed through a swizzle), in
    // main's one block with no return that could end it first: the write is
    // made whatever the vertex.
    return Shader_Text_Count(body, "{") == 1 && Shader_Text_Count(body, "return") == 0 &&
           Shader_Text_Count(body, "v_vColour") == 2 &&
           Shader_Text_Count(body, "varyingvec4v_vColour;") == 1 &&
           Shader_Text_Count(body, ";v_vColour=in_Colour;") +
                   Shader_Text_Count(body, "{v_vColour=in_Colour;") ==
               1 &&
           Shader_Text_Count(body, "in_Colour") == 2 &&
           Shader_Text_Count(body, "attributevec4in_Colour;") == 1;
}

}  // namespace

bool Shader_Alpha_Is_Colour_Times_Texel(const std::string& vertex, const std::string& fragment) {
    return FragmentIsProduct(fragment) && VertexPassesColour(vertex);
}

bool GR_Vertex_Colours_Opaque(const uint8_t* data, int64_t bytes, int32_t count,
                              const ZKVertexFormat& format) {
    // The product is taken in 64 bits so that it cannot overflow: 3 vertices of stride 24 need 72
    // bytes.
    if (!data || count <= 0 || format.stride <= 0 ||
        static_cast<int64_t>(count) * format.stride > bytes)
        return false;
    // Every colour element: a game shader reads the first, the built-in
    // programs the last of the format.
    bool any = false;
    for (const VertexElement& colour : format.elements) {
        if (colour.usage != kUsageColour) continue;
        const bool bytesColour =
            colour.glType == GL_UNSIGNED_BYTE && colour.components == 4 && colour.normalised;
        const bool floatColour = colour.glType == GL_FLOAT && colour.components == 4;
        if (!bytesColour && !floatColour) return false;
        for (int32_t v = 0; v < count; ++v) {
            const uint8_t* at = data + static_cast<int64_t>(v) * format.stride + colour.offset;
            if (bytesColour) {
                if (at[3] != 0xFF) return false;
            } else {
                // Alpha is the fourth float, 12 bytes in, and is copied out because the data may
                // not be aligned for a float. NaN fails the comparison too.
                float a = 0;
                std::memcpy(&a, at + 12, 4);
                if (a != 1.0f) return false;
            }
        }
        any = true;
    }
    return any;
}

bool GR_Texels_Opaque(const uint8_t* rgba, int32_t width, int32_t height) {
    if (!rgba || width <= 0 || height <= 0) return false;
    // Widened before the multiplication, which could overflow in 32 bits. Alpha is the last byte
    // of each texel: bytes 3, 7, 11 and so on.
    const size_t n = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < n; ++i)
        if (rgba[i * 4 + 3] != 0xFF) return false;
    return true;
}

// The state is read at each call, so the answer holds only until the blend settings next change.
bool GR_GL_Blend_Is_Source_Over() {
    if (!vtgl::IsEnabled(GL_BLEND)) return false;
    GLint srcRgb = 0, srcAlpha = 0, dstRgb = 0, dstAlpha = 0, eqRgb = 0, eqAlpha = 0;
    vtgl::GetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    vtgl::GetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    vtgl::GetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    vtgl::GetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    vtgl::GetIntegerv(GL_BLEND_EQUATION_RGB, &eqRgb);
    vtgl::GetIntegerv(GL_BLEND_EQUATION_ALPHA, &eqAlpha);
    const auto source = [](GLint f) { return f == GL_SRC_ALPHA || f == GL_ONE; };
    return source(srcRgb) && source(srcAlpha) && dstRgb == GL_ONE_MINUS_SRC_ALPHA &&
           dstAlpha == GL_ONE_MINUS_SRC_ALPHA && eqRgb == GL_FUNC_ADD && eqAlpha == GL_FUNC_ADD;
}
