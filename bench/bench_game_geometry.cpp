// The level ground's costs on the packed game, started as the runner starts
// it:
//   - the room-entry geometry of 2,000 floor tiles, 500 blocks (five models)
//     and 200 wall pieces appended through the game's model scripts, against
//     the same vertices written with the engine's direct vertex writers;
//   - scr_visible_if_close over 500 instances against a plain loop that
//     computes the same box gaps to the player and sets the same flags.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/engine_modules.h"
#include "bench/packed_game.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/builtins/buffers/vertex_builtins.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "game/game_link.h"
#include "game/game_names.h"

namespace {

// The same object is passed to PackedGame_Start, ShutdownGame and Modules_Reset, so it lives at
// file scope for the whole run.
RunnerConfig g_config;
constexpr int kTiles = 2000, kBlocks = 500, kWalls = 200, kCulled = 500;
// Each of the five block models takes all 500 blocks, so a pass appends 2,500 boxes for them, not
// 500.
constexpr int kBlockModels = 5;
// Filled by main before the benchmarks run. The benchmarks use element 0 of the first three lists
// as the calling instance, so those lists must not be empty.
std::vector<CInstance*> g_tiles, g_blocks, g_walls, g_culled;
CInstance* g_player = nullptr;
// The vertices each side wrote in its last pass: the two must be equal for
// the ratio to compare the same work.
int64_t g_scriptVertices = -1, g_directVertices = -1;

RValue Real(double v) {
    return RValue::Real(v);
}

// One model through the game's scripts: create, the shared format, a
// triangle list, the pieces, end and freeze.
template <typename Append>
RValue GameModel(CInstance* self, Append append) {
    // The model value holds the buffer's handle as a number. It is returned to the caller, who has
    // to delete the buffer. The format is created again for every model, so its cost is part of
    // the script side's time.
    RValue model, format, r;
    CallScript(vtl_Script_d3d_model_create_2, self, self, model);
    CallScript(vtl_Script_d3d_model_create_format_2, self, self, format, Real(1), Real(1), Real(1));
    CallScript(vtl_Script_d3d_model_primitive_begin_2, self, self, r, model, format, Real(4));
    // The pieces have to be appended between the begin and end calls. The callback gets the
    // model's handle and chooses which instance each append script runs on.
    append(model);
    CallScript(vtl_Script_d3d_model_primitive_end_2, self, self, r, model);
    return model;
}

// A pass builds seven models: one of floor tiles, five of blocks and one of walls. Only the
// building is timed; counting and deleting happen while the clock is paused.
void BM_GameScripts(benchmark::State& state) {
    std::vector<RValue> models;
    for (auto _ : state) {
        RValue r;
        models.push_back(GameModel(g_tiles[0], [&](const RValue& m) {
            // Each tile runs the script as self, so the script can take the position and scale
            // from the instance itself, while the first tile stands in as other.
            for (CInstance* t : g_tiles)
                CallScript(vtl_Script_scr_add_floor_to_model, t, g_tiles[0], r, m, Real(32),
                           Real(0));
        }));
        for (int k = 0; k < kBlockModels; ++k)
            models.push_back(GameModel(g_blocks[0], [&](const RValue& m) {
                for (CInstance* b : g_blocks)
                    CallScript(vtl_Script_scr_add_to_block_model, b, g_blocks[0], r, m, Real(16),
                               Real(16), Real(32));
            }));
        models.push_back(GameModel(g_walls[0], [&](const RValue& m) {
            for (CInstance* w : g_walls)
                CallScript(vtl_Script_scr_add_to_block_model, w, g_walls[0], r, m, Real(32),
                           Real(8), Real(32));
        }));
        state.PauseTiming();
        // Reset in every pass, so the total describes one pass however many iterations the library
        // picks for either side.
        g_scriptVertices = 0;
        for (const RValue& m : models)
            g_scriptVertices += GetVertexBuffer(static_cast<int32_t>(m.val))->vertexCount;
        // The counts must be read before this deletion, and the deletion must happen in every
        // pass, or seven buffers per iteration would pile up and distort later timings.
        for (const RValue& m : models) VertexBuffer_Delete(static_cast<int32_t>(m.val));
        models.clear();
        state.ResumeTiming();
    }
}

// The same vertices: position, colour, texture coordinates, normal.
struct DirectVertex {
    // Colour has no field because Write gives every vertex the same one.
    float x, y, z, u, v, nx, ny, nz;
};

// The writers fill a vertex element by element, so the calls have to keep the element order of the
// format given to vertex_begin_direct.
void Write(int32_t b, const DirectVertex& v) {
    vertex_position_3d_direct(b, v.x, v.y, v.z);
    vertex_colour_direct(b, 0xFFFFFF, 1);
    vertex_texcoord_direct(b, v.u, v.v);
    vertex_normal_direct(b, v.nx, v.ny, v.nz);
}

// Writes an upright box as five faces of two triangles, 30 vertices in all; the bottom face is
// left out. lx and ly are half sizes before scaling: a block at x 16 with lx 16 and scale 1 spans
// 0 to 32.
void DirectBox(int32_t b, const CInstance* i, float lx, float ly, float h) {
    const float x0 = i->i_x - lx * i->i_imagescalex, x1 = i->i_x + lx * i->i_imagescalex;
    const float y0 = i->i_y - ly * i->i_imagescaley, y1 = i->i_y + ly * i->i_imagescaley;
    // The shorter side gets a proportionally smaller part of the texture. A 32 by 8 wall at scale
    // 1 gives u = min(4, 1) = 1 and v = min(0.25, 1) = 0.25, and a height of 32 gives t = 1.
    const float u = std::min(lx / ly, 1.0f) * i->i_imagescalex;
    const float v = std::min(ly / lx, 1.0f) * i->i_imagescaley, t = h / 32;
    // The faces are the top, then the sides towards +y, -y, -x and +x. The corners run round each
    // face, which the index list below relies on. The two x sides use v for their width, as they
    // run along the box's y extent.
    const DirectVertex faces[5][4] = {{{x0, y0, h, 0, 0, 0, 0, 1},
                                       {x1, y0, h, u, 0, 0, 0, 1},
                                       {x1, y1, h, u, v, 0, 0, 1},
                                       {x0, y1, h, 0, v, 0, 0, 1}},
                                      {{x0, y1, 0, 0, 0, 0, 1, 0},
                                       {x0, y1, h, 0, t, 0, 1, 0},
                                       {x1, y1, h, u, t, 0, 1, 0},
                                       {x1, y1, 0, u, 0, 0, 1, 0}},
                                      {{x1, y0, 0, 0, 0, 0, -1, 0},
                                       {x1, y0, h, 0, t, 0, -1, 0},
                                       {x0, y0, h, u, t, 0, -1, 0},
                                       {x0, y0, 0, u, 0, 0, -1, 0}},
                                      {{x0, y0, 0, 0, 0, -1, 0, 0},
                                       {x0, y0, h, 0, t, -1, 0, 0},
                                       {x0, y1, h, v, t, -1, 0, 0},
                                       {x0, y1, 0, v, 0, -1, 0, 0}},
                                      {{x1, y1, 0, 0, 0, 1, 0, 0},
                                       {x1, y1, h, 0, t, 1, 0, 0},
                                       {x1, y0, h, v, t, 1, 0, 0},
                                       {x1, y0, 0, v, 0, 1, 0, 0}}};
    // Corners 0, 1, 2 and 2, 3, 0 split each four-cornered face into two triangles that share the
    // diagonal from 0 to 2.
    for (const auto& f : faces)
        for (int k : {0, 1, 2, 2, 3, 0}) Write(b, f[k]);
}

// The counterpart of GameModel: begin, append, end and freeze in that order. The returned buffer
// belongs to the caller, who deletes it after counting its vertices.
template <typename Append>
int32_t DirectModel(uint32_t format, Append append) {
    // The size vertex_create_buffer gives the scripts' models: a buffer
    // created empty has no block, and the writers would store nothing.
    const int32_t b = VertexBuffer_Create(kVertexBufferDefaultSize);
    vertex_begin_direct(b, format);
    append(b);
    vertex_end_direct(b);
    VertexBuffer_Freeze(b);
    return b;
}

// The format comes from the game's own script, so both sides write the same vertex layout. It is
// made once before the loop and stays outside the timing. A pass should come to 12,000 tile,
// 75,000 block and 6,000 wall vertices, 93,000 together.
void BM_DirectWriters(benchmark::State& state) {
    RValue f;
    CallScript(vtl_Script_d3d_model_create_format_2, g_tiles[0], g_tiles[0], f, Real(1), Real(1),
               Real(1));
    const uint32_t format = static_cast<uint32_t>(f.val);
    std::vector<int32_t> models;
    for (auto _ : state) {
        models.push_back(DirectModel(format, [&](int32_t b) {
            for (const CInstance* t : g_tiles) {
                // A tile reaches 32 units either way from its position, times its scale: at x 32
                // and scale 1 it spans 0 to 64, with u running from 0 to 1.
                const float l = t->i_x - 32 * t->i_imagescalex, r = t->i_x + 32 * t->i_imagescalex;
                const float u = t->i_imagescalex, v = t->i_imagescaley;
                const float tp = t->i_y - 32 * v, bt = t->i_y + 32 * v;
                // Two triangles flat at height 0 with the normal pointing up; the shared corners
                // are written twice because the buffer is a plain triangle list.
                const DirectVertex q[6] = {{l, tp, 0, 0, 0, 0, 0, 1}, {r, tp, 0, u, 0, 0, 0, 1},
                                           {r, bt, 0, u, v, 0, 0, 1}, {r, bt, 0, u, v, 0, 0, 1},
                                           {l, bt, 0, 0, v, 0, 0, 1}, {l, tp, 0, 0, 0, 0, 0, 1}};
                for (const DirectVertex& d : q) Write(b, d);
            }
        }));
        for (int k = 0; k < kBlockModels; ++k)
            models.push_back(DirectModel(format, [&](int32_t b) {
                for (const CInstance* i : g_blocks) DirectBox(b, i, 16, 16, 32);
            }));
        models.push_back(DirectModel(format, [&](int32_t b) {
            for (const CInstance* i : g_walls) DirectBox(b, i, 32, 8, 32);
        }));
        state.PauseTiming();
        g_directVertices = 0;
        for (int32_t m : models) g_directVertices += GetVertexBuffer(m)->vertexCount;
        for (int32_t m : models) VertexBuffer_Delete(m);
        models.clear();
        state.ResumeTiming();
    }
}

// One iteration covers all 500 instances, so the reported time is for the whole set and not per
// call.
void BM_VisibleIfClose(benchmark::State& state) {
    RValue r;
    for (auto _ : state)
        for (CInstance* i : g_culled) CallScript(vtl_Script_scr_visible_if_close, i, i, r);
}

// The Euclidean gap between two inclusive integer boxes.
double Gap(const tagZKRECT& a, const tagZKRECT& b) {
    // The gap on an axis is 0 where the boxes overlap or touch. With 30 units between them across
    // and 40 down, the result is 50.
    const double dx =
        a.right < b.left ? b.left - a.right : (b.right < a.left ? a.left - b.right : 0);
    const double dy =
        a.bottom < b.top ? b.top - a.bottom : (b.bottom < a.top ? a.top - b.bottom : 0);
    return std::sqrt(dx * dx + dy * dy);
}

void BM_PlainGaps(benchmark::State& state) {
    // Must equal the draw_distance that main sets, or the two sides would cull at different
    // distances.
    const double limit = 520;
    for (auto _ : state) {
        // A box may be read only once its dirty flag has been dealt with. The player's box is
        // brought up to date once per pass because all the gaps below share it.
        if (g_player->i_bboxdirty) g_player->ComputeBoundingBox(false);
        for (CInstance* i : g_culled) {
            if (i->i_bboxdirty) i->ComputeBoundingBox(false);
            i->i_visible = Gap(i->i_bbox, g_player->i_bbox) < limit;
        }
        // Makes the compiler treat the visibility flags as read, so the stores in the loop cannot
        // be dropped.
        benchmark::ClobberMemory();
    }
}

}  // namespace

