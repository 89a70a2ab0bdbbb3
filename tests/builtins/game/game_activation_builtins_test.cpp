// The Game family's activation built-ins called through the table: which
// instances each switches, the caller spared by notme, the region's edge
// rule, the position rule of instances without a sprite, the keep and force
// lists, and the queue that the list update empties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/room/room.h"
#include "engine/run/main_tick.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "tests/common/builtin_call.h"
#include "tests/common/game_builtins_fixture.h"

namespace {

// These values must follow the order of the AddObject calls in SetUp, because the tests pass them
// to the built-ins as object indices.
enum : int {
    kActA = 0,
    kActB = 1,
    kActChild = 2,  // a child of obj_a
};

// The tests write instance states as strings of "0" and "1". SetStates brings the instances and
// their lists into a known state, Call runs one built-in, and States reads the flags back for
// comparison.
class GameActivationBuiltins : public GameBuiltinsTest {
protected:
    // Objects are added before LoadGame, and obj_a before obj_child, which names it as its parent.
    void SetUp() override {
        GameBuiltinsTest::SetUp();
        game.AddObject("obj_a");
        game.AddObject("obj_b");
        game.AddObject("obj_child", kActA);
        LoadGame();
    }

    // A 16 x 16 box with its top left at (x, y); spriteless: a point.
    CInstance* Make(int object, float x, float y, bool withSprite = true) {
        CInstance* i = withSprite ? GameBuiltinsTest::Make(object, x, y) : game.Spawn(object, x, y);
        // The place in this list fixes which character of a state string belongs to the instance,
        // so the order of the Make calls in a test matters.
        all.push_back(i);
        return i;
    }
    // "1" for each deactivated instance, "0" for each active one, in making
    // order.
    std::string States() const {
        std::string s;
        for (const CInstance* i : all) s += i->i_deactivated ? "1" : "0";
        return s;
    }
    // The string needs at least one character for each instance made. Setting the flag alone would
    // leave the room's lists as the previous case left them, so each instance is queued, changed
    // or not, and the update then files it and empties the queue. The built-in under test
    // therefore starts with lists that match the flags.
    void SetStates(const std::string& states) {
        for (size_t k = 0; k < all.size(); ++k) {
            all[k]->SetDeactivated(states[k] == '1');
            Instance_Queue(Instances.activationQueue, all[k]);
        }
        UpdateActiveLists();
    }
    static void Call(CInstance* self, const char* name, std::vector<RValue> args) {
        // Each built-in called through here must answer undefined, so the tests see its effect
        // only through the flags and the queue.
        const RValue r = CallBuiltinAs(self, nullptr, name, std::move(args));
        EXPECT_EQ(r.Kind(), VALUE_UNDEFINED) << name;
    }

