// The GL information map, corner ids on textured quads, and surfaces read and
// written through buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/batch.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_caps.h"
#include "engine/graphics/gl_render_target.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/header_flags.h"
#include "engine/support/buffer.h"
#include "engine/support/ds_map.h"
#include "platform/video/null_gl.h"
#include "tests/common/graphics_fixture.h"

namespace {

std::string MapText(const CDS_Map& map, const char* key) {
    const RValue k = RValue::Text(key);
    const DsMapNode* n = map.Find(&k);
    if (!n) return "<none>";
    if (n->value.Kind() == VALUE_STRING) return n->value.pString ? n->value.pString->Text() : "";
    return std::to_string(static_cast<int64_t>(n->value.val));
}

using InfoStringsTest = PixelTest;

TEST_F(InfoStringsTest, TheMapHoldsTheDriverStringsAndTheTextureLimit) {
    CDS_Map map;
    GR_GL_Get_Info_Strings(&map);
    EXPECT_EQ(map.Size(), 6);
    EXPECT_NE(MapText(map, "GL_VERSION").find("Mesa"), std::string::npos);
    EXPECT_NE(MapText(map, "GL_SHADING_LANGUAGE_VERSION"), "<none>");
    EXPECT_NE(MapText(map, "GL_EXTENSIONS").find("GL_"), std::string::npos);
    EXPECT_GE(std::stoll(MapText(map, "GL_MAX_TEXTURE_SIZE")), 1024);
    GR_GL_Get_Info_Strings(nullptr);
}

class CornerIdTest : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        texture = GR_Texture_Create(8, 8, false, 0, 0);
    }
    void TearDown() override {
        GraphicsDevice.cornerIds = false;
        NullDeviceTest::TearDown();
    }
    // Low bits (red bit 0 | blue bit 0) of the batch's first six vertices.
    static std::vector<uint32_t> Ids() {
        std::vector<uint32_t> ids;
        const auto* v = reinterpret_cast<const Vertex24*>(Batch.store.data());
        for (int i = 0; i < 6; ++i) ids.push_back(v[i].colour & 0x10001);
        GR_Batch_Reset();
        return ids;
    }
    int32_t texture = -1;
};

TEST_F(CornerIdTest, MarkedDrawersTagTheirCornersWhileTheModeIsOn) {
    ZKTPageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(texture)};
    const std::vector<uint32_t> none(6, 0x10001);
    // Vertex order TL, TR, BR, BR, BL, TL.
    const std::vector<uint32_t> tagged = {0, 1, 0x10000, 0x10000, 0x10001, 0};
    GraphicsDevice.cornerIds = true;
    ASSERT_TRUE(GR_TPE_Draw_Ext(&entry, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Ids(), tagged);
    ASSERT_TRUE(GR_Texture_Draw(texture, 0, 0));
    EXPECT_EQ(Ids(), tagged);
    // An unmarked drawer keeps one colour.
    ASSERT_TRUE(GR_Texture_Draw_Ext(texture, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Ids(), none);
    // Tiles: BL, TL, TR, TR, BR, BL.
    ASSERT_TRUE(GR_TPE_Draw_Tiled(&entry, 0, 0, 0, 0, 1, 1, true, false, 0, 0, 8, 8, 0xFFFFFF, 1));
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{0, 1, 0x10000, 0x10000, 0x10001, 0}));
    GraphicsDevice.cornerIds = false;
    ASSERT_TRUE(GR_TPE_Draw_Ext(&entry, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Ids(), none);
}

// A handle tiled across a view: its first column is the last one at or before
// the view's left edge in the tile grid through x, and columns follow until
// one reaches the right edge. Each tile is a batch of its own, so the number
// of batches and the left edge of the last tile fix the first column.
class HandleTilingTest : public NullDeviceTest {};

TEST_F(HandleTilingTest, TheFirstColumnIsTheLastOneAtOrBeforeTheViewsLeftEdge) {
    const int32_t texture = GR_Texture_Create(32, 8, false, 0, 0);
    const struct {
        float x, viewX;
        int64_t firstColumn;
    } cases[] = {
        {100, 50, 36},   // 100 mod 32 = 4, back to -28, forward to 36
        {64, 50, 32},    // on the grid: a remainder of 0 is not moved back
        {-10, 0, -10},   // a negative remainder stays
        {-50, 20, 14},   // -50 mod 32 = -18, forward to 14
        {5.5f, 0, -26},  // x is rounded to the nearest integer first (6)
    };
    constexpr float kViewWidth = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        GR_Batch_Reset();
        const int64_t before = Batch.drawCalls;
        ASSERT_TRUE(GR_Texture_Draw_Tiled(texture, 0, 0, c.x, 0, 1, 1, true, false, c.viewX, 0,
                                          kViewWidth, 8, 0xFFFFFF, 1));
        const float lastLeft = reinterpret_cast<const Vertex24*>(Batch.store.data())[0].x;
        GR_Batch_Flush();
        int64_t columns = 0;
        for (int64_t at = c.firstColumn; at < c.viewX + kViewWidth; at += 32) ++columns;
        EXPECT_EQ(Batch.drawCalls - before, columns);
        EXPECT_EQ(lastLeft, static_cast<float>(c.firstColumn + 32 * (columns - 1)));
    }
    // Rows follow the same rule: a first row (or column) that already starts
    // at or past the view's far edge draws nothing.
    const struct {
        bool htiled, vtiled;
        float viewX, viewY;
        int64_t tiles;
    } edges[] = {
        {false, true, 0, -100, 0},  // first row at 0, the view ends at -50
        {true, false, -100, 0, 0},  // first column at 0, the view ends at -50
        {false, true, 0, -20, 4},   // rows at 0, 8, 16 and 24 (< 30)
    };
    for (const auto& e : edges) {
        SCOPED_TRACE(e.viewY);
        GR_Batch_Reset();
        const int64_t before = Batch.drawCalls;
        ASSERT_TRUE(GR_Texture_Draw_Tiled(texture, 0, 0, 0, 0, 1, 1, e.htiled, e.vtiled, e.viewX,
                                          e.viewY, 50, 50, 0xFFFFFF, 1));
        GR_Batch_Flush();
        EXPECT_EQ(Batch.drawCalls - before, e.tiles);
    }
}

