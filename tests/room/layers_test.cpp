// Layers of a room: depth order, element ids and lookups, the template copy,
// instances on layers, layer records read from the data image, and pools.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "tests/room/room_fixture.h"

namespace {

// Collects the ids passed to the destroyInstances hook. It sits at file scope because the hook is
// a lambda without captures; SetUp empties it, so each test sees just its own calls.
std::vector<int32_t> g_layerDestroyed;

// Fixture that puts the process in the layer format and replaces one layer hook. Both are global
// state, so what SetUp changes here TearDown has to put back, or the setting would carry over into
// later tests.
class LayersTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        obj = game.AddObject("obj_a");
        std::string error;
        ASSERT_TRUE(game.Load(&error)) << error;
        Header_SetSecondGeneration(true);
        g_layerDestroyed.clear();
        // The whole hook table is saved before one entry is replaced. Tests may therefore set
        // further hooks, as the animation test does with fps, and leave their restoring to
        // TearDown.
        savedHooks = LayerHooks;
        LayerHooks.destroyInstances = [](int32_t id) { g_layerDestroyed.push_back(id); };
    }
    // The hooks go back first, so clearing the template's layers already runs with the original
    // table. The template's layers go while the base fixture is still up, since its TearDown comes
    // last.
    void TearDown() override {
        LayerHooks = savedHooks;
        Layer_DestroyAll(&templ);
        Header_SetSecondGeneration(false);
        RoomTest::TearDown();
    }

    // Depths in link order, from first along m_next. The list runs from the smallest depth to the
    // largest, so a correct room gives a non-descending result.
    static std::vector<int32_t> Depths(CRoom& r) {
        std::vector<int32_t> d;
        for (CLayer* l = r.m_Layers.first; l; l = l->m_next) d.push_back(l->m_depth);
        return d;
    }
    // The layers themselves in link order. Comparing pointers tells layers of equal depth apart,
    // which Depths cannot do, and shows that a move relinks the same record.
    static std::vector<CLayer*> Layers(CRoom& r) {
        std::vector<CLayer*> d;
        for (CLayer* l = r.m_Layers.first; l; l = l->m_next) d.push_back(l);
        return d;
    }
    // Element ids in link order, so tests can check both membership and position; an empty layer
    // gives an empty list.
    static std::vector<int32_t> ElementIds(const CLayer* layer) {
        std::vector<int32_t> ids;
        for (const CLayerElementBase* e = layer->m_first; e; e = e->m_next) ids.push_back(e->m_id);
        return ids;
    }
    // Makes a sprite element that is on no layer yet: it gets its id and its place when
    // Layer_AddElement takes it. A sprite of -1 serves as an element without frames.
    static CLayerSpriteElement* Sprite(int32_t sprite) {
        auto* e = static_cast<CLayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
        e->m_sprite = sprite;
        return e;
    }

    // The live room belongs to the base fixture, while templ is this fixture's own room. Tests use
    // templ as the source of copies and clear it without touching the live one.
    CRoom& room = game.room;
    CRoom templ;
    LayerHookTable savedHooks;
    int obj = 0;
};

TEST_F(LayersTest, LayersKeepDepthOrderAndMoveWithTheirDepth) {
    // A new layer goes behind those already at its depth: b at 0 comes first, then a and c, both
    // at 100, in the order they were made.
    CLayer* a = Layer_Create(&room, 100, "a");
    CLayer* b = Layer_Create(&room, 0, "b");
    CLayer* c = Layer_Create(&room, 100, "c");
    EXPECT_EQ(Layers(room), (std::vector<CLayer*>{b, a, c}));
    // The layer was created as "c", so finding it as "C" shows that the name lookup ignores case.
    EXPECT_EQ(Layer_FindByName(&room, "C"), c);
    EXPECT_EQ(Layer_FindById(&room, a->m_id), a);
    EXPECT_EQ(c->m_id, b->m_id + 1);

    // One move and the full order expected after it. The rows build on each other, so reordering
    // or removing one changes what the later rows must expect.
    struct Move {
        CLayer* layer;
        int32_t depth;
        std::vector<CLayer*> order;
    };
    // To a depth others have: in front of them when it got smaller, behind
    // them when it got larger; the same depth changes nothing.
    const std::vector<Move> moves = {
        {c, 300, {b, a, c}}, {c, 100, {b, c, a}}, {b, 100, {c, a, b}},
        {b, 100, {c, a, b}}, {a, -5, {a, c, b}},
    };
    // Traced from b, a, c: c goes to 300 and stays last; back at 100 it got smaller and lands
    // before a; b rises from 0 to 100 and lands behind both; repeating that changes nothing; a at
    // -5 goes to the front.
    for (const Move& m : moves) {
        Layer_SetDepth(&room, m.layer, m.depth);
        EXPECT_EQ(Layers(room), m.order) << m.layer->m_name << " to " << m.depth;
    }
    EXPECT_EQ(room.m_Layers.count, 3);
}

