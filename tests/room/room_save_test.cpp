// Room records of saved games: a room with legacy tiles, views, instances of
// equal depth and layers holding every kept element kind (tile map cells
// included) written, read back into another room and compared; damaged
// records are refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/effects/physics/physics_world.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_save.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_fields.h"
#include "tests/room/room_fixture.h"

namespace {

// Round trips of a room through its saved record. SetUp loads a one-room game and enters the room.
// A test fills that live room, Record turns it into bytes, and ReadBack parses the bytes into a
// SavedRoom before applying it to `loaded`, a second room the test then inspects. Parsing and
// applying are separate steps, so a refused record has touched nothing in `loaded`. The
// second-generation switch is shared state: it goes on before the room is entered and off again in
// TearDown, once both rooms have been emptied.
class RoomSaveTest : public RoomTest {
protected:
    // The load has to come before Enter, which takes its room from the table. If the load fails,
    // the fatal assertion leaves `room` null and gtest skips the test body, but it still calls
    // TearDown.
    void SetUp() override {
        RoomTest::SetUp();
        obj = game.AddObject("obj_a");
        game.file.AddRoom("rm_a");
        std::string error;
        ASSERT_TRUE(LoadRooms(&error)) << error;
        // Set between the load and Enter: the template is read with the switch as it was, while
        // the live room is made, saved and read back with it on.
        Header_SetSecondGeneration(true);
        room = Enter(0);
    }
    void TearDown() override {
        // `loaded` is a member and outlives this function, so its instances and layers are taken
        // out here, before the base TearDown runs.
        for (CRoom* r : {room, &loaded}) {
            // Null when SetUp stopped before it entered the room.
            if (!r) continue;
            r->DeleteActiveInstances();
            r->DeleteInactiveInstances();
            Layer_DestroyAll(r);
        }
        Header_SetSecondGeneration(false);
        RoomTest::TearDown();
    }

    // The room's record as bytes.
    std::vector<uint8_t> Record() {
        IBuffer buffer(64, buffer_grow, 1);
        buffer.m_UsedSize = 0;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed save is
        // reported and the bytes written so far are still handed back.
        EXPECT_TRUE(room->Save(&buffer));
        // The buffer may have grown beyond what was written; its first m_UsedSize bytes are the
        // record.
        return std::vector<uint8_t>(buffer.m_pData, buffer.m_pData + buffer.m_UsedSize);
    }
    // Reads the bytes; applies them to `loaded` when they are sound.
    bool ReadBack(const std::vector<uint8_t>& bytes) {
        // Exactly as long as the bytes given and unable to grow, so a record cut short ends where
        // the buffer ends and not in spare space.
        IBuffer buffer(static_cast<int32_t>(bytes.size()), buffer_fixed, 1);
        // An empty vector may hand out a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty()) std::memcpy(buffer.m_pData, bytes.data(), bytes.size());
        BufferFieldReader r(&buffer);
        SavedRoom saved;
        if (!Room_ReadSaved(r, &saved)) return false;
        Room_ApplySaved(&loaded, saved);
        return true;
    }

    int obj = 0;
    CRoom* room = nullptr;
    CRoom loaded;
};

// Picks the elements of one kind, keeping their order in the layer. The cast is unchecked: `type`
// has to be the kind whose class is T, because m_type alone tells the elements apart.
template <typename T>
std::vector<const T*> ElementsOf(const CLayer* layer, int32_t type) {
    std::vector<const T*> list;
    for (const CLayerElementBase* e = layer->m_first; e; e = e->m_next)
        if (e->m_type == type) list.push_back(static_cast<const T*>(e));
    return list;
}

}  // namespace

