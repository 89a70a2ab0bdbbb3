// Display values for the built-in variables (stand-in until rendering is
// built in this folder).
#include "engine/graphics/display_state_stub.h"

CDisplayState DisplayState;
