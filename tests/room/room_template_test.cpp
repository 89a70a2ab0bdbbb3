// Room templates from writer-made files: the record's fields, the live room
// built from a template (instances from the records in depth order, their
// codes, scales and colours, the creation order, tiles), and the records the
// loader and the preparation refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/background.h"
#include "engine/data/runner_load.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/graphics/camera.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/run_state.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/script/code.h"
#include "engine/script/compiled_link.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "tests/room/room_fixture.h"
#include "tools/writer/corrupt.h"

namespace {

// Writes small data files, loads them and follows a room through its stages: the template made
// from a record, the live room Enter builds from it, and what goes when that room is deleted.
// Other tests damage a file, in its description or in its bytes, and expect the load to refuse it,
// or expect Room_Prepare to refuse one that did load. This list is shared by the tests: Ran, bound
// to code entries as their function, appends to it, so it has to be cleared before a run is
// checked.
std::vector<std::string> g_ran;
// Notes the id of the instance it runs for. A null self is noted as 0, so a call without an
// instance still leaves an entry.
void Ran(CInstance* self, CInstance*) {
    g_ran.push_back(std::to_string(self ? self->i_id : 0));
}

using RoomTemplateTest = RoomTest;

TEST_F(RoomTemplateTest, TemplateTakesTheFieldsOfItsRecord) {
    const int r = game.file.AddRoom("rm_title", 1024, 768);
    // A reference into the file's list of rooms. Adding another room can move the list's contents,
    // so the record is filled in completely before rm_plain is added.
    vtwriter::RoomDesc& d = *game.file.rooms[r];
    d.caption = "Title";
    d.speed = 60;
    d.persistent = true;
    d.colour = 0x123456;
    d.showColour = false;
    d.viewsEnabled = true;
    d.clearViewBackground = true;
    d.clearDisplayBuffer = false;  // flags bit 2 set
    d.physics = true;
    // Chosen to tell truncation from rounding down: -2.5 becomes -2, where rounding down would
    // give -3.
    d.gravityX = -2.5f;
    d.gravityY = 9.8f;
    d.pixelsToMetres = 0.05f;
    vtwriter::RoomBackgroundDesc b;
    b.visible = true;
    b.foreground = true;
    b.background = 3;
    b.x = 5;
    b.y = -6;
    b.tileHorizontally = false;
    b.horizontalSpeed = 2;
    b.verticalSpeed = -1;
    // The first entry is a plain default, which puts b in slot 1; the checks below then also show
    // that entries go to slots by position.
    d.backgrounds = {vtwriter::RoomBackgroundDesc{}, b};
    vtwriter::RoomViewDesc v;
    v.visible = true;
    v.viewX = 10;
    v.viewY = 20;
    v.viewWidth = 320;
    v.viewHeight = 240;
    v.portX = 1;
    v.portY = 2;
    v.portWidth = 800;
    v.portHeight = 600;
    v.horizontalBorder = 64;
    v.verticalBorder = 48;
    v.horizontalSpeed = 4;
    v.verticalSpeed = 5;
    v.followedObject = 100003;
    d.views = {v};
    const int code = game.file.AddRoomCreationCode(r);
    game.SetFunction(code, &Ran);
    // A room with nothing set, to show what a record leaves at its default: no creation code, no
    // physics world, an empty caption.
    const int plain = game.file.AddRoom("rm_plain");
    std::string error;
    ASSERT_TRUE(LoadRooms(&error)) << error;

    const CRoom* t = Room_Data(r);
    // Fatal, because each check below reads through this pointer.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_name, "rm_title");
    EXPECT_EQ(t->m_caption, "Title");
    EXPECT_EQ(t->m_width, 1024);
    EXPECT_EQ(t->m_height, 768);
    EXPECT_EQ(t->m_speed, 60);
    EXPECT_TRUE(t->m_persistent);
    EXPECT_EQ(t->m_colour, 0x123456u);
    EXPECT_FALSE(t->m_showColour);
    EXPECT_TRUE(t->m_enableViews);
    EXPECT_TRUE(t->m_clearViewBackground);
    EXPECT_FALSE(t->m_clearDisplayBuffer);
    // Gravity is truncated toward zero, in the room and in its world.
    EXPECT_TRUE(t->m_physics);
    EXPECT_EQ(t->m_physicsGravityX, -2);
    EXPECT_EQ(t->m_physicsGravityY, 9);
    // The world is made with the template already, at the room's speed of 60 steps; its gravity is
    // the truncated one.
    ASSERT_NE(t->m_pPhysicsWorld, nullptr);
    EXPECT_EQ(t->m_pPhysicsWorld->m_updateSpeed, 60);
    EXPECT_FLOAT_EQ(t->m_pPhysicsWorld->m_scale, 0.05f);
    EXPECT_EQ(t->m_pPhysicsWorld->m_world->GetGravity().x, -2.0f);
    EXPECT_EQ(t->m_pPhysicsWorld->m_world->GetGravity().y, 9.0f);
    ASSERT_NE(t->m_pCreationCode, nullptr);
    EXPECT_EQ(t->m_pCreationCode->m_CodeIndex, code);
    EXPECT_EQ(t->m_codeText, "");

    const RoomBackground& slot = t->m_Backgrounds[1];
    EXPECT_TRUE(slot.visible);
    EXPECT_TRUE(slot.foreground);
    EXPECT_EQ(slot.index, 3);
    EXPECT_EQ(slot.x, 5.0f);
    EXPECT_EQ(slot.y, -6.0f);
    EXPECT_FALSE(slot.tileHorizontally);
    EXPECT_TRUE(slot.tileVertically);
    EXPECT_EQ(slot.hspeed, 2.0f);
    EXPECT_EQ(slot.vspeed, -1.0f);
    // The test sets no blend colour for the slot, so this is the default, white.
    EXPECT_EQ(slot.blend, 0xFFFFFFu);
    EXPECT_EQ(t->m_Backgrounds[7].index, -1);  // slots without a record keep their defaults

    const RoomView& view = t->m_Views[0];
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.viewX, 10.0f);
    EXPECT_EQ(view.viewHeight, 240.0f);
    EXPECT_EQ(view.portWidth, 800);
    EXPECT_EQ(view.hborder, 64);
    EXPECT_EQ(view.vspeed, 5);
    EXPECT_EQ(view.followObject, 100003);
    EXPECT_EQ(view.surfaceId, -1);
    // One view was recorded, so view 1 keeps the default port width of 640.
    EXPECT_EQ(t->m_Views[1].portWidth, 640);

