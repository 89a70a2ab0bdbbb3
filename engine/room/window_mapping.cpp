// The arithmetic is single precision and truncating, except where noted:
// rotated legacy views turn in double precision and round halves to even.
#include "engine/room/window_mapping.h"

#include <climits>
#include <cmath>

#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/view_table.h"
#include "engine/graphics/window_state.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/header_flags.h"

CWindowMapping WindowMapping;

void WindowMapping_Reset() {
    WindowMapping = CWindowMapping();
}

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Frame {
    float w, h;    // the window's drawable
    float sw, sh;  // the application surface
    int32_t ox = 0, oy = 0;
};

int32_t Nearest(double v) {
    return static_cast<int32_t>(std::nearbyint(v));
}

// The window is the frame's drawable, in whose pixels the pointer arrives
// (the engine's drawing size may differ, as in full screen).
Frame CurrentFrame() {
    Frame f;
    f.w = static_cast<float>(GR_Window_Get_Width());
    f.h = static_cast<float>(GR_Window_Get_Height());
    // A surface of no size of its own is made at the engine's drawing size.
    // A resize asked for during the step is the size the next frame shows
    // the room at: the pointer maps through it at once, so a pointer that
    // stays put keeps its room position when the next frame applies it.
    int32_t sw = DisplayState.appSurfaceWidth, sh = DisplayState.appSurfaceHeight;
    if (Surfaces.applicationResizePending) {
        sw = Surfaces.applicationPendingWidth;
        sh = Surfaces.applicationPendingHeight;
    }
    f.sw = static_cast<float>(sw > 0 ? sw : GraphicsDevice.windowWidth);
    f.sh = static_cast<float>(sh > 0 ? sh : GraphicsDevice.windowHeight);
    if (!GraphicsDevice.keepAspect || !ViewTable.appSurfaceInUse || f.sw <= 0 || f.sh <= 0)
        return f;
    const float a = f.sw / f.sh;
    if (f.w / a >= f.h)
        f.ox = static_cast<int32_t>((f.w - f.h * a) / 2);
    else
        f.oy = static_cast<int32_t>((f.h - f.w * f.sh / f.sw) / 2);
    return f;
}

// The window pixel in port space: the image without its bars stretched over
// the views' combined port extent. A degenerate image or scale maps to 0.
void ToPortSpace(const Frame& f, int32_t wx, int32_t wy, int32_t* px, int32_t* py) {
    const float dx = (f.w - 2.0f * static_cast<float>(f.ox)) * ViewTable.portScaleX;
    const float dy = (f.h - 2.0f * static_cast<float>(f.oy)) * ViewTable.portScaleY;
    *px = dx == 0.0f ? 0 : static_cast<int32_t>(f.sw / dx * static_cast<float>(wx - f.ox));
    *py = dy == 0.0f ? 0 : static_cast<int32_t>(f.sh / dy * static_cast<float>(wy - f.oy));
}

const ZKView* UsableView(int32_t index) {
    const ZKView* v = GR_View_Get(index);
    if (!v || !v->visible || v->portWidth == 0.0f || v->portHeight == 0.0f) return nullptr;
    return v;
}

