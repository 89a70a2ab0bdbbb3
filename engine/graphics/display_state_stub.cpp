// Display values for the built-in variables (stand-in until rendering is
// built in this folder).
#include "engine/graphics/display_state_stub.h"

CDisplayState DisplayState;

namespace {

constexpr int32_t kMouseDevices = 10;

int32_t g_mouseX[kMouseDevices] = {};
int32_t g_mouseY[kMouseDevices] = {};
bool g_viewBoundsInvalid = false;

bool ValidDevice(int32_t device) {
    return device >= 0 && device < kMouseDevices;
}

}  // namespace

int32_t GR_Window_Mouse_Room_X(int32_t device) {
    return ValidDevice(device) ? g_mouseX[device] : 0;
}

int32_t GR_Window_Mouse_Room_Y(int32_t device) {
    return ValidDevice(device) ? g_mouseY[device] : 0;
}

void GR_Window_SetMouseRoomPosition(int32_t device, int32_t x, int32_t y) {
    if (!ValidDevice(device)) return;
    g_mouseX[device] = x;
    g_mouseY[device] = y;
}

void GR_D3D_Invalidate_View_Bounds() {
    g_viewBoundsInvalid = true;
}

bool GR_D3D_TakeViewBoundsInvalid() {
    const bool invalid = g_viewBoundsInvalid;
    g_viewBoundsInvalid = false;
    return invalid;
}
