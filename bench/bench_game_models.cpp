// The prop models' rebuild on the packed game, started as the runner starts
// it (memory manager on): the controller's focus-loss rebuild (its alarm 1:
// destroy the 38 prop models, then the model loader builds them again)
// through the game's scripts, against deleting and building the same 38
// vertex arrays with the engine's direct vertex writers. The arrays are
// captured from one rebuild through the scripts, at each build's
// vertex_end. Live vertex buffers and formats are counted before and after
// 100 rebuilds: a rebuild must leave neither more buffers nor more formats.
// Then a frame of rm_onslaught_facility (the runner's whole tick on the
// off-screen context) with 500 props and plants placed round the player,
// against the same room without them, with the vertex submissions counted.
// Each frame run enters the level afresh in arena mode with the same seed and
// times the same number of ticks, so every process times the same frames.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/engine_modules.h"
#include "bench/frame_rates.h"
#include "bench/packed_game.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/builtins/buffers/vertex_builtins.h"
#include "engine/builtins/buffers/vertex_direct.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/instance_commands.h"
#include "engine/run/main_tick.h"
#include "engine/run/room_switch.h"
#include "engine/run/run_state.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/random.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/global_object.h"
#include "game/game_link.h"
#include "game/game_names.h"
#include "platform/video/offscreen_video.h"

namespace {

RunnerConfig g_config;
constexpr int kRebuildsCounted = 100;
CInstance* g_controller = nullptr;

// One vertex element as written: its usage and its values.
struct Element {
    int32_t usage;
    float v[3];
    uint32_t word;
};
struct CapturedModel {
    uint32_t format;
    std::vector<Element> elements;
    int32_t vertices;
};
std::vector<CapturedModel> g_models;
bool g_capturing = false;
BuiltinFunction g_vertexEnd = nullptr;

// The buffer's bytes, read element by element by its format, before the
// build ends.
void CaptureEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (g_capturing && argc > 0) {
        const CVertexBuffer* b = GetVertexBuffer(static_cast<int32_t>(ValueToReal(&args[0])));
        const ZKVertexFormat* f = b && b->buildingFormat >= 0
                                      ? VertexFormat_Find(static_cast<uint32_t>(b->buildingFormat))
                                      : nullptr;
        if (b && b->data && f && f->stride > 0) {
            CapturedModel m{f->id, {}, 0};
            for (uint32_t at = 0; at + f->stride <= b->writeOffset; at += f->stride, ++m.vertices)
                for (const VertexElement& e : f->elements) {
                    Element x{e.usage, {0, 0, 0}, 0};
                    if (e.usage == kUsageColour)
                        std::memcpy(&x.word, b->data + at + e.offset, 4);
                    else
                        std::memcpy(x.v, b->data + at + e.offset,
                                    sizeof(float) * (e.usage == kUsageTexcoord ? 2 : 3));
                    m.elements.push_back(x);
                }
            g_models.push_back(std::move(m));
        }
    }
    g_vertexEnd(result, self, other, argc, args);
}

int32_t LiveBuffers() {
    int32_t n = 0;
    for (const auto& slot : VertexBuffers.slots) n += slot != nullptr;
    return n;
}

size_t LiveFormats() {
    return VertexFormats.formats.size();
}

void Rebuild() {
    vtl_Object_obj_score_control_Alarm_1(g_controller, g_controller);
}

void BM_GameScripts(benchmark::State& state) {
    for (auto _ : state) Rebuild();
}

// The direct side keeps its models from one iteration to the next, as the
// scripts keep theirs in the globals: each iteration deletes and builds.
std::vector<int32_t> g_direct;

void DirectBuild() {
    for (int32_t b : g_direct) VertexBuffer_Delete(b);
    g_direct.clear();
    for (const CapturedModel& m : g_models) {
        const int32_t b = VertexBuffer_Create(kVertexBufferDefaultSize);
        vertex_begin_direct(b, m.format);
        for (const Element& e : m.elements) switch (e.usage) {
                case kUsagePosition:
                    vertex_position_3d_direct(b, e.v[0], e.v[1], e.v[2]);
                    break;
                case kUsageColour:
                    // The alpha byte back as a fraction that truncates to it.
                    vertex_colour_direct(b, e.word & 0xFFFFFFu, ((e.word >> 24) + 0.5) / 255.0);
                    break;
                case kUsageTexcoord:
                    vertex_texcoord_direct(b, e.v[0], e.v[1]);
                    break;
                default:
                    vertex_normal_direct(b, e.v[0], e.v[1], e.v[2]);
                    break;
            }
        vertex_end_direct(b);
        VertexBuffer_Freeze(b);
        g_direct.push_back(b);
    }
}

