// The remote debugger's reads and writes of the game's state over loopback:
// variables and arrays, values set from the tool, ds structures, pixels,
// watches run by the bytecode machine, the profiler's tree and the rooms and
// timelines of the game-structure packet; and what each refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/timeline.h"
#include "engine/graphics/texture_table.h"
#include "engine/net/debug_reads.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/run/profiler.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/event.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_frame.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_grid.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_priority.h"
#include "engine/support/ds_stack_queue.h"
#include "tests/common/vm_assembler.h"
#include "tests/net/debug_tool.h"

namespace {

constexpr int32_t kId = 100007;
constexpr int32_t kHp = 100000;    // instance slot 0
constexpr int32_t kLoot = 100001;  // instance slot 1
// This is the same number as kHp: instance and global variables are numbered separately from
// 100000, so an id means nothing until the object or the value kind says which set it belongs to.
constexpr int32_t kScore = 100000;  // global slot 0

// One value of a reply as text.
std::string ValueText(CDebugReader& r) {
    // A value is a kind word followed by a payload whose size depends on that kind. Each case must
    // take exactly its own payload, because the callers go on reading from the same reader; one
    // field too few or too many would shift every later value of the reply.
    uint32_t kind = 0;
    if (!r.U32(&kind)) return "<missing>";
    char text[128];
    double d = 0;
    uint64_t u = 0;
    int32_t i = 0;
    std::string s;
    switch (kind) {
        case VALUE_REAL: r.F64(&d); std::snprintf(text, sizeof text, "real %g", d); break;
        // A bool travels as an eight-byte double, like a real, so only the kind word tells the two
        // apart.
        case VALUE_BOOL: r.F64(&d); std::snprintf(text, sizeof text, "bool %g", d); break;
        case VALUE_INT32: r.S32(&i); std::snprintf(text, sizeof text, "int32 %d", i); break;
        case VALUE_STRING: r.String(&s); return "\"" + s + "\"";
        case VALUE_ARRAY:
            // An array is not sent in full here, only its handle and its row count. The handle is
            // split back into owner and variable id, so the loot array of the test instance prints
            // as "array 100007:100001 rows 12".
            r.U64(&u);
            r.S32(&i);
            std::snprintf(text, sizeof text, "array %d:%d rows %d", static_cast<int32_t>(u >> 32),
                          static_cast<int32_t>(u), i);
            break;
        case VALUE_OBJECT: r.U64(&u); std::snprintf(text, sizeof text, "object %llu", static_cast<unsigned long long>(u)); break;
        default: std::snprintf(text, sizeof text, "kind %u", kind); break;
    }
    return text;
}

// Packs the owner into the high 32 bits and the variable id into the low 32, the form ValueText
// takes apart. Both go through uint32_t first: a negative id widened directly would be
// sign-extended and fill the owner's half with ones.
uint64_t ArrayHandle(int32_t owner, int32_t id) {
    return static_cast<uint64_t>(static_cast<uint32_t>(owner)) << 32 | static_cast<uint32_t>(id);
}

// Gives each test a running server, a small variable table, one instance at (12, 34) and a tool
// that has already logged in. The helpers below build a request, send it and cut the reply down to
// what the test compares.
class DebugReadsTest : public DebugServerFixture {
protected:
    // The base set-up comes first because the tool connects to the port it provides. The slots
    // registered here must agree with kHp, kLoot and kScore, which are 100000 plus the slot. The
    // instance goes into the id map so that requests can find it by id.
    void SetUp() override {
        DebugServerFixture::SetUp();
        InitVariableNames(4, 4, 0);
        AddVariableName("hp", VARIABLE_SCOPE_INSTANCE, 0);
        AddVariableName("loot", VARIABLE_SCOPE_INSTANCE, 1);
        AddVariableName("score", VARIABLE_SCOPE_GLOBAL, 0);
        GlobalObject_Create(4);
        instance = std::make_unique<CInstance>(12.0f, 34.0f, kId, 3, false);
        InstanceIdMap().Insert(kId, instance.get());
        tool = std::make_unique<DebugTool>(port);
        ASSERT_TRUE(tool->LogIn());
    }
    // Undoes SetUp in reverse. The id map entry is deleted before the instance is destroyed, since
    // the map holds a plain pointer that would otherwise dangle, and the base is torn down only
    // after everything built on it.
    void TearDown() override {
        tool.reset();
        InstanceIdMap().Delete(kId);
        instance.reset();
        GlobalObject_Release();
        DebugServerFixture::TearDown();
    }
    // The reply data of one request (after the reply's header words).
    std::vector<uint8_t> Ask(uint32_t command, const std::vector<uint8_t>& data) {
        tool->Send(DebugRequest(command, data));
        const std::vector<uint8_t> r = tool->Reply();
        // The header is three words, the last being the command answered. EXPECT is used with an
        // early return because gtest's ASSERT macros cannot be used in a function that returns a
        // value; a short reply then comes back as empty data.
        EXPECT_GE(r.size(), 12u) << "no reply to " << command;
        if (r.size() < 12) return {};
        EXPECT_EQ(ReadWordLE(r.data() + 8), command);
        return std::vector<uint8_t>(r.begin() + 12, r.end());
    }
    // Sends one numeric write and returns the status word of the reply. The kind selects the
    // target and a, b and c address a place in it, as the case table of the set-value test shows.
    // A reply that is not exactly one word gives 99, which can match neither 0 nor 1.
    uint32_t SetValue(uint32_t kind, int32_t a, int32_t b, int32_t c, double value) {
        CDebugWriter w;
        w.U32(kind);
        w.S32(a);
        w.S32(b);
        w.S32(c);
        // The kind word of the value itself, 0 for a real, which is followed by eight bytes of
        // double. A text has 1 here and a string after it.
        w.U32(0);
        w.F64(value);
        const std::vector<uint8_t> reply = Ask(DEBUG_CMD_SET_VALUE, w.Data());
        return reply.size() == 4 ? ReadWordLE(reply.data()) : 99;
    }
    RValue Var(ZKObjectBase* o, int32_t id, uint32_t index = BUILTIN_NO_INDEX) {
        RValue v;
        GetVariableById(o, id, index, &v);
        return v;
    }