    const CRoom* p = Room_Data(plain);
    EXPECT_TRUE(p->m_clearDisplayBuffer);
    EXPECT_FALSE(p->m_physics);
    EXPECT_EQ(p->m_pPhysicsWorld, nullptr);
    EXPECT_EQ(p->m_pCreationCode, nullptr);
    EXPECT_EQ(p->m_caption, "");

    // A live room copies the template's fields, shares the creation code and
    // has a world of its own; its views keep their own surfaces.
    Room_Data(r)->m_codeText = "room code";
    // Set on the template after the load. The live room has to show -1 for this view, so the
    // surface id is the one view field here that is not carried over.
    Room_Data(r)->m_Views[0].surfaceId = 7;
    const CRoom* room = Enter(r);
    EXPECT_EQ(room->m_caption, "Title");
    EXPECT_EQ(room->m_codeText, "room code");
    EXPECT_EQ(room->m_speed, 60);
    EXPECT_TRUE(room->m_persistent);
    EXPECT_EQ(room->m_colour, 0x123456u);
    EXPECT_FALSE(room->m_showColour);
    EXPECT_TRUE(room->m_enableViews);
    EXPECT_TRUE(room->m_clearViewBackground);
    EXPECT_FALSE(room->m_clearDisplayBuffer);
    EXPECT_TRUE(room->m_physics);
    EXPECT_EQ(room->m_physicsGravityX, -2);
    EXPECT_EQ(room->m_physicsGravityY, 9);
    EXPECT_FLOAT_EQ(room->m_physicsPixelToMetre, 0.05f);
    EXPECT_EQ(room->m_Views[0].surfaceId, -1);
    // The same pointer, not an equal copy: both rooms refer to one code object, so neither may be
    // taken as its sole owner.
    EXPECT_EQ(room->m_pCreationCode, t->m_pCreationCode);
    ASSERT_NE(room->m_pPhysicsWorld, nullptr);
    EXPECT_NE(room->m_pPhysicsWorld, t->m_pPhysicsWorld);
    EXPECT_EQ(room->m_Views[0].followObject, 100003);
    EXPECT_EQ(room->m_Backgrounds[1].index, 3);
    EXPECT_TRUE(Enter(plain)->m_clearDisplayBuffer);
}

