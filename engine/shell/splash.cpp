/*
 * Draws textured and flat-coloured quads straight through GL and turns picture files into textures
 * for them. Loading runs from file to memory block to decoded pixels to GL texture, each step
 * passing failure back as false with an empty texture record. Drawing runs through two small
 * programs kept in g_programs, which are built by the first draw that needs them. DrawTexture and
 * Shell_FillRect select a program and set its uniform, then DrawQuad sends the vertices. When the
 * GL context is lost, Splash_ResetPrograms must run before the next draw, because the cached names
 * belong to that context.
 */
#include "engine/shell/splash.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/display.h"
#include "engine/graphics/image_jpeg_gif.h"
#include "engine/runtime/memory_manager.h"
#include "engine/shell/png_file.h"
#include "engine/support/save_area.h"
#include "platform/video/gl_dispatch.h"

namespace {

// The splash program: position and texture coordinate per vertex, one
// sampler.
constexpr const char kSplashVertex[] =
    "#version 120\n"
    "attribute vec2 i_vPosition;\n"
    "attribute vec2 i_vTexcoord;\n"
    "varying vec2 o_vTexcoord;\n"
    "void main() {\n"
    "    gl_Position = vec4(i_vPosition, 0.0, 1.0);\n"
    "    o_vTexcoord = i_vTexcoord;\n"
    "}\n";
constexpr const char kSplashFragment[] =
    "#version 120\n"
    "varying vec2 o_vTexcoord;\n"
    "uniform sampler2D s_TexSampler;\n"
    "void main() {\n"
    "    gl_FragColor = texture2D( s_TexSampler, o_vTexcoord );\n"
    "}\n";
// The flat program: one colour for the whole primitive.
constexpr const char kFlatVertex[] =
    "#version 120\n"
    "attribute vec2 i_vPosition;\n"
    "void main() {\n"
    "    gl_Position = vec4(i_vPosition, 0.0, 1.0);\n"
    "}\n";
constexpr const char kFlatFragment[] =
    "#version 120\n"
    "uniform vec4 u_vColour;\n"
    "void main() {\n"
    "    gl_FragColor = u_vColour;\n"
    "}\n";

// GL names and locations of one program. A name of 0 means not built yet, and a location of -1
// means the program has no such input; DrawQuad relies on that to leave out texture coordinates
// for the flat program.
struct ShellProgram {
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    GLuint program = 0;
    GLint linked = 0;
    GLint position = -1;
    GLint texcoord = -1;
    GLint uniform = -1;  // the sampler, or the colour
};

// The shell's programs, built on first use.
struct CShellPrograms {
    ShellProgram splash;
    ShellProgram flat;
};
CShellPrograms g_programs;

// Gives a compiled shader, or 0 on failure. A shader that fails to compile is deleted here, so the
// retry on the next draw leaks nothing.
GLuint Compile(GLenum kind, const char* source) {
    const GLuint shader = vtgl::CreateShader(kind);
    if (shader == 0) return 0;
    vtgl::ShaderSource(shader, 1, &source, nullptr);
    vtgl::CompileShader(shader);
    GLint ok = 0;
    vtgl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        vtgl::DeleteShader(shader);
        return 0;
    }
    return shader;
}

// (Re)builds a program whose parts are missing; false when it cannot be used
// (it is tried again on the next draw).
bool Ready(ShellProgram* p, const char* vertex, const char* fragment, const char* uniform,
           bool textured) {
    // Only a linked program counts as ready. Otherwise the parts already built are kept and just
    // the missing ones are made, so a failed link does not compile the shaders again.
    if (p->vertexShader && p->fragmentShader && p->program && p->linked) return true;
    if (!p->vertexShader) p->vertexShader = Compile(GL_VERTEX_SHADER, vertex);
    if (!p->fragmentShader) p->fragmentShader = Compile(GL_FRAGMENT_SHADER, fragment);
    if (!p->vertexShader || !p->fragmentShader) return false;
    p->program = vtgl::CreateProgram();
    if (p->program == 0) return false;
    vtgl::AttachShader(p->program, p->vertexShader);
    vtgl::AttachShader(p->program, p->fragmentShader);
    vtgl::LinkProgram(p->program);
    vtgl::GetProgramiv(p->program, GL_LINK_STATUS, &p->linked);
    if (!p->linked) {
        vtgl::DeleteProgram(p->program);
        // The name must go back to 0 with the deletion, or the record would go on naming a deleted
        // program.
        p->program = 0;
        return false;
    }
    p->position = vtgl::GetAttribLocation(p->program, "i_vPosition");
    p->texcoord = textured ? vtgl::GetAttribLocation(p->program, "i_vTexcoord") : -1;
    p->uniform = vtgl::GetUniformLocation(p->program, uniform);
    return true;
}

