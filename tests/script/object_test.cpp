/*
 * Checks how object definitions are read from the OBJT chunk, linked to their parents, looked up
 * by name, and added or deleted at run time. Most tests describe objects in a FixtureGame, load it
 * and then inspect the resulting CObject records. The refusal tests give the loader bad
 * descriptions or patched bytes and compare the error text. After a refused description or a
 * parent cycle the registry must be empty. Object_Data, Object_Count and the other lookups work on
 * one global registry that a load fills.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/instance.h"
#include "engine/script/event.h"
#include "engine/script/object.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"
#include "tools/writer/corrupt.h"

namespace {

void NoObjectEvent(CInstance*, CInstance*) {}

using ObjectTest = RecordErrorsTest;

TEST_F(ObjectTest, EntryFieldsBecomeFlagsAndProperties) {
    FixtureGame game;
    const int wall = game.AddObject("obj_wall", -1, 4);
    vtwriter::ObjectDesc& d = *game.file.objects[wall];
    d.visible = false;
    d.solid = true;
    d.persistent = true;
    d.depth = 25;
    d.mask = 6;
    d.physics.uses = true;
    d.physics.shape = OBJECT_SHAPE_POLYGON;
    d.physics.friction = 0.75f;
    d.physics.density = 1.5f;
    d.physics.restitution = 0.25f;
    d.physics.group = -3;
    d.physics.linearDamping = 0.125f;
    d.physics.angularDamping = 0.375f;
    d.physics.awake = false;
    d.physics.kinematic = true;
    d.physics.points = {{1, 2}, {3, 4}, {5, 6}};
    const int orphan = game.AddObject("obj_orphan", 40);  // no object 40
    // Bit 31 of the sprite is a marker when bits 28-30 are clear.
    const int marked = game.AddObject("obj_marked", -1, static_cast<int>(0x80000005u));
    // Bits 28 to 30 are set here as well, so bit 31 is no marker and the whole word is kept as the
    // sprite index.
    const int high = game.AddObject("obj_high", -1, static_cast<int>(0xF0000005u));
    game.file.objects[marked]->physics.sensor = true;  // a sensor without physics
    const int nameless = game.AddObject("");
    game.AddEvent(wall, EVENT_ALARM, 3, &NoObjectEvent);
    ASSERT_TRUE(game.Load());

    const CObject* o = Object_Data(wall);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->m_Flags, 1 + 4 + 16);
    EXPECT_EQ(o->m_SpriteIndex, 4);
    EXPECT_EQ(o->m_Depth, 25);
    EXPECT_EQ(o->m_MaskIndex, 6);
    EXPECT_STREQ(o->m_pName, "obj_wall");
    EXPECT_TRUE(o->m_Physics.uses);
    EXPECT_FALSE(o->m_Physics.sensor);
    EXPECT_EQ(o->m_Physics.shape, OBJECT_SHAPE_POLYGON);
    EXPECT_EQ(o->m_Physics.density, 1.5f);
    EXPECT_EQ(o->m_Physics.restitution, 0.25f);
    EXPECT_EQ(o->m_Physics.group, -3);
    EXPECT_EQ(o->m_Physics.linearDamping, 0.125f);
    EXPECT_EQ(o->m_Physics.angularDamping, 0.375f);
    EXPECT_FALSE(o->m_Physics.awake);
    EXPECT_TRUE(o->m_Physics.kinematic);
    EXPECT_EQ(o->m_Physics.friction, 0.75f);
    ASSERT_EQ(o->m_Physics.pointCount, 3);
    // The points are stored flat as x, y pairs: index 5 is 2 * 2 + 1, the y of the third point (5,
    // 6).
    EXPECT_EQ(o->m_Physics.points[5], 6.0f);
    // The table is indexed by sub-type, so a single alarm event 3 gives it 3 + 1 = 4 entries, with
    // null in the unused ones. Asking for sub-type 4, one past the end, gives null as well.
    EXPECT_EQ(o->m_Events[EVENT_ALARM].count, 4);
    EXPECT_EQ(o->m_Events[EVENT_ALARM].events[2], nullptr);
    EXPECT_NE(o->GetEvent(EVENT_ALARM, 3), nullptr);
    EXPECT_EQ(o->GetEvent(EVENT_ALARM, 4), nullptr);

    const CObject* lonely = Object_Data(orphan);
    // The index from the file is kept even though no object 40 exists; only the resolved pointer
    // is null, and the event search ends there.
    EXPECT_EQ(lonely->m_ParentIndex, 40);
    EXPECT_EQ(lonely->m_pParent, nullptr);
    EXPECT_EQ(CObject::FindEvent(lonely, EVENT_ALARM, 3), nullptr);
    EXPECT_EQ(std::string(Object_GetName(7)), "<undefined>");
    EXPECT_EQ(Object_FindByName("obj_orphan"), orphan);
    EXPECT_EQ(Object_FindByName("obj_none"), -1);

    EXPECT_EQ(Object_Data(marked)->m_SpriteIndex, 5);
    EXPECT_FALSE(Object_Data(marked)->m_Physics.uses);
    EXPECT_TRUE(Object_Data(marked)->m_Physics.sensor);
    // The marker is cut from the index, so 0x80000005 becomes sprite 5, but it is still to be seen
    // in this word.
    EXPECT_NE(Object_SpriteMarkerWord() & 0x80000000u, 0u);
    EXPECT_EQ(Object_Data(high)->m_SpriteIndex, static_cast<int32_t>(0xF0000005u));
    // An empty name is no name: nothing finds it.
    ASSERT_TRUE(Object_Exists(nameless));
    // An existing object without a name gives null, whereas an index with no object gives
    // "<undefined>" as above. Callers have to allow for both.
    EXPECT_EQ(Object_GetName(nameless), nullptr);
    EXPECT_EQ(Object_FindByName(""), -1);
}

TEST_F(ObjectTest, OlderFormatsTakePhysicsDefaultsAndNoPhysicsBlock) {
    for (uint8_t version : {5, 8}) {
        FixtureGame game;
        game.file.header.formatVersion = version;
        const int obj = game.AddObject("obj_old");
        game.file.objects[obj]->physics.friction = 0.9f;
        game.file.objects[obj]->physics.points = {{7, 8}};
        game.AddEvent(obj, EVENT_CREATE, 0, &NoObjectEvent);
        ASSERT_TRUE(game.Load()) << int(version);
        const CObject* o = Object_Data(obj);
        // The 0.9 set above does not come through: in both formats friction has its default of
        // 0.2.
        EXPECT_EQ(o->m_Physics.friction, 0.2f);
        EXPECT_TRUE(o->m_Physics.awake);
        // The point list is read from format 6 on, so the single point survives in version 8 and
        // is absent in version 5.
        EXPECT_EQ(o->m_Physics.pointCount, version >= 6 ? 1 : 0);
        // Finding the event shows that the reader reached the event table at the right place in
        // both layouts.
        EXPECT_NE(o->GetEvent(EVENT_CREATE, 0), nullptr) << int(version);
    }
}

TEST_F(ObjectTest, RegistryOrderDecidesNameLookups) {
    FixtureGame game;
    // Slots without a description stay empty but still count, so Object_Count gives 601 for two
    // objects.
    game.file.objects.resize(601);
    game.file.objects[100] = vtwriter::ObjectDesc{};
    game.file.objects[100]->name = "obj_same";
    game.file.objects[600] = vtwriter::ObjectDesc{};
    game.file.objects[600]->name = "obj_same";
    ASSERT_TRUE(game.Load());
    EXPECT_EQ(Object_Count(), 601);
    // Index 600 falls into bucket 600 - 512 = 88, so the search meets it before index 100 despite
    // the higher number.
    EXPECT_EQ(Object_FindByName("obj_same"), 600);  // bucket 88 comes before bucket 100
}

TEST_F(ObjectTest, InstanceListsFollowTheParentChain) {
    FixtureGame game;
    const int grand = game.AddObject("obj_grand");
    const int parent = game.AddObject("obj_parent", grand);
    const int child = game.AddObject("obj_child", parent);
    ASSERT_TRUE(game.Load());
    CInstance* c = game.Spawn(child);
    CInstance* p = game.Spawn(parent);
    EXPECT_EQ(Object_Data(child)->m_Instances.count, 1);
    EXPECT_EQ(Object_Data(parent)->m_Instances.count, 1);
    EXPECT_EQ(Object_Data(grand)->m_Instances.count, 0);
    EXPECT_EQ(Object_Data(child)->m_InstancesAll.count, 1);
    // m_Instances holds only direct instances, while m_InstancesAll also takes those of
    // descendants: parent has p itself and c through child.
    EXPECT_EQ(Object_Data(parent)->m_InstancesAll.count, 2);
    EXPECT_EQ(Object_Data(grand)->m_InstancesAll.head->instance, c);
    EXPECT_EQ(Object_Data(grand)->m_InstancesAll.tail->instance, p);
    EXPECT_TRUE(Object_InheritsFrom(Object_Data(child), grand));
    // With an acyclic parent chain an object does not count as inheriting from itself.
    EXPECT_FALSE(Object_InheritsFrom(Object_Data(child), child));
    EXPECT_FALSE(Object_InheritsFrom(Object_Data(grand), child));

    Object_RemoveInstance(Object_Data(child), c);
    EXPECT_EQ(Object_Data(grand)->m_InstancesAll.count, 1);
    // The instance is still alive, so it goes back on the lists it was taken off before the game
    // is torn down.
    Object_AddInstance(Object_Data(child), c);
}

TEST_F(ObjectTest, AddAndDeleteAtRunTime) {
    FixtureGame game;
    game.file.objects.resize(40);
    const int parent = 0;
    game.file.objects[parent] = vtwriter::ObjectDesc{};
    game.file.objects[parent]->name = "obj_base";
    game.file.objects[1] = vtwriter::ObjectDesc{};
    game.file.objects[1]->name = "obj_mid";
    game.file.objects[1]->parent = parent;
    game.file.objects[2] = vtwriter::ObjectDesc{};
    game.file.objects[2]->name = "obj_leaf";
    game.file.objects[2]->parent = 1;
    ASSERT_TRUE(game.Load());
    // A new object goes after the last slot, even though slots 3 to 39 are empty.
    EXPECT_EQ(Object_Add(), 40);
    EXPECT_STREQ(Object_GetName(40), "__newobject40");
    EXPECT_EQ(Object_Count(), 41);

    // Deleting the middle definition while instances of it and of its child
    // live: nothing is left pointing at it.
    CInstance* mid = game.Spawn(1);
    CInstance* leaf = game.Spawn(2);
    EXPECT_TRUE(Object_Delete(1));
    // Deleting an index that is already gone reports success too.
    EXPECT_TRUE(Object_Delete(1));
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_EQ(mid->i_object, nullptr);
    EXPECT_EQ(leaf->i_object, Object_Data(2));
    EXPECT_EQ(Object_Data(2)->m_pParent, nullptr);
    // Both mid and leaf were on this list, leaf by way of object 1. Deleting the middle object
    // cuts that chain, so both have to leave.
    EXPECT_EQ(Object_Data(parent)->m_InstancesAll.count, 0);
    EXPECT_FALSE(Object_InheritsFrom(Object_Data(2), parent));
    // The leaf keeps its own lists; leaving them touches none of the freed ones.
    EXPECT_EQ(Object_Data(2)->m_InstancesAll.count, 1);
    game.room.DeleteInstance(leaf);
    EXPECT_EQ(Object_Data(2)->m_InstancesAll.count, 0);
    EXPECT_EQ(Object_Data(2)->m_Instances.count, 0);
}

TEST_F(ObjectTest, ParentCycleIsRefused) {
    FixtureGame game;
    const int a = game.AddObject("obj_a");
    const int b = game.AddObject("obj_b", a);
    // Closes the loop: a's parent is b and b's parent is a. obj_c hangs from the loop without
    // being part of it, and the error names object 0.
    game.file.objects[a]->parent = b;
    game.AddObject("obj_c", b);
    std::string error;
    EXPECT_FALSE(game.Load(&error));
    EXPECT_NE(error.find("chunk OBJT, object parent: object 0 (obj_a) is its own ancestor"),
              std::string::npos)
        << error;
    EXPECT_EQ(Object_Count(), 0);

    // A cycle made after loading is refused when parents are resolved, and
    // walks along it end.
    FixtureGame later;
    const int x = later.AddObject("obj_x");
    const int y = later.AddObject("obj_y", x);
    later.AddEvent(x, EVENT_STEP, 0, &NoObjectEvent);
    ASSERT_TRUE(later.Load());
    Object_Data(x)->m_ParentIndex = y;
    EXPECT_FALSE(Object_ResolveParents());
    // Refusal clears the parent pointers of both objects in the loop, but leaves their parent
    // indexes as they are.
    EXPECT_EQ(Object_Data(x)->m_pParent, nullptr);
    EXPECT_EQ(Object_Data(y)->m_pParent, nullptr);
    EXPECT_FALSE(Object_HasEvent(Object_Data(y), EVENT_DRAW, 0));
    // With both pointers null, the answer comes from the indexes: y's parent is x, and x's parent
    // is y again. Outside a loop the same question gives false.
    EXPECT_TRUE(Object_InheritsFrom(Object_Data(y), y));
    int32_t owner;
    EXPECT_EQ(FindEventHandler(y, EVENT_COLLISION, y, &owner), nullptr);
    CInstance* inst = later.Spawn(y);
    // The new instance is entered once, not again for each turn round the loop.
    EXPECT_EQ(Object_Data(y)->m_InstancesAll.count, 1);
    (void)inst;
}

TEST_F(ObjectTest, BadEventTypesAndSubTypesAreRefused) {
    struct Case {
        int typeCount;
        int type;
        int subtype;
        const char* message;
    };
    // Each row is just outside a limit: 16 event types against at most 15, and sub-types -1 and
    // 65536 against the range 0 to 65535.
    const Case cases[] = {
        {16, 15, 0, "object event type count: 16 event types (at most 15)"},
        {15, 3, -1, "event sub-type: sub-type -1 of event type 3 (0 to 65535)"},
        {15, 5, 65536, "event sub-type: sub-type 65536 of event type 5 (0 to 65535)"},
    };
    for (const Case& c : cases) {
        FixtureGame game;
        const int obj = game.AddObject("obj_bad");
        // The count is set apart from the events, so a row can claim 16 types while holding a
        // single event.
        game.file.objects[obj]->eventTypeCount = c.typeCount;
        game.file.objects[obj]->events.push_back(
            vtwriter::EventDesc{c.type, c.subtype, game.file.AddCode("vtl_bad")});
        std::string error;
        EXPECT_FALSE(game.Load(&error));
        EXPECT_EQ(error, std::string("chunk OBJT, ") + c.message);
        EXPECT_EQ(Object_Count(), 0);
    }
}

TEST_F(ObjectTest, OffsetsOutsideTheDataAreRefused) {
    FixtureGame game;
    const int obj = game.AddObject("obj_a");
    game.AddEvent(obj, EVENT_STEP, 0, &NoObjectEvent);
    std::vector<uint8_t> bytes = game.file.Build();
    const size_t record = vtwriter::ListRecord(bytes, "OBJT", 0);
    // The name offset, then the event table's type-0 offset pushed past the end.
    for (size_t field : {record + 0, record + 80 + 4}) {
        std::vector<uint8_t> broken = bytes;
        vtwriter::SetOffsetOutOfRange(broken, field);
        std::string error;
        EXPECT_FALSE(game.LoadBytes(broken, &error));
        // rfind with position 0 can match only at the start, so this tests for a prefix and leaves
        // the rest of the message open.
        EXPECT_EQ(error.rfind("chunk OBJT, ", 0), 0u) << error;
    }
    // The unpatched bytes still load, so the refusals came from the patched offsets and left
    // nothing behind that blocks a later load.
    EXPECT_TRUE(game.LoadBytes(bytes));
}

// Offsets near 2^32 do not wrap around the checks: an action offset of
// 0xFFFFFFF1 would otherwise make its code index (32 bytes on) the word at
// offset 17 of the file.
TEST_F(ObjectTest, OffsetsNearTheTopOfTheirRangeDoNotWrap) {
    FixtureGame game;
    const int obj = game.AddObject("obj_a");
    game.AddEvent(obj, EVENT_STEP, 0, &NoObjectEvent);
    const std::vector<uint8_t> bytes = game.file.Build();
    const size_t entry = vtwriter::ListRecord(bytes, "OBJT", 0);
    // The event table starts 80 bytes into the entry: a 4-byte count, then one 4-byte offset per
    // event type. The list it points to also begins with a count, so its first event offset is at
    // list + 4.
    const size_t list = vtwriter::ReadU32(bytes, entry + 80 + 4 + 4 * EVENT_STEP);
    const size_t event = vtwriter::ReadU32(bytes, list + 4);
    struct Case {
        size_t field;
        const char* message;
    } cases[] = {
        {event + 8, "chunk OBJT, event code index"},             // the action's offset
        {list + 4, "chunk OBJT, event sub-type"},                // the event's offset
        {entry + 80 + 4 + 4 * EVENT_STEP, "chunk OBJT, event"},  // the event list's
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> broken = bytes;
        // One offset is replaced per round in a fresh copy, so each message can be tied to the
        // field that caused it.
        vtwriter::WriteU32(broken, c.field, 0xFFFFFFF1u);
        std::string error;
        EXPECT_FALSE(game.LoadBytes(broken, &error)) << c.message;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST_F(ObjectTest, PreparationFailsForCodeTheCompiledGameLacks) {
    FixtureGame game;
    const int obj = game.AddObject("obj_a");
    // The event is pushed directly instead of through AddEvent, which is given a function, so code
    // index 5000 has nothing compiled behind it.
    game.file.objects[obj]->events.push_back(vtwriter::EventDesc{EVENT_STEP, 0, 5000});
    std::string error;
    EXPECT_FALSE(game.Load(&error));
    // ASSERT rather than EXPECT, because the lines below read element 0 and need it to exist.
    ASSERT_EQ(RuntimeError_RecordedReports().size(), 1u);
    // The two spaces after the comma are right: the name of a step event itself begins with a
    // space.
    EXPECT_NE(RuntimeError_RecordedReports()[0].find(
                  "Object obj_a,  Step Event0: code index 5000 has no compiled function"),
              std::string::npos)
        << RuntimeError_RecordedReports()[0];
}

}  // namespace