TEST_F(RoomSaveTest, RoomWithTilesViewsAndInstancesComesBackWhole) {
    room->m_caption = "Level one";
    room->m_width = 1234;
    room->m_showColour = false;
    room->m_Views[2].visible = true;
    // The fraction tells truncation from rounding: 10.75 has to come back as 10, where rounding
    // would give 11.
    room->m_Views[2].viewX = 10.75f;
    room->m_Views[2].cameraId = 5;
    room->m_Backgrounds[1].alpha = 0.25f;
    RoomTile tile;
    tile.x = 32;
    tile.depth = 100;
    tile.visible = false;
    room->AddTileRecord(tile);
    // The id is read from the stored tile, so the test depends on no particular number.
    const int32_t tileId = room->m_Tiles.back().id;
    // Three instances at one depth: their order is the order of filing.
    std::vector<int32_t> ids;
    for (int k = 0; k < 3; ++k) {
        // The x positions 0, 10 and 20 tell the three apart after the read, besides their ids.
        CInstance* i = room->AddInstance(obj, static_cast<float>(10 * k), 0);
        ids.push_back(i->i_id);
    }
    // Filed last, but its depth of -5 is below 0, so in the room read back it has to stand ahead
    // of the three above.
    room->AddInstance(obj, 0, 0)->i_depth = -5.0f;
    // One deactivated instance, the views on, a code text, and two layers of
    // one depth, which come back in their order.
    CInstance* asleep = room->AddInstance(obj, 0, 0);
    // The flag is set first; the ReactivateInstances pass that follows then has the instance in
    // the inactive list, which the record keeps apart from the active one.
    asleep->SetDeactivated(true);
    room->ReactivateInstances();
    room->m_enableViews = true;
    room->m_codeText = "room code";
    Layer_Create(room, 10, "first");
    Layer_Create(room, 10, "second");

    ASSERT_TRUE(ReadBack(Record()));
    // Fatal, because the next line follows the first pointer of the inactive list.
    ASSERT_EQ(loaded.m_InactiveCount, 1);
    EXPECT_EQ(loaded.m_InactiveFirst->i_id, asleep->i_id);
    EXPECT_TRUE(loaded.m_enableViews);
    EXPECT_EQ(loaded.m_codeText, "room code");
    ASSERT_EQ(loaded.m_Layers.count, 2);
    EXPECT_STREQ(loaded.m_Layers.first->m_name, "first");
    EXPECT_STREQ(loaded.m_Layers.last->m_name, "second");
    EXPECT_EQ(loaded.m_caption, "Level one");
    EXPECT_EQ(loaded.m_width, 1234);
    EXPECT_FALSE(loaded.m_showColour);
    EXPECT_TRUE(loaded.m_Views[2].visible);
    // View rectangles travel as whole numbers.
    EXPECT_EQ(loaded.m_Views[2].viewX, 10.0f);
    EXPECT_EQ(loaded.m_Views[2].cameraId, 5);
    EXPECT_EQ(loaded.m_Backgrounds[1].alpha, 0.25f);
    ASSERT_EQ(loaded.m_Tiles.size(), 1u);
    EXPECT_EQ(loaded.m_Tiles[0].id, tileId);
    EXPECT_EQ(loaded.m_Tiles[0].x, 32.0f);
    EXPECT_EQ(loaded.m_Tiles[0].depth, 100.0f);
    EXPECT_FALSE(loaded.m_Tiles[0].visible);
    // Looks the tile up by id, so the lookup has to work on the tiles read back and not just the
    // list itself.
    EXPECT_EQ(loaded.FindTileIndex(tileId), 0);
    // The deeper instance first, then the three of depth 0 in their order.
    std::vector<int32_t> expected = {ids[0], ids[1], ids[2]};
    // Four ids are expected: position 0 is the instance at depth -5, and positions 1 to 3 are the
    // three of equal depth. The sleeping instance is not among them.
    const std::vector<int32_t> got = ActiveIds(loaded);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(got.begin() + 1, got.end()), expected);
    // Position 2 is the second of the three, made with k = 1, so its x is 10.
    EXPECT_EQ(Active(loaded)[2]->i_x, 10.0f);
}