// Clearing puts the record back to its defaults: texts, sizes, colours,
// flags, slots, instances, creation ids, tiles and layers; the views keep
// their surfaces, and the name, creation code and gravity stay.
TEST_F(RoomTemplateTest, ClearingPutsTheRecordBackToItsDefaults) {
    // The instances added below need a loaded object, whose own instance list is checked at the
    // end.
    const int obj = game.AddObject("obj_a");
    ASSERT_TRUE(game.Load());
    CRoom r;
    r.m_name = "rm_kept";
    r.m_caption = "caption";
    r.m_codeText = "code";
    r.m_speed = 60;
    r.m_width = r.m_height = 100;
    r.m_persistent = true;
    r.m_colour = 0x123456;
    r.m_showColour = false;
    // The display buffer flag is turned on as well, because clearing turns it off, although a
    // plain record loads with it on.
    r.m_enableViews = r.m_clearViewBackground = r.m_clearDisplayBuffer = true;
    r.m_physics = true;
    r.m_physicsGravityX = 3;
    r.m_Backgrounds[2].index = 4;
    r.m_Backgrounds[2].visible = true;
    r.m_Views[1].visible = true;
    r.m_Views[1].viewWidth = 10;
    r.m_Views[1].surfaceId = 5;
    r.m_CreationIds = {100001};
    RoomTile tile;
    r.m_Tiles.push_back(tile);
    // One instance goes to the inactive list and the next stays active, so both lists have
    // something for Clear to empty.
    r.AddInstance(obj, 0, 0)->SetDeactivated(true);
    r.ReactivateInstances();
    r.AddInstance(obj, 0, 0);
    Layer_Create(&r, 0, "layer");
    r.Clear();

    EXPECT_EQ(r.m_caption, "");
    EXPECT_EQ(r.m_codeText, "");
    EXPECT_EQ(r.m_speed, 30);
    EXPECT_EQ(r.m_width, 640);
    EXPECT_EQ(r.m_height, 480);
    EXPECT_FALSE(r.m_persistent);
    EXPECT_EQ(r.m_colour, 0xC0C0C0u);
    EXPECT_TRUE(r.m_showColour);
    EXPECT_FALSE(r.m_enableViews);
    EXPECT_FALSE(r.m_clearViewBackground);
    EXPECT_FALSE(r.m_clearDisplayBuffer);
    EXPECT_FALSE(r.m_physics);
    EXPECT_EQ(r.m_Backgrounds[2].index, -1);
    EXPECT_FALSE(r.m_Backgrounds[2].visible);
    EXPECT_FALSE(r.m_Views[1].visible);
    EXPECT_EQ(r.m_Views[1].viewWidth, 640.0f);
    EXPECT_EQ(r.m_Views[1].surfaceId, 5);
    EXPECT_TRUE(r.m_CreationIds.empty());
    EXPECT_TRUE(r.m_Tiles.empty());
    // Neither count can be negative, so a sum of 0 means both lists are empty.
    EXPECT_EQ(r.m_ActiveCount + r.m_InactiveCount, 0);
    EXPECT_EQ(r.m_Layers.count, 0);
    EXPECT_EQ(r.m_name, "rm_kept");
    EXPECT_EQ(r.m_physicsGravityX, 3);
    // The instances have to leave their object's list too, or it would keep pointing at deleted
    // ones.
    EXPECT_EQ(Object_Data(obj)->m_Instances.count, 0);
}

// Every step each background slot moves by its speeds, shown or not.
TEST_F(RoomTemplateTest, BackgroundSlotsScrollByTheirSpeedsShownOrNot) {
    CRoom r;
    r.m_Backgrounds[0].visible = true;
    r.m_Backgrounds[0].hspeed = 2;
    r.m_Backgrounds[0].vspeed = -1;
    // Slot 5 is never made visible, so its movement shows that visibility plays no part.
    r.m_Backgrounds[5].hspeed = 3;
    r.m_Backgrounds[5].vspeed = 0.5f;
    // Two steps from 0: slot 0 moves by 2 and -1 each time to 4 and -2, slot 5 by 3 and 0.5 to 6
    // and 1.
    Room_ScrollBackgrounds(&r);
    Room_ScrollBackgrounds(&r);
    EXPECT_EQ(r.m_Backgrounds[0].x, 4.0f);
    EXPECT_EQ(r.m_Backgrounds[0].y, -2.0f);
    EXPECT_EQ(r.m_Backgrounds[5].x, 6.0f);
    EXPECT_EQ(r.m_Backgrounds[5].y, 1.0f);
}

