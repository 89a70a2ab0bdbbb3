// Draws of frozen vertex buffers left out where the view cannot see them:
// which vertex programs place a vertex by the world-view-projection alone,
// the boxes a buffer keeps, when a box lies beyond the clip volume, the
// ranges of a draw that are sent, and on Mesa's off-screen context that the
// window shows the same pixels whatever is left out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/graphics/batch.h"
#include "engine/graphics/draw_bounds.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/graphics/viewport.h"
#include "platform/video/gl_dispatch.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/text_edit.h"

namespace {

// Does double duty: the source cases below are this text with one piece edited, and the pixel
// tests compile it as a real program. The edits search for exact pieces of it, so a change of
// spacing or wording here has to be repeated in their search strings.
const char kPlacingVertex[] = R"(#version 120
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5
attribute vec3 in_Position;
attribute vec4 in_Colour;
uniform mat4 vt_Matrices[MATRICES_MAX];
varying vec4 v_vColour;
void main() {
    gl_Position = vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * vec4(in_Position, 1.0);
    v_vColour = in_Colour;
}
)";

// The six vertices of a quad carry one colour, so the interpolated value is flat across the quad
// and a pixel read from its middle gives the quad's own colour.
const char kColourFragment[] = R"(#version 120
varying vec4 v_vColour;
void main() {
    gl_FragColor = v_vColour;
}
)";

// Must match the statement in kPlacingVertex character for character, since the cases replace it
// as literal text.
const std::string kPlacing =
    "gl_Position = vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * vec4(in_Position, 1.0);";

