// A room's contents drawn for one view: the default drawing of an instance
// (its sprite frame, blend and transform), the drawing depth of each part of
// a room without layers, and the elements of a layer drawn where their layer
// and their own fields put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/device.h"
#include "engine/graphics/matrices.h"
#include "engine/room/layer_draw.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/tilemaps.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/event_info.h"
#include "tests/room/room_draw_fixture.h"

namespace {

using RoomContentsDrawTest = RoomDrawTest;

// A sprite of 16 x 16 frames: white, then green (0xAARRGGBB).
int32_t WhiteThenGreen() {
    return FramesSprite({0xFFFFFFFFu, 0xFF00FF00u});
}

// Without a draw event an instance shows its sprite: untransformed, the
// merged pass takes the frame below its image index and the instances-only
// pass the frame toward zero; transformed or coloured, it is drawn with its
// scales and blend in the frame toward zero. Its draw event, where it has
// one, runs with it as the drawn instance.
TEST_F(RoomContentsDrawTest, AnInstanceShowsItsSpriteFrameOrRunsItsDrawEvent) {
    const int plain = game.AddObject("obj_plain");
    const int drawn = game.AddObject("obj_drawn");
    game.On(drawn, EVENT_DRAW, EVENT_DRAW_NORMAL, "", [](CInstance* self) {
        EventLog_Add(RoomDraw.drawnInstance == self ? "drawn itself" : "drawn another");
    });
    ASSERT_TRUE(game.Load());
    const int32_t sprite = WhiteThenGreen();
    const int32_t tiles = SolidBackground(0xFFFFFFFFu);
    const struct {
        const char* what;
        bool merged;  // a tile in the room (outside the view) takes the merged pass
        float index, xscale;
        uint32_t blend;
        float alpha;
        uint32_t seen;
    } cases[] = {
        {"merged, -0.5", true, -0.5f, 1, 0xFFFFFF, 1, kGreen},
        {"instances only, -0.5", false, -0.5f, 1, 0xFFFFFF, 1, kWhite},
        {"scaled, -0.5", true, -0.5f, 2, 0xFFFFFF, 1, kWhite},
        {"blended", false, 0, 1, 0x0000FF, 1, kRed},
        {"faded, -0.5", true, -0.5f, 1, 0xFFFFFF, 0.5f, 0xBF808080u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRoom& room = Room();
        room.DeleteActiveInstances();
        room.ClearTiles();
        if (c.merged) {
            RoomTile t;
            t.background = tiles;
            t.x = 200;
            t.width = t.height = 8;
            room.AddTileRecord(t);
        }
        CInstance* i = game.Spawn(plain, 8, 8);
        i->SetSpriteIndex(sprite);
        i->i_imageindex = c.index;
        i->SetImageXScale(c.xscale);
        i->i_imageblend = c.blend;
        i->i_imagealpha = c.alpha;
        EXPECT_TRUE(Near(Frame(), kSize, 12, 12, c.seen));
    }
    EventLog().clear();
    game.Spawn(drawn);
    Frame();
    EXPECT_EQ(EventLog(), (Lines{"drawn itself"}));
    EXPECT_EQ(RoomDraw.drawnInstance, nullptr);
}

// In a room without layers the backgrounds draw at depth 12000, the contents
// at their depth held to at most 11000 (in the merged pass always, in the
// other passes only in 3D), and the frame goes on at -13000. Depths count
// in the layer format's 2D and in 3D.
TEST_F(RoomContentsDrawTest, LegacyContentsDrawAtTheirDepthHeldTo11000) {
    const int obj = game.AddObject("obj_depth");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_NORMAL, "", [](CInstance*) {
        EventLog_Add("draw " + std::to_string(static_cast<int>(MatrixState.depth)));
    });
    game.On(obj, EVENT_DRAW, EVENT_DRAW_END, "", [](CInstance*) {
        EventLog_Add("end " + std::to_string(static_cast<int>(MatrixState.depth)));
    });
    game.On(obj, EVENT_DRAW, EVENT_DRAW_GUI, "", [](CInstance*) {
        EventLog_Add("gui " + std::to_string(static_cast<int>(MatrixState.depth)));
    });
    ASSERT_TRUE(game.Load());
    GraphicsDevice.newMode = true;
    const int32_t tiles = SolidBackground(0xFFFFFFFFu);
    const struct {
        const char* what;
        bool tile, particles, mode3D;
        const char* draw;
    } cases[] = {
        {"merged", true, false, false, "draw 11000"},
        {"instances only", false, false, false, "draw 12000"},
        {"instances only in 3D", false, false, true, "draw 11000"},
        {"instances and particles", false, true, false, "draw 12000"},
        {"instances and particles in 3D", false, true, true, "draw 11000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRoom& room = Room();
        room.DeleteActiveInstances();
        room.ClearTiles();
        Particle_InitAll();
        if (c.tile) {
            RoomTile t;
            t.background = tiles;
            t.x = 200;
            t.width = t.height = 8;
            room.AddTileRecord(t);
        }
        if (c.particles) ParticlesAt(-100);
        game.Spawn(obj)->i_depth = 20000;
        GR_D3D_Set_3D_Mode(c.mode3D);
        EventLog().clear();
        Frame();
        GR_D3D_Set_3D_Mode(false);
        // The GUI draws at depth 0.
        EXPECT_EQ(EventLog(), (Lines{c.draw, "end -13000", "gui 0"}));
    }
    // Particles in a room without instances or tiles take the merged pass,
    // which draws them at their depth outside 3D too.
    CRoom& room = Room();
    room.DeleteActiveInstances();
    room.ClearTiles();
    ParticlesAt(50);
    static std::vector<float> depths;
    depths.clear();
    Batch.drawObserver = [](const CBatch& batch) {
        float z = 0;
        std::memcpy(&z, batch.store.data() + 8, 4);
        depths.push_back(z);
    };
    Frame();
    Batch.drawObserver = nullptr;
    Particle_InitAll();
    EXPECT_NE(std::find(depths.begin(), depths.end(), 50.0f), depths.end());
    GraphicsDevice.newMode = false;
}

// The legacy tiles are put in depth order before the frame draws them, and
// at equal depths the merged pass draws an instance before particles.
TEST_F(RoomContentsDrawTest, TilesAreSortedAndAnInstanceGoesBeforeParticlesOfItsDepth) {
    const int obj = game.AddObject("obj_red");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_NORMAL, "", [](CInstance*) { FillQuarter(0x0000FF); });
    ASSERT_TRUE(game.Load());
    CRoom& room = Room();
    RoomTile near;
    near.background = SolidBackground(0xFFFF0000u);
    near.x = 32;
    near.width = near.height = 32;
    near.depth = 10;
    room.AddTileRecord(near);
    RoomTile far = near;
    far.background = SolidBackground(0xFF0000FFu);
    far.depth = 100;
    room.AddTileRecord(far);
    game.Spawn(obj)->i_depth = 100;
    ParticlesAt(100);
    const std::vector<uint8_t> screen = Frame();
    EXPECT_TRUE(Near(screen, kSize, 40, 8, kBlue));
    EXPECT_TRUE(Near(screen, kSize, 10, 10, kGreen));
}

// The elements of a layer, one at a time, on a layer at (lx, ly).
struct ElementCase {
    const char* what;
    float lx, ly;
    bool layerVisible;
    std::function<CLayerElementBase*(int32_t sprite)> make;
    int x1, y1;
    uint32_t at1;
    int x2, y2;
    uint32_t at2;
};

CLayerBackgroundElement* BackgroundElement(int32_t sprite) {
    auto* e = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    e->m_data = std::make_unique<CLayerBackgroundData>();
    e->m_data->sprite = sprite;
    return e;
}

CLayerTileElement* TileElement(int32_t sprite) {
    auto* e = static_cast<CLayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
    e->m_visible = true;
    e->m_sprite = sprite;
    e->m_width = e->m_height = 16;
    return e;
}

TEST_F(RoomContentsDrawTest, LayerElementsDrawWhereTheirLayerAndFieldsPutThem) {
    ASSERT_TRUE(game.Load());
    Header_SetSecondGeneration(true);
    const int32_t white = WhiteThenGreen();
    const int32_t offset = WhiteThenGreen();
    Sprite_Data(offset)->m_xorigin = Sprite_Data(offset)->m_yorigin = 8;
    const ElementCase cases[] = {
        {"a sprite at its layer's offset", 32, 0, true,
         [](int32_t s) {
             auto* e = static_cast<CLayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
             e->m_sprite = s;
             e->m_y = 8;
             return e;
         },
         40, 16, kWhite, 8, 16, kBlack},
        {"a sprite in its frame", 0, 0, true,
         [](int32_t s) {
             auto* e = static_cast<CLayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
             e->m_sprite = s;
             e->m_imageIndex = 1.6f;
             return e;
         },
         8, 8, kGreen, 40, 40, kBlack},
        {"a sprite turned a quarter", 32, 32, true,
         [](int32_t s) {
             auto* e = static_cast<CLayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
             e->m_sprite = s;
             e->m_angle = 90;
             return e;
         },
         40, 24, kWhite, 40, 40, kBlack},
        {"a sprite on an invisible layer", 0, 0, false,
         [](int32_t s) {
             auto* e = static_cast<CLayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
             e->m_sprite = s;
             return e;
         },
         8, 8, kBlack, 40, 40, kBlack},
        {"a background stretched over the room", 0, 0, true,
         [](int32_t s) {
             CLayerBackgroundElement* e = BackgroundElement(s);
             e->m_data->stretch = true;
             return e;
         },
         60, 60, kWhite, 2, 2, kWhite},
        {"a background at its layer's offset, in its frame", 32, 16, true,
         [](int32_t s) {
             CLayerBackgroundElement* e = BackgroundElement(s);
             e->m_data->imageIndex = 1.6f;
             return e;
         },
         40, 24, kGreen, 8, 24, kBlack},
        {"a background tiled across only", 0, 16, true,
         [](int32_t s) {
             CLayerBackgroundElement* e = BackgroundElement(s);
             e->m_data->htiled = true;
             return e;
         },
         56, 24, kWhite, 8, 40, kBlack},
        {"an invisible background", 0, 0, true,
         [](int32_t s) {
             CLayerBackgroundElement* e = BackgroundElement(s);
             e->m_data->visible = false;
             return e;
         },
         8, 8, kBlack, 40, 40, kBlack},
        {"a background without a sprite fills the target", 0, 0, true,
         [](int32_t) {
             CLayerBackgroundElement* e = BackgroundElement(-1);
             e->m_data->blend = 0x00FF00;
             return e;
         },
         8, 8, kGreen, 60, 60, kGreen},
        {"a tile blended at its layer's offset", 32, 0, true,
         [](int32_t s) {
             CLayerTileElement* e = TileElement(s);
             e->m_blend = 0xFF0000FFu;
             return e;
         },
         40, 8, kRed, 8, 8, kBlack},
        {"a tile whose own box lies outside the view", 48, 0, true,
         [](int32_t s) {
             CLayerTileElement* e = TileElement(s);
             e->m_x = -40;
             return e;
         },
         12, 8, kBlack, 40, 8, kBlack},
        {"an invisible tile", 0, 0, true,
         [](int32_t s) {
             CLayerTileElement* e = TileElement(s);
             e->m_visible = false;
             return e;
         },
         8, 8, kBlack, 40, 40, kBlack},
    };
    for (const ElementCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRoom& room = Room();
        Layer_DestroyAll(&room);
        CLayer* layer = Layer_Create(&room, 0, "elements");
        layer->m_x = c.lx;
        layer->m_y = c.ly;
        layer->m_visible = c.layerVisible;
        Layer_AddElement(&room, layer, c.make(white), false);
        const std::vector<uint8_t> screen = Frame();
        EXPECT_TRUE(Near(screen, kSize, c.x1, c.y1, c.at1));
        EXPECT_TRUE(Near(screen, kSize, c.x2, c.y2, c.at2));
    }

    // A background tiles from its image's corner, whatever the origin.
    CRoom& room = Room();
    Layer_DestroyAll(&room);
    CLayer* layer = Layer_Create(&room, 0, "origin");
    layer->m_x = layer->m_y = 16;
    Layer_AddElement(&room, layer, BackgroundElement(offset), false);
    const std::vector<uint8_t> screen = Frame();
    EXPECT_TRUE(Near(screen, kSize, 20, 20, kWhite));
    EXPECT_TRUE(Near(screen, kSize, 10, 10, kBlack));
    EXPECT_EQ(Sprite_Data(offset)->m_xorigin, 8);

    // A tile shows its source rectangle of the sprite's first frame: here the
    // right half, red, of a frame white on the left.
    std::vector<uint32_t> halves(16 * 16, 0xFFFFFFFFu);
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) halves[static_cast<size_t>(y * 16 + x)] = 0xFFFF0000u;
    const int32_t split = Sprite_AddNew();
    std::vector<std::unique_ptr<CBitmap32>> frames;
    frames.push_back(CBitmap32::FromWords(16, 16, halves.data()));
    Sprite_Data(split)->TakeFrames(std::move(frames), false, false, false, 0, 0);
    Layer_DestroyAll(&room);
    CLayerTileElement* part = TileElement(split);
    part->m_left = 8;
    part->m_width = 8;
    Layer_AddElement(&room, Layer_Create(&room, 0, "part"), part, false);
    const std::vector<uint8_t> cut = Frame();
    EXPECT_TRUE(Near(cut, kSize, 4, 8, kRed));
    EXPECT_TRUE(Near(cut, kSize, 12, 8, kBlack));