// The record's values in their order: the room's fields, then each
// background slot's and each view slot's, then the tiles.
TEST_F(RoomSaveTest, TheRecordHoldsItsValuesInOrder) {
    room->m_caption = "cap";
    room->m_width = 320;
    room->m_height = 240;
    room->m_speed = 50;
    room->m_persistent = true;
    room->m_colour = 0x123456;
    room->m_showColour = false;
    room->m_codeText = "code";
    RoomBackground& b = room->m_Backgrounds[0];
    // The values go to the fields in the order they are declared, so moving a field of
    // RoomBackground changes what this line sets.
    b = RoomBackground{true, true, 3, 1.5f, 2.5f, false, true, 0.5f, -0.5f, 2, 3, 0x00FF00, 0.75f};
    room->m_enableViews = true;
    RoomView& v = room->m_Views[0];
    // The 1.9 is expected back as 1, since the rectangle's values are written as whole numbers.
    // The view's 17 values are read below in this same order.
    v = RoomView{true, 1.9f, 2, 300, 200, 4, 5, 600, 400, 45, 16, 8, 3, 2, 100007, -1, 6};
    room->AddTileRecord(RoomTile{});
    const std::vector<uint8_t> bytes = Record();
    // The bytes are read field by field and not through ReadBack: if writer and reader swapped the
    // same two fields, a round trip would still pass, but this test fails.
    IBuffer buffer(static_cast<int32_t>(bytes.size()), buffer_fixed, 1);
    std::memcpy(buffer.m_pData, bytes.data(), bytes.size());
    BufferFieldReader r(&buffer);
    EXPECT_EQ(r.Text(), "cap");
    EXPECT_EQ(r.S32(), 320);
    EXPECT_EQ(r.S32(), 240);
    EXPECT_EQ(r.S32(), 50);
    EXPECT_TRUE(r.Bool());
    EXPECT_EQ(r.U32(), 0x123456u);
    EXPECT_FALSE(r.Bool());
    EXPECT_EQ(r.Text(), "code");
    const std::vector<float> background = {1,    1,     3, 1.5f, 2.5f,     0,    1,
                                           0.5f, -0.5f, 2, 3,    0x00FF00, 0.75f};
    for (size_t k = 0; k < background.size(); ++k) {
        // Each of the 13 values takes four bytes. Positions 3, 4, 7 to 10 and 12 hold floats and
        // the rest integers, flags included. Integers are compared as floats without loss, as they
        // are all below 2^24; the largest is 0x00FF00, or 65280.
        const bool isFloat = k == 3 || k == 4 || (k >= 7 && k <= 10) || k == 12;
        const float got = isFloat ? r.F32() : static_cast<float>(r.S32());
        EXPECT_EQ(got, background[k]) << "background value " << k;
    }
    // The reader moves strictly forward, so the other seven slots, 13 values each, have to be read
    // past before the views' switch comes up.
    for (int slot = 1; slot < ROOM_BACKGROUND_COUNT; ++slot)
        for (int k = 0; k < 13; ++k)
            (k == 3 || k == 4 || (k >= 7 && k <= 10) || k == 12) ? (void)r.F32() : (void)r.S32();
    EXPECT_TRUE(r.Bool());
    const std::vector<float> view = {1,  1,  2, 300, 200, 4,      5,  600, 400,
                                     45, 16, 8, 3,   2,   100007, -1, 6};
    for (size_t k = 0; k < view.size(); ++k) {
        // Position 9, the 45, is the one float among a view's 17 values; even the position set to
        // 1.9 is stored as an integer.
        const float got = k == 9 ? r.F32() : static_cast<float>(r.S32());
        EXPECT_EQ(got, view[k]) << "view value " << k;
    }
    for (int slot = 1; slot < ROOM_VIEW_COUNT; ++slot)
        for (int k = 0; k < 17; ++k) k == 9 ? (void)r.F32() : (void)r.S32();
    EXPECT_EQ(r.S32(), 1);  // the tile count
    // Ok covers the reads so far: none of them ran past the end. What follows the tile count is
    // not looked at here.
    EXPECT_TRUE(r.Ok());
}

// The receiving room starts with one tile and the record holds none, which shows that applying
// replaces the tile list and does not add to it.
TEST_F(RoomSaveTest, NoTilesEmptiesTheTilesOfTheRoomThatReceivesTheRecord) {
    loaded.AddTileRecord(RoomTile{});
    ASSERT_TRUE(ReadBack(Record()));
    EXPECT_TRUE(loaded.m_Tiles.empty());
}