// The physics words are read from data format 6 on.
TEST_F(RoomTemplateTest, PhysicsWordsAreReadFromFormatSixOn) {
    for (const int format : {5, 6}) {
        SCOPED_TRACE(format);
        // Each format starts from a new file; otherwise the second pass would add its room behind
        // the first one's.
        game.file = vtwriter::DataFile{};
        game.file.header.formatVersion = static_cast<uint8_t>(format);
        const int r = game.file.AddRoom("rm_a");
        game.file.rooms[r]->physics = true;
        game.file.rooms[r]->gravityX = 7.7f;
        game.file.rooms[r]->gravityY = 9.8f;
        std::string error;
        ASSERT_TRUE(LoadRooms(&error)) << error;
        // Both files ask for physics, but at format 5 the words are not read, so the flag, the
        // gravity and the world all stay unset.
        EXPECT_EQ(Room_Data(r)->m_physics, format >= 6);
        // Truncated toward zero.
        EXPECT_EQ(Room_Data(r)->m_physicsGravityX, format >= 6 ? 7 : 0);
        EXPECT_EQ(Room_Data(r)->m_physicsGravityY, format >= 6 ? 9 : 0);
        EXPECT_EQ(Room_Data(r)->m_pPhysicsWorld != nullptr, format >= 6);
        // Empties the room table, and the world with it, before the other format is loaded.
        Room_Init();
    }
}

TEST_F(RoomTemplateTest, StretchedBackgroundsFillTheRoom) {
    // The scales are worked out while the rooms load, so the backgrounds and their sizes have to
    // be in place before LoadRooms.
    const int wide = Background_AddNew();
    Background_Data(wide)->m_width = 256;
    // A height of 0 cannot be divided by. The vertical scale has to stay 1 while the horizontal
    // one is still set.
    Background_Data(wide)->m_height = 0;
    const int tall = Background_AddNew();
    Background_Data(tall)->m_width = 512;
    Background_Data(tall)->m_height = 192;
    const int r = game.file.AddRoom("rm_a", 1024, 768);
    vtwriter::RoomBackgroundDesc b;
    b.background = wide;
    b.stretch = true;
    vtwriter::RoomBackgroundDesc missing = b;
    // Two backgrounds exist, so index 9 names none; its slot keeps a scale of 1 and the load still
    // succeeds.
    missing.background = 9;
    vtwriter::RoomBackgroundDesc both = b;
    both.background = tall;
    game.file.rooms[r]->backgrounds = {b, missing, both};
    std::string error;
    ASSERT_TRUE(LoadRooms(&error)) << error;
    // The room's width over the background's, 1024 / 256.
    EXPECT_EQ(Room_Data(r)->m_Backgrounds[0].xscale, 4.0f);
    EXPECT_EQ(Room_Data(r)->m_Backgrounds[0].yscale, 1.0f);  // a height of 0 is left alone
    EXPECT_EQ(Room_Data(r)->m_Backgrounds[1].xscale, 1.0f);
    // 1024 / 512 gives 2 across and 768 / 192 gives 4 down, so each direction is scaled by itself
    // and the picture's proportions are not kept.
    EXPECT_EQ(Room_Data(r)->m_Backgrounds[2].xscale, 2.0f);
    EXPECT_EQ(Room_Data(r)->m_Backgrounds[2].yscale, 4.0f);
    // The background table is shared with other tests and is emptied by hand.
    Background_DeleteAll();
}