    // A particle system on a layer draws through its element.
    Layer_DestroyAll(&room);
    ParticlesAt(0);
    EXPECT_TRUE(Near(Frame(), kSize, 16, 16, kGreen));
    Particle_InitAll();

    // Half a background's alpha over the black room.
    Layer_DestroyAll(&room);
    CLayerBackgroundElement* fill = BackgroundElement(-1);
    fill->m_data->blend = 0x00FF00;
    fill->m_data->alpha = 0.5f;
    Layer_AddElement(&room, Layer_Create(&room, 0, "fill"), fill, false);
    const std::vector<uint8_t> half = Frame();
    EXPECT_NEAR(half[(8 * kSize + 8) * 4 + 1], 128, 3);
    // The blend's colour is its low 24 bits: the opaque white a new
    // background element takes (-1) still fills at the element's alpha.
    fill->m_data->blend = -1;
    const std::vector<uint8_t> faded = Frame();
    EXPECT_NEAR(faded[(8 * kSize + 8) * 4], 128, 3);
    Layer_DestroyAll(&room);
    Header_SetSecondGeneration(false);
}

// While the layers' drawing depth is forced, every layer draws at it.
TEST_F(RoomContentsDrawTest, AForcedDrawDepthHoldsForEveryLayer) {
    const int obj = game.AddObject("obj_depth");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_NORMAL, "",
            [](CInstance*) { EventLog_Add(std::to_string(static_cast<int>(MatrixState.depth))); });
    ASSERT_TRUE(game.Load());
    Header_SetSecondGeneration(true);
    GraphicsDevice.newMode = true;
    CRoom& room = Room();
    Layer_AddInstanceToLayer(&room, Layer_Create(&room, 30, "far"), game.Spawn(obj));
    Layer_AddInstanceToLayer(&room, Layer_Create(&room, 5, "near"), game.Spawn(obj));
    Frame();
    Layer_ForceDrawDepth(true, 40);
    Frame();
    Layer_ForceDrawDepth(false, 0);
    EXPECT_EQ(EventLog(), (Lines{"30", "5", "40", "40"}));
    Layer_DestroyAll(&room);
    GraphicsDevice.newMode = false;
    Header_SetSecondGeneration(false);
}

