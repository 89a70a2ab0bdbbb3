// 500 skeletons of the tests' skeleton (tests/fixtures/skeleton: three bones,
// a mesh torso and a region limb, 12 vertices) posed at the next frame of
// "wave" and drawn through the batcher each frame on the null GL (the
// runner's --video=null: every GL call answered, nothing rasterised), against
// the same skeletons posed and skinned by hand (bench/hand_skinning.h) into
// one vertex array handed to the same null GL. Then the drawing alone: the
// posed skeletons drawn again, against the hand-posed bones' vertices
// written again. And posing alone, for where the time goes. Before the runs
// the hand skinning's vertices are checked against what the batcher was
// given for the same frame. CPU time (one thread: the null GL has none of
// its own); five repetitions each, the medians' ratios printed after the
// table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/hand_skinning.h"
#include "bench/ratio_reporter.h"
#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/effects/skeleton/skeleton_sprite.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/platform_services.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/video.h"
#include "tools/writer/sprite_chunk.h"
#include "tools/writer/texture_chunks.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kSkeletons = 500;
// The frames of "wave" at the kit's default 30 frames a second.
constexpr int32_t kFrames = 30;
constexpr uint32_t kWhite = 0xFFFFFF;

std::unique_ptr<CSkeletonSprite> g_sprite;
std::vector<std::unique_ptr<CSkeletonInstance>> g_skeletons;
std::vector<float> g_positions;  // x, y per skeleton
std::unique_ptr<HandSkinning> g_hand;
std::vector<HandSkinning::Pose> g_poses;
std::vector<Vertex24> g_vertices;
GLuint g_buffer = 0;
GLTexture* g_page = nullptr;

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

std::string Fixture(const char* name) {
    std::ifstream in(std::string(VT_SKELETON_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().empty()) Fail("the test skeleton is missing");
    return text.str();
}

int32_t FrameOf(int32_t step, int i) {
    return (step + i) % kFrames;
}

// Every skeleton at the next frame, each at its own phase.
void PoseAll(int32_t step) {
    for (int i = 0; i < kSkeletons; ++i)
        g_skeletons[static_cast<size_t>(i)]->Update(
            {FrameOf(step, i), g_positions[2 * i], g_positions[2 * i + 1], 1, 1, 0}, nullptr);
}

void DrawAll() {
    for (const auto& s : g_skeletons) s->Draw(kWhite, 1);
}

// The vertex colour of the white, opaque drawing, as the kit works it out
// from the draw colour, alpha and the slot's colour.
uint32_t Colour(uint32_t colour, float alpha) {
    const auto low8 = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu; };
    return low8(static_cast<float>(colour & 0xFF)) | low8(static_cast<float>(colour >> 8 & 0xFF)) << 8 |
           low8(static_cast<float>(colour >> 16 & 0xFF)) << 16 | low8(alpha * 255.0f) << 24;
}

// Hands the array to the GL as the batcher hands it a batch.
void SubmitHandVertices() {
    vtgl::BindTexture(GL_TEXTURE_2D, g_page ? g_page->name : 0);
    vtgl::BindBuffer(GL_ARRAY_BUFFER, g_buffer);
    vtgl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g_vertices.size() * sizeof(Vertex24)),
                     g_vertices.data(), GL_STREAM_DRAW);
    vtgl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(g_vertices.size()));
    vtgl::BindBuffer(GL_ARRAY_BUFFER, 0);
}

void HandWrite(int i) {
    g_hand->Write(g_poses[static_cast<size_t>(i)], g_positions[2 * i], g_positions[2 * i + 1],
                  MatrixState.depth, Colour(kWhite, 1),
                  &g_vertices[static_cast<size_t>(i) * HandSkinning::kVerticesPerSkeleton]);
}

void HandPoseAndSkin(int32_t step) {
    for (int i = 0; i < kSkeletons; ++i) {
        g_poses[static_cast<size_t>(i)] =
            HandSkinning::PoseAt(static_cast<float>(FrameOf(step, i)) / kFrames, 0, 1);
        HandWrite(i);
    }
    SubmitHandVertices();
}

// What the batcher drew in the frame being checked.
std::vector<Vertex24> g_drawn;

void Observe(const CBatch& batch) {
    const auto* v = reinterpret_cast<const Vertex24*>(batch.store.data());
    g_drawn.insert(g_drawn.end(), v, v + batch.count);
}

// The hand skinning must draw what the kit draws: the same vertices, in the
// same order, to a small fraction of a pixel.
void CheckHandSkinning() {
    constexpr int32_t kStep = 7;
    Batch.drawObserver = Observe;
    Start_Frame();
    PoseAll(kStep);
    DrawAll();
    End_Frame(false);
    Batch.drawObserver = nullptr;
    HandPoseAndSkin(kStep);
    if (g_drawn.size() != g_vertices.size()) Fail("the hand skinning makes another vertex count");
    for (size_t i = 0; i < g_drawn.size(); ++i) {
        const Vertex24& a = g_drawn[i];
        const Vertex24& b = g_vertices[i];
        if (std::fabs(a.x - b.x) > 1e-3f || std::fabs(a.y - b.y) > 1e-3f || a.z != b.z ||
            a.colour != b.colour || a.u != b.u || a.v != b.v) {
            std::fprintf(stderr, "vertex %zu: kit (%g, %g, %08x, %g, %g), hand (%g, %g, %08x, %g, %g)\n", i,
                         a.x, a.y, a.colour, a.u, a.v, b.x, b.y, b.colour, b.u, b.v);
            Fail("the hand skinning does not draw what the kit draws");
        }
    }
}

