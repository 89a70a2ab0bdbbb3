#include "engine/builtins/builtin_families_stub.h"

void InitGraphicFunctions() {}
void Init3DFunctions() {}
