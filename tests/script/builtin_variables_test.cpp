/*
 * Registers built-in variables with stub accessors, then checks how the registry numbers, finds,
 * names and limits them, and how setter values convert to plain C++ types. The registry is shared
 * by the whole process, so the fixture empties it before and after each test and positions start
 * at 0 again. Lookups by name and by position have to agree with the order of the
 * AddBuiltinVariable calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "tests/common/error_recording.h"
#include "tests/common/error_window_recorder.h"

namespace {

class BuiltinVariableTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinVariables();
    }
    void TearDown() override {
        FreeBuiltinVariables();
        RecordErrorsTest::TearDown();
    }
};

bool Get(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(1);
    return true;
}
bool Set(CInstance*, uint32_t, const RValue*) {
    return true;
}

TEST_F(BuiltinVariableTest, IdsAreRegistrationPositionsAndNamesFindThem) {
    AddBuiltinVariable("x", Get, Set, true);
    AddBuiltinVariable("y", Get, Set, true);
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("var_" + std::to_string(i));
    // All names are built before the first pointer is taken, so no push_back can move a string and
    // the pointers stay valid for the whole test.
    for (const std::string& n : names) AddBuiltinVariable(n.c_str(), Get, nullptr, true);

    EXPECT_EQ(FindBuiltinVariable("x"), 0);
    EXPECT_EQ(FindBuiltinVariable("y"), 1);
    // Past the map's first capacity every name is still found.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(FindBuiltinVariable(names[i].c_str()), i + 2);
    EXPECT_EQ(FindBuiltinVariable("z"), -1);
    EXPECT_EQ(FindBuiltinVariable("X"), -1);
    EXPECT_STREQ(GetBuiltinVariableName(1), "y");
    EXPECT_STREQ(GetBuiltinVariableName(-1), "<unknown built-in variable>");
    // The count is one past the last position, here 202, so it is the first index that must give
    // the placeholder.
    EXPECT_STREQ(GetBuiltinVariableName(BuiltinVariableCount()), "<unknown built-in variable>");
}

TEST_F(BuiltinVariableTest, OnlyASetterMakesAVariableWritable) {
    AddBuiltinVariable("read_only", Get, nullptr, true);
    AddBuiltinVariable("room_width", Get, Set, false);
    // The last arguments run opposite to the setters: position 0 passes true without a setter,
    // position 1 false with one. canSet therefore follows the setter and not that flag.
    EXPECT_FALSE(GetBuiltinVariable(0)->canSet);
    EXPECT_TRUE(GetBuiltinVariable(1)->canSet);
    EXPECT_EQ(GetBuiltinVariable(2), nullptr);
}

TEST_F(BuiltinVariableTest, TheFiveHundredAndFirstRegistrationIsRefused) {
    std::vector<std::string> names;
    for (int i = 0; i < 501; ++i) names.push_back(std::string("v").append(std::to_string(i)));
    for (int i = 0; i < 500; ++i) AddBuiltinVariable(names[i].c_str(), Get, nullptr, false);
    EXPECT_EQ(BuiltinVariableCount(), 500);
    EXPECT_TRUE(ErrorWindow_Shown().empty());

    AddBuiltinVariable(names[500].c_str(), Get, nullptr, false);
    EXPECT_EQ(BuiltinVariableCount(), 500);
    EXPECT_EQ(FindBuiltinVariable("v500"), -1);
    EXPECT_EQ(FindBuiltinVariable("v499"), 499);
    EXPECT_EQ(FindBuiltinVariable("v0"), 0);
    ASSERT_EQ(ErrorWindow_Shown().size(), 1u);
    EXPECT_EQ(ErrorWindow_Shown()[0], "INTERNAL ERROR: Adding too many variables");
}

TEST_F(BuiltinVariableTest, SetterConventions) {
    struct Case {
        RValue value;
        int32_t integer;
        bool flag;
    } cases[] = {
        {RValue::Real(2.5), 2, true},   {RValue::Real(3.5), 4, true},
        {RValue::Real(-0.5), 0, false}, {RValue::Real(0.6), 1, true},
        {RValue::Int32(-3), -3, false}, {RValue::Text("7.5"), 8, true},
        {RValue::Bool(true), 1, true},
    };
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The flag is no plain
    // nonzero test, since -3 gives false.
    for (const Case& c : cases) {
        EXPECT_EQ(BuiltinValue_Int(&c.value), c.integer);
        EXPECT_EQ(BuiltinValue_Flag(&c.value), c.flag);
    }
    const RValue third = RValue::Real(1.0 / 3.0);
    EXPECT_EQ(BuiltinValue_Float(&third), 1.0f / 3.0f);
    EXPECT_EQ(BuiltinValue_Index(7, 8), 7u);
    // An index equal to the limit is already out of range and falls back to 0.
    EXPECT_EQ(BuiltinValue_Index(8, 8), 0u);
    EXPECT_EQ(BuiltinValue_Index(BUILTIN_NO_INDEX, 16), 0u);
}

}  // namespace
