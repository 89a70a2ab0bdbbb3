#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/runtime/object_base.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/scripts.h"
#include "tests/common/chunk_image.h"
#include "tests/common/error_recording.h"
#include "tools/writer/code_chunks.h"

namespace {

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

void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}
void Other(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST_F(BuiltinFunctionTest, LookupFindsTheFirstEntryOfANameAndScriptsHideBuiltins) {
    AddBuiltinFunction("draw_self", Nothing, 0, false);
    AddBuiltinFunction("scr_clash", Nothing, 1, true);
    AddBuiltinFunction("draw_self", Other, 2, false);
    int32_t index = 7;
    EXPECT_TRUE(FindBuiltinFunction("draw_self", &index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(FindBuiltinFunction("Draw_Self", &index));  // case-sensitive
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(FindBuiltinFunction("", &index));
    EXPECT_FALSE(FindBuiltinFunction(nullptr, &index));

    const ChunkImage image = BuildChunkImage({vtwriter::ScriptsChunk(
        {vtwriter::ScriptDesc{"scr_a", 0}, vtwriter::ScriptDesc{"scr_clash", 1}})});
    CDataView view = image.ViewOf("SCPT");
    ASSERT_TRUE(Script_Load(view));
    EXPECT_TRUE(FindBuiltinFunction("scr_clash", &index));
    EXPECT_EQ(index, 100001);

    // Replacing changes only the first entry of the name.
    ReplaceBuiltinFunction("draw_self", Other);
    EXPECT_EQ(GetBuiltinFunctionEntry(0)->function, Other);
    EXPECT_EQ(GetBuiltinFunctionEntry(2)->function, Other);
    ReplaceBuiltinFunction("draw_self", Nothing);
    EXPECT_EQ(GetBuiltinFunctionEntry(0)->function, Nothing);
    EXPECT_EQ(GetBuiltinFunctionEntry(2)->function, Other);
}

TEST_F(BuiltinFunctionTest, NamesOfAnyLengthAndTableGrowth) {
    const char* longName = "switch_irsensor_moment_config_set_preprocess_intensity_threshold";
    ASSERT_EQ(std::string(longName).size(), 64u);
    AddBuiltinFunction(longName, Nothing, 1, true);
    for (int i = 0; i < 1000; ++i)
        AddBuiltinFunction(("f" + std::to_string(i)).c_str(), Other, i, false);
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

    name = "untouched";
    EXPECT_FALSE(GetBuiltinFunctionInfo(1001, &name, &fn, &argc, &flag));
    EXPECT_FALSE(GetBuiltinFunctionInfo(-1, &name, &fn, &argc, &flag));
    EXPECT_STREQ(name, "untouched");
}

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
    ZKObjectBase::Release(method.pObj);
    ZKObjectBase::Release(plain.pObj);
}

// [calls by index] ----------------------------------------------------------

int g_seenArgc = -1;
uint32_t g_seenResultKind = 0;
int32_t g_seenRefCount = 0;

void Inspect(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_seenArgc = argc;
    g_seenResultKind = result.kind;
    if (argc > 0 && args[0].Kind() == VALUE_STRING) g_seenRefCount = args[0].pString->m_RefCount;
    // Overwriting the argument array does not reach the caller's values.
    for (int i = 0; i < argc; ++i) args[i].SetCleared();
}

TEST_F(BuiltinFunctionTest, CallsPassBitwiseCopiesAndClearTheResultFirst) {
    AddBuiltinFunction("inspect", Inspect, -1, false);
    RValue result = RValue::Text("old");
    RefString* old = result.pString;
    ++old->m_RefCount;  // keep it to see the call drop the result's reference
    CallBuiltinByIndex(nullptr, nullptr, &result, 0, 0, nullptr);
    EXPECT_EQ(g_seenArgc, 0);
    EXPECT_EQ(g_seenResultKind, VALUE_UNDEFINED);
    EXPECT_EQ(result.kind, VALUE_UNDEFINED);  // nothing written: undefined
    EXPECT_EQ(old->m_RefCount, 1);
    old->Release();

    RValue text = RValue::Text("shared");
    RValue number = RValue::Real(2);
    RValue* args[] = {&text, &number};
    CallBuiltinByIndex(nullptr, nullptr, &result, 2, 0, args);
    EXPECT_EQ(g_seenArgc, 2);
    EXPECT_EQ(g_seenRefCount, 1);  // no reference taken for the copy
    EXPECT_STREQ(text.pString->Text(), "shared");
    EXPECT_EQ(text.pString->m_RefCount, 1);
    EXPECT_EQ(number.val, 2.0);
}

void Echo(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0) result = args[0];
}

// Compiled code may pass its one result record as the argument of the next
// call (f(g(x))): the argument still holds its content while the built-in runs.
TEST_F(BuiltinFunctionTest, ResultThatIsAlsoAnArgumentStaysReadableDuringTheCall) {
    AddBuiltinFunction("echo", Echo, 1, false);
    RValue record = RValue::Text("passed on");
    RValue* args[] = {&record};
    CallBuiltinByIndex(nullptr, nullptr, &record, 1, 0, args);
    ASSERT_EQ(record.Kind(), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_STREQ(record.pString->Text(), "passed on");
    EXPECT_EQ(record.pString->m_RefCount, 1);

    RValue array;
    const RValue one = RValue::Real(1);
    SetValueAtIndex(&array, &one, 0);
    RValue* arrayArgs[] = {&array};
    CallBuiltinByIndex(nullptr, nullptr, &array, 1, 0, arrayArgs);
    ASSERT_TRUE(array.IsArray());
    EXPECT_EQ(array.pArray->m_RefCount, 1);
    EXPECT_EQ(array.pArray->m_Rows[0].m_Elements[0].val, 1.0);
    EXPECT_EQ(Errors(), "");
}

TEST_F(BuiltinFunctionTest, IndicesOutsideTheTableRaiseAnError) {
    AddBuiltinFunction("inspect", Inspect, -1, false);
    RValue result = RValue::Real(5);
    for (int index : {-1, 1, 100000, 500000}) {
        CallBuiltinByIndex(nullptr, nullptr, &result, 0, index, nullptr);
        EXPECT_EQ(result.kind, VALUE_UNDEFINED);
    }
    EXPECT_EQ(Errors(),
              "built-in index -1 is not available|built-in index 1 is not available|"
              "built-in index 100000 is not available|built-in index 500000 is not available");
}

void InnerNeedsNumber(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GetArgReal(args, 0);
}

void OuterCallsInner(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    RValue undefined;
    RValue* inner[] = {&undefined};
    CallBuiltinByIndex(self, other, &result, 1, 1, inner);
    // Back in the outer built-in: its own name again.
    GetArgBool(args, 0);
}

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

// [argument getters] --------------------------------------------------------

void Getter(RValue&, CInstance*, CInstance*, int, RValue*) {}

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
    EXPECT_EQ(GetArgInt32(a, 0), -2);
    EXPECT_EQ(GetArgReal(a, 0), -2.7);
    EXPECT_FALSE(GetArgBool(a, 1));
    EXPECT_TRUE(GetArgBool(a, 2));
    EXPECT_FALSE(GetArgBool(a, 3));
    EXPECT_EQ(GetArgInt64(a, 3), -1);
    EXPECT_EQ(GetArgUInt32(a, 3), 0xFFFFFFFFu);
    EXPECT_EQ(GetArgInt32(a, 4), 5);  // low 32 bits
    EXPECT_EQ(GetArgInt64(a, 4), 0x100000005LL);
    EXPECT_TRUE(GetArgBool(a, 4));
    EXPECT_EQ(GetArgReal(a, 5), 1.0);
    EXPECT_EQ(GetArgFloat(a, 0), -2.7f);
    EXPECT_EQ(GetArgReal(a, 6), 12.5);  // strings through number conversion
    EXPECT_EQ(GetArgInt32(a, 6), 12);
    EXPECT_EQ(GetArgInt32(a, 7), static_cast<int32_t>(30000000000LL & 0xFFFFFFFF));
    EXPECT_EQ(GetArgInt64(a, 8), 16);
    EXPECT_EQ(GetArgPtrOrInt(a, 0), -2);
    EXPECT_EQ(GetArgPtrOrInt(a, 3), -1);
    EXPECT_EQ(Errors(), "");
}

TEST_F(ArgumentTest, StringGetterGivesTextsThatLiveForTheCall) {
    RValue a[] = {RValue::Text("abc"), RValue::Real(2.5), RValue::Int32(7), RValue::Bool(false)};
    {
        BuiltinTextScope scope;
        EXPECT_STREQ(GetArgString(a, 0), "abc");
        EXPECT_EQ(GetArgString(a, 0), a[0].pString->m_Text);
        EXPECT_STREQ(GetArgString(a, 1), "2.50");
        EXPECT_STREQ(GetArgString(a, 2), "7");
        EXPECT_STREQ(GetArgString(a, 3), "0");
        EXPECT_EQ(BuiltinArgs_PendingTexts(), 3u);
    }
    EXPECT_EQ(BuiltinArgs_PendingTexts(), 0u);
}

TEST_F(ArgumentTest, WrongKindsRaiseTheGettersMessagesAndGiveTheFallback) {
    RValue method;
    MakeScriptRefValue(&method);
    RValue array;
    array.kind = VALUE_ARRAY;  // no array record: only the kind matters here
    const RValue undefined;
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
        {"ptr or int", [](RValue* a) { return GetArgPtrOrInt(a, 0) == -1; }, undefined,
         "my_builtin argument 1 incorrect type (undefined) expecting a Number or Pointer"},
        {"string", [](RValue* a) { return GetArgString(a, 0) == nullptr; }, undefined,
         "my_builtin argument 1 incorrect type (undefined) expecting a String (ZKGS)"},
    };
    for (const Case& c : cases) {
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
    ZKObjectBase::Release(method.pObj);
}

}  // namespace