// Only the first two cases may be accepted. The rest must be refused even where the program would
// draw the same: a wrong yes lets a visible draw be dropped, while a wrong no only sends vertices
// that were not needed.
TEST(DrawBoundsSourcesTest, OnlyTheWorldViewProjectionOfThePositionPlacesAVertex) {
    const struct {
        const char* name;
        std::string vertex;
        bool placed;
    } cases[] = {
        {"the game's own program", kPlacingVertex, true},
        {"the slot by number, other spacing, a comment, the position's xyz and 1.",
         ReplacedOnce(kPlacingVertex, kPlacing,
                      "gl_Position=vt_Matrices[ 4 ] /* placed */ *\n vec4(in_Position.xyz, 1.);"),
         true},
        {"the position moved",
         ReplacedOnce(kPlacingVertex, kPlacing,
                      "gl_Position = vt_Matrices[4] * vec4(in_Position + vec3(1.0), 1.0);"),
         false},
        {"another slot",
         ReplacedOnce(kPlacingVertex, "vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION]",
                      "vt_Matrices[3]"),
         false},
        {"the result scaled",
         ReplacedOnce(kPlacingVertex, "vec4(in_Position, 1.0);", "vec4(in_Position, 1.0) * 0.5;"),
         false},
        {"gl_Position written again",
         ReplacedOnce(kPlacingVertex, "v_vColour = in_Colour;",
                      "v_vColour = in_Colour; gl_Position.x += 1.0;"),
         false},
        {"written under a condition",
         ReplacedOnce(kPlacingVertex, kPlacing, "if (in_Colour.a > 0.5) " + kPlacing), false},
        {"the slot's name given another value",
         ReplacedOnce(kPlacingVertex, "#define MATRIX_WORLD_VIEW_PROJECTION 4",
                      "#define MATRIX_WORLD_VIEW_PROJECTION 3"),
         false},
        {"the slot named without its definition",
         ReplacedOnce(kPlacingVertex, "#define MATRIX_WORLD_VIEW_PROJECTION 4\n", ""), false},
        {"a macro of its own",
         ReplacedOnce(kPlacingVertex, "#define MATRICES_MAX 5",
                      "#define MATRICES_MAX 5\n#define SHIFT 1.0"),
         false},
        {"a local standing in for the attribute",
         ReplacedOnce(kPlacingVertex, "void main() {",
                      "void main() {\n    vec3 in_Position = vec3(9.0);"),
         false},
        {"matrices of its own",
         ReplacedOnce(kPlacingVertex, "void main() {", "void main() {\n    mat4 vt_Matrices[5];"),
         false},
        {"an unterminated comment", std::string(kPlacingVertex) + "/* open", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shader_Position_Is_World_View_Projection(c.vertex), c.placed) << c.name;
}

// A format of the element types with their usages, in order.
const ZKVertexFormat* BoxFormat(const std::vector<std::pair<int32_t, int32_t>>& elements) {
    // The format under construction is shared global state: it is set here, filled by the loop and
    // closed by VertexFormat_Finish, so two formats cannot be built at once.
    VertexFormats.building = std::make_unique<ZKVertexFormat>();
    uint32_t bit = 1;
    // Each element gets the next single bit: 1 for the first, 2 for the second, 4 for a third.
    for (const auto& [type, usage] : elements) {
        VertexFormat_Add_Element(VertexFormats.building.get(), type, usage, bit);
        bit <<= 1;
    }
    // Finish gives an id, which Find turns into the pointer. The format table keeps the object, so
    // the caller must not delete it.
    return VertexFormat_Find(VertexFormat_Finish());
}

// Formats made by BoxFormat live in a global table, so it is emptied after each test; a format
// pointer must not outlive the test that asked for it.
class DrawBoundsBoxesTest : public ::testing::Test {
protected:
    void TearDown() override { VertexFormat_Free_All(); }
};

TEST_F(DrawBoundsBoxesTest, ABufferKeepsTheBoxOfItsPositionsAndOfEachRun) {
    // Positions of three floats and a colour word: vertex v at (v, -v, 2v).
    const ZKVertexFormat* f = BoxFormat({{3, kUsagePosition}, {5, kUsageColour}});
    ASSERT_NE(f, nullptr);
    // The colour word is written as a fourth float, so a vertex is four floats or 16 bytes, the
    // stride of the format above.
    const auto stream = [](int32_t count) {
        std::vector<float> v;
        for (int32_t i = 0; i < count; ++i) {
            const float colour = 0;
            v.insert(v.end(), {static_cast<float>(i), static_cast<float>(-i), 2.0f * i, colour});
        }
        return v;
    };
    // The byte size comes from the data while the vertex count is passed separately, which lets a
    // case below claim more vertices than the bytes hold.
    const auto boxes = [&](const std::vector<float>& v, int32_t count) {
        return GR_Vertex_Boxes(reinterpret_cast<const uint8_t*>(v.data()),
                               static_cast<int64_t>(v.size()) * 4, count, *f);
    };
    const std::vector<float> two = stream(2);
    VertexBoxes b = boxes(two, 2);
    ASSERT_TRUE(b.whole.known);
    // The two vertices are (0, 0, 0) and (1, -1, 2), so the box runs from (0, -1, 0) to (1, 0, 2).
    // Y is negated in the stream so that a mix-up of lowest and highest shows.
    EXPECT_EQ(b.whole.lo[0], 0);
    EXPECT_EQ(b.whole.hi[0], 1);
    EXPECT_EQ(b.whole.lo[1], -1);
    EXPECT_EQ(b.whole.hi[2], 2);
    EXPECT_TRUE(b.runs.empty());

    // Three runs: 384, 384 and the 232 left.
    const std::vector<float> many = stream(1000);
    b = boxes(many, 1000);
    ASSERT_TRUE(b.whole.known);
    EXPECT_EQ(b.whole.hi[0], 999);
    ASSERT_EQ(b.runs.size(), 3u);
    // Run 1 holds vertices 384 to 767 and run 2 holds 768 to 999. As y falls with the index, the
    // highest y of run 2 is that of its first vertex, -768, and its lowest z is 2 x 768 = 1536.
    EXPECT_EQ(b.runs[1].lo[0], 384);
    EXPECT_EQ(b.runs[1].hi[0], 767);
    EXPECT_EQ(b.runs[2].lo[2], 2 * 768);
    EXPECT_EQ(b.runs[2].hi[1], -768);

    std::vector<float> bad = stream(500);
    // This is the y of vertex 450, which lies in the second run (384 to 499). One bad coordinate
    // there is enough to make the box of the whole buffer unknown.
    bad[4 * 450 + 1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(boxes(bad, 500).whole.known) << "a position not a number";
    bad[4 * 450 + 1] = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(boxes(bad, 500).whole.known) << "an infinite position";
    // Three vertices need 48 bytes and the stream has 32, so the count must be checked against the
    // size before anything is read.
    EXPECT_FALSE(boxes(two, 3).whole.known) << "more vertices than bytes";
    EXPECT_FALSE(boxes(two, 0).whole.known) << "no vertices";

    // Two floats of position: z is 0, as GL fills it.
    const ZKVertexFormat* flat = BoxFormat({{2, kUsagePosition}});
    // Two vertices, (3, 4) and (-5, 6), with a stride of 8 bytes.
    const float xy[4] = {3, 4, -5, 6};
    b = GR_Vertex_Boxes(reinterpret_cast<const uint8_t*>(xy), sizeof xy, 2, *flat);
    ASSERT_TRUE(b.whole.known);
    EXPECT_EQ(b.whole.lo[0], -5);
    EXPECT_EQ(b.whole.hi[1], 6);
    EXPECT_EQ(b.whole.lo[2], 0);
    EXPECT_EQ(b.whole.hi[2], 0);

    // One vertex of this format is 24 bytes, exactly the six floats given, so the size is right
    // and only the second position element makes the box unknown.
    const ZKVertexFormat* twice = BoxFormat({{3, kUsagePosition}, {3, kUsagePosition}});
    const std::vector<float> six(6, 1.0f);
    EXPECT_FALSE(
        GR_Vertex_Boxes(reinterpret_cast<const uint8_t*>(six.data()), 24, 1, *twice).whole.known)
        << "two position elements";
    // The 24 bytes are more than one vertex of a lone colour word needs, so the refusal comes from
    // the missing position and not from the size.
    const ZKVertexFormat* none = BoxFormat({{5, kUsageColour}});
    EXPECT_FALSE(
        GR_Vertex_Boxes(reinterpret_cast<const uint8_t*>(six.data()), 24, 1, *none).whole.known)
        << "no position";
}

// Takes the limits axis by axis, low then high, and stores them as a low and a high corner. The
// result is marked known; a default VertexBounds stands for an unknown box.
VertexBounds BoxOf(float x0, float x1, float y0, float y1, float z0, float z1) {
    return {true, {x0, y0, z0}, {x1, y1, z1}};
}

// A point is in view when x, y and z each lie between -w and w. With the identity w is 1, so a box
// from x = 1.5 to 2 is beyond, while one starting at x = 1 only touches the plane and must be
// kept.
TEST(DrawBoundsClipTest, ABoxIsBeyondTheViewOnlyWhenAllItsCornersPassOnePlane) {
    // Clip coordinates (x, y, z, 1), and a perspective that looks down -z
    // (w = -z).
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Matrices are stored column by column, so the -1 at index 11 makes w = -z. A box at z from 1
    // to 2 gets w from -1 to -2, where no x can lie between -w and w. A box at z from -2 to -1
    // gets clip z equal to -w, just on the near plane, and still counts as in view.
    const float perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0};
    // Far from the origin and moved back: the terms GL adds are large, so
    // its sum may stray by more than a small result's own rounding.
    float far[16];
    std::memcpy(far, identity, sizeof far);
    // Index 12 is the x translation. A corner at 10001.001 lands at about 1.001, but floats near
    // 10000 are about 0.001 apart, so that excess may be rounding and the box is kept. A corner at
    // 10002 lands at 2, which is clearly beyond.
    far[12] = -10000;
    float broken[16];
    std::memcpy(broken, identity, sizeof broken);
    // A NaN in the matrix gives no answer about any plane, and without an answer the box has to be
    // drawn.
    broken[12] = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        VertexBounds box;
        const float* m;
        bool beyond;
    } cases[] = {
        {"inside", BoxOf(-0.5f, 0.5f, -0.5f, 0.5f, 0, 0), identity, false},
        {"right of the view", BoxOf(1.5f, 2, -0.5f, 0.5f, 0, 0), identity, true},
        {"below the view", BoxOf(-0.5f, 0.5f, -3, -1.5f, 0, 0), identity, true},
        {"beyond the far plane", BoxOf(-0.5f, 0.5f, -0.5f, 0.5f, 1.5f, 2), identity, true},
        {"across the right edge", BoxOf(0.5f, 2, -0.5f, 0.5f, 0, 0), identity, false},
        {"touching the right edge", BoxOf(1, 2, -0.5f, 0.5f, 0, 0), identity, false},
        {"right of the view and above it at once, no one plane", BoxOf(0.5f, 3, 0.5f, 3, 0, 0),
         identity, false},
        {"in front of the eye", BoxOf(-0.5f, 0.5f, -0.5f, 0.5f, -2, -1), perspective, false},
        {"behind the eye", BoxOf(-0.5f, 0.5f, -0.5f, 0.5f, 1, 2), perspective, true},
        {"from behind the eye to in front of it", BoxOf(-0.5f, 0.5f, -0.5f, 0.5f, -2, 2),
         perspective, false},
        {"far away, a hair past the right edge", BoxOf(10001.001f, 10002, -0.5f, 0.5f, 0, 0), far,
         false},
        {"far away, well past the right edge", BoxOf(10002, 10003, -0.5f, 0.5f, 0, 0), far, true},
        {"a box not known", VertexBounds{}, identity, false},
        {"a matrix not a number", BoxOf(1.5f, 2, -0.5f, 0.5f, 0, 0), broken, false},
    };
    for (const auto& c : cases) EXPECT_EQ(GR_Bounds_Outside_Clip(c.box, c.m), c.beyond) << c.name;
}

