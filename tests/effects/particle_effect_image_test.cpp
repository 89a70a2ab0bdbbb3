// A medium explosion and a ring a few steps after they were made, drawn on
// Mesa's off-screen context in a 256 x 256 window and compared with the
// stored picture (tests/common/golden_image.h: VT_WRITE_GOLDEN=1 writes it
// again).
#include <gtest/gtest.h>


#include "engine/data/embedded_images.h"
#include "engine/effects/particles.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/runtime/random.h"
#include "tests/common/golden_image.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

constexpr int32_t kView = 256;

class EffectImageTest : public PixelTest {
protected:
    EffectImageTest() { screenWidth = screenHeight = kView; }
    void SetUp() override {
        PixelTest::SetUp();
        Particle_InitAll();
        saved = Particles.hooks;
        Particles.hooks = CParticleHooks();
        EmbeddedImages_InitRunnerTable();
        Particle_CreateShapeTextures();
        GR_Texture_Set_Interpolation(false);
        GR_Draw_Clear(kBlack);
        SeedRandom(2024);
    }
    void TearDown() override {
        Particle_FreeAll();
        Particles.hooks = saved;
        PixelTest::TearDown();
    }
    CParticleHooks saved;
};

TEST_F(EffectImageTest, AMediumExplosionAndARingMatchTheStoredPicture) {
    Effect_Create(true, EFFECT_EXPLOSION, 80, 128, 1, 0x2080FF);
    Effect_Create(false, EFFECT_RING, 180, 128, 1, 0xFFC040);
    for (int step = 0; step < 4; ++step) ParticleSystem_UpdateAll();
    // Below first, then above, as a room draws them.
    ParticleSystem_DrawIt(Particles.effects.below);
    ParticleSystem_DrawIt(Particles.effects.above);
    const std::vector<uint8_t> got = Screen();
    EXPECT_TRUE(MatchesGolden(got, kView, kView, "tests/effects/golden/explosion_ring.png"));

    // Whatever is stored: the corners are empty, the explosion is bluish
    // orange around its point and the ring is empty in its middle and lit
    // on its rim.
    EXPECT_TRUE(Near(got, kView, 0, 0, kBlack));
    EXPECT_TRUE(Near(got, kView, kView - 1, kView - 1, kBlack));
    int explosion = 0;
    for (int32_t y = 96; y < 160; ++y)
        for (int32_t x = 48; x < 112; ++x) {
            const uint8_t* p = &got[(static_cast<size_t>(y) * kView + x) * 4];
            explosion += p[0] > 40 && p[0] > p[2];
        }
    EXPECT_GT(explosion, 300);
    EXPECT_TRUE(Near(got, kView, 180, 128, kBlack));
    int rim = 0;
    for (int32_t x = 180; x < 230; ++x) rim += got[(128 * kView + x) * 4 + 1] > 40;
    EXPECT_GT(rim, 0);
}

}  // namespace