    std::vector<CInstance*> all;
};

// The characters stand for a, b, child and b2 in that order. Deactivating obj_a from "0000" gives
// "1010": a itself and, through the parent, child.
TEST_F(GameActivationBuiltins, EachBuiltinSwitchesItsInstances) {
    CInstance* a = Make(kActA, 0, 0);
    CInstance* b = Make(kActB, 100, 0);
    CInstance* child = Make(kActChild, 200, 0);
    CInstance* b2 = Make(kActB, 300, 0);
    struct Case {
        const char* what;
        const char* before;
        // The instance the call runs as, or null for a call without one. Only the cases with notme
        // or the target -1 depend on it.
        CInstance* self;
        const char* name;
        std::vector<RValue> args;
        const char* after;
    };
    const Case cases[] = {
        {"deactivate all", "0000", nullptr, "instance_deactivate_all", {N(0)}, "1111"},
        {"deactivate all but the caller", "0000", b, "instance_deactivate_all", {N(1)}, "1011"},
        {"deactivate an object and its child",
         "0000",
         nullptr,
         "instance_deactivate_object",
         {N(kActA)},
         "1010"},
        {"deactivate an id", "0000", nullptr, "instance_deactivate_object", {N(b2->i_id)}, "0001"},
        {"deactivate self", "0000", b, "instance_deactivate_object", {N(-1)}, "0100"},
        {"activate all", "1101", nullptr, "instance_activate_all", {}, "0000"},
        {"activate an object and its child",
         "1111",
         nullptr,
         "instance_activate_object",
         {N(kActA)},
         "0101"},
        {"activate an id", "1111", nullptr, "instance_activate_object", {N(child->i_id)}, "1101"},
        {"activate every instance", "1011", nullptr, "instance_activate_object", {N(-3)}, "0000"},
        {"activate self", "1111", a, "instance_activate_object", {N(-1)}, "0111"},
        {"an object without instances",
         "1111",
         nullptr,
         "instance_activate_object",
         {N(77)},
         "1111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetStates(c.before);
        Call(c.self, c.name, c.args);
        EXPECT_EQ(States(), c.after);
        // Every instance changed is queued for the list update, which files
        // it by its flag.
        for (size_t k = 0; k < all.size(); ++k) {
            // Only changed instances are checked, since being queued does not prove a change: the
            // end of this test shows an active self queued as well.
            if (c.before[k] != c.after[k]) {
                EXPECT_TRUE(Instances.activationQueue->Contains(all[k])) << k;
            }
        }
        // The built-in changes flags and leaves the lists alone. This update moves the instances
        // and must leave the queue empty, or entries from one case would satisfy the check of the
        // next.
        UpdateActiveLists();
        EXPECT_EQ(Instances.activationQueue->Count(), 0);
        for (const CInstance* i : all) EXPECT_EQ(i->i_listinactive, i->i_deactivated);
    }
    // Self is queued even when it is active already; an active instance named
    // by its id is not.
    SetStates("0000");
    Call(a, "instance_activate_object", {N(-1)});
    Call(nullptr, "instance_activate_object", {N(b->i_id)});
    EXPECT_TRUE(Instances.activationQueue->Contains(a));
    EXPECT_FALSE(Instances.activationQueue->Contains(b));
    EXPECT_EQ(States(), "0000");
}

// The caller's box spans 50 to 65, between the other two, and is the third character. A region's
// far edge is left plus width and top plus height, and it counts as part of the region.
TEST_F(GameActivationBuiltins, ARegionTakesWhatMeetsItEvenAtTheEdge) {
    Make(kActA, 0, 0);      // box 0 ... 15
    Make(kActA, 100, 100);  // box 100 ... 115
    CInstance* caller = Make(kActB, 50, 50);
    struct Case {
        const char* what;
        double left, top, width, height;
        bool inside;
        const char* after;
    };
    // A region at 15 meets the first box, whose last pixel is 15, while one at 16 misses it. In
    // the last case the region spans 15 to 100 and touches the far box at its first pixel, so
    // nothing lies outside and nothing is switched.
    const Case cases[] = {
        {"touching the first box's corner", 15, 15, 20, 20, true, "100"},
        {"one pixel past it", 16, 16, 20, 20, true, "000"},
        {"around the caller", 40, 40, 20, 20, true, "001"},
        {"outside a region round the far box", 99, 99, 2, 2, false, "101"},
        {"outside a region touching all", 15, 15, 85, 85, false, "000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetStates("000");
        Call(caller, "instance_deactivate_region",
             {N(c.left), N(c.top), N(c.width), N(c.height), N(c.inside), N(0)});
        EXPECT_EQ(States(), c.after);
        // With notme the caller stays active.
        SetStates("000");
        Call(caller, "instance_deactivate_region",
             {N(c.left), N(c.top), N(c.width), N(c.height), N(c.inside), N(1)});
        std::string spared = c.after;
        // Character 2 is the caller. Where the region did not select it, this changes nothing:
        // "100" stays "100", while "101" becomes "100".
        spared[2] = '0';
        EXPECT_EQ(States(), spared);
        // Activation by the same region switches the same ones back.
        SetStates("111");
        Call(caller, "instance_activate_region",
             {N(c.left), N(c.top), N(c.width), N(c.height), N(c.inside)});
        std::string back = c.after;
        // Starting from "111", the instances the region selects become active and the rest stay
        // off, so the expected string is the inverse: "100" turns into "011".
        for (char& ch : back) ch = ch == '1' ? '0' : '1';
        EXPECT_EQ(States(), back);
    }
}

// The region spans 10 to 40 both ways. The instance at 40.4 counts as outside because its position
// is compared untruncated; cut to 40 it would have been on the edge and inside. The two calls
// select complementary sets, hence "0110" and then "1001".
TEST_F(GameActivationBuiltins, ActivationTestsAnInstanceWithoutSpriteByItsPosition) {
    Make(kActA, 500, 500, false);
    Make(kActA, 20, 20, false);
    Make(kActA, 10, 10, false);  // on the region's corner: inside
    // Right of the region, although its point box (truncated) lies on the edge.
    Make(kActA, 40.4f, 20, false);
    SetStates("1111");
    Call(nullptr, "instance_activate_region", {N(10), N(10), N(30), N(30), N(0)});
    EXPECT_EQ(States(), "0110");
    SetStates("1111");
    Call(nullptr, "instance_activate_region", {N(10), N(10), N(30), N(30), N(1)});
    EXPECT_EQ(States(), "1001");
}

// The region spans -10 to 30, so a and the first obj_b instance are inside while child and b2 are
// outside. An instance on the force list is deactivated wherever it is; one that is only on the
// keep list stays active even inside.
TEST_F(GameActivationBuiltins, ForceOutranksKeepAndBothNameObjectsIdsAndAncestors) {
    CInstance* a = Make(kActA, 0, 0);
    Make(kActB, 0, 0);
    Make(kActChild, 500, 500);
    CInstance* b2 = Make(kActB, 500, 500);
    // Builds a script array of reals from plain numbers, so object indices and instance ids reach
    // the built-in as the same kind of value.
    const auto array = [](std::vector<double> values) {
        RValue v;
        v.kind = VALUE_ARRAY;
        v.pArray = CreateArray(&v);
        for (size_t k = 0; k < values.size(); ++k) {
            const RValue element = RValue::Real(values[k]);
            SetArrayElement(&v, &element, static_cast<int32_t>(k));
        }
        return v;
    };
    // A number or a string in place of an array counts as no list. When obj_a is in both lists, a
    // and child go off while the kept obj_b instance stays, giving "1010". The 0.5 names nothing:
    // had it been cut to 0 it would have meant obj_a and kept a active.
    struct Case {
        const char* what;
        RValue keep, force;
        const char* after;
    };
    // The region holds the first two instances.
    const Case cases[] = {
        {"no lists", N(0), S("none"), "1100"},
        {"keep obj_b", array({kActB}), N(0), "1000"},
        {"keep obj_a keeps its child's too", array({kActA}), N(0), "0100"},
        {"force obj_a, also outside", N(0), array({kActA}), "1110"},
        {"force an id", N(0), array({static_cast<double>(b2->i_id)}), "1101"},
        {"an object in both is forced", array({kActB, kActA}), array({kActA}), "1010"},
        {"keep an id", array({static_cast<double>(a->i_id)}), N(0), "0100"},
        {"values naming nothing", array({-7, 99, 0.5}), array({1e12}), "1100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetStates("0000");
        Call(nullptr, "instance_deactivate_region_special",
             {N(-10), N(-10), N(40), N(40), N(1), N(0), c.keep, c.force});
        EXPECT_EQ(States(), c.after);
    }
}

// No list update runs between the opposite calls, so a is still filed as inactive when it is
// deactivated again. The second call must find it there by its flag, both by id and through
// instance_deactivate_all.
TEST_F(GameActivationBuiltins, ReactivatedAndDeactivatedAgainInOnePhaseEndsDeactivated) {
    CInstance* a = Make(kActA, 0, 0);
    SetStates("1");
    Call(nullptr, "instance_activate_object", {N(kActA)});
    Call(nullptr, "instance_deactivate_object", {N(a->i_id)});
    EXPECT_TRUE(a->i_deactivated);
    Call(nullptr, "instance_activate_all", {});
    Call(nullptr, "instance_deactivate_all", {N(0)});
    UpdateActiveLists();
    EXPECT_TRUE(a->i_deactivated);
    EXPECT_TRUE(a->i_listinactive);
    // A destroyed instance is never switched back on.
    a->i_marked = true;
    Call(a, "instance_activate_all", {});
    Call(a, "instance_activate_object", {N(-1)});
    Call(nullptr, "instance_activate_region", {N(-10), N(-10), N(40), N(40), N(1)});
    EXPECT_TRUE(a->i_deactivated);
}

}  // namespace
