// Display values for the built-in variables (stand-in until rendering is
// built in this folder).
#include "engine/graphics/display_state_stub.h"

CDisplayState DisplayState;

namespace {

bool ValidDevice(int32_t device) {
    return device >= 0 && device < CDisplayState::kMouseDevices;
}

}  // namespace

int32_t GR_Window_Mouse_Room_X(int32_t device) {
    return ValidDevice(device) ? DisplayState.mouseX[device] : 0;
}

int32_t GR_Window_Mouse_Room_Y(int32_t device) {
    return ValidDevice(device) ? DisplayState.mouseY[device] : 0;
}

void GR_Window_SetMouseRoomPosition(int32_t device, int32_t x, int32_t y) {
    if (!ValidDevice(device)) return;
    DisplayState.mouseX[device] = x;
    DisplayState.mouseY[device] = y;
}
