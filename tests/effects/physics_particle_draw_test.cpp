// A physics world's particles drawn off-screen with a sprite frame through
// physics_particle_draw and physics_particle_draw_ext: quads placed at the
// particles' positions (10 pixels to the metre) about the sprite's origin,
// the particle's own colour or one tint, the type mask and category
// choosing the particles, scale and turn, and more particles than one batch
// holds each drawn once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/physics/physics_builtins.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/texture_table.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/batch_capture.h"
#include "tests/common/builtin_call.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

constexpr float kScale = 0.1f;

class PhysicsParticleDrawTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        FreeBuiltinFunctions();
        InitPhysicsFunctions();
        GR_Texture_Set_Interpolation(false);
        GR_Draw_Clear(kBlack);
        room.m_width = room.m_height = kSize;
        world = CPhysicsWorld::Create(60, kScale);
        room.m_pPhysicsWorld = world;
        RunRooms.current = &room;
    }
    void TearDown() override {
        RunRooms.current = nullptr;
        room.m_pPhysicsWorld = nullptr;
        delete world;
        FreeBuiltinFunctions();
        PixelTest::TearDown();
    }
    // A particle at (x, y) pixels, colour 0xBBGGRR, opaque.
    int32_t Particle(float x, float y, uint32_t colour, uint32_t flags = 0,
                     int32_t category = 0) {
        return world->m_particles.CreateParticle(flags, b2Vec2(x * kScale, y * kScale),
                                                 b2Vec2(0, 0), colour | 0xFF000000u, category);
    }
    // White frames of w x h with the origin given; frame k of a strip of
    // several is white only in its column k (1 pixel wide).
    static int32_t White(int32_t w, int32_t h, int32_t xo, int32_t yo, int32_t frames = 1) {
        std::vector<uint32_t> strip;
        for (int y = 0; y < h; ++y)
            for (int f = 0; f < frames; ++f)
                for (int x = 0; x < w; ++x)
                    strip.push_back(frames == 1 || x == f ? kWhite : kBlack);
        const std::vector<uint8_t> rgba = RgbaOf(strip);
        const int32_t index = Sprite_AddNew();
        EXPECT_TRUE(Sprite_Data(index)->LoadFromPixels(rgba.data(), w * frames, h, frames, false,
                                                       false, false, xo, yo, true));
        return index;
    }
    void Draw(std::vector<RValue> args) { CallBuiltin("physics_particle_draw", std::move(args)); }
    void DrawExt(std::vector<RValue> args) {
        CallBuiltin("physics_particle_draw_ext", std::move(args));
    }
    bool At(const std::vector<uint8_t>& screen, int32_t x, int32_t y, uint32_t colour) {
        const ::testing::AssertionResult r = Near(screen, kSize, x, y, colour);
        if (!r) ADD_FAILURE() << "(" << x << ", " << y << ") " << r.message();
        return r;
    }

    CRoom room;
    CPhysicsWorld* world = nullptr;
};

TEST_F(PhysicsParticleDrawTest, EachMatchingParticleGetsTheFrameAtItsPositionInItsColour) {
    const int32_t sprite = White(4, 4, 2, 2);  // covers x - 2 .. x + 1
    Particle(10, 10, 0x0000FF);                     // red, flags 0: any mask
    Particle(40, 20, 0x00FF00, 4);                  // green, flags 4
    Particle(20, 50, 0xFF0000, 8, 7);               // blue, flags 8, category 7
    Draw({N(4), N(0), N(sprite), N(0)});
    std::vector<uint8_t> px = Screen();
    At(px, 8, 8, kRed);
    At(px, 11, 11, kRed);
    At(px, 12, 10, kBlack);
    At(px, 10, 12, kBlack);
    At(px, 7, 10, kBlack);
    At(px, 38, 18, kGreen);
    At(px, 41, 21, kGreen);
    At(px, 42, 20, kBlack);
    At(px, 20, 50, kBlack);  // flags 8 share no bit with the mask
    // Category 7 only: the blue one, the others not drawn again.
    GR_Draw_Clear(kBlack);
    Draw({N(8 | 4), N(7), N(sprite), N(0)});
    px = Screen();
    At(px, 19, 49, kBlue);
    At(px, 10, 10, kBlack);
    At(px, 40, 20, kBlack);
}

TEST_F(PhysicsParticleDrawTest, SubImagesWrapAndWhatCannotBeDrawnDrawsNothing) {
    const int32_t strip = White(4, 4, 0, 0, 3);  // frame k lit in column k
    Particle(10, 10, 0xFFFFFF);
    Draw({N(0), N(0), N(strip), N(-1)});  // frame 2
    std::vector<uint8_t> px = Screen();
    At(px, 12, 11, kWhite);
    At(px, 10, 11, kBlack);
    At(px, 11, 11, kBlack);
    // A sprite that does not exist, and one without frames: nothing, quietly.
    GR_Draw_Clear(kBlack);
    Draw({N(0), N(0), N(999), N(0)});
    DrawExt({N(0), N(0), N(Sprite_AddNew()), N(0), N(1), N(1), N(0), N(0xFFFFFF), N(1)});
    px = Screen();
    for (int32_t x = 8; x < 16; ++x) At(px, x, 11, kBlack);
    EXPECT_FALSE(Error_Occurred());
    RunRooms.current->m_pPhysicsWorld = nullptr;
    Draw({N(0), N(0), N(strip), N(0)});
    EXPECT_TRUE(Raised(
        "physics_particles_draw() The current room does not have a physics world representation"));
    DrawExt({N(0), N(0), N(strip), N(0), N(1), N(1), N(0), N(0xFFFFFF), N(1)});
    EXPECT_TRUE(Raised(
        "physics_particles_draw() The current room does not have a physics world representation"));
    RunRooms.current->m_pPhysicsWorld = world;
}

