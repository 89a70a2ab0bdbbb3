// Calls a built-in by name as a call by index does: the entry becomes the
// current one (argument errors name it) and its texts live for the call.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"

// result is what comes back when the built-in sets nothing.
inline RValue CallBuiltinByName(const char* name, std::vector<RValue> args,
                                RValue result = RValue()) {
    int32_t index = -1;
    EXPECT_TRUE(FindBuiltinFunction(name, &index)) << name;
    const BuiltinFunctionEntry* entry = GetBuiltinFunctionEntry(index);
    if (!entry) return result;
    BuiltinFunctions.current = entry;
    BuiltinTextScope texts;
    entry->function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result;
}
