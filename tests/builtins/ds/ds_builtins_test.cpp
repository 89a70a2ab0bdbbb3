// The DS family through the built-in registry: its registration, the handle
// check of every built-in, the grid accessors, the map built-ins and the
// secure map files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/builtins/ds/ds_builtins.h"
#include "engine/builtins/ds/ds_map_secure.h"
#include "engine/runtime/bounds_checking.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/random.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/error_report.h"
#include "engine/support/base64.h"
#include "engine/support/buffer.h"
#include "engine/support/device_id.h"
#include "engine/support/digest.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_json.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/save_area.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"
#include "tests/common/file_areas.h"

namespace {

// Names and argument counts of the family, in registration order.
const char* const kDsFamily =
    "ds_set_precision 1,ds_exists 2,ds_stack_create 0,ds_stack_destroy 1,ds_stack_clear 1,"
    "ds_stack_copy 2,ds_stack_size 1,ds_stack_empty 1,ds_stack_push -1,ds_stack_pop 1,"
    "ds_stack_top 1,ds_stack_write 1,ds_stack_read 2,ds_queue_create 0,ds_queue_destroy 1,"
    "ds_queue_clear 1,ds_queue_copy 2,ds_queue_size 1,ds_queue_empty 1,ds_queue_enqueue -1,"
    "ds_queue_dequeue 1,ds_queue_head 1,ds_queue_tail 1,ds_queue_write 1,ds_queue_read 2,"
    "ds_list_create 0,ds_list_destroy 1,ds_list_clear 1,ds_list_copy 2,ds_list_size 1,"
    "ds_list_empty 1,ds_list_add -1,ds_list_insert 3,ds_list_replace 3,ds_list_delete 2,"
    "ds_list_find_index 2,ds_list_find_value 2,ds_list_mark_as_list 2,ds_list_mark_as_map 2,"
    "ds_list_sort 2,ds_list_shuffle 1,ds_list_write 1,ds_list_read 2,ds_list_set 3,"
    "ds_list_set_post 3,ds_list_set_pre 3,ds_map_create 0,ds_map_destroy 1,ds_map_clear 1,"
    "ds_map_copy 2,ds_map_size 1,ds_map_empty 1,ds_map_add 3,ds_map_set 3,ds_map_set_pre 3,"
    "ds_map_set_post 3,ds_map_add_list 3,ds_map_add_map 3,ds_map_replace 3,"
    "ds_map_replace_list 3,ds_map_replace_map 3,ds_map_delete 2,ds_map_exists 2,"
    "ds_map_find_value 2,ds_map_find_previous 2,ds_map_find_next 2,ds_map_find_first 1,"
    "ds_map_find_last 1,ds_map_write 1,ds_map_read 2,ds_map_secure_save 2,"
    "ds_map_secure_load 1,ds_map_secure_load_buffer 1,ds_map_secure_save_buffer 2,"
    "ds_priority_create 0,ds_priority_destroy 1,ds_priority_clear 1,ds_priority_copy 2,"
    "ds_priority_size 1,ds_priority_empty 1,ds_priority_add 3,ds_priority_change_priority 3,"
    "ds_priority_find_priority 2,ds_priority_delete_value 2,ds_priority_delete_min 1,"
    "ds_priority_find_min 1,ds_priority_delete_max 1,ds_priority_find_max 1,"
    "ds_priority_write 1,ds_priority_read 2,ds_grid_create 2,ds_grid_destroy 1,ds_grid_copy 2,"
    "ds_grid_resize 3,ds_grid_width 1,ds_grid_height 1,ds_grid_clear 2,ds_grid_set 4,"
    "ds_grid_set_pre 4,ds_grid_set_post 4,ds_grid_add 4,ds_grid_multiply 4,"
    "ds_grid_set_region 6,ds_grid_add_region 6,ds_grid_multiply_region 6,ds_grid_set_disk 5,"
    "ds_grid_add_disk 5,ds_grid_multiply_disk 5,ds_grid_set_grid_region 8,"
    "ds_grid_add_grid_region 8,ds_grid_multiply_grid_region 8,ds_grid_get 3,ds_grid_get_sum 5,"
    "ds_grid_get_max 5,ds_grid_get_min 5,ds_grid_get_mean 5,ds_grid_get_disk_sum 4,"
    "ds_grid_get_disk_max 4,ds_grid_get_disk_min 4,ds_grid_get_disk_mean 4,"
    "ds_grid_value_exists 6,ds_grid_value_x 6,ds_grid_value_y 6,ds_grid_value_disk_exists 5,"
    "ds_grid_value_disk_x 5,ds_grid_value_disk_y 5,ds_grid_shuffle 1,ds_grid_write 1,"
    "ds_grid_read 2,ds_grid_sort 3,";

class DsBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        RegisterDataStructureFunctions();
    }
    void TearDown() override {
        DS_FreeAll();
        FreeBuiltinFunctions();
        DeviceId_Set(nullptr);
        RecordErrorsTest::TearDown();
    }

    static RValue Call(const char* name, std::vector<RValue> args) {
        return CallBuiltin(name, std::move(args));
    }
    static RValue N(double d) { return RValue::Real(d); }
    static RValue S(const char* t) { return RValue::Text(t); }
    static int32_t Handle(const char* create, std::vector<RValue> args = {}) {
        return static_cast<int32_t>(Call(create, std::move(args)).val);
    }
};

TEST_F(DsBuiltins, TheFamilyIsRegisteredInOrder) {
    std::string registered;
    for (int32_t i = 0; i < BuiltinFunctionCount(); ++i) {
        const BuiltinFunctionEntry* e = GetBuiltinFunctionEntry(i);
        registered += std::string(e->name) + " " + std::to_string(e->argumentCount) + ",";
        EXPECT_TRUE(e->flag) << e->name;
    }
    EXPECT_EQ(BuiltinFunctionCount(), 130);
    EXPECT_EQ(registered, kDsFamily);
}

// Every built-in that takes a handle refuses one never made and one
// destroyed with the missing-structure error, and touches nothing.
TEST_F(DsBuiltins, EveryHandleIsCheckedOnEveryCall) {
    const std::vector<std::string> noHandle = {
        "ds_set_precision",          "ds_exists",
        "ds_map_secure_save",        "ds_map_secure_load",
        "ds_map_secure_load_buffer", "ds_map_secure_save_buffer"};
    struct Kind {
        const char* prefix;
        const char* create;
        std::vector<RValue> createArgs;
    } kinds[] = {
        {"ds_stack_", "ds_stack_create", {}},       {"ds_queue_", "ds_queue_create", {}},
        {"ds_list_", "ds_list_create", {}},         {"ds_map_", "ds_map_create", {}},
        {"ds_priority_", "ds_priority_create", {}}, {"ds_grid_", "ds_grid_create", {N(2), N(2)}}};
    int checked = 0;
    for (int32_t i = 0; i < BuiltinFunctionCount(); ++i) {
        const BuiltinFunctionEntry* e = GetBuiltinFunctionEntry(i);
        const std::string name = e->name;
        if (name.find("_create") != std::string::npos) continue;
        bool skip = false;
        for (const std::string& n : noHandle) skip = skip || n == name;
        if (skip) continue;
        const Kind* kind = nullptr;
        for (const Kind& k : kinds)
            if (name.rfind(k.prefix, 0) == 0) kind = &k;
        ASSERT_NE(kind, nullptr) << name;
        const int argc = e->argumentCount < 0 ? 2 : e->argumentCount;
        // Never made: handle 7 (nothing exists yet); then a destroyed one.
        std::vector<RValue> args(static_cast<size_t>(argc), N(0));
        args[0] = N(7);
        RValue result = Call(name.c_str(), args);
        EXPECT_TRUE(Raised("Data structure with index does not exist.")) << name;
        const int32_t h = Handle(kind->create, kind->createArgs);
        const std::string destroy = std::string(kind->prefix) + "destroy";
        Call(destroy.c_str(), {N(h)});
        args[0] = N(h);
        result = Call(name.c_str(), args);
        const bool silent = name == "ds_list_destroy" || name == "ds_map_destroy";
        EXPECT_EQ(Raised("Data structure with index does not exist."), !silent) << name;
        ++checked;
    }
    EXPECT_EQ(checked, 130 - 6 - 6);
    // A second handle argument is checked too, after the first.
    const int32_t list = Handle("ds_list_create");
    Call("ds_list_copy", {N(list), N(99)});
    EXPECT_TRUE(Raised("Data structure with index does not exist."));
    // Destroying a map beyond the table is an error; one already gone is not.
    Call("ds_map_destroy", {N(-1)});
    EXPECT_TRUE(Raised("does not exist"));
}

