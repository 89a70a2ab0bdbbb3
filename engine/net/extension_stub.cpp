/*
 * Lets preparation, initialisation and finalisation succeed without work, and finds no function.
 */
#include "engine/net/extension_stub.h"

bool Extension_Prepare() {
    return true;
}
int32_t Extension_FindFunctionId(const char*) {
    return -1;
}
bool Extension_RunInitFunctions() {
    return true;
}
bool Extension_RunFinalFunctions() {
    return true;
}
