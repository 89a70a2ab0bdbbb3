// The call contract of the built-in table on each of its roads: the inline
// one (a valid index, no padding, few arguments) and the out-of-line ones
// (padding, many arguments, a result that owns memory). Every road hands the
// built-in bitwise copies with argc the number passed, pads to the registered
// count, makes the entry current while it runs and frees the texts converted
// during the call, and only those.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "tests/common/error_recording.h"

namespace {

class BuiltinCallRoadTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
    }
    void TearDown() override {
        BuiltinFunctions.current = nullptr;
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
};

struct SeenValue {
    int64_t payload;
    uint32_t flags;
    uint32_t kind;
    bool operator==(const SeenValue&) const = default;
};

int g_roadArgc = -1;
std::vector<SeenValue> g_roadSeen;

// Records argc and the values it reads: as many as passed, or as registered
// when that is more.
void RecordArguments(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    g_roadArgc = argc;
    g_roadSeen.clear();
    const int read = std::max(argc, BuiltinFunctions.current->argumentCount);
    for (int i = 0; i < read; ++i) g_roadSeen.push_back({args[i].v64, args[i].flags, args[i].kind});
}

// A value whose three fields all differ from a plain number's.
RValue Marked(int i) {
    RValue v = RValue::Real(i + 0.5);
    v.flags = 0x10u + static_cast<uint32_t>(i);
    return v;
}

SeenValue Fields(const RValue& v) {
    return {v.v64, v.flags, v.kind};
}

TEST_F(BuiltinCallRoadTest, EveryRoadPassesBitwiseCopiesPaddedToTheRegisteredCount) {
    // (registered count, passed): inline up to kBuiltinInlineArguments without
    // padding; padding, more arguments and a heap block go out of line.
    struct Case {
        int registered, passed;
    };
    const Case cases[] = {{-1, 0},
                          {-1, 1},
                          {-1, kBuiltinInlineArguments},
                          {-1, kBuiltinInlineArguments + 1},
                          {-1, 17},
                          {2, 2},
                          {3, 1},
                          {kBuiltinInlineArguments, kBuiltinInlineArguments},
                          {kBuiltinInlineArguments + 1, kBuiltinInlineArguments},
                          {20, 3}};
    for (const Case& c : cases) {
        FreeBuiltinFunctions();
        AddBuiltinFunction("record_args", RecordArguments, c.registered, false);
        std::vector<RValue> values;
        for (int i = 0; i < c.passed; ++i) values.push_back(Marked(i));
        std::vector<RValue*> pointers;
        for (RValue& v : values) pointers.push_back(&v);
        RValue result;
        CallBuiltinByIndex(nullptr, nullptr, &result, c.passed, 0, pointers.data());
        std::vector<SeenValue> expected;
        for (const RValue& v : values) expected.push_back(Fields(v));
        while (static_cast<int>(expected.size()) < c.registered)
            expected.push_back(Fields(RValue()));
        EXPECT_EQ(g_roadArgc, c.passed) << c.registered << " " << c.passed;
        EXPECT_TRUE(g_roadSeen == expected) << c.registered << " " << c.passed;
    }

    // Compiled code's calls through a bound reference, inline and padded.
    FreeBuiltinFunctions();
    AddBuiltinFunction("record_any", RecordArguments, -1, false);
    AddBuiltinFunction("record_four", RecordArguments, 4, false);
    const CompiledFunctionRef any = {"record_any", 0}, four = {"record_four", 1};
    RValue result;
    const RValue a = Marked(0), b = Marked(1), c = Marked(2);
    CallBuiltin(any, nullptr, nullptr, result, a, b, c, a, b, c, a, b, c);
    EXPECT_EQ(g_roadArgc, 9);
    ASSERT_EQ(g_roadSeen.size(), 9u);
    EXPECT_TRUE(g_roadSeen[4] == Fields(b));
    EXPECT_TRUE(g_roadSeen[8] == Fields(c));
    CallBuiltin(four, nullptr, nullptr, result, c, b);
    EXPECT_EQ(g_roadArgc, 2);
    EXPECT_TRUE(g_roadSeen ==
                (std::vector<SeenValue>{Fields(c), Fields(b), Fields(RValue()), Fields(RValue())}));
    EXPECT_EQ(Errors(), "");
}

// What the nested calls saw: the current entry's name, the pending texts,
// the outer built-in's own text after the inner call.
struct NestedSeen {
    std::string innerCurrent, outerCurrentAfter, outerTextAfter;
    size_t pendingInInner = 0, pendingAfterInner = 0;
};
NestedSeen g_nested;
bool g_innerByReference = false;

void InnerMakesText(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = GetArgString(args, 0);
    g_nested.innerCurrent = BuiltinFunctions.current->name;
    g_nested.pendingInInner = BuiltinArgs_PendingTexts();
    result = RValue::Text(text);
}