// In the layer format every view of a record gets a camera over its rectangle;
// a live room's views get copies of their own, which go with the room.
TEST_F(RoomTemplateTest, LayerFormatViewsOwnTheirCameras) {
    // This is written into the file; the switch that loading and entering go by is set separately
    // below.
    game.file.header.projectGeneration = 2;
    const int r = game.file.AddRoom("rm_a", 1024, 768);
    vtwriter::RoomViewDesc v;
    v.viewX = 10;
    v.viewY = 20;
    v.viewWidth = 320;
    v.viewHeight = 240;
    v.horizontalBorder = 64;
    v.verticalBorder = 48;
    v.horizontalSpeed = 4;
    v.verticalSpeed = -1;
    v.followedObject = 100003;
    game.file.rooms[r]->views = {v};
    // Its world steps at the game speed (truncated), not at the room speed.
    game.file.rooms[r]->physics = true;
    game.file.rooms[r]->speed = 60;
    // 50.9 is cut to 50, which also differs from the room's speed of 60, so the check on the world
    // shows which of the two was used.
    FrameLoop.timing.SetFrameRate(50.9);
    // The header scan sets the switch; the chunks alone do not.
    Header_SetSecondGeneration(true);
    // Turns the switch off when the test ends, also when a fatal assertion returns early; left on,
    // it would change how later tests load their rooms.
    struct Restore {
        ~Restore() { Header_SetSecondGeneration(false); }
    } restore;
    std::string error;
    ASSERT_TRUE(LoadRooms(&error)) << error;

    // The view holds a camera's id, not a pointer, so the camera is looked up each time and the
    // lookup gives null once it is gone.
    const int32_t made = Room_Data(r)->m_Views[0].cameraId;
    const CCamera* c = Camera_Get(made);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_viewX, 10.0f);
    EXPECT_EQ(c->m_viewY, 20.0f);
    EXPECT_EQ(c->m_viewWidth, 320.0f);
    EXPECT_EQ(c->m_viewHeight, 240.0f);
    EXPECT_EQ(c->m_speedX, 4.0f);
    EXPECT_EQ(c->m_speedY, -1.0f);
    EXPECT_EQ(c->m_borderX, 64.0f);
    EXPECT_EQ(c->m_borderY, 48.0f);
    EXPECT_EQ(c->m_target, 100003);
    EXPECT_TRUE(c->Is2D());
    EXPECT_EQ(Room_Data(r)->m_Views[1].cameraId, -1);  // no record, no camera
    ASSERT_NE(Room_Data(r)->m_pPhysicsWorld, nullptr);
    EXPECT_EQ(Room_Data(r)->m_pPhysicsWorld->m_updateSpeed, 50);

    CRoom* room = Enter(r);
    const int32_t copied = room->m_Views[0].cameraId;
    // With a shared id, deleting the live room would take the template's camera away and the next
    // visit would have none.
    ASSERT_NE(copied, made);
    ASSERT_NE(Camera_Get(copied), nullptr);
    EXPECT_EQ(Camera_Get(copied)->m_viewWidth, 320.0f);
    EXPECT_EQ(Camera_Get(copied)->m_target, 100003);
    EXPECT_EQ(room->m_Views[1].cameraId, -1);
    // Taken off the fixture's list of entered rooms before it is deleted here, so that list does
    // not keep a pointer to a deleted room.
    live.pop_back();
    delete room;
    // The current room is set back to the fixture's own, so it cannot be left pointing at the
    // deleted one.
    RunRooms.current = &game.room;
    EXPECT_EQ(Camera_Get(copied), nullptr);
    EXPECT_NE(Camera_Get(made), nullptr);
}

