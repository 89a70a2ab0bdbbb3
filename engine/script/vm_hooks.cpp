/*
 * Defines VM_Init as an empty function, so calling it changes nothing.
 */
#include "engine/script/vm_hooks.h"

void VM_Init() {}