TEST_F(RoomSaveTest, LayersComeBackWithEveryKeptElementKindAndTheTileMapCells) {
    CLayer* named = Layer_Create(room, 100, "Ground");
    named->m_x = 3.5f;
    named->m_shader = 7;
    // Made second, but its depth of -50 is below 100, so this layer is expected first in the list
    // read back.
    CLayer* unnamed = Layer_Create(room, -50, nullptr);
    unnamed->m_dynamic = true;

    auto* bg = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    // The test makes the data block itself before filling it in.
    bg->m_data = std::make_unique<CLayerBackgroundData>();
    bg->m_data->sprite = 4;
    bg->m_data->stretch = true;
    Layer_AddElement(room, named, bg, false);
    auto* map = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    map->m_tileset = 2;
    map->m_width = 3;
    map->m_height = 2;
    // There are width times height cells, 3 * 2 = 6. The third has high bits set, so a cell cut to
    // 16 or 24 bits on the way would show.
    map->m_cells = {1, 2, 0x50000003u, 4, 5, 6};
    map->m_mask = 0x1234;
    map->m_name = "map_name";
    Layer_AddElement(room, named, map, false);
    for (int32_t sprite : {8, 9}) {
        auto* s = static_cast<CLayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
        s->m_sprite = sprite;
        // Set to a value other than 0 to show that the image index is not kept: it comes back as
        // 0, while the blend colour returns.
        s->m_imageIndex = 3.5f;
        s->m_blend = 0xFF00FF00u;
        Layer_AddElement(room, named, s, false);
    }
    auto* t = static_cast<CLayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
    t->m_reserved = 9.25f;
    t->m_left = 16;
    Layer_AddElement(room, unnamed, t, false);
    Layer_AddElement(room, unnamed, Layer_NewParticleElement(), false);
    // Drawn after the elements above were filed. Elements read back have to get ids beyond this
    // one, so they are new ids and not the saved ones; layers, in contrast, keep theirs.
    const int32_t highest = Layer_NextElementId();

    ASSERT_TRUE(ReadBack(Record()));
    ASSERT_EQ(loaded.m_Layers.count, 2);
    const CLayer* first = loaded.m_Layers.first;
    const CLayer* second = first->m_next;
    EXPECT_EQ(first->m_id, unnamed->m_id);
    EXPECT_TRUE(first->m_dynamic);
    // A layer without a name comes back named by the character 4.
    EXPECT_STREQ(first->m_name, "\x04");
    EXPECT_EQ(second->m_id, named->m_id);
    EXPECT_STREQ(second->m_name, "Ground");
    EXPECT_EQ(second->m_x, 3.5f);
    EXPECT_EQ(second->m_shader, 7);
    EXPECT_EQ(Layer_FindById(&loaded, named->m_id), second);

    // Grouped by kind, each group newest first; particles are not kept.
    std::vector<int32_t> kinds;
    for (const CLayerElementBase* e = second->m_first; e; e = e->m_next) {
        kinds.push_back(e->m_type);
        EXPECT_GT(e->m_id, highest);
        EXPECT_FALSE(e->m_built);
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{LAYER_ELEMENT_BACKGROUND, LAYER_ELEMENT_TILEMAP,
                                           LAYER_ELEMENT_SPRITE, LAYER_ELEMENT_SPRITE}));
    const auto bgs = ElementsOf<CLayerBackgroundElement>(second, LAYER_ELEMENT_BACKGROUND);
    EXPECT_EQ(bgs[0]->m_data->sprite, 4);
    EXPECT_TRUE(bgs[0]->m_data->stretch);
    // An element without a name comes back with a null name, unlike a layer.
    EXPECT_EQ(bgs[0]->m_name, nullptr);
    const auto maps = ElementsOf<CLayerTilemapElement>(second, LAYER_ELEMENT_TILEMAP);
    EXPECT_EQ(maps[0]->m_tileset, 2);
    EXPECT_EQ(maps[0]->m_width, 3);
    EXPECT_EQ(maps[0]->m_cells, (std::vector<uint32_t>{1, 2, 0x50000003u, 4, 5, 6}));
    EXPECT_EQ(maps[0]->m_mask, 0x1234u);
    EXPECT_STREQ(maps[0]->m_name, "map_name");
    const auto sprites = ElementsOf<CLayerSpriteElement>(second, LAYER_ELEMENT_SPRITE);
    // Sprite 8 was added before sprite 9, so newest first puts 9 at position 0.
    EXPECT_EQ(sprites[0]->m_sprite, 9);
    EXPECT_EQ(sprites[1]->m_sprite, 8);
    EXPECT_EQ(sprites[0]->m_imageIndex, 0.0f);
    EXPECT_EQ(sprites[0]->m_blend, 0xFF00FF00u);
    const auto tiles = ElementsOf<CLayerTileElement>(first, LAYER_ELEMENT_TILE);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0]->m_reserved, 9.25f);
    EXPECT_EQ(tiles[0]->m_left, 16);
    // The layer was written with a tile and a particle element; the tile alone is counted.
    EXPECT_EQ(first->m_count, 1);
    EXPECT_EQ(Layer_FindElement(&loaded, sprites[1]->m_id), sprites[1]);
}