TEST_F(LayersTest, ElementsAreFoundByIdUntilRemoved) {
    CLayer* layer = Layer_Create(&room, 0, nullptr);
    const int32_t first = Layer_AddElement(&room, layer, Sprite(1), false);
    const int32_t second = Layer_AddElement(&room, layer, Sprite(2), false);
    EXPECT_EQ(second, first + 1);
    CLayer* owner = nullptr;
    // The lookup also reports the layer that holds the element, through its optional last
    // argument; the next call leaves that argument out.
    CLayerElementBase* found = Layer_FindElement(&room, second, &owner);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(owner, layer);
    EXPECT_EQ(Layer_FindElement(&room, second), found);  // from the cache
    // The pointer in found is still read after this call. That works because a deleted element's
    // record returns to its pool instead of being freed, with its id reset to -1.
    Layer_DeleteElement(&room, second, true, true);
    EXPECT_EQ(Layer_FindElement(&room, second), nullptr);
    EXPECT_EQ(found->m_id, -1);  // pooled again
    EXPECT_EQ(ElementIds(layer), (std::vector<int32_t>{first}));
    // A new element never reuses an id.
    const int32_t third = Layer_AddElement(&room, layer, Sprite(3), false);
    EXPECT_EQ(third, second + 1);
    // A moved element goes to the end of its new layer, as the newest.
    CLayer* other = Layer_Create(&room, 5, nullptr);
    // This element is there first so that the move has something to go behind; on an empty layer,
    // the front and the end would look the same.
    const int32_t resident = Layer_AddElement(&room, other, Sprite(4), false);
    Layer_MoveElement(&room, Layer_FindElement(&room, first), other);
    EXPECT_EQ(ElementIds(other), (std::vector<int32_t>{resident, first}));
    EXPECT_EQ(ElementIds(layer), (std::vector<int32_t>{third}));
    EXPECT_EQ(other->m_count, 2);
    EXPECT_EQ(layer->m_count, 1);
}

// A removed element's record goes back to its pool and serves the next
// element taken (last in, first out), here or in another room; the room it
// left finds nothing by the old ids, through its lookup cache or its
// instance-element map.
TEST_F(LayersTest, ARemovedElementLeavesNoIdBehind) {
    // Takes an instance element from the pool and names an instance id in it. Which record comes
    // back matters in this test, since the same one has to be handed out three times.
    const auto instanceElement = [](int32_t instanceId) {
        auto* e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
        e->m_instanceId = instanceId;
        return e;
    };
    CLayer* layer = Layer_Create(&room, 0, nullptr);
    CLayerInstanceElement* e = instanceElement(100123);
    Layer_AddElement(&room, layer, e, false);
    // This lookup is needed for its side effect: it puts the element in the room's cache, so that
    // the removal below has a cached entry to clear.
    ASSERT_EQ(Layer_FindElement(&room, e->m_id), e);  // now cached
    EXPECT_EQ(Layer_GetInstanceLayerId(&room, 100123), layer->m_id);
    Layer_RemoveElement(&room, layer, e, false);

    CRoom other;
    CLayer* there = Layer_Create(&other, 0, nullptr);
    CLayerInstanceElement* reused = instanceElement(100400);
    // The rest of the test depends on getting the same record back. With a different one, a stale
    // pointer in the first room could not match the new id and the check would prove nothing.
    ASSERT_EQ(reused, e);
    const int32_t elsewhere = Layer_AddElement(&other, there, reused, false);
    // The record now carries an id given in the other room. A cache entry left in the first room
    // would point at this very record and wrongly find it.
    EXPECT_EQ(Layer_FindElement(&room, elsewhere), nullptr);
    // Puts the record back on top of its pool, so that the next element taken for the first room
    // is the same one again.
    Layer_RemoveElement(&other, there, reused, false);
    Layer_DestroyAll(&other);

    CLayer* second = Layer_Create(&room, 5, nullptr);
    ASSERT_EQ(instanceElement(100500), e);
    Layer_AddElement(&room, second, e, false);
    // If the old map entry had survived, 100123 would still lead to this record, now on the second
    // layer, and give that layer's id instead of -1.
    EXPECT_EQ(Layer_GetInstanceLayerId(&room, 100123), -1);
    EXPECT_EQ(Layer_GetInstanceLayerId(&room, 100500), second->m_id);
}