TEST_F(DsBuiltins, PushAndAddNeedAValueQueueEnqueueDoesNot) {
    const int32_t s = Handle("ds_stack_create");
    Call("ds_stack_push", {N(s)});
    EXPECT_TRUE(Raised("does not exist"));
    Call("ds_stack_push", {N(s), N(1), N(2), N(3)});
    EXPECT_EQ(Call("ds_stack_pop", {N(s)}).val, 3);
    EXPECT_EQ(Call("ds_stack_top", {N(s)}).val, 2);
    const int32_t q = Handle("ds_queue_create");
    Call("ds_queue_enqueue", {N(q)});
    EXPECT_FALSE(Raised(""));
    const int32_t l = Handle("ds_list_create");
    Call("ds_list_add", {N(l)});
    EXPECT_TRUE(Raised("does not exist"));
}

TEST_F(DsBuiltins, GridAccessorsCheckUntilReleaseMode) {
    const int32_t g = Handle("ds_grid_create", {N(3), N(2)});
    std::string log = Logged([&] { Call("ds_grid_set", {N(g), N(3), N(0), S("x")}); });
    EXPECT_EQ(log, "Grid 0, index out of bounds writing [3,0] - size is [3,2]\n");
    RValue got;
    log = Logged([&] { got = Call("ds_grid_get", {N(g), N(0), N(-1)}); });
    EXPECT_EQ(log, "Grid 0, index out of bounds reading [0,-1] - size is [3,2]\n");
    EXPECT_EQ(got.kind, VALUE_UNDEFINED);

    DS_BindGridAccessors(false);
    log = Logged([&] {
        Call("ds_grid_set", {N(g), N(3), N(0), S("x")});
        got = Call("ds_grid_get", {N(g), N(5), N(5)});
        Call("ds_grid_set", {N(g + 4), N(0), N(0), S("x")});  // no such grid: refused too
    });
    EXPECT_EQ(log, "");
    EXPECT_FALSE(Raised(""));
    EXPECT_EQ(Call("ds_grid_get", {N(g), N(0), N(1)}).kind, VALUE_REAL);  // (3, 0) wrote nothing
    EXPECT_EQ(got.kind, VALUE_UNDEFINED);
    Call("ds_grid_set", {N(g), N(1), N(1), S("y")});
    EXPECT_STREQ(Call("ds_grid_get", {N(g), N(1), N(1)}).pString->Text(), "y");
    log = Logged([&] { Call("ds_grid_set_pre", {N(g), N(9), N(0), N(1)}); });
    EXPECT_NE(log.find("writing [9,0]"), std::string::npos);
    EXPECT_EQ(Call("ds_grid_set_post", {N(g), N(1), N(1), N(4)}).pString->Text(), std::string("y"));
    EXPECT_EQ(Call("ds_grid_set_pre", {N(g), N(1), N(1), N(5)}).val, 5);
    DS_BindGridAccessors(true);

    // Mixed maximum: strings order after numbers, one warning.
    Call("ds_grid_set", {N(g), N(0), N(0), N(1)});
    Call("ds_grid_set", {N(g), N(1), N(0), S("z")});
    Call("ds_grid_set", {N(g), N(2), N(0), N(3)});
    log = Logged([&] { got = Call("ds_grid_get_max", {N(g), N(0), N(0), N(2), N(0)}); });
    EXPECT_STREQ(got.pString->Text(), "z");
    EXPECT_EQ(
        log, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
    EXPECT_EQ(Call("ds_grid_value_x", {N(g), N(0), N(0), N(2), N(1), N(3)}).val, 2);
    EXPECT_EQ(Call("ds_grid_value_y", {N(g), N(0), N(0), N(2), N(1), N(42)}).val, -1);
    EXPECT_EQ(Call("ds_grid_width", {N(g + 9)}).val, 0);
    EXPECT_TRUE(Raised("does not exist"));
}

// ds_exists answers 0 or 1 without a message; a grid sorts its rows by one
// column, descending for a direction of 0.5 or less; an empty priority queue
// finds nothing and deletes a 0; a list hands back its marked elements
// without their marks.
TEST_F(DsBuiltins, ExistsGridSortEmptyPrioritiesAndListMarks) {
    const int32_t nested = Handle("ds_map_create");
    const int32_t l = Handle("ds_list_create");
    Call("ds_list_add", {N(l), N(nested)});
    // The other kinds, each asked about in a handle that the kind asked
    // about holds and the other kind does not: stacks 1 and 2 beside queue
    // 0, grids 1 and 2 beside priority queue 0.
    for (int i = 0; i < 3; ++i) {
        Handle("ds_stack_create");
        Handle("ds_grid_create", {N(1), N(1)});
    }
    Call("ds_stack_destroy", {N(0)});
    Call("ds_grid_destroy", {N(0)});
    const int32_t stack = 2, grid = 2;
    const int32_t queue = Handle("ds_queue_create");
    const int32_t priority = Handle("ds_priority_create");
    ASSERT_EQ(queue, 0);
    ASSERT_EQ(priority, 0);
    struct {
        int32_t handle, kind, expected;
    } exists[] = {{l, 2, 1}, {nested, 1, 1}, {l + 1, 2, 0}, {l, 3, 0}, {l, 7, 0}, {-1, 2, 0},
                  {stack, 3, 1}, {stack, 4, 0}, {queue, 4, 1}, {queue, 3, 0},
                  {grid, 5, 1}, {grid, 6, 0}, {priority, 6, 1}, {priority, 5, 0}};
    for (const auto& e : exists)
        EXPECT_EQ(Call("ds_exists", {N(e.handle), N(e.kind)}).val, e.expected)
            << e.handle << " of kind " << e.kind;
    EXPECT_FALSE(Raised(""));

    EXPECT_EQ(Call("ds_list_mark_as_map", {N(l), N(0)}).kind, VALUE_REAL);        // marks removed
    EXPECT_EQ(Call("ds_list_mark_as_list", {N(l), N(1)}).kind, VALUE_UNDEFINED);  // at count
    EXPECT_EQ(Call("ds_list_size", {N(l)}).val, 1);
    EXPECT_EQ(Call("ds_list_find_value", {N(l), N(0)}).kind, VALUE_REAL);
    // set_pre answers the value stored, set_post the element it replaced.
    Call("ds_list_set", {N(l), N(2), S("old")});
    EXPECT_STREQ(Call("ds_list_set_pre", {N(l), N(2), S("new")}).pString->Text(), "new");
    EXPECT_STREQ(Call("ds_list_set_post", {N(l), N(2), S("newer")}).pString->Text(), "new");
    Call("ds_list_destroy", {N(l)});  // the element marked as a map takes its map along
    EXPECT_EQ(Call("ds_exists", {N(nested), N(1)}).val, 0);

    const int32_t g = Handle("ds_grid_create", {N(2), N(3)});
    const double keys[] = {2, 1, 3};
    for (int y = 0; y < 3; ++y) {
        Call("ds_grid_set", {N(g), N(0), N(y), N(keys[y])});
        Call("ds_grid_set",
             {N(g), N(1), N(y), S(std::string(1, static_cast<char>('a' + y)).c_str())});
    }
    auto column = [&](int x) {
        std::string text;
        for (int y = 0; y < 3; ++y) text += ResultText(Call("ds_grid_get", {N(g), N(x), N(y)}));
        return text;
    };
    Call("ds_grid_sort", {N(g), N(0), N(0.6)});
    EXPECT_EQ(column(1), "bac");
    Call("ds_grid_sort", {N(g), N(0), N(0.5)});
    EXPECT_EQ(column(1), "cab");
    Call("ds_grid_sort", {N(g), N(2), N(1)});  // no such column: nothing
    EXPECT_EQ(column(1), "cab");

    const int32_t p = Handle("ds_priority_create");
    EXPECT_EQ(Call("ds_priority_find_min", {N(p)}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_priority_find_max", {N(p)}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_priority_find_priority", {N(p), N(1)}).kind, VALUE_UNDEFINED);
    const RValue none = Call("ds_priority_delete_min", {N(p)});
    EXPECT_EQ(none.kind, VALUE_REAL);
    EXPECT_EQ(none.val, 0);
}

// The legacy flag of ds_grid_read is its third argument as an integer above
// 0, that of ds_priority_read the same argument as a bool: 0.7 asks the
// priority queue for the legacy form (every value read as its text) and
// the grid for the one its identifier names.
TEST_F(DsBuiltins, ReadBuiltinsTakeTheirLegacyFlagInTheirOwnWay) {
    // One value in the legacy form: kind word 0, the double (5.0 or 1.0), its
    // text ("5" or "1") with the text's length.
    const std::string five = std::string("00000000") + "0000000000001440" + "0100000035";
    const std::string one = std::string("00000000") + "000000000000F03F" + "0100000031";
    const int32_t g = Handle("ds_grid_create", {N(1), N(1)});
    Call("ds_grid_read", {N(g), S(("590200000100000001000000" + five).c_str()), N(0.7)});
    EXPECT_EQ(ResultText(Call("ds_grid_get", {N(g), N(0), N(0)})), "5");
    EXPECT_EQ(Call("ds_grid_get", {N(g), N(0), N(0)}).kind, VALUE_REAL);
    Call("ds_grid_read", {N(g), S(("590200000100000001000000" + five).c_str()), N(1)});
    EXPECT_EQ(Call("ds_grid_get", {N(g), N(0), N(0)}).kind, VALUE_STRING);

    // Stacks, queues and lists read theirs as the grid does.
    struct Reader {
        const char* create;
        const char* read;
        const char* get;
        std::string text;
    } readers[] = {
        {"ds_stack_create", "ds_stack_read", "ds_stack_top", "6600000001000000" + five},
        {"ds_queue_create", "ds_queue_read", "ds_queue_head",
         "CA000000" "01000000" "00000000" "01000000" + five},
        {"ds_list_create", "ds_list_read", "ds_list_find_value", "2E01000001000000" + five},
    };
    for (const Reader& r : readers) {
        const int32_t h = Handle(r.create);
        auto first = [&] {
            return Call(r.get, std::string(r.get) == "ds_list_find_value"
                                   ? std::vector<RValue>{N(h), N(0)}
                                   : std::vector<RValue>{N(h)});
        };
        Call(r.read, {N(h), S(r.text.c_str()), N(0.7)});
        EXPECT_EQ(first().kind, VALUE_REAL) << r.read;
        EXPECT_EQ(first().val, 5) << r.read;
        Call(r.read, {N(h), S(r.text.c_str()), N(1)});
        ASSERT_EQ(first().kind, VALUE_STRING) << r.read;
        EXPECT_STREQ(first().pString->Text(), "5") << r.read;
        Call(r.read, {N(h), S(r.text.c_str())});
        EXPECT_EQ(first().kind, VALUE_REAL) << r.read;
    }

    const int32_t p = Handle("ds_priority_create");
    Call("ds_priority_read", {N(p), S(("F501000001000000" + one + five).c_str()), N(0.7)});
    const RValue value = Call("ds_priority_find_min", {N(p)});
    ASSERT_EQ(value.kind, VALUE_STRING);
    EXPECT_STREQ(value.pString->Text(), "5");
}

// A text of another structure is refused without a word and changes
// nothing; a damaged one of the right structure is said on the console.
TEST_F(DsBuiltins, ReadBuiltinsRefuseAnotherStructuresTextSilently) {
    struct Kind {
        const char* create;
        std::vector<RValue> createArgs;
        const char* read;
        const char* write;
        const char* ownId;
    } kinds[] = {
        {"ds_stack_create", {}, "ds_stack_read", "ds_stack_write", "66000000"},
        {"ds_queue_create", {}, "ds_queue_read", "ds_queue_write", "CA000000"},
        {"ds_list_create", {}, "ds_list_read", "ds_list_write", "2E010000"},
        {"ds_priority_create", {}, "ds_priority_read", "ds_priority_write", "F6010000"},
        {"ds_grid_create", {N(1), N(1)}, "ds_grid_read", "ds_grid_write", "5A020000"},
    };
    for (const Kind& k : kinds) {
        const int32_t h = Handle(k.create, k.createArgs);
        const std::string before = ResultText(Call(k.write, {N(h)}));
        for (const char* other : {"9201000000000000", "0000000000000000", "12", ""}) {
            const std::string log = Logged([&] { Call(k.read, {N(h), S(other)}); });
            EXPECT_EQ(log, "") << k.read << " of " << other;
            EXPECT_EQ(ResultText(Call(k.write, {N(h)})), before) << k.read << " of " << other;
        }
        const std::string damaged = std::string(k.ownId) + "FFFFFFFF" + "FFFFFFFF";
        const std::string log = Logged([&] { Call(k.read, {N(h), S(damaged.c_str())}); });
        EXPECT_NE(log.find(k.read), std::string::npos) << log;
        EXPECT_EQ(ResultText(Call(k.write, {N(h)})), before) << k.read;
    }
    // A map's contents are replaced by what the text holds: another
    // structure's text, or one too short, leaves it empty, without a word.
    const int32_t m = Handle("ds_map_create");
    for (const char* other : {"2E01000000000000", "0000000000000000", "1", ""}) {
        Call("ds_map_add", {N(m), S("k"), N(1)});
        const std::string log = Logged([&] { Call("ds_map_read", {N(m), S(other)}); });
        EXPECT_EQ(log, "") << other;
        EXPECT_EQ(Call("ds_map_size", {N(m)}).val, 0) << other;
    }
    EXPECT_FALSE(Raised(""));
}

// ds_list_set_post hands back the element it replaced with its mark: the
// nested map leaves the list with it and belongs to whatever holds it next.
TEST_F(DsBuiltins, SetPostHandsTheReplacedElementOnWithItsMark) {
    const int32_t nested = Handle("ds_map_create");
    const int32_t l = Handle("ds_list_create");
    Call("ds_list_add", {N(l), N(nested)});
    Call("ds_list_mark_as_map", {N(l), N(0)});
    const RValue old = Call("ds_list_set_post", {N(l), N(0), N(5)});
    EXPECT_EQ(old.val, nested);
    const int32_t keeper = Handle("ds_list_create");
    Call("ds_list_add", {N(keeper), old});
    Call("ds_list_destroy", {N(l)});  // holds 5 now: the map stays
    EXPECT_EQ(Call("ds_exists", {N(nested), N(1)}).val, 1);
    Call("ds_list_destroy", {N(keeper)});
    EXPECT_EQ(Call("ds_exists", {N(nested), N(1)}).val, 0);
}

// A copy takes the source's capacity: slots the target had beyond it read
// as never-used storage (the number 0) once the structure grows over them.
TEST_F(DsBuiltins, ACopyLeavesNoOldSlotsBeyondTheSourcesCapacity) {
    const int32_t big = Handle("ds_list_create");
    for (int i = 0; i < 17; ++i) Call("ds_list_add", {N(big), S("old")});  // 32 slots
    const int32_t small = Handle("ds_list_create");
    Call("ds_list_add", {N(small), S("y")});  // 16 slots
    Call("ds_list_copy", {N(big), N(small)});
    Call("ds_list_set", {N(big), N(20), S("z")});
    std::string items;
    for (int i = 0; i < 21; ++i) items += ResultText(Call("ds_list_find_value", {N(big), N(i)})) + " ";
    EXPECT_EQ(items, "y 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 z ");

    const int32_t q = Handle("ds_queue_create");
    for (int i = 0; i < 40; ++i) Call("ds_queue_enqueue", {N(q), S("old")});  // 48 slots
    const int32_t one = Handle("ds_queue_create");
    Call("ds_queue_enqueue", {N(one), N(1)});  // 16 slots
    Call("ds_queue_copy", {N(q), N(one)});
    for (int i = 0; i < 16; ++i) Call("ds_queue_enqueue", {N(q), N(2)});  // 32 slots
    const std::string text = ResultText(Call("ds_queue_write", {N(q)}));
    // end 17, head 0, capacity 32, then 32 slots; the last 15 never used.
    ASSERT_EQ(text.substr(0, 32), "CA000000" "11000000" "00000000" "20000000");
    std::string unused;
    for (int i = 0; i < 15; ++i) unused += "00000000" "0000000000000000";
    EXPECT_EQ(text.substr(text.size() - unused.size()), unused);
    // Copied again, cleared and grown past the source's capacity: the slots
    // beyond it read as never used, as after any growth.
    Call("ds_queue_copy", {N(q), N(one)});
    Call("ds_queue_clear", {N(q)});
    for (int i = 0; i < 17; ++i) Call("ds_queue_enqueue", {N(q), N(3)});
    const std::string again = ResultText(Call("ds_queue_write", {N(q)}));
    EXPECT_EQ(again.substr(again.size() - unused.size()), unused);
}

// The ends of stacks and queues: an empty one answers undefined; a queue's
// size counts from its head, its tail is the last element, a copy takes the
// head along, and a clear leaves no capacity and no old values behind.
TEST_F(DsBuiltins, StacksAndQueuesAnswerFromTheirEnds) {
    const int32_t s = Handle("ds_stack_create");
    EXPECT_EQ(Call("ds_stack_pop", {N(s)}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_stack_top", {N(s)}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_stack_empty", {N(s)}).val, 1);
    Call("ds_stack_push", {N(s), N(1), N(2)});
    EXPECT_EQ(Call("ds_stack_empty", {N(s)}).val, 0);
    // A copy goes into its first argument, from its second.
    const int32_t stackCopy = Handle("ds_stack_create");
    Call("ds_stack_copy", {N(stackCopy), N(s)});
    EXPECT_EQ(Call("ds_stack_size", {N(stackCopy)}).val, 2);
    EXPECT_EQ(Call("ds_stack_top", {N(stackCopy)}).val, 2);
    Call("ds_stack_clear", {N(s)});
    EXPECT_EQ(Call("ds_stack_size", {N(s)}).val, 0);
    EXPECT_EQ(Call("ds_stack_size", {N(stackCopy)}).val, 2);
    const int32_t one = Handle("ds_queue_create");
    Call("ds_queue_enqueue", {N(one), N(5)});
    EXPECT_EQ(Call("ds_queue_empty", {N(one)}).val, 0);
    Call("ds_queue_dequeue", {N(one)});
    EXPECT_EQ(Call("ds_queue_empty", {N(one)}).val, 1);
    const int32_t listOfOne = Handle("ds_list_create");
    EXPECT_EQ(Call("ds_list_empty", {N(listOfOne)}).val, 1);
    Call("ds_list_add", {N(listOfOne), N(5)});
    EXPECT_EQ(Call("ds_list_empty", {N(listOfOne)}).val, 0);
    const int32_t q = Handle("ds_queue_create");
    for (const char* name : {"ds_queue_dequeue", "ds_queue_head", "ds_queue_tail"})
        EXPECT_EQ(Call(name, {N(q)}).kind, VALUE_UNDEFINED) << name;
    Call("ds_queue_enqueue", {N(q), N(1), N(2), N(3)});
    EXPECT_EQ(Call("ds_queue_dequeue", {N(q)}).val, 1);
    EXPECT_EQ(Call("ds_queue_size", {N(q)}).val, 2);
    EXPECT_EQ(Call("ds_queue_head", {N(q)}).val, 2);
    EXPECT_EQ(Call("ds_queue_tail", {N(q)}).val, 3);
    const int32_t copy = Handle("ds_queue_create");
    Call("ds_queue_copy", {N(copy), N(q)});
    EXPECT_EQ(Call("ds_queue_size", {N(copy)}).val, 2);
    EXPECT_EQ(Call("ds_queue_dequeue", {N(copy)}).val, 2);

    Call("ds_queue_clear", {N(q)});
    EXPECT_EQ(ResultText(Call("ds_queue_write", {N(q)})), "CA000000" "00000000" "00000000" "00000000");
    Call("ds_queue_enqueue", {N(q), S("n")});
    std::string undefinedSlots;
    for (int i = 0; i < 15; ++i) undefinedSlots += "05000000";
    EXPECT_EQ(ResultText(Call("ds_queue_write", {N(q)})),
              "CA000000" "01000000" "00000000" "10000000" "01000000" "01000000" "6E" + undefinedSlots);
}

// Positions outside a list change nothing; a search finds the lowest equal
// position; an element with both marks counts as a map; a copy names the
// same nested structures; the sort direction is read as a bool.
TEST_F(DsBuiltins, ListPositionsSearchesMarksAndSortDirection) {
    const int32_t l = Handle("ds_list_create");  // list 0
    const auto items = [&](int32_t list) {
        std::string text;
        const int n = static_cast<int>(Call("ds_list_size", {N(list)}).val);
        for (int i = 0; i < n; ++i) text += ResultText(Call("ds_list_find_value", {N(list), N(i)})) + " ";
        return text;
    };
    Call("ds_list_add", {N(l), N(7), S("a"), N(7)});
    Call("ds_list_delete", {N(l), N(3)});
    Call("ds_list_set", {N(l), N(-1), S("x")});
    Call("ds_list_replace", {N(l), N(3), S("x")});
    Call("ds_list_replace", {N(l), N(-1), S("x")});
    Call("ds_list_insert", {N(l), N(-1), S("x")});
    EXPECT_EQ(items(l), "7 a 7 ");
    EXPECT_EQ(Call("ds_list_find_index", {N(l), N(7.000000001)}).val, 0);
    EXPECT_EQ(Call("ds_list_find_index", {N(l), S("b")}).val, -1);

    for (const auto& [direction, sorted] :
         std::initializer_list<std::pair<double, const char*>>{{0.3, "3 2 1 "}, {0.6, "1 2 3 "}}) {
        const int32_t d = Handle("ds_list_create");
        Call("ds_list_add", {N(d), N(1), N(3), N(2)});
        Call("ds_list_sort", {N(d), N(direction)});
        EXPECT_EQ(items(d), sorted) << direction;
        Call("ds_list_destroy", {N(d)});
    }

    // Map 0 and list 0 both exist: an element marked both ways names the map.
    const int32_t map = Handle("ds_map_create");
    ASSERT_EQ(map, l);
    const int32_t owner = Handle("ds_list_create");
    Call("ds_list_add", {N(owner), N(map)});
    Call("ds_list_mark_as_list", {N(owner), N(0)});
    Call("ds_list_mark_as_map", {N(owner), N(0)});
    Call("ds_list_destroy", {N(owner)});
    EXPECT_EQ(Call("ds_exists", {N(map), N(1)}).val, 0);
    EXPECT_EQ(Call("ds_exists", {N(l), N(2)}).val, 1);

    // A copy keeps the marks: destroying the copy destroys the nested map.
    const int32_t nested = Handle("ds_map_create");
    const int32_t source = Handle("ds_list_create");
    Call("ds_list_add", {N(source), N(nested)});
    Call("ds_list_mark_as_map", {N(source), N(0)});
    const int32_t copy = Handle("ds_list_create");
    Call("ds_list_copy", {N(copy), N(source)});
    Call("ds_list_destroy", {N(copy)});
    EXPECT_EQ(Call("ds_exists", {N(nested), N(1)}).val, 0);
    EXPECT_FALSE(Raised(""));
}

// Shuffles draw from the seeded generator in a fixed order: a list swaps
// the elements at two drawn positions count x 8 times; a grid swaps two
// cells (x1, x2, y1, y2 drawn in that order) width x height x 8 times.
TEST_F(DsBuiltins, ShufflesFollowTheirDrawsFromTheSeededGenerator) {
    const int32_t l = Handle("ds_list_create");
    std::vector<int> expected;
    for (int i = 0; i < 10; ++i) {
        Call("ds_list_add", {N(l), N(i)});
        expected.push_back(i);
    }
    SeedRandom(11);
    Call("ds_list_shuffle", {N(l)});
    SeedRandom(11);
    for (int k = 0; k < 10 * 8; ++k) {
        const uint32_t a = RandomInt(10);
        const uint32_t b = RandomInt(10);
        std::swap(expected[a], expected[b]);
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Call("ds_list_find_value", {N(l), N(i)}).val, expected[i]) << i;

    const int32_t g = Handle("ds_grid_create", {N(3), N(2)});
    int cells[3][2];
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) {
            cells[x][y] = x + 10 * y;
            Call("ds_grid_set", {N(g), N(x), N(y), N(cells[x][y])});
        }
    SeedRandom(5);
    Call("ds_grid_shuffle", {N(g)});
    SeedRandom(5);
    for (int k = 0; k < 3 * 2 * 8; ++k) {
        const uint32_t x1 = RandomInt(3), x2 = RandomInt(3), y1 = RandomInt(2), y2 = RandomInt(2);
        std::swap(cells[x1][y1], cells[x2][y2]);
    }
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(Call("ds_grid_get", {N(g), N(x), N(y)}).val, cells[x][y]) << x << "," << y;
}

