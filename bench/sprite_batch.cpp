// 10,000 textured 16 x 16 sprites a frame through the batcher (page-entry
// quads, built-in program, state and texture through the render-state
// manager) on the off-screen context (Mesa llvmpipe), against a raw GL
// harness that uploads the same quads into one vertex buffer and draws them
// with one call through a minimal program. Each frame ends with glFinish so
// the rasteriser's work is counted. Five repetitions each; the medians'
// frames per second and their ratio are printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/engine.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/offscreen_video.h"

namespace {

// Times the same set of textured quads drawn in two ways and prints how they compare. Setup must
// run first: it opens the video back end and fills the shared entry and positions, which SetupRaw
// turns into a ready vertex list. Each benchmark then draws that set once per iteration, and main
// looks up both results by benchmark name to work out the ratio.
constexpr int kWidth = 640, kHeight = 480, kSprites = 10000, kSide = 16;

// Shared by both paths: the batched benchmark draws through it, and SetupRaw finds the GL texture
// by its texturePage.
ZKTPageEntry g_entry{};
std::vector<float> g_positions;  // x, y per sprite

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// The order matters: the device starts on the opened video context, and the texture is created on
// the started device.
void Setup() {
    Console_SetSilent(true);
    Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
    VideoConfig config;
    config.width = kWidth;
    config.height = kHeight;
    std::string error;
    if (!Engine.video->Open(config, &error)) Fail(error.c_str());
    if (!GR_D3D_Init(kWidth, kHeight, 0)) Fail("the device did not start");
    // A 32 x 32 page; the sprite is its top-left 16 x 16.
    std::vector<uint8_t> page(32 * 32 * 4);
    // The cast wraps modulo 256, so byte 36 is 252 and byte 37 is 3 (259 - 256). The texels thus
    // vary over the page, alpha included.
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7);
    const int32_t texture = GR_Texture_Create_From_Pixels(32, 32, page.data(), page.size());
    g_entry.width = g_entry.height = g_entry.cropWidth = g_entry.cropHeight = kSide;
    g_entry.originalWidth = g_entry.originalHeight = kSide;
    g_entry.texturePage = static_cast<int16_t>(texture);
    // A fixed seed repeats the same layout from run to run with the same C library.
    std::srand(7);
    for (int i = 0; i < kSprites; ++i) {
        // x is at most 623 and y at most 463, so the far edges reach at most 639 and 479 and no
        // sprite is clipped by the 640 x 480 area.
        g_positions.push_back(static_cast<float>(std::rand() % (kWidth - kSide)));
        g_positions.push_back(static_cast<float>(std::rand() % (kHeight - kSide)));
    }
}

void BM_BatchedSprites(benchmark::State& state) {
    for (auto _ : state) {
        Start_Frame();
        for (int i = 0; i < kSprites; ++i)
            GR_TPE_Draw_Ext(&g_entry, 0, 0, g_positions[2 * i], g_positions[2 * i + 1], 1, 1, 0,
                            0xFFFFFF, 1);
        End_Frame(false);
        vtgl::Finish();
    }
    // An item is one frame, not one sprite.
    state.SetItemsProcessed(state.iterations());
}

// The raw harness: its own program and buffer, the same vertices.
struct Raw {
    GLuint program = 0, buffer = 0, texture = 0;
    GLint position = -1, colour = -1, uv = -1, matrix = -1;
    // Built once by SetupRaw and uploaded again in every raw frame.
    std::vector<Vertex24> vertices;
};
Raw g_raw;

GLuint CompileRaw(GLenum type, const char* text) {
    const GLuint s = vtgl::CreateShader(type);
    vtgl::ShaderSource(s, 1, &text, nullptr);
    vtgl::CompileShader(s);
    return s;
}

