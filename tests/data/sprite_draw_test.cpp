// Sprite drawing: culling by the bounding radius, the drawer by kind, and
// the message for a frame the back end cannot draw.
#include <gtest/gtest.h>

#include "engine/data/sprite_table.h"
#include "engine/graphics/texture_stub.h"
#include "tests/common/loader_fixture.h"

namespace {

class SpriteDrawTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        TextureStub.recordDraws = true;
        TextureStub.view.visible = {0, 0, 100, 100};
        index = Sprite_AddNew();
        sprite = Sprite_Data(index);
        sprite->m_numb = 3;
        sprite->m_width = sprite->m_height = 8;
        sprite->m_boundingRadius = 10;
        sprite->m_ppTPE = {&entry, &entry, nullptr};
    }
    void TearDown() override {
        TextureStub.recordDraws = false;
        TextureStub.draws.clear();
        TextureStub.view = RenderViewState{};
        LoaderTest::TearDown();
    }
    size_t Draws() const { return TextureStub.draws.size(); }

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
                {-21, 50, -2, false}, {50, 50, 0, true}};
    for (const Row& r : rows) {
        TextureStub.draws.clear();
        SpriteDraw(sprite, 0, 0xFFFFFF, r.x, r.y, r.xscale, 1, 0, 1);
        EXPECT_EQ(Draws(), r.drawn ? 1u : 0u) << r.x << "," << r.y << " x" << r.xscale;
    }
    // The simple form culls by the unscaled radius.
    TextureStub.draws.clear();
    SpriteDrawSimple(sprite, 0, -10, 50);
    SpriteDrawSimple(sprite, 0, -11, 50);
    EXPECT_EQ(Draws(), 1u);
}

TEST_F(SpriteDrawTest, ThreeDModeStopsCullingOnlyForTheFullForm) {
    TextureStub.view.mode3D = true;
    SpriteDraw(sprite, 0, 0xFFFFFF, -500, -500, 1, 1, 0, 1);
    EXPECT_EQ(Draws(), 1u);
    SpriteDrawSimple(sprite, 0, -500, -500);
    EXPECT_EQ(Draws(), 1u);
    TextureStub.view.cullingOff = true;
    SpriteDrawSimple(sprite, 0, -500, -500);
    EXPECT_EQ(Draws(), 2u);
}

TEST_F(SpriteDrawTest, FramesWrapAndAMissingPageEntryIsReportedPerCall) {
    SpriteDraw(sprite, -2, 0x00FF00, 50, 50, 2, 3, 90, 0.5f);
    ASSERT_EQ(Draws(), 1u);
    const StubDrawCall& call = TextureStub.draws[0];
    EXPECT_EQ(call.entry, &entry);
    EXPECT_FLOAT_EQ(call.angle, 90 * 0.017453292f);
    EXPECT_EQ(call.colour, 0x00FF00u);
    EXPECT_EQ(call.xscale, 2);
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
    EXPECT_EQ(TextureStub.draws[0].xscale, 2);
    EXPECT_EQ(TextureStub.draws[0].yscale, 0.5f);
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
