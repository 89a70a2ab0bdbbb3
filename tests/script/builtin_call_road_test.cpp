// The call contract of the built-in table on each of its roads: the inline
// one (a valid index, no padding, few arguments) and the out-of-line ones
// (padding, many arguments, a result that owns memory). Every road hands the
// built-in bitwise copies with argc the number passed, pads to the registered
// count, makes the entry current while it runs and frees the texts converted
// during the call, and only those.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_typed_calls.h"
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
double g_roadGiven[5];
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
double Real2Typed(double a, double b) {
    g_roadRan = "typed";
    g_roadGiven[0] = a;
    g_roadGiven[1] = b;
    return a - b;
}
double OtherReal2Typed(double a, double b) {
    g_roadRan = "other typed";
    return a * b;
}
double Real4Typed(double a, double b, double c, double d) {
    g_roadRan = "typed";
    g_roadGiven[3] = d;
    return a - b - c - d;
}
double Real5Typed(double a, double b, double c, double d, double e) {
    g_roadRan = "typed";
    g_roadGiven[4] = e;
    return a - b - c - d - e;
}
void Replacement(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_roadRan = "replacement";
    result = RValue::Real(0);
}

// A result as the road tests compare it: a number in full, or its kind.
std::string ResultOf(const RValue& value) {
    if (value.Kind() == VALUE_UNDEFINED) return "undefined";
    if (value.Kind() != VALUE_REAL) return "kind " + std::to_string(value.Kind());
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value.val);
    return text;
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

// The real forms of two, four and five numbers run on the call by index and
// on compiled code's calls, each number given as it is (not narrowed).
TEST_F(BuiltinCallRoadTest, RealFormsOfTwoFourAndFiveNumbersRunOnEveryRoad) {
    AddBuiltinFunction("two", HalfBuiltin, 2, false);
    AddBuiltinFunction("four", HalfBuiltin, 4, false);
    AddBuiltinFunction("five", HalfBuiltin, 5, false);
    SetBuiltinTypedForm(0, BuiltinTypedReal2(Real2Typed));
    SetBuiltinTypedForm(1, BuiltinTypedReal4(Real4Typed));
    SetBuiltinTypedForm(2, BuiltinTypedReal5(Real5Typed));
    // A form of another arity is refused.
    SetBuiltinTypedForm(1, BuiltinTypedReal5(Real5Typed));
    EXPECT_EQ(GetBuiltinFunctionEntry(1)->typedForm.signature, BUILTIN_TYPED_REAL4);
    const CompiledFunctionRef two = {"two", 0}, four = {"four", 1}, five = {"five", 2};
    const RValue a = RValue::Real(0.1), b = RValue::Real(1e40), c = RValue::Real(2);
    for (int32_t index = 0; index < 3; ++index) {
        const int argc = GetBuiltinFunctionEntry(index)->argumentCount;
        RValue* argv[] = {const_cast<RValue*>(&a), const_cast<RValue*>(&b), const_cast<RValue*>(&c),
                          const_cast<RValue*>(&c), const_cast<RValue*>(&b)};
        g_roadRan.clear();
        RValue result = RValue::Text("owned");
        CallBuiltinByIndex(nullptr, nullptr, &result, argc, index, argv);
        EXPECT_EQ(g_roadRan, "typed") << argc;
        ASSERT_EQ(result.Kind(), static_cast<uint32_t>(VALUE_REAL)) << argc;
        EXPECT_EQ(result.val, argc == 2   ? 0.1 - 1e40
                              : argc == 4 ? 0.1 - 1e40 - 4
                                          : 0.1 - 2e40 - 4)
            << argc;
    }
    EXPECT_EQ(g_roadGiven[1], 1e40);
    const auto ran = [](const auto& call) {
        g_roadRan.clear();
        RValue result = RValue::Text("owned");
        call(result);
        return g_roadRan + " " + ResultOf(result);
    };
    const std::string twoWant = "typed " + ResultOf(RValue::Real(0.1 - 1e40));
    EXPECT_EQ(ran([&](RValue& r) { CallBuiltin(two, nullptr, nullptr, r, a, b); }), twoWant);
    EXPECT_EQ(ran([&](RValue& r) { CallBuiltinTyped<Real2Typed>(two, nullptr, nullptr, r, a, b); }),
              twoWant);
    EXPECT_EQ(
        ran([&](RValue& r) { CallBuiltinTyped<Real2Typed>(two, nullptr, nullptr, r, 0.1, 1e40); }),
        twoWant);
    EXPECT_EQ(ran([&](RValue& r) { CallBuiltin(four, nullptr, nullptr, r, a, b, c, c); }),
              "typed " + ResultOf(RValue::Real(0.1 - 1e40 - 4)));
    EXPECT_EQ(ran([&](RValue& r) {
                  CallBuiltinTyped<Real4Typed>(four, nullptr, nullptr, r, a, b, c, c);
              }),
              "typed " + ResultOf(RValue::Real(0.1 - 1e40 - 4)));
    EXPECT_EQ(ran([&](RValue& r) { CallBuiltin(five, nullptr, nullptr, r, a, b, c, c, b); }),
              "typed " + ResultOf(RValue::Real(0.1 - 2e40 - 4)));
    EXPECT_EQ(ran([&](RValue& r) {
                  CallBuiltinTyped<Real5Typed>(five, nullptr, nullptr, r, 0.1, 1e40, 2.0, 2.0,
                                               1e40);
              }),
              "typed " + ResultOf(RValue::Real(0.1 - 2e40 - 4)));
    EXPECT_EQ(Errors(), "");
}