void ToViewCoords(const Frame& f, int32_t view, int32_t wx, int32_t wy, int32_t* rx,
                  int32_t* ry) {
    const ZKView* v = UsableView(view);
    if (!v) return;
    int32_t px = 0, py = 0;
    ToPortSpace(f, wx, wy, &px, &py);
    const int32_t qx = px - static_cast<int32_t>(v->portX);
    const int32_t qy = py - static_cast<int32_t>(v->portY);
    *rx = qx;
    *ry = qy;
    if (Header_IsSecondGeneration()) {
        const CCamera* c = Camera_Get(v->cameraId);
        if (!c) return;
        const float u = static_cast<float>(qx) / v->portWidth * 2 - 1;
        const float w = static_cast<float>(qy) / v->portHeight * 2 - 1;
        const float* m = c->m_invViewProj;
        *rx = static_cast<int32_t>(m[0] * u + m[4] * w + m[12]);
        *ry = static_cast<int32_t>(m[1] * u + m[5] * w + m[13]);
        return;
    }
    const float lx = static_cast<float>(qx) * v->viewWidth / v->portWidth;
    const float ly = static_cast<float>(qy) * v->viewHeight / v->portHeight;
    if (std::fabs(v->angle) < 0.0001f) {
        *rx = Nearest(v->viewX + lx);
        *ry = Nearest(v->viewY + ly);
        return;
    }
    const double b = static_cast<float>(v->angle * static_cast<float>(-kPi / 180.0));
    const double hw = v->viewWidth / 2, hh = v->viewHeight / 2;
    const double c = std::cos(b), s = std::sin(b);
    *rx = Nearest((v->viewX + hw) + c * (lx - hw) + s * (ly - hh));
    *ry = Nearest((v->viewY + hh) - s * (lx - hw) + c * (ly - hh));
}

// Views hit by the pointer: visible in the table and in the room, and drawn
// to the application surface (views drawn into other surfaces are never hit).
bool IsCandidate(const CRoom* room, int32_t j) {
    const ZKView* v = GR_View_Get(j);
    if (!v || !v->visible || j >= ROOM_VIEW_COUNT) return false;
    const RoomView& rv = room->m_Views[j];
    return rv.visible && rv.surfaceId == -1;
}

bool IsHit(const Frame& f, int32_t j, int32_t wx, int32_t wy) {
    const ZKView& v = ViewTable.views[j];
    if (Header_IsSecondGeneration()) {
        int32_t px = 0, py = 0;
        ToPortSpace(f, wx, wy, &px, &py);
        const float x = static_cast<float>(px), y = static_cast<float>(py);
        return v.portX <= x && x < v.portX + v.portWidth && v.portY <= y &&
               y < v.portY + v.portHeight;
    }
    int32_t rx = INT32_MIN, ry = INT32_MIN;
    ToViewCoords(f, j, wx, wy, &rx, &ry);
    if (rx == INT32_MIN) return false;
    const float x = static_cast<float>(rx), y = static_cast<float>(ry);
    return v.viewX <= x && x < v.viewX + v.viewWidth && v.viewY <= y &&
           y < v.viewY + v.viewHeight;
}

bool ValidDevice(int32_t device) {
    return device >= 0 && device < CWindowMapping::kMouseDevices;
}

void MouseRoom(int32_t device, int32_t* x, int32_t* y) {
    *x = WindowMapping.mouseX[device];
    *y = WindowMapping.mouseY[device];
    if (RunRooms.current) GR_Window_To_Room_Coords(*x, *y, x, y);
}

}  // namespace

void GR_Window_Get_Letterbox(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    const Frame f = CurrentFrame();
    *left = 0;
    *top = 0;
    *right = static_cast<int32_t>(f.w);
    *bottom = static_cast<int32_t>(f.h);
    // A surface of no size has no aspect to keep: the whole window, as the
    // mapping takes it (its ratio would be NaN or infinite).
    if (!GraphicsDevice.keepAspect || !ViewTable.appSurfaceInUse || f.sw <= 0 || f.sh <= 0)
        return;
    const float a = f.sw / f.sh;
    if (f.w / a >= f.h) {
        *left = f.ox;
        *right = static_cast<int32_t>(static_cast<float>(f.ox) + f.h * a);
    } else {
        *top = f.oy;
        *bottom = static_cast<int32_t>(static_cast<float>(f.oy) + f.w * f.sh / f.sw);
    }
}

void GR_Window_To_View_Coords(int32_t view, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry) {
    ToViewCoords(CurrentFrame(), view, wx, wy, rx, ry);
}

