// Sprite drawing: culling by the bounding radius, the drawer by kind, and
// the message for a frame the back end cannot draw.
#include <gtest/gtest.h>

#include "engine/data/sprite_table.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "tests/common/loader_fixture.h"

namespace {

class SpriteDrawTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        GR_Batch_Reset();
        Viewport.cull = {0, 0, 100, 100};
        entry.texturePage = static_cast<int16_t>(GR_Texture_Create(8, 8, false, 0, 4));
        index = Sprite_AddNew();
        sprite = Sprite_Data(index);
        sprite->m_numb = 3;
        sprite->m_width = sprite->m_height = 8;
        sprite->m_boundingRadius = 10;
        sprite->m_ppTPE = {&entry, &entry, nullptr};
    }
    void TearDown() override {
        GR_Batch_Reset();
        GR_Texture_FreeAll();
        Viewport = CViewport{};
        MatrixState = CMatrixState{};
        LoaderTest::TearDown();
    }
    // Quads of one texture merge into one pending batch of six vertices each.
    size_t Draws() const { return static_cast<size_t>(Batch.count / 6); }
    const Vertex24& Vertex(int32_t i) const {
        return reinterpret_cast<const Vertex24*>(Batch.store.data())[i];
    }

    ZKTPageEntry entry{};
    int32_t index = -1;
    CSprite* sprite = nullptr;
};

TEST_F(SpriteDrawTest, ACircleTouchingTheViewIsDrawnAndOneBeyondIsNot) {
    struct Row {
        float x, y, xscale;
        bool drawn;
    } rows[] = {{-10, 50, 1, true},   {-10.5f, 50, 1, false}, {110, 50, 1, true},
                {50, 111, 1, false},  {-20, 50, 2, true},     {-20, 50, -2, true},
                {-21, 50, -2, false}, {50, 50, 0, true},     {50, -10, 1, true},
                {50, -10.5f, 1, false}};
    for (const Row& r : rows) {
        GR_Batch_Reset();
        SpriteDraw(sprite, 0, 0xFFFFFF, r.x, r.y, r.xscale, 1, 0, 1);
        EXPECT_EQ(Draws(), r.drawn ? 1u : 0u) << r.x << "," << r.y << " x" << r.xscale;
    }
    // The simple form culls by the unscaled radius.
    GR_Batch_Reset();
    SpriteDrawSimple(sprite, 0, -10, 50);
    SpriteDrawSimple(sprite, 0, -11, 50);
    EXPECT_EQ(Draws(), 1u);
}

TEST_F(SpriteDrawTest, ThreeDModeStopsCullingOnlyForTheFullForm) {
    MatrixState.mode3D = true;
    SpriteDraw(sprite, 0, 0xFFFFFF, -500, -500, 1, 1, 0, 1);
    EXPECT_EQ(Draws(), 1u);
    SpriteDrawSimple(sprite, 0, -500, -500);
    EXPECT_EQ(Draws(), 1u);
    MatrixState.ortho = true;
    SpriteDrawSimple(sprite, 0, -500, -500);
    EXPECT_EQ(Draws(), 2u);
}

TEST_F(SpriteDrawTest, FramesWrapAndAMissingPageEntryIsReportedPerCall) {
    SpriteDraw(sprite, -2, 0x00FF00, 50, 50, 2, 3, 90, 0.5f);
    ASSERT_EQ(Draws(), 1u);
    // The 1-pixel crop scaled by 2 and turned by 90 degrees about (50, 50):
    // the top-right corner lies above the pivot; alpha 0.5 truncates to 127.
    EXPECT_NEAR(Vertex(1).x, 50, 1e-4);
    EXPECT_NEAR(Vertex(1).y, 48, 1e-4);
    EXPECT_EQ(Vertex(0).colour, 0x7F00FF00u);
    // Frame -1 and frame 2 have no page entry: one message per call.
    SpriteDraw(sprite, -1, 0xFFFFFF, 50, 50, 1, 1, 0, 1);
    SpriteDrawSimple(sprite, 5, 50, 50);
    EXPECT_EQ(CountLines("Error attempting to draw sprite __newsprite0"), 2) << Log();
    EXPECT_EQ(Draws(), 1u);
}

TEST_F(SpriteDrawTest, StretchedPartAndGeneralFormsDrawOnlyWhatTheyMay) {
    sprite->DrawStretched(0, 0xFFFFFF, 0, 0, 0, 10, 1);
    sprite->DrawStretched(0, 0xFFFFFF, 0, 0, 16, -1, 1);
    EXPECT_EQ(Draws(), 0u);
    sprite->DrawStretched(0, 0xFFFFFF, 0, 0, 16, 4, 1);
    ASSERT_EQ(Draws(), 1u);
    EXPECT_EQ(Vertex(2).x, 2);
    EXPECT_EQ(Vertex(2).y, 0.5f);
    // The general form culls the part as a circle around its middle, with
    // the positive radius whatever the signs of the scales.
    sprite->DrawGeneral(0, 0, 0, 8, 8, 104, 50, -1, -1, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(Draws(), 2u);
    sprite->DrawGeneral(0, 0, 0, 8, 8, 112, 50, -1, -1, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(Draws(), 2u);
    // Vector sprites draw no part.
    sprite->m_kind = SPRITE_KIND_VECTOR;
    sprite->DrawPart(0, 0xFFFFFF, 0, 0, 4, 4, 0, 0, 1, 1, 1);
    EXPECT_EQ(Draws(), 2u);
    EXPECT_EQ(CountLines("Error attempting to draw sprite __newsprite0"), 0);
}

}  // namespace