// Layers made at run time take ids above every id the data file's rooms use.
TEST_F(LayersTest, RunTimeLayerIdsGoAboveTheDataFilesIds) {
    // The test works from the id it is given and not from a fixed number, so it holds wherever the
    // run-time counter stands.
    const int32_t last = Layer_Create(&room, 0, nullptr)->m_id;
    EXPECT_EQ(Layer_Create(&room, 0, nullptr)->m_id, last + 1);
    // Noting a data id above the counter moves the counter past it: with last at 5, noting 1005
    // makes the next layer 1006.
    Layer_NoteDataLayerId(last + 1000);
    EXPECT_EQ(Layer_Create(&room, 0, nullptr)->m_id, last + 1001);
}

TEST_F(LayersTest, ElementAtDepthUsesOrMakesADynamicLayer) {
    Layer_Create(&room, 10, "named");
    // The last argument says whether a missing layer may be made. With false and no layer at depth
    // 20, nothing is added and the result is -1.
    EXPECT_EQ(Layer_AddElementAtDepth(&room, 20, Layer_NewParticleElement(), false, false), -1);
    // A named layer already lies at depth 10, yet it is not used: a dynamic layer is made beside
    // it, which is why the depth list ends as 10, 10.
    const int32_t id = Layer_AddElementAtDepth(&room, 10, Layer_NewParticleElement(), false, true);
    CLayer* owner = nullptr;
    ASSERT_NE(Layer_FindElement(&room, id, &owner), nullptr);
    EXPECT_TRUE(owner->m_dynamic);
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{10, 10}));
}

TEST_F(LayersTest, DestroyingALayerDestroysItsInstancesClearingTheRoomDoesNot) {
    CLayer* layer = Layer_Create(&room, 0, nullptr);
    auto* e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    e->m_instanceId = 100123;
    Layer_AddElement(&room, layer, e, false);
    // An element of instance id -14 names no instance to destroy.
    e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    e->m_instanceId = -14;
    Layer_AddElement(&room, layer, e, false);
    // Destroying one layer reports its instances to the hook. Of the two elements only 100123 is
    // reported, as -14 is passed over.
    Layer_Destroy(&room, layer->m_id);
    EXPECT_EQ(g_layerDestroyed, (std::vector<int32_t>{100123}));
    EXPECT_EQ(room.m_Layers.count, 0);

    layer = Layer_Create(&room, 0, nullptr);
    e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    e->m_instanceId = 100124;
    Layer_AddElement(&room, layer, e, false);
    // Clearing the room takes the layers away without calling the hook: the list still holds just
    // 100123 from before, and 100124 never joins it.
    Layer_DestroyAll(&room);
    EXPECT_EQ(g_layerDestroyed, (std::vector<int32_t>{100123}));
    EXPECT_EQ(room.m_Layers.first, nullptr);
}

TEST_F(LayersTest, LiveRoomListsTheTemplatesElementsInReverse) {
    CLayer* t = Layer_Create(&templ, 5, "assets");
    std::vector<int32_t> ids;
    for (int32_t s = 0; s < 3; ++s) ids.push_back(Layer_AddElement(&templ, t, Sprite(s), false));
    // Two copies are made from one template. If copying reversed the template itself, the second
    // visit would come out in the original order and fail.
    for (int visit = 0; visit < 2; ++visit) {
        CRoom live;
        Layer_CopyFromTemplate(&live, &templ);
        ASSERT_EQ(live.m_Layers.count, 1);
        CLayer* copy = live.m_Layers.first;
        EXPECT_EQ(copy->m_id, t->m_id);
        EXPECT_STREQ(copy->m_name, "assets");
        EXPECT_NE(copy->m_name, t->m_name);  // an owned name is copied
        EXPECT_EQ(ElementIds(copy), (std::vector<int32_t>{ids[2], ids[1], ids[0]})) << visit;
        EXPECT_EQ(static_cast<CLayerSpriteElement*>(copy->m_first)->m_sprite, 2);
        // The copied element keeps its template id but must point to the copied layer; a pointer
        // left at the template's layer would tie the live room to the template.
        EXPECT_EQ(Layer_FindElement(&live, ids[0])->m_layer, copy);
        EXPECT_FALSE(copy->m_first->m_built);
    }
    EXPECT_EQ(ElementIds(t), ids);  // the template keeps its order
}

