/*
 * Answers every name lookup with -1, so no name resolves.
 */
#include "engine/net/extension_hooks.h"

int32_t Extension_FindFunctionId(const char*) {
    return -1;
}