// Grid areas are scanned column by column, so "first" and ties go to the
// lower column; sums convert every cell as the real argument getter does,
// disk sums and means take plain reals only; a 0-wide grid keeps its
// height; the mixed-kinds warning is given only while checks are on.
TEST_F(DsBuiltins, GridAreasAreScannedColumnByColumn) {
    const int32_t g = Handle("ds_grid_create", {N(2), N(2)});
    Call("ds_grid_set", {N(g), N(1), N(0), S("k")});
    Call("ds_grid_set", {N(g), N(0), N(1), S("k")});
    EXPECT_EQ(Call("ds_grid_value_x", {N(g), N(0), N(0), N(1), N(1), S("k")}).val, 0);
    EXPECT_EQ(Call("ds_grid_value_y", {N(g), N(0), N(0), N(1), N(1), S("k")}).val, 1);
    EXPECT_EQ(Call("ds_grid_value_disk_x", {N(g), N(0.5), N(0.5), N(1), S("k")}).val, 0);

    // 1 and 1.000000001 are equal within the precision: the earlier wins.
    Call("ds_grid_clear", {N(g), N(-5)});
    Call("ds_grid_set", {N(g), N(0), N(1), N(1)});
    Call("ds_grid_set", {N(g), N(1), N(0), N(1.000000001)});
    EXPECT_EQ(Call("ds_grid_get_max", {N(g), N(0), N(0), N(1), N(1)}).val, 1);
    EXPECT_EQ(Call("ds_grid_get_disk_max", {N(g), N(0.5), N(0.5), N(1)}).val, 1);
    Call("ds_grid_clear", {N(g), N(5)});
    Call("ds_grid_set", {N(g), N(0), N(1), N(1.000000001)});
    Call("ds_grid_set", {N(g), N(1), N(0), N(1)});
    EXPECT_EQ(Call("ds_grid_get_min", {N(g), N(0), N(0), N(1), N(1)}).val, 1.000000001);

    const int32_t mixed = Handle("ds_grid_create", {N(3), N(1)});
    Call("ds_grid_set", {N(mixed), N(0), N(0), N(1)});
    Call("ds_grid_set", {N(mixed), N(1), N(0), S("2")});
    Call("ds_grid_set", {N(mixed), N(2), N(0), RValue::Int32(5)});
    EXPECT_EQ(Call("ds_grid_get_sum", {N(mixed), N(0), N(0), N(2), N(0)}).val, 8);
    EXPECT_EQ(Call("ds_grid_get_mean", {N(mixed), N(0), N(0), N(2), N(0)}).val, 1);
    EXPECT_EQ(Call("ds_grid_get_disk_sum", {N(mixed), N(1), N(0), N(1)}).val, 1);
    EXPECT_EQ(Call("ds_grid_get_disk_mean", {N(mixed), N(1), N(0), N(1)}).val, 1);

    const int32_t flat = Handle("ds_grid_create", {N(0), N(5)});
    EXPECT_EQ(Call("ds_grid_width", {N(flat)}).val, 0);
    EXPECT_EQ(Call("ds_grid_height", {N(flat)}).val, 5);

    BoundsChecking.enabled = false;
    const std::string quiet = Logged([&] { Call("ds_grid_get_max", {N(mixed), N(0), N(0), N(2), N(0)}); });
    BoundsChecking.enabled = true;
    EXPECT_EQ(quiet, "");
    const std::string said = Logged([&] { Call("ds_grid_get_max", {N(mixed), N(0), N(0), N(2), N(0)}); });
    EXPECT_NE(said, "");
    EXPECT_FALSE(Raised(""));
}