// A live room built from its template's records puts each instance on the
// layer whose instance element names its id; an instance no element names
// stays off the layers.
TEST_F(LayersTest, ARecordsInstanceGoesOnTheLayerThatNamesIt) {
    CLayer* layer = Layer_Create(&templ, 40, "placed");
    auto* e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    e->m_instanceId = 100601;
    Layer_AddElement(&templ, layer, e, false);
    templ.m_hasEntry = true;
    templ.m_pInstanceEntries = std::make_unique<std::vector<RoomInstanceEntry>>();
    // Two records that differ only in id: the element above names 100601, and nothing names
    // 100602.
    for (int32_t id : {100601, 100602}) {
        RoomInstanceEntry entry;
        entry.objectIndex = obj;
        entry.id = id;
        templ.m_pInstanceEntries->push_back(entry);
    }
    CRoom live;
    live.CopyFromTemplate(&templ, false, true);
    const CInstance* named = Instance_FindById(100601);
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(named->i_onlayer);
    // The copied layer keeps the template layer's id, so the live instance can be checked against
    // the template's own layer.
    EXPECT_EQ(named->i_layer, layer->m_id);
    EXPECT_FALSE(Instance_FindById(100602)->i_onlayer);
    // Instances are found by id without naming a room, so they are deleted before the local room
    // that holds them goes out of scope.
    live.DeleteActiveInstances();
    Layer_DestroyAll(&live);
}

TEST_F(LayersTest, ScriptInstancesShareADynamicLayerAndFollowTheirDepth) {
    // The create command takes no room argument, so the test has to say which room is current.
    RunRooms.current = &room;
    CLayer* named = Layer_Create(&room, 100, "Instances");
    CInstance* a = Command_InstanceCreateDepth(obj, 100, 0, 0);
    CInstance* b = Command_InstanceCreateDepth(obj, 100, 0, 0);
    ASSERT_EQ(room.m_Layers.count, 2);
    // The dynamic layer has the named layer's depth and was made later, so it stands behind it, at
    // the end of the list.
    CLayer* dynamic = room.m_Layers.last;
    EXPECT_NE(dynamic, named);
    EXPECT_TRUE(dynamic->m_dynamic);
    EXPECT_EQ(dynamic->m_name, nullptr);
    EXPECT_EQ(dynamic->m_depth, 100);
    EXPECT_EQ(a->i_layer, dynamic->m_id);
    EXPECT_EQ(b->i_layer, dynamic->m_id);
    EXPECT_EQ(dynamic->m_count, 2);
    EXPECT_EQ(named->m_count, 0);

    // One depth change and its outcome. Each step starts where the one before left the instance,
    // so the order of the rows matters.
    struct Step {
        float depth;
        int32_t layerDepth;
        int32_t layers;
        float after;  // the instance's depth afterwards
    };
    // 100.7 truncates to the layer's own depth and stays; -0.5 truncates to 0
    // and moves the instance, which takes the new layer's depth.
    const std::vector<Step> steps = {
        {100.7f, 100, 2, 100.7f}, {-0.5f, 0, 3, 0.0f}, {-0.9f, 0, 3, -0.9f}};
    for (const Step& s : steps) {
        // Writing the field alone moves nothing; the call after it compares the truncated depth
        // with the layer's. From 100, -0.5 becomes 0 and a third layer is made, as b still holds
        // the one at 100. Then -0.9 also becomes 0, so the instance stays and keeps its fraction.
        a->i_depth = s.depth;
        Layer_InstanceDepthChanged(&room, a);
        CLayer* on = Layer_FindById(&room, a->i_layer);
        ASSERT_NE(on, nullptr) << s.depth;
        EXPECT_TRUE(on->m_dynamic);
        EXPECT_EQ(on->m_depth, s.layerDepth) << s.depth;
        EXPECT_EQ(a->i_depth, s.after) << s.depth;
        EXPECT_EQ(room.m_Layers.count, s.layers) << s.depth;
    }
    // Adding it again changes nothing.
    const int32_t onLayer = a->i_layer;
    Layer_AddInstance(&room, a);
    EXPECT_EQ(a->i_layer, onLayer);
    EXPECT_EQ(Layer_FindById(&room, onLayer)->m_count, 1);

    // The last instance to leave a dynamic layer takes it with it; a named
    // layer left empty stays.
    room.DeleteInstance(a);
    EXPECT_EQ(Layer_FindById(&room, onLayer), nullptr);
    // The second way off: the sweep of dead instances. The flags and the counter are set by hand
    // to stand for a destroy, and the sweep must then take b and the layer at 100 with it.
    b->i_destroycalled = true;
    b->i_marked = true;
    ++RunRooms.destroyedInstances;  // as every destroy counts itself
    room.RemoveDeadInstances();
    EXPECT_EQ(Layers(room), (std::vector<CLayer*>{named}));
}

