// The Game family's instance queries and collision tests called through the
// table, on the room's lists and through the collision index: what each
// answers, the _list forms' order and appending, instance_find's counting,
// position_meeting against position_empty, and instances that were
// deactivated, reactivated or destroyed and swept during the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/builtins/ds/ds_builtins.h"
#include "engine/data/options.h"
#include "engine/room/collision_index.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/instance_commands.h"
#include "engine/run/main_tick.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "tests/common/builtin_call.h"
#include "tests/common/game_builtins_fixture.h"

namespace {

enum : int {
    kQueryA = 0,
    kQueryB = 1,
    kQueryChild = 2,  // a child of obj_a
    kQueryNone = 3,   // never has an instance
};

// Param: whether the collision index answers (collision-tree mode).
class GameQueryBuiltins : public GameBuiltinsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GameBuiltinsTest::SetUp();
        game.AddObject("obj_a");
        game.AddObject("obj_b");
        game.AddObject("obj_child", kQueryA);
        game.AddObject("obj_none");
        LoadGame();
        RegisterDataStructureFunctions();
    }
    void TearDown() override {
        ScriptObjects.on = false;
        DS_FreeAll();
        GameBuiltinsTest::TearDown();
    }

    // The road under test, once the instances are made.
    void ChooseRoad() {
        if (!GetParam()) return;
        Options_SetBit(kOptionCollisionTree, true);
        Collision_BuildTree();
    }
    static RValue Call(CInstance* self, const char* name, std::vector<RValue> args) {
        return CallBuiltinAs(self, nullptr, name, std::move(args));
    }
    static std::string Id(const CInstance* i) { return i ? std::to_string(i->i_id) : "-4"; }
    // A list's elements as text joined by " ".
    static std::string ListText(int32_t list) {
        const CDS_List* l = Ds.lists.Get(list);
        std::string text;
        for (int32_t k = 0; l && k < l->Size(); ++k)
            text.append(k ? " " : "").append(ResultText(*l->GetItem(k)));
        return text;
    }
};