    std::unique_ptr<CInstance> instance;
    std::unique_ptr<DebugTool> tool;
};

TEST_F(DebugReadsTest, VariablesAndArraysAreReadByHandle) {
    RValue hp = RValue::Real(42);
    SetVariableById(instance.get(), kHp, BUILTIN_NO_INDEX, &hp);
    for (int32_t row = 0; row < 12; ++row) {
        RValue cell = RValue::Real(row * 10);
        // A two-dimensional index is flattened as row * 32000 + column. Row 11 has column 11 % 3 =
        // 2, so its index is 352002 and its value 110. Writing only that one cell still makes the
        // row three long, with zeros before it.
        SetVariableById(instance.get(), kLoot, static_cast<uint32_t>(row * 32000 + row % 3), &cell);
    }
    RValue score;
    score = "high";
    SetGlobalVariable(kScore, BUILTIN_NO_INDEX, &score);

    // The instance: its place fields, then its variables by name and id; the
    // array variable carries the handle the array read takes.
    std::vector<uint8_t> data = Ask(DEBUG_CMD_INSTANCES, DebugWords({1, kId}));
    CDebugReader r(data.data(), data.size());
    uint32_t word = 0, count = 0;
    int32_t id = 0;
    std::string name;
    ASSERT_TRUE(r.U32(&word) && word == static_cast<uint32_t>(kId));
    ASSERT_TRUE(r.U32(&word) && word == 1);
    ASSERT_TRUE(r.U32(&count));
    std::vector<std::string> lines;
    for (uint32_t k = 0; k < count; ++k) {
        ASSERT_TRUE(r.String(&name) && r.S32(&id));
        lines.push_back(name + " " + std::to_string(id) + " " + ValueText(r));
    }
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1].substr(0, 2), "x ");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 7), "real 12");
    EXPECT_EQ(lines[5], "hp 100000 real 42");
    EXPECT_EQ(lines[6], "loot 100001 array 100007:100001 rows 12");
    EXPECT_EQ(r.Left(), 0u);

    // Rows 10 and 11 from row 10 (at most ten rows are sent); a handle that
    // names no array reads as -1.
    data = Ask(DEBUG_CMD_ARRAYS, [&] {
        CDebugWriter w;
        // Three reads, each a handle and the first row wanted: the end of the array, a variable
        // that holds the real 42 and so is no array, and the array from its start, which has more
        // rows than one reply carries.
        w.U32(3);
        w.U64(ArrayHandle(kId, kLoot));
        w.S32(10);
        w.U64(ArrayHandle(kId, kHp));
        w.S32(0);
        w.U64(ArrayHandle(kId, kLoot));
        w.S32(0);
        return w.Data();
    }());
    r = CDebugReader(data.data(), data.size());
    uint64_t handle = 0;
    int32_t rows = 0, first = 0, length = 0;
    uint32_t sent = 0;
    ASSERT_TRUE(r.U64(&handle) && r.S32(&rows) && r.S32(&first) && r.U32(&sent));
    EXPECT_EQ(handle, ArrayHandle(kId, kLoot));
    EXPECT_EQ(rows, 12);
    EXPECT_EQ(first, 10);
    ASSERT_EQ(sent, 2u);
    // Row 10 holds [0, 10 * 10]: column 10 % 3 == 1.
    ASSERT_TRUE(r.S32(&length) && r.U32(&word));
    EXPECT_EQ(length, 2);
    EXPECT_EQ(ValueText(r), "real 0");
    EXPECT_EQ(ValueText(r), "real 100");
    ASSERT_TRUE(r.S32(&length) && r.U32(&word));
    EXPECT_EQ(length, 3);
    // The cells of row 11 are read only to move the reader past them to the next answer.
    for (int k = 0; k < 3; ++k) ValueText(r);
    // For a handle that names no array the answer stops after the -1. Reading a first row or a
    // count here would eat into the third answer, which follows directly.
    ASSERT_TRUE(r.U64(&handle) && r.S32(&rows));
    EXPECT_EQ(rows, -1);
    ASSERT_TRUE(r.U64(&handle) && r.S32(&rows) && r.S32(&first) && r.U32(&sent));
    EXPECT_EQ(sent, 10u);

    // The global object by its object handle.
    data = Ask(DEBUG_CMD_OBJECTS, [&] {
        CDebugWriter w;
        w.U32(2);
        // An object handle has 1 in its high half and the object's slot table index in its low
        // half. The second handle, 1 << 40, has 256 in the high half, so it matches no object.
        w.U64(uint64_t{1} << 32 | static_cast<uint32_t>(g_pGlobal->m_SlotTableIndex));
        w.U64(uint64_t{1} << 40);  // names nothing
        return w.Data();
    }());
    r = CDebugReader(data.data(), data.size());
    // The word after the handle says whether the object was found, and a count of variables
    // follows it. For the handle that names nothing the word is 0.
    ASSERT_TRUE(r.U64(&handle) && r.U32(&word) && word == 1 && r.U32(&count));
    ASSERT_EQ(count, 1u);
    ASSERT_TRUE(r.String(&name) && r.S32(&id));
    EXPECT_EQ(id, kScore);
    EXPECT_EQ(ValueText(r), "\"high\"");
    ASSERT_TRUE(r.U64(&handle) && r.U32(&word));
    EXPECT_EQ(word, 0u);
}