TEST_F(LayersTest, DeactivatedInstancesGoToTheFrontOfTheirLayer) {
    RunRooms.current = &room;
    CInstance* a = Command_InstanceCreateDepth(obj, 7, 0, 0);
    CInstance* b = Command_InstanceCreateDepth(obj, 7, 0, 0);
    CLayer* layer = Layer_FindById(&room, a->i_layer);
    ASSERT_NE(layer, nullptr);
    // b was made second, so its element is the last one. Keeping the pointer shows that the same
    // element is moved to the front and back, not replaced, and the count stays 2.
    const CLayerElementBase* elementOfB = layer->m_last;
    b->SetDeactivated(true);
    EXPECT_EQ(layer->m_first, elementOfB);
    b->SetDeactivated(false);
    EXPECT_EQ(layer->m_last, elementOfB);
    EXPECT_EQ(layer->m_count, 2);
}

TEST_F(LayersTest, AnimationScrollsLayersAndStopsAtDeactivatedInstances) {
    RunRooms.current = &room;
    CInstance* sleeper = Command_InstanceCreateDepth(obj, 3, 0, 0);
    CLayer* layer = Layer_FindById(&room, sleeper->i_layer);
    ASSERT_NE(layer, nullptr);
    layer->m_hspeed = 2;
    layer->m_vspeed = -1;
    CLayerSpriteElement* hidden = Sprite(-1);
    Layer_AddElement(&room, layer, hidden, false);
    // Adding always appends, so the element is unlinked and linked again at the front. The layer
    // then reads hidden, sleeper, perFrame, perSecond.
    Layer_UnlinkElement(layer, hidden);
    Layer_LinkElementAtFront(layer, hidden);
    CLayerSpriteElement* perFrame = Sprite(-1);
    Layer_AddElement(&room, layer, perFrame, false);
    CLayerSpriteElement* perSecond = Sprite(-1);
    Layer_AddElement(&room, layer, perSecond, false);
    // The flag is set directly because SetDeactivated would also move the sleeper's element to the
    // front, ahead of hidden. The walk runs from the end of the list, so it reaches the two later
    // elements and stops before hidden.
    sleeper->i_deactivated = true;
    struct Setup {
        CLayerSpriteElement* e;
        int32_t speedType;
        float index;
        float speed;
    };
    // Speed type 1 adds the speed once per step: 5.5 + 0.5 = 6. Type 0 counts frames per second
    // and divides by the frame rate: -1 + 30 / 60 = -0.5. Without a sprite there is no frame
    // count, so -0.5 is not wrapped either.
    for (const Setup& s : std::vector<Setup>{{hidden, 1, 0, 1}, {perFrame, 1, 5.5f, 0.5f},
                                             {perSecond, 0, -1, 30}}) {
        s.e->m_speedType = s.speedType;
        s.e->m_imageIndex = s.index;
        s.e->m_imageSpeed = s.speed;
    }
    LayerHooks.fps = [] { return 60.0; };
    Room_UpdateLayerAnimation(&room);
    EXPECT_EQ(layer->m_x, 2.0f);
    EXPECT_EQ(layer->m_y, -1.0f);
    EXPECT_EQ(perFrame->m_imageIndex, 6.0f);  // no frames: never wrapped
    EXPECT_EQ(perSecond->m_imageIndex, -0.5f);
    EXPECT_EQ(hidden->m_imageIndex, 0.0f);  // behind the deactivated instance
    // With a frame rate of 0 the per-second element must stand still instead of dividing by zero.
    LayerHooks.fps = [] { return 0.0; };
    Room_UpdateLayerAnimation(&room);
    EXPECT_EQ(perSecond->m_imageIndex, -0.5f);
    sleeper->i_deactivated = false;
}

