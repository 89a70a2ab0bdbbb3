// Immediate 3D primitives and the model table through the built-ins: the
// 999/1000-vertex pieces, the colour bit-0 rule, vertices without a begin,
// page-entry textures; models saved and loaded through the save area and
// buffers, files from outside that are short, odd or of another version,
// and the per-texture recordings with their recolouring.
#include <cstring>
#include <fstream>
#include <string>

#include "engine/graphics/batch.h"
#include "engine/graphics/graphics_recorder.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/texture_values.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/save_area.h"
#include "tests/builtins/d3d/d3d_fixture.h"
#include "tests/common/file_areas.h"

namespace {

using D3DPrimitiveBuiltins = D3DBuiltinsTest;

// Adds what the model tests need on top of the 3D family: file areas that live as long as the
// fixture object, and buffers that are freed before the family is taken down.
class D3DModelBuiltins : public D3DBuiltinsTest {
protected:
    void TearDown() override {
        FreeAllBuffers();
        D3DBuiltinsTest::TearDown();
    }
    static int32_t Create() { return static_cast<int32_t>(Call("d3d_model_create")); }
    // Dereferences the lookup without a check, so pass the index of a live model. The reference
    // shows the model's current commands, not a copy.
    static const D3DModel& Model(int32_t m) { return *D3DModel_Get(m); }
    static bool WriteSave(const char* name, const std::string& text) {
        return WriteSaveFile(name, text.data(), text.size());
    }
    ScopedFileAreas areas;
};

// 999 is the largest multiple of three under 1000, so a full piece holds 333 whole triangles and
// none is split between two pieces.
TEST_F(D3DPrimitiveBuiltins, TriangleListsGoOutInPiecesOf999) {
    for (int32_t n : {999, 1000}) {
        // Batch.count adds up over calls, so each round has to start from zero.
        GR_Batch_Reset();
        Call("d3d_primitive_begin", {N(kPrimTriangleList)});
        for (int32_t i = 0; i < n; ++i) Call("d3d_vertex", Ns({static_cast<double>(i), 0, 0}));
        // A full store goes out when the next vertex comes, the rest at the end.
        EXPECT_EQ(Batch.count, n == 999 ? 0 : 999) << n;
        Call("d3d_primitive_end");
        // After 1000 vertices the first piece has put 999 in the batch and the end adds the one
        // left over, making 1000.
        EXPECT_EQ(Batch.count, n) << n;
    }
}

TEST_F(D3DPrimitiveBuiltins, AVertexBeforeAnyBeginAndAnEmptyEndDrawNothing) {
    GR_Batch_Reset();
    // ResetAll left the kind and the capacity at 0, so these vertices have no open primitive to
    // join.
    Call("d3d_vertex", Ns({1, 2, 3}));
    Call("d3d_vertex_colour", Ns({1, 2, 3, 255, 1}));
    Call("d3d_primitive_end");
    EXPECT_EQ(Batch.count, 0);
    Call("d3d_primitive_begin", {N(9)});  // not a kind
    Call("d3d_vertex", Ns({1, 2, 3}));
    Call("d3d_primitive_end");
    EXPECT_EQ(Batch.count, 0);
}

TEST_F(D3DPrimitiveBuiltins, OwnColoursSetBitZeroAndDrawColoursClearIt) {
    GraphicsRecorder r;
    // With a recorder attached the vertices land in r.points, where their packed colours can be
    // read back.
    Primitive3D.recording = &r;
    DrawColour.colour = 0xFF0000FFu;  // red 255
    Call("d3d_primitive_begin", {N(kPrimPointList)});
    // Half of 255 is 127.5, cut to 127, so the alpha byte is 0x7F. Red 0xFF already has bit 0 set
    // and stays as it is.
    Call("d3d_vertex_colour", Ns({0, 0, 0, 0x0000FF, 0.5}));
    // The other spelling of the same built-in: 0xFE with bit 0 set becomes 0xFF, and alpha 2 is
    // held to 1.
    Call("d3d_vertex_color", Ns({0, 0, 0, 0x0000FE, 2}));
    // Alpha -1 is held to 0, and green alone still gains bit 0, which shows up as a red of 1.
    Call("d3d_vertex_normal_colour", Ns({0, 0, 0, 0, 0, 1, 0x00FF00, -1}));
    Call("d3d_vertex", Ns({0, 0, 0}));
    Call("d3d_primitive_end");
    // Detached before the ASSERT, which leaves the function when it fails and would otherwise
    // leave the pointer on a dead recorder until TearDown.
    Primitive3D.recording = nullptr;
    ASSERT_EQ(r.points.size(), 4u);
    EXPECT_EQ(r.points[0].colour, 0x7F0000FFu);  // alpha 0.5 -> 127
    EXPECT_EQ(r.points[1].colour, 0xFF0000FFu);  // red 254 stored as 255, alpha clamped
    EXPECT_EQ(r.points[2].colour, 0x0000FF01u);
    EXPECT_EQ(r.points[3].colour, 0xFF0000FEu);  // the draw colour's red 255 as 254
}

TEST_F(D3DPrimitiveBuiltins, APageEntryMapsTextureCoordinatesOntoItsRegion) {
    const int32_t page = GR_Texture_Create(64, 32, false, 0, 4);
    ZKTPageEntry entry{};
    entry.x = 16;
    entry.y = 8;
    // Crop and original sizes equal the region's, so no trimmed border shifts the mapping.
    entry.width = entry.cropWidth = entry.originalWidth = 32;
    entry.height = entry.cropHeight = entry.originalHeight = 16;
    entry.texturePage = static_cast<int16_t>(page);
    const int64_t value = GR_TextureValue_Make(&entry, &entry, page);
    RValue texture;
    // A texture value travels as a pointer-kind RValue with its 64 bits in v64; N would make it a
    // real.
    texture.kind = VALUE_PTR;
    texture.v64 = value;
    GraphicsRecorder r;
    Primitive3D.recording = &r;
    CallBuiltin("d3d_primitive_begin_texture", {N(kPrimPointList), texture});
    Call("d3d_vertex_texture", Ns({0, 0, 0, 0, 0}));
    Call("d3d_vertex_texture", Ns({0, 0, 0, 1, 1}));
    Call("d3d_primitive_end");
    EXPECT_EQ(Primitive3D.texture, page);
    // A stale value and a made-up number draw untextured, unmapped.
    GR_TextureValue_ReleaseOwner(&entry);
    CallBuiltin("d3d_primitive_begin_texture", {N(kPrimPointList), texture});
    Call("d3d_vertex_texture", Ns({0, 0, 0, 1, 1}));
    Call("d3d_primitive_end");
    EXPECT_EQ(Primitive3D.texture, -1);
    // No vertex follows this begin, so the recorder stays at three points.
    CallBuiltin("d3d_primitive_begin_texture", {N(kPrimPointList), N(123456789)});
    EXPECT_EQ(Primitive3D.texture, -1);
    Primitive3D.recording = nullptr;
    ASSERT_EQ(r.points.size(), 3u);
    // The region starts at 16 of 64 across and 8 of 32 down, so (0, 0) maps to (0.25, 0.25). Its
    // far corner, 48 of 64 and 24 of 32, gives 0.75 for both.
    EXPECT_FLOAT_EQ(r.points[0].u, 0.25f);
    EXPECT_FLOAT_EQ(r.points[0].v, 0.25f);
    EXPECT_FLOAT_EQ(r.points[1].u, 0.75f);
    EXPECT_FLOAT_EQ(r.points[1].v, 0.75f);
    // Drawn with the stale value, so u stays the 1 that was passed in.
    EXPECT_FLOAT_EQ(r.points[2].u, 1.0f);
    GR_Texture_Free(page);
}

TEST_F(D3DModelBuiltins, EveryCommandSurvivesTheFileAndTheBuffer) {
    const int32_t m = Create();
    CallBuiltin("d3d_model_primitive_begin", Ns({static_cast<double>(m), 4}));
    Call("d3d_model_vertex", Ns({static_cast<double>(m), 10, 20, 0}));
    Call("d3d_model_vertex_colour", Ns({static_cast<double>(m), 1, 2, 3, 16777215, 0.5}));
    Call("d3d_model_vertex_texture", Ns({static_cast<double>(m), 1, 2, 3, 0.125, 0.25}));
    Call("d3d_model_vertex_texture_color", Ns({static_cast<double>(m), 1, 2, 3, 4, 5, 255, 1}));
    Call("d3d_model_vertex_normal", Ns({static_cast<double>(m), 1, 2, 3, 0, 0, 1}));
    Call("d3d_model_vertex_normal_colour",
         Ns({static_cast<double>(m), 1, 2, 3, 0, 1, 0, 65280, 1}));
    Call("d3d_model_vertex_normal_texture", Ns({static_cast<double>(m), 1, 2, 3, 1, 0, 0, 0.5, 1}));
    Call("d3d_model_vertex_normal_texture_colour",
         Ns({static_cast<double>(m), 1, 2, 3, 1, 0, 0, 0.5, 1, 0x123456, 0.75}));
    Call("d3d_model_primitive_end", {N(m)});
    Call("d3d_model_block", Ns({static_cast<double>(m), 0, 0, 0, 1, 1, 1, 2, 3}));
    Call("d3d_model_cylinder", Ns({static_cast<double>(m), 0, 0, 0, 1, 1, 1, 1, 1, 1, 24}));
    Call("d3d_model_cone", Ns({static_cast<double>(m), 0, 0, 0, 1, 1, 1, 1, 1, 0, 7}));
    Call("d3d_model_ellipsoid", Ns({static_cast<double>(m), 0, 0, 0, 1, 1, 1, 1, 1, 16}));
    Call("d3d_model_wall", Ns({static_cast<double>(m), 0, 0, 0, 1, 1, 1, 1, 1}));
    Call("d3d_model_floor", Ns({static_cast<double>(m), 0, 0, 0, 1, 1, 1, 1.23456, 1}));
    // One begin, eight vertices, one end and six shapes.
    ASSERT_EQ(Model(m).commands.size(), 16u);
    // The vertex forms are types 2 to 9 and the end is type 1, so the end's 1 stands tenth, after
    // the vertices, and the shapes follow as 10 to 15.
    const int order[16] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 10, 11, 12, 13, 14, 15};
    for (size_t k = 0; k < 16; ++k) EXPECT_EQ(Model(m).commands[k].type, order[k]) << k;