TEST_F(DsBuiltins, MapBuiltins) {
    const int32_t m = Handle("ds_map_create");
    EXPECT_EQ(Call("ds_map_add", {N(m), S("k"), N(1)}).val, 1);
    EXPECT_EQ(Call("ds_map_add", {N(m), S("k"), N(2)}).val, 0);
    EXPECT_EQ(Call("ds_map_find_value", {N(m), S("k")}).val, 1);
    Call("ds_map_set", {N(m), S("k"), N(3)});
    EXPECT_EQ(Call("ds_map_find_value", {N(m), S("k")}).val, 3);
    EXPECT_EQ(Call("ds_map_set_post", {N(m), S("new"), N(9)}).val, 9);
    EXPECT_EQ(Call("ds_map_set_post", {N(m), S("new"), N(8)}).val, 9);
    EXPECT_EQ(Call("ds_map_find_value", {N(m), S("absent")}).kind, VALUE_UNDEFINED);
    // A flag result starts at 0, so a missing map answers 0; other results stay unset.
    const RValue refused = Call("ds_map_add", {N(m + 50), S("k"), N(1)});
    EXPECT_EQ(refused.kind, VALUE_REAL);
    EXPECT_EQ(refused.val, 0);
    EXPECT_EQ(Call("ds_map_size", {N(m + 50)}).kind, VALUE_UNDEFINED);
    EXPECT_TRUE(Raised("Data structure with index does not exist."));

    const int32_t l = Handle("ds_list_create");
    Call("ds_map_add_list", {N(m), S("list"), RValue::Int32(l)});
    EXPECT_TRUE(Raised("Invalid list index for value"));  // not a plain real
    EXPECT_EQ(Call("ds_map_replace_list", {N(m), S("list"), RValue::Int32(l)}).val, 0);
    const RValue found = Call("ds_map_find_value", {N(m), S("list")});
    EXPECT_EQ(found.kind, VALUE_INT32);  // the plain handle, marks removed
    Call("ds_map_replace_map", {N(m), S("x"), N(m)});
    EXPECT_TRUE(Raised("Unable to use same map for replace"));
    EXPECT_EQ(Call("ds_map_add_map", {N(m), S("y"), N(m + 40)}).val, 0);
    EXPECT_TRUE(Raised("Invalid map index for value"));
    EXPECT_EQ(Call("ds_map_replace_map", {N(m), S("y"), N(m + 40)}).val, 0);
    EXPECT_TRUE(Raised("Invalid map index for value"));
    EXPECT_EQ(Call("ds_map_add_map", {N(m), S("x"), N(m)}).val, 0);
    EXPECT_TRUE(Raised("Unable to use same map for add"));
    Call("ds_map_destroy", {N(m)});  // the marked list goes with it
    EXPECT_EQ(Ds.lists.Get(l), nullptr);
    EXPECT_EQ(Handle("ds_map_create"), m);  // the handle is reused

    const int32_t bad = Handle("ds_map_create");
    Call("ds_map_add", {N(bad), S("keep"), N(1)});
    const std::string log = Logged([&] { Call("ds_map_read", {N(bad), S("9201000005000000")}); });
    EXPECT_NE(log.find("ds_map_read: map count larger than the text holds"), std::string::npos);
    EXPECT_EQ(Call("ds_map_size", {N(bad)}).val, 1);
}

