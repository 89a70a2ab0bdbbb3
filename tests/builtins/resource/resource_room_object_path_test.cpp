// The Resource family's room, object and path members against a loaded
// fixture game: template edits, the instance and tile ids they take, parent
// links that would loop, and the answers for missing assets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/builtins/resource/resource_builtins.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "tests/common/builtin_call.h"
#include "tests/common/resource_builtins_fixture.h"

namespace {

using Rows = std::vector<RValue>;

// A loaded game with two rooms, numbered 0 and 1 in the order they are added, and one background.
// Tests edit these templates through the built-ins and then read the room data directly.
class ResourceRoomTest : public ResourceBuiltinsTest {
protected:
    void SetUp() override {
        ResourceBuiltinsTest::SetUp();
        game.file.AddRoom("rm_first");
        game.file.AddRoom("rm_second");
        background = game.file.AddImageBackground("bg_floor", vtwriter::RgbaImage(8, 8));
        // Loading comes last because the rooms and the background are read from game.file, which
        // has to be complete by then.
        LoadGame();
    }
    int background = -1;
};

// room_set_view's sixteen arguments: room, view, then the view's fields.
Rows ViewArgs(double room, double view) {
    // 10.7 is given twice, as the view's x and as the port's x, so that one call shows the first
    // kept as a fraction and the second cut to 10. The final 7 is the followed object, which the
    // test uses to recognise a written view.
    return {N(room), N(view), N(1),   N(10.7), N(20.25), N(300), N(200), N(10.7),
            N(5),    N(640),  N(480), N(64),   N(48),    N(-1),  N(4),   N(7)};
}

TEST_F(ResourceRoomTest, SetViewWritesEveryFieldButTheAngleAndIgnoresViewsOutsideZeroToSeven) {
    RoomView& v = Room_Data(0)->m_Views[2];
    // The call has no argument for the angle or the camera. Both get values here that must still
    // be there afterwards.
    v.angle = 33.0f;
    v.cameraId = 9;
    CallBuiltin("room_set_view", ViewArgs(0, 2));
    EXPECT_TRUE(v.visible);
    EXPECT_FLOAT_EQ(v.viewX, 10.7f);  // views are floats
    EXPECT_FLOAT_EQ(v.viewY, 20.25f);
    EXPECT_EQ(v.portX, 10);  // ports are integers
    EXPECT_EQ(v.portWidth, 640);
    EXPECT_EQ(v.hborder, 64);
    EXPECT_EQ(v.hspeed, -1);
    EXPECT_EQ(v.followObject, 7);
    EXPECT_FLOAT_EQ(v.angle, 33.0f);
    EXPECT_EQ(v.cameraId, 9);

    // Out-of-range views, and a missing room, change no view of any room.
    for (const Rows& args : {ViewArgs(1, 8), ViewArgs(1, -1), ViewArgs(5, 0)})
        CallBuiltin("room_set_view", args);
    // Counts the views that follow object 7 in both rooms. The valid call wrote one, view 2 of
    // room 0, so a total of 1 means that the three refused calls wrote nowhere.
    int written = 0;
    for (int room = 0; room < 2; ++room)
        for (const RoomView& w : Room_Data(room)->m_Views) written += w.followObject == 7;
    EXPECT_EQ(written, 1);
    // Room 1 was the target of views 8 and -1, so a write into a neighbouring slot would show
    // here.
    for (const RoomView& w : Room_Data(1)->m_Views) EXPECT_FALSE(w.visible);
}

TEST_F(ResourceRoomTest, TemplateFieldsRoomsAddedAndNames) {
    CallBuiltin("room_set_width", {N(1), N(2048)});
    CallBuiltin("room_set_height", {N(1), N(1536)});
    CallBuiltin("room_set_caption", {N(1), S("Level 2")});
    CallBuiltin("room_set_persistent", {N(1), N(1)});
    CallBuiltin("room_set_code", {N(1), S("x = 1;")});
    CallBuiltin("room_set_view_enabled", {N(1), N(1)});
    // The colour comes first and then the flag that shows it; the 0 turns the colour off while its
    // value is still stored.
    CallBuiltin("room_set_background_colour", {N(1), N(0x102030), N(0)});
    // Set away from 1 beforehand, so that the check below proves the call resets the scale and
    // does not merely find the default.
    Room_Data(1)->m_Backgrounds[3].xscale = 3.0f;
    // After room and slot come visible, foreground, background index, x, y, the two tiling flags,
    // the two speeds and alpha. The tiling flags differ (0, then 1), as do the speeds (0.5, then
    // -2), so a swapped pair would be noticed.
    CallBuiltin("room_set_background", {N(1), N(3), N(1), N(1), N(background), N(4.5), N(6), N(0),
                                        N(1), N(0.5), N(-2), N(0.25)});
    // Slot 7 is the last one.
    CallBuiltin("room_set_background", {N(1), N(7), N(1), N(0), N(background), N(0), N(0), N(0),
                                        N(0), N(0), N(0), N(1)});
    CallBuiltin("room_set_width", {N(9), N(1)});  // no room: nothing
    const CRoom* r = Room_Data(1);
    EXPECT_EQ(r->m_width, 2048);
    EXPECT_EQ(r->m_height, 1536);
    EXPECT_EQ(r->m_caption, "Level 2");
    EXPECT_TRUE(r->m_persistent);
    EXPECT_EQ(r->m_codeText, "x = 1;");
    EXPECT_TRUE(r->m_enableViews);
    EXPECT_EQ(r->m_colour, 0x102030u);
    EXPECT_FALSE(r->m_showColour);
    const RoomBackground& b = r->m_Backgrounds[3];
    EXPECT_TRUE(b.visible && b.foreground);
    EXPECT_EQ(b.index, background);
    EXPECT_FLOAT_EQ(b.x, 4.5f);
    EXPECT_FLOAT_EQ(b.xscale, 1.0f);  // the scales go back to 1
    EXPECT_FLOAT_EQ(b.hspeed, 0.5f);
    EXPECT_FALSE(b.tileHorizontally);
    EXPECT_TRUE(b.tileVertically);
    EXPECT_FLOAT_EQ(b.vspeed, -2.0f);
    EXPECT_FLOAT_EQ(b.alpha, 0.25f);
    EXPECT_TRUE(r->m_Backgrounds[7].visible);
    EXPECT_FALSE(r->m_Backgrounds[7].foreground);

    // Taken before the room is added: the new room goes at the end, so the old count is its index
    // and also the number in its default name. The index after it is still free and serves as the
    // missing room.
    const int32_t count = Room_Count();
    EXPECT_EQ(ResultText(CallBuiltin("room_add")), std::to_string(count));
    EXPECT_EQ(ResultText(CallBuiltin("room_get_name", {N(count)})),
              "__newroom" + std::to_string(count));
    EXPECT_EQ(ResultText(CallBuiltin("room_name", {N(count + 1)})), "<undefined>");
    EXPECT_EQ(ResultText(CallBuiltin("room_exists", {N(count)})), "1");
    EXPECT_EQ(ResultText(CallBuiltin("room_exists", {N(count + 1)})), "0");
    // Duplicating a missing room answers -1, while assigning from one raises an error message.
    EXPECT_EQ(ResultText(CallBuiltin("room_duplicate", {N(99)})), "-1");
    CallBuiltin("room_assign", {N(0), N(99)});
    EXPECT_EQ(ErrorCount("Error assigning a room."), 1);
}

TEST_F(ResourceRoomTest, InstanceRecordsTakeTheNextIdOnlyForAnExistingRoom) {
    // The id counter is global and the loaded game may already have used some ids, so the test
    // compares with its present value and not with a fixed number.
    const int32_t last = Room_GetLastInstanceId();
    EXPECT_EQ(ResultText(CallBuiltin("room_instance_add", {N(7), N(1), N(2), N(0)})), "-1");
    // The refused call for room 7 must not use up an id.
    EXPECT_EQ(Room_GetLastInstanceId(), last);
    EXPECT_EQ(ResultText(CallBuiltin("room_instance_add", {N(1), N(10.9), N(-3.7), N(0)})),
              std::to_string(last + 1));
    // New records are appended, so the last one belongs to the call just made.
    const RoomInstanceEntry& e = Room_Data(1)->m_pInstanceEntries->back();
    // Positions are cut towards zero: 10.9 gives 10 and -3.7 gives -3, where rounding down would
    // give -4.
    EXPECT_EQ(e.x, 10);
    EXPECT_EQ(e.y, -3);
    EXPECT_EQ(e.id, last + 1);
    // The next instance made anywhere gets the id after it.
    EXPECT_EQ(Room_NewInstanceId(), last + 2);
    // Clearing leaves the records.
    CallBuiltin("room_instance_clear", {N(1)});
    // The record added above is still the last one, with its id unchanged.
    EXPECT_EQ(Room_Data(1)->m_pInstanceEntries->back().id, last + 1);
}

TEST_F(ResourceRoomTest, TilesNeedTheBackgroundFirstAndStoreTheirAlphaOverWhite) {
    // Room 0, the background, a part at 0,0 of 8 by 8, the position 16,32 and the depth 100. The
    // cases below copy this row and change or extend it.
    Rows tile = {N(0), N(background), N(0), N(0), N(8), N(8), N(16), N(32), N(100)};
    // A missing background is refused even for a valid room.
    Rows missing = tile;
    missing[1] = N(55);
    EXPECT_EQ(ResultText(CallBuiltin("room_tile_add", missing)), "-1");
    EXPECT_EQ(ErrorCount("Background does not exist."), 1);
    Rows noRoom = tile;
    // The background is valid here and the room is missing. The answer is -1 again, but without
    // the background message, as the count further down shows.
    noRoom[0] = N(9);
    EXPECT_EQ(ResultText(CallBuiltin("room_tile_add", noRoom)), "-1");
    // The background is tested before the room.
    noRoom[1] = N(55);
    EXPECT_EQ(ResultText(CallBuiltin("room_tile_add", noRoom)), "-1");
    // Two messages for three refused calls: one for the missing background in room 0 and one for
    // the call where both are missing. The call with just the room missing added none.
    EXPECT_EQ(ErrorCount("Background does not exist."), 2);

    const int32_t last = Room_GetLastTileId();
    EXPECT_EQ(ResultText(CallBuiltin("room_tile_add", tile)), std::to_string(last + 1));
    EXPECT_EQ(Room_Data(0)->m_pTileEntries->back().colour, 0xFFFFFFFFu);  // white, alpha 255
    // The alpha is limited to 0..1, scaled to 255 and stored in the top byte above white. 0.5
    // gives 127.5, cut to 127 or 0x7F; 2.0 is limited to 0xFF and -1.0 to 0. NaN also ends as 0.
    struct Row {
        double alpha;
        uint32_t colour;
    } rows[] = {{0.5, 0x7FFFFFFFu},
                {2.0, 0xFFFFFFFFu},
                {-1.0, 0x00FFFFFFu},
                {std::numeric_limits<double>::quiet_NaN(), 0x00FFFFFFu}};
    for (const Row& r : rows) {
        Rows ext = tile;
        // The extended form takes the same nine values followed by the x scale, the y scale and
        // the alpha.
        ext.insert(ext.end(), {N(2), N(0.5), N(r.alpha)});
        CallBuiltin("room_tile_add_ext", ext);
        const RoomTileEntry& t = Room_Data(0)->m_pTileEntries->back();
        EXPECT_EQ(t.colour, r.colour) << r.alpha;
        EXPECT_FLOAT_EQ(t.xscale, 2.0f);
        EXPECT_EQ(t.depth, 100);
    }
    CallBuiltin("room_tile_clear", {N(0)});
    // Unlike room_instance_clear, which keeps its records, this empties the list.
    EXPECT_TRUE(Room_Data(0)->m_pTileEntries->empty());
}

// The reals of a one-row array, joined by ",".
std::string RowText(RValue value) {
    // A text that no expected row contains, so an answer of the wrong kind fails the comparison
    // visibly.
    if (!value.IsArray()) return "no array";
    std::string text;
    RValue element;
    // GetArrayElement returns false for the first index past the end, which stops the loop without
    // asking for the length. An empty array gives an empty text.
    for (int32_t i = 0; GetArrayElement(&element, &value, i); ++i)
        text += (i ? "," : "") + ResultText(element);
    return text;
}

// The layer format's viewport and camera forms in place of room_set_view.
TEST_F(ResourceRoomTest, LayerFormatViewportsAndCamerasOfTemplates) {
    // The flag has to be set between emptying the table and registering, because registration
    // chooses the viewport and camera forms by it.
    FreeBuiltinFunctions();
    Header_SetSecondGeneration(true);
    InitResourceFunctions();
    CallBuiltin("room_set_viewport", {N(1), N(3), N(1), N(10.7), N(20), N(640), N(480)});
    // The row holds visible, x, y, width and height; the x of 10.7 comes back as 10.
    EXPECT_EQ(RowText(CallBuiltin("room_get_viewport", {N(1), N(3)})), "1,10,20,640,480");
    // A missing room, then a view past the last one, then a negative view. Each reads as five
    // zeros and as camera -1.
    for (const Rows& missing : {Rows{N(9), N(0)}, Rows{N(1), N(8)}, Rows{N(1), N(-1)}}) {
        EXPECT_EQ(RowText(CallBuiltin("room_get_viewport", missing)), "0,0,0,0,0");
        EXPECT_EQ(ResultText(CallBuiltin("room_get_camera", missing)), "-1");
    }
    CallBuiltin("room_set_camera", {N(1), N(3), N(12)});
    EXPECT_EQ(ResultText(CallBuiltin("room_get_camera", {N(1), N(3)})), "12");
    // The flag is global, so it is put back for the tests that follow, and the functions
    // registered under it are removed.
    Header_SetSecondGeneration(false);
    FreeBuiltinFunctions();
}

// An event handler that does nothing; the tests look at whether it is attached and never need it
// to run.
void NoStep(CInstance*, CInstance*) {}

// A loaded game with three objects in a parent chain, c under b under a, and a step handler on a.
// The chain is what lets a link from a back to c close a loop.
class ResourceObjectTest : public ResourceBuiltinsTest {
protected:
    void SetUp() override {
        ResourceBuiltinsTest::SetUp();
        // Parents are added first because each child takes the index of its parent.
        a = game.AddObject("obj_a");
        b = game.AddObject("obj_b", a);
        c = game.AddObject("obj_c", b);
        game.AddEvent(a, EVENT_STEP, 0, &NoStep);
        LoadGame();
    }
    std::string Parent(int object) {
        return ResultText(CallBuiltin("object_get_parent", {N(object)}));
    }
    int a = -1, b = -1, c = -1;
};

TEST_F(ResourceObjectTest, AParentLinkThatWouldCloseACycleIsRefused) {
    // The ancestors of c are b and then a, so putting a under c would give a, c, b, a. The link is
    // refused and a stays without a parent.
    CallBuiltin("object_set_parent", {N(a), N(c)});
    EXPECT_EQ(ErrorCount("Creating a cycle in the parent relation."), 1);
    EXPECT_EQ(Parent(a), "-1");
    CallBuiltin("object_set_parent", {N(a), N(a)});  // itself: nothing
    EXPECT_EQ(Parent(a), "-1");
    CallBuiltin("object_set_parent", {N(a), N(77)});
    EXPECT_EQ(ErrorCount("Setting a non-existing parent."), 1);
    // -1 means that no object lies on a loop, so the refused links left the relation intact.
    EXPECT_EQ(Object_FindParentCycle(), -1);

    // c moves under a; a negative parent unlinks.
    CallBuiltin("object_set_parent", {N(c), N(a)});
    // With c directly under a, b is no longer among its ancestors. An object does not count as its
    // own ancestor either.
    EXPECT_EQ(Parent(c), std::to_string(a));
    EXPECT_EQ(ResultText(CallBuiltin("object_is_ancestor", {N(c), N(b)})), "0");
    EXPECT_EQ(ResultText(CallBuiltin("object_is_ancestor", {N(c), N(a)})), "1");
    EXPECT_EQ(ResultText(CallBuiltin("object_is_ancestor", {N(c), N(c)})), "0");
    CallBuiltin("object_set_parent", {N(b), N(-5)});
    // The -5 is not read back as given; an object without a parent answers -1.
    EXPECT_EQ(Parent(b), "-1");
}

TEST_F(ResourceObjectTest, FieldsFlagsAndMissingObjects) {
    CallBuiltin("object_set_sprite", {N(a), N(4)});
    CallBuiltin("object_set_depth", {N(a), N(-20)});
    CallBuiltin("object_set_solid", {N(a), N(1)});
    CallBuiltin("object_set_visible", {N(a), N(0)});
    CallBuiltin("object_set_collisions", {N(a), N(0)});
    const CObject* o = Object_Data(a);
    EXPECT_EQ(o->m_SpriteIndex, 4);
    EXPECT_EQ(o->m_Depth, -20);
    // The three bits are compared together, so this proves solid set and the other two cleared in
    // one step.
    EXPECT_EQ(o->m_Flags & (OBJECT_DEF_SOLID | OBJECT_DEF_VISIBLE | OBJECT_DEF_IN_COLLISION_TREE),
              OBJECT_DEF_SOLID);
    EXPECT_EQ(ResultText(CallBuiltin("object_get_solid", {N(a)})), "1");
    EXPECT_EQ(ResultText(CallBuiltin("object_get_name", {N(b)})), "obj_b");

    // Persistent is switched on and off again on a, while b must stay at 0 and the solid bit of a
    // must survive both changes.
    CallBuiltin("object_set_persistent", {N(a), N(1)});
    CallBuiltin("object_set_mask", {N(a), N(3)});
    EXPECT_EQ(ResultText(CallBuiltin("object_get_persistent", {N(a)})), "1");
    EXPECT_EQ(ResultText(CallBuiltin("object_get_mask", {N(a)})), "3");
    EXPECT_EQ(ResultText(CallBuiltin("object_get_persistent", {N(b)})), "0");
    CallBuiltin("object_set_persistent", {N(a), N(0)});
    EXPECT_EQ(ResultText(CallBuiltin("object_get_persistent", {N(a)})), "0");
    EXPECT_EQ(ResultText(CallBuiltin("object_get_solid", {N(a)})), "1");  // other bits stay
    // Setters on a missing object change nothing and say nothing.
    CallBuiltin("object_set_mask", {N(500), N(3)});
    CallBuiltin("object_set_persistent", {N(500), N(1)});
    // No report has been recorded since the test began, so the setters above were silent for the
    // existing object as well.
    EXPECT_TRUE(RuntimeError_RecordedReports().empty());
    // Clearing an event keeps the object's handler (nothing removes it).
    CallBuiltin("object_event_clear", {N(a), N(EVENT_STEP), N(0)});
    EXPECT_NE(Object_Data(a)->GetEvent(EVENT_STEP, 0), nullptr);
    // Adding an event from code text answers undefined and attaches nothing, so the lookup below
    // finds no handler for step event 1.
    EXPECT_EQ(ResultText(CallBuiltin("object_event_add", {N(a), N(EVENT_STEP), N(1), S("x")})),
              "undefined");
    EXPECT_EQ(Object_Data(a)->GetEvent(EVENT_STEP, 1), nullptr);
    // What the queries answer for an object that does not exist: 0 for the flags, -1 for the
    // indices and the depth, and a fixed text for the name.
    struct Row {
        const char* name;
        const char* missing;
    } rows[] = {{"object_get_solid", "0"},      {"object_get_visible", "0"},
                {"object_get_persistent", "0"}, {"object_get_mask", "-1"},
                {"object_get_sprite", "-1"},    {"object_get_depth", "-1"},
                {"object_get_parent", "-1"},    {"object_get_physics", "0"},
                {"object_name", "<undefined>"}, {"object_exists", "0"}};
    for (const Row& r : rows)
        EXPECT_EQ(ResultText(CallBuiltin(r.name, {N(500)})), r.missing) << r.name;

    // The new object takes the old count as its index, and its default name ends in that number.
    const int32_t added = Object_Count();
    EXPECT_EQ(ResultText(CallBuiltin("object_add")), std::to_string(added));
    EXPECT_EQ(ResultText(CallBuiltin("object_get_name", {N(added)})),
              "__newobject" + std::to_string(added));
    EXPECT_EQ(ResultText(CallBuiltin("object_delete", {N(added)})), "1");
    // A second delete finds nothing, answers 0 and raises the message; the first one was silent.
    EXPECT_EQ(ResultText(CallBuiltin("object_delete", {N(added)})), "0");
    EXPECT_EQ(ErrorCount("Trying to delete non-existing object."), 1);
    EXPECT_EQ(ResultText(CallBuiltin("object_get_sprite", {N(added)})), "-1");
}

// A loaded game with one open path, number 0, shaped like an L: 30 to the right at speed 100, then
// 40 down while the speed falls from 100 to 50.
class ResourcePathTest : public ResourceBuiltinsTest {
protected:
    void SetUp() override {
        ResourceBuiltinsTest::SetUp();
        vtwriter::PathDesc p;
        p.name = "pth_l";
        p.points = {{10, 20, 100}, {40, 20, 100}, {40, 60, 50}};
        game.file.paths.push_back(p);
        LoadGame();
    }
    // Gives each answer as text, so numbers, names and missing values can be compared in the same
    // way.
    std::string Call(const char* name, Rows args) { return ResultText(CallBuiltin(name, args)); }
};

TEST_F(ResourcePathTest, QueriesPointsOutOfRangeAndMissingPaths) {
    EXPECT_EQ(Call("path_get_number", {N(0)}), "3");
    // 30 for the first leg and 40 for the second.
    EXPECT_EQ(Call("path_get_length", {N(0)}), "70");
    // path_get_x and path_get_y take a position from 0 to 1 along the path, not a point number: 0
    // is the start at 10,20 and 1 is the end at 40,60.
    EXPECT_EQ(Call("path_get_x", {N(0), N(0)}), "10");
    EXPECT_EQ(Call("path_get_y", {N(0), N(1)}), "60");
    EXPECT_EQ(Call("path_get_point_speed", {N(0), N(2)}), "50");
    // A point number past the end of an existing path gives 0 for the coordinate and 1 for the
    // speed, unlike a missing path, which gives -1 for the coordinate.
    EXPECT_EQ(Call("path_get_point_x", {N(0), N(99)}), "0");
    EXPECT_EQ(Call("path_get_point_speed", {N(0), N(99)}), "1");
    EXPECT_EQ(Call("path_get_closed", {N(0)}), "0");
    // 30 at speed 1 then 40 at mean speed 0.75: time 30 + 53.33.. for speed 1.
    const float time = std::stof(Call("path_get_time", {N(0), N(2)}));
    // The argument 2 doubles the time: 2 * 83.33 is about 166.67. The answer passes through text
    // and a float, hence the tolerance.
    EXPECT_NEAR(time, 2 * (30 + 40 / 0.75), 1e-3);
    struct Row {
        const char* name;
        Rows args;
        const char* missing;
    } rows[] = {{"path_get_length", {N(4)}, "-1"},  {"path_get_closed", {N(4)}, "0"},
                {"path_get_kind", {N(4)}, "-1"},    {"path_get_point_x", {N(4), N(0)}, "-1"},
                {"path_get_x", {N(4), N(0)}, "-1"}, {"path_get_name", {N(4)}, "<undefined>"}};
    for (const Row& r : rows) EXPECT_EQ(Call(r.name, r.args), r.missing) << r.name;
    // Kind, closed and precision read back; editors on a missing path do nothing.
    CallBuiltin("path_set_kind", {N(0), N(1)});
    CallBuiltin("path_set_closed", {N(0), N(1)});
    CallBuiltin("path_set_precision", {N(0), N(6)});
    EXPECT_EQ(Call("path_get_kind", {N(0)}), "1");
    EXPECT_EQ(Call("path_get_closed", {N(0)}), "1");
    EXPECT_EQ(Call("path_get_precision", {N(0)}), "6");
    CallBuiltin("path_set_kind", {N(4), N(1)});
    CallBuiltin("path_add_point", {N(4), N(1), N(1), N(100)});
    // Still missing: the editors above did not create path 4.
    EXPECT_EQ(Call("path_get_number", {N(4)}), "-1");
}

TEST_F(ResourcePathTest, EditsAppendsAndTheirErrors) {
    const std::string added = Call("path_add", {});
    // The index comes back as text and is turned into a number again to serve as an argument.
    const double p = std::stod(added);
    CallBuiltin("path_add_point", {N(p), N(0), N(0), N(100)});
    CallBuiltin("path_add_point", {N(p), N(10), N(0), N(100)});
    // Inserted at 1, the new point moves the old second one to 2, giving 0,0 then 5,5 then 10,0.
    CallBuiltin("path_insert_point", {N(p), N(1), N(5), N(5), N(100)});
    EXPECT_EQ(Call("path_get_point_y", {N(p), N(1)}), "5");
    CallBuiltin("path_shift", {N(p), N(100), N(0)});
    // Point 2 was at x 10 and moves by 100.
    EXPECT_EQ(Call("path_get_point_x", {N(p), N(2)}), "110");
    CallBuiltin("path_reverse", {N(p)});
    // Reversed, the points are 110,0 then 105,5 then 100,0, so the former last one is now first.
    EXPECT_EQ(Call("path_get_point_x", {N(p), N(0)}), "110");
    // Changing a point replaces it; deleting one removes it; clearing leaves
    // none.
    CallBuiltin("path_change_point", {N(p), N(0), N(120), N(0), N(50)});
    EXPECT_EQ(Call("path_get_point_x", {N(p), N(0)}), "120");
    EXPECT_EQ(Call("path_get_point_speed", {N(p), N(0)}), "50");
    // Removes 105,5, and the point at 100,0 moves down from index 2 to 1.
    CallBuiltin("path_delete_point", {N(p), N(1)});
    EXPECT_EQ(Call("path_get_number", {N(p)}), "2");
    EXPECT_EQ(Call("path_get_point_x", {N(p), N(1)}), "100");
    CallBuiltin("path_clear_points", {N(p)});
    EXPECT_EQ(Call("path_get_number", {N(p)}), "0");
    // Builds the three points again, since the append checks below need a path of known length.
    CallBuiltin("path_add_point", {N(p), N(110), N(0), N(100)});
    CallBuiltin("path_add_point", {N(p), N(105), N(5), N(100)});
    CallBuiltin("path_add_point", {N(p), N(100), N(0), N(100)});

    // A missing destination raises both messages; a missing source nothing.
    CallBuiltin("path_append", {N(40), N(0)});
    EXPECT_EQ(ErrorCount("Appending to non-existing path."), 1);
    EXPECT_EQ(ErrorCount("Appending a non-existing path."), 1);
    CallBuiltin("path_append", {N(p), N(40)});
    // Still the two reports from the call before, so a missing source is ignored silently, and the
    // path keeps its three points.
    EXPECT_EQ(RuntimeError_RecordedReports().size(), 2u);
    EXPECT_EQ(Call("path_get_number", {N(p)}), "3");
    CallBuiltin("path_append", {N(p), N(0)});
    // Its own three points plus the three of the loaded path.
    EXPECT_EQ(Call("path_get_number", {N(p)}), "6");

    EXPECT_EQ(Call("path_duplicate", {N(40)}), "0");  // 0, not -1
    EXPECT_EQ(ErrorCount("Trying to duplicate non-existing path."), 1);
    const std::string copy = Call("path_duplicate", {N(0)});
    // The copy does not take the name of its source; it gets a default name ending in its own
    // index.
    EXPECT_EQ(Call("path_get_name", {N(std::stod(copy))}), "__newpath" + copy);
    // Assigning a path to itself raises two messages, the particular one and the general one.
    CallBuiltin("path_assign", {N(0), N(0)});
    EXPECT_EQ(ErrorCount("ERROR: Can not assign a path to itself!"), 1);
    EXPECT_EQ(ErrorCount("Error assigning a path."), 1);
    EXPECT_EQ(Call("path_delete", {N(p)}), "1");
    // The deleted path now answers like one that never existed.
    EXPECT_EQ(Call("path_get_number", {N(p)}), "-1");
}

}  // namespace