    CallBuiltin("d3d_model_save", {N(m), S("models/all.txt")});
    const int32_t fromFile = Create();
    EXPECT_EQ(CallBuiltin("d3d_model_load", {N(fromFile), S("models/all.txt")}).val, 1);
    // 64 bytes cannot hold sixteen commands, so the save has to enlarge the buffer.
    const int32_t buffer = CreateBuffer(64, 1, 1);  // grows
    ASSERT_GE(buffer, 0);
    Call("d3d_model_save_buffer", Ns({static_cast<double>(m), static_cast<double>(buffer)}));
    // The save moves the position back to the start; the load reads from the
    // first byte wherever the position stands.
    EXPECT_EQ(GetBuffer(buffer)->m_Position, 0);
    GetBuffer(buffer)->Seek(buffer_seek_end, 0);
    const int32_t fromBuffer = Create();
    Call("d3d_model_load_buffer",
         Ns({static_cast<double>(fromBuffer), static_cast<double>(buffer)}));
    for (int32_t loaded : {fromFile, fromBuffer}) {
        ASSERT_EQ(Model(loaded).commands.size(), 16u) << loaded;
        // Four decimals are off by at most half of the last digit, 0.00005, which is the
        // tolerance. 1.23456 comes back as 1.2346, off by 0.00004.
        for (size_t k = 0; k < 16; ++k)
            for (int i = 0; i < 10; ++i)
                EXPECT_NEAR(Model(loaded).commands[k].s[i], Model(m).commands[k].s[i], 5e-5)
                    << loaded << " " << k << " " << i;
        EXPECT_EQ(Model(loaded).commands[1].s[0], 10);
        // s holds the arguments after the model index, so a colour that follows x, y and z is
        // s[3]. After a normal and texture coordinates as well it is s[8].
        EXPECT_EQ(Model(loaded).commands[2].s[3], 16777215);  // colours as integers
        EXPECT_EQ(Model(loaded).commands[8].s[8], 0x123456);
        EXPECT_EQ(Model(loaded).commands[11].s[8], 1);        // closed
        EXPECT_EQ(Model(loaded).commands[12].s[9], 7);        // steps
        EXPECT_EQ(Model(loaded).commands[15].s[6], 1.2346f);  // four decimals
    }
    // The file's own text: the begin line is the digit, blanks and 4.0000.
    int64_t length = 0;
    void* data = ReadSaveFile("models/all.txt", &length);
    ASSERT_NE(data, nullptr);
    const std::string text(static_cast<const char*>(data), static_cast<size_t>(length));
    // The caller owns what ReadSaveFile returns; the text is copied into the string first.
    MemoryManager::Free(data);
    // The version, the command count, then one line per command. Each number is right-aligned in
    // ten columns after a blank, and arguments the command does not use are written as zero.
    const std::string begin = "100\n16\n0     4.0000     0.0000     0.0000     0.0000     0.0000";
    EXPECT_EQ(text.substr(0, begin.size()), begin);
    EXPECT_NE(text.find("\n2    10.0000    20.0000     0.0000"), std::string::npos);
    // Create, destroy, create: the slot is handed out again.
    Call("d3d_model_destroy", {N(fromFile)});
    EXPECT_EQ(Create(), fromFile);
}

