// The game's model layer on the packed game, read through the recorded
// vertex built-ins: the format per system, the elements each vertex script
// writes, the legacy path, the quad builders and the pieces the room-start
// batching appends (a wall box, a floor tile).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/runtime/instance.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/common/builtin_call.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

// The fixture for running the model scripts on a live instance and reading back, as text, the
// calls the harness recorded. A test opens a model with Open, drops the setup calls with Taken,
// runs the script under test, ends the model and compares what was logged. Reading empties the
// log, so each call is seen once and the place of every Taken matters. The scripts choose their
// path by HarnessAnswers.osType, which a test sets before the first call it concerns.
class WorldModelsTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        self = First("obj_score_control");
        ASSERT_NE(self, nullptr);
        // Forgets what the room's own start logged before the recording of rendering calls is
        // switched on, so a test begins with an empty log.
        HarnessAnswers.calls.clear();
        HarnessAnswers_RecordRendering();
    }
    // The recorded calls of the vertex layer (those starting "vertex_" or
    // "d3d_model_"), forgotten afterwards.
    std::vector<std::string> Taken() {
        // The whole log is cleared, so calls without one of the two prefixes are lost as well; a
        // test that needs those must read them first.
        std::vector<std::string> taken;
        for (const std::string& c : HarnessAnswers.calls)
            if (c.rfind("vertex_", 0) == 0 || c.rfind("d3d_model_", 0) == 0) taken.push_back(c);
        HarnessAnswers.calls.clear();
        return taken;
    }
    // The element writes of the taken calls.
    std::vector<std::string> Writes() {
        // Goes through Taken, so the begin, end and freeze calls are gone afterwards too. The
        // space that ends each prefix keeps longer built-in names from matching.
        std::vector<std::string> writes;
        for (const std::string& c : Taken())
            for (const char* w :
                 {"vertex_position_3d ", "vertex_colour ", "vertex_texcoord ", "vertex_normal "})
                if (c.rfind(w, 0) == 0) writes.push_back(c);
        return writes;
    }
    // Runs the script with self as both self and other and returns the number in its result.
    // Handles therefore come back as doubles: tests wrap them in N to pass them on and cast them
    // to int to build the expected text. A script that must read another instance's position or
    // scale is called through CallScript instead.
    template <typename... Args>
    double Script(CompiledScriptFn script, const Args&... args) {
        RValue result;
        CallScript(script, self, self, result, args...);
        return result.val;
    }
    // A new buffer open with a format of the given flags.
    double Open(double textured, double normals) {
        // Colour is always asked for, so even Open(0, 0) gives vertices with a position and a
        // colour. The buffer stays open: the caller adds vertices and then ends it with
        // d3d_model_primitive_end_2.
        const double model = Script(vtl_Script_d3d_model_create_2);
        const double format =
            Script(vtl_Script_d3d_model_create_format_2, N(textured), N(1), N(normals));
        Script(vtl_Script_d3d_model_primitive_begin_2, N(model), N(format), N(4));
        return model;
    }
    CInstance* self = nullptr;
};

// Systems 1, 4 and 6 get a texture coordinate even when none is asked for, while system 0 gets one
// just on request. The expected lists also fix the order: position, colour, texture coordinate,
// normal.
TEST_F(WorldModelsTest, FormatElementsPerSystem) {
    const struct {
        double os, textured, coloured, normals;
        std::vector<std::string> adds;
    } cases[] = {
        {1, 0, 1, 0, {"position_3d", "colour", "textcoord"}},
        {0, 0, 1, 0, {"position_3d", "colour"}},
        {4, 0, 0, 0, {"position_3d", "textcoord"}},
        {6, 0, 1, 1, {"position_3d", "colour", "textcoord", "normal"}},
        {0, 1, 1, 1, {"position_3d", "colour", "textcoord", "normal"}},
        {0, 0.5, 0.5, 0.5, {"position_3d"}},                    // exactly 0.5 is false
        {18, 1, 1, 0, {"position_3d", "colour", "textcoord"}},  // made on legacy systems too
    };
    // Indexed by the usage number of an element, not by the order of adding: normal is 3 and
    // textcoord 4, though the normal is added last. Slot 0 matches no expected name, and a new
    // usage number needs its own entry here.
    const char* const kUsages[] = {"?", "position_3d", "colour", "normal", "textcoord"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.os);
        HarnessAnswers.osType = c.os;
        const double first = Script(vtl_Script_d3d_model_create_format_2, N(c.textured),
                                    N(c.coloured), N(c.normals));
        const ZKVertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(first));
        ASSERT_NE(format, nullptr);
        std::vector<std::string> adds;
        for (const VertexElement& e : format->elements) adds.push_back(kUsages[e.usage]);
        EXPECT_EQ(adds, c.adds);
        // Drops the calls that built the first format, so that the empty log checked below speaks
        // for the second request alone.
        Taken();
        // A second request for the same elements reuses the format.
        const double again = Script(vtl_Script_d3d_model_create_format_2, N(c.textured),
                                    N(c.coloured), N(c.normals));
        EXPECT_EQ(again, first);
        EXPECT_TRUE(Taken().empty());
    }
}

