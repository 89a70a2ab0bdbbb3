// vtl_release_mode: registered with the platform family; a true argument
// (0.5 and up) turns the checks-enabled setting off, anything below turns it
// on.
#include <gtest/gtest.h>

#include "engine/builtins/common/builtin_families.h"
#include "engine/builtins/ds/ds_builtins.h"
#include "engine/runtime/bounds_checking.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"

TEST(ReleaseMode, ATrueArgumentSelectsTheFastForms) {
    FreeBuiltinFunctions();
    InitVTLFunctions();
    RegisterDataStructureFunctions();
    // The vertex writers follow the switch, each name on its own form.
    auto writer = [](const char* name) {
        int32_t at = -1;
        BuiltinFunction f = nullptr;
        EXPECT_TRUE(FindBuiltinFunction(name, &at)) << name;
        GetBuiltinFunctionInfo(at, nullptr, &f, nullptr, nullptr);
        return f;
    };
    const BuiltinFunction validating = writer("vertex_position_3d");
    const BuiltinFunction checkedSet = writer("ds_grid_set");
    const BuiltinFunction checkedGet = writer("ds_grid_get");
    int32_t index = -1;
    ASSERT_TRUE(FindBuiltinFunction("vtl_release_mode", &index));
    BuiltinFunction function = nullptr;
    int32_t argumentCount = 0;
    ASSERT_TRUE(GetBuiltinFunctionInfo(index, nullptr, &function, &argumentCount, nullptr));
    EXPECT_EQ(argumentCount, 1);
    EXPECT_TRUE(BoundsChecking.enabled);  // the default

    struct Case {
        double argument;
        bool checks;
    } cases[] = {{1, false}, {0, true}, {0.5, false}, {0.49, true}, {-3, true}, {7, false}};
    for (const Case& c : cases) {
        RValue result;
        RValue argument = RValue::Real(c.argument);
        function(result, nullptr, nullptr, 1, &argument);
        EXPECT_EQ(BoundsChecking.enabled, c.checks) << c.argument;
        EXPECT_EQ(writer("vertex_position_3d") == validating, c.checks) << c.argument;
        // The grid cell accessors too.
        EXPECT_EQ(writer("ds_grid_set") == checkedSet, c.checks) << c.argument;
        EXPECT_EQ(writer("ds_grid_get") == checkedGet, c.checks) << c.argument;
    }
    EXPECT_NE(writer("vertex_texcoord"), writer("vertex_position_3d"));
    BoundsChecking_Reset();
    FreeBuiltinFunctions();
}