TEST_F(RoomSaveTest, DamagedRecordsAreRefused) {
    CLayer* layer = Layer_Create(room, 0, "L");
    auto* map = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    map->m_width = 2;
    map->m_height = 2;
    map->m_cells = {1, 2, 3, 4};
    Layer_AddElement(room, layer, map, false);
    room->AddInstance(obj, 0, 0);
    const std::vector<uint8_t> good = Record();
    // The tile map's width: after the layer's 12 fields (name "L") and the
    // background count, the map count, its tile set and name and x, y.
    const size_t head = 1 + 6 * 4 + 1 + 13 * 4 * 8 + 4 + 17 * 4 * 8;
    // head comes to 990 bytes with both texts empty. The tile count and the layer count, four
    // bytes each, put the first layer at 998.
    const size_t layerAt = head + 4 + 4;
    // This adds 68 and gives 1066. The name "L" takes two bytes with its end byte, and so does the
    // map's unset name.
    const size_t widthAt = layerAt + 4 + 2 + 10 * 4 + 4 + 4 + 4 + 2 + 8;
    int32_t width = 0;
    // Copied out because offset 1066 is not a multiple of four, so the word may not be read
    // through an int32_t pointer.
    std::memcpy(&width, good.data() + widthAt, 4);
    // Checks the sum above. If the record's layout changes, the test stops here and does not
    // damage the wrong bytes.
    ASSERT_EQ(width, 2);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The cuts leave nothing, part of the first fields, everything up to the tile count, half of
    // the word after the map's width, and all but the last byte.
    for (size_t cut : {size_t{0}, size_t{3}, head, widthAt + 6, good.size() - 1})
        cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    // The byte set is the width's highest. 0x7F makes 2130706434, which times the height of 2 no
    // longer fits in 32 signed bits; 0x80 makes the width negative.
    for (uint8_t high : {0x7F, 0x80}) {
        cases.push_back({"tile map width", good});
        cases.back().bytes[widthAt + 3] = high;
    }
    cases.push_back({"layer count", good});
    // The layer count of 1 becomes 0x40000001, over a thousand million layers.
    cases.back().bytes[head + 4 + 3] = 0x40;
    // The inactive count is the record's last word.
    cases.push_back({"inactive count", good});
    // No instance is deactivated here, so the count was 0 and becomes the lowest negative number.
    cases.back().bytes[good.size() - 1] = 0x80;
    for (const Case& c : cases) EXPECT_FALSE(ReadBack(c.bytes)) << c.what;
    EXPECT_EQ(loaded.m_Layers.count, 0);
    EXPECT_EQ(loaded.m_ActiveCount, 0);
    // The undamaged bytes still go into the same room after the refusals, so the cases failed
    // through their damage and not through the record they share.
    EXPECT_TRUE(ReadBack(good));
}

TEST_F(RoomSaveTest, PhysicsRoomIsNotWrittenAndItsErrorEndsTheGame) {
    room->m_pPhysicsWorld = CPhysicsWorld::Create(60, 0.1f);
    IBuffer buffer(64, buffer_grow, 1);
    buffer.m_UsedSize = 0;
    EXPECT_FALSE(room->Save(&buffer));
    // The refusal has to come before the first write: a partly written room would leave bytes in
    // the buffer.
    EXPECT_EQ(buffer.m_UsedSize, 0);
    EXPECT_EQ(Error_RecordedAborts(), 1);
    EXPECT_TRUE(Raised("ERROR: game_save unavailable for rooms using physics"));
}