TEST_P(GameQueryBuiltins, EachQueryFindsWhatItsShapeMeets) {
    CInstance* a = Make(kQueryA, 0, 0);
    CInstance* b = Make(kQueryB, 100, 0);
    CInstance* child = Make(kQueryChild, 200, 0);
    // Left of the origin: the index must round its query down, not toward 0.
    CInstance* left = Make(kQueryB, -16, 300);
    ChooseRoad();
    struct Case {
        const char* name;
        std::vector<RValue> args;
        CInstance* self;
        const CInstance* found;
    };
    const Case cases[] = {
        {"collision_point", {N(5), N(5), N(-3), N(0), N(0)}, nullptr, a},
        {"collision_point", {N(5), N(5), N(kQueryB), N(0), N(0)}, nullptr, nullptr},
        {"collision_point", {N(5), N(5), N(-3), N(0), N(1)}, a, nullptr},
        {"collision_point", {N(-0.5), N(5), N(-3), N(0), N(0)}, nullptr, nullptr},
        {"collision_point", {N(-0.5), N(305), N(-3), N(0), N(0)}, nullptr, left},
        {"collision_rectangle",
         {N(-0.9), N(320), N(-0.1), N(330), N(-3), N(0), N(0)},
         nullptr,
         nullptr},
        {"collision_rectangle",
         {N(-0.9), N(315.5), N(-0.1), N(330), N(-3), N(0), N(0)},
         nullptr,
         left},
        {"collision_point", {N(15.9), N(15.9), N(-3), N(1), N(0)}, nullptr, a},
        // The shapes pass the target on: self (-1) finds nothing.
        {"collision_point", {N(5), N(5), N(-1), N(0), N(0)}, a, nullptr},
        {"collision_rectangle", {N(90), N(2), N(120), N(3), N(-3), N(0), N(0)}, nullptr, b},
        {"collision_rectangle", {N(120), N(3), N(90), N(2), N(b->i_id), N(0), N(0)}, nullptr, b},
        {"collision_rectangle", {N(16), N(0), N(99), N(40), N(-3), N(0), N(0)}, nullptr, nullptr},
        {"collision_circle", {N(190), N(8), N(10.5), N(kQueryA), N(0), N(0)}, nullptr, child},
        {"collision_circle", {N(190), N(8), N(9.5), N(kQueryA), N(0), N(0)}, nullptr, nullptr},
        {"collision_ellipse", {N(116), N(-10), N(180), N(30), N(-3), N(0), N(0)}, nullptr, nullptr},
        {"collision_ellipse", {N(110), N(-10), N(180), N(30), N(-3), N(0), N(0)}, nullptr, b},
        {"collision_line", {N(-50), N(30), N(50), N(-30), N(kQueryA), N(0), N(0)}, nullptr, a},
        {"collision_line", {N(-50), N(30), N(50), N(-30), N(kQueryA), N(0), N(1)}, a, nullptr},
        {"instance_position", {N(205), N(15), N(kQueryA)}, nullptr, child},
        {"instance_position", {N(205), N(16), N(kQueryA)}, nullptr, nullptr},
        {"instance_place", {N(110), N(10), N(-3)}, a, b},
        {"instance_place", {N(110), N(10), N(kQueryA)}, a, nullptr},
        {"instance_place", {N(0), N(0), N(-3)}, a, nullptr},
        {"instance_nearest", {N(130), N(0), N(-3)}, nullptr, b},
        // Equally near (or far): the first in the list's order.
        {"instance_nearest", {N(50), N(0), N(-3)}, nullptr, a},
        {"instance_furthest", {N(100), N(0), N(kQueryA)}, nullptr, a},
        {"instance_nearest", {N(-10), N(290), N(-3)}, nullptr, left},
        {"instance_nearest", {N(130), N(0), N(kQueryA)}, nullptr, child},
        {"instance_nearest", {N(130), N(0), N(a->i_id)}, nullptr, nullptr},
        {"instance_furthest", {N(130), N(0), N(-3)}, nullptr, left},
        {"instance_furthest", {N(130), N(0), N(kQueryA)}, nullptr, a},
        {"instance_furthest", {N(130), N(0), N(kQueryNone)}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " " << ResultText(c.args[0]) << "," << ResultText(c.args[1])
                     << " target " << ResultText(c.args[c.args.size() > 4 ? 4 : 2]));
        const RValue r = Call(c.self, c.name, c.args);
        EXPECT_EQ(r.Kind(), VALUE_REAL);
        EXPECT_EQ(ResultText(r), Id(c.found));
    }
    // The caller went back to where it stood.
    EXPECT_EQ(a->i_x, 0.0f);
}