// After its advance an image index outside [0, frames) is brought back by
// one frame count, once per step: sprite elements and backgrounds alike.
TEST_F(LayersTest, AnimationWrapsImageIndicesOnceByTheFrameCount) {
    RunRooms.current = &room;
    const int32_t sprite = Sprite_AddNew();
    // Only the frame count is set; the sprite gets no images, as wrapping an index needs just the
    // number.
    Sprite_Data(sprite)->m_numb = 4;
    CLayer* layer = Layer_Create(&room, 10, nullptr);
    ASSERT_NE(layer, nullptr);
    // With 4 frames: 5.5 - 4 = 1.5; -1 + 4 = 3; 9 - 4 = 5, still outside because it is corrected
    // once only; 3.5 + 0.5 = 4 is just past the range and gives 0; 0 - 0.25 + 4 = 3.75; 2 + 1 = 3
    // is inside and stays.
    const struct {
        float index, speed;
        float expected;
    } cases[] = {
        {5.5f, 0, 1.5f}, {-1, 0, 3}, {9, 0, 5}, {3.5f, 0.5f, 0}, {0, -0.25f, 3.75f}, {2, 1, 3},
    };
    std::vector<CLayerSpriteElement*> sprites;
    std::vector<CLayerBackgroundData*> backgrounds;
    for (const auto& c : cases) {
        CLayerSpriteElement* e = Sprite(sprite);
        e->m_speedType = 1;
        e->m_imageIndex = c.index;
        e->m_imageSpeed = c.speed;
        Layer_AddElement(&room, layer, e, false);
        sprites.push_back(e);
        auto* b = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
        b->m_data = std::make_unique<CLayerBackgroundData>();
        b->m_data->sprite = sprite;
        b->m_data->speedType = 1;
        b->m_data->imageIndex = c.index;
        b->m_data->imageSpeed = c.speed;
        Layer_AddElement(&room, layer, b, false);
        // The element owns its data; this is a plain pointer for reading it later, valid as long
        // as the element keeps that data.
        backgrounds.push_back(b->m_data.get());
    }
    Room_UpdateLayerAnimation(&room);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << cases[i].index << " + " << cases[i].speed);
        EXPECT_EQ(sprites[i]->m_imageIndex, cases[i].expected);
        EXPECT_EQ(backgrounds[i]->imageIndex, cases[i].expected);
    }
}

TEST_F(LayersTest, ClearingATemplateLeavesTheLiveInstancesOnTheirLayers) {
    RunRooms.current = &room;
    CInstance* a = Command_InstanceCreateDepth(obj, 4, 0, 0);
    auto* e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    // Sharing the id is the point of the test: clearing the template by looking its instance ids
    // up would reach the live instance and take it off its layer.
    e->m_instanceId = a->i_id;  // the template names the same instance id
    Layer_AddElement(&templ, Layer_Create(&templ, 4, nullptr), e, false);
    const int32_t layer = a->i_layer;
    Layer_DestroyAll(&templ);
    EXPECT_TRUE(a->i_onlayer);
    EXPECT_EQ(a->i_layer, layer);
}

TEST_F(LayersTest, LayerCallsActOnTheTargetRoomsTemplateWhenItExists) {
    const int r = game.file.AddRoom("rm_target");
    std::string error;
    // The room was added after the fixture had loaded the game, so the room table is loaded again
    // before its template can be asked for.
    ASSERT_TRUE(LoadRooms(&error)) << error;
    RunRooms.current = &room;
    // A target of -1 means the current room, an existing room index means that room's template,
    // and an index with no room behind it falls back to the current room.
    const std::vector<std::pair<int32_t, CRoom*>> cases = {
        {-1, &room}, {r, Room_Data(r)}, {r + 40, &room}};
    for (const auto& [target, expected] : cases) {
        Layer_SetTargetRoom(target);
        EXPECT_EQ(Layer_GetTargetRoom(), expected) << target;
    }
    // The target is global, so it is set back to the current room for the tests that follow.
    Layer_SetTargetRoom(-1);
}

