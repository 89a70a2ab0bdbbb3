// The string constants the script-object fuzzer's programs can push
// (push.s N), shared by the target and its seed writer.
#pragma once

#include <cstdint>

inline const char* const kObjrtFuzzStrings[] = {
    "a", "length", "Array", "Object", "prototype", "0", "toString", "12.5", "", "valueOf", "undefined",
};
constexpr int32_t kObjrtFuzzStringCount = sizeof kObjrtFuzzStrings / sizeof kObjrtFuzzStrings[0];