// Three boxes overlapping at x = 0 ... 23: every form finds all three; the
// ordered one appends them nearest first to its own origin, after what the
// list held.
TEST_P(GameQueryBuiltins, OrderedListsAppendNearestFirstFromTheirOrigin) {
    CInstance* i0 = Make(kQueryA, 0, 0);
    CInstance* i4 = Make(kQueryA, 4, 0);
    CInstance* i8 = Make(kQueryA, 8, 0);
    CInstance* caller = Make(kQueryB, 300, 300);
    ChooseRoad();
    const std::string up = Id(i0) + " " + Id(i4) + " " + Id(i8);
    const std::string down = Id(i8) + " " + Id(i4) + " " + Id(i0);
    struct Case {
        const char* name;
        std::vector<RValue> args;  // without the list and the order flag
        const std::string& order;
    };
    const Case cases[] = {
        {"collision_point_list", {N(10), N(5), N(kQueryA), N(0), N(0)}, down},
        {"collision_rectangle_list", {N(-10), N(0), N(40), N(10), N(-3), N(0), N(1)}, down},
        {"collision_rectangle_list", {N(40), N(0), N(-50), N(10), N(-3), N(0), N(1)}, up},
        {"collision_circle_list", {N(20), N(5), N(30), N(-3), N(0), N(1)}, down},
        {"collision_ellipse_list", {N(-10), N(0), N(40), N(10), N(kQueryA), N(0), N(0)}, down},
        {"collision_line_list", {N(30), N(5), N(-10), N(5), N(kQueryA), N(0), N(0)}, down},
        {"collision_line_list", {N(-10), N(5), N(30), N(5), N(kQueryA), N(0), N(0)}, up},
        {"instance_position_list", {N(8), N(5)}, down},
        {"instance_place_list", {N(-2), N(0), N(kQueryA)}, up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " from " << ResultText(c.args[0]));
        const int32_t list = static_cast<int32_t>(CallBuiltin("ds_list_create").val);
        CallBuiltin("ds_list_add", {N(list), S("kept")});
        std::vector<RValue> args = c.args;
        if (args.size() == 2) args.push_back(N(kQueryA));  // the position queries' target
        args.push_back(N(list));
        args.push_back(N(1));
        EXPECT_EQ(ResultText(Call(caller, c.name, args)), "3");
        EXPECT_EQ(ListText(list), "kept " + c.order);
        // Unordered: in search order, which the list road gives as the room's.
        args.back() = N(0);
        EXPECT_EQ(ResultText(Call(caller, c.name, args)), "3");
        if (!GetParam()) {
            EXPECT_EQ(ListText(list), "kept " + c.order + " " + up);
        }
        EXPECT_EQ(CallBuiltin("ds_list_size", {N(list)}).val, 7);
    }
    // Nothing found adds nothing.
    const int32_t list = static_cast<int32_t>(CallBuiltin("ds_list_create").val);
    EXPECT_EQ(ResultText(Call(caller, "collision_point_list",
                              {N(500), N(500), N(-3), N(0), N(0), N(list), N(1)})),
              "0");
    EXPECT_EQ(ListText(list), "");
}

TEST_P(GameQueryBuiltins, AListQueryWithoutItsListIsReportedAndAddsNothing) {
    Make(kQueryA, 0, 0);
    ChooseRoad();
    for (const double handle : {-1.0, 0.0, 7.0}) {
        const RValue r =
            Call(nullptr, "collision_point_list", {N(5), N(5), N(-3), N(0), N(0), N(handle), N(1)});
        EXPECT_EQ(ResultText(r), "undefined");
        EXPECT_TRUE(Raised("Data structure with index does not exist."));
    }
}

TEST_P(GameQueryBuiltins, InstanceFindCountsOnlyLiveActiveInstances) {
    CInstance* a1 = Make(kQueryA, 0, 0);
    CInstance* a2 = Make(kQueryA, 0, 0);
    CInstance* child = Make(kQueryChild, 0, 0);
    Make(kQueryB, 0, 0);
    ChooseRoad();
    const auto find = [](double target, double n) {
        return ResultText(Call(nullptr, "instance_find", {N(target), N(n)}));
    };
    std::vector<std::string> found = {find(kQueryA, 0), find(kQueryA, 1), find(kQueryA, 2)};
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{Id(a1), Id(a2), Id(child)}));
    EXPECT_EQ(find(kQueryA, 3), "-4");
    EXPECT_EQ(find(kQueryA, -1), "-4");
    EXPECT_EQ(find(kQueryNone, 0), "-4");
    EXPECT_EQ(find(a2->i_id, 0), Id(a2));
    EXPECT_EQ(find(a2->i_id, 1), "-4");
    EXPECT_EQ(ResultText(CallBuiltinAs(a1, nullptr, "instance_find", {N(-1), N(0)})), Id(a1));
    EXPECT_EQ(ResultText(CallBuiltinAs(nullptr, nullptr, "instance_find", {N(-1), N(0)})), "-4");
    // Deactivated and destroyed instances are not counted.
    a2->SetDeactivated(true);
    child->i_marked = true;
    EXPECT_EQ(find(kQueryA, 0), Id(a1));
    EXPECT_EQ(find(kQueryA, 1), "-4");
    EXPECT_EQ(find(-3, 2), "-4");
    // In script-object mode: an object value, holding no instance for none.
    ScriptObjects.on = true;
    const RValue none = Call(nullptr, "instance_find", {N(kQueryNone), N(0)});
    const RValue one = Call(nullptr, "instance_find", {N(kQueryA), N(0)});
    ScriptObjects.on = false;
    EXPECT_EQ(none.Kind(), VALUE_OBJECT);
    EXPECT_EQ(none.pObj, nullptr);
    EXPECT_EQ(one.Kind(), VALUE_OBJECT);
    EXPECT_EQ(one.pObj, a1);
    // instance_exists and instance_number say the same.
    EXPECT_EQ(ResultText(Call(nullptr, "instance_exists", {N(kQueryA)})), "1");
    EXPECT_EQ(ResultText(Call(nullptr, "instance_exists", {N(a2->i_id)})), "0");
    EXPECT_EQ(ResultText(Call(nullptr, "instance_number", {N(kQueryA)})), "1");
    EXPECT_EQ(ResultText(Call(nullptr, "instance_number", {N(-3)})), "2");
    EXPECT_EQ(ResultText(Call(a2, "instance_number", {N(-1)})), "0");
}