TEST(DrawBoundsRangesTest, OnlyTheRunsThatMayReachTheViewAreSent) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const VertexBounds in = BoxOf(0, 0.5f, 0, 0.5f, 0, 0), out = BoxOf(2, 3, 0, 0.5f, 0, 0);
    VertexBoxes boxes;
    // Spans the visible and the hidden runs, so the whole box cannot settle the matter and the
    // runs have to be looked at.
    boxes.whole = BoxOf(0, 3, 0, 0.5f, 0, 0);
    boxes.runs = {in, in, out, in};  // 3 x 384 vertices and some of a fourth run
    // 3 x 384 + 90 = 1242 vertices, so the fourth run is cut short.
    const int32_t count = 3 * kBoundsRunVertices + 90;
    std::vector<DrawRange> ranges;
    // Reads ranges by reference at each call, so it shows the result of the latest
    // GR_Visible_Ranges. That function must replace the old contents, as the test does not clear
    // them.
    const auto pairs = [&] {
        std::vector<std::pair<int32_t, int32_t>> p;
        for (const DrawRange& r : ranges) p.emplace_back(r.first, r.count);
        return p;
    };
    using Pairs = std::vector<std::pair<int32_t, int32_t>>;

    // Run 2, vertices 768 to 1151, is dropped. A run is 384 vertices or 128 whole triangles, so
    // cutting a list between runs never splits a triangle.
    GR_Visible_Ranges(boxes, true, count, identity, &ranges);
    EXPECT_EQ(pairs(), (Pairs{{0, 768}, {1152, 90}})) << "a list: its first two runs joined";
    // Triangles of a strip or fan share vertices with their neighbours, so leaving out a run would
    // lose or change triangles at its borders.
    GR_Visible_Ranges(boxes, false, count, identity, &ranges);
    EXPECT_EQ(pairs(), (Pairs{{0, count}})) << "a strip or fan: whole";
    GR_Visible_Ranges(boxes, true, count + 10, identity, &ranges);
    EXPECT_EQ(pairs(), (Pairs{{0, 768}, {1152, 100}})) << "vertices past the runs are sent";
    boxes.runs = {out, in, in, out};
    GR_Visible_Ranges(boxes, true, 4 * kBoundsRunVertices, identity, &ranges);
    EXPECT_EQ(pairs(), (Pairs{{384, 768}})) << "the middle two runs";
    // Two runs are still marked as in view, yet nothing may be sent: the whole box is decisive
    // when it lies beyond.
    boxes.whole = out;
    GR_Visible_Ranges(boxes, true, count, identity, &ranges);
    EXPECT_TRUE(ranges.empty()) << "the whole box beyond";
    // The opposite case: runs 0 and 3 still say out of view, but with the whole box unknown they
    // must not be used to drop anything.
    boxes.whole = VertexBounds{};
    GR_Visible_Ranges(boxes, true, count, identity, &ranges);
    EXPECT_EQ(pairs(), (Pairs{{0, count}})) << "boxes not known";
}

