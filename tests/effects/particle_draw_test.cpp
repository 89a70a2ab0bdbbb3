// Particles drawn on Mesa's off-screen context through the built-in shape
// textures: placement, colour and alpha, rotation, draw order, additive
// blending switched on and off, values that must not reach GL, and the
// depth walk room drawing uses.
#include <gtest/gtest.h>

#include <limits>

#include "engine/data/embedded_images.h"
#include "engine/effects/particle_shapes.h"
#include "engine/effects/particles.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/runtime/random.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"
#include "tools/writer/data_file.h"
#include "tools/writer/sprite_chunk.h"
#include "tools/writer/texture_chunks.h"

namespace {

constexpr int32_t kSquare = 2, kLine = 3;

class ParticleDrawTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        // A data file an earlier test loaded leaves its images, and the
        // shapes' replacements among them, behind.
        GR_Texture_Clear_Embedded_Images();
        Particle_InitShapeNames();
        Particle_InitAll();
        EmbeddedImages_InitRunnerTable();
        Particle_CreateShapeTextures();
        GR_Texture_Set_Interpolation(false);
        GR_Draw_Clear(kBlack);
        SeedRandom(7);
    }
    void TearDown() override {
        Particle_FreeAll();
        PixelTest::TearDown();
    }
    // A square type in a colour (0xBBGGRR), 32 x 32 pixels with its texture's
    // opaque middle 26 pixels wide.
    static int32_t Square(int32_t colour, float size = 0.5f) {
        const int32_t t = ParticleType_Create();
        ParticleType_SetShape(t, kSquare);
        ParticleType_SetSize(t, size, size, 0, 0);
        ParticleType_SetColour1(t, colour);
        return t;
    }
};

TEST_F(ParticleDrawTest, ShapesAreCentredOnTheParticleInItsColourAndAlpha) {
    const int32_t s = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(s, Square(0x0000FF), 1, 20, 20);
    const int32_t half = Square(0x0000FF);
    ParticleType_SetAlpha1(half, 0.5f);
    ParticleSystem_CreateParticles(s, half, 1, 50, 50);
    ParticleSystem_DrawIt(s);
    const std::vector<uint8_t> px = Screen();
    EXPECT_TRUE(Near(px, kSize, 20, 20, kRed));
    EXPECT_TRUE(Near(px, kSize, 8, 20, kRed));
    EXPECT_TRUE(Near(px, kSize, 6, 20, kBlack));
    EXPECT_TRUE(Near(px, kSize, 20, 33, kBlack));
    // Half the red over black (the destination alpha blends too).
    EXPECT_TRUE(Near(px, kSize, 50, 50, 0xBF00007Fu));
}

TEST_F(ParticleDrawTest, TheSystemOffsetMovesEveryParticleAndAnglesTurnTheQuad) {
    const int32_t s = ParticleSystem_Create(-1, true);
    const int32_t line = ParticleType_Create();
    ParticleType_SetShape(line, kLine);
    ParticleType_SetOrientation(line, 90, 90, 0, 0, false);
    ParticleSystem_CreateParticles(s, line, 1, 22, 12);
    ParticleSystem_SetPosition(s, 10, 20);
    ParticleSystem_DrawIt(s);
    const std::vector<uint8_t> px = Screen();
    // A line 64 pixels long, turned upright, through (32, 32).
    EXPECT_TRUE(Near(px, kSize, 32, 5, kWhite));
    EXPECT_TRUE(Near(px, kSize, 32, 60, kWhite));
    EXPECT_TRUE(Near(px, kSize, 5, 32, kBlack));
    EXPECT_TRUE(Near(px, kSize, 40, 32, kBlack));
}

TEST_F(ParticleDrawTest, OldToNewDrawsTheNewestOnTopAndNewToOldTheOldest) {
    const int32_t s = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(s, Square(0x0000FF), 1, 32, 32);
    ParticleSystem_CreateParticles(s, Square(0x00FF00), 1, 32, 32);
    ParticleSystem_DrawIt(s);
    EXPECT_TRUE(Near(Screen(), kSize, 32, 32, kGreen));
    ParticleSystem_SetDrawOrder(s, false);
    ParticleSystem_DrawIt(s);
    EXPECT_TRUE(Near(Screen(), kSize, 32, 32, kRed));
}