TEST_F(WorldModelsTest, UntexturedVerticesEndWithTheCentreOnTexcoordSystems) {
    for (double os : {1.0, 4.0, 6.0, 0.0, 2.0}) {
        SCOPED_TRACE(os);
        HarnessAnswers.osType = os;
        const bool texcoords = os == 1 || os == 4 || os == 6;
        const double m = Open(0, 0);
        Taken();
        Script(vtl_Script_d3d_model_vertex_color_2, N(m), N(1), N(2), N(3), N(255), N(0.5));
        Script(vtl_Script_d3d_model_primitive_end_2, N(m));
        // The alpha is stored in a byte: 0.5 * 255 = 127.5 is cut to 127, and 127 / 255 reads back
        // as 0.498039215686.
        std::vector<std::string> expected = {
            "vertex_position_3d " + std::to_string(int(m)) + " 1 2 3",
            "vertex_colour " + std::to_string(int(m)) + " 255 0.498039215686"};
        if (texcoords) expected.push_back("vertex_texcoord " + std::to_string(int(m)) + " 0.5 0.5");
        EXPECT_EQ(Writes(), expected);
        const double n = Open(0, 1);
        Taken();
        Script(vtl_Script_d3d_model_vertex_normal_2, N(n), N(1), N(2), N(3), N(0), N(0), N(1));
        Script(vtl_Script_d3d_model_primitive_end_2, N(n));
        const std::vector<std::string> calls = Writes();
        // Position, colour and normal make three writes, and the filled-in texture coordinate
        // makes four. The script gets no colour, yet the format has one, so white with alpha 1 is
        // written in its place. The normal comes last on either kind of system, as in the format.
        ASSERT_EQ(calls.size(), texcoords ? 4u : 3u);
        EXPECT_EQ(calls[1], "vertex_colour " + std::to_string(int(n)) + " 16777215 1");
        EXPECT_EQ(calls.back(), "vertex_normal " + std::to_string(int(n)) + " 0 0 1");
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(WorldModelsTest, WhiteFloorFanHasFourVerticesAndExactUvs) {
    const double m = Script(vtl_Script_d3d_create_floor, N(-17), N(-17), N(1), N(17), N(17), N(1),
                            N(1), N(1), N(16777215), N(1));
    const std::string b = " " + std::to_string(int(m));
    const std::vector<std::string> calls = Taken();
    std::vector<std::string> vertices;
    for (const std::string& c : calls)
        if (c.rfind("vertex_position_3d", 0) == 0 || c.rfind("vertex_texcoord", 0) == 0 ||
            c.rfind("vertex_colour", 0) == 0 || c.rfind("vertex_normal", 0) == 0)
            vertices.push_back(c);
    // The corners run (x2, y2), (x1, y2), (x1, y1), (x2, y1). With one repeat each way the texture
    // pair is 1 at x2 or y2 and 0 at x1 or y1, so (-17, 17) gets "0 1".
    const char* corners[4][2] = {
        {"17 17 1", "1 1"}, {"-17 17 1", "0 1"}, {"-17 -17 1", "0 0"}, {"17 -17 1", "1 0"}};
    // Four corners with four writes each, so corner i starts at index 4 * i and its colour,
    // texture pair and normal follow.
    ASSERT_EQ(vertices.size(), 16u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vertices[4 * i], "vertex_position_3d" + b + " " + corners[i][0]);
        EXPECT_EQ(vertices[4 * i + 1], "vertex_colour" + b + " 16777215 1");
        EXPECT_EQ(vertices[4 * i + 2], "vertex_texcoord" + b + " " + corners[i][1]);
        EXPECT_EQ(vertices[4 * i + 3], "vertex_normal" + b + " 0 0 1");
    }
    EXPECT_EQ(calls.back(), "vertex_freeze" + b);
    // Coloured and legacy variants: alpha 0.5 writes the colour; alpha -1
    // makes a legacy model whatever the colour.
    Script(vtl_Script_d3d_create_floor, N(0), N(0), N(0), N(1), N(1), N(10), N(1), N(1),
           N(16777215), N(0.5));
    std::vector<std::string> coloured = Taken();
    // Expects the second floor to take the next buffer number. A model created between the two
    // floors would shift it and break the checks below.
    const std::string c = " " + std::to_string(int(m) + 1);
    const auto has = [&](const std::string& call) {
        return std::find(coloured.begin(), coloured.end(), call) != coloured.end();
    };
    EXPECT_TRUE(has("vertex_colour" + c + " 16777215 0.498039215686"));
    // Heights follow x: the corner at x2 is ten units up.
    EXPECT_TRUE(has("vertex_position_3d" + c + " 1 1 10"));
    EXPECT_TRUE(has("vertex_position_3d" + c + " 0 1 0"));
    for (double colour : {255.0, 16777215.0}) {
        Script(vtl_Script_d3d_create_floor, N(0), N(0), N(0), N(1), N(1), N(0), N(1), N(1),
               N(colour), N(-1));
        const std::vector<std::string> legacy = Taken();
        // Seven fits a create, a begin, four corners and an end.
        ASSERT_EQ(legacy.size(), 7u);
        EXPECT_EQ(legacy[0], "d3d_model_create");
        EXPECT_EQ(legacy[1].substr(0, 25), "d3d_model_primitive_begin");
        // The primitive kind is the last argument of the begin call: 6 here, where Open passes 4.
        EXPECT_EQ(legacy[1].back(), '6');
        EXPECT_EQ(legacy[2].substr(0, 31), "d3d_model_vertex_normal_texture");
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(WorldModelsTest, BakedVertexMovesByTheStoredMatrix) {
    // Of the indices 0 to 15, those divisible by 5 (0, 5, 10, 15) are the diagonal, so this stores
    // the identity matrix.
    for (int i = 0; i < 16; ++i) SetGlobal("cur_matrix", N(i % 5 == 0 ? 1 : 0), i);
    // Element 12 moves x: the vertex (1, 2, 3) becomes (1 + 10, 2, 3), which is the "11 2 3"
    // expected below.
    SetGlobal("cur_matrix", N(10), 12);
    const double m = Open(0, 0);
    Taken();
    Script(vtl_Script_d3d_model_vertex_color_baked, N(m), N(1), N(2), N(3), N(65280), N(1));
    Script(vtl_Script_d3d_model_primitive_end_2, N(m));
    const std::vector<std::string> calls = Writes();
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0], "vertex_position_3d " + std::to_string(int(m)) + " 11 2 3");
}

TEST_F(WorldModelsTest, LegacySystemsPassTheArgumentsToTheLegacyBuiltins) {
    for (double os : {7.0, 9.0, 18.0}) {
        SCOPED_TRACE(os);
        HarnessAnswers.osType = os;
        const double m = Script(vtl_Script_d3d_model_create_2);
        // No format 12345 was made. The legacy begin takes just the model and the primitive kind,
        // so the number must not show up in the recorded call.
        Script(vtl_Script_d3d_model_primitive_begin_2, N(m), N(12345), N(4));
        Script(vtl_Script_d3d_model_vertex_texture_2, N(m), N(1), N(2), N(3), N(0.25), N(0.5));
        Script(vtl_Script_d3d_model_primitive_end_2, N(m));
        // The 6 does not reach the legacy built-in either: the call gets the position 0 0 0 and
        // then the -1.
        Script(vtl_Script_d3d_model_draw_2, N(m), N(6), N(-1));
        Script(vtl_Script_d3d_model_destroy_2, N(m));
        const std::string b = std::string(" ").append(std::to_string(int(m)));
        const std::vector<std::string> expected = {
            "d3d_model_create",
            "d3d_model_primitive_begin" + b + " 4",
            "d3d_model_vertex_texture" + b + " 1 2 3 0.25 0.5",
            "d3d_model_primitive_end" + b,
            "d3d_model_draw" + b + " 0 0 0 -1",
            "d3d_model_destroy" + b};
        EXPECT_EQ(Taken(), expected);
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(WorldModelsTest, AnUnknownModelIsAnIllegalBuffer) {
    // No create returned 987, so the begin has to report an error instead of opening a buffer.
    Script(vtl_Script_d3d_model_primitive_begin_2, N(987), N(0), N(4));
    EXPECT_NE(Errors().find("Illegal vertex buffer specified"), std::string::npos);
}

// The positions and texture pairs a batch appended, in order.
struct Written {
    // Three numbers per position and two per texture pair. Index i means the same vertex in both
    // lists as long as the model's format is textured, which is why the callers use Open(1, 1).
    std::vector<std::vector<double>> positions, uvs;
};

Written Read(const std::vector<std::string>& calls) {
    Written w;
    for (const std::string& c : calls) {
        const bool position = c.rfind("vertex_position_3d ", 0) == 0;
        const bool uv = c.rfind("vertex_texcoord ", 0) == 0;
        if (!position && !uv) continue;
        std::vector<double> numbers;
        // In "vertex_position_3d 5 1 2 3" the first space stands before the buffer number 5 and
        // the second before the 1, so the loop reads 1, 2 and 3.
        size_t at = c.find(' ');
        at = c.find(' ', at + 1);  // past the buffer
        while (at != std::string::npos) {
            numbers.push_back(std::stod(c.substr(at + 1)));
            at = c.find(' ', at + 1);
        }
        (position ? w.positions : w.uvs).push_back(numbers);
    }
    return w;
}

// The first visible block builds and hides the others; a hidden block
// overlapping an invisible wall removes itself at its own room start, one
// clear of it stays (hidden); the builder is never tested.
TEST_F(WorldModelsTest, AHiddenBlockInAnInvisibleWallGoes) {
    CInstance* wall = Create("obj_invisible_wall", 300, 200);
    SetVar(wall, "sprite_index", N(res::spr_2));
    CInstance* builder = Create("obj_block", 300, 200);
    CInstance* inside = Create("obj_block", 300, 200);
    CInstance* clear = Create("obj_block", 700, 600);
    // The blocks share the wall's sprite, so whether one overlaps the wall depends on its position
    // alone.
    for (CInstance* block : {builder, inside, clear}) SetVar(block, "sprite_index", N(res::spr_2));
    // The order decides who builds: builder's event has to run first, while it is still visible.
    // It stands in the wall just like inside, which shows that the builder is spared. The pointer
    // inside must not be used after this loop, as its instance has removed itself.
    for (CInstance* block : {builder, inside, clear}) vtl_Object_obj_block_Other_4(block, block);
    const std::vector<CInstance*> left = Instances("obj_block");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0] == builder || left[1] == builder, true);
    EXPECT_EQ(left[0] == clear || left[1] == clear, true);
    EXPECT_EQ(Real(builder, "visible"), 1);
    EXPECT_EQ(Real(clear, "visible"), 0);
    EXPECT_EQ(Errors(), "");
}

TEST_F(WorldModelsTest, WallBoxSpansTheScaledHalfLengths) {
    CInstance* wall = Create("obj_hoz_rock_wall", 100, 200);
    // The box reaches the half length times the scale from the wall at (100, 200): 16 at scale 3
    // gives 100 - 48 = 52 to 148. The repeats u and v are the scale for half lengths of 16 and 32
    // but a quarter of it for 8, so the third row has u = 3. The value t is the height over 32, as
    // in 26 / 32 = 0.8125.
    const struct {
        double lx, ly, h, sx, sy;
        double x0, x1, y0, y1, u, v, t;
    } cases[] = {
        {32, 8, 26, 1, 1, 68, 132, 192, 208, 1, 0.25, 0.8125},
        {8, 32, 32, 1, 2, 92, 108, 136, 264, 0.25, 2, 1},
        {16, 16, 32, 3, 0.5, 52, 148, 192, 208, 3, 0.5, 1},
    };
    for (const auto& c : cases) {
        SetVar(wall, "image_xscale", N(c.sx));
        SetVar(wall, "image_yscale", N(c.sy));
        const double m = Open(1, 1);
        Taken();
        RValue result;
        // Called with the wall as self, because the script takes the position and scale from the
        // instance it runs on.
        CallScript(vtl_Script_scr_add_to_block_model, wall, wall, result, N(m), N(c.lx), N(c.ly),
                   N(c.h));
        Script(vtl_Script_d3d_model_primitive_end_2, N(m));
        const Written w = Read(Taken());
        // Five faces of two triangles: the top is vertices 0 to 5, the four sides are 6 to 29, and
        // there is no bottom face.
        ASSERT_EQ(w.positions.size(), 30u);
        double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
        for (const auto& p : w.positions)
            for (int k = 0; k < 3; ++k)
                lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
        EXPECT_EQ(lo[0], c.x0);
        EXPECT_EQ(hi[0], c.x1);
        EXPECT_EQ(lo[1], c.y0);
        EXPECT_EQ(hi[1], c.y1);
        EXPECT_EQ(lo[2], 0);
        EXPECT_EQ(hi[2], c.h);
        // Top face corner (x1, y1) is its third vertex; each side's top
        // corners carry v = T.
        EXPECT_EQ(w.positions[2], (std::vector<double>{c.x1, c.y1, c.h}));
        EXPECT_EQ(w.uvs[2], (std::vector<double>{c.u, c.v}));
        for (size_t i = 6; i < 30; ++i)
            if (w.positions[i][2] == c.h) {
                EXPECT_EQ(w.uvs[i][1], c.t) << i;
            }
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(WorldModelsTest, FloorTileIsTwoTrianglesRepeatingPerUnscaledTile) {
    CInstance* tile = Create("obj_cement", 100, 200);
    // A half size of 32 at scale 2 by 0.5 reaches 64 and 16 from (100, 200), giving 36 to 164 and
    // 184 to 216 with the texture repeated 2 by 0.5 times. The repeat is the scale alone: the half
    // size of 8 still gives one full repeat, unlike a wall's.
    const struct {
        double half, sx, sy;
        double left, top, right, bottom;
    } cases[] = {
        {32, 1, 1, 68, 168, 132, 232},
        {32, 2, 0.5, 36, 184, 164, 216},
        {8, 1, 1, 92, 192, 108, 208},
    };
    for (const auto& c : cases) {
        SetVar(tile, "image_xscale", N(c.sx));
        SetVar(tile, "image_yscale", N(c.sy));
        const double m = Open(1, 1);
        Taken();
        RValue result;
        CallScript(vtl_Script_scr_add_floor_to_model, tile, tile, result, N(m), N(c.half), N(0));
        Script(vtl_Script_d3d_model_primitive_end_2, N(m));
        const Written w = Read(Taken());
        // The triangles share the diagonal from left top to right bottom, so those two corners are
        // written twice, at 0 and 5 and at 2 and 3.
        const std::vector<std::vector<double>> positions = {
            {c.left, c.top, 0},     {c.right, c.top, 0},   {c.right, c.bottom, 0},
            {c.right, c.bottom, 0}, {c.left, c.bottom, 0}, {c.left, c.top, 0}};
        const std::vector<std::vector<double>> uvs = {{0, 0},       {c.sx, 0}, {c.sx, c.sy},
                                                      {c.sx, c.sy}, {0, c.sy}, {0, 0}};
        EXPECT_EQ(w.positions, positions);
        EXPECT_EQ(w.uvs, uvs);
    }
    EXPECT_EQ(Errors(), "");
}

// Every build's bytes, hashed at its vertex_end (FNV-1a over the bytes and
// the vertex count of each build in turn).
struct BuildHash {
    // The value runs on from build to build, so the order of the builds counts too. The expected
    // kHash holds for this starting value and multiplier; changing either calls for a new one.
    uint64_t hash = 1469598103934665603ull;
    int32_t builds = 0;
    int64_t vertices = 0;
    void Add(const uint8_t* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
};
BuildHash g_builds;
// The built-in that HashingEnd replaces. It is called without a check, so it has to be fetched
// before the replacement goes in.
BuiltinFunction g_endBefore = nullptr;

// Stands in for vertex_end and reads the buffer before passing the call on, while the build is
// still open. A call with no argument or with a buffer that is not being built adds nothing to the
// hash but is still passed on, so its result stays that of the original.
void HashingEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CVertexBuffer* b =
        argc > 0 ? GetVertexBuffer(static_cast<int32_t>(args[0].val)) : nullptr;
    if (b && b->data && b->buildingFormat >= 0) {
        g_builds.Add(b->data, b->writeOffset);
        const int32_t count = b->vertexCount;
        // The count marks where a build ends. Without it, the same bytes divided differently
        // between two builds would give the same hash.
        g_builds.Add(reinterpret_cast<const uint8_t*>(&count), sizeof count);
        ++g_builds.builds;
        g_builds.vertices += count;
    }
    g_endBefore(result, self, other, argc, args);
}

// The prop models, a wall box and a floor tile keep, byte for byte, the
// vertices their vertex scripts wrote element by element before the pieces
// wrote them whole (the hashes were taken from those builds), on the two
// kinds of system that write them (texture coordinates on macOS and Linux,
// written by the scripts that take them elsewhere). On a system of the
// legacy path every vertex still goes to the legacy built-in.
TEST_F(WorldModelsTest, ModelsKeepTheBytesTheirVertexScriptsWrote) {
    int32_t end = -1;
    ASSERT_TRUE(FindBuiltinFunction("vertex_end", &end));
    ASSERT_TRUE(GetBuiltinFunctionInfo(end, nullptr, &g_endBefore, nullptr, nullptr));
    ReplaceBuiltinFunction("vertex_end", HashingEnd);
    CInstance* wall = Create("obj_hoz_rock_wall", 100.5, 200.25);
    SetVar(wall, "image_xscale", N(1.5));
    CInstance* tile = Create("obj_cement", 96, 224);
    SetVar(tile, "image_yscale", N(0.75));
    // Taken from the builds of the vertex scripts.
    constexpr uint64_t kHash = 0x4c35020e849a6737ull;
    constexpr int32_t kBuilds = 39;
    // The wall box and the floor tile share one build of 30 + 6 = 36 vertices, which leaves 38
    // builds and 2358 vertices to scr_load_models.
    constexpr int64_t kVertices = 2394;
    // System 6 adds texture coordinates by itself and system 0 on request, yet both rounds must
    // reach the same hash.
    for (const double os : {6.0, 0.0}) {
        SCOPED_TRACE(os);
        HarnessAnswers.osType = os;
        // The sums carry on across calls, so each system starts from a fresh one.
        g_builds = BuildHash{};
        RValue r;
        CallScript(vtl_Script_scr_load_models, self, self, r);
        double m = Open(1, 1);
        CallScript(vtl_Script_scr_add_to_block_model, wall, wall, r, N(m), N(32), N(8), N(26));
        CallScript(vtl_Script_scr_add_floor_to_model, tile, tile, r, N(m), N(32), N(1.5));
        Script(vtl_Script_d3d_model_primitive_end_2, N(m));
        EXPECT_EQ(g_builds.hash, kHash);
        EXPECT_EQ(g_builds.builds, kBuilds);
        EXPECT_EQ(g_builds.vertices, kVertices);
    }
    // The checks in the loop are EXPECTs, so a mismatch there does not leave the test before the
    // original is put back.
    ReplaceBuiltinFunction("vertex_end", g_endBefore);
    HarnessAnswers.osType = 18;
    const double m = Open(1, 1);
    Taken();
    RValue r;
    CallScript(vtl_Script_scr_add_to_block_model, wall, wall, r, N(m), N(32), N(8), N(26));
    const std::vector<std::string> legacy = Taken();
    // The model is not ended here and the begin was dropped above, so the log holds just the box:
    // one legacy call for each of its 30 vertices.
    ASSERT_EQ(legacy.size(), 30u);
    for (const std::string& call : legacy)
        EXPECT_EQ(call.rfind("d3d_model_vertex_normal_texture_colour ", 0), 0u) << call;
    EXPECT_EQ(Errors(), "");
}

}  // namespace
