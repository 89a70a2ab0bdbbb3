/*
 * Registers nothing, so no platform constants reach the table.
 */
#include "engine/shell/os_constants_stub.h"

void RegisterOSConstants() {}