void BM_DirectWriters(benchmark::State& state) {
    for (auto _ : state) DirectBuild();
}

// The props and plants placed for the frame, in turn, on a grid round the
// player at (640, 360): most lie within the draw distance.
constexpr int kPlaced = 500;
const int32_t kPlacedKinds[] = {
    res::obj_bales,        res::obj_beach_umbrella, res::obj_big_rock,    res::obj_cactus,
    res::obj_car,          res::obj_couch,          res::obj_crate,       res::obj_desk,
    res::obj_fire_hydrant, res::obj_light_pole,     res::obj_metal_crate, res::obj_palm_tree,
    res::obj_pine_tree,    res::obj_potted_plant,   res::obj_road_block,  res::obj_round_bale,
    res::obj_terminal,     res::obj_tractor,        res::obj_tree,        res::obj_big_leaves,
    res::obj_bush,         res::obj_bush_red_fruit, res::obj_mushrooms,   res::obj_toll_grass,
    res::obj_cooler,       res::obj_water_raft,     res::obj_hay_on_fire, res::obj_paper_on_floor};
std::vector<CInstance*> g_placed;
int64_t g_submits = 0;
BuiltinFunction g_vertexSubmit = nullptr;

void CountSubmit(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ++g_submits;
    g_vertexSubmit(result, self, other, argc, args);
}

void Frame() {
    Runner_Tick();
}

// Ticks timed per repetition, after a few that let the entry settle.
constexpr int kFrames = 100, kSettleFrames = 3;

void PlaceProps() {
    for (int k = 0; k < kPlaced; ++k) {
        const double x = 640 - 500 + 40 * (k % 25), y = 360 - 400 + 40 * (k / 25);
        CInstance* i = PackedGame_Place(
            kPlacedKinds[k % (sizeof kPlacedKinds / sizeof kPlacedKinds[0])], x, y);
        if (i) g_placed.push_back(i);
    }
    // Their room start, as the room's own props get it.
    for (CInstance* i : g_placed)
        PerformEvent(i, i, i->i_objindex, EVENT_OTHER, EVENT_OTHER_ROOM_START);
}

// The level entered anew, past its start-up screen, at noon. In the default
// mission mode a level without zombies is won at its first step and left for
// the game-over room a few dozen ticks later, so the arena's waves are
// played; the seed makes every entry play the same opening. The placed
// instances live until the next entry.
bool EnterLevel(bool props) {
    GlobalVar(uv::coop) = 0;
    GlobalVar(uv::game_mode) = 1;
    GlobalVar(uv::weather) = 0;
    GlobalVar(uv::room_randomizer) = 3;
    SeedRandom(12345);
    g_placed.clear();
    SwitchRoom(res::rm_onslaught_facility);
    PackedGame_PauseEvent(0);
    if (props) PlaceProps();
    for (int k = 0; k < kSettleFrames; ++k) Frame();
    return RunState.room == res::rm_onslaught_facility;
}

void Frames(benchmark::State& state, bool props) {
    if (!EnterLevel(props)) {
        state.SkipWithError("the level was not entered");
        return;
    }
    MainThreadTime main(state);
    for (auto _ : state) Frame();
    if (RunState.room != res::rm_onslaught_facility) state.SkipWithError("the level was left");
}

void BM_FrameWithout(benchmark::State& state) {
    Frames(state, false);
}

void BM_FrameWithProps(benchmark::State& state) {
    Frames(state, true);
}

// One settled frame's vertex submissions, and how many placed instances are
// within the draw distance.
struct FrameCount {
    int64_t submits = 0;
    int visible = 0;
};
FrameCount CountFrame(bool props) {
    EnterLevel(props);
    g_submits = 0;
    Frame();
    FrameCount c{g_submits, 0};
    for (CInstance* i : g_placed) c.visible += i->i_visible;
    return c;
}

}  // namespace

