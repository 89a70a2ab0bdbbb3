// Registering the families again: in place while they end the table, after
// whatever was registered since otherwise.
#include <gtest/gtest.h>

#include "engine/builtins/common/builtin_families.h"
#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/ds_handles.h"

namespace {

void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

class BuiltinFamilies : public testing::Test {
protected:
    void SetUp() override {
        Console_SetSilent(true);
        FreeBuiltinFunctions();
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        DS_FreeAll();
        Console_SetSilent(false);
    }
    static int32_t IndexOf(const char* name) {
        int32_t index = -1;
        FindBuiltinFunction(name, &index);
        return index;
    }
};

TEST_F(BuiltinFamilies, ASecondRegistrationKeepsTheTableAndItsIndices) {
    AddBuiltinFunction("registered_before", Nothing, 0, false);
    InitVTLFunctions();
    const int32_t count = BuiltinFunctionCount();
    const int32_t index = IndexOf("os_get_info");
    ASSERT_GT(index, 0);
    for (int i = 0; i < 3; ++i) InitVTLFunctions();
    EXPECT_EQ(BuiltinFunctionCount(), count);
    EXPECT_EQ(IndexOf("os_get_info"), index);
    EXPECT_EQ(IndexOf("registered_before"), 0);

    // An entry after the families is kept: they are appended behind it.
    AddBuiltinFunction("registered_after", Nothing, 0, false);
    InitVTLFunctions();
    EXPECT_EQ(BuiltinFunctionCount(), 2 * count);
    EXPECT_EQ(IndexOf("registered_after"), count);
    EXPECT_EQ(IndexOf("os_get_info"), index);
}

}  // namespace
