// The batcher on the null GL table: what merges into one draw, what splits
// batches, and the joins of triangle strips.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/graphics/batch.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/vertex_format.h"
#include "platform/video/null_gl.h"
#include "tests/common/graphics_fixture.h"

namespace {

// Drives the batcher and the buffer objects and judges them by the calls the null GL table logs. A
// test reserves vertices with GR_Batch_Alloc, which adds them to the pending batch or draws that
// batch first when the new piece cannot join it, then flushes and counts or compares log lines.
// Batch is global, so its count and store show what is pending. Where calls are counted after some
// set-up, ClearCalls must follow the set-up's own flush, or its draws are counted too.
class BatchTest : public NullDeviceTest {
protected:
    // A strip piece of n 16-byte vertices whose x counts from first.
    void Strip(int32_t n, float first) {
        // The caller asks for its own n vertices only; join vertices are added by the batcher, and
        // the pointer returned is already past them.
        auto* v = static_cast<Vertex16*>(GR_Batch_Alloc(kPrimTriangleStrip, nullptr, 16, n));
        ASSERT_NE(v, nullptr);
        for (int32_t i = 0; i < n; ++i) v[i] = {first + static_cast<float>(i), 0, 0, 0};
    }
    // Indexes the store as 16-byte vertices, join vertices included, so it suits only batches of
    // that format. The store can still be read after a flush.
    float X(int32_t i) const { return reinterpret_cast<const Vertex16*>(Batch.store.data())[i].x; }
    std::string Draw(int mode, int count) const {
        return "DrawArrays(" + std::to_string(mode) + ", 0, " + std::to_string(count) + ")";
    }
    // Matches whole log lines, so the primitive, the first vertex and the count must all agree.
    int DrawsLogged(const std::string& call) const {
        int n = 0;
        for (const std::string& line : NullGL_Log()) n += line == call;
        return n;
    }
};

TEST_F(BatchTest, TwoStripsJoinIntoOneDrawThroughDegenerateVertices) {
    Strip(4, 0);
    Strip(4, 10);
    // 4 + 2 join vertices + 4.
    ASSERT_EQ(Batch.count, 10);
    GR_Batch_Flush();
    // 0..3, a copy of 3, a copy of the second piece's first vertex, then it.
    const float want[10] = {0, 1, 2, 3, 3, 10, 10, 11, 12, 13};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(X(i), want[i]) << i;
    EXPECT_EQ(Calls("DrawArrays"), 1);
    EXPECT_EQ(DrawsLogged(Draw(GL_TRIANGLE_STRIP, 10)), 1);
}

TEST_F(BatchTest, AnOddStripLeavesThreeJoinSlots) {
    Strip(5, 0);
    Strip(4, 10);
    // 5 + 3 + 4. Triangles of a strip alternate in winding, so the second piece has to begin at an
    // even index to keep its facing: with three join vertices it starts at 8, with two it would
    // start at 7.
    EXPECT_EQ(Batch.count, 12);
    GR_Batch_Flush();
    const float want[12] = {0, 1, 2, 3, 4, 4, 10, 10, 10, 11, 12, 13};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(X(i), want[i]) << i;
}

TEST_F(BatchTest, FansAndLineStripsAreNeverMerged) {
    for (int kind : {kPrimTriangleFan, kPrimLineStrip}) {
        ClearCalls();
        GR_Batch_Alloc(kind, nullptr, 16, 4);
        GR_Batch_Alloc(kind, nullptr, 16, 4);
        GR_Batch_Flush();
        EXPECT_EQ(Calls("DrawArrays"), 2) << kind;
    }
}

TEST_F(BatchTest, AStateChangeBetweenTwoSpritesGivesTwoDraws) {
    const int32_t handle = GR_Texture_Create(8, 8, false, 0, 4);
    ZKTPageEntry entry{};
    entry.width = entry.height = entry.cropWidth = entry.cropHeight = 8;
    entry.texturePage = static_cast<int16_t>(handle);
    ASSERT_TRUE(GR_TPE_Draw(&entry, 0, 0));
    ASSERT_TRUE(GR_TPE_Draw(&entry, 8, 0));
    // Two sprites with the same texture and state share a batch, which is still waiting with 12
    // vertices.
    EXPECT_EQ(Calls("DrawArrays"), 0);
    GR_Draw_Set_BlendMode(1);
    ASSERT_TRUE(GR_TPE_Draw(&entry, 16, 0));
    // The first batch is drawn before the new blend factors are sent.
    const std::vector<std::string>& log = NullGL_Log();
    // The log's size stands for "not found". The loop keeps the first draw but the last matching
    // blend call.
    size_t draw = log.size(), blend = log.size();
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("DrawArrays", 0) == 0 && draw == log.size()) draw = i;
        if (log[i] ==
            "BlendFunc(" + std::to_string(GL_SRC_ALPHA) + ", " + std::to_string(GL_ONE) + ")")
            blend = i;
    }
    EXPECT_EQ(log[draw], Draw(GL_TRIANGLES, 12));
    EXPECT_LT(draw, blend);
    GR_Batch_Flush();
    EXPECT_EQ(Calls("DrawArrays"), 2);
    // The third sprite alone: two triangles, drawn by the flush above.
    EXPECT_EQ(DrawsLogged(Draw(GL_TRIANGLES, 6)), 1);
}

