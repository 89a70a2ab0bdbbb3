#include "engine/builtins/builtin_families_stub.h"

void InitGraphicFunctions() {}
void InitActionFunctions() {}
void Init3DFunctions() {}
