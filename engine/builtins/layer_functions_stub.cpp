// Layer built-ins: none registered yet (stand-in until the layer built-in
// family is registered here).
#include "engine/builtins/layer_functions_stub.h"

void InitLayerFunctions() {}
