// Assembly text for the fuzzers whose built-in table holds the script
// object runtime's operators alone: a built-in written {name} becomes its
// index in that table (JS_RegisterOperators, called first).
#pragma once

#include <cstdint>
#include <string>

#include "engine/script/builtin_functions.h"

inline std::string Fuzz_ExpandBuiltins(std::string text) {
    for (size_t open; (open = text.find('{')) != std::string::npos;) {
        const size_t close = text.find('}', open);
        if (close == std::string::npos) break;
        int32_t index = -1;
        FindBuiltinFunction(text.substr(open + 1, close - open - 1).c_str(), &index);
        text.replace(open, close - open + 1, std::to_string(index));
    }
    return text;
}
