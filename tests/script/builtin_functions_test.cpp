/*
 * Registers small recording functions as built-ins, looks them up and calls them, and checks what
 * reached them and what they left in the result. Table positions follow the order of registration
 * from 0 and are passed on as literal indices, so moving an AddBuiltinFunction call changes what a
 * test runs. One number space serves several kinds of function: table positions, scripts from
 * 100000 and extension functions from 500000. A call makes its entry current, and the argument
 * getters take the name in their error messages from there. Errors are recorded instead of ending
 * the run, and compared as one text joined with a bar.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/runtime/instance.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/code.h"
#include "engine/script/builtin_results.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/scripts.h"
#include "tests/common/chunk_image.h"
#include "tests/common/error_recording.h"
#include "tools/writer/code_chunks.h"

namespace {

// Starts and ends each test with no built-ins and no scripts. Both tables outlive a single test,
// so leftovers would shift the literal positions used below and could hide names from a lookup.
class BuiltinFunctionTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        Script_FreeAll();
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        Script_FreeAll();
        RecordErrorsTest::TearDown();
    }
};

// Two built-ins with empty bodies: tests tell them apart by address, to see which one an entry
// holds. Neither writes its result, which also serves the test of what a silent built-in leaves
// behind.
void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}
void Other(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Pins the order in which a name is resolved: script, extension function, then built-in, and among
// built-ins of the same name the one registered first.
TEST_F(BuiltinFunctionTest, LookupFindsTheFirstEntryOfANameAndScriptsHideBuiltins) {
    AddBuiltinFunction("draw_self", Nothing, 0, false);
    AddBuiltinFunction("scr_clash", Nothing, 1, true);
    AddBuiltinFunction("draw_self", Other, 2, false);
    // Starts at a value no lookup here returns, so both the 0 of a hit and the -1 of a miss show
    // that the index was written.
    int32_t index = 7;
    EXPECT_TRUE(FindBuiltinFunction("draw_self", &index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(FindBuiltinFunction("Draw_Self", &index));  // case-sensitive
    // A miss does not leave the earlier 0 in place; a caller that ignores the return value still
    // gets an index that fits no function.
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(FindBuiltinFunction("", &index));
    EXPECT_FALSE(FindBuiltinFunction(nullptr, &index));

    // The table already has a scr_clash at position 1. Loading a script of that name must take the
    // name over without the entry being removed.
    const ChunkImage image = BuildChunkImage({vtwriter::ScriptsChunk(
        {vtwriter::ScriptDesc{"scr_a", 0}, vtwriter::ScriptDesc{"scr_clash", 1}})});
    CDataView view = image.ViewOf("SCPT");
    ASSERT_TRUE(Script_Load(view));
    EXPECT_TRUE(FindBuiltinFunction("scr_clash", &index));
    // scr_clash is the second script, position 1, so its index is 100000 + 1.
    EXPECT_EQ(index, 100001);

    // script_execute is the machine's own call in code run as bytecode, the
    // built-in's position in compiled code.
    AddBuiltinFunction("script_execute", Nothing, -1, false);
    EXPECT_TRUE(FindBuiltinFunction("script_execute", &index));
    // Three entries were added before it (draw_self, scr_clash and the second draw_self), so its
    // own position is 3.
    EXPECT_EQ(index, 3);
    // The switch is global state, so it goes back on straight after the one lookup that needs it
    // off. With it off the same name gives 499999, the last index below the extension functions,
    // instead of position 3.
    Code_SetCompiledSwitch(false);
    EXPECT_TRUE(FindBuiltinFunction("script_execute", &index));
    Code_SetCompiledSwitch(true);
    EXPECT_EQ(index, 499999);

    // Extension functions come after scripts and before the built-ins.
    const auto findExtension = BuiltinFunctions.findExtensionFunction;
    // Stands in for the extension lookup: it gives a position among the extension functions, or -1
    // for a name it does not know. The caller adds 500000, so 4 becomes 500004. Position 0 is a
    // hit as well, which ext_only covers: a test for "greater than 0" would lose the first
    // extension function.
    BuiltinFunctions.findExtensionFunction = [](const char* name) {
        const std::string n = name;
        return n == "scr_clash" ? 3 : n == "draw_self" ? 4 : n == "ext_only" ? 0 : -1;
    };
    EXPECT_TRUE(FindBuiltinFunction("scr_clash", &index));
    EXPECT_EQ(index, 100001);
    EXPECT_TRUE(FindBuiltinFunction("draw_self", &index));
    EXPECT_EQ(index, 500004);
    EXPECT_TRUE(FindBuiltinFunction("ext_only", &index));
    EXPECT_EQ(index, 500000);
    // The hook is shared by later lookups, so the saved one goes back before the test moves on.
    BuiltinFunctions.findExtensionFunction = findExtension;

    // Replacing changes only the first entry of the name.
    ReplaceBuiltinFunction("draw_self", Other);
    // Entry 2 has held Other since it was added, so this first round cannot show whether it was
    // touched. The second round, with Nothing, can: entry 0 changes and entry 2 keeps Other.
    EXPECT_EQ(GetBuiltinFunctionEntry(0)->function, Other);
    EXPECT_EQ(GetBuiltinFunctionEntry(2)->function, Other);
    ReplaceBuiltinFunction("draw_self", Nothing);
    EXPECT_EQ(GetBuiltinFunctionEntry(0)->function, Nothing);
    EXPECT_EQ(GetBuiltinFunctionEntry(2)->function, Other);
}

// Names must be neither cut nor borrowed, and entries must keep their position and content while
// the table grows.
TEST_F(BuiltinFunctionTest, NamesOfAnyLengthAndTableGrowth) {
    const char* longName = "switch_irsensor_moment_config_set_preprocess_intensity_threshold";
    // 64 characters need 65 bytes with the terminator, so a 64-byte name field could not hold this
    // one. The assertion keeps the length from changing unnoticed when the literal is edited.
    ASSERT_EQ(std::string(longName).size(), 64u);
    AddBuiltinFunction(longName, Nothing, 1, true);
    // Each name lives in a temporary string that dies at the end of its statement, so finding f999
    // later works only if the table keeps its own copy. With the long name at position 0, f0 lands
    // at 1 and f999 at 1000.
    for (int i = 0; i < 1000; ++i)
        AddBuiltinFunction(std::string("f").append(std::to_string(i)).c_str(), Other, i, false);
    EXPECT_EQ(BuiltinFunctionCount(), 1001);

    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t argc = 0;
    bool flag = false;
    ASSERT_TRUE(GetBuiltinFunctionInfo(0, &name, &fn, &argc, &flag));
    EXPECT_STREQ(name, longName);
    EXPECT_EQ(fn, Nothing);
    EXPECT_EQ(argc, 1);
    EXPECT_TRUE(flag);
    int32_t index = -1;
    EXPECT_TRUE(FindBuiltinFunction("f999", &index));
    EXPECT_EQ(index, 1000);
    EXPECT_EQ(GetBuiltinFunctionEntry(1000)->reserved, -1);

    // Valid positions run from 0 to 1000, so 1001 is the first one past the end. A refused
    // position must leave the outputs as they were.
    name = "untouched";
    EXPECT_FALSE(GetBuiltinFunctionInfo(1001, &name, &fn, &argc, &flag));
    EXPECT_FALSE(GetBuiltinFunctionInfo(-1, &name, &fn, &argc, &flag));
    EXPECT_STREQ(name, "untouched");
}

// The argument count of any function index: the entry's for a built-in, -1
// for a script, the extension function's own for an extension function.
TEST_F(BuiltinFunctionTest, ArgumentCountsByFunctionIndex) {
    AddBuiltinFunction("two", Nothing, 2, false);
    AddBuiltinFunction("any", Nothing, -1, false);
    const auto extensionCount = BuiltinFunctions.extensionArgumentCount;
    // Answers for id 7 alone, so the 5 expected for index 500007 also proves that 500000 was taken
    // off before the hook was asked.
    BuiltinFunctions.extensionArgumentCount = [](int32_t id) { return id == 7 ? 5 : -100; };
    // The edges of each range. 2 and 99999 lie past the two entries but below the scripts, and
    // give -100 like -1 does. 100000 and 499999 are the first and last script indices and give -1
    // although no script is loaded. 500000 becomes id 0, for which the hook itself answers -100.
    struct Case {
        int32_t index, count;
    } cases[] = {{0, 2}, {1, -1}, {2, -100}, {-1, -100}, {99999, -100}, {100000, -1},
                 {499999, -1}, {500007, 5}, {500000, -100}};
    for (const Case& c : cases)
        EXPECT_EQ(BuiltinFunctionArgumentCount(c.index), c.count) << c.index;
    BuiltinFunctions.extensionArgumentCount = extensionCount;
}

// Both of the first two values carry an object in pObj, yet a script reference is named "method"
// and a plain object "object", so the name depends on the object and not just on the value holding
// one.
TEST_F(BuiltinFunctionTest, ValueKindNames) {
    RValue method;
    MakeScriptRefValue(&method);
    RValue plain;
    MakeObjectValue(&plain);
    EXPECT_STREQ(GetValueKindName(&method), "method");
    EXPECT_STREQ(GetValueKindName(&plain), "object");
    const RValue unset = RValue::Unset();
    EXPECT_STREQ(GetValueKindName(&unset), "unknown");
    const RValue undefined;
    EXPECT_STREQ(GetValueKindName(&undefined), "undefined");
    // The test lets go of the two objects itself, through the pointers the values still hold.
    ZKObjectBase::Release(method.pObj);
    ZKObjectBase::Release(plain.pObj);
}

// [calls by index] ----------------------------------------------------------

int g_seenArgc = -1;
uint32_t g_seenResultKind = 0;
// Written only when the first argument is a string; after any other call it still holds the count
// seen earlier.
int32_t g_seenRefCount = 0;

// Notes the result's kind before anything could write it and then leaves the result alone, so a
// test sees both what the call prepared and what remains afterwards. args[0] is looked at only
// when argc is above 0, since a call without arguments may have nothing there.
void Inspect(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_seenArgc = argc;
    g_seenResultKind = result.kind;
    if (argc > 0 && args[0].Kind() == VALUE_STRING) g_seenRefCount = args[0].pString->m_RefCount;
    // Overwriting the argument array does not reach the caller's values.
    for (int i = 0; i < argc; ++i) args[i].SetCleared();
}

// The argument array belongs to the call, not to the caller: it holds plain copies that own
// nothing. A built-in may overwrite them, and must take its own reference to anything it wants to
// keep.
TEST_F(BuiltinFunctionTest, CallsPassBitwiseCopiesAndClearTheResultFirst) {
    AddBuiltinFunction("inspect", Inspect, -1, false);
    RValue result = RValue::Text("old");
    RefString* old = result.pString;
    ++old->m_RefCount;  // keep it to see the call drop the result's reference
    CallBuiltinByIndex(nullptr, nullptr, &result, 0, 0, nullptr);
    EXPECT_EQ(g_seenArgc, 0);
    EXPECT_EQ(g_seenResultKind, VALUE_UNDEFINED);
    EXPECT_EQ(result.kind, VALUE_UNDEFINED);  // nothing written: undefined
    // The text began with one reference and the test added a second. The call dropped the one held
    // by the result, so exactly the test's own is left, and the Release below ends it.
    EXPECT_EQ(old->m_RefCount, 1);
    old->Release();

    RValue text = RValue::Text("shared");
    RValue number = RValue::Real(2);
    RValue* args[] = {&text, &number};
    CallBuiltinByIndex(nullptr, nullptr, &result, 2, 0, args);
    EXPECT_EQ(g_seenArgc, 2);
    EXPECT_EQ(g_seenRefCount, 1);  // no reference taken for the copy
    EXPECT_STREQ(text.pString->Text(), "shared");
    // Still 1 although Inspect cleared its copy: clearing an argument slot does not release the
    // string, which would have taken away the caller's only reference.
    EXPECT_EQ(text.pString->m_RefCount, 1);
    EXPECT_EQ(number.val, 2.0);
}

// Whatever the result held, a built-in that writes nothing leaves undefined.
TEST_F(BuiltinFunctionTest, ABuiltinThatWritesNothingLeavesUndefinedWhateverTheResultHeld) {
    AddBuiltinFunction("writes_nothing", Nothing, 0, false);
    RValue array;
    const RValue one = RValue::Real(1);
    SetValueAtIndex(&array, &one, 0);
    RValue object;
    MakeObjectValue(&object);
    ZKObjectBase* held = object.pObj;
    // One value for each way a result can need cleaning up: plain numbers, a counted string, a
    // counted array, an object and a value that was never set.
    const RValue before[] = {
        RValue::Real(3), RValue::Bool(true), RValue::Int64(-7), RValue::Text("text"), array,
        object,          RValue::Unset()};
    for (const RValue& value : before) {
        // A fresh copy for each round, so the call replaces what this copy holds while the list
        // keeps its own value.
        RValue result = value;
        CallBuiltinByIndex(nullptr, nullptr, &result, 0, 0, nullptr);
        EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_UNDEFINED)) << value.kind;
        // The payload has to be zero too, not just the kind: for Real(3) the bits of the number
        // must be gone as well.
        EXPECT_EQ(result.v64, 0) << value.kind;
    }
    ZKObjectBase::Release(held);
}

// The kinds of the arguments a built-in reads by position, as many as its
// entry registers.
std::vector<uint32_t> g_readKinds;
// Reads up to the registered count without looking at argc, which is valid only because a call
// pads the array to that count. With a registered count of -1 the loop reads nothing.
void ReadsItsRegisteredCount(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    g_seenArgc = argc;
    g_readKinds.clear();
    for (int i = 0; i < BuiltinFunctions.current->argumentCount; ++i)
        g_readKinds.push_back(args[i].Kind());
}

// Padding fills the array but does not change argc: a built-in can still tell an argument that was
// left out from one passed as undefined.
TEST_F(BuiltinFunctionTest, FewerArgumentsThanRegisteredArePaddedWithUndefinedValues) {
    AddBuiltinFunction("reads_three", ReadsItsRegisteredCount, 3, false);
    // More than the call copies without a heap block.
    AddBuiltinFunction("reads_twenty", ReadsItsRegisteredCount, 20, false);
    RValue result;
    RValue text = RValue::Text("first");
    RValue* args[] = {&text};
    CallBuiltinByIndex(nullptr, nullptr, &result, 1, 0, args);
    EXPECT_EQ(g_seenArgc, 1);
    EXPECT_EQ(g_readKinds, (std::vector<uint32_t>{VALUE_STRING, VALUE_UNDEFINED, VALUE_UNDEFINED}));

    CallBuiltinByIndex(nullptr, nullptr, &result, 1, 1, args);
    EXPECT_EQ(g_seenArgc, 1);
    // One string passed to a built-in registered with 20 arguments: slot 0 holds the string and
    // the other 19 are undefined.
    std::vector<uint32_t> expected(20, VALUE_UNDEFINED);
    expected[0] = VALUE_STRING;
    EXPECT_EQ(g_readKinds, expected);
    // The string's count is unchanged after both calls, so the copy in a heap block takes no
    // reference either, or gives back what it took.
    EXPECT_EQ(text.pString->m_RefCount, 1);

    // Compiled code's calls through a bound reference are padded alike.
    const CompiledFunctionRef three = {"reads_three", 0};
    const CompiledFunctionRef twenty = {"reads_twenty", 1};
    // Two of three arguments are passed, so just the last slot is padding and argc is 2.
    CallBuiltin(three, nullptr, nullptr, result, text, text);
    EXPECT_EQ(g_seenArgc, 2);
    EXPECT_EQ(g_readKinds, (std::vector<uint32_t>{VALUE_STRING, VALUE_STRING, VALUE_UNDEFINED}));
    CallBuiltin(twenty, nullptr, nullptr, result, text);
    EXPECT_EQ(g_seenArgc, 1);
    EXPECT_EQ(g_readKinds, expected);
    EXPECT_EQ(text.pString->m_RefCount, 1);
    EXPECT_EQ(Errors(), "");
}

// The assignment gives the result its own reference to the argument's content, so the result stays
// valid once the call's copies are gone.
void Echo(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0) result = args[0];
}

// Compiled code may pass its one result record as the argument of the next
// call (f(g(x))): the argument still holds its content while the built-in runs.
TEST_F(BuiltinFunctionTest, ResultThatIsAlsoAnArgumentStaysReadableDuringTheCall) {
    // The old content may be let go only after the built-in returns. Dropping it first would free
    // the string while args[0] still points to it, as the record held the only reference.
    AddBuiltinFunction("echo", Echo, 1, false);
    RValue record = RValue::Text("passed on");
    RValue* args[] = {&record};
    CallBuiltinByIndex(nullptr, nullptr, &record, 1, 0, args);
    ASSERT_EQ(record.Kind(), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_STREQ(record.pString->Text(), "passed on");
    // The count goes from 1 to 2 when Echo assigns the argument to the result, and back to 1 when
    // the call lets go of what the result held before. A 2 here would mean a leaked reference.
    EXPECT_EQ(record.pString->m_RefCount, 1);

    RValue array;
    const RValue one = RValue::Real(1);
    SetValueAtIndex(&array, &one, 0);
    RValue* arrayArgs[] = {&array};
    CallBuiltinByIndex(nullptr, nullptr, &array, 1, 0, arrayArgs);
    ASSERT_TRUE(array.IsArray());
    EXPECT_EQ(array.pArray->m_RefCount, 1);
    // Reads an element as well, to show that the rows survived and not just the array record.
    EXPECT_EQ(array.pArray->m_Rows[0].m_Elements[0].val, 1.0);

    // The same through a bound reference, as compiled code calls.
    const CompiledFunctionRef echo = {"echo", 0};
    CallBuiltin(echo, nullptr, nullptr, record, record);
    ASSERT_EQ(record.Kind(), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_STREQ(record.pString->Text(), "passed on");
    EXPECT_EQ(record.pString->m_RefCount, 1);
    CallBuiltin(echo, nullptr, nullptr, array, array);
    ASSERT_TRUE(array.IsArray());
    EXPECT_EQ(array.pArray->m_RefCount, 1);
    EXPECT_EQ(Errors(), "");
}

// A call by index takes table positions only. Index 1 is the first past the single entry, while
// 100000 and 500000 start the script and extension ranges, which this call does not forward.
TEST_F(BuiltinFunctionTest, IndicesOutsideTheTableRaiseAnError) {
    AddBuiltinFunction("inspect", Inspect, -1, false);
    RValue result = RValue::Real(5);
    for (int index : {-1, 1, 100000, 500000}) {
        CallBuiltinByIndex(nullptr, nullptr, &result, 0, index, nullptr);
        // The result held 5 before the first call: a failed call must still clear it, or the
        // caller would take the old number for an answer.
        EXPECT_EQ(result.kind, VALUE_UNDEFINED);
    }
    EXPECT_EQ(Errors(),
              "built-in index -1 is not available|built-in index 1 is not available|"
              "built-in index 100000 is not available|built-in index 500000 is not available");
}

// The value read is thrown away; the call is made for the error it raises on an undefined
// argument.
void InnerNeedsNumber(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GetArgReal(args, 0);
}

// Calls position 1, so the inner built-in has to be registered second. The inner error is recorded
// and control returns here, which lets the outer built-in raise its own error afterwards.
void OuterCallsInner(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    RValue undefined;
    RValue* inner[] = {&undefined};
    CallBuiltinByIndex(self, other, &result, 1, 1, inner);
    // Back in the outer built-in: its own name again.
    GetArgBool(args, 0);
}

// The order of the two messages shows that the current entry switches to the inner built-in and
// back again. The code in brackets tells which getter complained: ZKGR for the real one, ZKGB for
// the bool one.
TEST_F(BuiltinFunctionTest, ArgumentErrorsNameTheBuiltinRunningAtTheTime) {
    AddBuiltinFunction("outer_fn", OuterCallsInner, 1, false);
    AddBuiltinFunction("inner_fn", InnerNeedsNumber, 1, false);
    RValue result;
    RValue undefined;
    RValue* args[] = {&undefined};
    CallBuiltinByIndex(nullptr, nullptr, &result, 1, 0, args);
    EXPECT_EQ(Errors(),
              "inner_fn argument 1 incorrect type (undefined) expecting a Number (ZKGR)|"
              "outer_fn argument 1 incorrect type (undefined) expecting a Number (ZKGB)");
}

// [results] -------------------------------------------------------------------

TEST_F(BuiltinFunctionTest, InstancesAreIdsOrObjectValuesInScriptObjectMode) {
    // The third argument is the id that the results below are expected to carry.
    CInstance instance(0, 0, 100007, -1, false);
    RValue result = RValue::Text("old");
    Builtin_SetInstanceResult(result, &instance);
    EXPECT_EQ(result.Kind(), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(result.val, 100007.0);
    Builtin_SetInstanceResult(result, nullptr);
    // No instance is reported as the number -4 by this setter; the one below lets its caller
    // choose the number.
    EXPECT_EQ(result.val, -4.0);
    // A creation that made nothing has its own number.
    Builtin_SetInstanceObjectResult(result, nullptr, -1.0);
    EXPECT_EQ(result.Kind(), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(result.val, -1.0);
    Builtin_SetInstanceObjectResult(result, &instance, -1.0);
    // The number passed in counts only when there is no instance; with one, its id is the result.
    EXPECT_EQ(result.val, 100007.0);

    // A global mode, switched off again at the end of the test so that later tests get ids. The
    // checks in between are EXPECTs, which do not leave the test early and skip that line.
    ScriptObjects.on = true;
    result = RValue::Text("old");
    Builtin_SetInstanceObjectResult(result, &instance, -4.0);
    EXPECT_EQ(result.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    EXPECT_EQ(result.pObj, &instance);
    Builtin_SetInstanceObjectResult(result, nullptr, -4.0);
    EXPECT_EQ(result.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
    // In this mode a missing instance is an object value with a null pointer, and the -4 passed in
    // is not used. Code that reads pObj must expect null even when the kind says object.
    EXPECT_EQ(result.pObj, nullptr);
    // Every other built-in yields ids in both modes.
    Builtin_SetInstanceResult(result, &instance);
    EXPECT_EQ(result.Kind(), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(result.val, 100007.0);
    ScriptObjects.on = false;
}

// [argument getters] --------------------------------------------------------

void Getter(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Calls the getters directly, without a built-in call around them. No call makes an entry current
// here, so SetUp does it by hand; the base SetUp has to come first, because it empties the table
// the entry is added to.
class ArgumentTest : public BuiltinFunctionTest {
protected:
    void SetUp() override {
        BuiltinFunctionTest::SetUp();
        AddBuiltinFunction("my_builtin", Getter, -1, false);
        BuiltinFunctions.current = GetBuiltinFunctionEntry(0);
    }
};

TEST_F(ArgumentTest, ConversionsOfAcceptedKinds) {
    RValue a[] = {RValue::Real(-2.7),           RValue::Real(0.5),
                  RValue::Real(0.5000001),      RValue::Int32(-1),
                  RValue::Int64(0x100000005LL), RValue::Bool(true),
                  RValue::Text(" 12.5 "),       RValue::Real(3e10),
                  RValue::Text("0x10")};
    // Reals are cut toward zero, not rounded: -2.7 gives -2, not -3.
    EXPECT_EQ(GetArgInt32(a, 0), -2);
    EXPECT_EQ(GetArgReal(a, 0), -2.7);
    // For a number, true means above 0.5: 0.5 itself is false, 0.5000001 is true and -1 is false.
    EXPECT_FALSE(GetArgBool(a, 1));
    EXPECT_TRUE(GetArgBool(a, 2));
    EXPECT_FALSE(GetArgBool(a, 3));
    // A bool is true whenever it is not 0.
    RValue quarter[] = {RValue::Bool(true)};
    // Changes the payload and keeps the bool kind. 0.25 would be false by the rule for numbers, so
    // this tells the two rules apart.
    quarter[0].val = 0.25;
    EXPECT_TRUE(GetArgBool(quarter, 0));
    EXPECT_EQ(GetArgInt64(a, 3), -1);
    EXPECT_EQ(GetArgUInt32(a, 3), 0xFFFFFFFFu);
    EXPECT_EQ(GetArgInt32(a, 4), 5);  // low 32 bits
    EXPECT_EQ(GetArgInt64(a, 4), 0x100000005LL);
    EXPECT_TRUE(GetArgBool(a, 4));
    EXPECT_EQ(GetArgReal(a, 5), 1.0);
    EXPECT_EQ(GetArgFloat(a, 0), -2.7f);
    EXPECT_EQ(GetArgReal(a, 6), 12.5);  // strings through number conversion
    EXPECT_EQ(GetArgInt32(a, 6), 12);
    // 30000000000 is 6 * 2^32 + 4230196224. The low 32 bits are that remainder, which reads as
    // -64771072 when signed; the value is not clamped to the largest int32.
    EXPECT_EQ(GetArgInt32(a, 7), static_cast<int32_t>(30000000000LL & 0xFFFFFFFF));
    // Text with a 0x prefix is read as hexadecimal: 0x10 is 16.
    EXPECT_EQ(GetArgInt64(a, 8), 16);
    EXPECT_EQ(GetArgPtrOrInt(a, 0), -2);
    EXPECT_EQ(GetArgPtrOrInt(a, 3), -1);
    EXPECT_EQ(Errors(), "");
}

// Each getter has a short way for reals and a complete one for every kind, and a real must read
// the same through both. A change to the conversion in one has to be made in the other.
TEST_F(ArgumentTest, RealsReadInlineAsTheCompleteReadingReadsThem) {
    const double inf = std::numeric_limits<double>::infinity();
    // Chosen at the limits: around 0.5 for bools, around 2^32 for the 32-bit readings, beyond the
    // range of int64, and values with no integer at all.
    const double reals[] = {-2.7, -0.0, 0.3,  0.5,  0.5000001, 4294967295.9, 4294967296.5,
                            -3e10, 1e19, -1e19, 1e300, inf,    -inf,         std::nan("")};
    for (double d : reals) {
        SCOPED_TRACE(d);
        RValue a[] = {RValue::Real(d)};
        EXPECT_EQ(GetArgUInt32(a, 0), GetArgUInt32OfOther(a, 0));
        EXPECT_EQ(GetArgInt64(a, 0), GetArgInt64OfOther(a, 0));
        EXPECT_EQ(GetArgBool(a, 0), GetArgBoolOfOther(a, 0));
        EXPECT_EQ(GetArgPtrOrInt(a, 0), GetArgPtrOrIntOfOther(a, 0));
        EXPECT_EQ(GetArgInt32(a, 0), GetArgInt32OfOther(a, 0));
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(ArgumentTest, StringGetterGivesTextsThatLiveForTheCall) {
    RValue a[] = {RValue::Text("abc"), RValue::Real(2.5), RValue::Int32(7), RValue::Bool(false)};
    {
        // Texts made from numbers are freed when a scope ends. No call is running here to do that,
        // so the test opens its own scope.
        BuiltinTextScope scope;
        EXPECT_STREQ(GetArgString(a, 0), "abc");
        // A string argument gives a pointer to its own characters. Nothing is copied, so the
        // pointer is valid only while that string is.
        EXPECT_EQ(GetArgString(a, 0), a[0].pString->m_Text);
        EXPECT_STREQ(GetArgString(a, 1), "2.50");
        EXPECT_STREQ(GetArgString(a, 2), "7");
        EXPECT_STREQ(GetArgString(a, 3), "0");
        // Only the three conversions are pending, from the real, the int32 and the bool; the two
        // reads of the string added nothing.
        EXPECT_EQ(BuiltinArgs_PendingTexts(), 3u);
    }
    // The scope's end freed all three, so a pointer kept from inside it must not be used here.
    EXPECT_EQ(BuiltinArgs_PendingTexts(), 0u);
}

TEST_F(ArgumentTest, WrongKindsRaiseTheGettersMessagesAndGiveTheFallback) {
    RValue method;
    MakeScriptRefValue(&method);
    RValue array;
    array.kind = VALUE_ARRAY;  // no array record: only the kind matters here
    RValue iterator;
    iterator.kind = VALUE_ITERATOR;
    const RValue undefined;
    // A failed getter still returns, so a built-in goes on with the fallback: 0, false or null,
    // but -1 from the pointer-or-integer getter. Strings are not accepted alike either: the real
    // getter converts them, while the bool and float getters raise an error.
    struct Case {
        const char* getter;
        bool (*call)(RValue* args);  // true when the fallback came back
        RValue value;
        const char* message;
    } cases[] = {
        {"real", [](RValue* a) { return GetArgReal(a, 0) == 0.0; }, array,
         "my_builtin argument 1 incorrect type (array) expecting a Number (ZKGR)"},
        {"real", [](RValue* a) { return GetArgReal(a, 0) == 0.0; }, undefined,
         "my_builtin argument 1 incorrect type (undefined) expecting a Number (ZKGR)"},
        {"int32", [](RValue* a) { return GetArgInt32(a, 0) == 0; }, undefined,
         "my_builtin argument 1 incorrect type (undefined) expecting a Number (ZKGI32)"},
        {"uint32", [](RValue* a) { return GetArgUInt32(a, 0) == 0u; }, RValue::Unset(),
         "my_builtin argument 1 incorrect type (unknown) expecting a Number (ZKGU32)"},
        {"int64", [](RValue* a) { return GetArgInt64(a, 0) == 0; }, undefined,
         "my_builtin argument 1 incorrect type (undefined) expecting a Number"},
        {"bool", [](RValue* a) { return !GetArgBool(a, 0); }, RValue::Text("1"),
         "my_builtin argument 1 incorrect type (string) expecting a Number (ZKGB)"},
        {"bool", [](RValue* a) { return !GetArgBool(a, 0); }, method,
         "my_builtin argument 1 incorrect type (method) expecting a Number (ZKGB)"},
        {"float", [](RValue* a) { return GetArgFloat(a, 0) == 0.0f; }, RValue::Text("1"),
         "my_builtin argument 1 incorrect type (string) expecting a Number (ZKGF)"},
        {"ptr", [](RValue* a) { return GetArgPtr(a, 0) == nullptr; }, RValue::Real(1),
         "my_builtin argument 1 incorrect type (number) expecting a Pointer"},
        {"int32", [](RValue* a) { return GetArgInt32(a, 0) == 0; }, iterator,
         "my_builtin argument 1 incorrect type (iterator) expecting a Number (ZKGI32)"},
        {"ptr or int", [](RValue* a) { return GetArgPtrOrInt(a, 0) == -1; }, undefined,
         "my_builtin argument 1 incorrect type (undefined) expecting a Number or Pointer"},
        {"string", [](RValue* a) { return GetArgString(a, 0) == nullptr; }, undefined,
         "my_builtin argument 1 incorrect type (undefined) expecting a String (ZKGS)"},
    };
    for (const Case& c : cases) {
        // Without this the messages of earlier cases would stay in the recorded text and the
        // comparison would fail from the second case on.
        RuntimeError_ClearRecorded();
        RValue args[] = {c.value};
        EXPECT_TRUE(c.call(args)) << c.getter;
        EXPECT_EQ(Errors(), c.message) << c.getter;
    }
    // The argument number is 1-based.
    RValue two[] = {RValue::Real(1), undefined};
    RuntimeError_ClearRecorded();
    GetArgInt32(two, 1);
    EXPECT_EQ(Errors(),
              "my_builtin argument 2 incorrect type (undefined) expecting a Number (ZKGI32)");
    // The case holding this value points to the same object, so it is let go only after the loop
    // has used it.
    ZKObjectBase::Release(method.pObj);
}

}  // namespace