TEST_F(D3DModelBuiltins, FilesFromOutsideLoadWhatTheyHoldAndNeverMore) {
    struct Case {
        const char* text;
        size_t commands;
    } cases[] = {
        {"101\n1\n2 1 2 3 0 0 0 0 0 0 0\n", 0},           // another version
        {"100\n5\n2 1 2 3 0 0 0 0 0 0 0\n", 1},           // fewer lines than the count
        {"100\n1\n2 1 2 3 0 0 0 0 0 0 0\n2 4 5 6\n", 1},  // more lines than the count
        {"100\n2000000000\n2 1 2 3 0 0 0 0 0 0 0\n", 1},  // a count nothing holds
        {"100\n1\n3 1 2", 1},                             // a short last line, no line feed
        {"100\n-3\n2 1 2 3 0 0 0 0 0 0 0\n", 0},
        {"100\r\n\r\n2\r\n2 1 2 3 0 0 0 0 0 0 0\r\n1 0 0 0 0 0 0 0 0 0 0", 2},
        {"", 0},
    };
    const int32_t m = Create();
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteSave("odd.txt", c.text));
        // Gives the model a command to lose, so a load that appended instead of replacing would
        // show in the count, even where 0 is expected.
        Call("d3d_model_vertex", Ns({static_cast<double>(m), 9, 9, 9}));
        // The answer says that the file was found, not that its content was usable: the wrong
        // version and the empty file give 1 too.
        EXPECT_EQ(CallBuiltin("d3d_model_load", {N(m), S("odd.txt")}).val, 1) << c.text;
        EXPECT_EQ(Model(m).commands.size(), c.commands) << c.text;
    }
    // The short line keeps 0 for what it lacks.
    ASSERT_TRUE(WriteSave("odd.txt", "100\n1\n3 1 2"));
    CallBuiltin("d3d_model_load", {N(m), S("odd.txt")});
    // The line's first number, 3, is the type, so 1 and 2 land in s[0] and s[1].
    EXPECT_EQ(Model(m).commands[0].s[1], 2);
    EXPECT_EQ(Model(m).commands[0].s[2], 0);
    EXPECT_EQ(Model(m).commands[0].s[3], 0);
    // The bundle is read when the save area has no such file.
    std::ofstream(areas.bundle.File("shipped.txt")) << "100\n2\n2 1 2 3\n1\n";
    EXPECT_EQ(CallBuiltin("d3d_model_load", {N(m), S("shipped.txt")}).val, 1);
    EXPECT_EQ(Model(m).commands.size(), 2u);
    // A missing file answers 0, says so and leaves the model alone.
    std::string logged;
    // Starts at -1 so that the 0 checked below must come from the call.
    double found = -1;
    logged = Logged([&] { found = CallBuiltin("d3d_model_load", {N(m), S("gone.txt")}).val; });
    EXPECT_EQ(found, 0);
    EXPECT_NE(logged.find("d3d_model_load - unable to find file gone.txt"), std::string::npos);
    EXPECT_EQ(Model(m).commands.size(), 2u);
    // Unknown models: nothing happens.
    for (double bad : {-1.0, 77.0}) {
        CallBuiltin("d3d_model_load", {N(bad), S("odd.txt")});
        Call("d3d_model_vertex", Ns({bad, 1, 2, 3}));
        Call("d3d_model_draw", Ns({bad, 0, 0, 0, -1}));
    }
}