// A layer's shader is set for its part of every pass, the draw events' walk
// and the drawing of its elements alike: a shader that does not exist is
// refused each time.
TEST_F(RoomContentsDrawTest, ALayersShaderIsSetForItsPartOfEveryPass) {
    const int obj = game.AddObject("obj_begin");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_BEGIN, "begin");
    ASSERT_TRUE(game.Load());
    Header_SetSecondGeneration(true);
    Layer_FreeScriptInstance();
    CRoom& room = Room();
    CLayer* layer = Layer_Create(&room, 0, "shaded");
    layer->m_shader = 4242;
    CInstance* shaded = game.Spawn(obj);
    Layer_AddInstanceToLayer(&room, layer, shaded);
    const RoomDrawRect rect{0, 0, kSize, kSize};
    const auto refusals = [] {
        int n = 0;
        for (const std::string& m : RuntimeError_RecordedMessages())
            n += m.find("Illegal shader handle") != std::string::npos;
        RuntimeError_ClearRecorded();
        return n;
    };
    RuntimeError_ClearRecorded();
    Room_PerformDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_BEGIN);
    EXPECT_EQ(refusals(), 1);
    Room_DrawLayers(&room, rect);
    EXPECT_EQ(refusals(), 1);
    // No object that has the event has an instance: no layer is visited.
    room.DeleteInstance(shaded);
    Room_PerformDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_BEGIN);
    EXPECT_EQ(refusals(), 0);
    Layer_DestroyAll(&room);
    Header_SetSecondGeneration(false);
}