// What each map built-in answers, and the services engine code fills maps with.
TEST_F(DsBuiltins, MapAnswersStepsAndServices) {
    const int32_t m = Handle("ds_map_create", {N(1)});  // one bucket: insertion order
    for (const char* k : {"a", "b", "c"}) Call("ds_map_add", {N(m), S(k), S(k)});
    struct Step {
        const char* name;
        RValue key;
        const char* found;  // null: undefined
    };
    const Step steps[] = {
        {"ds_map_find_first", {}, "a"},     {"ds_map_find_last", {}, "c"},
        {"ds_map_find_next", S("a"), "b"},  {"ds_map_find_previous", S("b"), "a"},
        {"ds_map_find_next", S("c"), nullptr}, {"ds_map_find_previous", S("a"), nullptr},
        {"ds_map_find_next", S("z"), nullptr}, {"ds_map_find_previous", S("z"), nullptr},
    };
    for (const Step& step : steps) {
        std::vector<RValue> args = {N(m)};
        if (step.key.Kind() == VALUE_STRING) args.push_back(step.key);
        const RValue key = Call(step.name, args);
        if (!step.found) {
            EXPECT_EQ(key.kind, VALUE_UNDEFINED) << step.name;
            continue;
        }
        ASSERT_EQ(key.Kind(), VALUE_STRING) << step.name;
        EXPECT_STREQ(key.pString->Text(), step.found) << step.name;
    }

    EXPECT_EQ(Call("ds_map_set_pre", {N(m), S("a"), N(5)}).val, 5);  // the new value
    EXPECT_EQ(Call("ds_map_replace", {N(m), S("a"), N(6)}).val, 1);
    EXPECT_EQ(Call("ds_map_replace", {N(m), S("d"), N(7)}).val, 0);
    EXPECT_EQ(Call("ds_map_find_value", {N(m), S("d")}).val, 7);
    EXPECT_EQ(Call("ds_map_exists", {N(m), S("d")}).val, 1);
    EXPECT_EQ(Call("ds_map_empty", {N(m)}).val, 0);
    // The value set_post hands back has its mark removed.
    const int32_t l = Handle("ds_list_create");
    Call("ds_map_add_list", {N(m), S("list"), N(l)});
    const RValue previous = Call("ds_map_set_post", {N(m), S("list"), N(0)});
    EXPECT_EQ(previous.kind, VALUE_REAL);
    EXPECT_EQ(previous.val, l);

    // Flag results of a missing map are 0.
    for (const char* flag : {"ds_map_empty", "ds_map_exists"}) {
        const RValue answer = Call(flag, {N(m + 30), S("a")});
        EXPECT_EQ(answer.kind, VALUE_REAL) << flag;
        EXPECT_EQ(answer.val, 0) << flag;
    }

    // A copy replaces what the destination held.
    const int32_t target = Handle("ds_map_create");
    Call("ds_map_add", {N(target), S("old"), N(1)});
    Call("ds_map_copy", {N(target), N(m)});
    EXPECT_EQ(Call("ds_map_exists", {N(target), S("old")}).val, 0);
    EXPECT_EQ(Call("ds_map_size", {N(target)}).val, Call("ds_map_size", {N(m)}).val);

    // The services: a 64-bit integer keeps its kind, a list is marked.
    const int32_t filled = DsMap_Create();
    DsMap_AddInt64(filled, "big", 1LL << 40);
    const int32_t nested = Handle("ds_list_create");
    DsMap_AddList(filled, "list", nested);
    const RValue big = S("big"), list = S("list");
    EXPECT_EQ(Ds.maps.Get(filled)->FindValue(&big)->kind, VALUE_INT64);
    EXPECT_EQ(Ds.maps.Get(filled)->FindValue(&list)->kind, VALUE_REAL | DS_MARK_LIST);
    const int32_t services = DsList_Create();
    DsList_AddInt64(services, 1LL << 40);
    const int32_t inner = DsMap_Create();
    DsList_AddMap(services, inner);
    ASSERT_EQ(Ds.lists.Get(services)->Size(), 2);
    EXPECT_EQ(Ds.lists.Get(services)->GetItem(0)->kind, VALUE_INT64);
    EXPECT_EQ(Ds.lists.Get(services)->GetItem(1)->kind, VALUE_REAL | DS_MARK_MAP);
    DsList_Clear(services);  // the marked map goes with its element
    EXPECT_EQ(Ds.lists.Get(services)->Size(), 0);
    EXPECT_EQ(Ds.maps.Get(inner), nullptr);
    DsList_AddInt64(services + 40, 1);
    EXPECT_TRUE(Raised("Data structure with index does not exist."));
}

