// Legacy 3D models and their recordings on the null GL table: text save and
// load, odd and refused texts, the unrolling of strips and fans, recolouring, the
// continuation of long strips, and light counting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/batch.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/graphics_recorder.h"
#include "engine/graphics/lights.h"
#include "engine/graphics/model_3d.h"
#include "engine/graphics/primitives_3d.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/shader.h"
#include "engine/support/buffer.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/null_gl.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/temp_dir.h"

namespace {

// Runs each test with a white draw colour and no models left from the one before. Models, the
// recording pointer and the draw colour are globals, so TearDown resets them itself, before the
// base fixture takes the device down.
class Model3DTest : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        DrawColour.colour = 0xFFFFFFFFu;
    }
    void TearDown() override {
        D3DModel_FreeAll();
        // Tests point this at recorders on their own stack, so it must not stay set once a test
        // has returned.
        Primitive3D.recording = nullptr;
        DrawColour.colour = 0xFFFFFFFFu;
        NullDeviceTest::TearDown();
    }
    // Vertices whose x is their index.
    static std::vector<Vertex36> Run(int32_t n) {
        std::vector<Vertex36> v(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)].x = static_cast<float>(i);
        return v;
    }
    // The x values joined as digits, so a whole vertex order compares as one string. Readable only
    // for indices 0 to 9, since 1 followed by 2 and a single 12 would look alike.
    static std::string Xs(const std::vector<Vertex36>& list) {
        std::string s;
        for (const Vertex36& v : list) s += std::to_string(static_cast<int>(v.x));
        return s;
    }
};

TEST_F(Model3DTest, ASavedModelLoadsBackTheSame) {
    const int32_t m = D3DModel_Create();
    D3DModel_Add(m, kModelCylinder, {0, 0, 0, 10, 10, 20, 1, 1, 1, 24});
    // These fractions are exact in binary and need at most two decimals, so the four decimals of
    // the text lose nothing and the slots can be compared with EXPECT_EQ.
    D3DModel_Add(m, kModelVertexColour, {1.5, -2.25, 3, 0xFFFFFF, 0.5});
    D3DModel_Add(m, kModelBegin, {4});
    D3DModel_Add(m, kModelEnd, {});
    const std::string text = D3DModel_ToText(*D3DModel_Get(m));
    EXPECT_NE(text.find("16777215.0000"), std::string::npos);

    TempDir dir;
    const std::string path = dir.File("model.txt");
    ASSERT_TRUE(D3DModel_SaveFile(m, path.c_str()));
    const int32_t fromFile = D3DModel_Create();
    ASSERT_TRUE(D3DModel_LoadFile(fromFile, path.c_str()));
    IBuffer buffer;
    ASSERT_TRUE(D3DModel_SaveBuffer(m, &buffer));
    const int32_t fromBuffer = D3DModel_Create();
    // The buffer is handed on just as the save left it, with no seek in between, so the load has
    // to find the start of the text from there.
    ASSERT_TRUE(D3DModel_LoadBuffer(fromBuffer, &buffer));
    for (int32_t loaded : {fromFile, fromBuffer}) {
        const D3DModel* a = D3DModel_Get(m);
        const D3DModel* b = D3DModel_Get(loaded);
        ASSERT_EQ(b->commands.size(), a->commands.size());
        for (size_t k = 0; k < a->commands.size(); ++k) {
            EXPECT_EQ(b->commands[k].type, a->commands[k].type);
            // Compares all ten slots, also those the command was not given, so unused slots have
            // to survive the round trip too.
            for (int i = 0; i < 10; ++i) EXPECT_EQ(b->commands[k].s[i], a->commands[k].s[i]) << k;
        }
        // The loop above only compares the copies with the original. These fixed values also catch
        // slots that were already misplaced when the model was built.
        EXPECT_EQ(b->commands[0].s[8], 1);
        EXPECT_EQ(b->commands[0].s[9], 24);
        EXPECT_EQ(b->commands[1].s[3], 16777215);
    }
    // The slot of a destroyed model is taken again.
    D3DModel_Destroy(m);
    // The two loaded models still hold their slots, so m is the free one to be reused.
    EXPECT_EQ(D3DModel_Create(), m);
}