// A tile map draws at its layer's offset, the columns and rows the view
// reaches, each cell through the element's and the global mask.
TEST_F(RoomContentsDrawTest, ATileMapDrawsTheCellsTheViewReachesAtItsLayersOffset) {
    static const uint32_t kTable[2] = {0, 1};
    CBackground* set = Background_Data(SolidBackground(0xFFFFFFFFu));
    set->m_tileWidth = set->m_tileHeight = 16;
    set->m_columns = 2;
    set->m_framesPerTile = 1;
    set->m_tileCount = 2;
    set->m_tiles = kTable;
    const int32_t tileset = Background_Count() - 1;
    const struct {
        const char* what;
        float lx, ly;
        float ex, ey;
        int32_t width, height;
        uint32_t globalMask;
        int x1, y1;
        uint32_t at1;
        int x2, y2;
        uint32_t at2;
    } cases[] = {
        {"at the layer's offset", 16, 0, 0, 0, 1, 1, kTileDefaultMask, 20, 8, kWhite, 8, 8, kBlack},
        {"the last column the view reaches", 0, 0, 8, 0, 5, 1, kTileDefaultMask, 60, 8, kWhite, 4,
         8, kBlack},
        {"the last row the view reaches", 0, 0, 0, 8, 1, 5, kTileDefaultMask, 8, 60, kWhite, 8, 4,
         kBlack},
        {"the first column the view reaches", 0, 0, -24, 0, 4, 1, kTileDefaultMask, 2, 8, kWhite,
         60, 8, kBlack},
        {"masked by the global mask", 0, 0, 0, 0, 1, 1, 0x7FFFFFFEu, 8, 8, kBlack, 40, 8, kBlack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLayer layer;
        layer.m_x = c.lx;
        layer.m_y = c.ly;
        CLayerTilemapElement map;
        map.m_tileset = tileset;
        map.m_x = c.ex;
        map.m_y = c.ey;
        map.m_width = c.width;
        map.m_height = c.height;
        map.m_cells.assign(static_cast<size_t>(c.width * c.height), 1u);
        Tilemap_SetGlobalMask(c.globalMask);
        GR_D3D_Clear(kBlack, 0, 7, 1.0f);
        Layer_DrawTilemapElement({0, 0, kSize, kSize}, &layer, &map);
        Tilemap_SetGlobalMask(kTileDefaultMask);
        const std::vector<uint8_t> screen = Screen();
        EXPECT_TRUE(Near(screen, kSize, c.x1, c.y1, c.at1));
        EXPECT_TRUE(Near(screen, kSize, c.x2, c.y2, c.at2));
    }

    // The element's own mask, and its animation frame: tile 1 shows image
    // tile 1 in frame 0 and nothing in frame 1.
    static const uint32_t kAnimated[4] = {0, 0, 1, 0};
    set->m_framesPerTile = 2;
    set->m_tiles = kAnimated;
    const struct {
        uint32_t mask;
        float frame;
        uint32_t seen;
    } cells[] = {{kTileDefaultMask, 0, kWhite}, {0x7FFFFFFEu, 0, kBlack}, {kTileDefaultMask, 1, kBlack}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.frame);
        CLayer layer;
        CLayerTilemapElement map;
        map.m_tileset = tileset;
        map.m_width = map.m_height = 1;
        map.m_cells.assign(1, 1u);
        map.m_mask = c.mask;
        map.m_frame = c.frame;
        GR_D3D_Clear(kBlack, 0, 7, 1.0f);
        Layer_DrawTilemapElement({0, 0, kSize, kSize}, &layer, &map);
        EXPECT_TRUE(Near(Screen(), kSize, 8, 8, c.seen));
    }
    set->m_framesPerTile = 1;
    set->m_tiles = kTable;

    // Only the cells the view reaches are batched, at the current drawing
    // depth: a 10 x 10 map 40 pixels above the view gives rows 2 to 6 and
    // columns 0 to 4 of the 64 x 64 view.
    static int32_t vertices = 0;
    static float z = 0;
    vertices = 0;
    Batch.drawObserver = [](const CBatch& batch) {
        vertices += batch.count;
        z = reinterpret_cast<const Vertex24*>(batch.store.data())->z;
    };
    CLayer layer;
    CLayerTilemapElement map;
    map.m_tileset = tileset;
    map.m_y = -40;
    map.m_width = map.m_height = 10;
    map.m_cells.assign(100, 1u);
    GraphicsDevice.newMode = true;
    GR_D3D_Set_Depth(123.0f);
    Layer_DrawTilemapElement({0, 0, kSize, kSize}, &layer, &map);
    GR_Batch_Flush();
    Batch.drawObserver = nullptr;
    GR_D3D_Set_Depth(0.0f);
    GraphicsDevice.newMode = false;
    EXPECT_EQ(vertices, 5 * 5 * 6);
    EXPECT_EQ(z, 123.0f);
    set->m_tiles = nullptr;
}