// Four vertices {x, y, u, v} as a strip: top-left, top-right, bottom-left,
// bottom-right.
void DrawQuad(const ShellProgram& p, const SplashQuad& q) {
    // The picture's first row is uploaded at v = 0, so the top corners take v = 0 and the image
    // stands upright.
    const float vertices[16] = {q.left, q.top,    0.0f, 0.0f, q.right, q.top,    1.0f, 0.0f,
                                q.left, q.bottom, 0.0f, 1.0f, q.right, q.bottom, 1.0f, 1.0f};
    constexpr GLsizei kStride = 4 * sizeof(float);
    // With no buffer bound, the attribute pointers below are read as addresses in client memory.
    // They point into the local vertices array, so the draw has to happen before this function
    // returns.
    vtgl::BindBuffer(GL_ARRAY_BUFFER, 0);
    vtgl::Disable(GL_DEPTH_TEST);
    vtgl::Disable(GL_BLEND);
    vtgl::EnableVertexAttribArray(static_cast<GLuint>(p.position));
    vtgl::VertexAttribPointer(static_cast<GLuint>(p.position), 2, GL_FLOAT, GL_FALSE, kStride,
                              vertices);
    // Texture coordinates start two floats into each 16-byte vertex. The flat program has no such
    // attribute, so its u and v values are simply not read.
    if (p.texcoord >= 0) {
        vtgl::EnableVertexAttribArray(static_cast<GLuint>(p.texcoord));
        vtgl::VertexAttribPointer(static_cast<GLuint>(p.texcoord), 2, GL_FLOAT, GL_FALSE, kStride,
                                  vertices + 2);
    }
    vtgl::DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void DrawTexture(const _tTexture& texture, const SplashQuad& quad) {
    if (texture.tid == 0 || texture.width <= 0 || texture.height <= 0) return;
    ShellProgram& p = g_programs.splash;
    if (!Ready(&p, kSplashVertex, kSplashFragment, "s_TexSampler", true)) return;
    vtgl::UseProgram(p.program);
    vtgl::ActiveTexture(GL_TEXTURE0);
    vtgl::BindTexture(GL_TEXTURE_2D, texture.tid);
    // The sampler gets the number of the texture unit, not the texture's name: 0 matches the
    // GL_TEXTURE0 made active above.
    vtgl::Uniform1i(p.uniform, 0);
    DrawQuad(p, quad);
}

// A rectangle of view pixels in device coordinates.
SplashQuad PixelQuad(float x, float y, float width, float height) {
    int32_t w = 0, h = 0;
    GR_Display_GetDrawableSize(&w, &h);
    if (w <= 0 || h <= 0) return {0, 0, 0, 0};
    const auto fx = [w](float v) { return 2.0f * v / static_cast<float>(w) - 1.0f; };
    const auto fy = [h](float v) { return 1.0f - 2.0f * v / static_cast<float>(h); };
    return {fx(x), fy(y), fx(x + width), fy(y + height)};
}

}  // namespace

SplashQuad Splash_ProportionalQuad(int32_t textureWidth, int32_t textureHeight, int32_t viewWidth,
                                   int32_t viewHeight) {
    SplashQuad q{-1.0f, 1.0f, 1.0f, -1.0f};
    if (textureWidth <= 0 || textureHeight <= 0 || viewWidth <= 0 || viewHeight <= 0) return q;
    const float view = static_cast<float>(viewWidth) / static_cast<float>(viewHeight);
    const float image = static_cast<float>(textureWidth) / static_cast<float>(textureHeight);
    if (image > view) {
        const float s = view / image;
        q.top = s;
        q.bottom = -s;
    } else if (image < view) {
        const float e = image / view;
        q.left = -e;
        q.right = e;
    }
    return q;
}

