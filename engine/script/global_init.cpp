/*
 * Keeps its own copy of a list of code indices, which each set replaces as a whole, and hands them
 * out by position.
 */
#include "engine/script/global_init.h"

#include <cstddef>
#include <vector>

namespace {
std::vector<int32_t> g_codes;
}

void GlobalInit_Set(const int32_t* codeIndices, int32_t count) {
    g_codes.clear();
    if (!codeIndices || count <= 0) return;
    g_codes.assign(codeIndices, codeIndices + count);
}

int32_t GlobalInit_Count() {
    return static_cast<int32_t>(g_codes.size());
}

int32_t GlobalInit_Code(int32_t i) {
    return (i >= 0 && i < GlobalInit_Count()) ? g_codes[static_cast<size_t>(i)] : -1;
}
