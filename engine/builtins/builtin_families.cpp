// Registration of the built-in families that are not built yet: each is
// empty until its family exists.
#include "engine/builtins/builtin_families.h"

void InitMathFunctions() {}
void InitGraphicFunctions() {}
void InitActionFunctions() {}
void InitResourceFunctions() {}
void InitInteractionFunctions() {}
void Init3DFunctions() {}
void InitMiscFunctions() {}
void InitGamepadFunctions() {}