// A tiled page entry covers the visible-area bounds of the pass, whatever
// area the caller names: bounds 0 .. 32 wide take 6 columns of 8 (from the
// one before the left edge), 36 vertices. In the layer format it tiles only
// while the active camera is 2D: under a perspective camera it is drawn once.
TEST_F(HandleTilingTest, APageEntryTilesOverTheVisibleBoundsUnderA2DCamera) {
    const int32_t texture = GR_Texture_Create(8, 8, false, 0, 0);
    const ZKTPageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(texture)};
    const auto vertices = [&entry](float areaWidth) {
        GR_Batch_Reset();
        EXPECT_TRUE(GR_TPE_Draw_Tiled(&entry, 0, 0, 0, 0, 1, 1, true, false, 0, 0, areaWidth, 8,
                                      0xFFFFFF, 1));
        const int32_t n = Batch.count;
        GR_Batch_Reset();
        return n;
    };
    GR_D3D_Set_View_Bounds(0, 0, 32, 8, 0);
    for (float areaWidth : {8.0f, 1000.0f}) EXPECT_EQ(vertices(areaWidth), 36) << areaWidth;

    Header_SetSecondGeneration(true);
    CCamera* camera = Camera_Create();
    Camera_SetActive(camera->m_id);
    EXPECT_EQ(vertices(32), 36);
    float perspective[16];
    Matrix_Perspective(perspective, 1, 1, 1, 32000);
    camera->SetProjMat(perspective);
    ASSERT_FALSE(camera->Is2D());
    EXPECT_EQ(vertices(32), 6);
    // Outside the layer format the camera does not matter.
    Header_SetSecondGeneration(false);
    EXPECT_EQ(vertices(32), 36);
    CameraManager_FreeAll();
}

using RenderTargetTest = NullDeviceTest;

TEST_F(RenderTargetTest, AnIncompleteFramebufferIsReportedAndEverythingIsDeletedAtTheEnd) {
    {
        GLRenderTarget target(8, 4);
        EXPECT_TRUE(target.IsOk());
        EXPECT_EQ(target.AspectWbyH(), 2.0f);
        EXPECT_NE(target.RenderBuffer(), 0u);
    }
    EXPECT_EQ(Calls("DeleteFramebuffers"), 1);
    EXPECT_EQ(Calls("DeleteRenderbuffers"), 1);
    EXPECT_EQ(Calls("DeleteTextures"), 1);
    NullGL_SetFramebufferStatus(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
    GLRenderTarget broken(8, 4);
    EXPECT_FALSE(broken.IsOk());
    EXPECT_FALSE(broken.SaveToPng("never.png"));
    EXPECT_EQ(CountLines("Ooops frame buffer Kaput 0x8cd6 (36054)"), 1);
}

using SurfaceBufferTest = PixelTest;

TEST_F(SurfaceBufferTest, ABufferWrittenToASurfaceReadsBackRowForRow) {
    const int32_t surface = GR_Surface_Create(4, 2, -1);
    ASSERT_TRUE(GR_Surface_Exists(surface));
    std::vector<uint8_t> pattern(4 * 2 * 4);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + 1);
    IBuffer source(static_cast<int32_t>(pattern.size()) + 8, 0, 1);
    std::memcpy(source.m_pData + 8, pattern.data(), pattern.size());
    source.SetSurface(surface, 8);
    // Rows from the top, as the grab gives them.
    EXPECT_EQ(GR_Surface_Grab_Pixels(surface, 0, 0, 4, 2), pattern);
    // With a gap of 4 bytes after each row.
    IBuffer target(48, 0, 1);
    target.GetSurface(surface, 0, 4);
    EXPECT_EQ(std::memcmp(target.m_pData, pattern.data(), 16), 0);
    EXPECT_EQ(std::memcmp(target.m_pData + 20, pattern.data() + 16, 16), 0);
    // A range past the buffer's end changes nothing.
    IBuffer small(16, 0, 1);
    small.GetSurface(surface, 0, 0);
    EXPECT_EQ(small.m_pData[0], 0);
}

}  // namespace
