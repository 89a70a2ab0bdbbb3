// Vertex buffers drawn through the batcher on the null GL table: one batch
// while the build fits, slices of whole primitives past it, nothing for
// strips and fans past it; frozen buffers straight from their GL object.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/batch.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "platform/video/null_gl.h"
#include "tests/common/graphics_fixture.h"

namespace {

class VertexSubmitTest : public NullDeviceTest {
protected:
    void TearDown() override {
        VertexBuffer_FreeAll();
        VertexFormat_Free_All();
        NullDeviceTest::TearDown();
    }
    // A finished build of n vertices of a 36-byte format: position 3D,
    // normal, colour, texture coordinate.
    static int32_t Build(int32_t n) {
        VertexFormats.building = std::make_unique<ZKVertexFormat>();
        VertexFormat_Add_Element(VertexFormats.building.get(), 3, kUsagePosition, 1);
        VertexFormat_Add_Element(VertexFormats.building.get(), 3, kUsageNormal, 2);
        VertexFormat_Add_Element(VertexFormats.building.get(), 5, kUsageColour, 4);
        VertexFormat_Add_Element(VertexFormats.building.get(), 2, kUsageTexcoord, 8);
        const uint32_t f = VertexFormat_Finish();
        const int32_t b = VertexBuffer_Create(kVertexBufferDefaultSize);
        EXPECT_EQ(VertexBuffer_Begin(b, f), VertexStatus::Ok);
        const float three[3] = {1, 2, 3};
        const float two[2] = {1, 2};
        const uint32_t colour[1] = {0xFFFFFFFFu};
        for (int32_t i = 0; i < n; ++i) {
            VertexCursor_Put(b, three);
            VertexCursor_Put(b, three);
            VertexCursor_Put(b, colour);
            VertexCursor_Put(b, two);
        }
        EXPECT_EQ(VertexBuffer_End(b), VertexStatus::Ok);
        const CVertexBuffer* vb = GetVertexBuffer(b);
        EXPECT_EQ(vb->vertexCount, n);
        return b;
    }
    static int Draws(int mode, int count) {
        const std::string call =
            "DrawArrays(" + std::to_string(mode) + ", 0, " + std::to_string(count) + ")";
        int n = 0;
        for (const std::string& line : NullGL_Log()) n += line == call;
        return n;
    }
};

TEST_F(VertexSubmitTest, LargeListsAreDrawnInSlicesOfWholePrimitives) {
    struct Case {
        int32_t kind;
        int32_t vertices;
        int glMode;
        int slice;  // draws of this size, then one of the rest
        int slices;
    } cases[] = {
        {kPrimTriangleList, 20000, GL_TRIANGLES, 16383, 1},
        {kPrimLineList, 40000, GL_LINES, 16384, 2},
        {kPrimPointList, 16384, GL_POINTS, 16384, 1},
    };
    for (const Case& c : cases) {
        const int32_t b = Build(c.vertices);
        ClearCalls();
        ASSERT_EQ(VertexBuffer_Submit(b, c.kind, nullptr), VertexStatus::Ok);
        GR_Batch_Flush();
        EXPECT_EQ(Draws(c.glMode, c.slice), c.slices) << c.kind;
        const int rest = c.vertices - c.slice * c.slices;
        if (rest > 0) {
            EXPECT_EQ(Draws(c.glMode, rest), 1) << c.kind;
        }
        EXPECT_EQ(Calls("DrawArrays"), c.slices + (rest > 0 ? 1 : 0)) << c.kind;
    }
    EXPECT_EQ(VertexBuffer_SliceSize(kPrimTriangleList, 36), 16383);
    EXPECT_EQ(VertexBuffer_SliceSize(kPrimTriangleList, 64), 9216);
}

TEST_F(VertexSubmitTest, LargeStripsAndFansDrawNothingSmallOnesOneBatch) {
    const int32_t big = Build(20000);
    ClearCalls();
    VertexBuffer_Submit(big, kPrimTriangleStrip, nullptr);
    VertexBuffer_Submit(big, kPrimTriangleFan, nullptr);
    GR_Batch_Flush();
    EXPECT_EQ(Calls("DrawArrays"), 0);
    const int32_t small = Build(300);
    VertexBuffer_Submit(small, kPrimTriangleStrip, nullptr);
    GR_Batch_Flush();
    EXPECT_EQ(Draws(GL_TRIANGLE_STRIP, 300), 1);
}

// A frozen buffer is drawn from its GL object as any of the six kinds, the
// fan of a four-cornered floor quad included (refusing that is left to the
// validating built-in); a kind with no GL mode draws nothing.
TEST_F(VertexSubmitTest, AFrozenBufferDrawsEveryKindFromItsObject) {
    const int32_t quad = Build(4);
    ASSERT_EQ(VertexBuffer_Freeze(quad), VertexStatus::Ok);
    ASSERT_TRUE(GetVertexBuffer(quad)->frozen);
    const struct {
        int32_t kind;
        int glMode;
    } cases[] = {{kPrimPointList, GL_POINTS},
                 {kPrimLineList, GL_LINES},
                 {kPrimLineStrip, GL_LINE_STRIP},
                 {kPrimTriangleList, GL_TRIANGLES},
                 {kPrimTriangleStrip, GL_TRIANGLE_STRIP},
                 {kPrimTriangleFan, GL_TRIANGLE_FAN}};
    for (const auto& c : cases) {
        ClearCalls();
        EXPECT_EQ(VertexBuffer_Submit(quad, c.kind, nullptr), VertexStatus::Ok) << c.kind;
        EXPECT_EQ(Draws(c.glMode, 4), 1) << c.kind;
        EXPECT_EQ(Calls("DrawArrays"), 1) << c.kind;
    }
    for (const int32_t kind : {0, 7}) {
        ClearCalls();
        EXPECT_EQ(VertexBuffer_Submit(quad, kind, nullptr), VertexStatus::BadKind) << kind;
        GR_Batch_Flush();
        EXPECT_EQ(Calls("DrawArrays"), 0) << kind;
    }
}

}  // namespace
