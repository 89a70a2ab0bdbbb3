/*
 * Holds two independent process-wide booleans behind plain getters and setters; both read false
 * until set, and no lock guards them.
 */
#include "engine/runtime/header_flags.h"

namespace {

struct HeaderFlags {
    bool secondGeneration = false;
    bool bytecodeFormat = false;
};

HeaderFlags g_header;

}  // namespace

bool Header_IsSecondGeneration() {
    return g_header.secondGeneration;
}

void Header_SetSecondGeneration(bool on) {
    g_header.secondGeneration = on;
}

bool Header_IsBytecodeFormat() {
    return g_header.bytecodeFormat;
}

void Header_SetBytecodeFormat(bool on) {
    g_header.bytecodeFormat = on;
}