// Quad i of run r's colour: opaque, never the black of the clear.
uint32_t QuadColour(int32_t r, int32_t i) {
    // The multiplier is odd, so different quad numbers below 2^24 give different values in the low
    // 24 bits, and the + 1 keeps the first quad from giving 0. Quad 0 of run 0 becomes 0xFF2880E3.
    return 0xFF000000u | ((static_cast<uint32_t>(r * 64 + i) + 1u) * 2654435u & 0xFFFFFFu);
}

// Counts the draw calls of the table underneath, with their vertices.
struct DrawCallCount {
    // Static because a GL entry point is a plain function with no object to reach. The tables and
    // totals are therefore shared, and only one counter may exist at a time: a second would save
    // the counting table as real, and DrawArrays would then call itself.
    static inline GLDispatch real, counting;
    static inline int calls = 0;
    static inline int64_t vertices = 0;
    static void DrawArrays(GLenum mode, GLint first, GLsizei count) {
        ++calls;
        vertices += count;
        real.DrawArrays(mode, first, count);
    }
    // The current table is copied before the counting one is installed, so DrawArrays has the real
    // function to pass on to. Only that entry is replaced; other GL calls go straight through and
    // are not counted.
    DrawCallCount() {
        real = GL_Current();
        counting = real;
        counting.DrawArrays = DrawArrays;
        calls = 0;
        vertices = 0;
        GL_Install(&counting);
    }
    // Puts the saved entries back, so drawing after the scope is no longer counted.
    ~DrawCallCount() { GL_Install(&real); }
};

