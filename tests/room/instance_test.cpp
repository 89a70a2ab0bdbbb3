/*
 * Checks CInstance, the runtime's game object instance, from construction to deletion. Tests
 * describe objects in the fixture game, load it, and then either build instances on the stack or
 * spawn them into the game's room, comparing fields, lists and queues afterwards. A recurring
 * theme is that an instance is referred to from several places at once: its object's lists, the
 * room's lists, the id map, the change queues, the collision index and the object slot table. Many
 * checks are about keeping these in step when an instance changes object, is copied, loaded,
 * collected or deleted. Options, header flags and the script runtime are process-wide state, so a
 * test that switches one on switches it back before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "engine/data/options.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/physics/physics_fixture.h"
#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/effects/skeleton/skeleton_sprite.h"
#include "engine/graphics/camera.h"
#include "engine/objrt/js_runtime.h"
#include "engine/room/collision_index.h"
#include "engine/room/layers.h"
#include "engine/room/run_rooms.h"
#include "engine/room/room_views.h"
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

// gtest builds a new object of this class for every test, so each one starts with its own game.
// The base class supplies the recorded runtime errors that the physics tests count and compare.
class InstanceTest : public RecordErrorsTest {
protected:
    // Sprite with n frames; its index.
    static int32_t SpriteWithFrames(int32_t n) {
        // The sprite gets a frame count and nothing else. That is enough here, because
        // GetImageNumber and the frame reset in SetSpriteIndex depend on the count, not on
        // pictures.
        const int32_t index = Sprite_AddNew();
        Sprite_Data(index)->m_numb = n;
        return index;
    }

    // Order matters when using it: objects and their descriptions are added first, Load turns them
    // into definitions, and only then are Object_Data and Spawn used.
    FixtureGame game;
};

TEST_F(InstanceTest, ConstructionTakesTheTableDefaultsAndTheDefinition) {
    const int32_t sprite = SpriteWithFrames(2);
    const int obj = game.AddObject("obj_wall", -1, sprite);
    // The description has to be edited before Load, since the instance is built from the loaded
    // definition and not from this description.
    vtwriter::ObjectDesc& d = *game.file.objects[obj];
    d.visible = false;
    d.solid = true;
    d.persistent = true;
    d.depth = -7;
    d.mask = 5;
    ASSERT_TRUE(game.Load());

    // The last argument asks for the instance to be listed under its object, which is why the
    // object's count is 1 further down. Tests that pass false get an instance that points at its
    // definition but is not counted there.
    CInstance inst(3.0f, 4.0f, 100123, obj, true);
    struct Field {
        const char* name;
        double actual;
        double expected;
    };
    // Everything is widened to double so that integers, floats and booleans fit one table. A
    // 32-bit integer or a float converts to double without loss, so comparing with EXPECT_EQ is
    // exact.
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
    // The field's name is added to the message, because a failure in a loop would otherwise show
    // two numbers and no hint of which row they came from.
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
    for (int n = 0; n < INSTANCE_ALARM_COUNT; ++n) EXPECT_EQ(inst.i_timer[n], -1) << n;
    EXPECT_EQ(inst.i_object, Object_Data(obj));
    EXPECT_EQ(inst.m_Slots, nullptr);
    // A link whose next is itself and whose list is null belongs to no list, which is the state a
    // new instance must start in.
    EXPECT_EQ(inst.i_withlink.next, &inst);
    EXPECT_EQ(inst.i_withlink.list, nullptr);
    // Instances enter the slot table on construction, even when they live on the stack as here.
    // The index kept in the instance must lead back to the same address.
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
    // The constructor was asked to list the instance, yet object 0 stays empty: listing goes by
    // the definition that was found, and there was none, not by the 0 stored as the index.
    EXPECT_EQ(Object_Data(0)->m_Instances.count, 0);
}

TEST_F(InstanceTest, SpriteChangeResetsTheFrameOnlyWhenItIsOutOfRange) {
    struct Case {
        int32_t frames;  // -1: a sprite that does not exist
        float before;
        float after;
    };
    // A frame is kept while it is below the new count. With 4 frames 3.7 stays, with 3 frames 3.7
    // is past the end and becomes 0, and with 1 frame 0.9 stays. A missing sprite counts as 0
    // frames, so even 0.5 is out of range.
    const Case cases[] = {{4, 3.7f, 3.7f}, {3, 3.7f, 0.0f}, {-1, 0.5f, 0.0f}, {1, 0.9f, 0.9f}};
    for (const Case& c : cases) {
        CInstance inst(0, 0, 100001, -1, false);
        inst.i_imageindex = c.before;
        // Cleared by hand because a new instance starts with a stale box. Without this the check
        // below would pass even if SetSpriteIndex left the flag alone.
        inst.i_bboxdirty = false;
        inst.SetSpriteIndex(c.frames < 0 ? 9999 : SpriteWithFrames(c.frames));
        EXPECT_FLOAT_EQ(inst.i_imageindex, c.after) << c.frames;
        EXPECT_TRUE(inst.i_bboxdirty);
        EXPECT_EQ(inst.GetImageNumber(), c.frames < 0 ? 0 : c.frames) << c.frames;
    }
}

TEST_F(InstanceTest, ASpriteChangeReplacesTheSkeletonAndACopyHasItsOwn) {
    // A frame count that cannot be mistaken for a real answer. The copy must report 30, which
    // comes from the skeleton's animation, so reading the sprite's own count would show at once.
    const int32_t skeleton = SpriteWithFrames(2147483647);
    Sprite_Data(skeleton)->m_kind = SPRITE_KIND_SKELETON;
    // The loader returns an owning pointer. Its release hands the skeleton over to the sprite,
    // which owns it from here on.
    Sprite_Data(skeleton)->m_pSkeletonSprite.reset(skeleton_fixture::Load().release());
    const int32_t plain = SpriteWithFrames(3);

    CInstance inst(0, 0, 100001, -1, false);
    inst.SetSpriteIndex(skeleton);
    CSkeletonInstance* first = inst.i_skeleton;
    ASSERT_NE(first, nullptr);
    CInstance copy(0, 0, 100002, -1, false);
    copy.CopyFrom(&inst, false);
    ASSERT_NE(copy.i_skeleton, nullptr);
    // The copy has to build a skeleton of its own. The change of sprite further down drops the
    // source's skeleton, and a shared pointer would leave the copy with one that is gone.
    EXPECT_NE(copy.i_skeleton, first);
    EXPECT_EQ(copy.GetImageNumber(), 30);

    inst.SetSpriteIndex(plain);
    EXPECT_EQ(inst.i_skeleton, nullptr);  // an ordinary sprite has none
    EXPECT_EQ(inst.GetImageNumber(), 3);
}

TEST_F(InstanceTest, SettersMarkTheBoxOnlyWhenTheValueChanges) {
    CInstance inst(10, 20, 100001, -1, false);
    struct Case {
        const char* what;
        void (*set)(CInstance&);
        bool marks;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The setters in the table are plain function pointers, and a lambda converts to one only if
    // it captures nothing. The NaN therefore has to be reached through a static variable instead
    // of the local one.
    static float s_nan;
    s_nan = nan;
    // The "same" rows repeat what the probe already has: scale 1, angle 0 and mask -1 by default,
    // and position (10, 20) from its constructor. The NaN row matters because NaN is unequal to
    // every number, so a simple inequality test would take it for a change and mark the box.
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
        // A new probe for each row, so that a value set by one row cannot turn the next row's
        // "same" into a change.
        CInstance probe(10, 20, 100002, -1, false);
        probe.i_bboxdirty = false;
        c.set(probe);
        EXPECT_EQ(probe.i_bboxdirty, c.marks) << c.what;
    }
    // Besides not marking the box, a refused NaN must leave the old scale of 1 in place.
    inst.SetImageYScale(nan);
    EXPECT_EQ(inst.i_imagescaley, 1.0f);

    // With the collision tree, only a reactivation marks the instance.
    Options_SetBit(kOptionCollisionTree, true);
    // Goes through the four combinations of old and new state. Only true to false puts the
    // instance on the dirty list. Going to sleep, or setting the state it already has, must not.
    for (bool from : {true, false}) {
        for (bool to : {true, false}) {
            CInstance probe(10, 20, 100003, -1, false);
            probe.i_deactivated = from;
            probe.SetDeactivated(to);
            EXPECT_EQ(probe.i_deactivated, to);
            EXPECT_EQ(probe.i_collisionlinks[COLLISION_LIST_DIRTY].list != nullptr, from && !to)
                << from << " to " << to;
        }
    }
    // The option is global, so it is switched off again for the tests that follow.
    Options_SetBit(kOptionCollisionTree, false);
}

TEST_F(InstanceTest, PositionIsAlwaysStoredForASkeletonSprite) {
    const int32_t sprite = SpriteWithFrames(2147483647);
    Sprite_Data(sprite)->m_kind = SPRITE_KIND_SKELETON;
    Sprite_Data(sprite)->m_pSkeletonSprite.reset(skeleton_fixture::Load().release());
    CInstance inst(5, 5, 100001, -1, false);
    inst.i_spriteindex = sprite;  // as a loaded game stores it: no skeleton yet
    inst.i_bboxdirty = false;
    // The position equals the one given to the constructor. For an ordinary sprite the setter
    // would do nothing, as the setter test shows, but with a skeleton sprite it must go through,
    // mark the box and create the missing skeleton.
    inst.SetPosition(5, 5);
    EXPECT_TRUE(inst.i_bboxdirty);
    ASSERT_NE(inst.i_skeleton, nullptr);
    // The first animation lasts a second, at the 30 frames a second of no room.
    EXPECT_EQ(inst.GetImageNumber(), 30);
}

TEST_F(InstanceTest, AlarmsOutsideZeroToElevenReadMinusOneAndIgnoreWrites) {
    CInstance inst(0, 0, 100001, -1, false);
    // 11 is the last valid alarm, so this write has to succeed while the write to 12 below is
    // dropped.
    inst.SetAlarm(11, 7);
    EXPECT_EQ(inst.GetAlarm(11), 7);
    // 12 is the first index past the end, -1 the first before the start, and INT32_MIN the far end
    // of the negative range, where an index calculation could overflow.
    for (int32_t n : {12, -1, INT32_MIN}) {
        inst.SetAlarm(n, 5);
        EXPECT_EQ(inst.GetAlarm(n), -1) << n;
    }
    // The ignored writes must not have landed in another alarm either, so the untouched ones still
    // hold their initial -1.
    for (int n = 0; n < 11; ++n) EXPECT_EQ(inst.i_timer[n], -1);
    // Path positions are limited to the range 0 to 1 when set: 1.5 is stored as 1, and -0.5 as 0.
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
    // Spawned between the two others, so that being filed again at the end of the room's list
    // gives a visibly different order.
    CInstance* inst = game.Spawn(a);
    CInstance* other2 = game.Spawn(b);
    inst->i_depth = 0;

    // ChangeObject updates the instance's own fields at once but leaves the object lists alone.
    // The move between lists is queued and carried out by ApplyObjectChange.
    inst->ChangeObject(b);
    inst->ChangeObject(c);
    // The second change finds the instance already waiting in both queues and must not add it
    // again.
    EXPECT_EQ(RunQueues.objectChange.Count(), 1);
    EXPECT_EQ(RunQueues.depthChange.Count(), 1);
    // The old object must remain a, not become b. The instance is still in a's lists, and
    // ApplyObjectChange relies on this pointer to take it out of the right ones.
    EXPECT_EQ(inst->i_oldobject, Object_Data(a));
    EXPECT_EQ(inst->i_object, Object_Data(c));
    EXPECT_EQ(inst->i_objindex, c);
    EXPECT_EQ(Object_Data(a)->m_Instances.count, 1);  // still listed under the old object

    inst->ApplyObjectChange();
    // A null old object means that no change is pending, so a later ChangeObject can record a new
    // one.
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
    // Emptied first so that the count after the call tells about this change alone.
    RunQueues.depthChange.Clear();
    inst->ChangeObject(a);
    Header_SetSecondGeneration(false);
    EXPECT_EQ(inst->i_depth, own);
    EXPECT_EQ(RunQueues.depthChange.Count(), 0);  // nor is it filed again by depth
}

TEST_F(InstanceTest, InstanceChangeMarksTheBoxUnlessTheNewObjectDoesNotExist) {
    const int a = game.AddObject("obj_a");
    const int b = game.AddObject("obj_b");
    ASSERT_TRUE(game.Load());
    Options_SetBit(kOptionCollisionTree, true);
    struct Case {
        int32_t to;
        bool defined;
    };
    // The first case changes to a loaded object, the second to an index for which no object
    // exists.
    for (const Case& c : {Case{b, true}, Case{12345, false}}) {
        CInstance* inst = game.Spawn(a);
        // A newly spawned instance can still be waiting on the dirty list. Processing the list
        // first, and then clearing the flag, makes sure that what is found afterwards was put
        // there by ChangeObject.
        Collision_UpdateDirtyBoxes();
        inst->i_bboxdirty = false;
        inst->ChangeObject(c.to);
        // The requested index is stored even when nothing is defined for it. Only the definition
        // pointer shows the difference, by being null.
        EXPECT_EQ(inst->i_objindex, c.to);
        EXPECT_EQ(inst->i_object, c.defined ? Object_Data(b) : nullptr) << c.to;
        EXPECT_EQ(inst->i_oldobject, Object_Data(a));
        // Without a definition the change stops before marking the box.
        EXPECT_EQ(inst->i_bboxdirty, c.defined) << c.to;
        EXPECT_EQ(inst->i_collisionlinks[COLLISION_LIST_DIRTY].list != nullptr, c.defined) << c.to;
        // The move out of the old object's lists must also happen when there is no new object to
        // move to. Otherwise obj_a would go on counting an instance that has left it.
        inst->ApplyObjectChange();
        EXPECT_EQ(Object_Data(a)->m_Instances.count, 0) << c.to;
    }
    Options_SetBit(kOptionCollisionTree, false);
}

TEST_F(InstanceTest, SettingTheObjectIndexMovesTheInstanceBetweenDefinitions) {
    const int a = game.AddObject("obj_a");
    const int b = game.AddObject("obj_b");
    ASSERT_TRUE(game.Load());
    CInstance inst(0, 0, 100001, a, true);
    // Unlike ChangeObject, this takes effect on the lists immediately, with no queue and no
    // ApplyObjectChange in between.
    inst.SetObjectIndex(b, true);
    EXPECT_EQ(Object_Data(a)->m_Instances.count, 0);
    EXPECT_EQ(Object_Data(a)->m_InstancesAll.count, 0);
    EXPECT_EQ(Object_Data(b)->m_Instances.count, 1);
    // With false the instance leaves b's lists but is not entered in a's, although its definition
    // pointer does change to a.
    inst.SetObjectIndex(a, false);
    EXPECT_EQ(Object_Data(b)->m_Instances.count, 0);
    EXPECT_EQ(Object_Data(a)->m_Instances.count, 0);
    EXPECT_EQ(inst.i_object, Object_Data(a));
}

TEST_F(InstanceTest, DestroyingAnInstanceWithAPendingChangeLeavesTheOldObjectsLists) {
    const int parent = game.AddObject("obj_parent");
    const int a = game.AddObject("obj_a", parent);
    const int b = game.AddObject("obj_b");
    ASSERT_TRUE(game.Load());
    CInstance* inst = game.Spawn(a);
    // Left pending on purpose: at deletion the instance's object is already b while the lists that
    // hold it are still those of a.
    inst->ChangeObject(b);
    // The room's list and the id map both hold the raw pointer, so the instance is taken out of
    // them before it is freed. After the three steps neither queue and neither object list may
    // mention it.
    game.room.UnlinkInstance(inst);
    InstanceIdMap().Delete(inst->i_id);
    delete inst;
    EXPECT_EQ(RunQueues.objectChange.Count(), 0);
    EXPECT_EQ(RunQueues.depthChange.Count(), 0);
    EXPECT_EQ(Object_Data(a)->m_Instances.count, 0);
    // Instances of a child object also count for its parent, so the parent's wider list has to be
    // rid of the instance as well.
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

    // Starts out listed under obj_a with an id of its own, so the test can see it leave that list
    // and take over the source's identity.
    CInstance copy(0, 0, 1, a, true);
    // Set beforehand, because the copy must end up with false here and not keep the value it had
    // before.
    copy.i_addedbyroomstart = true;
    copy.CopyFrom(&source, true);
    EXPECT_FALSE(copy.i_addedbyroomstart);
    // The id is copied too, so source and copy now carry the same one.
    EXPECT_EQ(copy.i_id, 100050);
    EXPECT_EQ(copy.i_objindex, b);
    EXPECT_EQ(copy.i_x, 7.0f);
    EXPECT_EQ(copy.i_hspeed, 2.5f);
    EXPECT_EQ(copy.GetAlarm(3), 9);
    EXPECT_TRUE(copy.i_marked);
    // CopyFrom must unlist the target from its former object before listing it under the source's.
    // The source itself was built unlisted, so the count of 1 for obj_b is the copy.
    EXPECT_EQ(Object_Data(a)->m_Instances.count, 0);
    EXPECT_EQ(Object_Data(b)->m_Instances.count, 1);
    EXPECT_EQ(copy.FindVarByName("hp")->val, 42.0);
    *source.FindVarByName("label") = RValue::Text("changed");  // the copy has its own cells
    EXPECT_STREQ(copy.FindVarByName("label")->pString->Text(), "boss");
}

TEST_F(InstanceTest, CopyFromTakesEveryFieldOfTheInstance) {
    const int a = game.AddObject("obj_a");
    ASSERT_TRUE(game.Load());
    // Needed for the last check of this test, which looks at the dirty list of the collision
    // index.
    Options_SetBit(kOptionCollisionTree, true);
    CInstance s(0, 0, 100050, a, false);
    // The array only lends its addresses. Each element is later set to its own address, which
    // gives two distinct pointers that are not null and serve purely for comparison, without any
    // real script code behind them.
    CCode* codes[2] = {};
    s.i_spriteindex = 4;
    s.i_imageindex = 1.25f;
    s.i_imagespeed = 0.5f;
    s.i_imagescalex = 2;
    s.i_imagescaley = 3;
    s.i_imageangle = 45;
    s.i_imagealpha = 0.75f;
    s.i_imageblend = 0x102030;
    s.i_maskindex = 6;
    s.i_depth = -12;
    s.i_precise = true;
    float* motion[] = {&s.i_x,         &s.i_y,         &s.i_xstart,     &s.i_ystart,  &s.i_xprevious,
                       &s.i_yprevious, &s.i_direction, &s.i_speed,      &s.i_friction, &s.i_gravitydir,
                       &s.i_gravity,   &s.i_hspeed,    &s.i_vspeed};
    // The thirteen fields get 100 to 112, one value each, so two fields swapped in the copy are
    // caught as surely as one left out.
    for (size_t k = 0; k < std::size(motion); ++k) *motion[k] = 100.0f + static_cast<float>(k);
    s.i_bboxdirty = true;
    // The members are in the order left, top, right, bottom.
    s.i_bbox = tagZKRECT{5, 6, 7, 8};
    s.i_visible = false;
    s.i_solid = true;
    s.i_persistent = true;
    for (int n = 0; n < INSTANCE_ALARM_COUNT; ++n) s.i_timer[n] = 20 + n;
    s.i_deactivated = true;
    s.i_pathindex = 3;
    s.i_pathposition = 0.25f;
    s.i_pathpositionprevious = 0.125f;
    s.i_pathspeed = 4;
    s.i_pathscale = 2;
    s.i_pathorientation = 90;
    s.i_pathend = 2;
    s.i_timelineindex = 9;
    s.i_timelinepositionprevious = 10;
    s.i_timelineposition = 11;
    s.i_timelinespeed = 3;
    s.i_timelinerunning = true;
    s.i_timelineloop = true;
    s.i_creationcode = codes[0] = reinterpret_cast<CCode*>(&codes[0]);
    s.i_precreatecode = codes[1] = reinterpret_cast<CCode*>(&codes[1]);
    s.i_outsideroom = true;
    s.i_layer = 31;

    // The target starts from defaults, for example image speed 1 and layer -1, so the expected 0.5
    // and 31 can only have come from the source.
    CInstance c(0, 0, 1, -1, false);
    c.CopyFrom(&s, false);
    struct Field {
        const char* name;
        double actual;
        double expected;
    };
    // The fractions used, such as 1.25 and 0.125, are exact in binary, which is what allows
    // EXPECT_EQ on floating-point fields.
    const Field fields[] = {
        {"i_spriteindex", double(c.i_spriteindex), 4},
        {"i_imageindex", c.i_imageindex, 1.25},
        {"i_imagespeed", c.i_imagespeed, 0.5},
        {"i_imagescalex", c.i_imagescalex, 2},
        {"i_imagescaley", c.i_imagescaley, 3},
        {"i_imageangle", c.i_imageangle, 45},
        {"i_imagealpha", c.i_imagealpha, 0.75},
        {"i_imageblend", double(c.i_imageblend), 0x102030},
        {"i_maskindex", double(c.i_maskindex), 6},
        {"i_depth", c.i_depth, -12},
        {"i_precise", double(c.i_precise), 1},
        {"i_bboxdirty", double(c.i_bboxdirty), 1},
        {"i_bbox.left", double(c.i_bbox.left), 5},
        {"i_bbox.top", double(c.i_bbox.top), 6},
        {"i_bbox.right", double(c.i_bbox.right), 7},
        {"i_bbox.bottom", double(c.i_bbox.bottom), 8},
        {"i_visible", double(c.i_visible), 0},
        {"i_solid", double(c.i_solid), 1},
        {"i_persistent", double(c.i_persistent), 1},
        {"i_objindex", double(c.i_objindex), double(a)},
        {"i_deactivated", double(c.i_deactivated), 1},
        {"i_pathindex", double(c.i_pathindex), 3},
        {"i_pathposition", c.i_pathposition, 0.25},
        {"i_pathpositionprevious", c.i_pathpositionprevious, 0.125},
        {"i_pathspeed", c.i_pathspeed, 4},
        {"i_pathscale", c.i_pathscale, 2},
        {"i_pathorientation", c.i_pathorientation, 90},
        {"i_pathend", double(c.i_pathend), 2},
        {"i_timelineindex", double(c.i_timelineindex), 9},
        {"i_timelinepositionprevious", c.i_timelinepositionprevious, 10},
        {"i_timelineposition", c.i_timelineposition, 11},
        {"i_timelinespeed", c.i_timelinespeed, 3},
        {"i_timelinerunning", double(c.i_timelinerunning), 1},
        {"i_timelineloop", double(c.i_timelineloop), 1},
        {"i_outsideroom", double(c.i_outsideroom), 1},
        {"i_layer", double(c.i_layer), 31},
    };
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
    // This list must name the fields in the same order as the one filled above, because the
    // expected value is worked out from the position in the list.
    const float* copied[] = {&c.i_x,         &c.i_y,         &c.i_xstart,  &c.i_ystart,
                             &c.i_xprevious, &c.i_yprevious, &c.i_direction, &c.i_speed,
                             &c.i_friction,  &c.i_gravitydir, &c.i_gravity, &c.i_hspeed,
                             &c.i_vspeed};
    for (size_t k = 0; k < std::size(copied); ++k)
        EXPECT_EQ(*copied[k], 100.0f + static_cast<float>(k)) << "motion field " << k;
    for (int n = 0; n < INSTANCE_ALARM_COUNT; ++n) EXPECT_EQ(c.i_timer[n], 20 + n) << n;
    EXPECT_EQ(c.i_object, Object_Data(a));
    EXPECT_EQ(c.i_creationcode, codes[0]);
    EXPECT_EQ(c.i_precreatecode, codes[1]);
    // A copied stale box is stale for the collision index too.
    EXPECT_NE(c.i_collisionlinks[COLLISION_LIST_DIRTY].list, nullptr);
    Options_SetBit(kOptionCollisionTree, false);
}

// A fully set instance written as a saved-game block.
void FillForSave(CInstance& inst) {
    inst.i_deactivated = false;
    // The fractions are exact in a four-byte float, so they can be compared with EXPECT_EQ after
    // saving and loading.
    inst.i_imageindex = 1.5f;
    inst.i_imagealpha = 0.25f;
    inst.i_imageblend = 0x123456;
    inst.i_depth = -3;
    inst.i_x = 11;
    inst.i_vspeed = -4;
    // Left 1, top 2, right 3, bottom 4. The block stores right before top, so the items there read
    // 1, 3, 2, 4.
    inst.i_bbox = tagZKRECT{1, 2, 3, 4};
    inst.i_bboxdirty = false;  // saved as it stands, not recomputed
    inst.i_solid = true;
    // The first and the last alarm are set, so a shift or a short count in the alarm part of the
    // block would show at one end.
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

    // Starts at 16 bytes, far less than the block needs, so saving also depends on the buffer
    // growing.
    IBuffer buffer(16, buffer_grow, 1);
    buffer.Seek(buffer_seek_start, 0);
    original.Save(&buffer);
    // The used size is set to what Save actually wrote. BytesLeft then ends where the block ends,
    // and the 0 checked after loading means that Load consumed exactly what was saved.
    buffer.m_UsedSize = buffer.m_Position;
    buffer.Seek(buffer_seek_start, 0);
    // The block's layout: four-byte items in a fixed order (the box goes
    // left, right, top, bottom), whatever the reader does with them.
    const struct {
        int item;
        int32_t value;
    } layout[] = {{0, 100777}, {2, obj}, {27, 1}, {28, 3}, {29, 2}, {30, 4},
                  {34, 30},    {45, 1},  {63, 77}};
    // Item k starts at byte 4 * k. The layer, item 63, is therefore read from byte 252, and the
    // box's left edge, item 27, from byte 108.
    for (const auto& at : layout) {
        int32_t word;
        // Copied out with memcpy, since the buffer is a plain byte array and reading an integer
        // through a cast pointer would break aliasing rules.
        std::memcpy(&word, buffer.m_pData + 4 * at.item, sizeof word);
        EXPECT_EQ(word, at.value) << "item " << at.item;
    }

    CInstance loaded(0, 0, 0, -1, false);
    ASSERT_TRUE(loaded.Load(&buffer, true));
    EXPECT_EQ(loaded.i_id, 100777);
    EXPECT_EQ(loaded.i_objindex, obj);
    EXPECT_EQ(loaded.i_object, Object_Data(obj));
    // The original was built unlisted, so the one instance counted here is the loaded one.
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
    // The same bytes are read a second time, now that one more variable name exists than when they
    // were written.
    buffer.Seek(buffer_seek_start, 0);
    CInstance older(0, 0, 0, -1, false);
    ASSERT_TRUE(older.Load(&buffer, false));
    EXPECT_EQ(older.FindVarByName("score")->val, 1234.0);

    // A stale box is recomputed before it is written (no sprite: the
    // position), and a deactivated instance is loaded unlisted.
    original.i_bboxdirty = true;
    original.i_deactivated = true;
    IBuffer second(16, buffer_grow, 1);
    second.Seek(buffer_seek_start, 0);
    original.Save(&second);
    second.m_UsedSize = second.m_Position;
    // FillForSave set x to 11 and left y at 0. Without a sprite the box shrinks to that point, so
    // left and right are both 11 and top and bottom both 0.
    const int32_t box[] = {11, 11, 0, 0};  // left, right, top, bottom
    for (int k = 0; k < 4; ++k) {
        int32_t word;
        std::memcpy(&word, second.m_pData + 4 * (27 + k), sizeof word);
        EXPECT_EQ(word, box[k]) << "box item " << k;
    }
    second.Seek(buffer_seek_start, 0);
    // Counted before loading, because the instance loaded earlier is still listed and the number
    // is not zero.
    const int32_t listed = Object_Data(obj)->m_Instances.count;
    CInstance asleep(0, 0, 0, -1, false);
    ASSERT_TRUE(asleep.Load(&second, true));
    EXPECT_TRUE(asleep.i_deactivated);
    EXPECT_EQ(asleep.i_object, Object_Data(obj));
    EXPECT_EQ(Object_Data(obj)->m_Instances.count, listed);
}

TEST_F(InstanceTest, TheBlockHoldsEveryItemInItsPlace) {
    CInstance inst(0, 0, 100001, -1, false);
    // Every item a value of its own: item k holds k + 1 (floats as k + 0.5).
    int32_t* ints[] = {&inst.i_id, nullptr, &inst.i_objindex, &inst.i_spriteindex};
    // Item 1 is the deactivated flag, which is checked with the other booleans. Its null entry
    // keeps the positions right and is skipped.
    for (int k = 0; k < 4; ++k)
        if (ints[k]) *ints[k] = k + 1;
    float* floats[] = {&inst.i_imageindex, &inst.i_imagespeed, &inst.i_imagescalex,
                       &inst.i_imagescaley, &inst.i_imageangle, &inst.i_imagealpha};
    // These are items 4 to 9, so the first float is 4.5 and the last 9.5.
    for (int k = 0; k < 6; ++k) *floats[k] = 4 + k + 0.5f;
    inst.i_imageblend = 11;
    inst.i_maskindex = 12;
    inst.i_depth = 12.5f;
    inst.i_precise = true;
    float* motion[] = {&inst.i_x,          &inst.i_y,          &inst.i_xstart,    &inst.i_ystart,
                       &inst.i_xprevious,  &inst.i_yprevious,  &inst.i_direction, &inst.i_speed,
                       &inst.i_friction,   &inst.i_gravitydir, &inst.i_gravity,   &inst.i_hspeed,
                       &inst.i_vspeed};
    for (int k = 0; k < 13; ++k) *motion[k] = 14 + k + 0.5f;
    // Items 27 to 30 are left, right, top, bottom and must read 28, 29, 30, 31. The rectangle's
    // own order has top second, hence the crossed middle values.
    inst.i_bbox = tagZKRECT{28, 30, 29, 31};  // left, top, right, bottom
    // With the flag set, Save would recompute the box from the position and overwrite these
    // values.
    inst.i_bboxdirty = false;
    // The alarms are items 34 to 45, so alarm 0 holds 35 and alarm 11 holds 46.
    for (int n = 0; n < INSTANCE_ALARM_COUNT; ++n) inst.i_timer[n] = 35 + n;
    inst.i_pathindex = 48;
    float* path[] = {&inst.i_pathposition, &inst.i_pathpositionprevious, &inst.i_pathspeed,
                     &inst.i_pathscale, &inst.i_pathorientation};
    for (int k = 0; k < 5; ++k) *path[k] = 48 + k + 0.5f;
    inst.i_pathend = 54;
    inst.i_pathxstart = 54.5f;
    inst.i_pathystart = 55.5f;
    inst.i_timelineindex = 57;
    inst.i_timelinepositionprevious = 57.5f;
    inst.i_timelineposition = 58.5f;
    inst.i_timelinespeed = 59.5f;
    inst.i_layer = 64;
    inst.i_visible = false;
    inst.i_solid = true;
    inst.i_persistent = true;
    inst.i_timelineloop = true;
    inst.i_outsideroom = true;

    IBuffer buffer(16, buffer_grow, 1);
    buffer.Seek(buffer_seek_start, 0);
    inst.Save(&buffer);
    // The fixed part is 64 items of four bytes, 256 bytes in all. The loop below reads that far,
    // so a shorter block has to stop the test here.
    ASSERT_GE(buffer.m_Position, 64 * 4);  // the variables follow
    // Booleans as 0 or 1: precise, solid, persistent, timeline loop and
    // outside room are set; deactivated, visible, marked and running are not.
    const int boolsOn[] = {13, 32, 33, 61, 62};
    const int boolsOff[] = {1, 31, 46, 60};
    for (int item = 0; item < 64; ++item) {
        int32_t word;
        float real;
        // The same four bytes are looked at both as an integer and as a float. The item's number
        // decides which reading is compared.
        std::memcpy(&word, buffer.m_pData + 4 * item, sizeof word);
        std::memcpy(&real, &word, sizeof real);
        // In order: the image values, depth, the motion fields, the path values, the path's start
        // point and the timeline positions with their speed.
        const bool isFloat = (item >= 4 && item <= 9) || item == 12 || (item >= 14 && item <= 26) ||
                             (item >= 48 && item <= 52) || item == 54 || item == 55 ||
                             (item >= 57 && item <= 59);
        // The booleans are sorted out first because they hold 0 or 1 and would fail the general
        // rule of item number plus one.
        if (std::find(std::begin(boolsOn), std::end(boolsOn), item) != std::end(boolsOn)) {
            EXPECT_EQ(word, 1) << "item " << item;
        } else if (std::find(std::begin(boolsOff), std::end(boolsOff), item) != std::end(boolsOff)) {
            EXPECT_EQ(word, 0) << "item " << item;
        } else if (isFloat) {
            EXPECT_EQ(real, item + 0.5f) << "item " << item;
        } else {
            EXPECT_EQ(word, item + 1) << "item " << item;
        }
    }
}

TEST_F(InstanceTest, TruncatedOrInconsistentBlocksAreRefused) {
    // With at least one variable name the block has a variable part, so the cuts and the wrong
    // counts below reach it too.
    GetOrAddVariableSlot(nullptr, "score");
    CInstance original(0, 0, 100001, -1, false);
    FillForSave(original);
    IBuffer full(16, buffer_grow, 1);
    full.Seek(buffer_seek_start, 0);
    original.Save(&full);
    const int32_t size = full.m_Position;

    // Cut at every 4-byte boundary before the end: never a crash, never accepted.
    for (int32_t cut = 0; cut < size; cut += 4) {
        // A fixed buffer of exactly the cut length cannot grow, so Load runs out of data at that
        // point.
        IBuffer part(cut, buffer_fixed, 1);
        // With a cut of 0 there is nothing to copy, and the buffer's data pointer is not touched.
        if (cut > 0) std::memcpy(part.m_pData, full.m_pData, static_cast<size_t>(cut));
        CInstance loaded(0, 0, 0, -1, false);
        EXPECT_FALSE(loaded.Load(&part, false)) << cut;
    }

    // A variable count beyond the names, and a huge one, are refused.
    const int32_t countAt = size - 4 * Variable_InstanceNameCount() - 4;
    // One more than the names is the nearest wrong count. INT32_MAX would overflow if multiplied
    // by an entry size, and -1 would slip past a check that looks only at the upper limit.
    for (int32_t count : {Variable_InstanceNameCount() + 1, INT32_MAX, -1}) {
        IBuffer bad(size, buffer_fixed, 1);
        // The rest of the block stays intact, so a refusal can only be due to the count.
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
    // A circle is read from the first three numbers of the point list, so its radius is the x of
    // the second point. The same three points serve as a triangle at the end of this test.
    p.points = {{3, -2}, {10, 0}, {0, 10}};  // as a circle: centre (3, -2), radius 10
    ASSERT_TRUE(game.Load());
    // The world's scale of 0.5 is the factor that turns room units into physics units in the
    // expected values below.
    game.room.m_pPhysicsWorld = CPhysicsWorld::Create(30, 0.5f);

    struct Case {
        float sx, sy;
        float radius;
        bool message;
    };
    // Scales of 2 and 2.00005 are close enough to count as equal, giving radius 0.5 * 2 * 10 = 10.
    // Scales of 2 and 3 would need an ellipse, so the scale falls back to 1, the radius becomes 5
    // and one report is made.
    const Case cases[] = {{2.0f, 2.00005f, 0.5f * 2 * 10, false},
                          {2.0f, 3.0f, 0.5f * 1 * 10, true}};
    for (const Case& c : cases) {
        // Reports pile up across cases, so they are cleared to let each case count its own.
        RuntimeError_ClearRecorded();
        CInstance inst(0, 0, 100001, obj, false);
        // The scale is set before the fixture is created, because the shape is built from the
        // scale the instance has at that moment.
        inst.i_imagescalex = c.sx;
        inst.i_imagescaley = c.sy;
        inst.CreatePhysicsFixture(&game.room);
        ASSERT_NE(inst.i_physicsbody, nullptr);
        const b2Shape* shape = inst.i_physicsbody->m_body->GetFixtureList()->GetShape();
        EXPECT_EQ(shape->GetType(), b2Shape::e_circle);
        EXPECT_FLOAT_EQ(shape->m_radius, c.radius);
        EXPECT_EQ(RuntimeError_RecordedReports().size(), c.message ? 1u : 0u) << c.sy;
        // The body is bound at the negated centre, times the scale used.
        const float scale = c.message ? 1.0f : c.sx;
        // For the first case the offset is (-6, 4), for the fallback (-3, 2). The world's factor
        // of 0.5 is not applied to it.
        EXPECT_FLOAT_EQ(inst.i_physicsbody->m_offsetX, -3 * scale) << c.sy;
        EXPECT_FLOAT_EQ(inst.i_physicsbody->m_offsetY, 2 * scale) << c.sy;
    }

    // No body without a sprite; a body made again replaces the old one.
    CInstance spriteless(0, 0, 100004, obj, false);
    spriteless.i_spriteindex = -1;
    spriteless.CreatePhysicsFixture(&game.room);
    EXPECT_EQ(spriteless.i_physicsbody, nullptr);
    b2World& world = *game.room.m_pPhysicsWorld->m_world;
    // Taken as a starting point, so that the check below counts only what the remade instance
    // adds.
    const int32_t bodies = world.GetBodyCount();
    CInstance remade(0, 0, 100005, obj, false);
    remade.RecreatePhysics(&game.room);
    // The second call must destroy the body made by the first. If it did not, the world would hold
    // two more bodies instead of one.
    remade.RecreatePhysics(&game.room);
    ASSERT_NE(remade.i_physicsbody, nullptr);
    EXPECT_EQ(world.GetBodyCount(), bodies + 1);
    // Box2D chains a body's fixtures in a list, so a null next means that the body has a single
    // fixture.
    EXPECT_EQ(remade.i_physicsbody->m_body->GetFixtureList()->GetNext(), nullptr);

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
    // A negative scale on just one axis reverses the direction in which the points run round the
    // shape.
    mirrored.i_imagescalex = -1;
    mirrored.i_imagescaley = 2;
    mirrored.CreatePhysicsFixture(&game.room);
    EXPECT_EQ(RuntimeError_RecordedMessages().size(), 0u);
    ASSERT_NE(mirrored.i_physicsbody, nullptr);
    const auto* polygon = static_cast<const b2PolygonShape*>(
        mirrored.i_physicsbody->m_body->GetFixtureList()->GetShape());
    ASSERT_EQ(polygon->m_count, 3);
    // Box2D may reorder a polygon's vertices, so the test looks for the extremes instead of fixed
    // positions. Scaled by (-1, 2) and then by 0.5, the points (3, -2), (10, 0), (0, 10) become
    // (-1.5, -2), (-5, 0), (0, 10), so the lowest x is -5 and the highest y is 10.
    float lowest = 0;
    float highest = 0;
    for (int i = 0; i < 3; ++i) {
        lowest = std::min(lowest, polygon->m_vertices[i].x);
        highest = std::max(highest, polygon->m_vertices[i].y);
    }
    EXPECT_FLOAT_EQ(lowest, -10 * 0.5f);
    EXPECT_FLOAT_EQ(highest, 10 * 0.5f * 2);  // y takes the y scale
    // The definition's template went once bound.
    EXPECT_TRUE(PhysicsFixtures.table.empty());
    delete game.room.m_pPhysicsWorld;
    game.room.m_pPhysicsWorld = nullptr;
}

TEST_F(InstanceTest, InstanceChangeRemakesThePhysicsBodyForTheNewObject) {
    const int32_t sprite = SpriteWithFrames(1);
    const int body = game.AddObject("obj_body", -1, sprite);
    const int plain = game.AddObject("obj_plain", -1, sprite);
    vtwriter::PhysicsDesc& p = game.file.objects[body]->physics;
    p.uses = true;
    p.shape = OBJECT_SHAPE_CIRCLE;
    p.points = {{0, 0}, {10, 0}};
    ASSERT_TRUE(game.Load());
    game.room.m_pPhysicsWorld = CPhysicsWorld::Create(30, 0.5f);
    b2World& world = *game.room.m_pPhysicsWorld->m_world;
    CInstance* inst = game.Spawn(body);
    inst->CreatePhysicsFixture(&game.room);
    ASSERT_NE(inst->i_physicsbody, nullptr);
    ASSERT_EQ(world.GetBodyCount(), 1);

    // The body goes immediately, without waiting for ApplyObjectChange, because obj_plain does not
    // use physics.
    inst->ChangeObject(plain);
    EXPECT_EQ(inst->i_physicsbody, nullptr);
    EXPECT_EQ(world.GetBodyCount(), 0);
    // Changing back has to build a new body from the definition, even though the earlier change is
    // still queued.
    inst->ChangeObject(body);
    EXPECT_NE(inst->i_physicsbody, nullptr);
    EXPECT_EQ(world.GetBodyCount(), 1);
    // The instance is deleted while the world still exists, since its body lives in that world.
    game.room.UnlinkInstance(inst);
    InstanceIdMap().Delete(inst->i_id);
    delete inst;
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
    // One instance stays in the room's active list and the other moves to the inactive one, so
    // both lists are tested as starting points for the collector.
    game.room.UnlinkInstance(asleep);
    game.room.AddToInactive(asleep);
    ZKObjectBase* heldActive = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    ZKObjectBase* heldAsleep = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    // Each held object is referred to only by a variable of its instance. Its survival therefore
    // shows that the collector also follows what the instances hold.
    for (auto [holder, held] : {std::pair{active, heldActive}, std::pair{asleep, heldAsleep}}) {
        RValue* cell = holder->GetOrCreateVarByName("target");
        cell->pObj = held;
        cell->kind = VALUE_OBJECT;
    }
    // The indices are noted before collecting. Once an object has been collected it can no longer
    // be asked for its index, but the table can still be asked what is stored there.
    const int32_t entries[] = {active->m_SlotTableIndex, asleep->m_SlotTableIndex,
                               heldActive->m_SlotTableIndex, heldAsleep->m_SlotTableIndex};

    GC_Collect(nullptr);
    EXPECT_EQ(ObjectSlotTable_Get(entries[0]), active);
    EXPECT_EQ(ObjectSlotTable_Get(entries[1]), asleep);
    EXPECT_EQ(ObjectSlotTable_Get(entries[2]), heldActive);
    EXPECT_EQ(ObjectSlotTable_Get(entries[3]), heldAsleep);

    // So does an instance of a persistent room that was left: kept live,
    // though not current.
    {
        // The block below makes room for one entry and sets the length back to 0, which is only
        // right if the list was empty to begin with.
        ASSERT_EQ(RunRooms_Length(), 0);
        CRoom kept;
        game.room.UnlinkInstance(asleep);
        // The instance now belongs to a room that the collector can reach solely through the list
        // of live rooms, as it is not the current one.
        kept.AddToInactive(asleep);
        RunRooms_SetLength(1);
        RunRooms.live[0] = &kept;
        GC_Collect(nullptr);
        // The room is a local variable, so its entry is cleared before the block ends and the room
        // goes out of scope.
        RunRooms.live[0] = nullptr;
        RunRooms_SetLength(0);
        kept.UnlinkInstance(asleep);
        game.room.AddToInactive(asleep);
    }
    EXPECT_EQ(ObjectSlotTable_Get(entries[1]), asleep);
    EXPECT_EQ(ObjectSlotTable_Get(entries[3]), heldAsleep);

    // And the instances that run layer and camera scripts.
    CLayer* scripted = Layer_Create(&game.room, 20, "scripted");
    // Index 0 is a valid script, so the layer counts as having one, and noting it is what provides
    // the script instance used below.
    scripted->m_beginScript = 0;
    Layer_FreeScriptInstance();
    Layer_NoteScripts(scripted);
    // Built with no object and put in no room, so the room lists cannot keep it alive. The
    // collector has to know it through the camera manager.
    CameraManager.scriptInstance = new CInstance(0.0f, 0.0f, 0, -1, false);
    ZKObjectBase* heldByLayer = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    ZKObjectBase* heldByCamera = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    for (auto [holder, held] : {std::pair{Layer_ScriptInstance(), heldByLayer},
                                std::pair{CameraManager.scriptInstance, heldByCamera}}) {
        ASSERT_NE(holder, nullptr);
        RValue* cell = holder->GetOrCreateVarByName("target");
        cell->pObj = held;
        cell->kind = VALUE_OBJECT;
    }
    const int32_t scriptEntries[] = {Layer_ScriptInstance()->m_SlotTableIndex,
                                     CameraManager.scriptInstance->m_SlotTableIndex,
                                     heldByLayer->m_SlotTableIndex, heldByCamera->m_SlotTableIndex};
    GC_Collect(nullptr);
    EXPECT_EQ(ObjectSlotTable_Get(scriptEntries[0]), Layer_ScriptInstance());
    EXPECT_EQ(ObjectSlotTable_Get(scriptEntries[1]), CameraManager.scriptInstance);
    EXPECT_EQ(ObjectSlotTable_Get(scriptEntries[2]), heldByLayer);
    EXPECT_EQ(ObjectSlotTable_Get(scriptEntries[3]), heldByCamera);
    Layer_FreeScriptInstance();
    CameraManager_OnRoomEnd();
    ZKObjectBase::Release(heldByLayer);
    ZKObjectBase::Release(heldByCamera);
    Layer_DestroyAll(&game.room);

    // Outside the room the instance is released: it leaves the slot table
    // and the objects it held go; the instance itself stays for its room
    // code to delete.
    game.room.UnlinkInstance(asleep);
    GC_Collect(nullptr);
    EXPECT_EQ(ObjectSlotTable_Get(entries[1]), nullptr);
    EXPECT_EQ(asleep->m_SlotTableIndex, -1);
    EXPECT_EQ(ObjectSlotTable_Get(entries[3]), nullptr);
    // heldAsleep has just been collected and heldActive is released next. Clearing both cells
    // first leaves no variable pointing at an object that is gone.
    active->GetOrCreateVarByName("target")->SetCleared();
    asleep->GetOrCreateVarByName("target")->SetCleared();
    ZKObjectBase::Release(heldActive);
    JS_SetRuntimeOn(false);
    ZKObjectBase::Release(g_pGlobal);
    g_pGlobal = nullptr;
}

TEST_F(InstanceTest, AViewFollowsTheFirstLiveInstanceOfTheObjectOrItsChildren) {
    const int parent = game.AddObject("obj_parent");
    const int child = game.AddObject("obj_child", parent);
    ASSERT_TRUE(game.Load());
    // The two unsuitable candidates are spawned ahead of the live one, so the search has to step
    // over both a deactivated and a marked instance to find it.
    CInstance* asleep = game.Spawn(child);
    CInstance* destroyed = game.Spawn(child);
    CInstance* live = game.Spawn(child, 30, 40);
    asleep->i_deactivated = true;
    destroyed->i_marked = true;
    live->i_bboxdirty = true;
    EXPECT_EQ(Room_FindFollowTarget(parent), live);
    EXPECT_FALSE(live->i_bboxdirty);  // its box brought up to date for the view
    // The argument may also be an instance id. An id names exactly one instance, so if that one is
    // asleep or marked the answer is null and no other instance takes its place.
    EXPECT_EQ(Room_FindFollowTarget(asleep->i_id), nullptr);
    EXPECT_EQ(Room_FindFollowTarget(destroyed->i_id), nullptr);
    EXPECT_EQ(Room_FindFollowTarget(live->i_id), live);
    EXPECT_EQ(Room_FindFollowTarget(99), nullptr);  // no such object
}

TEST_F(InstanceTest, DeleteAllEmptiesTheIdMap) {
    const int obj = game.AddObject("obj_a");
    ASSERT_TRUE(game.Load());
    for (int i = 0; i < 3; ++i) game.Spawn(obj);
    EXPECT_EQ(InstanceIdMap().Count(), 3);
    EXPECT_NE(Instance_FindById(100002), nullptr);
    // The room's list is emptied first because DeleteAll frees the instances, and the room would
    // otherwise be left holding pointers to them.
    game.room.UnlinkAll();
    CInstance::DeleteAll();
    EXPECT_EQ(InstanceIdMap().Count(), 0);
    EXPECT_EQ(Instance_FindById(100002), nullptr);
    // Deleting through the id map must also take the instances out of their object's list.
    EXPECT_EQ(Object_Data(obj)->m_Instances.count, 0);
}

}  // namespace