// Follows four records through two visits. The back object has depth 10 and the front one 0, and
// they are placed back, front, back, so the order by depth differs from the order of the records.
TEST_F(RoomTemplateTest, LiveRoomMakesTheRecordsInstancesInDepthOrder) {
    const int back = game.AddObject("obj_back");
    const int front = game.AddObject("obj_front");
    game.file.objects[back]->depth = 10;
    game.file.objects[front]->depth = 0;
    const int r = game.file.AddRoom("rm_a");
    const int32_t first = game.file.Place(r, back, 16, 32);
    // The last argument gives the placement a creation code of its own; the first placement has
    // none.
    const int32_t middle = game.file.Place(r, front, 48, 64, true);
    const int32_t last = game.file.Place(r, back, 80, 96, true);
    vtwriter::RoomDesc& d = *game.file.rooms[r];
    // Position 2 is the third placement. These edits go by position, so they have to come before
    // the insertion below, which moves the later records along by one.
    d.instances[2].xScale = 2.0f;
    d.instances[2].yScale = -0.5f;
    d.instances[2].angle = 45.0f;
    d.instances[2].colour = 0x80FF0000;  // alpha 128, blend 0xFF0000
    d.instances[0].preCreateCode = game.file.AddCode("vtl_RoomPC_rm_a_1");
    vtwriter::RoomInstanceDesc skipped;
    skipped.object = -1;
    skipped.id = 100099;
    // Put between real records, not at the end, so a loop that stopped at it would lose the two
    // placements behind it.
    d.instances.insert(d.instances.begin() + 1, skipped);
    // Each code entry gets a function, the creation codes and the pre-create code alike.
    for (size_t c = 0; c < game.file.codes.size(); ++c) game.SetFunction(int(c), &Ran);
    std::string error;
    ASSERT_TRUE(LoadRooms(&error)) << error;
    ASSERT_NE(Room_Data(r)->m_pInstanceEntries, nullptr);
    // The record without an object is kept in the template and passed over when the instances are
    // made.
    EXPECT_EQ(Room_Data(r)->m_pInstanceEntries->size(), 4u);
    EXPECT_EQ(Room_Data(r)->m_ActiveCount, 0);  // a template makes no instances

    // The second visit shows that entering does not use the template up: ids, order and counts
    // have to be the same again.
    for (int visit = 0; visit < 2; ++visit) {
        // Reset on each visit, so the value found afterwards was left by this Enter and not by the
        // one before.
        EventState.current.objectIndex = -1;
        CRoom* room = Enter(r);
        // Each instance is made with its object as the current event's
        // object: the last record's is left.
        EXPECT_EQ(EventState.current.objectIndex, back);
        // Ascending depth; the later of two equal depths after the earlier.
        EXPECT_EQ(ActiveIds(*room), (std::vector<int32_t>{middle, first, last})) << visit;
        EXPECT_EQ(room->m_ActiveLast->i_id, last);  // drawn first
        EXPECT_EQ(room->m_ActiveCount, 3);
        // Creation in record order; the record without an object makes nothing.
        EXPECT_EQ(room->m_CreationIds, (std::vector<int32_t>{first, middle, last}));
        // The id lookup has to give the very instance in this room's list, not one left from an
        // earlier visit.
        for (CInstance* i : Active(*room)) EXPECT_EQ(Instance_FindById(i->i_id), i);
        EXPECT_EQ(Instance_FindById(100099), nullptr);
        EXPECT_EQ(Object_Data(back)->m_Instances.count, 2);
        EXPECT_EQ(Object_Data(front)->m_Instances.count, 1);

        CInstance* styled = Instance_FindById(last);
        EXPECT_EQ(styled->i_x, 80.0f);
        EXPECT_EQ(styled->i_y, 96.0f);
        EXPECT_EQ(styled->i_depth, 10.0f);
        EXPECT_EQ(styled->i_imagescalex, 2.0f);
        EXPECT_EQ(styled->i_imagescaley, -0.5f);
        EXPECT_EQ(styled->i_imageangle, 45.0f);
        EXPECT_EQ(styled->i_imageblend, 0xFF0000u);
        // The colour's top byte, 0x80 or 128, times about 1/255 gives 0.502. The factor is written
        // as the rounded constant because the comparison is exact.
        EXPECT_EQ(styled->i_imagealpha, 128 * 0.003921569f);
        ASSERT_NE(styled->i_creationcode, nullptr);
        EXPECT_STREQ(styled->i_creationcode->m_pName, "vtl_RoomCC_rm_a_3_Create");
        EXPECT_EQ(styled->i_precreatecode, nullptr);
        EXPECT_EQ(Instance_FindById(middle)->i_imagealpha, 1.0f);
        EXPECT_EQ(Instance_FindById(first)->i_creationcode, nullptr);
        ASSERT_NE(Instance_FindById(first)->i_precreatecode, nullptr);

        // The list still holds what the earlier visit added.
        g_ran.clear();
        RValue result;
        // The instance is passed as self, so its id is what Ran notes down; the code object found
        // on the instance is shown to be callable.
        RunCode(styled, styled, styled->i_creationcode, &result);
        EXPECT_EQ(g_ran, (std::vector<std::string>{std::to_string(last)}));

        // Leaving the room deletes its instances; the next visit makes them
        // again with the same ids.
        live.pop_back();
        delete room;
        RunRooms.current = &game.room;
        EXPECT_EQ(Instance_FindById(first), nullptr);
        // The object's list has to be empty as well, or the count of 2 would not hold on the
        // second visit.
        EXPECT_EQ(Object_Data(back)->m_Instances.count, 0);
    }
}