TEST_F(D3DModelBuiltins, ABufferOfAnotherKindOrNoneLeavesTheModelEmpty) {
    const int32_t m = Create();
    Call("d3d_model_vertex", Ns({static_cast<double>(m), 1, 2, 3}));
    const std::string logged = Logged([&] {
        // No buffer is made in this test, so index 5 names none.
        Call("d3d_model_load_buffer", Ns({static_cast<double>(m), 5}));
    });
    EXPECT_NE(logged.find("Calling d3d_model_load_buffer"), std::string::npos);
    // Unlike d3d_model_load with a missing file, a failed buffer load still empties the model.
    EXPECT_TRUE(Model(m).commands.empty());
}

TEST_F(D3DModelBuiltins, RecordingsArePerTextureAndRecolourOnlyWhenTheColourChanges) {
    const int32_t m = Create();
    const double dm = m;
    Call("d3d_model_primitive_begin", Ns({dm, kPrimTriangleList}));
    Call("d3d_model_vertex", Ns({dm, 0, 0, 0}));
    Call("d3d_model_vertex", Ns({dm, 1, 0, 0}));
    // The one vertex with its own colour; the two before it follow the draw colour.
    Call("d3d_model_vertex_colour", Ns({dm, 0, 1, 0, 0x00FF00, 1}));
    Call("d3d_model_primitive_end", {N(dm)});
    // A world matrix other than identity, so a draw that reset it instead of restoring it would be
    // caught.
    Call("d3d_transform_set_translation", Ns({3, 4, 5}));
    const std::vector<double> world = World();
    DrawColour.colour = 0xFF0000FFu;
    Call("d3d_model_draw", Ns({dm, 10, 0, 0, -1}));
    EXPECT_EQ(World(), world);  // the world matrix as it was
    D3DModel* model = D3DModel_Get(m);
    ASSERT_EQ(model->recordings.size(), 1u);
    // Owned by the model's recording list. The pointer stays good while recordings are added, and
    // dies with d3d_model_clear.
    GraphicsRecorder* r = model->recordings[0].get();
    // The draw colour's red 255 is stored as 254, with bit 0 clear to mark a vertex that may be
    // recoloured.
    EXPECT_EQ(r->triangles[0].colour, 0xFF0000FEu);
    // The same colour again: the built chunks are kept.
    Call("d3d_model_draw", Ns({dm, 10, 0, 0, -1}));
    EXPECT_TRUE(r->chunksBuilt);
    DrawColour.colour = 0xFFFF0000u;
    Call("d3d_model_draw", Ns({dm, 10, 0, 0, -1}));
    // This colour has bit 0 clear already, so it is stored unchanged.
    EXPECT_EQ(r->triangles[0].colour, 0xFFFF0000u);
    // Bit 0 is set here, so the recolouring passes this vertex by and its green stays.
    EXPECT_EQ(r->triangles[2].colour, 0xFF00FF01u);
    const int32_t texture = GR_Texture_Create(4, 4, false, 0, 4);
    // A texture this model has not been drawn with gets a recording of its own beside the
    // untextured one.
    Call("d3d_model_draw", Ns({dm, 0, 0, 0, static_cast<double>(texture)}));
    EXPECT_EQ(model->recordings.size(), 2u);
    Call("d3d_model_clear", {N(dm)});
    // Clearing empties the model but keeps its slot, so model can still be read here while r no
    // longer can.
    EXPECT_TRUE(model->recordings.empty());
    EXPECT_TRUE(model->commands.empty());
    GR_Texture_Free(texture);
}

}  // namespace