TEST_F(BatchTest, TheVertexLimitAndTheStoreStartNewBatches) {
    EXPECT_NE(GR_Batch_Alloc(kPrimTriangleList, nullptr, 36, kBatchMaxVertices), nullptr);
    EXPECT_EQ(Batch.count, kBatchMaxVertices);
    GR_Batch_Flush();
    GR_Batch_Alloc(kPrimTriangleList, nullptr, 16, 16000);
    GR_Batch_Alloc(kPrimTriangleList, nullptr, 16, 382);
    // One draw is the full batch flushed above. The other is made by the second request: 16000 +
    // 382 = 16382 vertices do not share a batch, though each piece fits alone, so the 16000 are
    // drawn first.
    EXPECT_EQ(Calls("DrawArrays"), 2);
    EXPECT_EQ(Batch.count, 382);
    // Larger than one batch: refused, nothing reserved.
    EXPECT_EQ(GR_Batch_Alloc(kPrimTriangleList, nullptr, 16, kBatchMaxVertices + 1), nullptr);
    // The refused request neither drew nor dropped the 382 vertices already waiting.
    EXPECT_EQ(Batch.count, 382);
    // A wide format is bounded by the store's bytes, not only the count.
    VertexFormats.building = std::make_unique<ZKVertexFormat>();
    // Four elements of 16 bytes each make the stride of 64.
    for (int i = 0; i < 4; ++i) VertexFormat_Add_Element(VertexFormats.building.get(), 4, 1, 0);
    const uint32_t wide = VertexFormat_Finish();
    ASSERT_EQ(GR_Vertex_Stride(wide), 64);
    GR_Batch_Alloc(kPrimTriangleList, nullptr, wide, 6000);
    // 9217 is well under the 16000 vertices accepted above, but at 64 bytes each they need 589888
    // bytes, more than the store takes.
    EXPECT_EQ(GR_Batch_Alloc(kPrimTriangleList, nullptr, wide, 9217), nullptr);
    GR_Batch_Alloc(kPrimTriangleList, nullptr, wide, 6000);
    // Two pieces of 6000 would need 768000 bytes, so the second starts a batch of its own and the
    // count is 6000, not 12000.
    EXPECT_EQ(Batch.count, 6000);
    EXPECT_LE(int64_t{Batch.count} * 64, kBatchMaxBytes);
}

TEST_F(BatchTest, AnUnknownFormatIsReportedAndDrawsNothing) {
    GR_Batch_Alloc(kPrimTriangleList, nullptr, kVertexFormatIdBit | 999, 3);
    GR_Batch_Flush();
    // 999 is 0x3e7, and the id bit puts the 1 in front. The count of 1 also shows that the flush
    // does not report the format a second time.
    EXPECT_EQ(CountLines("Invalid vertex format: 0x10003e7"), 1) << Log();
    EXPECT_EQ(Calls("DrawArrays"), 0);
}