TEST_F(DebugReadsTest, SetValueWritesVariablesElementsAndCells) {
    const int32_t list = Ds.lists.Store(new CDS_List());
    RValue zero = RValue::Real(0);
    // The list needs one element because a write never extends it: position 0 can be set, while
    // position 1 is refused in the table below.
    Ds.lists.Get(list)->Add(&zero);
    const int32_t grid = DS_CreateGrid(2, 2);
    const int32_t map = Ds.maps.Store(new CDS_Map());
    DsMapAddKeyValue(Ds.maps.Get(map), "gold", nullptr, 1);
    const int32_t buffer = CreateBuffer(8, buffer_fixed, 1);

    // What a, b and c mean depends on the kind: instance id, variable and array index for 0;
    // variable in b for 1; list and position for 2; grid, x and y for 3; map and entry position
    // for 4; buffer and byte offset for 5. An index of -1 means the whole variable. The last field
    // is the status expected back.
    struct Case {
        const char* what;
        uint32_t kind;
        int32_t a, b, c;
        uint32_t done;
    } cases[] = {
        {"instance variable", 0, kId, kHp, -1, 1},
        {"instance array element", 0, kId, kLoot, 32000 + 1, 1},
        {"missing instance", 0, kId + 1, kHp, -1, 0},
        {"read-only built-in", 0, kId, FindBuiltinVariable("id"), -1, 0},
        {"global variable", 1, 0, kScore, -1, 1},
        {"list element", 2, list, 0, 0, 1},
        {"list element past its end", 2, list, 1, 0, 0},
        {"grid cell", 3, grid, 1, 1, 1},
        {"grid cell outside", 3, grid, 2, 0, 0},
        {"map value by position", 4, map, 0, 0, 1},
        {"map position past its end", 4, map, 1, 0, 0},
        {"buffer byte", 5, buffer, 7, 0, 1},
        {"buffer byte past its end", 5, buffer, 8, 0, 0},
        {"missing list", 2, list + 5, 0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SetValue(c.kind, c.a, c.b, c.c, 9), c.done) << c.what;
    EXPECT_EQ(Var(instance.get(), kHp).val, 9);
    EXPECT_EQ(Var(instance.get(), kLoot, 32000 + 1).val, 9);
    EXPECT_EQ(Var(g_pGlobal, kScore).val, 9);
    EXPECT_EQ(Ds.lists.Get(list)->GetItem(0)->val, 9);
    EXPECT_EQ(Ds.grids.Get(grid)->Cell(1, 1)->val, 9);
    EXPECT_EQ(Ds.maps.Get(map)->First()->value.val, 9);
    EXPECT_EQ(GetBuffer(buffer)->m_pData[7], 9);
    // The refused write to the built-in id must leave it alone; had it gone through, the id would
    // now be 9 and no longer agree with the id map's key.
    EXPECT_EQ(instance->i_id, kId);

    // A text value.
    CDebugWriter w;
    // Built by hand because SetValue can only send a real. The words are target kind 0, the
    // instance, the variable, index -1 for no array element, and value kind 1 for text. The write
    // also changes hp from the real 9 to a string.
    for (uint32_t v : {0u, static_cast<uint32_t>(kId), static_cast<uint32_t>(kHp), 0xFFFFFFFFu, 1u}) w.U32(v);
    w.String("full");
    const std::vector<uint8_t> reply = Ask(DEBUG_CMD_SET_VALUE, w.Data());
    ASSERT_EQ(reply.size(), 4u);
    EXPECT_EQ(ReadWordLE(reply.data()), 1u);
    const RValue text = Var(instance.get(), kHp);
    ASSERT_EQ(text.Kind(), VALUE_STRING);
    EXPECT_STREQ(text.pString->Text(), "full");
    // Writes the server refuses are answered with status 0 and must not surface as runtime errors
    // in the game.
    EXPECT_TRUE(RuntimeError_RecordedMessages().empty());
}

TEST_F(DebugReadsTest, DataStructuresAreReadFromTheirStart) {
    const RValue one = RValue::Real(1), two = RValue::Real(2), three = RValue::Real(3);
    auto* list = new CDS_List();
    for (const RValue* v : {&one, &two, &three}) list->Add(v);
    auto* stack = new CDS_Stack();
    for (const RValue* v : {&one, &two, &three}) stack->Push(v);
    auto* queue = new CDS_Queue();
    for (const RValue* v : {&one, &two, &three}) queue->Enqueue(v);
    auto* priority = new CDS_Priority();
    priority->Add(&one, &three);
    priority->Add(&two, &one);
    auto* map = new CDS_Map();
    DsMapAddKeyValue(map, "a", nullptr, 1);
    // The last two arguments are the text and the number of the value: a null text stores the
    // number, so "a" holds the real 1 and "b" the string "bee".
    DsMapAddKeyValue(map, "b", "bee", 0);
    const int32_t lists = Ds.lists.Store(list), stacks = Ds.stacks.Store(stack);
    const int32_t queues = Ds.queues.Store(queue), priorities = Ds.priorities.Store(priority);
    const int32_t maps = Ds.maps.Store(map);
    const int32_t grids = DS_CreateGrid(3, 2);
    // This is the last of the six cells, so a read starting at cell 4 sends a zero and then this
    // 3.
    DsGrid_SetCell(Ds.grids.Get(grids), 2, 1, &three);

    // The size in the expected text is that of the whole structure, whatever the start: a list of
    // three read from position 7 still answers 3, with no elements. A structure that does not
    // exist answers -1 and nothing more.
    struct Case {
        int32_t kind, index, start;
        const char* contents;  // size, then the elements sent
    } cases[] = {
        // A map in its own order (its first entry first), as ds_map_find_first walks it.
        {0, maps, 0, "2: \"b\" \"bee\" \"a\" real 1"},
        {0, maps, 1, "2: \"a\" real 1"},
        {1, lists, 1, "3: real 2 real 3"},
        {1, lists, 7, "3:"},
        {2, stacks, 0, "3: real 1 real 2 real 3"},
        {3, queues, 2, "3: real 3"},
        {4, grids, 4, "6 3x2: real 0 real 3"},
        {5, priorities, 0, "2: real 1 real 3 real 2 real 1"},
        {1, lists + 40, 0, "-1"},
        {4, -1, 0, "-1"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> data = Ask(DEBUG_CMD_STRUCTURES, DebugWords({1, static_cast<uint32_t>(c.kind),
                                                                                static_cast<uint32_t>(c.index),
                                                                                static_cast<uint32_t>(c.start)}));
        CDebugReader r(data.data(), data.size());
        int32_t kind = 0, index = 0, size = 0, width = 0, height = 0;
        uint32_t sent = 0;
        ASSERT_TRUE(r.S32(&kind) && r.S32(&index) && r.S32(&size));
        std::string text = std::to_string(size);
        if (size >= 0) {
            // Only grids send their width and height, between the size and the count of cells.
            if (kind == 4) {
                ASSERT_TRUE(r.S32(&width) && r.S32(&height));
                text += " " + std::to_string(width) + "x" + std::to_string(height);
            }
            text += ":";
            ASSERT_TRUE(r.U32(&sent));
            // Maps send a key and a value for each entry, and priority queues a value and its
            // priority, so an element there is two values. Two map entries give four values to
            // read.
            const uint32_t values = sent * (kind == 0 || kind == 5 ? 2 : 1);
            for (uint32_t k = 0; k < values; ++k) text.append(" ").append(ValueText(r));
        }
        EXPECT_EQ(text, c.contents) << "kind " << c.kind << " start " << c.start;
        EXPECT_EQ(r.Left(), 0u);
    }
}

TEST_F(DebugReadsTest, TexturesAreSentAsPixels) {
    // Two pixels as red, green, blue and alpha bytes. The reply holds them as words with alpha in
    // the top byte, so 0, 0, 255, 128 becomes 0x800000FF. The 8 before them is the byte count, 2 *
    // 1 * 4. An entry that gets no pixels is answered by its number and 0xFFFFFFFF.
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 128};
    const int32_t texture = GR_Texture_Create_From_Pixels(2, 1, rgba, sizeof rgba);
    ASSERT_GE(texture, 0);
    const std::vector<uint8_t> data =
        Ask(DEBUG_CMD_TEXTURES, DebugWords({3, static_cast<uint32_t>(texture), 0, 999, 0, 5, 1}));
    EXPECT_EQ(data, DebugWords({static_cast<uint32_t>(texture), 2, 1, 8, 0xFFFF0000u, 0x800000FFu, 999,
                                0xFFFFFFFFu, 5, 0xFFFFFFFFu}));
    GR_Texture_Free(texture);
}

// A watch: self, the code, its variable and function references.
void Watch(CDebugWriter& w, int32_t self, const std::string& text, std::vector<std::pair<uint32_t, int32_t>> variables = {}) {
    std::string error;
    std::unique_ptr<VMWriteBuffer> code = VM_Assemble(text, &error);
    // ASSERT returns only from this helper, not from the test that called it. After a failure the
    // request lacks this watch although the count already written includes it.
    ASSERT_TRUE(code) << error;
    w.S32(self);
    w.U32(static_cast<uint32_t>(code->m_length));
    w.Bytes(code->m_pCode, static_cast<size_t>(code->m_length));
    w.U32(static_cast<uint32_t>(variables.size()));
    for (const auto& [offset, id] : variables) {
        w.U32(offset);
        w.S32(id);
    }
    // The count of function references is written even though it is zero, because the next watch
    // starts right after it.
    w.U32(0);
}

TEST_F(DebugReadsTest, WatchesRunThroughTheBytecodeMachine) {
    RValue hp = RValue::Real(40);
    SetVariableById(instance.get(), kHp, BUILTIN_NO_INDEX, &hp);
    CDebugWriter w;
    w.U32(8);
    // hp + 2 of the instance; the reference word (byte 4) gets hp's id.
    Watch(w, kId, "push.v v:-1:0\npush.d 2\nadd.d.v\nreturn.v", {{4, kHp}});
    Watch(w, -1, "push.i 7\nreturn.i");
    Watch(w, kId + 1, "push.i 7\nreturn.i");                      // no such instance
    Watch(w, -1, "here: branch @here");                           // never ends
    Watch(w, -1, "push.i 1\npush.i 0\ndiv.i.i\nreturn.i");        // an error
    Watch(w, -1, "add.i.i\nreturn.i");                            // refused by preparation
    Watch(w, kId, "push.v v:-1:0\nreturn.v", {{40, kHp}});        // a reference off the code
    Watch(w, -1, "push.v v:-5:0\nreturn.v", {{4, 123456}});       // an id outside the tables
    const std::vector<uint8_t> data = Ask(DEBUG_CMD_WATCHES, w.Data());
    CDebugReader r(data.data(), data.size());
    std::vector<std::string> answers;
    uint32_t ok = 0;
    std::string text;
    while (r.Left() > 0 && r.U32(&ok)) answers.push_back(ok ? ValueText(r) : (r.String(&text), text));
    // Whatever stops a watch, be it a missing instance, the step limit, a division by zero or code
    // refused before it runs, the tool gets the same text. Only the first two watches give values:
    // 40 + 2 = 42 and the plain 7.
    const std::vector<std::string> expected = {"real 42", "int32 7", "Unable to evaluate", "Unable to evaluate",
                                               "Unable to evaluate", "Unable to evaluate", "Unable to evaluate",
                                               "Unable to evaluate"};
    EXPECT_EQ(answers, expected);
    // The game is unharmed: no error reached it and the step limit is back.
    EXPECT_TRUE(RuntimeError_RecordedMessages().empty());
    // Checks that the machine's error suppression has been left off after the failing watches;
    // left on, it would carry over into the game's own code.
    EXPECT_FALSE(RuntimeErrors.suppress);
    EXPECT_EQ(VMState.stepLimit, 0);
}

// The answers of a watches reply: a value as text, or the reason.
std::vector<std::string> WatchAnswers(CDebugReader& r, uint32_t count) {
    std::vector<std::string> answers;
    uint32_t ok = 0;
    std::string text;
    // A nonzero word is followed by a value and zero by a reason string. The loop goes by count
    // rather than to the end of the data because in a batch the next command's number follows, and
    // it would be taken for another answer.
    for (uint32_t k = 0; k < count && r.U32(&ok); ++k) answers.push_back(ok ? ValueText(r) : (r.String(&text), text));
    return answers;
}

// One request's watches share a bound on the work they may do, so a request
// of many watches that never end holds the frame no longer than a few of
// them: the rest, a quick one after them included, are not evaluated, and a
// later request evaluates them afresh. A batch's watch commands share it too.
TEST_F(DebugReadsTest, ARequestsWatchesShareOneBoundOnTheirWork) {
    constexpr uint32_t kLooping = 12;
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "in a batch" : "one command");
        CDebugWriter w;
        if (batch) {
            w.S32(2);
            w.U32(DEBUG_CMD_WATCHES);
        }
        // One command carries all 13 watches. A batch carries two commands, each with its own
        // count: 6 endless watches, then 6 more and the quick one.
        w.U32(batch ? kLooping / 2 : kLooping + 1);
        for (uint32_t k = 0; k < kLooping / 2; ++k) Watch(w, -1, "here: branch @here");
        if (batch) {
            w.U32(DEBUG_CMD_WATCHES);
            w.U32(kLooping / 2 + 1);
        }
        for (uint32_t k = 0; k < kLooping / 2; ++k) Watch(w, -1, "here: branch @here");
        Watch(w, -1, "push.i 7\nreturn.i");
        const int64_t before = VMState.stepsCounted;
        const std::vector<uint8_t> data = Ask(batch ? DEBUG_CMD_BATCH : DEBUG_CMD_WATCHES, w.Data());
        const int64_t steps = VMState.stepsCounted - before;
        CDebugReader r(data.data(), data.size());
        uint32_t word = 0;
        if (batch) {
            ASSERT_TRUE(r.U32(&word) && word == DEBUG_CMD_WATCHES);
        }
        // A batch reply repeats each command's number before its answers, so the two halves are
        // read apart and joined. Both forms then give 13 answers in request order and can be
        // checked alike.
        std::vector<std::string> answers = WatchAnswers(r, batch ? kLooping / 2 : kLooping + 1);
        if (batch) {
            ASSERT_TRUE(r.U32(&word) && word == DEBUG_CMD_WATCHES);
            const std::vector<std::string> second = WatchAnswers(r, kLooping / 2 + 1);
            answers.insert(answers.end(), second.begin(), second.end());
        }
        EXPECT_EQ(r.Left(), 0u);
        ASSERT_EQ(answers.size(), kLooping + 1);
        // Some ran to their own limit; from the first that found the work
        // spent, none ran.
        size_t ran = 0;
        while (ran < answers.size() && answers[ran] == "Unable to evaluate") ++ran;
        EXPECT_GE(ran, 1u);
        // The bound must run out among the first six watches. In the batch that makes the whole
        // second command unevaluated, which shows that the two commands draw on one bound and not
        // on one each.
        EXPECT_LT(ran, kLooping / 2);
        for (size_t k = ran; k < answers.size(); ++k) EXPECT_EQ(answers[k], "Not evaluated") << k;
        EXPECT_LE(steps, kDebugRequestWork);
        // The total stays within the request's bound, yet each watch that ran used at least its
        // full own allowance, so none was cut short by what the others had spent.
        EXPECT_GE(steps, static_cast<int64_t>(ran) * kDebugWatchSteps);
    }
    // The next request starts with the whole bound.
    CDebugWriter w;
    w.U32(1);
    Watch(w, -1, "push.i 7\nreturn.i");
    const std::vector<uint8_t> data = Ask(DEBUG_CMD_WATCHES, w.Data());
    CDebugReader r(data.data(), data.size());
    EXPECT_EQ(WatchAnswers(r, 1), std::vector<std::string>{"int32 7"});
    EXPECT_EQ(VMState.stepLimit, 0);
}