BENCHMARK(BM_GameScripts)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_DirectWriters)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_FrameWithout)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFrames)
    ->Repetitions(3)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_FrameWithProps)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFrames)
    ->Repetitions(3)
    ->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    Console_SetSilent(true);
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    // The runner's --video=egl: start-up opens it at the game's window size.
    Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
    if (!RunnerGame_Start(g_config, "bench_game_models", VT_GAME_DATA, CompiledGame_GetLink)) {
        std::fprintf(stderr, "the packed game did not start\n");
        return 1;
    }
    for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext)
        if (i->i_objindex == res::obj_score_control) g_controller = i;
    if (!g_controller) {
        std::fprintf(stderr, "the controller is not in the first room\n");
        return 1;
    }
    // One rebuild through the scripts with the builds captured.
    int32_t index = -1;
    if (!FindBuiltinFunction("vertex_end", &index) ||
        !GetBuiltinFunctionInfo(index, nullptr, &g_vertexEnd, nullptr, nullptr) || !g_vertexEnd) {
        std::fprintf(stderr, "vertex_end is not registered\n");
        return 1;
    }
    // Swapped in place (the game's calls are bound to the entry), and back.
    const BuiltinFunctionEntry saved = BuiltinFunctions.entries[index];
    ReplaceBuiltinFunction("vertex_end", CaptureEnd);
    g_capturing = true;
    Rebuild();
    g_capturing = false;
    BuiltinFunctions.entries[index].function = saved.function;
    BuiltinFunctions.entries[index].typedForm = saved.typedForm;
    int64_t vertices = 0;
    for (const CapturedModel& m : g_models) vertices += m.vertices;

    // No growth over 100 rebuilds.
    const int32_t buffersBefore = LiveBuffers();
    const size_t formatsBefore = LiveFormats();
    for (int k = 0; k < kRebuildsCounted; ++k) Rebuild();
    const int32_t buffersAfter = LiveBuffers();
    const size_t formatsAfter = LiveFormats();

    // Into the level.
    if (!EnterLevel(false)) {
        std::fprintf(stderr, "the level was not entered (%s, running %d)\n",
                     RunState.room >= 0 ? Room_GetName(RunState.room) : "none", FrameLoop.running);
        return 1;
    }

    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    PrintAllowedCores();
    // CPU time: steadier than wall time on a shared machine.
    const auto& t = reporter.cpuTimes;
    std::printf("\n%zu models, %lld vertices captured from one rebuild\n", g_models.size(),
                static_cast<long long>(vertices));
    std::printf("live vertex buffers %d before and %d after %d rebuilds, formats %zu and %zu\n",
                buffersBefore, buffersAfter, kRebuildsCounted, formatsBefore, formatsAfter);
    if (t.count("BM_GameScripts") && t.count("BM_DirectWriters"))
        std::printf(
            "prop model rebuild (CPU): game scripts %.3f ms, direct writers %.3f ms, ratio %.2f "
            "(aim: at "
            "most 3)\n",
            t.at("BM_GameScripts"), t.at("BM_DirectWriters"),
            t.at("BM_GameScripts") / t.at("BM_DirectWriters"));
    // The submissions of one frame, with the props and without.
    if (!FindBuiltinFunction("vertex_submit", &index) ||
        !GetBuiltinFunctionInfo(index, nullptr, &g_vertexSubmit, nullptr, nullptr)) {
        std::fprintf(stderr, "vertex_submit is not registered\n");
        return 1;
    }
    const BuiltinFunctionEntry submit = BuiltinFunctions.entries[index];
    ReplaceBuiltinFunction("vertex_submit", CountSubmit);
    const FrameCount with = CountFrame(true), without = CountFrame(false);
    BuiltinFunctions.entries[index].function = submit.function;
    BuiltinFunctions.entries[index].typedForm = submit.typedForm;
    const std::string runs = "/iterations:" + std::to_string(kFrames);
    const std::string withRun = "BM_FrameWithProps" + runs, withoutRun = "BM_FrameWithout" + runs;
    const auto& main = reporter.mainThreadMs;
    if (t.count(withoutRun) && t.count(withRun)) {
        std::printf(
            "frame (CPU of the whole process) with %d props and plants (%d within the draw "
            "distance): %.3f ms, without: %.3f ms, ratio %.2f; vertex submissions in the one view "
            "%lld with, %lld without\n",
            kPlaced, with.visible, t.at(withRun), t.at(withoutRun),
            t.at(withRun) / t.at(withoutRun), static_cast<long long>(with.submits),
            static_cast<long long>(without.submits));
        if (main.count(withoutRun) && main.count(withRun))
            std::printf(
                "frame (CPU of the main thread): with %.3f ms, without %.3f ms, ratio %.2f\n",
                main.at(withRun), main.at(withoutRun), main.at(withRun) / main.at(withoutRun));
    }
    for (int32_t b : g_direct) VertexBuffer_Delete(b);
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    const bool grew = buffersAfter != buffersBefore || formatsAfter != formatsBefore;
    return grew ? 1 : 0;
}