// A data image holding one layer list at offset 4 and one layer record.
struct LayerImage {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(256, 0);
    // Writes four bytes at a byte offset. Copying them avoids an unaligned store, which offset 250
    // would otherwise be; the offset may be at most 252 in this buffer.
    void Put(size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
};

TEST_F(LayersTest, LayerRecordsAreCheckedBeforeUse) {
    // The at fields are named by their offset within the record. The record starts at 16, so they
    // land at 52, 56 and 60 in the image.
    struct Case {
        const char* what;
        int32_t type;
        uint32_t at36, at40, at44;  // type data
        size_t imageSize;
        bool ok;
        int32_t elements;
    };
    // The 2 x 3 map needs 6 cells of 4 bytes and fits, while 40 x 40 needs 6400 bytes. The 1000
    // instance ids need 4000. An image of 60 bytes ends 44 bytes into the record. The asset list
    // at 250 has a readable count of 1, but only two bytes are left after it.
    const std::vector<Case> cases = {
        {"tile map 2 x 3", 4, 9, 2, 3, 256, true, 1},
        {"tile map past the image", 4, 9, 40, 40, 256, false, 0},
        {"negative tile map", 4, 9, static_cast<uint32_t>(-2), 3, 256, false, 0},
        {"instances", 2, 2, 100001, 100002, 256, true, 2},
        {"instance count past the image", 2, 1000, 0, 0, 256, false, 0},
        {"cut record", 1, 0, 0, 0, 60, false, 0},
        {"asset list past the image", 3, 250, 0, 0, 256, false, 0},
    };
    for (const Case& c : cases) {
        LayerImage img;
        img.Put(4, 1);    // count
        img.Put(8, 16);   // the record
        img.Put(20, 7);   // id
        img.Put(24, static_cast<uint32_t>(c.type));
        img.Put(28, 40);  // depth
        img.Put(52, c.at36);
        img.Put(56, c.at40);
        img.Put(60, c.at44);
        img.Put(250, 1);
        // The view gets the case's size, not the buffer's, so a cut image can be tested while the
        // bytes behind its end still exist.
        CDataView view(img.bytes.data(), c.imageSize);
        CRoom r;
        EXPECT_EQ(Layer_LoadFromRoomData(&r, view, 4), c.ok) << c.what;
        if (!c.ok) continue;
        ASSERT_NE(Layer_FindById(&r, 7), nullptr) << c.what;
        EXPECT_EQ(r.m_Layers.first->m_depth, 40);
        EXPECT_EQ(r.m_Layers.first->m_count, c.elements) << c.what;
        Layer_DestroyAll(&r);
    }
}

TEST_F(LayersTest, AnEmptyPoolGrowsByItsDoublingCount) {
    // The pools are global and earlier tests may have grown them; the counts below hold only from
    // a fresh start.
    Layer_InitPools();
    CRoom r;
    // Empties the pool, then takes one more: the pool grows by its count.
    const auto drain = [&r] {
        while (Layer_PoolFree(0) > 0) Layer_InsertByDepth(&r, Layer_TakeLayer());
        Layer_InsertByDepth(&r, Layer_TakeLayer());
        return Layer_PoolFree(0) + 1;
    };
    const int32_t first = drain();
    EXPECT_EQ(drain(), 2 * first);
    // The pools start with their initial counts, which are also their first
    // growths: after a growth by g a pool holds 2 g records (32 + 32, + 64,
    // + 128 ...).
    EXPECT_EQ(Layer_PoolSize(0), 4 * first);
    const int32_t initial[][2] = {{LAYER_ELEMENT_BACKGROUND, 32}, {LAYER_ELEMENT_INSTANCE, 256},
                                  {LAYER_ELEMENT_SPRITE, 64},     {LAYER_ELEMENT_TILEMAP, 32},
                                  {LAYER_ELEMENT_PARTICLES, 32},  {LAYER_ELEMENT_TILE, 1024}};
    for (const auto& [type, count] : initial) {
        const int32_t size = Layer_PoolSize(type);
        // A power of two times the initial count.
        EXPECT_TRUE(size >= count && size % count == 0 && ((size / count) & (size / count - 1)) == 0)
            << type << ": " << size;
    }
    // Released records come back last released first.
    CLayer* last = r.m_Layers.last;
    Layer_DestroyAll(&r);
    CLayer* again = Layer_TakeLayer();
    EXPECT_EQ(again, last);
    EXPECT_EQ(again->m_id, -1);
    // Linked into the room again so that the final clearing returns this record to the pool as
    // well.
    Layer_InsertByDepth(&r, again);
    Layer_DestroyAll(&r);
}

}  // namespace