TEST_F(DebugReadsTest, TheFrameStateCarriesTheProfilersTree) {
    Profiler_Start(nullptr, 0);
    // Skips the frame state up to the profiler's data.
    const auto profile = [this](uint32_t flags) {
        const std::vector<uint8_t> data = Ask(DEBUG_CMD_FRAME_STATE, DebugWords({0, flags}));
        auto r = std::make_unique<std::vector<uint8_t>>(data);
        return r;
    };
    profile(3);  // profiling on; bit 1 clears the tool's flag
    EXPECT_FALSE(Debugger.toolFlag);
    profile(1);
    EXPECT_TRUE(Debugger.toolFlag);
    // The second region is opened inside the first, so it must appear in the tree as its child and
    // not as its sibling. The pops close them innermost first.
    Profiler_Push(2, 17);
    Profiler_Push(1, 4);
    Profiler_Pop();
    Profiler_Pop();
    const std::unique_ptr<std::vector<uint8_t>> data = profile(1);
    CDebugReader r(data->data(), data->size());
    uint32_t word = 0, samples = 0, nodes = 0;
    const uint8_t* bytes = nullptr;
    std::string captured;
    // Skips the two leading words, the samples and 16 further bytes. The samples are four bytes
    // each and vary in number, so their count has to be read to find where the tags begin.
    ASSERT_TRUE(r.U32(&word) && r.U32(&word) && r.U32(&samples) && r.Bytes(4 * samples + 4 + 4 + 8, &bytes));
    ASSERT_TRUE(r.Bytes(2, &bytes) && bytes[0] == 0 && bytes[1] == 0);  // no tags
    ASSERT_TRUE(r.String(&captured) && r.U32(&nodes));
    ASSERT_EQ(nodes, 3u);  // the root, then the two regions
    std::vector<std::string> tree;
    for (uint32_t k = 0; k < nodes; ++k) {
        uint32_t key = 0;
        int32_t child = 0, sibling = 0, frameCalls = 0;
        uint64_t calls = 0, total = 0;
        ASSERT_TRUE(r.U32(&key) && r.S32(&child) && r.S32(&sibling) && r.U64(&calls) && r.U64(&total) &&
                    r.S32(&frameCalls));
        // A node's key has the region's kind in its top 4 bits and its number in the low 28: kind
        // 2, number 17 is 0x20000011. Child links are positions in the list sent, and -1 means
        // there is none.
        tree.push_back(std::to_string(key >> 28) + ":" + std::to_string(key & 0x0FFFFFFF) + " child " +
                       std::to_string(child) + " calls " + std::to_string(calls));
    }
    EXPECT_EQ(tree, (std::vector<std::string>{"0:0 child 1 calls 0", "2:17 child 2 calls 1", "1:4 child -1 calls 1"}));
    uint64_t frame = 0, step = 0;
    EXPECT_TRUE(r.U64(&frame) && r.U64(&step));
    EXPECT_EQ(r.Left(), 0u);

    // Profiling off: no nodes.
    const std::unique_ptr<std::vector<uint8_t>> off = profile(0);
    const std::unique_ptr<std::vector<uint8_t>> again = profile(0);
    // With no nodes the count is followed only by the two closing 64-bit times, so it lies 4 + 8 +
    // 8 = 20 bytes before the end.
    EXPECT_EQ(ReadWordLE(again->data() + again->size() - 20), 0u);
    Profiler_Free();
}