// The entry points native code builds and fills maps through.
TEST_F(DsBuiltins, NativeEntryPointsBuildAndFillMaps) {
    const DsMapPair pairs[] = {{"k", 1, nullptr}, {"k", 2, nullptr}, {"s", 3, "text"}};
    const int32_t made = CreateDsMapFromPairs(pairs, 3);
    const CDS_Map* m = GetDsMapLocked(made);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Size(), 2);  // a repeated key keeps its first value
    const RValue k = S("k"), s = S("s"), r = S("r"), e = S("e"), t = S("t");
    EXPECT_EQ(m->FindValue(&k)->val, 1);
    ASSERT_EQ(m->FindValue(&s)->Kind(), VALUE_STRING);
    EXPECT_STREQ(m->FindValue(&s)->pString->Text(), "text");
    EXPECT_EQ(GetDsMapLocked(-1), nullptr);
    EXPECT_EQ(GetDsMapLocked(made + 9), nullptr);

    EXPECT_TRUE(DsMapAddRealByHandle(made, "k", 5));  // present: true, value kept
    EXPECT_EQ(m->FindValue(&k)->val, 1);
    EXPECT_TRUE(DsMapAddRealByHandle(made, "r", 6));
    EXPECT_EQ(m->FindValue(&r)->val, 6);
    EXPECT_FALSE(DsMapAddRealByHandle(made, nullptr, 5));
    EXPECT_FALSE(DsMapAddRealByHandle(made + 9, "x", 5));
    EXPECT_FALSE(DsMapAddRealByHandle(-1, "x", 5));

    EXPECT_EQ(DsMapAddRealForExtension(made, "e", 7), 1);
    EXPECT_EQ(DsMapAddRealForExtension(made, "e", 8), 0);
    EXPECT_EQ(m->FindValue(&e)->val, 7);
    EXPECT_EQ(DsMapAddStringForExtension(made, "t", "v"), 1);
    ASSERT_EQ(m->FindValue(&t)->Kind(), VALUE_STRING);
    EXPECT_STREQ(m->FindValue(&t)->pString->Text(), "v");
    // Handles that name no map add nothing.
    EXPECT_EQ(DsMapAddRealForExtension(made + 9, "e", 1), 0);
    EXPECT_EQ(DsMapAddStringForExtension(-3, "e", "v"), 0);
}

// A map's text carries its identifier 402; read back, a repeated key keeps
// its first value.
TEST_F(DsBuiltins, MapTextKeepsARepeatedKeysFirstValue) {
    const int32_t m = Handle("ds_map_create", {N(1)});
    Call("ds_map_add", {N(m), S("a"), N(1)});
    Call("ds_map_add", {N(m), S("b"), N(2)});
    std::string text = Call("ds_map_write", {N(m)}).pString->Text();
    EXPECT_EQ(text.substr(0, 8), "92010000");
    const std::string keyB = "010000000100000062";  // a text of one byte, 'b'
    const size_t at = text.find(keyB);
    ASSERT_NE(at, std::string::npos) << text;
    text[at + keyB.size() - 1] = '1';  // now a second 'a'
    const int32_t read = Handle("ds_map_create");
    Call("ds_map_read", {N(read), S(text.c_str())});
    EXPECT_EQ(Call("ds_map_size", {N(read)}).val, 1);
    EXPECT_EQ(Call("ds_map_find_value", {N(read), S("a")}).val, 1);
}

TEST_F(DsBuiltins, JsonTextOfAMap) {
    const int32_t m = Handle("ds_map_create", {N(1)});  // one bucket: insertion order
    Call("ds_map_add", {N(m), S("a"), N(1)});
    Call("ds_map_add", {N(m), S("b"), S("x")});
    std::string text;
    ASSERT_TRUE(DsMapToJsonText(m, &text));
    EXPECT_EQ(text, "{ \"a\": 1.000000, \"b\": \"x\" }");
    const int32_t empty = Handle("ds_map_create");
    ASSERT_TRUE(DsMapToJsonText(empty, &text));
    EXPECT_EQ(text, "{ }");
    EXPECT_FALSE(DsMapToJsonText(99, &text));
}