// Needs the positions and the texture that Setup made.
void SetupRaw() {
    const char* vs =
        "#version 120\nuniform mat4 m;\nattribute vec3 p;\nattribute vec4 c;\nattribute vec2 t;\n"
        "varying vec4 vc;\nvarying vec2 vt;\nvoid main() { gl_Position = m * vec4(p, 1.0); vc = c; "
        "vt = t; }\n";
    const char* fs =
        "#version 120\nuniform sampler2D s;\nvarying vec4 vc;\nvarying vec2 vt;\n"
        "void main() { gl_FragColor = vc * texture2D(s, vt); }\n";
    Raw& r = g_raw;
    r.program = vtgl::CreateProgram();
    vtgl::AttachShader(r.program, CompileRaw(GL_VERTEX_SHADER, vs));
    vtgl::AttachShader(r.program, CompileRaw(GL_FRAGMENT_SHADER, fs));
    vtgl::LinkProgram(r.program);
    // Locations can be asked for only once the program is linked.
    r.position = vtgl::GetAttribLocation(r.program, "p");
    r.colour = vtgl::GetAttribLocation(r.program, "c");
    r.uv = vtgl::GetAttribLocation(r.program, "t");
    r.matrix = vtgl::GetUniformLocation(r.program, "m");
    vtgl::GenBuffers(1, &r.buffer);
    // Borrows the texture the batcher draws with, so both paths sample the same texels.
    r.texture = GR_Texture_Get(g_entry.texturePage)->name;
    // 16 of the page's 32 texels: 16 / 32 = 0.5 in both directions.
    const float u = 0.5f;
    for (int i = 0; i < kSprites; ++i) {
        const float x = g_positions[2 * i], y = g_positions[2 * i + 1];
        const Vertex24 tl{x, y, 0, 0xFFFFFFFF, 0, 0}, tr{x + kSide, y, 0, 0xFFFFFFFF, u, 0};
        const Vertex24 br{x + kSide, y + kSide, 0, 0xFFFFFFFF, u, u};
        const Vertex24 bl{x, y + kSide, 0, 0xFFFFFFFF, 0, u};
        // Two triangles a quad, tl-tr-br and br-bl-tl. That makes 60,000 vertices of 24 bytes, or
        // 1,440,000 bytes a frame.
        for (const Vertex24& v : {tl, tr, br, br, bl, tl}) r.vertices.push_back(v);
    }
}

void BM_RawQuads(benchmark::State& state) {
    Raw& r = g_raw;
    // Program, matrix and texture are set once, outside the timed loop; the upload and the
    // attribute set-up are repeated and timed in each frame.
    vtgl::UseProgram(r.program);
    vtgl::UniformMatrix4fv(r.matrix, 1, GL_FALSE, MatrixState.slots[kMatrixWorldViewProjection]);
    vtgl::ActiveTexture(GL_TEXTURE0);
    vtgl::BindTexture(GL_TEXTURE_2D, r.texture);
    for (auto _ : state) {
        vtgl::BindBuffer(GL_ARRAY_BUFFER, r.buffer);
        vtgl::BufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(r.vertices.size() * sizeof(Vertex24)),
                         r.vertices.data(), GL_STREAM_DRAW);
        // With a buffer bound, these pointers are byte offsets into it: position at 0 (three
        // floats), colour at 12 (four bytes), texture coordinates at 16 (two floats), 24 in all.
        const auto* base = static_cast<const uint8_t*>(nullptr);
        vtgl::EnableVertexAttribArray(static_cast<GLuint>(r.position));
        vtgl::EnableVertexAttribArray(static_cast<GLuint>(r.colour));
        vtgl::EnableVertexAttribArray(static_cast<GLuint>(r.uv));
        vtgl::VertexAttribPointer(static_cast<GLuint>(r.position), 3, GL_FLOAT, GL_FALSE, 24, base);
        // GL_TRUE scales the bytes to 0..1, so 255 becomes 1.0 and white leaves the texel
        // unchanged.
        vtgl::VertexAttribPointer(static_cast<GLuint>(r.colour), 4, GL_UNSIGNED_BYTE, GL_TRUE, 24,
                                  base + 12);
        vtgl::VertexAttribPointer(static_cast<GLuint>(r.uv), 2, GL_FLOAT, GL_FALSE, 24, base + 16);
        vtgl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(r.vertices.size()));
        vtgl::BindBuffer(GL_ARRAY_BUFFER, 0);
        vtgl::Finish();
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// The function names are the keys main searches for, so a rename must be made there too.
BENCHMARK(BM_BatchedSprites)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RawQuads)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    Setup();
    SetupRaw();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto batched = reporter.times.find("BM_BatchedSprites");
    const auto raw = reporter.times.find("BM_RawQuads");
    // A filter on the command line can leave out either benchmark; the summary is then skipped.
    if (batched != reporter.times.end() && raw != reporter.times.end()) {
        const double scale = 1e3;  // times are in milliseconds
        // With 8 ms batched and 4 ms raw this prints 125.0 and 250.0 frames/s and a ratio of 0.50,
        // so a higher ratio favours the batcher.
        std::printf(
            "\n%d sprites a frame on %s: batcher %.1f frames/s, raw GL %.1f frames/s, ratio %.2f\n",
            kSprites,
            Video_OffscreenKind(*Engine.video) == OffscreenKind::Egl ? "surfaceless EGL" : "OSMesa",
            scale / batched->second, scale / raw->second, raw->second / batched->second);
    }
    benchmark::Shutdown();
    Engine_ReleasePlatform();
    return 0;
}
