// The Math family's typed forms in the table: a call with numbers only runs
// the typed form, which must give exactly what the built-in gives on the same
// numbers (signed zeros, NaN, rounding of the float narrowing, the shared
// random sequence).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/runtime/random.h"
#include "engine/script/compiled_calls.h"
#include "tests/common/math_builtins_fixture.h"

namespace {

class MathTypedRoadTest : public MathBuiltinsTest {};

TEST_F(MathTypedRoadTest, TheTypedRoadGivesWhatTheBuiltinGives) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = {0.0,   -0.0,  1.0,     -2.5, 0.1,    89.99999, 90.0, 180.0,
                                        270.0, 359.5, -720.25, 1e40, -1e300, inf,      nan};
    struct Named {
        const char* name;
        int count;
    };
    for (const Named& n : {Named{"clamp", 3}, Named{"random", 1}, Named{"irandom", 1}, Named{"lengthdir_x", 2},
                           Named{"lengthdir_y", 2}, Named{"point_direction", 4}}) {
        int32_t index = -1;
        ASSERT_TRUE(FindBuiltinFunction(n.name, &index)) << n.name;
        const BuiltinFunctionEntry* entry = GetBuiltinFunctionEntry(index);
        ASSERT_NE(entry->typedForm.signature, BUILTIN_TYPED_NONE) << n.name;
        // Every value in every position, the others cycling through the table.
        for (size_t k = 0; k < values.size() * static_cast<size_t>(n.count); ++k) {
            std::vector<RValue> args;
            for (int i = 0; i < n.count; ++i)
                args.push_back(
                    RValue::Real(values[(k + static_cast<size_t>(i) * 5) % values.size()]));
            std::vector<RValue*> pointers;
            for (RValue& a : args) pointers.push_back(&a);
            SeedRandom(11);
            RValue typed;
            CallBuiltinByIndex(nullptr, nullptr, &typed, n.count, index, pointers.data());
            SeedRandom(11);
            RValue builtin;
            BuiltinFunctions.current = entry;
            entry->function(builtin, nullptr, nullptr, n.count, args.data());
            ASSERT_EQ(typed.Kind(), static_cast<uint32_t>(VALUE_REAL)) << n.name;
            EXPECT_TRUE(Same(typed.val, builtin.val))
                << n.name << " case " << k << ": " << typed.val << " against " << builtin.val;
        }
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace
