#include "engine/builtins/builtin_families_stub.h"

void Init3DFunctions() {}