// Each batch's vertices become the stream's whole storage (the earlier
// storage is left to the draws that read it), so no flush writes where a
// queued draw may still read and the driver never waits for one.
TEST_F(BatchTest, EachBatchGivesTheStreamStorageOfItsOwn) {
    std::vector<std::string> want;
    for (int32_t n : {3, 300, kBatchMaxVertices - 1}) {
        GR_Batch_Alloc(kPrimTriangleList, nullptr, 16, n);
        GR_Batch_Flush();
        // The size is that of the batch's own vertices, not of the whole store: 3 vertices of 16
        // bytes give 48.
        want.push_back("BufferData(" + std::to_string(GL_ARRAY_BUFFER) + ", " +
                       std::to_string(16 * n) + ", ptr, " + std::to_string(GL_STREAM_DRAW) + ")");
        want.push_back(Draw(GL_TRIANGLES, n));
    }
    std::vector<std::string> uploads;
    // The prefix "Buffer" also catches partial writes such as BufferSubData, which would then
    // break the comparison, while BindBuffer lines are passed over.
    for (const std::string& line : NullGL_Log())
        if (line.rfind("Buffer", 0) == 0 || line.rfind("DrawArrays", 0) == 0)
            uploads.push_back(line);
    EXPECT_EQ(uploads, want);
}

TEST_F(BatchTest, AFreedTextureLeavesTheBatchForTheWhiteTexture) {
    const int32_t handle = GR_Texture_Create(4, 4, false, 0, 4);
    GLTexture* t = GR_Texture_Get(handle);
    GR_Batch_Alloc(kPrimTriangleList, t, 24, 6);
    GR_Texture_Free(handle);
    // The batch holds a plain pointer, so freeing the texture has to clear it. The six vertices
    // stay and are still drawn.
    EXPECT_EQ(Batch.texture, nullptr);
    GR_Batch_Flush();
    EXPECT_EQ(Calls("DrawArrays"), 1);
}

TEST_F(BatchTest, AChangeOfKindTextureFormatOrProgramStartsANewBatch) {
    const int32_t handle = GR_Texture_Create(4, 4, false, 0, 4);
    GLTexture* t = GR_Texture_Get(handle);
    const int32_t program = Shader_Create_Program(
        "attribute vec3 in_Position; void main() { gl_Position = vec4(in_Position, 1.0); }",
        "void main() { gl_FragColor = vec4(1.0); }", nullptr);
    struct Case {
        const char* name;
        // Runs between the two requests, so a row can change state that is not an argument of
        // GR_Batch_Alloc.
        std::function<void()> between;
        int32_t kind;
        GLTexture* texture;
        uint32_t format;
        // 1 when the second request joined the first, 2 when it started a new batch.
        int draws;
    };
    const Case cases[] = {
        {"same kind, texture and format", [] {}, kPrimTriangleList, nullptr, 24, 1},
        {"another kind", [] {}, kPrimLineList, nullptr, 24, 2},
        {"another texture", [] {}, kPrimTriangleList, t, 24, 2},
        {"another format", [] {}, kPrimTriangleList, nullptr, 36, 2},
        {"a program change pending", [program] { Shader_Set_Pending(Shader_Program(program)); },
         kPrimTriangleList, nullptr, 24, 2},
    };
    for (const Case& c : cases) {
        // Each row begins with no program asked for and nothing waiting; the log is cleared only
        // after this flush, so its calls are not counted.
        Shader_Set_Pending(nullptr);
        GR_Batch_Flush();
        ClearCalls();
        GR_Batch_Alloc(kPrimTriangleList, nullptr, 24, 6);
        c.between();
        GR_Batch_Alloc(c.kind, c.texture, c.format, 6);
        GR_Batch_Flush();
        EXPECT_EQ(Calls("DrawArrays"), c.draws) << c.name;
    }
}