// A room without placements has a null table and not an empty one, so code that walks the entries
// has to test the pointer first. Entering such a room still works and makes its tiles.
TEST_F(RoomTemplateTest, RoomWithoutInstancesHasNoInstanceTable) {
    const int r = game.file.AddRoom("rm_empty");
    vtwriter::RoomTileDesc tile;
    tile.x = 3;
    tile.y = 4;
    tile.background = 2;
    tile.left = 8;
    tile.top = 16;
    tile.width = 32;
    tile.height = 24;
    tile.depth = 1000;
    tile.id = 10000005;
    tile.xScale = 1.5f;
    tile.colour = 0x80FF0000;
    game.file.rooms[r]->tiles = {tile};
    std::string error;
    ASSERT_TRUE(LoadRooms(&error)) << error;
    const CRoom* t = Room_Data(r);
    // Null for the instances, but the tiles do have a table, since the record holds one.
    EXPECT_EQ(t->m_pInstanceEntries, nullptr);
    ASSERT_NE(t->m_pTileEntries, nullptr);
    EXPECT_TRUE(t->m_Tiles.empty());  // a template keeps records, not tiles

    const CRoom* room = Enter(r);
    EXPECT_EQ(room->m_ActiveFirst, nullptr);
    EXPECT_TRUE(room->m_CreationIds.empty());
    ASSERT_EQ(room->m_Tiles.size(), 1u);
    const RoomTile& made = room->m_Tiles[0];
    EXPECT_EQ(made.x, 3.0f);
    EXPECT_EQ(made.depth, 1000.0f);
    EXPECT_EQ(made.left, 8);
    EXPECT_EQ(made.height, 24);
    EXPECT_EQ(made.id, 10000005);
    EXPECT_EQ(made.xscale, 1.5f);
    // The colour word is split in two: the low 24 bits are the blend, the top byte 0x80 becomes
    // the alpha.
    EXPECT_EQ(made.blend, 0xFF0000u);
    EXPECT_EQ(made.alpha, 128 * 0.003921569f);
    EXPECT_TRUE(made.visible);
}

// A file with one room placing one instance, to be broken by each case.
struct BadRoomCase {
    const char* name;
    // Changes the description before the file is built; null when the case works on the bytes.
    void (*edit)(vtwriter::DataFile& f);
    // Changes the built bytes, for damage the description cannot express, such as a wrong count or
    // offset; null when the case has no need of it.
    void (*patch)(std::vector<uint8_t>& bytes);
    const char* expected;  // part of the load error
};

// Where the record of the first room, rm_a, starts in the file.
size_t RoomRecord(const std::vector<uint8_t>& b) {
    return vtwriter::ListRecord(b, "ROOM", 0);
}
// The word 48 bytes into the room record holds the file offset of its instance list. The list
// starts with its count, and the offsets of its records follow, so the first of them is at 4.
size_t InstanceList(const std::vector<uint8_t>& b) {
    return vtwriter::ReadU32(b, RoomRecord(b) + 48);
}

// Each case breaks one thing, and its text names what was broken, so a load that fails for another
// reason does not pass. The count 0x10000000, for example, has to appear in the message as
// 268435456.
const BadRoomCase kBadRooms[] = {
    {"id below the placed range", [](vtwriter::DataFile& f) { f.rooms[0]->instances[0].id = 5; },
     nullptr, "chunk ROOM, room instance: room rm_a places instance id 5 (ids start at 100000)"},
    {"id placed twice",
     [](vtwriter::DataFile& f) { f.rooms[0]->instances.push_back(f.rooms[0]->instances[0]); },
     nullptr, "places instance id 100001 twice"},
    {"nine backgrounds", [](vtwriter::DataFile& f) { f.rooms[0]->backgrounds.resize(9); }, nullptr,
     "room rm_a has 9 backgrounds (at most 8)"},
    {"nine views", [](vtwriter::DataFile& f) { f.rooms[0]->views.resize(9); }, nullptr,
     "room rm_a has 9 views (at most 8)"},
    {"instance count beyond the chunk", nullptr,
     [](std::vector<uint8_t>& b) { vtwriter::WriteU32(b, InstanceList(b), 0x10000000); },
     "chunk ROOM, room instances: count 268435456 does not fit"},
    {"instance record outside the file", nullptr,
     [](std::vector<uint8_t>& b) { vtwriter::SetOffsetOutOfRange(b, InstanceList(b) + 4); },
     "chunk ROOM, room instances: record at"},
    {"instance record offset 0", nullptr,
     [](std::vector<uint8_t>& b) { vtwriter::WriteU32(b, InstanceList(b) + 4, 0); },
     "record 0 of the list at"},
    {"name outside the file", nullptr,
     [](std::vector<uint8_t>& b) { vtwriter::SetOffsetOutOfRange(b, RoomRecord(b)); },
     "chunk ROOM, room name: string offset"},
    {"record cut by the end of the file", nullptr,
     [](std::vector<uint8_t>& b) {
         // The slot in the room list is pointed 40 bytes before the end of the file. The record
         // reaches past that, as its instance list offset alone sits at 48, so it starts inside
         // the file and ends outside.
         vtwriter::WriteU32(b, vtwriter::ListSlot(b, "ROOM", 0),
                            static_cast<uint32_t>(b.size() - 40));
     },
     "chunk ROOM, room: record at"},
    {"room count beyond the chunk", nullptr,
     [](std::vector<uint8_t>& b) {
         // The first word of the chunk is the number of rooms; this is the highest value it can
         // hold.
         vtwriter::WriteU32(b, vtwriter::FindChunk(b, "ROOM").data, 0xFFFFFFFF);
     },
     "chunk ROOM, room count"},
};

