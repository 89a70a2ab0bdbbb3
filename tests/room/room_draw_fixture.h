// The fixture of the room drawing tests: a room of 64 x 64 drawn on Mesa's
// off-screen context, its application surface in use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/background.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/particles.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/view_table.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/run_rooms.h"
#include "tests/common/fixture_game.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

using Lines = std::vector<std::string>;

// The top-left quarter of the window in a colour (0xBBGGRR).
inline void FillQuarter(uint32_t bgr) {
    GR_Draw_Set_Colour(bgr);
    GR_Draw_Set_Alpha(1.0f);
    GR_Draw_Rectangle(false, 0, 0, 31, 31);
}

// A sprite of 16 x 16 frames, one colour each (0xAARRGGBB).
inline int32_t FramesSprite(const std::vector<uint32_t>& colours) {
    const int32_t index = Sprite_AddNew();
    std::vector<std::unique_ptr<CBitmap32>> frames;
    for (uint32_t c : colours) frames.push_back(CBitmap32::CBitmap32Filled(16, 16, c));
    Sprite_Data(index)->TakeFrames(std::move(frames), false, false, false, 0, 0);
    return index;
}

// One particle system at the depth: a green square over the top-left quarter.
inline void ParticlesAt(float depth) {
    Particle_InitAll();
    const int32_t type = ParticleType_Create();
    ParticleType_SetShape(type, 2);
    ParticleType_SetSize(type, 0.5f, 0.5f, 0, 0);
    ParticleType_SetColour1(type, 0x00FF00);
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(system, depth);
    ParticleSystem_CreateParticles(system, type, 1, 16, 16);
}

class RoomDrawTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        EventLog().clear();
        GR_Surface_Reset();
        DisplayState = CDisplayState{};
        ViewTable.appSurfaceInUse = true;
        Particle_InitAll();
        GR_Texture_Set_Interpolation(false);
    }
    void TearDown() override {
        Particle_InitAll();
        EventLog().clear();
        game.Reset();
        GR_Surface_Reset();
        PixelTest::TearDown();
    }
    // The room: 64 x 64 in black, no views.
    CRoom& Room() {
        CRoom& r = game.room;
        RunRooms.current = &r;
        r.m_width = r.m_height = kSize;
        r.m_colour = 0;
        r.m_showColour = true;
        return r;
    }
    // A 32 x 32 background of one colour (0xAABBGGRR).
    static int32_t SolidBackground(uint32_t colour) {
        const int32_t index = Background_AddNew();
        Background_Data(index)->CreateColour(32, 32, colour, true);
        return index;
    }
    // Draws one frame and reads the window back.
    std::vector<uint8_t> Frame() {
        GR_D3D_Clear(kBlack, 0, 7, 1.0f);
        DrawRoom();
        return Screen();
    }

    FixtureGame game;
};
