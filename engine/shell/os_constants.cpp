#include "engine/shell/os_constants.h"

void RegisterOSConstants() {}
