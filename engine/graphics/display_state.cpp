// The one display-state record of the process.
#include "engine/graphics/display_state.h"

CDisplayState DisplayState;

void DisplayState_Reset() {
    DisplayState = CDisplayState();
}