TEST_P(GameQueryBuiltins, PositionMeetingIsABooleanAndPositionEmptyItsOpposite) {
    CInstance* a = Make(kQueryA, 10, 10);
    Make(kQueryB, 40, 10);
    Make(kQueryChild, 60, 10);
    ChooseRoad();
    struct Case {
        double x, y;
        bool met;  // by any instance (-3)
    };
    for (const Case c : {Case{10, 10, true}, Case{25, 25, true}, Case{26, 25, false},
                         Case{9, 12, false}, Case{45, 20, true}, Case{200, 200, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const RValue meeting = Call(nullptr, "position_meeting", {N(c.x), N(c.y), N(-3)});
        EXPECT_EQ(meeting.Kind(), VALUE_BOOL);
        EXPECT_EQ(meeting.val, c.met ? 1.0 : 0.0);
        const RValue empty = Call(nullptr, "position_empty", {N(c.x), N(c.y)});
        EXPECT_EQ(empty.Kind(), VALUE_REAL);
        EXPECT_EQ(empty.val, c.met ? 0.0 : 1.0);
    }
    // Self and other become the callers' ids; an object's descendants count.
    EXPECT_EQ(CallBuiltinAs(a, nullptr, "position_meeting", {N(12), N(12), N(-1)}).val, 1.0);
    EXPECT_EQ(CallBuiltinAs(nullptr, a, "position_meeting", {N(12), N(12), N(-2)}).val, 1.0);
    EXPECT_EQ(CallBuiltinAs(nullptr, nullptr, "position_meeting", {N(12), N(12), N(-1)}).val, 0.0);
    EXPECT_EQ(Call(nullptr, "position_meeting", {N(45), N(12), N(kQueryA)}).val, 0.0);
    EXPECT_EQ(Call(nullptr, "position_meeting", {N(65), N(12), N(kQueryA)}).val, 1.0);
    EXPECT_EQ(Call(nullptr, "position_meeting", {N(65), N(12), N(kQueryNone + 9)}).Kind(),
              VALUE_BOOL);
    // The tree road tests the point truncated to whole pixels: -0.5 is 0,
    // right of a box that ends at 0, which the scan's exact point meets.
    Make(kQueryB, -16, 100);
    ChooseRoad();
    EXPECT_EQ(Call(nullptr, "position_meeting", {N(-0.5), N(105), N(-3)}).val,
              GetParam() ? 0.0 : 1.0);
    EXPECT_EQ(Call(nullptr, "position_meeting", {N(-1), N(105), N(-3)}).val, 1.0);
}

// Deactivated during the step (still on the active list), reactivated during
// it (still on the inactive list), destroyed and swept: both roads answer by
// the flags, and nothing reads an instance that is gone.
TEST_P(GameQueryBuiltins, QueriesFollowTheFlagsBeforeTheListsDo) {
    CInstance* stays = Make(kQueryA, 0, 0);
    CInstance* back = Make(kQueryA, 100, 0);
    CInstance* leaving = Make(kQueryA, 200, 0);
    CInstance* gone = Make(kQueryB, 300, 0);
    ChooseRoad();
    back->SetDeactivated(true);
    Instance_Queue(Instances.activationQueue, back);
    UpdateActiveLists();
    ASSERT_TRUE(back->i_listinactive);
    const int32_t goneId = gone->i_id;
    Call(gone, "instance_destroy", {});
    RunRooms.current->RemoveDeadInstances();
    ASSERT_EQ(Instance_FindById(goneId), nullptr);

    Call(nullptr, "instance_activate_object", {N(back->i_id)});
    Call(nullptr, "instance_deactivate_object", {N(leaving->i_id)});
    EXPECT_EQ(ResultText(Call(nullptr, "collision_point", {N(105), N(5), N(-3), N(0), N(0)})),
              Id(back));
    EXPECT_EQ(ResultText(Call(nullptr, "collision_point", {N(105), N(5), N(kQueryA), N(0), N(0)})),
              Id(back));
    EXPECT_EQ(ResultText(Call(nullptr, "collision_point", {N(205), N(5), N(-3), N(0), N(0)})),
              "-4");
    EXPECT_EQ(ResultText(Call(nullptr, "collision_rectangle",
                              {N(250), N(0), N(400), N(20), N(-3), N(0), N(0)})),
              "-4");
    EXPECT_EQ(ResultText(Call(nullptr, "instance_nearest", {N(110), N(0), N(kQueryA)})), Id(back));
    EXPECT_EQ(ResultText(Call(nullptr, "instance_number", {N(kQueryA)})), "2");
    EXPECT_EQ(ResultText(Call(nullptr, "instance_number", {N(-3)})), "2");
    EXPECT_EQ(Call(nullptr, "position_meeting", {N(105), N(5), N(kQueryA)}).val, 1.0);
    EXPECT_EQ(Call(nullptr, "position_meeting", {N(305), N(5), N(-3)}).val, 0.0);
    EXPECT_EQ(ResultText(Call(stays, "distance_to_object", {N(kQueryA)})), "85");
    EXPECT_EQ(ResultText(Call(nullptr, "instance_exists", {N(goneId)})), "0");
    // After the list update the lists agree.
    UpdateActiveLists();
    EXPECT_FALSE(back->i_listinactive);
    EXPECT_TRUE(leaving->i_listinactive);
    EXPECT_EQ(ResultText(Call(nullptr, "instance_nearest", {N(210), N(0), N(-3)})), Id(back));
}

// distance_to_object called with a number runs its typed form: the same
// number as the built-in for an object met, one with no instance (1000000),
// all (-3) and a fractional target (truncated); without a self the form
// declines and the built-in's undefined result stands.
TEST_P(GameQueryBuiltins, DistanceToObjectsTypedRoadGivesTheBuiltinsResult) {
    CInstance* a = Make(kQueryA, 0, 0);
    Make(kQueryB, 100, 0);
    ChooseRoad();
    int32_t index = -1;
    ASSERT_TRUE(FindBuiltinFunction("distance_to_object", &index));
    const BuiltinFunctionEntry* entry = GetBuiltinFunctionEntry(index);
    ASSERT_EQ(entry->typedForm.signature, BUILTIN_TYPED_MEASURE);
    for (CInstance* self : {a, static_cast<CInstance*>(nullptr)}) {
        for (const double target : {double{kQueryB}, double{kQueryNone}, -3.0, 1.7}) {
            SCOPED_TRACE(testing::Message() << (self ? "self " : "no self ") << target);
            RValue args[1] = {RValue::Real(target)};
            RValue builtin;
            BuiltinFunctions.current = entry;
            entry->function(builtin, self, nullptr, 1, args);
            const RValue typed = Call(self, "distance_to_object", {N(target)});
            EXPECT_EQ(ResultText(typed), ResultText(builtin));
            EXPECT_EQ(typed.Kind(), builtin.Kind());
        }
    }
    EXPECT_EQ(ResultText(Call(nullptr, "distance_to_object", {N(kQueryB)})), "undefined");
}

INSTANTIATE_TEST_SUITE_P(ListsAndIndex, GameQueryBuiltins, ::testing::Values(false, true));

}  // namespace