class DrawBoundsPixelTest : public PixelTest {
protected:
    // The base class comes first, since the view set below needs the device it brings up. The view
    // area equals the window, so positions in the buffers are window pixels.
    void SetUp() override {
        PixelTest::SetUp();
        VertexFormats.building = std::make_unique<ZKVertexFormat>();
        VertexFormat_Add_Element(VertexFormats.building.get(), 3, kUsagePosition, 1);
        VertexFormat_Add_Element(VertexFormats.building.get(), 5, kUsageColour, 2);
        format = VertexFormat_Finish();
        GR_D3D_Set_View_Port(0, 0, kSize, kSize);
        GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
    }
    // Undoes the set-up in reverse: the program is unset first, then the buffers go before the
    // formats they were filled with, and the base class is last.
    void TearDown() override {
        UseShader(nullptr);
        VertexBuffer_FreeAll();
        VertexFormat_Free_All();
        PixelTest::TearDown();
    }
    // A frozen list of 4 x 4 quads, 64 to a run of the buffer's boxes, each
    // quad of its own colour: quad i of run r at (4 (i % 16), 4 (i / 16))
    // within its run, moved right by shift[r].
    int32_t Quads(const std::vector<float>& shift) {
        const int32_t b = VertexBuffer_Create(kVertexBufferDefaultSize);
        EXPECT_EQ(VertexBuffer_Begin(b, format), VertexStatus::Ok);
        // Two triangles of three vertices make a quad, so 64 quads are 384 vertices, exactly one
        // run. This is what ties shift[r] to box r; changing either number breaks the vertex
        // counts the tests expect.
        const float corners[6][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 0}, {4, 4}, {0, 4}};
        for (size_t r = 0; r < shift.size(); ++r) {
            for (int32_t i = 0; i < 64; ++i) {
                const float x = static_cast<float>(4 * (i % 16)) + shift[r];
                // Each run fills a band 16 pixels high below the one before. Quad 17 of run 2 is
                // in column 1 and row 1, so with no shift its corner is at (4, 36).
                const float y = static_cast<float>(4 * (i / 16) + 16 * static_cast<int32_t>(r));
                const uint32_t colour[1] = {QuadColour(static_cast<int32_t>(r), i)};
                // The position is put before the colour for each vertex, the order in which SetUp
                // added the elements.
                for (const auto& c : corners) {
                    const float at[3] = {x + c[0], y + c[1], 0};
                    VertexCursor_Put(b, at);
                    VertexCursor_Put(b, colour);
                }
            }
        }
        EXPECT_EQ(VertexBuffer_End(b), VertexStatus::Ok);
        // Freezing comes after End and is needed here, as it is frozen buffers whose draws are
        // left out by their boxes.
        EXPECT_EQ(VertexBuffer_Freeze(b), VertexStatus::Ok);
        return b;
    }
    // A null pointer selects the built-in program. The attribute names are listed in the order of
    // the format's elements, position then colour.
    void UseShader(const std::string* vertex) {
        ShaderProgram* p = nullptr;
        if (vertex) {
            const std::vector<std::string> names = {"in_Position", "in_Colour"};
            std::string error;
            const int32_t index = Shader_Create_Program(*vertex, kColourFragment, &error, &names);
            EXPECT_GE(index, 0) << error;
            p = Shader_Program(index);
        }
        Shader_Set_Pending(p);
        Shader_Apply();
    }
    // The window after the buffer is drawn on black, and the draw calls and
    // vertices that reached GL.
    std::vector<uint8_t> Drawn(int32_t buffer, int32_t kind, int* calls, int64_t* vertices) {
        GR_D3D_Clear(0xFF000000u, 0, 7, 1.0f);
        {
            // The inner scope limits the counter to the submit, so neither the clear before it nor
            // the read-back after it can add to the totals.
            DrawCallCount counts;
            EXPECT_EQ(VertexBuffer_Submit(buffer, kind, nullptr), VertexStatus::Ok);
            *calls = DrawCallCount::calls;
            *vertices = DrawCallCount::vertices;
        }
        return Screen();
    }
    uint32_t format = 0;
};

