/*
 * Checks how script variables are read and written by variable id, by slot and through a target.
 * Ids from 100000 up are user variables whose slot is the id minus 100000, and smaller ids are
 * built-ins. A target may be an object index, an instance id or a negative code such as -3 for
 * all, and the tests follow each to the instances it reaches. A write that finds no instance can
 * raise an error, while a missed read sets VariableAccess.notFound. The fixture builds a small
 * object tree with three live instances and frees the global registries afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/run/frame_loop.h"
#include "engine/run/run_state.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

namespace {

// Accesses the variable as a whole. An array element is addressed by row * 32000 + column instead.
constexpr uint32_t kWhole = BUILTIN_NO_INDEX;
constexpr int32_t kHp = 100000;  // instance slot 0

// Objects: parent <- child, other, empty (no instances), base <- derived (no
// instances until an instance_change), queued (reached only through the
// activation queue). One live instance each of parent, child and other.
class VariableAccessTest : public RecordErrorsTest {
protected:
    // Names and built-ins are registered first, then objects are added, then the game is loaded,
    // then instances are spawned. Object indices follow the order of the AddObject calls from 0,
    // and the expected error texts depend on them: obj_other is 2 and obj_empty is 3.
    void SetUp() override {
        RecordErrorsTest::SetUp();
        Variable_FreeAll();
        InitVariableNames(2, 2);
        AddVariableName("hp", VARIABLE_SCOPE_INSTANCE, 0);
        AddVariableName("name", VARIABLE_SCOPE_INSTANCE, 1);
        InitBuiltinVariables();
        parent = game.AddObject("obj_parent");
        child = game.AddObject("obj_child", parent);
        otherObj = game.AddObject("obj_other");
        empty = game.AddObject("obj_empty");
        base = game.AddObject("obj_base");
        derived = game.AddObject("obj_derived", base);
        queued = game.AddObject("obj_queued");
        ASSERT_TRUE(game.Load());
        // The spawn order matters: p comes first wherever a read takes the first match, and the
        // ids run on from p's 100001 to c's 100002.
        p = game.Spawn(parent);
        c = game.Spawn(child);
        o = game.Spawn(otherObj);
        x = FindBuiltinVariable("x");
    }
    void TearDown() override {
        FreeBuiltinVariables();
        Variable_FreeAll();
        RecordErrorsTest::TearDown();
    }

    // Anything that is not a real number gives -999, so an unset variable cannot pass for a 0.
    static double Hp(CInstance* i) {
        RValue v;
        GetVariableById(i, kHp, kWhole, &v);
        return v.Kind() == VALUE_REAL ? v.val : -999;
    }
    // Stores a real 0 in all three instances, so each case starts alike and an untouched instance
    // reads 0 afterwards.
    void ResetHp() {
        for (CInstance* i : {p, c, o}) {
            const RValue zero = RValue::Real(0);
            SetVariableById(i, kHp, kWhole, &zero);
        }
    }

    FixtureGame game;
    int parent = 0, child = 0, otherObj = 0, empty = 0, base = 0, derived = 0, queued = 0;
    CInstance* p = nullptr;
    CInstance* c = nullptr;
    CInstance* o = nullptr;
    int32_t x = -1;
};

TEST_F(VariableAccessTest, WritesThroughEachKindOfTarget) {
    struct Case {
        const char* what;
        int32_t target;
        bool result;
        double p, c, o;  // hp afterwards
        std::string error;
    };
    // The parent's index reaches p and c because c's object descends from it. The codes -1, -2,
    // -4, -5 and -7 fail without an error, while an object index or instance id that matches
    // nothing raises one. The text adds a name for the indices 3 and 50 but none for 999999.
    const std::vector<Case> cases = {
        {"all", -3, true, 5, 5, 5, ""},
        {"object with descendants", parent, true, 5, 5, 0, ""},
        {"leaf object", child, true, 0, 5, 0, ""},
        {"instance id", o->i_id, true, 0, 0, 5, ""},
        {"self", -1, false, 0, 0, 0, ""},
        {"other", -2, false, 0, 0, 0, ""},
        {"noone", -4, false, 0, 0, 0, ""},
        {"global", -5, false, 0, 0, 0, ""},
        {"local", -7, false, 0, 0, 0, ""},
        {"object without instances", empty, false, 0, 0, 0,
         "Unable to find any instance for object index '3' name 'obj_empty'"},
        {"index without definition", 50, false, 0, 0, 0,
         "Unable to find any instance for object index '50' name '(null)'"},
        {"unknown instance id", 999999, false, 0, 0, 0,
         "Unable to find any instance for object index '999999'"},
    };
    const RValue five = RValue::Real(5);
    for (const Case& k : cases) {
        ResetHp();
        // Errors pile up across cases, so they are cleared to compare one case's text alone.
        RuntimeError_ClearRecorded();
        EXPECT_EQ(SetVariableOfTarget(k.target, kHp, kWhole, &five), k.result) << k.what;
        EXPECT_EQ(Hp(p), k.p) << k.what;
        EXPECT_EQ(Hp(c), k.c) << k.what;
        EXPECT_EQ(Hp(o), k.o) << k.what;
        EXPECT_EQ(Errors(), k.error) << k.what;
    }
}

TEST_F(VariableAccessTest, ReadsTakeTheFirstMatchAndFlagMisses) {
    const RValue seven = RValue::Real(7);
    // Only c holds 7. The parent's index matches both p and c, and reading 0 through it shows that
    // the search stopped at p.
    SetVariableById(c, kHp, kWhole, &seven);
    struct Case {
        int32_t target;
        bool found;
        double value;
    } cases[] = {
        {child, true, 7},  {c->i_id, true, 7}, {parent, true, 0},  // p comes first
        {empty, false, 0}, {50, false, 0},     {999999, false, 0}, {-1, false, 0},
    };
    for (const Case& k : cases) {
        RValue out = RValue::Real(-1);
        VariableAccess.notFound = !k.found;  // must be overwritten
        EXPECT_EQ(GetVariableOfTarget(k.target, kHp, kWhole, &out), k.found) << k.target;
        EXPECT_EQ(VariableAccess.notFound, !k.found) << k.target;
        if (k.found) {
            EXPECT_EQ(out.val, k.value) << k.target;
        }
    }
    RValue out;
    EXPECT_TRUE(GetVariableOfTarget(-3, x, kWhole, &out));
    // The missed reads above set notFound but recorded no error, unlike missed writes.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VariableAccessTest, ReadOnlyBuiltinsRefuseWritesSilently) {
    const int32_t id = FindBuiltinVariable("id");
    const RValue value = RValue::Real(5);
    // The refusal is the same by instance, by -3 and by instance id: the result is false, the id
    // keeps its value and no error is raised.
    EXPECT_FALSE(SetVariableById(p, id, kWhole, &value));
    EXPECT_FALSE(SetVariableOfTarget(-3, id, kWhole, &value));
    EXPECT_FALSE(SetVariableOfTarget(p->i_id, id, kWhole, &value));
    EXPECT_EQ(p->i_id, 100001);
    EXPECT_TRUE(Errors().empty());
    // A writable built-in gives its setter's result.
    EXPECT_TRUE(SetVariableOfTarget(parent, x, kWhole, &value));
    EXPECT_EQ(p->i_x, 5.0f);
    EXPECT_EQ(c->i_x, 5.0f);
    EXPECT_EQ(o->i_x, 0.0f);
}

TEST_F(VariableAccessTest, DeactivatedAndDestroyedInstances) {
    const RValue nine = RValue::Real(9);
    o->i_deactivated = true;
    // Through its object a deactivated instance is not found...
    EXPECT_FALSE(SetVariableOfTarget(otherObj, kHp, kWhole, &nine));
    EXPECT_EQ(Errors(), "Unable to find any instance for object index '2' name 'obj_other'");
    RValue out;
    EXPECT_FALSE(GetVariableOfTarget(otherObj, kHp, kWhole, &out));
    EXPECT_TRUE(VariableAccess.notFound);
    // ...through its id it is read and written.
    EXPECT_TRUE(SetVariableOfTarget(o->i_id, kHp, kWhole, &nine));
    EXPECT_TRUE(GetVariableOfTarget(o->i_id, kHp, kWhole, &out));
    EXPECT_EQ(out.val, 9.0);

    RuntimeError_ClearRecorded();
    // A marked instance is out of reach even through its id, where a deactivated one is still
    // found.
    c->i_marked = true;
    EXPECT_FALSE(SetVariableOfTarget(c->i_id, kHp, kWhole, &nine));
    EXPECT_EQ(Errors(), "Unable to find any instance for object index '100002'");
    EXPECT_FALSE(GetVariableOfTarget(c->i_id, kHp, kWhole, &out));
    EXPECT_TRUE(VariableAccess.notFound);
    EXPECT_STREQ(GetTargetObjectName(c->i_id), "<unknown_object>");
}

TEST_F(VariableAccessTest, QueuedInstancesAreMatchedByAncestryOrExactly) {
    // p's object is now derived, which descends from base, so base reaches p even though no
    // instance is on its own list.
    p->ChangeObject(derived);  // still on obj_parent's lists until applied
    CInstance late(0, 0, 100050, queued, false);
    // late is in no room list; the activation queue is the one place where a lookup can find it.
    RunQueues.activation.AppendOnce(&late);
    const RValue four = RValue::Real(4);
    RValue out;

    // Variables by id: ancestry on both queues.
    EXPECT_TRUE(SetVariableOfTarget(base, kHp, kWhole, &four));
    EXPECT_EQ(Hp(p), 4.0);
    EXPECT_TRUE(GetVariableOfTarget(base, kHp, kWhole, &out));
    EXPECT_TRUE(SetVariableOfTarget(queued, kHp, kWhole, &four));
    EXPECT_EQ(Hp(&late), 4.0);

    // Slots: the exact object only, and never the activation queue on writes.
    const RValue one = RValue::Real(1);
    // p's new object is derived and a slot lookup compares exactly, so base misses where the
    // lookup by id above matched.
    EXPECT_FALSE(GetSlotOfObject(base, 0, kWhole, &out));
    EXPECT_TRUE(GetSlotOfObject(derived, 0, kWhole, &out));
    // The answer true does not mean that anything was written: p still holds 4 afterwards.
    EXPECT_TRUE(SetSlotOfTarget(base, 0, kWhole, &one));
    EXPECT_EQ(Hp(p), 4.0);
    EXPECT_TRUE(SetSlotOfTarget(derived, 0, kWhole, &one));
    EXPECT_EQ(Hp(p), 1.0);
    // Also answers true without effect, since slot writes skip the activation queue and late keeps
    // its 4.
    EXPECT_TRUE(SetSlotOfTarget(queued, 0, kWhole, &one));
    EXPECT_EQ(Hp(&late), 4.0);
    EXPECT_TRUE(GetSlotOfTarget(queued, 0, kWhole, &out));  // reads do see it
    EXPECT_TRUE(Errors().empty());
    // A slot read answers true whatever the element read gave (element 5 of
    // a one-element array), and a slot write to an instance id that no
    // instance has answers true as well.
    EXPECT_TRUE(SetSlotOfTarget(p->i_id, 0, 0, &one));
    EXPECT_TRUE(GetSlotOfTarget(p->i_id, 0, 5, &out));
    EXPECT_TRUE(SetSlotOfTarget(100999, 0, kWhole, &one));
    // The queue holds a pointer to the local late, so it is emptied before late goes out of scope.
    RunQueues.activation.Clear();
}

TEST_F(VariableAccessTest, ByObjectEdges) {
    // A never-written user variable reads unset; an object without slots
    // reads false and leaves out alone, and ignores writes.
    RValue out = RValue::Real(3);
    // Id 100001 is "name", which no test code has written on p.
    GetVariableById(p, 100001, kWhole, &out);
    EXPECT_EQ(out.Kind(), VALUE_UNSET);

    ZKObjectBase* bare = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    out = RValue::Real(3);
    EXPECT_FALSE(GetVariableById(bare, kHp, kWhole, &out));
    EXPECT_EQ(out.val, 3.0);
    const RValue v = RValue::Real(1);
    // The write reports success although nothing is stored; the map pointer staying null shows
    // that no slots were created for it.
    EXPECT_TRUE(SetVariableById(bare, kHp, kWhole, &v));
    EXPECT_EQ(bare->m_VarMap, nullptr);
    // Instance built-ins do not apply to plain objects.
    EXPECT_FALSE(GetVariableById(bare, x, kWhole, &out));
    // x belongs to instances, so on a plain object both the read and the write answer false.
    EXPECT_FALSE(SetVariableById(bare, x, kWhole, &v));
    // Global built-ins do, as through the global object.
    const int32_t score = FindBuiltinVariable("score");
    // A failed name lookup gives -1, which must not be used as an id below.
    ASSERT_GE(score, 0);
    const RValue five = RValue::Real(5);
    EXPECT_TRUE(SetVariableById(bare, score, kWhole, &five));
    out = RValue::Real(0);
    EXPECT_TRUE(GetVariableById(bare, score, kWhole, &out));
    EXPECT_EQ(out.val, 5.0);
    ZKObjectBase::Release(bare);

    // Elements of a user array.
    const RValue a = RValue::Real(11);
    EXPECT_TRUE(SetVariableById(p, kHp, 32000 + 2, &a));  // row 1, column 2
    EXPECT_TRUE(GetVariableById(p, kHp, 32000 + 2, &out));
    EXPECT_EQ(out.val, 11.0);
}

TEST_F(VariableAccessTest, TargetObjectNames) {
    // -3 takes the name of the first instance, p. Index 50 counts as an object index without a
    // definition and gives "<undefined>", while 999999 and -1 give "<unknown_object>".
    struct Case {
        int32_t target;
        const char* name;
    } cases[] = {{-3, "obj_parent"},     {child, "obj_child"},         {50, "<undefined>"},
                 {c->i_id, "obj_child"}, {999999, "<unknown_object>"}, {-1, "<unknown_object>"}};
    for (const Case& k : cases) EXPECT_STREQ(GetTargetObjectName(k.target), k.name) << k.target;
    // With the room emptied even -3 matches nothing. The flag is cleared next, so finding it set
    // proves that the name lookup set it.
    game.room.UnlinkAll();
    VariableAccess.notFound = false;
    EXPECT_STREQ(GetTargetObjectName(-3), "<unknown_object>");
    EXPECT_TRUE(VariableAccess.notFound);
    const RValue v = RValue::Real(1);
    // A write to -3 with no instance left is an error, although -3 is a target code and not an
    // object index.
    EXPECT_FALSE(SetVariableOfTarget(-3, kHp, kWhole, &v));
    EXPECT_EQ(Errors(), "Unable to find any instance for object index '-3'");
}

// The test compares this function's address and never calls it, so the 42 is not checked.
void vt_test_global_fn(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(42);
}

TEST_F(VariableAccessTest, GlobalVariables) {
    // The format flag and the function table are global and the fixture does not restore them, so
    // the test undoes both at its end.
    Header_SetBytecodeFormat(true);
    AddVariableName("counter", VARIABLE_SCOPE_GLOBAL, 0);
    AddVariableName("vt_test_global_fn", VARIABLE_SCOPE_GLOBAL, 1);
    AddBuiltinFunction("vt_test_global_fn", vt_test_global_fn, 0, false);
    // Two slots, for the ids 100000 and 100001 registered above.
    g_pGlobal = ZKObjectBase::Alloc(2, VALUE_UNSET, false);

    // A fresh slot takes flags 7; a written one keeps its flags.
    RValue flagged = RValue::Real(1);
    // The source value carries flags 1, so neither the 7 nor the 3 seen below can have been copied
    // from it.
    flagged.flags = 1;
    SetGlobalVariable(100000, kWhole, &flagged);
    EXPECT_EQ(g_pGlobal->LocateSlot(0)->flags, 7u);
    g_pGlobal->LocateSlot(0)->flags = 3;
    SetGlobalVariable(100000, kWhole, &flagged);
    EXPECT_EQ(g_pGlobal->LocateSlot(0)->flags, 3u);
    RValue out;
    EXPECT_TRUE(GetGlobalVariable(100000, kWhole, &out));
    EXPECT_EQ(out.val, 1.0);

    // A never-written global named like a built-in reads as a reference to it.
    EXPECT_TRUE(GetGlobalVariable(100001, kWhole, &out));
    ASSERT_EQ(out.Kind(), VALUE_OBJECT);
    EXPECT_EQ(static_cast<CScriptRef*>(out.pObj)->m_Builtin, &vt_test_global_fn);
    // The read handed over a reference to the function object. It is released here, and out is
    // then cleared so that it does not keep the old pointer.
    ZKObjectBase::Release(out.pObj);
    out.SetCleared();

    ZKObjectBase::Release(g_pGlobal);
    // The object is gone at this point, so the global pointer must not keep its address.
    g_pGlobal = nullptr;
    FreeBuiltinFunctions();
    Header_SetBytecodeFormat(false);
}

}  // namespace