// Model files come from outside: only a wrong version refuses the text. The
// count bounds the lines read but sizes nothing, so a huge count in a short
// file loads the lines that are there; short lines keep 0 for what they lack.
TEST_F(Model3DTest, OddTextsLoadWhatTheyHoldAndWrongVersionsNothing) {
    // One text and what must remain of it: whether the load accepts it, how many commands the
    // model then holds, and one slot as a sample. In a line such as \"2 1 2 3\" the first number
    // is the type, so slot 2 is the 3.
    struct Case {
        const char* text;
        bool ok;
        size_t commands;
        double lastSlot2;  // slot 2 of the last command read
    } cases[] = {
        {"100\n1\n2 1 2 3 0 0 0 0 0 0 0", true, 1, 3},  // no final line feed
        {"100\r\n\r\n1\r\n2 1 2 3 0 0 0 0 0 0 0\r\n", true, 1, 3},
        {"100", true, 0, 0},
        {"101\n1\n2 1 2 3 0 0 0 0 0 0 0\n", false, 0, 0},
        {"100\n-4\n2 1 2 3 0 0 0 0 0 0 0\n", true, 0, 0},
        {"100\n2147483647\n2 1 2 3 0 0 0 0 0 0 0\n", true, 1, 3},
        {"100\n999999999999999999999\n2 1 2 5\n", true, 1, 5},
        {"100\n2\n2 1 2 3 0 0 0 0 0 0 0\n", true, 1, 3},
        {"100\n1\n2 1 2\n", true, 1, 0},
        {"100\n1\n2 1 2 3 0 0 0 0 0 0 0\n2 7 7 7\n", true, 1, 3},
        {"100\n1\nnot a command\n", true, 1, 0},
        {"", false, 0, 0},
    };
    const int32_t m = D3DModel_Create();
    for (const Case& c : cases) {
        // Gives the model a command beforehand, so the counts also show that old contents go. A
        // text refused for its version leaves 0 commands, not this leftover one.
        D3DModel_Add(m, kModelVertex, {9, 9, 9});
        EXPECT_EQ(D3DModel_FromText(m, c.text, std::string(c.text).size()), c.ok) << c.text;
        const D3DModel* model = D3DModel_Get(m);
        ASSERT_EQ(model->commands.size(), c.commands) << c.text;
        // back() on an empty vector is undefined, so the slot is read only where a command is
        // expected.
        if (c.commands) {
            EXPECT_EQ(model->commands.back().s[2], c.lastSlot2) << c.text;
        }
    }
    EXPECT_FALSE(D3DModel_LoadFile(m, "/nonexistent/model.txt"));
    // No model was created under this index, so the load must fail before it gets to the file
    // name.
    EXPECT_FALSE(D3DModel_LoadFile(m + 5, "x"));
}

TEST_F(Model3DTest, StripsAndFansAreUnrolledKeepingTheirWinding) {
    // What a run of n vertices becomes, written as vertex indices: three digits to a triangle, two
    // to a line.
    struct Case {
        int32_t kind;
        int32_t n;
        std::string triangles, lines;
    } cases[] = {
        {kPrimTriangleStrip, 5, "012321234", ""},
        {kPrimTriangleFan, 4, "012023", ""},
        {kPrimLineStrip, 3, "", "0112"},
        {kPrimTriangleStrip, 2, "", ""},
        {kPrimTriangleFan, 2, "", ""},
        {kPrimLineStrip, 1, "", ""},
    };
    // The strip of 5 gives 012, 321 and 234: every second triangle is listed backwards, because a
    // strip's winding alternates and a plain list's must not. The fan of 4 gives 012 and 023, both
    // from vertex 0. Runs too short for one triangle or line add nothing.
    for (const Case& c : cases) {
        GraphicsRecorder r;
        const std::vector<Vertex36> v = Run(c.n);
        GraphicsRecorder_AddPrimitive(&r, c.kind, c.n, v.data());
        EXPECT_EQ(Xs(r.triangles), c.triangles) << c.kind << " " << c.n;
        EXPECT_EQ(Xs(r.lines), c.lines) << c.kind << " " << c.n;
    }
    // No vertices means no chunks, and the null pointer must not be read.
    EXPECT_TRUE(GraphicsRecorder_BuildVBOs(nullptr, 0).empty());
    // Chunks of at most 999,999 vertices, a multiple of 3.
    const std::vector<Vertex36> many(2500000);
    const std::vector<RecorderChunk> chunks =
        GraphicsRecorder_BuildVBOs(many.data(), static_cast<int64_t>(many.size()));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].count, 999999);
    EXPECT_EQ(chunks[1].count, 999999);
    // 2,500,000 - 2 * 999,999 = 500,002. That is one vertex more than a multiple of 3, and the odd
    // vertex is still uploaded.
    EXPECT_EQ(chunks[2].count, 500002);
    GraphicsRecorder owner;
    // Hands the buffers to a recorder so that the release call can delete them. The local list
    // still holds the old names and is not to be used afterwards.
    owner.chunks = chunks;
    GraphicsRecorder_ReleaseVBOs(&owner);
    EXPECT_TRUE(owner.chunks.empty());
}

