#include "engine/builtins/builtin_families_stub.h"

void InitMathFunctions() {}
void InitGraphicFunctions() {}
void InitActionFunctions() {}
void InitResourceFunctions() {}
void InitInteractionFunctions() {}
void Init3DFunctions() {}
void InitMiscFunctions() {}
void InitGamepadFunctions() {}
