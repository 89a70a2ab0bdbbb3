#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/data/sprite_table.h"
#include "engine/effects/physics/physics_fixture.h"
#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/effects/skeleton/skeleton_sprite.h"
#include "engine/objrt/js_runtime.h"
#include "engine/run/frame_loop.h"
#include "engine/run/run_state.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/string_values.h"
#include "engine/script/gc_collector.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "engine/script/variable_names.h"
#include "engine/support/buffer.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"
#include "tests/common/skeleton_fixture.h"

namespace {

class InstanceTest : public RecordErrorsTest {
protected:
    // Sprite with n frames; its index.
    static int32_t SpriteWithFrames(int32_t n) {
        const int32_t index = Sprite_AddNew();
        Sprite_Data(index)->m_numb = n;
        return index;
    }

    FixtureGame game;
};

TEST_F(InstanceTest, ConstructionTakesTheTableDefaultsAndTheDefinition) {
    const int32_t sprite = SpriteWithFrames(2);
    const int obj = game.AddObject("obj_wall", -1, sprite);
    vtwriter::ObjectDesc& d = *game.file.objects[obj];
    d.visible = false;
    d.solid = true;
    d.persistent = true;
    d.depth = -7;
    d.mask = 5;
    ASSERT_TRUE(game.Load());

    CInstance inst(3.0f, 4.0f, 100123, obj, true);
    struct Field {
        const char* name;
        double actual;
        double expected;
    };
    const Field fields[] = {
        {"i_id", double(inst.i_id), 100123},
        {"i_objindex", double(inst.i_objindex), double(obj)},
        {"i_spriteindex", double(inst.i_spriteindex), double(sprite)},
        {"i_maskindex", double(inst.i_maskindex), 5},
        {"i_depth", inst.i_depth, -7},
        {"i_visible", double(inst.i_visible), 0},
        {"i_solid", double(inst.i_solid), 1},
        {"i_persistent", double(inst.i_persistent), 1},
        {"i_marked", double(inst.i_marked), 0},
        {"i_deactivated", double(inst.i_deactivated), 0},
        {"i_bboxdirty", double(inst.i_bboxdirty), 1},
        {"i_imageindex", inst.i_imageindex, 0},
        {"i_imagespeed", inst.i_imagespeed, 1},
        {"i_imagescalex", inst.i_imagescalex, 1},
        {"i_imagescaley", inst.i_imagescaley, 1},
        {"i_imageangle", inst.i_imageangle, 0},
        {"i_imagealpha", inst.i_imagealpha, 1},
        {"i_imageblend", double(inst.i_imageblend), 0xffffff},
        {"i_x", inst.i_x, 3},
        {"i_y", inst.i_y, 4},
        {"i_xstart", inst.i_xstart, 3},
        {"i_ystart", inst.i_ystart, 4},
        {"i_xprevious", inst.i_xprevious, 3},
        {"i_yprevious", inst.i_yprevious, 4},
        {"i_gravitydir", inst.i_gravitydir, 270},
        {"i_gravity", inst.i_gravity, 0},
        {"i_speed", inst.i_speed, 0},
        {"i_pathindex", double(inst.i_pathindex), -1},
        {"i_pathscale", inst.i_pathscale, 1},
        {"i_timelineindex", double(inst.i_timelineindex), -1},
        {"i_timelinespeed", inst.i_timelinespeed, 1},
        {"i_layerelementkind", double(inst.i_layerelementkind), 2},
        {"i_layer", double(inst.i_layer), -1},
        {"i_collisionstamp", double(inst.i_collisionstamp), -1},
        {"i_createcounter", double(inst.i_createcounter), double(Instances.eventPassCounter)},
        {"m_ObjectKind", double(inst.m_ObjectKind), OBJECT_KIND_INSTANCE},
        {"m_SlotCount", double(inst.m_SlotCount), double(Variable_InstanceNameCount())},
        {"m_InitialKind", double(inst.m_InitialKind), VALUE_UNSET},
    };
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
    for (int n = 0; n < INSTANCE_ALARM_COUNT; ++n) EXPECT_EQ(inst.i_timer[n], -1) << n;
    EXPECT_EQ(inst.i_object, Object_Data(obj));
    EXPECT_EQ(inst.m_Slots, nullptr);
    EXPECT_EQ(inst.i_withlink.next, &inst);
    EXPECT_EQ(inst.i_withlink.list, nullptr);
    EXPECT_EQ(ObjectSlotTable_Get(inst.m_SlotTableIndex), &inst);
    EXPECT_EQ(Object_Data(obj)->m_Instances.count, 1);
    // Instances are never released as plain objects: only their owner deletes them.
    ZKObjectBase::Release(&inst);
    EXPECT_EQ(ObjectSlotTable_Get(inst.m_SlotTableIndex), &inst);
}

TEST_F(InstanceTest, ObjectIndexMinusOneIsStoredAsZeroWithoutADefinition) {
    game.AddObject("obj_zero");
    ASSERT_TRUE(game.Load());
    CInstance inst(0, 0, 100001, -1, true);
    EXPECT_EQ(inst.i_objindex, 0);
    EXPECT_EQ(inst.i_object, nullptr);  // looked up as -1, although object 0 exists
    EXPECT_EQ(Object_Data(0)->m_Instances.count, 0);
}

TEST_F(InstanceTest, SpriteChangeResetsTheFrameOnlyWhenItIsOutOfRange) {
    struct Case {
        int32_t frames;  // -1: a sprite that does not exist
        float before;
        float after;
    };
    const Case cases[] = {{4, 3.7f, 3.7f}, {3, 3.7f, 0.0f}, {-1, 0.5f, 0.0f}, {1, 0.9f, 0.9f}};
    for (const Case& c : cases) {
        CInstance inst(0, 0, 100001, -1, false);
        inst.i_imageindex = c.before;
        inst.i_bboxdirty = false;
        inst.SetSpriteIndex(c.frames < 0 ? 9999 : SpriteWithFrames(c.frames));
        EXPECT_FLOAT_EQ(inst.i_imageindex, c.after) << c.frames;
        EXPECT_TRUE(inst.i_bboxdirty);
    }
}

TEST_F(InstanceTest, SettersMarkTheBoxOnlyWhenTheValueChanges) {
    CInstance inst(10, 20, 100001, -1, false);
    struct Case {
        const char* what;
        void (*set)(CInstance&);
        bool marks;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    static float s_nan;
    s_nan = nan;
    const Case cases[] = {
        {"same x scale", [](CInstance& i) { i.SetImageXScale(1.0f); }, false},
        {"new x scale", [](CInstance& i) { i.SetImageXScale(2.0f); }, true},
        {"NaN y scale", [](CInstance& i) { i.SetImageYScale(s_nan); }, false},
        {"same angle", [](CInstance& i) { i.SetImageAngle(0.0f); }, false},
        {"new angle", [](CInstance& i) { i.SetImageAngle(90.0f); }, true},
        {"same mask", [](CInstance& i) { i.SetMaskIndex(-1); }, false},
        {"new mask", [](CInstance& i) { i.SetMaskIndex(3); }, true},
        {"same position", [](CInstance& i) { i.SetPosition(10.0f, 20.0f); }, false},
        {"new position", [](CInstance& i) { i.SetPosition(10.0f, 21.0f); }, true},
    };
    for (const Case& c : cases) {
        CInstance probe(10, 20, 100002, -1, false);
        probe.i_bboxdirty = false;
        c.set(probe);
        EXPECT_EQ(probe.i_bboxdirty, c.marks) << c.what;
    }
    inst.SetImageYScale(nan);
    EXPECT_EQ(inst.i_imagescaley, 1.0f);
}

TEST_F(InstanceTest, PositionIsAlwaysStoredForASkeletonSprite) {
    const int32_t sprite = SpriteWithFrames(2147483647);
    Sprite_Data(sprite)->m_kind = SPRITE_KIND_SKELETON;
    Sprite_Data(sprite)->m_pSkeletonSprite.reset(skeleton_fixture::Load().release());
    CInstance inst(5, 5, 100001, -1, false);
    inst.i_spriteindex = sprite;  // as a loaded game stores it: no skeleton yet
    inst.i_bboxdirty = false;
    inst.SetPosition(5, 5);
    EXPECT_TRUE(inst.i_bboxdirty);
    ASSERT_NE(inst.i_skeleton, nullptr);
    // The first animation lasts a second, at the 30 frames a second of no room.
    EXPECT_EQ(inst.GetImageNumber(), 30);
}

TEST_F(InstanceTest, AlarmsOutsideZeroToElevenReadMinusOneAndIgnoreWrites) {
    CInstance inst(0, 0, 100001, -1, false);
    inst.SetAlarm(11, 7);
    EXPECT_EQ(inst.GetAlarm(11), 7);
    for (int32_t n : {12, -1, INT32_MIN}) {
        inst.SetAlarm(n, 5);
        EXPECT_EQ(inst.GetAlarm(n), -1) << n;
    }
    for (int n = 0; n < 11; ++n) EXPECT_EQ(inst.i_timer[n], -1);
    inst.SetPathPosition(1.5f);
    inst.SetPathPositionPrevious(-0.5f);
    EXPECT_EQ(inst.i_pathposition, 1.0f);
    EXPECT_EQ(inst.i_pathpositionprevious, 0.0f);
}

TEST_F(InstanceTest, InstanceChangeTwiceQueuesOnceAndKeepsTheFirstOldObject) {
    const int a = game.AddObject("obj_a");
    const int b = game.AddObject("obj_b");
    const int c = game.AddObject("obj_c");
    game.file.objects[c]->depth = 0;
    ASSERT_TRUE(game.Load());
    CInstance* other1 = game.Spawn(b);
    CInstance* inst = game.Spawn(a);
    CInstance* other2 = game.Spawn(b);
    inst->i_depth = 0;

    inst->ChangeObject(b);
    inst->ChangeObject(c);
    EXPECT_EQ(RunQueues.objectChange.Count(), 1);
    EXPECT_EQ(RunQueues.depthChange.Count(), 1);
    EXPECT_EQ(inst->i_oldobject, Object_Data(a));
    EXPECT_EQ(inst->i_object, Object_Data(c));
    EXPECT_EQ(inst->i_objindex, c);
    EXPECT_EQ(Object_Data(a)->m_Instances.count, 1);  // still listed under the old object

    inst->ApplyObjectChange();
    EXPECT_EQ(inst->i_oldobject, nullptr);
    EXPECT_EQ(Object_Data(a)->m_Instances.count, 0);
    EXPECT_EQ(Object_Data(c)->m_Instances.head->instance, inst);
    // Filed again after the others of its depth.
    EXPECT_EQ(game.room.m_ActiveFirst, other1);
    EXPECT_EQ(other1->i_roomnext, other2);
    EXPECT_EQ(other2->i_roomnext, inst);
    EXPECT_EQ(game.room.m_ActiveLast, inst);
    EXPECT_EQ(game.room.m_ActiveCount, 3);

    // With the layer runtime on the instance keeps its own depth.
    const float own = static_cast<float>(Object_Data(a)->m_Depth) + 5;
    inst->i_depth = own;
    Header_SetSecondGeneration(true);
    inst->ChangeObject(a);
    Header_SetSecondGeneration(false);
    EXPECT_EQ(inst->i_depth, own);
}

TEST_F(InstanceTest, DestroyingAnInstanceWithAPendingChangeLeavesTheOldObjectsLists) {
    const int parent = game.AddObject("obj_parent");
    const int a = game.AddObject("obj_a", parent);
    const int b = game.AddObject("obj_b");
    ASSERT_TRUE(game.Load());
    CInstance* inst = game.Spawn(a);
    inst->ChangeObject(b);
    game.room.UnlinkInstance(inst);
    InstanceIdMap().Delete(inst->i_id);
    delete inst;
    EXPECT_EQ(RunQueues.objectChange.Count(), 0);
    EXPECT_EQ(RunQueues.depthChange.Count(), 0);
    EXPECT_EQ(Object_Data(a)->m_Instances.count, 0);
    EXPECT_EQ(Object_Data(parent)->m_InstancesAll.count, 0);
}

TEST_F(InstanceTest, CopyFromTakesStateVariablesAndListsUnderTheSourceObject) {
    const int a = game.AddObject("obj_a");
    const int b = game.AddObject("obj_b");
    ASSERT_TRUE(game.Load());
    CInstance source(7, 8, 100050, b, false);
    source.i_hspeed = 2.5f;
    source.SetAlarm(3, 9);
    source.i_marked = true;
    *source.GetOrCreateVarByName("hp") = RValue::Real(42);
    *source.GetOrCreateVarByName("label") = RValue::Text("boss");

    CInstance copy(0, 0, 1, a, true);
    copy.i_addedbyroomstart = true;
    copy.CopyFrom(&source, true);
    EXPECT_FALSE(copy.i_addedbyroomstart);
    EXPECT_EQ(copy.i_id, 100050);
    EXPECT_EQ(copy.i_objindex, b);
    EXPECT_EQ(copy.i_x, 7.0f);
    EXPECT_EQ(copy.i_hspeed, 2.5f);
    EXPECT_EQ(copy.GetAlarm(3), 9);
    EXPECT_TRUE(copy.i_marked);
    EXPECT_EQ(Object_Data(a)->m_Instances.count, 0);
    EXPECT_EQ(Object_Data(b)->m_Instances.count, 1);
    EXPECT_EQ(copy.FindVarByName("hp")->val, 42.0);
    *source.FindVarByName("label") = RValue::Text("changed");  // the copy has its own cells
    EXPECT_STREQ(copy.FindVarByName("label")->pString->Text(), "boss");
}

// A fully set instance written as a saved-game block.
void FillForSave(CInstance& inst) {
    inst.i_deactivated = false;
    inst.i_imageindex = 1.5f;
    inst.i_imagealpha = 0.25f;
    inst.i_imageblend = 0x123456;
    inst.i_depth = -3;
    inst.i_x = 11;
    inst.i_vspeed = -4;
    inst.i_bbox = tagZKRECT{1, 2, 3, 4};
    inst.i_bboxdirty = false;  // saved as it stands, not recomputed
    inst.i_solid = true;
    inst.SetAlarm(0, 30);
    inst.SetAlarm(11, 1);
    inst.i_pathindex = 2;
    inst.i_pathxstart = 6;
    inst.i_timelinerunning = true;
    inst.i_outsideroom = true;
    inst.i_layer = 77;
}

TEST_F(InstanceTest, SavedBlockLoadsBackIntoAFreshInstance) {
    const int obj = game.AddObject("obj_saved");
    ASSERT_TRUE(game.Load());
    GetOrAddVariableSlot(nullptr, "score");  // at least one instance variable name
    CInstance original(0, 0, 100777, obj, false);
    FillForSave(original);
    *original.GetOrCreateVarByName("score") = RValue::Real(1234);

    IBuffer buffer(16, buffer_grow, 1);
    buffer.Seek(buffer_seek_start, 0);
    original.Save(&buffer);
    buffer.m_UsedSize = buffer.m_Position;
    buffer.Seek(buffer_seek_start, 0);
    // The block's layout: four-byte items in a fixed order (the box goes
    // left, right, top, bottom), whatever the reader does with them.
    const struct {
        int item;
        int32_t value;
    } layout[] = {{0, 100777}, {2, obj}, {27, 1}, {28, 3}, {29, 2}, {30, 4},
                  {34, 30},    {45, 1},  {63, 77}};
    for (const auto& at : layout) {
        int32_t word;
        std::memcpy(&word, buffer.m_pData + 4 * at.item, sizeof word);
        EXPECT_EQ(word, at.value) << "item " << at.item;
    }

    CInstance loaded(0, 0, 0, -1, false);
    ASSERT_TRUE(loaded.Load(&buffer, true));
    EXPECT_EQ(loaded.i_id, 100777);
    EXPECT_EQ(loaded.i_objindex, obj);
    EXPECT_EQ(loaded.i_object, Object_Data(obj));
    EXPECT_EQ(Object_Data(obj)->m_Instances.count, 1);  // linked by the caller's flag
    EXPECT_EQ(loaded.i_imageindex, 1.5f);
    EXPECT_EQ(loaded.i_imagealpha, 0.25f);
    EXPECT_EQ(loaded.i_imageblend, 0x123456u);
    EXPECT_EQ(loaded.i_depth, -3.0f);
    EXPECT_EQ(loaded.i_x, 11.0f);
    EXPECT_EQ(loaded.i_vspeed, -4.0f);
    EXPECT_EQ(loaded.i_bbox.left, 1);
    EXPECT_EQ(loaded.i_bbox.top, 2);
    EXPECT_EQ(loaded.i_bbox.right, 3);
    EXPECT_EQ(loaded.i_bbox.bottom, 4);
    EXPECT_TRUE(loaded.i_solid);
    EXPECT_EQ(loaded.GetAlarm(0), 30);
    EXPECT_EQ(loaded.GetAlarm(11), 1);
    EXPECT_EQ(loaded.i_pathindex, 2);
    EXPECT_EQ(loaded.i_pathxstart, 6.0f);
    EXPECT_TRUE(loaded.i_timelinerunning);
    EXPECT_TRUE(loaded.i_outsideroom);
    EXPECT_EQ(loaded.i_layer, 77);
    EXPECT_EQ(loaded.FindVarByName("score")->val, 1234.0);
    EXPECT_EQ(buffer.BytesLeft(), 0);

    // A block saved while there were fewer instance variable names is still
    // read, into the first slots.
    GetOrAddVariableSlot(nullptr, "named_after_the_save");
    buffer.Seek(buffer_seek_start, 0);
    CInstance older(0, 0, 0, -1, false);
    ASSERT_TRUE(older.Load(&buffer, false));
    EXPECT_EQ(older.FindVarByName("score")->val, 1234.0);
}

TEST_F(InstanceTest, TruncatedOrInconsistentBlocksAreRefused) {
    GetOrAddVariableSlot(nullptr, "score");
    CInstance original(0, 0, 100001, -1, false);
    FillForSave(original);
    IBuffer full(16, buffer_grow, 1);
    full.Seek(buffer_seek_start, 0);
    original.Save(&full);
    const int32_t size = full.m_Position;

    // Cut at every 4-byte boundary before the end: never a crash, never accepted.
    for (int32_t cut = 0; cut < size; cut += 4) {
        IBuffer part(cut, buffer_fixed, 1);
        if (cut > 0) std::memcpy(part.m_pData, full.m_pData, static_cast<size_t>(cut));
        CInstance loaded(0, 0, 0, -1, false);
        EXPECT_FALSE(loaded.Load(&part, false)) << cut;
    }

    // A variable count beyond the names, and a huge one, are refused.
    const int32_t countAt = size - 4 * Variable_InstanceNameCount() - 4;
    for (int32_t count : {Variable_InstanceNameCount() + 1, INT32_MAX, -1}) {
        IBuffer bad(size, buffer_fixed, 1);
        std::memcpy(bad.m_pData, full.m_pData, static_cast<size_t>(size));
        bad.Seek(buffer_seek_start, countAt);
        const RValue n = RValue::Real(count);
        bad.Write(buffer_s32, &n);
        bad.Seek(buffer_seek_start, 0);
        CInstance loaded(0, 0, 0, -1, false);
        EXPECT_FALSE(loaded.Load(&bad, false)) << count;
    }
}

TEST_F(InstanceTest, CircleAndPolygonFixturesFollowTheImageScale) {
    const int32_t sprite = SpriteWithFrames(1);
    const int obj = game.AddObject("obj_body", -1, sprite);
    vtwriter::PhysicsDesc& p = game.file.objects[obj]->physics;
    p.uses = true;
    p.shape = OBJECT_SHAPE_CIRCLE;
    p.points = {{0, 0}, {10, 0}, {0, 10}};  // as a circle: centre (0, 0), radius 10
    ASSERT_TRUE(game.Load());
    game.room.m_pPhysicsWorld = CPhysicsWorld::Create(30, 0.5f);

    struct Case {
        float sx, sy;
        float radius;
        bool message;
    };
    const Case cases[] = {{2.0f, 2.00005f, 0.5f * 2 * 10, false},
                          {2.0f, 3.0f, 0.5f * 1 * 10, true}};
    for (const Case& c : cases) {
        RuntimeError_ClearRecorded();
        CInstance inst(0, 0, 100001, obj, false);
        inst.i_imagescalex = c.sx;
        inst.i_imagescaley = c.sy;
        inst.CreatePhysicsFixture(&game.room);
        ASSERT_NE(inst.i_physicsbody, nullptr);
        const b2Shape* shape = inst.i_physicsbody->m_body->GetFixtureList()->GetShape();
        EXPECT_EQ(shape->GetType(), b2Shape::e_circle);
        EXPECT_FLOAT_EQ(shape->m_radius, c.radius);
        EXPECT_EQ(RuntimeError_RecordedReports().size(), c.message ? 1u : 0u) << c.sy;
    }

    // A circle without its three numbers gets the message and no body.
    Object_Data(obj)->m_Physics.pointCount = 1;
    RuntimeError_ClearRecorded();
    CInstance corrupt(0, 0, 100002, obj, false);
    corrupt.CreatePhysicsFixture(&game.room);
    EXPECT_EQ(corrupt.i_physicsbody, nullptr);
    ASSERT_EQ(RuntimeError_RecordedReports().size(), 1u);
    EXPECT_EQ(RuntimeError_RecordedReports()[0], "Corrupt shape data for obj_body\n");

    // A mirrored polygon is added backwards, so it stays clockwise on screen
    // (forwards, its third point would raise the polygon error).
    CObjectPhysics& shape = Object_Data(obj)->m_Physics;
    shape.shape = OBJECT_SHAPE_POLYGON;
    shape.pointCount = 3;
    RuntimeError_ClearRecorded();
    CInstance mirrored(0, 0, 100003, obj, false);
    mirrored.i_imagescalex = -1;
    mirrored.CreatePhysicsFixture(&game.room);
    EXPECT_EQ(RuntimeError_RecordedMessages().size(), 0u);
    ASSERT_NE(mirrored.i_physicsbody, nullptr);
    const auto* polygon = static_cast<const b2PolygonShape*>(
        mirrored.i_physicsbody->m_body->GetFixtureList()->GetShape());
    ASSERT_EQ(polygon->m_count, 3);
    float lowest = 0;
    for (int i = 0; i < 3; ++i) lowest = std::min(lowest, polygon->m_vertices[i].x);
    EXPECT_FLOAT_EQ(lowest, -10 * 0.5f);
    // The definition's template went once bound.
    EXPECT_TRUE(PhysicsFixtures.table.empty());
    delete game.room.m_pPhysicsWorld;
    game.room.m_pPhysicsWorld = nullptr;
}

TEST_F(InstanceTest, CollectorKeepsInstancesOfTheRoomAndWhatTheyHold) {
    const int obj = game.AddObject("obj_a");
    ASSERT_TRUE(game.Load());
    JS_SetRuntimeOn(true);
    g_pGlobal = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    CInstance* active = game.Spawn(obj);
    CInstance* asleep = game.Spawn(obj);
    game.room.UnlinkInstance(asleep);
    game.room.AddToInactive(asleep);
    ZKObjectBase* heldActive = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    ZKObjectBase* heldAsleep = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    for (auto [holder, held] : {std::pair{active, heldActive}, std::pair{asleep, heldAsleep}}) {
        RValue* cell = holder->GetOrCreateVarByName("target");
        cell->pObj = held;
        cell->kind = VALUE_OBJECT;
    }
    const int32_t entries[] = {active->m_SlotTableIndex, asleep->m_SlotTableIndex,
                               heldActive->m_SlotTableIndex, heldAsleep->m_SlotTableIndex};

    GC_Collect(nullptr);
    EXPECT_EQ(ObjectSlotTable_Get(entries[0]), active);
    EXPECT_EQ(ObjectSlotTable_Get(entries[1]), asleep);
    EXPECT_EQ(ObjectSlotTable_Get(entries[2]), heldActive);
    EXPECT_EQ(ObjectSlotTable_Get(entries[3]), heldAsleep);

    // Outside the room the instance is released: it leaves the slot table
    // and the objects it held go; the instance itself stays for its room
    // code to delete.
    game.room.UnlinkInstance(asleep);
    GC_Collect(nullptr);
    EXPECT_EQ(ObjectSlotTable_Get(entries[1]), nullptr);
    EXPECT_EQ(asleep->m_SlotTableIndex, -1);
    EXPECT_EQ(ObjectSlotTable_Get(entries[3]), nullptr);
    active->GetOrCreateVarByName("target")->SetCleared();
    asleep->GetOrCreateVarByName("target")->SetCleared();
    ZKObjectBase::Release(heldActive);
    JS_SetRuntimeOn(false);
    ZKObjectBase::Release(g_pGlobal);
    g_pGlobal = nullptr;
}

TEST_F(InstanceTest, DeleteAllEmptiesTheIdMap) {
    const int obj = game.AddObject("obj_a");
    ASSERT_TRUE(game.Load());
    for (int i = 0; i < 3; ++i) game.Spawn(obj);
    EXPECT_EQ(InstanceIdMap().Count(), 3);
    EXPECT_NE(Instance_FindById(100002), nullptr);
    game.room.UnlinkAll();
    CInstance::DeleteAll();
    EXPECT_EQ(InstanceIdMap().Count(), 0);
    EXPECT_EQ(Instance_FindById(100002), nullptr);
    EXPECT_EQ(Object_Data(obj)->m_Instances.count, 0);
}

}  // namespace
