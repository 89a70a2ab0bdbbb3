#include "engine/runtime/header_flags.h"

namespace {
bool g_secondGeneration = false;
bool g_bytecodeFormat = false;
}  // namespace

bool Header_IsSecondGeneration() {
    return g_secondGeneration;
}

void Header_SetSecondGeneration(bool on) {
    g_secondGeneration = on;
}

bool Header_IsBytecodeFormat() {
    return g_bytecodeFormat;
}

void Header_SetBytecodeFormat(bool on) {
    g_bytecodeFormat = on;
}