void GR_View_Room_To_Window(int32_t view, int32_t* x, int32_t* y, float rx, float ry) {
    *x = Nearest(rx);
    *y = Nearest(ry);
    const ZKView* v = GR_View_Get(view);
    if (!v || !v->visible || v->viewWidth == 0.0f || v->viewHeight == 0.0f) return;
    if (Header_IsSecondGeneration()) {
        const CCamera* c = Camera_Get(v->cameraId);
        if (!c) return;
        const float* m = c->m_viewProj;
        const float cx = m[0] * rx + m[4] * ry + m[12];
        const float cy = m[1] * rx + m[5] * ry + m[13];
        const float cw = m[3] * rx + m[7] * ry + m[15];
        if (cw == 0.0f) return;
        *x = static_cast<int32_t>((cx * 0.5f / cw + 0.5f) * v->portWidth + v->portX);
        *y = static_cast<int32_t>((cy * 0.5f / cw + 0.5f) * v->portHeight + v->portY);
        return;
    }
    const float lx = (rx - v->viewX) * v->portWidth / v->viewWidth;
    const float ly = (ry - v->viewY) * v->portHeight / v->viewHeight;
    if (std::fabs(static_cast<double>(v->angle)) < 0.01) {
        *x = Nearest(v->portX + lx);
        *y = Nearest(v->portY + ly);
        return;
    }
    const double b = static_cast<float>(v->angle * static_cast<float>(kPi / 180.0));
    const double hw = v->portWidth / 2, hh = v->portHeight / 2;
    const double c = std::cos(b), s = std::sin(b);
    *x = Nearest((v->portX + hw) + c * (lx - hw) + s * (ly - hh));
    *y = Nearest((v->portY + hh) - s * (lx - hw) + c * (ly - hh));
}

int32_t GR_Window_Find_View_At(int32_t wx, int32_t wy) {
    const CRoom* room = RunRooms.current;
    if (!room) return -1;
    const Frame f = CurrentFrame();
    for (int32_t j = CViewTable::kViews - 1; j >= 0; --j)
        if (IsCandidate(room, j) && IsHit(f, j, wx, wy)) return j;
    return -1;
}

void GR_Window_To_Room_Coords(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry) {
    const Frame f = CurrentFrame();
    const CRoom* room = RunRooms.current;
    if (!room) {
        *rx = wx - f.ox;
        *ry = wy - f.oy;
        return;
    }
    bool any = false;
    for (int32_t j = CViewTable::kViews - 1; j >= 0; --j) {
        if (!IsCandidate(room, j)) continue;
        any = true;
        ToViewCoords(f, j, wx, wy, rx, ry);
        if (IsHit(f, j, wx, wy)) return;
    }
    if (any) return;
    // Without views the image without its bars stretches over the room.
    const float iw = f.w - 2.0f * static_cast<float>(f.ox);
    const float ih = f.h - 2.0f * static_cast<float>(f.oy);
    *rx = iw == 0.0f ? 0
                     : static_cast<int32_t>(static_cast<float>(wx - f.ox) *
                                            (static_cast<float>(room->m_width) / iw));
    *ry = ih == 0.0f ? 0
                     : static_cast<int32_t>(static_cast<float>(wy - f.oy) *
                                            (static_cast<float>(room->m_height) / ih));
}

int32_t GR_Window_Mouse_Room_X(int32_t device) {
    if (!ValidDevice(device)) return 0;
    int32_t x = 0, y = 0;
    MouseRoom(device, &x, &y);
    return x;
}

int32_t GR_Window_Mouse_Room_Y(int32_t device) {
    if (!ValidDevice(device)) return 0;
    int32_t x = 0, y = 0;
    MouseRoom(device, &x, &y);
    return y;
}

void GR_Window_SetMouseWindowPosition(int32_t device, int32_t x, int32_t y) {
    if (!ValidDevice(device)) return;
    WindowMapping.mouseX[device] = x;
    WindowMapping.mouseY[device] = y;
}