TEST_F(PhysicsParticleDrawTest, TheExtendedFormScalesTurnsAboutTheOriginAndTints) {
    const int32_t bar = White(8, 2, 0, 1);  // 8 wide, 2 high, origin on its left edge
    Particle(30, 40, 0x0000FF);
    // Twice as long, turned 90 degrees: it points up from the particle,
    // x 29 .. 31, y 24 .. 40; the tint replaces the particle's colour.
    DrawExt({N(0), N(0), N(bar), N(0), N(2), N(1), N(90), N(0x00FF00), N(1)});
    std::vector<uint8_t> px = Screen();
    At(px, 30, 26, kGreen);
    At(px, 29, 38, kGreen);
    At(px, 30, 22, kBlack);
    At(px, 34, 40, kBlack);
    At(px, 30, 42, kBlack);
    // Unturned, half the alpha: half the green over black, to the right.
    GR_Draw_Clear(kBlack);
    DrawExt({N(0), N(0), N(bar), N(0), N(2), N(1), N(0), N(0x00FF00), N(0.5)});
    px = Screen();
    At(px, 44, 39, 0xBF007F00u);
    At(px, 30, 36, kBlack);
    At(px, 47, 40, kBlack);
}

// More particles than one batch holds (2,730 quads): every one of them on a
// pixel of its own, each drawn exactly once by both forms.
TEST_F(PhysicsParticleDrawTest, ParticlesBeyondOneBatchAreEachDrawnOnce) {
    const int32_t dot = White(1, 1, 0, 0);
    int32_t n = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 60; ++x, ++n)
            world->m_particles.CreateParticle(0, b2Vec2((x + 0.5f) * kScale, (y + 0.5f) * kScale),
                                              b2Vec2(0, 0), 0x80FFFFFFu, 0);
    ASSERT_GT(n, 2730 + 100);
    // Half alpha: a pixel drawn twice comes out brighter than half white.
    auto lit = [this] {
        const std::vector<uint8_t> px = Screen();
        int32_t once = 0;
        for (size_t i = 0; i < px.size(); i += 4) once += px[i] > 120 && px[i] < 136 ? 1 : 0;
        return once;
    };
    DrawExt({N(0), N(0), N(dot), N(0), N(1), N(1), N(0), N(0xFFFFFF), N(0.5)});
    EXPECT_EQ(lit(), n);
    GR_Draw_Clear(kBlack);
    Draw({N(0), N(0), N(dot), N(0)});
    EXPECT_EQ(lit(), n);
}

// The quads as the batcher receives them: corners top-left, top-right,
// bottom-right twice, bottom-left, top-left; placed by the page entry's
// offsets against the sprite's origin, a crop of 0 taken as 1; the page
// area's texture coordinates; an extended form's alpha held to 0 .. 255 and
// an angle below 0.001 radians left unturned.
TEST_F(PhysicsParticleDrawTest, QuadsFollowTheEntrysOffsetsAndCrop) {
    const std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
    const int32_t page = GR_Texture_Create_From_Pixels(16, 16, pixels.data(), pixels.size());
    // x 2, y 4, 6 x 3 on the page; offsets (1, 2); crop 0 x 4.
    static ZKTPageEntry entry{2, 4, 6, 3, 1, 2, 0, 4, 8, 8, 0};
    entry.texturePage = static_cast<int16_t>(page);
    const int32_t index = Sprite_AddNew();
    CSprite* sprite = Sprite_Data(index);
    sprite->m_numb = 1;
    sprite->m_width = sprite->m_height = 8;
    sprite->m_xorigin = 3;
    sprite->m_yorigin = 5;
    sprite->m_ppTPE = {&entry};
    Particle(20, 30, 0x123456);
    BatchCapture capture;
    const auto corners = [&] {
        const std::vector<CapturedDraw> d = capture.Take();
        std::vector<CapturedVertex> v;
        for (const CapturedDraw& draw : d) v.insert(v.end(), draw.vertices.begin(), draw.vertices.end());
        return v;
    };
    Draw({N(0), N(0), N(index), N(0)});
    std::vector<CapturedVertex> v = corners();
    ASSERT_EQ(v.size(), 6u);
    const float u0 = 2.0f / 16, v0 = 4.0f / 16, u1 = 8.0f / 16, v1 = 7.0f / 16;
    const float want[6][4] = {{18, 27, u0, v0}, {19, 27, u1, v0}, {19, 31, u1, v1},
                              {19, 31, u1, v1}, {18, 31, u0, v1}, {18, 27, u0, v0}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[static_cast<size_t>(i)].x, want[i][0], 1e-4);
        EXPECT_NEAR(v[static_cast<size_t>(i)].y, want[i][1], 1e-4);
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(i)].u, want[i][2]);
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(i)].v, want[i][3]);
        EXPECT_EQ(v[static_cast<size_t>(i)].colour, 0xFF123456u);
    }
    // Twice as wide, a turn too small to count, alpha beyond 1: the left
    // edge (3 - 1) x 2 before the particle, the right (1 - 2) x 2 after it.
    DrawExt({N(0), N(0), N(index), N(0), N(2), N(1), N(0.0005 * 57.29577951), N(0x00FF00), N(2)});
    v = corners();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, 16.0f);
    EXPECT_EQ(v[0].y, 27.0f);
    EXPECT_EQ(v[1].x, 18.0f);
    EXPECT_EQ(v[2].y, 31.0f);
    EXPECT_EQ(v[0].colour, 0xFF00FF00u);
}

}  // namespace
