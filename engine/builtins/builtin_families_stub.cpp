#include "engine/builtins/builtin_families_stub.h"

#include "engine/shell/gamepad.h"

void InitActionFunctions() {}
void InitResourceFunctions() {}
void InitInteractionFunctions() {}
// The family's names are not registered yet; the gamepad layer it starts at
// the end of its registration is.
void InitGamepadFunctions() {
    GamepadInitM();
}