// A room without layers draws its visible background slots behind its
// contents and its visible foreground slots in front of them; hidden slots
// draw nothing. Unless tiled, a slot shows its image once at its place.
TEST_F(RoomContentsDrawTest, BackgroundSlotsDrawBehindAndForegroundsInFront) {
    const int obj = game.AddObject("obj_white");
    game.On(obj, EVENT_DRAW, EVENT_DRAW_NORMAL, "", [](CInstance*) { FillQuarter(0xFFFFFF); });
    ASSERT_TRUE(game.Load());
    CRoom& room = Room();
    room.m_showColour = false;
    const int32_t red = SolidBackground(0xFF0000FFu);
    const int32_t blue = SolidBackground(0xFFFF0000u);
    const int32_t green = SolidBackground(0xFF00FF00u);
    const auto slot = [&room](int k, int32_t index, bool visible, bool foreground, bool tiled,
                              float x, float y) {
        RoomBackground& b = room.m_Backgrounds[k];
        b.index = index;
        b.visible = visible;
        b.foreground = foreground;
        b.tileHorizontally = b.tileVertically = tiled;
        b.x = x;
        b.y = y;
    };
    slot(0, red, true, false, true, 0, 0);
    slot(1, blue, false, false, true, 0, 0);
    slot(2, green, true, true, false, 16, 16);
    slot(3, blue, false, true, true, 0, 0);
    game.Spawn(obj);
    // The slots draw at depth 12000 and the foregrounds at -12000 (depths
    // count in the layer format's 2D).
    static std::vector<float> depths;
    depths.clear();
    Batch.drawObserver = [](const CBatch& batch) {
        for (int32_t k = 0; k < batch.count; ++k) {
            float z = 0;
            std::memcpy(&z, batch.store.data() + static_cast<size_t>(k * batch.stride) + 8, 4);
            if (std::find(depths.begin(), depths.end(), z) == depths.end()) depths.push_back(z);
        }
    };
    GraphicsDevice.newMode = true;
    const std::vector<uint8_t> screen = Frame();
    GraphicsDevice.newMode = false;
    Batch.drawObserver = nullptr;
    EXPECT_NE(std::find(depths.begin(), depths.end(), 12000.0f), depths.end());
    EXPECT_NE(std::find(depths.begin(), depths.end(), -12000.0f), depths.end());
    EXPECT_TRUE(Near(screen, kSize, 8, 8, kWhite));     // the instance over the background
    EXPECT_TRUE(Near(screen, kSize, 24, 24, kGreen));   // the foreground over the instance
    EXPECT_TRUE(Near(screen, kSize, 40, 40, kGreen));
    EXPECT_TRUE(Near(screen, kSize, 56, 56, kRed));     // the foreground is not tiled
    EXPECT_TRUE(Near(screen, kSize, 56, 8, kRed));
    for (RoomBackground& b : room.m_Backgrounds) b = RoomBackground{};
}

}  // namespace