void OuterMakesTextAndCallsInner(RValue& result, CInstance* self, CInstance* other, int,
                                 RValue* args) {
    const char* mine = GetArgString(args, 0);
    RValue number = RValue::Real(7);
    RValue inner = RValue::Text("owned before the inner call");
    if (g_innerByReference) {
        const CompiledFunctionRef ref = {"inner_text", 1};
        CallBuiltin(ref, self, other, inner, number);
    } else {
        RValue* argv[] = {&number};
        CallBuiltinByIndex(self, other, &inner, 1, 1, argv);
    }
    g_nested.outerCurrentAfter = BuiltinFunctions.current->name;
    g_nested.pendingAfterInner = BuiltinArgs_PendingTexts();
    g_nested.outerTextAfter = mine;
    result = inner;
}

TEST_F(BuiltinCallRoadTest, NestedCallsKeepTheOuterEntryAndTextsAndFreeTheirOwn) {
    AddBuiltinFunction("outer_text", OuterMakesTextAndCallsInner, 1, false);
    AddBuiltinFunction("inner_text", InnerMakesText, 1, false);
    AddBuiltinFunction("bystander", RecordArguments, 0, false);
    const BuiltinFunctionEntry* before = GetBuiltinFunctionEntry(2);
    for (const bool byReference : {false, true}) {
        for (const bool resultOwnsText : {false, true}) {
            g_nested = {};
            g_innerByReference = byReference;
            BuiltinFunctions.current = before;
            RValue number = RValue::Real(2.5);
            RValue result = resultOwnsText ? RValue::Text("held") : RValue::Real(1);
            if (byReference) {
                const CompiledFunctionRef ref = {"outer_text", 0};
                CallBuiltin(ref, nullptr, nullptr, result, number);
            } else {
                RValue* argv[] = {&number};
                CallBuiltinByIndex(nullptr, nullptr, &result, 1, 0, argv);
            }
            const std::string at = std::string(byReference ? "by reference" : "by index") +
                                   (resultOwnsText ? ", result owning a text" : "");
            EXPECT_EQ(g_nested.innerCurrent, "inner_text") << at;
            EXPECT_EQ(g_nested.pendingInInner, 2u) << at;
            EXPECT_EQ(g_nested.outerCurrentAfter, "outer_text") << at;
            EXPECT_EQ(g_nested.pendingAfterInner, 1u) << at;
            EXPECT_EQ(g_nested.outerTextAfter, "2.50") << at;
            EXPECT_EQ(BuiltinArgs_PendingTexts(), 0u) << at;
            EXPECT_EQ(BuiltinFunctions.current, before) << at;
            ASSERT_EQ(result.Kind(), static_cast<uint32_t>(VALUE_STRING)) << at;
            EXPECT_STREQ(result.pString->Text(), "7") << at;
        }
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(BuiltinCallRoadTest, Int32ReadingOfRealsTruncatesAndKeepsTheLow32Bits) {
    AddBuiltinFunction("reads_int", RecordArguments, -1, false);
    BuiltinFunctions.current = GetBuiltinFunctionEntry(0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        RValue value;
        int32_t expected;
    };
    const Case cases[] = {
        {RValue::Real(-2.7), -2},
        {RValue::Real(2.9999), 2},
        {RValue::Real(2147483648.0), std::numeric_limits<int32_t>::min()},
        {RValue::Real(4294967297.5), 1},
        {RValue::Real(-4294967297.5), -1},
        // The largest double below 2^63 and its negation: their low 32 bits.
        {RValue::Real(9223372036854774784.0), -1024},
        {RValue::Real(-9223372036854775808.0), 0},
        // Beyond int64 and not a number: the most negative int64, low bits 0.
        {RValue::Real(9223372036854775808.0), 0},
        {RValue::Real(nan), 0},
        {RValue::Real(inf), 0},
        {RValue::Real(-inf), 0},
        {RValue::Bool(true), 1},
        {RValue::Int64(0x1FFFFFFFELL), -2},
    };
    for (const Case& c : cases) {
        RValue value = c.value;
        EXPECT_EQ(GetArgInt32(&value, 0), c.expected) << value.val;
    }
    EXPECT_EQ(Errors(), "");
}

// A built-in and typed forms that say which ran and what they were given.
std::string g_roadRan;
double g_roadGiven[4];
CInstance* g_roadSelf = nullptr;

void HalfBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_roadRan = "built-in";
    result = RValue::Real(argc > 0 ? GetArgReal(args, 0) / 2 : -1);
}
double HalfTyped(double x) {
    g_roadRan = "typed";
    g_roadGiven[0] = x;
    return x / 2;
}
float SumTyped(float a, float b) {
    g_roadRan = "typed";
    g_roadGiven[0] = a;
    g_roadGiven[1] = b;
    return a + b;
}
bool TargetTyped(CInstance* self, CInstance*, int32_t target) {
    g_roadRan = "typed";
    g_roadSelf = self;
    g_roadGiven[0] = target;
    return target == 1;
}
void Replacement(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_roadRan = "replacement";
    result = RValue::Real(0);
}

// Calls entry 0 with the values on both roads; what ran on each.
struct RoadRun {
    std::string byIndex, byReference;
    RValue resultByIndex, resultByReference;
};
template <typename... V>
RoadRun RunBothRoads(CInstance* self, const V&... values) {
    RoadRun run;
    RValue copies[] = {values..., RValue()};
    RValue* argv[] = {&copies[0], &copies[sizeof...(V) > 1 ? 1 : 0], nullptr};
    g_roadRan.clear();
    run.resultByIndex = RValue::Text("owned");
    CallBuiltinByIndex(self, nullptr, &run.resultByIndex, static_cast<int>(sizeof...(V)), 0, argv);
    run.byIndex = g_roadRan;
    g_roadRan.clear();
    run.resultByReference = RValue::Text("owned");
    const CompiledFunctionRef ref = {"typed_road", 0};
    CallBuiltin(ref, self, nullptr, run.resultByReference, values...);
    run.byReference = g_roadRan;
    return run;
}

// A typed form runs for numbers only, exactly as many as registered, on
// either road; anything else runs the built-in, and a replaced function
// loses its typed form.
TEST_F(BuiltinCallRoadTest, TypedFormsRunForNumbersOnlyAsManyAsRegistered) {
    const BuiltinFunctionEntry* before = nullptr;
    AddBuiltinFunction("typed_road", HalfBuiltin, 1, false);
    SetBuiltinTypedForm(0, BuiltinTypedReal1(HalfTyped));
    BuiltinFunctions.current = before;
    RoadRun run = RunBothRoads(nullptr, RValue::Real(5));
    EXPECT_EQ(run.byIndex, "typed");
    EXPECT_EQ(run.byReference, "typed");
    EXPECT_EQ(run.resultByIndex.Kind(), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(run.resultByIndex.val, 2.5);
    EXPECT_EQ(run.resultByReference.val, 2.5);
    EXPECT_EQ(BuiltinFunctions.current, before);

    // Other kinds and other counts: the built-in (padded, or with the extra value).
    for (const RValue& other : {RValue::Bool(true), RValue::Int32(4), RValue::Text("6")}) {
        run = RunBothRoads(nullptr, other);
        EXPECT_EQ(run.byIndex, "built-in") << other.kind;
        EXPECT_EQ(run.byReference, "built-in") << other.kind;
    }
    run = RunBothRoads(nullptr, RValue::Real(5), RValue::Real(6));
    EXPECT_EQ(run.byIndex, "built-in");
    EXPECT_EQ(run.byReference, "built-in");
    g_roadRan.clear();
    RValue result;
    CallBuiltinByIndex(nullptr, nullptr, &result, 0, 0, nullptr);
    EXPECT_EQ(g_roadRan, "built-in");
    EXPECT_EQ(result.val, -1);

    // A form of another arity is refused; a replaced function drops its form.
    SetBuiltinTypedForm(0, BuiltinTypedFloat2(SumTyped));
    run = RunBothRoads(nullptr, RValue::Real(5));
    EXPECT_EQ(run.byIndex, "typed");
    ReplaceBuiltinFunction("typed_road", Replacement);
    run = RunBothRoads(nullptr, RValue::Real(5));
    EXPECT_EQ(run.byIndex, "replacement");
    EXPECT_EQ(run.byReference, "replacement");
    EXPECT_EQ(Errors(), "");
}

// Each signature reads its numbers as the getters read a real.
TEST_F(BuiltinCallRoadTest, TypedFormsReadNumbersAsTheGettersDo) {
    AddBuiltinFunction("typed_road", HalfBuiltin, 2, false);
    SetBuiltinTypedForm(0, BuiltinTypedFloat2(SumTyped));
    RoadRun run = RunBothRoads(nullptr, RValue::Real(0.1), RValue::Real(1e40));
    EXPECT_EQ(run.byIndex, "typed");
    EXPECT_EQ(g_roadGiven[0], static_cast<double>(0.1f));
    EXPECT_EQ(g_roadGiven[1], static_cast<double>(static_cast<float>(1e40)));
    EXPECT_EQ(run.resultByReference.val, static_cast<double>(0.1f + static_cast<float>(1e40)));

    FreeBuiltinFunctions();
    AddBuiltinFunction("typed_road", HalfBuiltin, 1, false);
    SetBuiltinTypedForm(0, BuiltinTypedTarget(TargetTyped));
    CInstance* const self = reinterpret_cast<CInstance*>(&g_roadSelf);
    run = RunBothRoads(self, RValue::Real(4294967297.5));
    EXPECT_EQ(run.byIndex, "typed");
    EXPECT_EQ(g_roadSelf, self);
    EXPECT_EQ(g_roadGiven[0], 1);
    EXPECT_EQ(run.resultByIndex.val, 1.0);
    EXPECT_EQ(run.resultByReference.val, 1.0);
    run = RunBothRoads(self, RValue::Real(std::nan("")));
    EXPECT_EQ(g_roadGiven[0], 0);
    EXPECT_EQ(run.resultByIndex.val, 0.0);
    EXPECT_EQ(Errors(), "");
}

}  // namespace