TEST_F(Model3DTest, LongStripsContinueAcrossTheStore) {
    GraphicsRecorder r;
    Primitive3D.recording = &r;
    GR_3D_Primitive_Begin(kPrimTriangleStrip, -1);
    // 1001 vertices are one more than the store of 1000 takes, so the last one arrives after the
    // strip has been handed on once.
    for (int i = 0; i < 1001; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
    GR_3D_Primitive_End();
    Primitive3D.recording = nullptr;
    // 998 triangles from the first 1000, then (998, 999, 1000).
    ASSERT_EQ(r.triangles.size(), 999u * 3);
    // Triangle 998, counted from 0, is an even one and so keeps its order. Had the continuation
    // lost count of odd and even, it would come out as 1000, 999, 998.
    const Vertex36* last = &r.triangles[998 * 3];
    EXPECT_EQ(last[0].x, 998);
    EXPECT_EQ(last[1].x, 999);
    EXPECT_EQ(last[2].x, 1000);
    // A fan keeps its centre and last vertex, a line strip its last vertex.
    GraphicsRecorder fan, lines;
    const std::pair<int32_t, GraphicsRecorder*> runs[] = {{kPrimTriangleFan, &fan},
                                                          {kPrimLineStrip, &lines}};
    for (const auto& [kind, into] : runs) {
        Primitive3D.recording = into;
        GR_3D_Primitive_Begin(kind, -1);
        for (int i = 0; i < 1001; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
        GR_3D_Primitive_End();
        Primitive3D.recording = nullptr;
    }
    // 1001 vertices make 999 fan triangles: 998 from the first 1000, then (0, 999, 1000) from the
    // kept centre, the kept last vertex and the new one.
    ASSERT_EQ(fan.triangles.size(), 999u * 3);
    EXPECT_EQ(fan.triangles[998 * 3].x, 0);
    EXPECT_EQ(fan.triangles[998 * 3 + 1].x, 999);
    EXPECT_EQ(fan.triangles[998 * 3 + 2].x, 1000);
    // A line strip gives one line fewer than its vertices, 1000 here, two entries each. The last
    // line joins the kept vertex 999 to the new 1000.
    ASSERT_EQ(lines.lines.size(), 1000u * 2);
    EXPECT_EQ(lines.lines[999 * 2].x, 999);
    EXPECT_EQ(lines.lines[999 * 2 + 1].x, 1000);
    // A triangle list of 1000 is handed on as 999 and 1.
    GraphicsRecorder list;
    Primitive3D.recording = &list;
    GR_3D_Primitive_Begin(kPrimTriangleList, -1);
    for (int i = 0; i < 1000; ++i) GR_3D_Vertex(static_cast<float>(i), 0, 0);
    GR_3D_Primitive_End();
    Primitive3D.recording = nullptr;
    // 999 is the largest multiple of 3 in the store, so no triangle is split between two batches.
    // The single vertex left at the end is recorded as well.
    EXPECT_EQ(list.triangles.size(), 1000u);
    EXPECT_EQ(list.triangles[999].x, 999);
}

TEST_F(Model3DTest, ModelsRecordOncePerTextureAndRecolourOnlyDrawColouredVertices) {
    const int32_t m = D3DModel_Create();
    D3DModel_Add(m, kModelBegin, {kPrimTriangleList});
    D3DModel_Add(m, kModelVertex, {0, 0, 0});
    D3DModel_Add(m, kModelVertex, {1, 0, 0});
    D3DModel_Add(m, kModelVertexColour, {0, 1, 0, 0x00FF00, 1});
    D3DModel_Add(m, kModelEnd, {});
    // Colours are stored with red in the lowest byte. The lowest bit serves as a mark: cleared for
    // a vertex that takes the draw colour (0xFF0000FF becomes 0xFF0000FE), set for one with its
    // own (0xFF00FF00 becomes 0xFF00FF01).
    DrawColour.colour = 0xFF0000FFu;  // red
    D3DModel_Draw(m, -1, 0, 0, 0);
    D3DModel* model = D3DModel_Get(m);
    ASSERT_EQ(model->recordings.size(), 1u);
    GraphicsRecorder* r = model->recordings[0].get();
    ASSERT_EQ(r->triangles.size(), 3u);
    EXPECT_EQ(r->triangles[0].colour, 0xFF0000FEu);
    EXPECT_EQ(r->triangles[2].colour, 0xFF00FF01u);
    EXPECT_TRUE(r->chunksBuilt);
    DrawColour.colour = 0xFFFF0000u;  // blue
    // Same texture, other position and draw colour: the recording is kept and only recoloured in
    // place, so r stays valid. Vertex 2 has the mark of its own colour and stays green.
    D3DModel_Draw(m, -1, 5, 0, 0);
    ASSERT_EQ(model->recordings.size(), 1u);
    EXPECT_EQ(r->triangles[1].colour, 0xFFFF0000u);
    EXPECT_EQ(r->triangles[2].colour, 0xFF00FF01u);
    // The key remembers the draw colour the recording now carries.
    EXPECT_EQ(r->colourKey, 0xFFFF0000u);

    // A model whose vertices all carry their own colour is never recoloured.
    GraphicsRecorder own;
    // A recorder to which no draw-coloured vertex was added. The odd key and the built flag would
    // both change if the recolouring did any work.
    own.colourKey = 1;
    own.chunksBuilt = true;
    GraphicsRecorder_Recolour(&own, 0xFF00FF00u);
    EXPECT_TRUE(own.chunksBuilt);
    EXPECT_EQ(own.colourKey, 1u);
}

TEST_F(Model3DTest, LinesAreDrawnInWholePairsAndTrianglesFromTheirChunk) {
    const int32_t m = D3DModel_Create();
    D3DModel_Add(m, kModelBegin, {kPrimLineList});
    // Three vertices make one line and one left over. The draw below must cover 2 of them.
    for (int i = 0; i < 3; ++i) D3DModel_Add(m, kModelVertex, {static_cast<double>(i), 0, 0});
    D3DModel_Add(m, kModelEnd, {});
    D3DModel_Add(m, kModelBlock, {0, 0, 0, 1, 1, 1, 1, 1});
    ClearCalls();
    D3DModel_Draw(m, -1, 0, 0, 0);
    const std::vector<std::string>& log = NullGL_Log();
    // Counts log entries that match in full, so the mode, the first vertex and the count all have
    // to be right.
    auto drawn = [&log](const std::string& call) {
        return std::count(log.begin(), log.end(), call);
    };
    EXPECT_EQ(drawn("DrawArrays(" + std::to_string(GL_LINES) + ", 0, 2)"), 1);
    // A block is 6 faces of 2 triangles, 36 vertices.
    EXPECT_EQ(drawn("DrawArrays(" + std::to_string(GL_TRIANGLES) + ", 0, 36)"), 1);
    EXPECT_EQ(Calls("DrawArrays"), 2);
}

// A recording's triangles go up in buffer objects of at most 999,999 vertices
// (a whole number of triangles), the last one holding the rest.
TEST_F(Model3DTest, TrianglesAreUploadedInChunksOfWholeTriangles) {
    const std::vector<Vertex36> triangles(2500000);
    ClearCalls();
    std::vector<RecorderChunk> chunks =
        GraphicsRecorder_BuildVBOs(triangles.data(), static_cast<int64_t>(triangles.size()));
    std::vector<int32_t> counts;
    for (RecorderChunk& c : chunks) {
        counts.push_back(c.count);
        EXPECT_NE(c.buffer, 0u);
        // The chunks belong to no recorder here, so the test deletes their buffers itself.
        vtgl::DeleteBuffers(1, &c.buffer);
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{999999, 999999, 500002}));
    EXPECT_EQ(Calls("BufferData"), 3);
}

TEST_F(Model3DTest, ShapesClampTheirStepsAndTakeTheDrawColour) {
    // Steps are held between 3 and 128, and each step adds two side triangles. 24 steps give 48
    // triangles, 144 vertices, with nothing added for the ends.
    struct Case {
        int32_t steps;
        size_t sideTriangles;
    } cases[] = {{2, 3 * 2}, {1000, 128 * 2}, {24, 24 * 2}};
    for (const Case& c : cases) {
        GraphicsRecorder r;
        Primitive3D.recording = &r;
        GR_3D_Draw_Cylinder(-1, false, c.steps, 0, 0, 0, 2, 2, 1, 1, 1);
        Primitive3D.recording = nullptr;
        EXPECT_EQ(r.triangles.size(), c.sideTriangles * 3) << c.steps;
    }
    GraphicsRecorder e;
    Primitive3D.recording = &e;
    GR_3D_Draw_Ellipsoid(-1, 24, 0, 0, 0, 2, 2, 2, 1, 1);
    GR_3D_Draw_Block(-1, 0, 0, 0, 1, 1, 1, 2, 3);
    Primitive3D.recording = nullptr;
    // 12 rings of 50 vertices (48 triangles each), then the block's 36.
    ASSERT_EQ(e.triangles.size(), 12u * 48 * 3 + 36);
    // The ellipsoid fills the first 12 * 48 * 3 = 1728 entries, so this is the third vertex of the
    // block. It carries the full texture repeats, 2 and 3, and white with the draw colour mark,
    // hence the final E.
    const Vertex36& c = e.triangles[12 * 48 * 3 + 2];  // corner C of face 1
    EXPECT_EQ(c.u, 2);
    EXPECT_EQ(c.v, 3);
    EXPECT_EQ(c.colour, 0xFFFFFFFEu);
    // Half of 255 is 127.5 and is cut to 0x7F. The mark of an own colour is already set in 0xFF,
    // so red does not change.
    EXPECT_EQ(GR_3D_Own_Colour(0x0000FF, 0.5f), 0x7F0000FFu);
}

TEST_F(Model3DTest, LightsAreCountedByKindAndPointRangesStayPositive) {
    GR_Light_Define_Direction(0, 0xFFFFFF, 0, 0, 1);
    GR_Light_Define_Direction(1, 0xFFFFFF, 0, 1, 0);
    GR_Light_Define_Point(10, 0x808080, 1, 2, 3, -5);  // slot 10 & 7 = 2
    int32_t dir = 0, point = 0;
    GR_Light_Counts(&dir, &point);
    // Defining a light does not switch it on, so neither kind is counted yet.
    EXPECT_EQ(dir + point, 0);
    for (int slot : {0, 1, 2}) GR_Light_Enable(slot, true);
    GR_Light_Counts(&dir, &point);
    EXPECT_EQ(dir, 2);
    EXPECT_EQ(point, 1);
    // The range of -5 is raised to 0.001, which keeps it above zero. The light defined as 10 is
    // found in slot 2.
    EXPECT_FLOAT_EQ(Shaders.lights[2].vector[3], 0.001f);
    EXPECT_NEAR(Shaders.lights[2].colour[0], 0.502f, 0.001f);
    // Redefining an enabled slot counts as its new kind at once.
    GR_Light_Define_Point(0, 0xFFFFFF, 0, 0, 0, 10);
    GR_Light_Counts(&dir, &point);
    // Slot 0 moves from one kind to the other, so the counts go from 2 and 1 to 1 and 2 with no
    // new call to enable it.
    EXPECT_EQ(dir, 1);
    EXPECT_EQ(point, 2);
    GR_Light_Set_Ambient(0x808080);
    EXPECT_NEAR(Shaders.ambient[1], 0.502f, 0.001f);
    EXPECT_EQ(Shaders.ambient[3], 1.0f);
}

// A shape draws with texture repeat on, whatever was set, and gives the
// setting back afterwards (also when it draws nothing).
TEST_F(Model3DTest, ShapesDrawWithRepeatOnAndGiveTheSettingBack) {
    // Static, so that the observer below can reach them without a capture. They outlive the test,
    // hence the reset on each run.
    static bool repeatAtDraw;
    static int draws;
    repeatAtDraw = false;
    draws = 0;
    Batch.drawObserver = [](const CBatch&) {
        repeatAtDraw = GR_Texture_Get_Repeat();
        ++draws;
    };
    GR_Texture_Set_Repeat(false);
    GR_3D_Draw_Block(-1, 0, 0, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(repeatAtDraw);
    EXPECT_FALSE(GR_Texture_Get_Repeat());
    // Both ends of this wall share x = 1 and y = 1, so it has no length and nothing is drawn. The
    // early way out must restore the setting too.
    GR_3D_Draw_Wall(-1, 1, 1, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(draws, 1);
    EXPECT_FALSE(GR_Texture_Get_Repeat());
    // Batch outlives the test, so the observer must not go on counting other tests' draws.
    Batch.drawObserver = nullptr;
}

}  // namespace
