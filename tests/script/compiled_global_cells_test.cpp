// Compiled code keeps the global object's cell of each global it reads or
// writes: the kept cell must reach the same variable as a read by id, follow
// element writes, and never outlive the global object it came from.
#include <gtest/gtest.h>

#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_link.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_access.h"
#include "tests/common/error_recording.h"

namespace {

constexpr uint32_t kWhole = BUILTIN_NO_INDEX;

class CompiledGlobalCellsTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        GlobalObject_Create(4);
    }
    void TearDown() override {
        GlobalObject_Release();
        RecordErrorsTest::TearDown();
    }
    static RValue ById(int32_t id, uint32_t index = kWhole) {
        RValue v;
        GetVariableById(g_pGlobal, id, index, &v);
        return v;
    }
    CompiledVariableRef score = {"score", 100001};
};

TEST_F(CompiledGlobalCellsTest, TheKeptCellIsTheVariable) {
    GlobalVar(score) = 5.0;
    EXPECT_EQ(ById(100001).val, 5);
    RValue seven = RValue::Real(7);
    SetVariableById(g_pGlobal, 100001, kWhole, &seven);
    EXPECT_EQ(GlobalVar(score).Get().val, 7);
    // An element written through the kept cell makes the variable an array.
    Var(g_pGlobal, score, 2) = 3.0;
    EXPECT_EQ(ById(100001, 2).val, 3);
    EXPECT_EQ(Var(g_pGlobal, score, 2).Get().val, 3);
}

TEST_F(CompiledGlobalCellsTest, ANewGlobalObjectIsReachedAfresh) {
    GlobalVar(score) = 5.0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The released object's cells go back to the pool and the next object
        // may even come back at the same address.
        GlobalObject_Create(4);
        EXPECT_EQ(GlobalVar(score).Get().Kind(), VALUE_UNSET);
        GlobalVar(score) = 9.0 + round;
        EXPECT_EQ(ById(100001).val, 9 + round);
    }
    GlobalObject_Release();
    // Without a global object nothing is read or written.
    EXPECT_EQ(GlobalVar(score).Get().Kind(), VALUE_UNDEFINED);
    EXPECT_FALSE(GlobalVar(score).Set(RValue::Real(1)));
}

}  // namespace
