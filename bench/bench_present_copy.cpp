// The ways a 1280 x 720 picture held in a texture of its own framebuffer can
// be copied 1:1 onto the window under the off-screen video back end (Mesa
// llvmpipe), each waited for with glFinish: a quad drawn with the vertex
// colour times the texture (as the engine's default program draws it) or the
// texture alone, sampled linear or nearest, with the picture's rows in the
// window's order or upside down; and glBlitFramebuffer, in order and upside
// down (the window's rows are in GL's order, bottom first, so "flipped" is
// the surface's top row at the window's top). The texture is stored as
// RGBA8 (bgra 0), RGBA8 uploaded as BGRA (1) or unsized RGBA uploaded as BGRA
// (2), which lets the driver keep the window's byte order: only then is the
// flipped blit a copy of rows. Process CPU time (the rasteriser's threads
// are in it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/console.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/offscreen_video.h"
#include "platform/video/video.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

std::unique_ptr<IVideo> g_video;
GLuint g_texture[3] = {}, g_framebuffer[3] = {}, g_buffer = 0;
GLuint g_programs[2] = {};

GLuint Compile(GLenum kind, const char* source) {
    const GLuint s = vtgl::CreateShader(kind);
    vtgl::ShaderSource(s, 1, &source, nullptr);
    vtgl::CompileShader(s);
    return s;
}

GLuint Program(const char* fragment) {
    const char* vs =
        "#version 120\nattribute vec2 p;\nattribute vec4 c;\nattribute vec2 t;\n"
        "varying vec4 vc;\nvarying vec2 vt;\n"
        "void main() { gl_Position = vec4(p, 0.0, 1.0); vc = c; vt = t; }\n";
    const GLuint program = vtgl::CreateProgram();
    vtgl::AttachShader(program, Compile(GL_VERTEX_SHADER, vs));
    vtgl::AttachShader(program, Compile(GL_FRAGMENT_SHADER, fragment));
    vtgl::BindAttribLocation(program, 0, "p");
    vtgl::BindAttribLocation(program, 1, "c");
    vtgl::BindAttribLocation(program, 2, "t");
    vtgl::LinkProgram(program);
    return program;
}

void Setup() {
    Console_SetSilent(true);
    g_video = Video_CreateOffscreen(OffscreenKind::Auto);
    VideoConfig config;
    config.width = kWidth;
    config.height = kHeight;
    std::string error;
    if (!g_video->Open(config, &error)) {
        std::fprintf(stderr, "no off-screen context: %s\n", error.c_str());
        std::exit(1);
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    for (int k = 0; k < 3; ++k) {
        vtgl::GenTextures(1, &g_texture[k]);
        vtgl::BindTexture(GL_TEXTURE_2D, g_texture[k]);
        vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        vtgl::TexImage2D(GL_TEXTURE_2D, 0, k == 2 ? GL_RGBA : GL_RGBA8, kWidth, kHeight, 0,
                         k ? GL_BGRA : GL_RGBA,
                         GL_UNSIGNED_BYTE, pixels.data());
        vtgl::GenFramebuffers(1, &g_framebuffer[k]);
        vtgl::BindFramebuffer(GL_FRAMEBUFFER, g_framebuffer[k]);
        vtgl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   g_texture[k], 0);
    }
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint readFormat = 0, readType = 0;
    vtgl::GetIntegerv(0x8B9B, &readFormat);
    vtgl::GetIntegerv(0x8B9A, &readType);
    std::printf("%s; the window reads best as format 0x%x type 0x%x\n",
                reinterpret_cast<const char*>(vtgl::GetString(GL_RENDERER)), readFormat, readType);
    g_programs[0] = Program(
        "#version 120\nuniform sampler2D s;\nvarying vec4 vc;\nvarying vec2 vt;\n"
        "void main() { gl_FragColor = vc * texture2D(s, vt); }\n");
    g_programs[1] = Program(
        "#version 120\nuniform sampler2D s;\nvarying vec2 vt;\n"
        "void main() { gl_FragColor = texture2D(s, vt); }\n");
    vtgl::GenBuffers(1, &g_buffer);
    vtgl::Disable(GL_BLEND);
    vtgl::Disable(GL_DEPTH_TEST);
    vtgl::Disable(GL_CULL_FACE);
    vtgl::Viewport(0, 0, kWidth, kHeight);
}

// A whole-window quad: x y, colour, u v; v from the top row down when
// flipped (the texture's row 0 is the picture's top).
void Quad(bool flipped) {
    struct V {
        float x, y;
        uint32_t c;
        float u, v;
    };
    const float top = flipped ? 0.0f : 1.0f, bottom = flipped ? 1.0f : 0.0f;
    const V v[6] = {{-1, 1, ~0u, 0, top},     {1, 1, ~0u, 1, top},  {1, -1, ~0u, 1, bottom},
                    {1, -1, ~0u, 1, bottom}, {-1, -1, ~0u, 0, bottom}, {-1, 1, ~0u, 0, top}};
    vtgl::BindBuffer(GL_ARRAY_BUFFER, g_buffer);
    vtgl::BufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
    vtgl::EnableVertexAttribArray(0);
    vtgl::EnableVertexAttribArray(1);
    vtgl::EnableVertexAttribArray(2);
    vtgl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V), nullptr);
    vtgl::VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V),
                              reinterpret_cast<void*>(8));
    vtgl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(12));
    vtgl::DrawArrays(GL_TRIANGLES, 0, 6);
}

// Arguments: program (0 colour times texture, 1 texture alone), nearest,
// flipped, storage (see the top).
void BM_DrawCopy(benchmark::State& state) {
    const bool nearest = state.range(1) != 0, flipped = state.range(2) != 0;
    const int format = static_cast<int>(state.range(3));
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    vtgl::UseProgram(g_programs[state.range(0)]);
    vtgl::ActiveTexture(GL_TEXTURE0);
    vtgl::BindTexture(GL_TEXTURE_2D, g_texture[format]);
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    for (auto _ : state) {
        Quad(flipped);
        vtgl::Finish();
    }
}

// Arguments: flipped, storage.
void BM_BlitCopy(benchmark::State& state) {
    const bool flipped = state.range(0) != 0;
    vtgl::BindFramebuffer(GL_READ_FRAMEBUFFER, g_framebuffer[state.range(1)]);
    vtgl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    for (auto _ : state) {
        vtgl::BlitFramebuffer(0, 0, kWidth, kHeight, 0, flipped ? kHeight : 0, kWidth,
                              flipped ? 0 : kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        vtgl::Finish();
    }
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace

BENCHMARK(BM_DrawCopy)
    ->ArgNames({"tex_only", "nearest", "flipped", "bgra"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_BlitCopy)
    ->ArgNames({"flipped", "bgra"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    Setup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_video->Close();
    return 0;
}