TEST_F(DrawBoundsPixelTest, AListSendsOnlyTheRunsInViewAndTheWindowIsTheSame) {
    // Runs 0 and 2 in view, 1 and 3 far to the right of it.
    const int32_t b = Quads({0, 1000, 0, 1000});
    int calls = 0;
    int64_t vertices = 0;
    // The built-in program, and the game's own, both place by the matrix.
    for (const bool game : {false, true}) {
        SCOPED_TRACE(game ? "the game's program" : "the built-in program");
        const std::string vertex = kPlacingVertex;
        UseShader(game ? &vertex : nullptr);
        const std::vector<uint8_t> culled = Drawn(b, kPrimTriangleList, &calls, &vertices);
        // The visible runs 0 and 2 have run 1 between them, so they cannot be joined and take two
        // calls of 384 vertices each.
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(vertices, 2 * kBoundsRunVertices);
        // The same placing written so the rule cannot read it: all is sent.
        const std::string opaque = ReplacedOnce(kPlacingVertex, "vec4(in_Position, 1.0);",
                                                "vec4(in_Position, 1.0) + vec4(0.0);");
        // Adding a zero vector moves nothing, but the source is no longer the plain placing, so
        // this gives the uncut picture to compare with: one call of all 1536 vertices.
        UseShader(&opaque);
        const std::vector<uint8_t> whole = Drawn(b, kPrimTriangleList, &calls, &vertices);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(vertices, 4 * kBoundsRunVertices);
        // Compared byte for byte, without the tolerance of Near, since leaving out unseen runs
        // must not change a single pixel.
        EXPECT_TRUE(culled == whole) << "the window differs";
        EXPECT_TRUE(Near(whole, kSize, 2, 2, QuadColour(0, 0))) << "run 0 drawn";
        // Run 2 starts at y = 32, so (2, 34) is the middle of its first quad. In the same way (2,
        // 18) is where the first quad of run 1 would be without its shift.
        EXPECT_TRUE(Near(whole, kSize, 2, 34, QuadColour(2, 0))) << "run 2 drawn";
        EXPECT_TRUE(Near(whole, kSize, 2, 18, 0xFF000000u)) << "run 1 out of view";
    }
}

TEST_F(DrawBoundsPixelTest, ABufferOutOfViewIsLeftOutUnlessItsProgramMayMoveIt) {
    const int32_t b = Quads({1000, 1000});
    // The count is a running total, so the test looks at how much it grows. One submit adds one,
    // although the buffer has two runs.
    const int64_t culledBefore = Batch.culledDraws;
    int calls = 0;
    int64_t vertices = 0;
    std::vector<uint8_t> window = Drawn(b, kPrimTriangleList, &calls, &vertices);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Batch.culledDraws, culledBefore + 1);
    EXPECT_TRUE(Near(window, kSize, 2, 2, 0xFF000000u));
    // Points are sent whatever their box.
    Drawn(b, kPrimPointList, &calls, &vertices);
    EXPECT_EQ(calls, 1);
    // A program that moves the positions back into view draws them.
    const std::string back = ReplacedOnce(kPlacingVertex, "vec4(in_Position, 1.0);",
                                          "vec4(in_Position - vec3(1000.0, 0.0, 0.0), 1.0);");
    // The shader takes off the 1000 that Quads added. The buffer's box still lies beyond the view,
    // so this draw would be lost if the box were trusted without checking the program.
    UseShader(&back);
    window = Drawn(b, kPrimTriangleList, &calls, &vertices);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Near(window, kSize, 2, 2, QuadColour(0, 0)));
}

}  // namespace