// main looks the times up under these function names; a renamed benchmark would drop out of the
// printed ratios without an error.
BENCHMARK(BM_GameScripts)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_DirectWriters)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_VisibleIfClose)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_PlainGaps)->Unit(benchmark::kMicrosecond)->Repetitions(3);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    if (!PackedGame_Start(g_config, "bench_game_geometry")) return 1;
    // Placed in the first room; the floor kind's model global is set so the
    // tiles' own Create builds nothing.
    GlobalVar(uv::mod_cement) = 0;
    // Fifty columns and forty rows at a spacing of 64: tile 49 is at (3168, 32) and tile 50 starts
    // the next row at (32, 96).
    for (int k = 0; k < kTiles; ++k)
        g_tiles.push_back(
            PackedGame_Place(res::obj_cement, 32 + 64 * (k % 50), 32 + 64 * (k / 50)));
    for (int k = 0; k < kBlocks; ++k)
        g_blocks.push_back(
            PackedGame_Place(res::obj_block, 16 + 32 * (k % 25), 16 + 32 * (k / 25)));
    for (int k = 0; k < kWalls; ++k)
        g_walls.push_back(
            PackedGame_Place(res::obj_hoz_wall, 32 + 64 * (k % 20), 8 + 16 * (k / 20)));
    // Stands inside the grid of culled instances placed next. Instance 312 (column 12, row 12)
    // lands on the same point, while the corner at (32, 32) is about 1,086 units away, so the
    // distances fall on both sides of 520.
    g_player = PackedGame_Place(res::obj_player, 800, 800);
    for (int k = 0; k < kCulled; ++k)
        g_culled.push_back(
            PackedGame_Place(res::obj_water, 32 + 64 * (k % 25), 32 + 64 * (k / 25)));
    GlobalVar(uv::draw_distance) = 520;
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto& t = reporter.times;
    // A total of -1 means that benchmark did not run, for example because of a filter on the
    // command line, and then there is nothing to compare. Unequal totals end the program with an
    // error before any ratio is printed.
    if (g_scriptVertices >= 0 && g_directVertices >= 0 && g_scriptVertices != g_directVertices) {
        std::fprintf(stderr, "the scripts wrote %lld vertices, the direct writers %lld\n",
                     static_cast<long long>(g_scriptVertices),
                     static_cast<long long>(g_directVertices));
        return 1;
    }
    // Both names are checked first because at throws for a missing key. The aim is only printed;
    // missing it does not change the exit code.
    if (t.count("BM_GameScripts") && t.count("BM_DirectWriters"))
        std::printf(
            "\nroom-entry geometry: game scripts %.3f ms, direct writers %.3f ms, ratio "
            "%.2f (aim: at most 3)\n",
            t.at("BM_GameScripts"), t.at("BM_DirectWriters"),
            t.at("BM_GameScripts") / t.at("BM_DirectWriters"));
    if (t.count("BM_VisibleIfClose") && t.count("BM_PlainGaps"))
        std::printf(
            "culling of %d instances: script %.2f us, plain loop %.2f us, ratio %.2f (aim: "
            "at most 4)\n",
            kCulled, t.at("BM_VisibleIfClose"), t.at("BM_PlainGaps"),
            t.at("BM_VisibleIfClose") / t.at("BM_PlainGaps"));
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    return 0;
}
