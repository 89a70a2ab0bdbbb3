/*
 * Holds the process-wide second-generation flag, false until set.
 */
#include "engine/data/header_flags.h"

namespace {
bool g_secondGeneration = false;
}

bool Header_IsSecondGeneration() {
    return g_secondGeneration;
}

void Header_SetSecondGeneration(bool on) {
    g_secondGeneration = on;
}