TEST_F(ParticleDrawTest, AdditiveTypesSwitchTheBlendOnlyWhileTheyDraw) {
    const int32_t s = ParticleSystem_Create(-1, true);
    const int32_t add = Square(0x0000FF);
    ParticleType_SetBlend(add, true);
    const int32_t blue = Square(0xFF0000), green = Square(0x00FF00);
    // Additive, then normal over it: the blend switches back.
    ParticleSystem_CreateParticles(s, add, 1, 48, 16);
    ParticleSystem_CreateParticles(s, blue, 1, 48, 16);
    // Normal, then additive over it.
    ParticleSystem_CreateParticles(s, blue, 1, 48, 48);
    ParticleSystem_CreateParticles(s, add, 1, 48, 48);
    // The system ends on an additive particle.
    ParticleSystem_CreateParticles(s, green, 1, 16, 16);
    ParticleSystem_CreateParticles(s, add, 1, 16, 16);
    ParticleSystem_DrawIt(s);
    EXPECT_TRUE(Near(Screen(), kSize, 16, 16, kYellow));
    // What is drawn after the system blends normally again.
    ParticleSystem_Draw(s, 4, 5, 1);
    const std::vector<uint8_t> px = Screen();
    EXPECT_TRUE(Near(px, kSize, 16, 16, kGreen));
    EXPECT_TRUE(Near(px, kSize, 48, 16, kBlue));
    EXPECT_TRUE(Near(px, kSize, 48, 48, 0xFFFF00FFu));  // blue plus red
}

// A particle that cannot be drawn (a shape past the last one, or no
// lifetime) ends the drawing of its system: the particles after it are not
// drawn.
TEST_F(ParticleDrawTest, AnUndrawableParticleEndsItsSystemsDrawing) {
    const int32_t badShape = Square(0x0000FF);
    ParticleType_SetShape(badShape, 14);
    const int32_t noLife = Square(0x0000FF);
    ParticleType_SetLife(noLife, 0, 0);
    const int32_t green = Square(0x00FF00);
    for (const int32_t stopper : {badShape, noLife}) {
        GR_Draw_Clear(kBlack);
        const int32_t s = ParticleSystem_Create(-1, true);
        ParticleSystem_CreateParticles(s, green, 1, 16, 16);
        ParticleSystem_CreateParticles(s, stopper, 1, 48, 16);
        ParticleSystem_CreateParticles(s, green, 1, 48, 48);
        ParticleSystem_DrawIt(s);
        const std::vector<uint8_t> px = Screen();
        EXPECT_TRUE(Near(px, kSize, 16, 16, kGreen)) << stopper;
        EXPECT_TRUE(Near(px, kSize, 48, 16, kBlack)) << stopper;
        EXPECT_TRUE(Near(px, kSize, 48, 48, kBlack)) << stopper;
        ParticleSystem_Destroy(s);
    }
}