void Setup() {
    Console_SetSilent(true);
    std::string error;
    Engine.video = Video_Create(VideoBackendKind::Null, &error);
    VideoConfig config;
    config.width = kWidth;
    config.height = kHeight;
    if (!Engine.video || !Engine.video->Open(config, &error)) Fail(error.c_str());
    if (!GR_D3D_Init(kWidth, kHeight, 0)) Fail("the device did not start");
    std::vector<uint8_t> rgba(64 * 64 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i);
    const std::vector<uint8_t> body = vtwriter::SkeletonSpriteBody(
        Fixture("hero.json"), Fixture("hero.atlas"), vtwriter::EncodePng(64, 64, rgba), 64, 64);
    const auto word = [&](size_t i) {
        return static_cast<size_t>(body[4 * i] | body[4 * i + 1] << 8 | body[4 * i + 2] << 16 |
                                   body[4 * i + 3] << 24);
    };
    const uint8_t* json = body.data() + 24;
    const uint8_t* atlas = json + word(1);
    const uint8_t* page = atlas + word(2);
    g_sprite = CSkeletonSprite::LoadFromData(json, word(1), atlas, word(2), page, word(3), 64, 64);
    if (!g_sprite->IsValid()) Fail("the test skeleton did not load");
    g_page = GR_Texture_Get(g_sprite->Atlas()->pages[0].texture);
    std::srand(7);
    for (int i = 0; i < kSkeletons; ++i) {
        g_skeletons.push_back(std::make_unique<CSkeletonInstance>(g_sprite->Data()));
        g_positions.push_back(static_cast<float>(40 + std::rand() % (kWidth - 80)));
        g_positions.push_back(static_cast<float>(60 + std::rand() % (kHeight - 80)));
    }
    const SkSkeleton& s = *g_skeletons.front()->Skeleton();
    if (s.slots.size() != 2 || !s.slots[0].attachment || !s.slots[1].attachment)
        Fail("the test skeleton has other slots");
    g_hand = std::make_unique<HandSkinning>(*s.slots[0].attachment, *s.slots[1].attachment);
    g_poses.resize(kSkeletons);
    g_vertices.resize(static_cast<size_t>(kSkeletons) * HandSkinning::kVerticesPerSkeleton);
    vtgl::GenBuffers(1, &g_buffer);
    CheckHandSkinning();
}

void BM_PoseAndDraw(benchmark::State& state) {
    int32_t step = 0;
    for (auto _ : state) {
        Start_Frame();
        PoseAll(++step);
        DrawAll();
        End_Frame(false);
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}

void BM_HandPoseAndSkin(benchmark::State& state) {
    int32_t step = 0;
    for (auto _ : state) {
        Start_Frame();
        HandPoseAndSkin(++step);
        End_Frame(false);
        benchmark::DoNotOptimize(g_vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}

void BM_PoseOnly(benchmark::State& state) {
    int32_t step = 0;
    for (auto _ : state) PoseAll(++step);
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}

// The drawing alone: the skeletons stay in one pose.
void BM_DrawOnly(benchmark::State& state) {
    PoseAll(1);
    for (auto _ : state) {
        Start_Frame();
        DrawAll();
        End_Frame(false);
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}

void BM_HandSkinOnly(benchmark::State& state) {
    for (int i = 0; i < kSkeletons; ++i)
        g_poses[static_cast<size_t>(i)] =
            HandSkinning::PoseAt(static_cast<float>(FrameOf(1, i)) / kFrames, 0, 1);
    for (auto _ : state) {
        Start_Frame();
        for (int i = 0; i < kSkeletons; ++i) HandWrite(i);
        SubmitHandVertices();
        End_Frame(false);
        benchmark::DoNotOptimize(g_vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}

}  // namespace

BENCHMARK(BM_PoseAndDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_HandPoseAndSkin)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PoseOnly)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_DrawOnly)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_HandSkinOnly)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
    // The pools on, as the runner sets the memory manager up.
    MemoryManager::Init();
    Setup();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    std::printf("\n500 skeletons on the null GL, CPU time a frame:\n");
    const struct {
        const char* name;
        const char* label;
    } rows[] = {{"BM_PoseAndDraw", "posed and drawn by the kit"},
                {"BM_HandPoseAndSkin", "posed and skinned by hand"},
                {"BM_PoseOnly", "posed by the kit only"},
                {"BM_DrawOnly", "drawn by the kit only"},
                {"BM_HandSkinOnly", "skinned by hand only"}};
    for (const auto& r : rows) {
        const auto it = reporter.cpuTimes.find(r.name);
        if (it != reporter.cpuTimes.end())
            std::printf("  %-28s %9.1f us\n", r.label, it->second);
    }
    const auto ratio = [&](const char* run, const char* baseline, const char* label) {
        const auto a = reporter.cpuTimes.find(run), b = reporter.cpuTimes.find(baseline);
        if (a != reporter.cpuTimes.end() && b != reporter.cpuTimes.end() && b->second > 0)
            std::printf("%s: %.2f\n", label, a->second / b->second);
    };
    ratio("BM_PoseAndDraw", "BM_HandPoseAndSkin", "posed and drawn / posed and skinned by hand");
    ratio("BM_DrawOnly", "BM_HandSkinOnly", "drawing only / skinning by hand only");
    std::fflush(stdout);
    g_skeletons.clear();
    g_sprite.reset();
    vtgl::DeleteBuffers(1, &g_buffer);
    Engine_ReleasePlatform();
    return 0;
}