// Compiled code naming a typed form runs it only while the entry holds that
// very form and every value is a number; every other call is the call by
// reference's own: the entry's other form, the built-in, the error of an
// unbound reference. The result is set and what it held let go either way,
// and the current entry is left as it was.
TEST_F(BuiltinCallRoadTest, CallsNamingATypedFormRunItOnlyWhileTheEntryHoldsIt) {
    AddBuiltinFunction("two", HalfBuiltin, 2, false);
    SetBuiltinTypedForm(0, BuiltinTypedReal2(Real2Typed));
    const BuiltinFunctionEntry* before = nullptr;
    BuiltinFunctions.current = before;
    CompiledFunctionRef ref = {"two", 0};
    // What ran with the values, then with them as numbers, and the result;
    // each the same as a statement, which must run the same.
    const auto run = [&](const RValue& a, const RValue& b) {
        g_roadRan.clear();
        RValue values = RValue::Text("owned");
        CallBuiltinTyped<Real2Typed>(ref, nullptr, nullptr, values, a, b);
        const std::string byValues = g_roadRan + " " + ResultOf(values);
        g_roadRan.clear();
        CallBuiltinTypedStatement<Real2Typed>(ref, nullptr, nullptr, a, b);
        EXPECT_EQ(g_roadRan + " " + ResultOf(values), byValues);
        std::string byNumbers = "-";
        if (a.Kind() == VALUE_REAL && b.Kind() == VALUE_REAL) {
            g_roadRan.clear();
            RValue numbers = RValue::Text("owned");
            CallBuiltinTyped<Real2Typed>(ref, nullptr, nullptr, numbers, a.val, b.val);
            byNumbers = g_roadRan + " " + ResultOf(numbers);
            g_roadRan.clear();
            CallBuiltinTypedStatement<Real2Typed>(ref, nullptr, nullptr, a.val, b.val);
            EXPECT_EQ(g_roadRan + " " + ResultOf(numbers), byNumbers);
        }
        return byValues + " | " + byNumbers;
    };
    const RValue three = RValue::Real(3), one = RValue::Real(1);
    EXPECT_EQ(run(three, one), "typed 2 | typed 2");
    EXPECT_EQ(BuiltinFunctions.current, before);
    // A value of another kind: the built-in.
    EXPECT_EQ(run(RValue::Int32(3), one), "built-in 1.5 | -");
    // Another form of the same signature: that form, as the table runs it.
    SetBuiltinTypedForm(0, BuiltinTypedReal2(OtherReal2Typed));
    EXPECT_EQ(run(three, one), "other typed 3 | other typed 3");
    // A replaced function has no form: the replacement.
    ReplaceBuiltinFunction("two", Replacement);
    EXPECT_EQ(run(three, one), "replacement 0 | replacement 0");
    // A replacement given the form: the form again.
    ReplaceBuiltinFunction("two", Replacement, BuiltinTypedReal2(Real2Typed));
    EXPECT_EQ(run(three, one), "typed 2 | typed 2");
    EXPECT_EQ(Errors(), "");
    // A reference bound to nothing: the error, the result undefined.
    ref.index = -1;
    EXPECT_EQ(run(three, one), " undefined |  undefined");
    EXPECT_EQ(Errors(),
              "built-in two is not available|built-in two is not available|built-in two is not "
              "available|built-in two is not available");
}

}  // namespace