TEST_F(ParticleDrawTest, NonFiniteSizesAndPositionsAreNotDrawnAndAlphaIsClamped) {
    const int32_t s = ParticleSystem_Create(-1, true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ParticleSystem_CreateParticles(s, Square(0x0000FF, nan), 1, 16, 16);
    const int32_t far = Square(0x0000FF);
    ParticleSystem_CreateParticles(s, far, 1, std::numeric_limits<float>::infinity(), 16);
    const int32_t bright = Square(0x00FF00);
    ParticleType_SetAlpha1(bright, 40);
    ParticleSystem_CreateParticles(s, bright, 1, 48, 48);
    GR_Batch_Flush();
    ParticleSystem_DrawIt(s);
    EXPECT_EQ(Batch.count, 6);  // one quad reached the batch
    const std::vector<uint8_t> px = Screen();
    for (int32_t y = 0; y < kSize; y += 4)
        for (int32_t x = 0; x < 32; x += 4) ASSERT_TRUE(Near(px, kSize, x, y, kBlack));
    EXPECT_TRUE(Near(px, kSize, 48, 48, kGreen));
}

TEST_F(ParticleDrawTest, TheDepthWalkFindsSystemsWithAutomaticDrawWithinATolerance) {
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), kNoParticleDepth);
    struct Row {
        float depth;
        float x;
        bool autoDraw;
    };
    const Row rows[] = {{10, 8, true}, {10.005f, 24, true}, {10.02f, 40, true}, {50, 56, false}};
    for (const Row& r : rows) {
        const int32_t s = ParticleSystem_Create(-1, true);
        ParticleSystem_SetDepth(s, r.depth);
        ParticleSystem_SetAutoDraw(s, r.autoDraw);
        ParticleSystem_CreateParticles(s, Square(0xFFFFFF, 0.2f), 1, r.x, 32);
    }
    EXPECT_FLOAT_EQ(ParticleSystem_GetMaxDepth(), 10.02f);
    EXPECT_FLOAT_EQ(ParticleSystem_GetNextDepth(10.02f), 10.005f);
    EXPECT_FLOAT_EQ(ParticleSystem_GetNextDepth(10.005f), 10);
    EXPECT_EQ(ParticleSystem_GetNextDepth(10), kNoParticleDepth);
    ParticleSystem_DrawAtDepth(10);
    const std::vector<uint8_t> px = Screen();
    EXPECT_TRUE(Near(px, kSize, 8, 32, kWhite));
    EXPECT_TRUE(Near(px, kSize, 24, 32, kWhite));
    EXPECT_TRUE(Near(px, kSize, 40, 32, kBlack));
    EXPECT_TRUE(Near(px, kSize, 56, 32, kBlack));
    // Drawing an element honours automatic draw; drawing it explicitly not.
    ParticleSystem_DrawElement(3);
    EXPECT_TRUE(Near(Screen(), kSize, 56, 32, kBlack));
    ParticleSystem_DrawIt(3);
    EXPECT_TRUE(Near(Screen(), kSize, 56, 32, kWhite));
}

// A data file's image named after a shape replaces the built-in texture,
// drawn at the shape's 64 x 64 size; sprite types draw the frame of their age.
TEST_F(ParticleDrawTest, ReplacementImagesAndSpriteFramesAreDrawn) {
    vtwriter::DataFile f;
    const int green = f.AddTexture(vtwriter::SolidPng(64, 64, 0, 255, 0));
    const int red = f.AddTexture(vtwriter::SolidPng(16, 16, 255, 0, 0));
    const int blue = f.AddTexture(vtwriter::SolidPng(16, 16, 0, 0, 255));
    const int square = f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 64, 64, int16_t(green)));
    f.embeddedImages = {{"pt_shape_square", square}};
    vtwriter::SpriteDesc sprite;
    sprite.name = "spr_two";
    sprite.width = sprite.height = 16;
    sprite.xOrigin = sprite.yOrigin = 8;
    for (int page : {red, blue})
        sprite.frames.push_back(
            f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 16, 16, int16_t(page))));
    f.sprites.push_back(sprite);
    ASSERT_TRUE(Load(f.Build()));
    Particle_InitAll();

    const int32_t s = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(s, Square(0xFFFFFF, 1), 1, 32, 32);
    ParticleSystem_DrawIt(s);
    // The built-in square leaves its border clear; the image fills it all.
    EXPECT_TRUE(Near(Screen(), kSize, 2, 2, kGreen));

    GR_Draw_Clear(kBlack);
    ParticleSystem_ClearParticles(s);
    const int32_t t = ParticleType_Create();
    ParticleType_SetSprite(t, 0, true, false, false);
    ParticleSystem_CreateParticles(s, t, 1, 32, 32);
    ParticleSystem_DrawIt(s);
    std::vector<uint8_t> px = Screen();
    EXPECT_TRUE(Near(px, kSize, 32, 32, kRed));
    EXPECT_TRUE(Near(px, kSize, 22, 32, kBlack));
    ParticleSystem_Update(s);
    ParticleSystem_Update(s);
    ParticleSystem_DrawIt(s);
    // Age 2 wraps to the first frame again; age 1 was the second.
    EXPECT_TRUE(Near(Screen(), kSize, 32, 32, kRed));
    ParticleSystem_Get(s)->particles[0].age = 1;
    ParticleSystem_DrawIt(s);
    EXPECT_TRUE(Near(Screen(), kSize, 32, 32, kBlue));
}

}  // namespace
