/*
 * Gives VM_Init an empty body, so a call returns at once.
 */
#include "engine/script/vm_stub.h"

void VM_Init() {}
