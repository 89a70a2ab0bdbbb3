/*
 * Checks the registries that turn variable names into ids and slots and back. A user variable's id
 * is its slot plus 100000, and built-ins use their small table index. Names arrive with a fixed
 * slot through AddVariableName, take a free one through GetOrAddVariableSlot, or join a flat list
 * through BindVariableName; names of script locals are read from the FUNC chunk. Which registry
 * answers depends on the scope, the header's format flag, g_pGlobal and the object runtime switch,
 * all of them shared state that tests must put back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objrt/js_runtime.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/object_base.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_names.h"
#include "tests/common/chunk_image.h"
#include "tests/common/error_recording.h"
#include "tools/writer/code_chunks.h"

namespace {

class VariableNameTest : public RecordErrorsTest {
protected:
    // Both registries are emptied first, so x is the sole built-in and has index 0, which the
    // tests below expect as its id.
    void SetUp() override {
        RecordErrorsTest::SetUp();
        Variable_FreeAll();
        FreeBuiltinVariables();
        AddBuiltinVariable("x", Get, nullptr, false);
        Header_SetBytecodeFormat(true);
    }
    void TearDown() override {
        // Tests release their global object but may leave g_pGlobal pointing at it, so it is
        // cleared before the registries are freed.
        g_pGlobal = nullptr;
        Variable_FreeAll();
        FreeBuiltinVariables();
        Header_SetBytecodeFormat(false);
        RecordErrorsTest::TearDown();
    }
    static bool Get(CInstance*, uint32_t, RValue*) { return true; }
};

TEST_F(VariableNameTest, RegistrationByScope) {
    InitVariableNames(3, 2);
    EXPECT_EQ(AddVariableName("hp", -1, 1), 100001);
    EXPECT_EQ(FindInstanceVariableSlot("hp"), 1);
    // One name is registered, yet the count is 2: it counts slots and not names.
    EXPECT_EQ(Variable_InstanceNameCount(), 2);
    EXPECT_EQ(AddVariableName("lives", -5, 2), 100002);
    EXPECT_EQ(Variable_GlobalNameCount(), 3);
    // A global slot outside the sized registry is refused, nothing is stored.
    EXPECT_EQ(AddVariableName("bad", -5, 3), -1);
    EXPECT_EQ(AddVariableName("bad", -5, -1), -1);
    EXPECT_EQ(Variable_GlobalNameCount(), 3);
    // An instance slot beyond the array still gets its map entry.
    EXPECT_EQ(AddVariableName("arguments", -1, 10000000), 100000 + 10000000);
    EXPECT_EQ(FindInstanceVariableSlot("arguments"), 10000000);

    // Scope -6 registers nothing: globals first, then instances, then built-ins.
    EXPECT_EQ(AddVariableName("both", -1, 0), 100000);
    EXPECT_EQ(AddVariableName("both", -5, 1), 100001);
    // The slot argument 99 is ignored for this scope. "both" is instance slot 0 and global slot 1,
    // and the answer 100001 shows that the global one wins.
    EXPECT_EQ(AddVariableName("both", -6, 99), 100001);
    EXPECT_EQ(AddVariableName("hp", -6, 99), 100001);
    EXPECT_EQ(AddVariableName("x", -6, 99), 0);
    EXPECT_EQ(AddVariableName("nobody", -6, 99), -1);
    // A local's id is computed from its slot alone, 100000 + 4.
    EXPECT_EQ(AddVariableName("a_local", -7, 4), 100004);
}

TEST_F(VariableNameTest, BindingAppendsEachNewNameOnce) {
    // A built-in gives its own index and does not enter the flat list, so "speed" still gets the
    // first flat id.
    EXPECT_EQ(BindVariableName("x"), 0);
    EXPECT_EQ(BindVariableName("speed"), 100000);
    EXPECT_EQ(BindVariableName("dir"), 100001);
    EXPECT_EQ(BindVariableName("speed"), 100000);
    // Four calls leave two entries: x is a built-in and the second "speed" finds the first.
    EXPECT_EQ(FlatVariableCount(), 2);
    EXPECT_EQ(FindFlatVariableId("dir"), 100001);
    EXPECT_EQ(FindFlatVariableId("nope"), -1);
}

TEST_F(VariableNameTest, NamesOfIdsByFormatAndScope) {
    InitVariableNames(2, 2);
    AddVariableName("g0", -5, 0);
    AddVariableName("i1", -1, 1);
    AddVariableName("far", -1, 7);  // map only
    // The scopes -1, -9 and the instance id 100005 all use instance names, and -3 uses none. Id
    // 99999 lies below the first user id, 100001 as a global is a slot without a name, and 100002
    // is beyond the two global slots.
    struct Case {
        int32_t scope, id;
        const char* name;
    } cases[] = {
        {-5, 99999, "<unknown variable>"},
        {-5, 100000, "g0"},
        {-5, 100001, "<unknown variable>"},
        {-5, 100002, "<unknown variable>"},
        {-1, 100001, "i1"},
        {-9, 100001, "i1"},
        {100005, 100001, "i1"},
        {-1, 100007, "far"},
        {-1, 100003, "<unknown variable>"},
        {-3, 100001, "<unknown variable>"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GetVariableName("", c.scope, c.id), c.name) << c.scope << " " << c.id;
    }
    EXPECT_STREQ(GetVariableOrBuiltinName("", -1, 0), "x");
    // Index 5 is past the single registered built-in and has its own placeholder text.
    EXPECT_STREQ(GetVariableOrBuiltinName("", -1, 5), "<unknown built-in variable>");

    // With the flag off the same global id is looked up in the flat list, so 100000 now gives
    // "flat0" instead of "g0".
    Header_SetBytecodeFormat(false);
    BindVariableName("flat0");
    EXPECT_STREQ(GetVariableName("", -5, 100000), "flat0");
    EXPECT_STREQ(GetVariableName("", -5, 100001), "<unknown variable>");
}

TEST_F(VariableNameTest, GlobalObjectUsesGlobalNamesOthersInstanceNames) {
    InitVariableNames(1, 1);
    ZKObjectBase* global = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    ZKObjectBase* other = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    g_pGlobal = global;
    EXPECT_EQ(GetOrAddVariableSlot(global, "g"), 0);
    EXPECT_EQ(GetOrAddVariableSlot(global, "h"), 1);  // the array grows past its size
    // "g" is slot 0 in both registries, but they are separate: "h" exists for the global object
    // alone and "i" for other objects alone.
    EXPECT_EQ(GetOrAddVariableSlot(other, "g"), 0);
    EXPECT_EQ(GetOrAddVariableSlot(other, "i"), 1);
    EXPECT_EQ(FindVariableSlot(global, "i"), -1);
    EXPECT_EQ(FindVariableSlot(other, "h"), -1);
    EXPECT_EQ(FindVariableSlot(global, "h"), 1);
    JS_SetRuntimeOn(true);
    EXPECT_EQ(FindVariableSlot(global, "i"), 1);  // the runtime's objects share one map
    // The switch is global and the fixture does not reset it.
    JS_SetRuntimeOn(false);
    ZKObjectBase::Release(global);
    ZKObjectBase::Release(other);
}

// Global names are found through an index: the lowest slot holding a name,
// also after a slot's name is replaced and when the data file lists a name
// twice.
TEST_F(VariableNameTest, GlobalNamesAreFoundAtTheirLowestSlot) {
    InitVariableNames(8, 1);
    ZKObjectBase* global = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    g_pGlobal = global;
    AddVariableName("twice", VARIABLE_SCOPE_GLOBAL, 5);
    EXPECT_EQ(FindVariableSlot(global, "twice"), 5);
    // The same name now sits in slots 5 and 3, and the lookup has to move to the lower one.
    AddVariableName("twice", VARIABLE_SCOPE_GLOBAL, 3);
    EXPECT_EQ(FindVariableSlot(global, "twice"), 3);
    AddVariableName("other", VARIABLE_SCOPE_GLOBAL, 3);  // replaces the lower one
    // Renaming slot 3 must uncover the copy in slot 5, not lose the name.
    EXPECT_EQ(FindVariableSlot(global, "twice"), 5);
    EXPECT_EQ(FindVariableSlot(global, "other"), 3);
    std::vector<int32_t> slots;
    // The slots are recorded instead of predicted, because 3 and 5 are already taken and the new
    // names go around them. The registry grows far beyond its 8 slots on the way.
    for (int i = 0; i < 20000; ++i) slots.push_back(GetOrAddVariableSlot(global, std::string("g").append(std::to_string(i)).c_str()));
    // Steps of 997 sample 21 of the 20000 names.
    for (int i = 0; i < 20000; i += 997) EXPECT_EQ(FindVariableSlot(global, std::string("g").append(std::to_string(i)).c_str()), slots[i]);
    EXPECT_EQ(FindVariableSlot(global, "g20000"), -1);
    // Asking again for a known name returns its old slot and adds nothing.
    EXPECT_EQ(GetOrAddVariableSlot(global, "g7"), slots[7]);
    ZKObjectBase::Release(global);
}

// Names added without a slot take the lowest empty item, those the data
// file left free below its own slots first, then the end; a fresh start
// begins at 0 again.
TEST_F(VariableNameTest, AddedNamesFillTheLowestEmptyItemsThenTheEnd) {
    // The registries are not freed between the rounds, so the second shows that InitVariableNames
    // alone restarts the search for empty items at 0.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        InitVariableNames(0, 20);
        AddVariableName("two", VARIABLE_SCOPE_INSTANCE, 2);
        AddVariableName("five", VARIABLE_SCOPE_INSTANCE, 5);
        std::vector<int32_t> slots;
        for (int i = 0; i < 40; ++i)
            slots.push_back(
                GetOrAddVariableSlot(nullptr, std::string("n").append(std::to_string(i)).c_str()));
        // Slots 2 and 5 are taken, so the first six names go around them.
        const std::vector<int32_t> first = {0, 1, 3, 4, 6, 7};
        EXPECT_EQ(std::vector<int32_t>(slots.begin(), slots.begin() + 6), first);
        // From here on both taken slots lie below, so name i gets slot i + 2: 6 gets 8 and 39 gets
        // 41. Name 18 gets slot 20, the first past the initial size of 20.
        for (int i = 6; i < 40; ++i) EXPECT_EQ(slots[i], i + 2) << i;
        EXPECT_EQ(FindInstanceVariableSlot("n39"), 41);
        // 40 added names and the two fixed ones fill slots 0 to 41 without a gap.
        EXPECT_EQ(Variable_InstanceNameCount(), 42);
    }
}

// The map keeps its own copy of every instance name: thousands of short
// names and two far longer than the rest stay readable side by side, the
// map's name of a slot beyond the array included, until the registries are
// freed.
TEST_F(VariableNameTest, InstanceNamesOfEveryLengthStayFoundAmongThousands) {
    // The second round repeats everything after Variable_FreeAll, so names stored after a full
    // release are covered too.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        InitVariableNames(0, 0);
        const std::string longName(40000, 'w');
        const std::string beyond = std::string(30000, 'b').append("_beyond");
        std::vector<std::string> names;
        for (int i = 0; i < 6000; ++i) {
            names.push_back(std::string("name_").append(std::to_string(i)));
            // Puts the long name between short ones, at position 2501.
            if (i == 2500) names.push_back(longName);
        }
        for (size_t i = 0; i < names.size(); ++i) {
            ASSERT_EQ(GetOrAddVariableSlot(nullptr, names[i].c_str()), static_cast<int32_t>(i));
            // A far slot registered midway must not move the next free one: the following name
            // still gets 3001.
            if (i == 3000) AddVariableName(beyond.c_str(), VARIABLE_SCOPE_INSTANCE, 10000000);
        }
        for (size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(FindInstanceVariableSlot(names[i].c_str()), static_cast<int32_t>(i)) << i;
        EXPECT_EQ(FindInstanceVariableSlot(beyond.c_str()), 10000000);
        // The pointer leads to the map's own copy, so it is compared before Variable_FreeAll
        // releases it.
        const char* mapped = Variable_InstanceSlotName(10000000);
        ASSERT_NE(mapped, nullptr);
        EXPECT_EQ(mapped, beyond);
        Variable_FreeAll();
        EXPECT_EQ(FindInstanceVariableSlot(longName.c_str()), -1);
        EXPECT_EQ(FindInstanceVariableSlot("name_0"), -1);
    }
}

// One function and two code entries, the second without locals; the offsets used by both tests
// below depend on this layout.
ChunkImage LocalsImage() {
    vtwriter::FunctionsDesc f;
    f.functions.push_back({"show_debug_message", {}});
    f.codeLocals.push_back({"vtl_Script_scr_a", {"i", "total"}});
    f.codeLocals.push_back({"vtl_Script_scr_b", {}});
    return BuildChunkImage({vtwriter::FunctionsChunk(f)});
}

TEST_F(VariableNameTest, ScriptLocalNamesAreReadThroughTheView) {
    const ChunkImage image = LocalsImage();
    CDataView view = image.ViewOf("FUNC");
    // The locals table follows the function count of 4 bytes and the single function record of 12.
    const uint32_t table = static_cast<uint32_t>(view.ChunkBegin() + 4 + 12);
    ASSERT_TRUE(LoadScriptLocalNames(view, table)) << view.Error();
    EXPECT_EQ(Variable_ScriptLocalsCount(), 2);
    EXPECT_STREQ(GetVariableName("vtl_Script_scr_a", -7, 100001), "total");
    // Scope -12 reads the same local names as -7.
    EXPECT_STREQ(GetVariableName("vtl_Script_scr_a", -12, 100000), "i");
    // scr_a has two locals, so 100002 is one past the last. An entry without locals and an
    // unlisted code name give the same placeholder.
    EXPECT_STREQ(GetVariableName("vtl_Script_scr_a", -7, 100002), "<unknown variable>");
    EXPECT_STREQ(GetVariableName("vtl_Script_scr_b", -7, 100000), "<unknown variable>");
    EXPECT_STREQ(GetVariableName("vtl_Script_nope", -7, 100000), "<unknown variable>");
}

TEST_F(VariableNameTest, DamagedLocalTablesAreRejected) {
    const ChunkImage good = LocalsImage();
    const uint32_t table = static_cast<uint32_t>(good.ViewOf("FUNC").ChunkBegin() + 4 + 12);
    // Offsets in the table: 0 is the record count, 4 the first record's local count, 8 its code
    // name and 16 the name of its first local.
    struct Case {
        const char* what;
        size_t at;  // byte offset from the table
        uint32_t word;
    } cases[] = {
        {"record count beyond the chunk", 0, 0x10000000},
        {"negative record count", 0, 0xFFFFFFFF},
        {"local count beyond the chunk", 4, 1000},
        {"code name outside the image", 8, 0x7FFFFFF0},
        {"local name outside the image", 16, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        ChunkImage image = good;
        const size_t at = table + c.at;
        // Stores the word lowest byte first, so 0x7FFFFFF0 becomes F0 FF FF 7F.
        for (int b = 0; b < 4; ++b) image.bytes[at + b] = static_cast<uint8_t>(c.word >> (8 * b));
        CDataView view = image.ViewOf("FUNC");
        EXPECT_FALSE(LoadScriptLocalNames(view, table)) << c.what;
        EXPECT_TRUE(view.Failed()) << c.what;
        // A failure part-way, as with a bad local name inside the first record, must leave no
        // records behind.
        EXPECT_EQ(Variable_ScriptLocalsCount(), 0) << c.what;
    }
}

}  // namespace