TEST_F(DsBuiltins, SecureMapFilesBelongToTheirDevice) {
    ScopedFileAreas areas;
    DeviceId_Set("0123456789abcdef0123456789abcdef01234567");
    const int32_t m = Handle("ds_map_create");
    Call("ds_map_add", {N(m), S("score"), N(1250)});
    Call("ds_map_add", {N(m), S("name"), S("Ana \"/\" \x01")});
    const int32_t l = Handle("ds_list_create");
    Call("ds_list_add", {N(l), N(1), S("two")});
    Call("ds_map_add_list", {N(m), S("items"), N(l)});
    EXPECT_EQ(Call("ds_map_secure_save", {N(m), S("progress.dat")}).val, 0);

    const int32_t loaded = Handle("ds_map_secure_load", {S("progress.dat")});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Call("ds_map_find_value", {N(loaded), S("score")}).val, 1250);
    EXPECT_STREQ(Call("ds_map_find_value", {N(loaded), S("name")}).pString->Text(),
                 "Ana \"/\" \x01");
    const int32_t items = Handle("ds_map_find_value", {N(loaded), S("items")});
    EXPECT_EQ(Call("ds_list_size", {N(items)}).val, 2);
    EXPECT_STREQ(Call("ds_list_find_value", {N(items), N(1)}).pString->Text(), "two");

    // The same file on another device, a missing, short or damaged file: -1.
    DeviceId_Set("fedcba9876543210fedcba9876543210fedcba98");
    EXPECT_EQ(Call("ds_map_secure_load", {S("progress.dat")}).val, -1);
    DeviceId_Set("0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(Call("ds_map_secure_load", {S("missing.dat")}).val, -1);
    const std::string stamp = DsMapSecureStamp();
    ASSERT_EQ(stamp.size(), 80u);
    for (const std::string& bad : {stamp.substr(0, 40), stamp + "!!!!", stamp + "bm90IGpzb24=",
                                   std::string("x") + stamp.substr(1) + "e30AAA=="}) {
        ASSERT_TRUE(WriteSaveFile("bad.dat", bad.data(), bad.size()));
        EXPECT_EQ(Call("ds_map_secure_load", {S("bad.dat")}).val, -1) << bad;
    }
    // "{ }" with its zero byte: an empty map.
    const std::string empty = stamp + "eyB9AA==";
    ASSERT_TRUE(WriteSaveFile("empty.dat", empty.data(), static_cast<int64_t>(empty.size())));
    const int32_t none = Handle("ds_map_secure_load", {S("empty.dat")});
    ASSERT_GE(none, 0);
    EXPECT_EQ(Call("ds_map_size", {N(none)}).val, 0);

    // The buffer forms: written at the position, read from the position.
    IBuffer buffer(1, buffer_grow, 1);
    buffer.Seek(buffer_seek_start, 1);
    EXPECT_EQ(DsMapSecureSaveToBuffer(&buffer, m), 0);
    buffer.Seek(buffer_seek_start, 1);
    const int32_t fromBuffer = DsMapSecureLoadFromBuffer(&buffer);
    ASSERT_GE(fromBuffer, 0);
    EXPECT_EQ(Call("ds_map_find_value", {N(fromBuffer), S("score")}).val, 1250);
    EXPECT_EQ(Call("ds_map_secure_load_buffer", {N(0)}).val, -1);  // no such buffer
}

// The stamp interleaves, word by word, the digest of the id with a
// three-digit number inserted and the digest of that number's text (both
// with their zero byte); the Base64 part carries the JSON text and its zero.
TEST_F(DsBuiltins, SecureFilesStampTheDeviceAndEncodeTheTextWithItsZero) {
    ScopedFileAreas areas;
    const std::string id = "0123456789abcdef0123456789abcdef01234567";
    DeviceId_Set(id.c_str());
    const std::string stamp = DsMapSecureStamp();
    ASSERT_EQ(stamp.size(), 80u);
    auto words = [](const std::string& text) {
        SHA1Context c;
        SHA1_Reset(&c);
        SHA1_Input(&c, text.c_str(), text.size() + 1);
        SHA1_Result(&c);
        std::string hex;
        char word[9];
        for (uint32_t w : c.messageDigest) {
            std::snprintf(word, sizeof word, "%08x", w);
            hex += word;
        }
        return hex;
    };
    std::string odd, even;
    for (int i = 0; i < 10; ++i) (i % 2 ? odd : even) += stamp.substr(static_cast<size_t>(i) * 8, 8);
    std::string number;
    for (int n = 0; n < 1000 && number.empty(); ++n) {
        char text[12];
        std::snprintf(text, sizeof text, "%03d", n);
        if (words(text) == odd) number = text;
    }
    ASSERT_FALSE(number.empty()) << "the odd words are no number's digest";
    bool inserted = false;
    for (size_t at = 0; at <= id.size() && !inserted; ++at)
        inserted = words(id.substr(0, at) + number + id.substr(at)) == even;
    EXPECT_TRUE(inserted) << "the even words are not the id's digest with " << number;

    // A missing map is saved as "{ }"; the file ends without a terminator.
    EXPECT_EQ(Call("ds_map_secure_save", {N(99), S("none.dat")}).val, 0);
    int64_t length = 0;
    char* file = static_cast<char*>(ReadSaveFile("none.dat", &length));
    ASSERT_NE(file, nullptr);
    const std::string bytes(file, static_cast<size_t>(length));
    MemoryManager::Free(file);
    EXPECT_EQ(bytes.substr(0, 80), stamp);
    uint8_t decoded[16] = {};
    const size_t n = Base64DecodeN(bytes.c_str() + 80, bytes.size() - 80, sizeof decoded, decoded, false);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded), n), std::string("{ }\0", 4));
}

// Secure map files are read from the save area, where they are written: a
// file of the same name in the bundle neither shadows one there nor stands
// in for a missing one.
TEST_F(DsBuiltins, SecureMapFilesAreReadFromTheSaveAreaOnly) {
    ScopedFileAreas areas;
    DeviceId_Set("0123456789abcdef0123456789abcdef01234567");
    const int32_t m = Handle("ds_map_create");
    Call("ds_map_add", {N(m), S("from"), S("bundle")});
    const std::string shipped = DsMapSecureText(m);
    for (const char* name : {"shared.dat", "shipped.dat"})
        std::ofstream(areas.bundle.File(name), std::ios::binary) << shipped;
    Call("ds_map_replace", {N(m), S("from"), S("save area")});
    EXPECT_EQ(Call("ds_map_secure_save", {N(m), S("shared.dat")}).val, 0);
    const int32_t loaded = Handle("ds_map_secure_load", {S("shared.dat")});
    ASSERT_GE(loaded, 0);
    EXPECT_STREQ(Call("ds_map_find_value", {N(loaded), S("from")}).pString->Text(), "save area");
    EXPECT_EQ(Call("ds_map_secure_load", {S("shipped.dat")}).val, -1);
}