TEST_F(BatchTest, AnEmptyFlushStillChangesProgramAndGivenBackVerticesDrawNothing) {
    const int32_t program = Shader_Create_Program(
        "attribute vec3 in_Position; void main() { gl_Position = vec4(in_Position, 1.0); }",
        "void main() { gl_FragColor = vec4(1.0); }", nullptr);
    ShaderProgram* p = Shader_Program(program);
    ASSERT_NE(p, nullptr);
    Shader_Set_Pending(p);
    ClearCalls();
    // No vertices are waiting, yet the pending program must be bound here and the request marked
    // as done; a flush that returned early on an empty batch would leave it pending.
    GR_Batch_Flush();
    EXPECT_EQ(Calls("UseProgram(" + std::to_string(p->program) + ")"), 1);
    EXPECT_FALSE(Shader_Change_Pending());
    Shader_Set_Pending(nullptr);
    GR_Batch_Flush();

    const int32_t handle = GR_Texture_Create(4, 4, false, 0, 4);
    GR_Batch_Alloc(kPrimTriangleList, GR_Texture_Get(handle), 24, 6);
    // Gives back all six vertices. The batch keeps its texture, which the flush still binds, but
    // there is nothing left to draw.
    GR_Batch_Unreserve(6);
    ClearCalls();
    GR_Batch_Flush();
    EXPECT_GE(Calls("BindTexture"), 1);
    EXPECT_EQ(Calls("DrawArrays"), 0);
}

// Kinds outside 1-6 draw as triangle lists.
TEST_F(BatchTest, AnUnknownKindDrawsTriangles) {
    GR_Batch_Alloc(9, nullptr, 16, 3);
    GR_Batch_Flush();
    EXPECT_EQ(DrawsLogged(Draw(GL_TRIANGLES, 3)), 1);
}

// A frozen buffer's object is loaded for streaming when flag bit 1 is set,
// as static data otherwise; a draw of no vertices, or of a record without an
// object, does nothing.
TEST_F(BatchTest, BufferObjectsLoadByTheirUsageFlagAndDrawOnlyWhatTheyHold) {
    const uint8_t bytes[48] = {};
    // Bit 1 has the value 2, so these are the flag clear and the flag set.
    for (const uint32_t flags : {0u, 2u}) {
        GLVertexBufferObject r;
        ASSERT_TRUE(GR_VBO_Create(&r, 16, 3, flags));
        ASSERT_TRUE(GR_VBO_Has_Buffer(&r));
        ClearCalls();
        // 3 vertices x 16 bytes fill the object exactly, hence the 48 in the expected call.
        GR_VBO_Upload(&r, bytes, sizeof bytes);
        const GLenum usage = flags & 2 ? GL_STREAM_DRAW : GL_STATIC_DRAW;
        EXPECT_EQ(DrawsLogged("BufferData(" + std::to_string(GL_ARRAY_BUFFER) + ", 48, ptr, " +
                              std::to_string(usage) + ")"),
                  1)
            << flags;
        ClearCalls();
        GR_GL_Draw_Vertex_Buffer(kPrimTriangleList, 0, 16, nullptr, &r);
        EXPECT_EQ(Calls("DrawArrays"), 0);
        GR_GL_Draw_Vertex_Buffer(kPrimTriangleList, 3, 16, nullptr, &r);
        EXPECT_EQ(DrawsLogged(Draw(GL_TRIANGLES, 3)), 1);
        GR_VBO_Release(&r);
        EXPECT_FALSE(GR_VBO_Has_Buffer(&r));
        ClearCalls();
        // The record still exists but its object was released, so even a count of 3 must not reach
        // DrawArrays.
        GR_GL_Draw_Vertex_Buffer(kPrimTriangleList, 3, 16, nullptr, &r);
        EXPECT_EQ(Calls("DrawArrays"), 0);
    }
}

}  // namespace