TEST_F(DebugReadsTest, TheGameStructureGivesRoomsAndTimelinesTheirCode) {
    const int32_t room = Room_Add();
    CRoom* r0 = Room_Data(room);
    r0->m_pCreationCode = Room_NewCreationCode(7);
    r0->m_pCreationCode->m_pName = "room_start_code";
    RoomInstanceEntry plain, coded;
    plain.id = 100001;
    coded.id = 100002;
    // AddCode returns a handle, which is what the entry keeps, while 9 is the code's own index and
    // the number the packet reports. The plain entry has no code and must be left out of the
    // room's list.
    coded.creationCode = AddCode(9, 0);
    GetCode(coded.creationCode)->m_pName = "inst_code";
    r0->m_pInstanceEntries->push_back(plain);
    r0->m_pInstanceEntries->push_back(coded);
    Room_Add();  // no creation code
    const int32_t timeline = TimeLine_Add();
    auto* event = new CEvent();
    event->SetCode(new CCode(11, 0));
    TimeLine_Data(timeline)->AddMomentEvent(30, event);
    TimeLine_Data(timeline)->AddMomentScript(60, 0);

    tool->Send(DebugRequest(DEBUG_CMD_GAME_STRUCTURE));
    const std::vector<uint8_t> packet = tool->Reply();
    const std::string bytes(packet.begin(), packet.end());
    // Section tags are sent as little-endian words, so their letters appear reversed in the bytes.
    // The reader starts four bytes on, just past the tag.
    const size_t at = bytes.find("DOCC");
    ASSERT_NE(at, std::string::npos);
    CDebugReader r(packet.data() + at + 4, packet.size() - at - 4);
    uint32_t count = 0, word = 0;
    int32_t index = 0, id = 0;
    uint64_t address = 0;
    std::string name;
    ASSERT_TRUE(r.U32(&count));
    ASSERT_EQ(count, 2u);
    ASSERT_TRUE(r.String(&name) && r.S32(&index) && r.U64(&address) && r.U32(&count));
    EXPECT_EQ(index, 7);
    // The code address has the code's index in its high half, with zero in the low half for its
    // start.
    EXPECT_EQ(address, uint64_t{7} << 32);
    ASSERT_EQ(count, 1u);  // only the instance with creation code
    ASSERT_TRUE(r.S32(&index) && r.U64(&address) && r.String(&name) && r.S32(&id));
    EXPECT_EQ(index, 9);
    EXPECT_EQ(name, "inst_code");
    EXPECT_EQ(id, 100002);
    ASSERT_TRUE(r.String(&name) && r.U32(&word) && r.U32(&count));
    // A room without creation code sends -1 as its index and no address; the count of instances
    // comes straight after it.
    EXPECT_EQ(word, 0xFFFFFFFFu);
    EXPECT_EQ(count, 0u);

    ASSERT_TRUE(r.U32(&word));
    EXPECT_EQ(word, 0x544D4C4Eu);  // "TMLN"
    // The same variable first receives the number of timelines, then the number of moments in the
    // one timeline.
    ASSERT_TRUE(r.U32(&count) && count == 1 && r.String(&name) && r.U32(&count));
    EXPECT_EQ(name, TimeLine_GetName(timeline));
    ASSERT_EQ(count, 2u);
    int32_t step = 0;
    ASSERT_TRUE(r.S32(&step) && r.S32(&index) && r.U64(&address));
    EXPECT_EQ(step, 30);
    EXPECT_EQ(index, 11);
    ASSERT_TRUE(r.S32(&step) && r.S32(&index) && r.U64(&address));
    EXPECT_EQ(step, 60);
    // The address is still sent after this -1, unlike for a room without code, so it has to be
    // read as well.
    EXPECT_EQ(index, -1);  // a script moment names no code object
    EXPECT_EQ(r.Left(), 0u);
}

}  // namespace