// Each grid built-in does its own operation: on a 3 x 3 grid holding
// x + 10 y, every changing built-in leaves the cells the row gives (rows of
// the grid separated by "/"), every query answers the row's value.
TEST_F(DsBuiltins, EachGridBuiltinDoesItsOwnOperation) {
    const int32_t g = Handle("ds_grid_create", {N(3), N(3)});
    const int32_t source = Handle("ds_grid_create", {N(2), N(2)});
    Call("ds_grid_clear", {N(source), N(1000)});
    Call("ds_grid_set", {N(source), N(1), N(1), N(2000)});
    const auto fill = [&] {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) Call("ds_grid_set", {N(g), N(x), N(y), N(x + 10 * y)});
    };
    const auto cells = [&](int32_t grid) {
        std::string text;
        const int w = static_cast<int>(Call("ds_grid_width", {N(grid)}).val);
        const int h = static_cast<int>(Call("ds_grid_height", {N(grid)}).val);
        for (int y = 0; y < h; ++y) {
            if (y > 0) text += "/";
            for (int x = 0; x < w; ++x)
                text += (x > 0 ? " " : "") + ResultText(Call("ds_grid_get", {N(grid), N(x), N(y)}));
        }
        return text;
    };
    struct Change {
        const char* name;
        std::vector<RValue> args;  // after the grid's handle
        const char* cells;
    };
    const Change changes[] = {
        {"ds_grid_add", {N(1), N(1), N(5)}, "0 1 2/10 16 12/20 21 22"},
        {"ds_grid_multiply", {N(2), N(0), N(3)}, "0 1 6/10 11 12/20 21 22"},
        {"ds_grid_set_region", {N(0), N(0), N(1), N(1), N(9)}, "9 9 2/9 9 12/20 21 22"},
        {"ds_grid_add_region", {N(1), N(1), N(2), N(2), N(100)}, "0 1 2/10 111 112/20 121 122"},
        {"ds_grid_multiply_region", {N(0), N(2), N(2), N(2), N(2)}, "0 1 2/10 11 12/40 42 44"},
        {"ds_grid_set_disk", {N(1), N(1), N(1), N(7)}, "0 7 2/7 7 7/20 7 22"},
        {"ds_grid_add_disk", {N(1), N(1), N(1), N(100)}, "0 101 2/110 111 112/20 121 22"},
        {"ds_grid_multiply_disk", {N(1), N(1), N(1), N(2)}, "0 2 2/20 22 24/20 42 22"},
        {"ds_grid_set_grid_region",
         {N(source), N(0), N(0), N(1), N(1), N(1), N(1)},
         "0 1 2/10 1000 1000/20 1000 2000"},
        {"ds_grid_add_grid_region",
         {N(source), N(0), N(0), N(1), N(1), N(1), N(1)},
         "0 1 2/10 1011 1012/20 1021 2022"},
        {"ds_grid_multiply_grid_region",
         {N(source), N(0), N(0), N(0), N(0), N(2), N(0)},
         "0 1 2000/10 11 12/20 21 22"},
        // A target left of the grid skips that many source columns.
        {"ds_grid_set_grid_region",
         {N(source), N(0), N(0), N(1), N(1), N(-1), N(0)},
         "1000 1 2/2000 11 12/20 21 22"},
        {"ds_grid_clear", {N(3)}, "3 3 3/3 3 3/3 3 3"},
        {"ds_grid_resize", {N(2), N(4)}, "0 1/10 11/20 21/0 0"},
    };
    for (const Change& c : changes) {
        fill();
        std::vector<RValue> args = {N(g)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Call(c.name, args);
        EXPECT_EQ(cells(g), c.cells) << c.name;
        Call("ds_grid_resize", {N(g), N(3), N(3)});
    }
    struct Query {
        const char* name;
        std::vector<RValue> args;
        const char* answer;
    };
    const Query queries[] = {
        {"ds_grid_width", {}, "3"},
        {"ds_grid_height", {}, "3"},
        {"ds_grid_get_sum", {N(0), N(0), N(1), N(1)}, "22"},
        {"ds_grid_get_max", {N(0), N(0), N(1), N(1)}, "11"},
        {"ds_grid_get_min", {N(1), N(0), N(2), N(1)}, "1"},
        {"ds_grid_get_mean", {N(0), N(0), N(1), N(1)}, "5.5"},
        {"ds_grid_get_disk_sum", {N(1), N(1), N(1)}, "55"},
        {"ds_grid_get_disk_max", {N(1), N(1), N(1)}, "21"},
        {"ds_grid_get_disk_min", {N(1), N(1), N(1)}, "1"},
        {"ds_grid_get_disk_mean", {N(1), N(1), N(1)}, "11"},
        {"ds_grid_value_exists", {N(0), N(0), N(2), N(2), N(21)}, "1"},
        {"ds_grid_value_exists", {N(0), N(0), N(1), N(1), N(21)}, "0"},
        {"ds_grid_value_x", {N(0), N(0), N(2), N(2), N(21)}, "1"},
        {"ds_grid_value_y", {N(0), N(0), N(2), N(2), N(21)}, "2"},
        {"ds_grid_value_disk_exists", {N(1), N(1), N(1), N(12)}, "1"},
        {"ds_grid_value_disk_exists", {N(1), N(1), N(1), N(22)}, "0"},
        {"ds_grid_value_disk_x", {N(1), N(1), N(1), N(12)}, "2"},
        {"ds_grid_value_disk_y", {N(1), N(1), N(1), N(12)}, "1"},
    };
    fill();
    for (const Query& q : queries) {
        std::vector<RValue> args = {N(g)};
        args.insert(args.end(), q.args.begin(), q.args.end());
        EXPECT_EQ(ResultText(Call(q.name, args)), q.answer) << q.name;
    }
    // A copy takes the source's size and cells; the text form reads back
    // into another grid; a shuffle moves the cells and keeps them all.
    const int32_t copy = Handle("ds_grid_create", {N(1), N(1)});
    Call("ds_grid_copy", {N(copy), N(g)});
    EXPECT_EQ(cells(copy), "0 1 2/10 11 12/20 21 22");
    const int32_t read = Handle("ds_grid_create", {N(1), N(1)});
    Call("ds_grid_read", {N(read), Call("ds_grid_write", {N(g)})});
    EXPECT_EQ(cells(read), "0 1 2/10 11 12/20 21 22");
    SeedRandom(7);
    Call("ds_grid_shuffle", {N(g)});
    const std::string shuffled = cells(g);
    EXPECT_NE(shuffled, "0 1 2/10 11 12/20 21 22");
    EXPECT_EQ(ResultText(Call("ds_grid_get_sum", {N(g), N(0), N(0), N(2), N(2)})), "99");
    EXPECT_EQ(ResultText(Call("ds_grid_get_max", {N(g), N(0), N(0), N(2), N(2)})), "22");
}

// Each priority built-in does its own operation on a queue of three values.
TEST_F(DsBuiltins, EachPriorityBuiltinDoesItsOwnOperation) {
    const int32_t p = Handle("ds_priority_create");
    Call("ds_priority_add", {N(p), S("a"), N(3)});
    Call("ds_priority_add", {N(p), S("b"), N(1)});
    Call("ds_priority_add", {N(p), S("c"), N(2)});
    EXPECT_EQ(ResultText(Call("ds_priority_size", {N(p)})), "3");
    EXPECT_EQ(ResultText(Call("ds_priority_empty", {N(p)})), "0");
    EXPECT_EQ(ResultText(Call("ds_priority_find_min", {N(p)})), "b");
    EXPECT_EQ(ResultText(Call("ds_priority_find_max", {N(p)})), "a");
    EXPECT_EQ(ResultText(Call("ds_priority_find_priority", {N(p), S("c")})), "2");
    const int32_t copy = Handle("ds_priority_create");
    Call("ds_priority_copy", {N(copy), N(p)});
    const int32_t read = Handle("ds_priority_create");
    Call("ds_priority_read", {N(read), Call("ds_priority_write", {N(p)})});
    for (const int32_t q : {copy, read}) {
        EXPECT_EQ(ResultText(Call("ds_priority_size", {N(q)})), "3") << q;
        EXPECT_EQ(ResultText(Call("ds_priority_find_max", {N(q)})), "a") << q;
    }
    Call("ds_priority_change_priority", {N(p), S("c"), N(0)});
    EXPECT_EQ(ResultText(Call("ds_priority_find_min", {N(p)})), "c");
    Call("ds_priority_delete_value", {N(p), S("a")});
    EXPECT_EQ(ResultText(Call("ds_priority_size", {N(p)})), "2");
    EXPECT_EQ(ResultText(Call("ds_priority_delete_max", {N(p)})), "b");
    EXPECT_EQ(ResultText(Call("ds_priority_delete_min", {N(copy)})), "b");
    EXPECT_EQ(ResultText(Call("ds_priority_size", {N(copy)})), "2");
    Call("ds_priority_clear", {N(copy)});
    EXPECT_EQ(ResultText(Call("ds_priority_empty", {N(copy)})), "1");
    // ds_exists knows each kind by its own table.
    const int32_t grid = Handle("ds_grid_create", {N(1), N(1)});
    const int32_t stack = Handle("ds_stack_create");
    const int32_t queue = Handle("ds_queue_create");
    EXPECT_EQ(ResultText(Call("ds_exists", {N(p), N(6)})), "1");
    EXPECT_EQ(ResultText(Call("ds_exists", {N(grid), N(5)})), "1");
    EXPECT_EQ(ResultText(Call("ds_exists", {N(stack), N(3)})), "1");
    EXPECT_EQ(ResultText(Call("ds_exists", {N(queue), N(4)})), "1");
    Call("ds_priority_destroy", {N(p)});
    EXPECT_EQ(ResultText(Call("ds_exists", {N(p), N(6)})), "0");
}

}  // namespace