TEST_F(RoomTemplateTest, MalformedRoomRecordsAreRejectedAtLoad) {
    for (const BadRoomCase& c : kBadRooms) {
        // A new file for each case, so no damage carries over to the next.
        vtwriter::DataFile f;
        const int obj = f.AddObject("obj_a");
        const int r = f.AddRoom("rm_a");
        f.Place(r, obj, 1, 2, true);
        // A second, sound room. It must not be kept either: the count checked below is 0, not 1.
        f.AddRoom("rm_b");
        if (c.edit) c.edit(f);
        std::vector<uint8_t> file = f.Build();
        if (c.patch) c.patch(file);
        // Through the whole load: the chunk walk stops at the room chunk.
        EXPECT_FALSE(Load(file)) << c.name;
        // The expected text is a part of the message, since some messages go on with offsets that
        // depend on the file.
        EXPECT_NE(LoadGame_Error().find(c.expected), std::string::npos)
            << c.name << ": " << LoadGame_Error();
        EXPECT_EQ(Room_Count(), 0) << c.name;
    }
}

// References to other tables are left to Room_Prepare: each of these files has to load without
// error and be refused afterwards, with a line in the log that names the room and what it refers
// to.
TEST_F(RoomTemplateTest, PreparationRefusesMissingObjectsRoomsAndCode) {
    struct Case {
        const char* name;
        // Takes the game as well, because one case removes a bound function and changes nothing in
        // the file.
        void (*edit)(vtwriter::DataFile& f, FixtureGame& g);
        const char* expected;  // a console line
    };
    const Case cases[] = {
        {"placed object missing",
         [](vtwriter::DataFile& f, FixtureGame&) { f.rooms[0]->instances[0].object = 7; },
         "Room rm_a: instance 100001 is of object 7, which does not exist"},
        {"order names a missing room",
         [](vtwriter::DataFile& f, FixtureGame&) {
             // The order given here is used in place of an automatic one. Entry 0 names the one
             // room there is, so the message has to name entry 1.
             f.autoRoomOrder = false;
             f.header.roomOrder = {0, 5};
         },
         "Room order entry 1 names room 5, which does not exist"},
        {"room creation code without a function",
         [](vtwriter::DataFile& f, FixtureGame&) { f.AddRoomCreationCode(0); },
         "Room rm_a, creation code: code index 2 has no compiled function"},
        {"instance creation code without a function",
         [](vtwriter::DataFile& f, FixtureGame& g) { g.SetFunction(0, nullptr); },
         "Room rm_a, instance 100001 creation code: code index 0 has no compiled function"},
    };
    for (const Case& c : cases) {
        game.file = vtwriter::DataFile{};
        const int obj = game.file.AddObject("obj_a");
        const int r = game.file.AddRoom("rm_a");
        game.file.Place(r, obj, 1, 2, true);
        // Takes code index 1; the placement's creation code has index 0. A room creation code
        // added by a case then gets index 2, which has no function bound.
        game.file.AddCode("unused");
        game.SetFunction(0, &Ran);
        game.SetFunction(1, &Ran);
        // Runs after the functions are bound, because the last case unbinds index 0 and would
        // otherwise have it bound again.
        c.edit(game.file, game);
        // Cleared for each case, so the line looked for below was written by this one.
        ClearLog();
        std::string error;
        ASSERT_TRUE(LoadRooms(&error)) << c.name << ": " << error;
        EXPECT_FALSE(Room_Prepare()) << c.name;
        EXPECT_NE(Log().find(c.expected), std::string::npos) << c.name << ": " << Log();
        // Empties the table before the next case loads its file.
        Room_Init();
    }
    // The same file with everything in place prepares.
    game.file = vtwriter::DataFile{};
    const int obj = game.file.AddObject("obj_a");
    game.file.Place(game.file.AddRoom("rm_a"), obj, 1, 2, true);
    // Bound again, because the last case above took the function of index 0 away.
    game.SetFunction(0, &Ran);
    std::string error;
    ASSERT_TRUE(LoadRooms(&error)) << error;
    EXPECT_TRUE(Room_Prepare());
}

}  // namespace