// Writes a new name over texture->tid without deleting the old one, so a record that still holds a
// texture must go through Splash_FreeTexture first. The new texture stays bound on the active
// unit.
bool LoadTextureData(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                     _tTexture* texture) {
    GLenum format = GL_RGB;
    if (bytesPerPixel == 1) format = GL_LUMINANCE;
    if (bytesPerPixel == 2) format = GL_LUMINANCE_ALPHA;
    if (bytesPerPixel == 4) format = GL_RGBA;
    texture->width = width;
    texture->height = height;
    GLuint name = 0;
    vtgl::GenTextures(1, &name);
    texture->tid = name;
    vtgl::BindTexture(GL_TEXTURE_2D, name);
    // Rows are packed without padding. Under GL's default alignment of 4, an RGB image 5 pixels
    // wide would be read with 16 bytes per row instead of 15 and come out skewed.
    vtgl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    vtgl::TexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    // GL's default minifying filter expects mipmaps. Only level 0 is uploaded, so without this
    // setting the texture would be incomplete and could not be sampled properly.
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps linear filtering at the border from blending in texels of the opposite edge,
    // as the default repeat mode would.
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

bool LoadTextureMemory(const uint8_t* data, size_t size, _tTexture* texture) {
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    if (Png_Decode(data, size, &rgba, &w, &h, nullptr))
        return LoadTextureData(rgba.data(), w, h, 4, texture);
    // Data that is no PNG may be another picture: a JPEG or a GIF, told by
    // their signatures.
    uint8_t* pixels = nullptr;
    // The size is tested before any byte is read, so short or empty data falls through to the
    // failure below. "GIF8" is the common start of both GIF signatures, GIF87a and GIF89a.
    if (data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        pixels = JPEG_Decode(data, size, &w, &h);
    else if (data && size >= 6 && std::memcmp(data, "GIF8", 4) == 0)
        pixels = GIF_Decode(data, size, &w, &h);
    if (!pixels) {
        *texture = _tTexture{};
        return false;
    }
    const bool loaded = LoadTextureData(pixels, w, h, 4, texture);
    // The decoded pixels are owned here, and GL has taken its own copy by the time the upload
    // returns.
    VT_FREE(pixels);
    return loaded;
}

bool LoadTextureFile(const char* path, _tTexture* texture) {
    int64_t length = 0;
    void* block = nullptr;
    // A regular file at the given path wins over a bundle file of the same name. A null path skips
    // both reads and ends as a failure.
    if (path && File_IsRegular(path))
        block = ReadFileAsGiven(path, &length);
    else if (path && BundleFileExists(path))
        block = ReadBundleFile(path, &length);
    if (!block) {
        *texture = _tTexture{};
        return false;
    }
    const bool ok =
        LoadTextureMemory(static_cast<const uint8_t*>(block), static_cast<size_t>(length), texture);
    VT_FREE(block);
    return ok;
}

// An empty record makes no GL call, so freeing twice does no harm: the first call leaves tid at 0.
void Splash_FreeTexture(_tTexture* texture) {
    if (texture->tid) {
        const GLuint name = texture->tid;
        vtgl::BindTexture(GL_TEXTURE_2D, 0);
        vtgl::DeleteTextures(1, &name);
    }
    *texture = _tTexture{};
}

void RenderFullScreen(const _tTexture& texture) {
    DrawTexture(texture, SplashQuad{-1.0f, 1.0f, 1.0f, -1.0f});
}

// The quad is worked out from the drawable size at each call, so the bands follow a view that
// changes size between draws.
void RenderFullScreenProportional(const _tTexture& texture) {
    int32_t w = 0, h = 0;
    GR_Display_GetDrawableSize(&w, &h);
    DrawTexture(texture, Splash_ProportionalQuad(texture.width, texture.height, w, h));
}

void Shell_FillRect(float x, float y, float width, float height, uint8_t r, uint8_t g, uint8_t b) {
    ShellProgram& p = g_programs.flat;
    if (!Ready(&p, kFlatVertex, kFlatFragment, "u_vColour", false)) return;
    vtgl::UseProgram(p.program);
    // Colour bytes are scaled to 0 to 1, so 255 becomes 1.0.
    vtgl::Uniform4f(p.uniform, r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    DrawQuad(p, PixelQuad(x, y, width, height));
}

// The four bars lie inside the rectangle: with x = 10 and width = 100, the right bar covers pixel
// column 109, the last one. Corners are painted twice, which does not show because the colour is
// opaque and blending is off.
void Shell_OutlineRect(float x, float y, float width, float height, uint8_t r, uint8_t g,
                       uint8_t b) {
    Shell_FillRect(x, y, width, 1.0f, r, g, b);
    Shell_FillRect(x, y + height - 1.0f, width, 1.0f, r, g, b);
    Shell_FillRect(x, y, 1.0f, height, r, g, b);
    Shell_FillRect(x + width - 1.0f, y, 1.0f, height, r, g, b);
}

void Splash_ResetPrograms() {
    // The names are forgotten without GL deletes, since in a new context the same numbers could
    // belong to other objects.
    g_programs = CShellPrograms{};
}
