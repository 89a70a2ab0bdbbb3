// Sections: [application surface] [views] [frame] [presentation] [GUI space]
// [window size]
#include "engine/room/room_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/view_table.h"
#include "engine/graphics/viewport.h"
#include "engine/graphics/window_clear.h"
#include "engine/graphics/window_state.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/room_views.h"
#include "engine/room/run_rooms.h"
#include "engine/room/window_mapping.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/profiler_markers.h"
#include "engine/script/error_report.h"
#include "engine/script/event_info.h"

CRoomDrawState RoomDraw;

void RoomDraw_Reset() {
    CRoomDrawState fresh;
    fresh.cursorSprite = RoomDraw.cursorSprite;
    RoomDraw = fresh;
}

namespace {

// [application surface] -------------------------------------------------------

// The window is the frame's drawable: the drawing area the room asked for,
// or larger (full screen, a window the user resized, a screen smaller than
// the room), so the frame covers it whatever its size.
int32_t WindowW() {
    return GR_Window_Get_Width();
}

int32_t WindowH() {
    return GR_Window_Get_Height();
}

void KeepApplicationSurface() {
    CSurfaces& s = Surfaces;
    if (DisplayState.appSurfaceEnabled) {
        // Back in use after a pause: the surface takes its default size
        // again, the one saved when it was switched off, else the drawing
        // area's.
        const bool back = !ViewTable.appSurfaceInUse;
        if (back || DisplayState.appSurfaceWidth <= 0 || DisplayState.appSurfaceHeight <= 0) {
            const bool saved =
                DisplayState.appSurfaceDefaultWidth > 0 && DisplayState.appSurfaceDefaultHeight > 0;
            DisplayState.appSurfaceWidth =
                saved ? DisplayState.appSurfaceDefaultWidth : GraphicsDevice.windowWidth;
            DisplayState.appSurfaceHeight =
                saved ? DisplayState.appSurfaceDefaultHeight : GraphicsDevice.windowHeight;
        }
        const int32_t w = DisplayState.appSurfaceWidth, h = DisplayState.appSurfaceHeight;
        const bool exists = s.applicationSurface >= 0 && GR_Surface_Exists(s.applicationSurface);
        if (!exists) {
            s.applicationSurface = -1;
            const int32_t id = GR_Surface_Create(w, h, -1);
            s.applicationSurface = id < 0 ? kApplicationSurfaceNone : id;
            if (id >= 0) {
                s.applicationWidth = w;
                s.applicationHeight = h;
            }
        } else if (back && (w != s.applicationWidth || h != s.applicationHeight)) {
            GR_Surface_Resize(s.applicationSurface, w, h);
        }
        // The asked-for size becomes the one the surface is given while in use.
        if (s.applicationResizePending) {
            s.applicationResizePending = false;
            const int32_t pw = s.applicationPendingWidth, ph = s.applicationPendingHeight;
            if (GR_Surface_Resize(s.applicationSurface, pw, ph)) {
                DisplayState.appSurfaceWidth = pw;
                DisplayState.appSurfaceHeight = ph;
            }
        }
    } else {
        DisplayState.appSurfaceWidth = WindowW();
        DisplayState.appSurfaceHeight = WindowH();
        if (s.applicationSurface >= 0 && GR_Surface_Exists(s.applicationSurface))
            GR_Surface_Free(s.applicationSurface, true);
        s.applicationSurface = kApplicationSurfaceNone;
    }
    ViewTable.appSurfaceInUse = DisplayState.appSurfaceEnabled;
    DisplayState.applicationSurface =
        s.applicationSurface == kApplicationSurfaceNone ? -1 : s.applicationSurface;
}

bool SurfaceInUse() {
    return ViewTable.appSurfaceInUse && Surfaces.applicationSurface >= 0 &&
           GR_Surface_Exists(Surfaces.applicationSurface);
}

int32_t SurfaceW() {
    return SurfaceInUse() ? Surfaces.applicationWidth : WindowW();
}

int32_t SurfaceH() {
    return SurfaceInUse() ? Surfaces.applicationHeight : WindowH();
}

RoomDrawRect BoundsRect() {
    const tagZKRECT& b = Viewport.bounds;
    return {static_cast<float>(b.left), static_cast<float>(b.top), static_cast<float>(b.right),
            static_cast<float>(b.bottom)};
}

RoomDrawRect WindowRect() {
    return {0, 0, static_cast<float>(WindowW()), static_cast<float>(WindowH())};
}

// The whole window as viewport and view area.
void WholeWindowPass(bool throughCamera) {
    const float w = static_cast<float>(WindowW()), h = static_cast<float>(WindowH());
    GR_D3D_Set_View_Port(0, 0, WindowW(), WindowH());
    if (throughCamera)
        Room_SetViewCamera(0, 0, w, h, 0);
    else
        GR_D3D_Set_View_Area(0, 0, w, h, 0);
}

// [views] ---------------------------------------------------------------------

void DrawView(CRoom& room, int32_t index, bool layers) {
    const RoomView& v = room.m_Views[index];
    const float savedX = ViewTable.portScaleX, savedY = ViewTable.portScaleY;
    const bool toSurface = v.surfaceId != -1 && GR_Surface_Exists(v.surfaceId);
    if (toSurface) {
        GR_Batch_Flush();
        GR_Surface_Set_Target(0, v.surfaceId);
        RoomDraw.viewTexture = GR_Surface_Get_Texture(v.surfaceId);
        GR_D3D_Set_View_Port(0, 0, GR_Surface_Get_Width(v.surfaceId),
                             GR_Surface_Get_Height(v.surfaceId));
    } else {
        const float sx = ViewTable.portScaleX, sy = ViewTable.portScaleY;
        GR_D3D_Set_View_Port(static_cast<int32_t>(static_cast<float>(v.portX) * sx),
                             static_cast<int32_t>(static_cast<float>(v.portY) * sy),
                             static_cast<int32_t>(static_cast<float>(v.portWidth) * sx),
                             static_cast<int32_t>(static_cast<float>(v.portHeight) * sy));
    }
    CCamera* camera = nullptr;
    if (layers) {
        Camera_SetActive(v.cameraId);
        camera = Camera_GetActive();
    }
    // The camera is looked up again by id after each script: a script may
    // destroy it.
    const int32_t cameraId = camera ? camera->m_id : -1;
    if (camera) camera->RunBeginScript();
    if (camera && (camera = Camera_Get(cameraId)) != nullptr) {
        camera->Apply();
    } else {
        GR_D3D_Set_View_Area(v.viewX, v.viewY, v.viewWidth, v.viewHeight, v.angle);
    }
    DrawTheRoom(BoundsRect());
    if (toSurface) {
        RoomDraw.viewTexture = -1;
        GR_Surface_Reset_Target();
    }
    ViewTable.portScaleX = savedX;
    ViewTable.portScaleY = savedY;
    if (layers) {
        // The camera whose begin script ran ends the view, even when a
        // surface target's reset made the room drawing camera active (looked
        // up again: a draw event may have destroyed it).
        if (CCamera* began = Camera_Get(cameraId)) began->RunEndScript();
        Camera_SetActive(-1);
    }
}

void DrawViews(CRoom* room, bool layers) {
    RoomDraw.viewTexture = -1;
    if (room && room->m_enableViews) {
        if (room->m_clearViewBackground) GR_Draw_Clear(WindowState.colour);
        for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
            DisplayState.viewCurrent = i;
            if (room->m_Views[i].visible) DrawView(*room, i, layers);
        }
        GR_Batch_Flush();
        return;
    }
    DisplayState.viewCurrent = 0;
    GR_Batch_Flush();
    GR_D3D_Set_View_Port(0, 0, SurfaceW(), SurfaceH());
    const float rw = room ? static_cast<float>(room->m_width) : static_cast<float>(WindowW());
    const float rh = room ? static_cast<float>(room->m_height) : static_cast<float>(WindowH());
    if (layers)
        Room_SetViewCamera(0, 0, rw, rh, 0);
    else
        GR_D3D_Set_View_Area(0, 0, rw, rh, 0);
    DrawTheRoom(BoundsRect());
}

// Whether the frame's presentation, made now, would write every pixel and
// every channel of the window as a plain copy: the surface drawn, the frame
// not cut short, no bars beside it, all four channels writable, no game
// shader and no world transform to move or change the copy.
bool PresentationCoversWindow(bool inUse) {
    if (!DisplayState.appSurfaceDrawEnable || !inUse || Surfaces.length > 0) return false;
    const int32_t id = Surfaces.applicationSurface;
    if (GR_Surface_Get_Texture(id) < 0) return false;
    if ((RenderStateManager.GetRenderState(kRsColourWriteEnable) & 15u) != 15u) return false;
    if (Shaders.user || (Shaders.changePending && Shaders.pending)) return false;
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (!std::equal(kIdentity, kIdentity + 16, MatrixState.slots[kMatrixWorld])) return false;
    if (!GraphicsDevice.keepAspect) return true;
    const float w = static_cast<float>(WindowW()), h = static_cast<float>(WindowH());
    float target[4];
    Room_FitRectangle(static_cast<float>(GR_Surface_Get_Width(id)),
                      static_cast<float>(GR_Surface_Get_Height(id)), 0, 0, w, h, target);
    return target[0] == 0 && target[1] == 0 && target[2] == w && target[3] == h;
}

void DrawCursor() {
    const int32_t sprite = RoomDraw.cursorSprite ? RoomDraw.cursorSprite() : -1;
    if (!Sprite_Exists(sprite)) return;
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    view[12] = -static_cast<float>(WindowW()) / 2;
    view[13] = -static_cast<float>(WindowH()) / 2;
    view[14] = 16000.0f;
    GR_D3D_Set_Matrix(kMatrixView, view);
    const bool ortho = MatrixState.ortho;
    MatrixState.ortho = true;
    SpriteDraw(Sprite_Data(sprite), Room_DisplayState().cursorImageIndex, 0xFFFFFF,
               static_cast<float>(WindowMapping.mouseX[0]),
               static_cast<float>(WindowMapping.mouseY[0]), 1, 1, 0, 1);
    GR_Batch_Flush();
    MatrixState.ortho = ortho;
}

}  // namespace

// [frame] ---------------------------------------------------------------------

void DrawRoom() {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_DRAW_ROOM);
    if (!GraphicsDevice.initialised) return;
    CRoom* room = RunRooms.current;
    const bool layers = Header_IsSecondGeneration();
    KeepApplicationSurface();
    const bool inUse = SurfaceInUse();

    // Pre-draw over the whole window, never in 3D.
    const bool mode3D = MatrixState.mode3D;
    if (layers) MatrixState.mode3D = false;
    WholeWindowPass(layers);
    ViewTable.portScaleX = ViewTable.portScaleY = 1.0f;
    const bool clearFirst = room && room->m_clearDisplayBuffer && inUse;
    const bool cleared =
        Room_PerformPreDrawEvent(WindowRect(), EVENT_DRAW, EVENT_DRAW_PRE, clearFirst);
    if (layers) MatrixState.mode3D = mode3D;

    if (inUse) GR_Surface_Set_Target(0, Surfaces.applicationSurface);
    Room_UpdateViews();
    if (!room || !room->m_Layers.first) {
        if (room) room->SortTiles();
    }
    DrawViews(room, layers);
    if (inUse) GR_Surface_Reset_Target();

    // Post-draw over the whole window. Under a presentation that will cover
    // every pixel and channel of the window the clear's colour is never seen:
    // only depth and stencil are cleared, held back until a window draw tests
    // them, and the colour only if post-draw code runs first (it may draw
    // where the copy will not cover, or change what the copy covers).
    // The flag as the views left it (a draw event may have switched 3D on or
    // off) is what the frame ends with.
    const bool viewsMode3D = MatrixState.mode3D;
    MatrixState.mode3D = false;
    WholeWindowPass(false);
    bool colourHeldBack = false;
    if (clearFirst && !cleared) {
        colourHeldBack = PresentationCoversWindow(inUse);
        if (!colourHeldBack)
            GR_Draw_Clear(WindowState.colour);
        else if (!GR_D3D_Clear_Window_Depth_Later(0))
            GR_D3D_Clear(0, 0, 6, 1.0f);
    }
    const float savedX = ViewTable.portScaleX, savedY = ViewTable.portScaleY;
    ViewTable.portScaleX = ViewTable.portScaleY = 1.0f;
    Room_PerformPostDrawEvent(WindowRect(), EVENT_DRAW, EVENT_DRAW_POST, colourHeldBack);

    // A target set and never reset leaves the frame unfinished.
    if (Surfaces.length > 0) {
        ShowErrorMessage(kUnbalancedSurfaceStack, false);
        return;
    }
    ViewTable.portScaleX = savedX;
    ViewTable.portScaleY = savedY;
    if (layers) GR_D3D_Set_Depth(0);
    if (DisplayState.appSurfaceDrawEnable && inUse)
        Room_PresentApplicationSurface(0, 0, static_cast<float>(WindowW()),
                                       static_cast<float>(WindowH()), GraphicsDevice.keepAspect,
                                       true);

    MatrixState.mode3D = viewsMode3D;
    const bool ortho = MatrixState.ortho;
    GR_D3D_Set_3D_Mode(false);
    if (!layers) GR_D3D_Set_Depth(0);
    RoomDisplayState& display = Room_DisplayState();
    display.guiDrawing = true;
    GUI_BeginDraw();
    const RoomDrawRect gui = BoundsRect();
    Room_PerformDrawEvent(gui, EVENT_DRAW, EVENT_DRAW_GUI_BEGIN);
    Room_PerformDrawEvent(gui, EVENT_DRAW, EVENT_DRAW_GUI);
    Room_PerformDrawEvent(gui, EVENT_DRAW, EVENT_DRAW_GUI_END);
    display.guiDrawing = false;

    DrawCursor();
    GR_D3D_Set_3D_Mode(viewsMode3D);
    MatrixState.ortho = ortho;
    DisplayState.viewCurrent = 0;
}

void DrawTheRoom(const RoomDrawRect& rect) {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_DRAW_THE_ROOM);
    CRoom* room = RunRooms.current;
    if (!room) return;
    const tagZKRECT b = {static_cast<int32_t>(rect.left), static_cast<int32_t>(rect.top),
                         static_cast<int32_t>(rect.right), static_cast<int32_t>(rect.bottom)};
    Viewport.bounds = b;
    GR_D3D_Invalidate_View_Bounds();
    if (room->m_showColour)
        GR_D3D_Clear((room->m_colour & 0xFFFFFFu) | 0xFF000000u, 0, 7, 1.0f);
    else if (Header_IsSecondGeneration() || MatrixState.mode3D)
        GR_D3D_Clear(0, 0, 6, 1.0f);
    Room_PerformDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_BEGIN);
    if (room->m_Layers.first)
        Room_DrawLayers(room, rect);
    else
        Room_DrawLegacy(room, rect);
    Room_PerformDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_END);
}

// [presentation] --------------------------------------------------------------

void Room_FitRectangle(float sw, float sh, float x, float y, float width, float height,
                       float out[4]) {
    float w = width, h = height, left = 0, top = 0;
    if (sw > 0 && sh > 0) {
        const float r = sw / sh;
        const float fit = width / r;
        if (fit < height) {
            h = sh / sw * width;
            top = (height - h) / 2;
        } else if (fit > height) {
            w = r * height;
            left = (width - w) / 2;
        }
    }
    out[0] = x + left;
    out[1] = y + top;
    out[2] = w;
    out[3] = h;
}

namespace {

// The parts of the window rectangle the fitted surface leaves uncovered are
// cleared to black: what an earlier frame (or a larger room) left there must
// not show beside the picture.
void ClearBars(float x, float y, float width, float height, const float target[4]) {
    const auto whole = [](float v) { return static_cast<int32_t>(std::floor(v)); };
    const auto up = [](float v) { return static_cast<int32_t>(std::ceil(v)); };
    const int32_t left = whole(x), top = whole(y), right = up(x + width), bottom = up(y + height);
    const int32_t tl = std::clamp(whole(target[0]), left, right);
    const int32_t tt = std::clamp(whole(target[1]), top, bottom);
    const int32_t tr = std::clamp(up(target[0] + target[2]), tl, right);
    const int32_t tb = std::clamp(up(target[1] + target[3]), tt, bottom);
    const int32_t bars[4][4] = {{left, top, tl - left, bottom - top},
                                {tr, top, right - tr, bottom - top},
                                {tl, top, tr - tl, tt - top},
                                {tl, tb, tr - tl, bottom - tb}};
    bool cleared = false;
    for (const auto& b : bars) {
        if (b[2] <= 0 || b[3] <= 0) continue;
        GR_D3D_Set_View_Port(b[0], b[1], b[2], b[3]);
        GR_D3D_Clear(0xFF000000u, 0, 1, 1.0f);
        cleared = true;
    }
    if (cleared) GR_D3D_Set_View_Port(left, top, right - left, bottom - top);
}

}  // namespace

void Room_PresentApplicationSurface(float x, float y, float width, float height, bool keepAspect,
                                    bool resetStates) {
    GR_Batch_Flush();
    const int32_t id = Surfaces.applicationSurface;
    if (GR_Surface_Get_Texture(id) < 0) return;
    const float sw = static_cast<float>(GR_Surface_Get_Width(id));
    const float sh = static_cast<float>(GR_Surface_Get_Height(id));
    float target[4] = {x, y, width, height};
    if (keepAspect) {
        Room_FitRectangle(sw, sh, x, y, width, height, target);
        ClearBars(x, y, width, height, target);
    }
    // Plain copy: no blending, alpha test, depth test or write, fog, culling.
    static constexpr int32_t kPlainStates[] = {8, 1, 21, 13, 12, 5, 25};
    // The bars' clears leave the states they changed to be sent again, which
    // the copy's draw would do over the plain ones: they are sent first.
    if (resetStates) {
        RenderStateManager.Flush();
        for (int32_t state : kPlainStates) GR_GL_Apply_Render_State(state, 0);
    }
    if (!resetStates ||
        !GR_Surface_Present_As_Copy(id, target[0], target[1], target[2], target[3]))
        GR_Surface_Draw_Stretched(id, 0xFFFFFF, target[0], target[1], target[2], target[3], 1.0f);
    GR_Batch_Flush();
    if (resetStates) RenderStateManager.ForceFlush();
}

// [GUI space] -----------------------------------------------------------------

GuiTransform GUI_ComputeTransform() {
    const RoomDisplayState& d = Room_DisplayState();
    const float ww = static_cast<float>(WindowW()), wh = static_cast<float>(WindowH());
    const float gw = static_cast<float>(d.guiWidth < 0 ? SurfaceW() : d.guiWidth);
    const float gh = static_cast<float>(d.guiHeight < 0 ? SurfaceH() : d.guiHeight);
    int32_t l = 0, t = 0, r = 0, b = 0;
    GR_Window_Get_Letterbox(&l, &t, &r, &b);
    GuiTransform g{};
    if (d.guiMaximise) {
        constexpr double kUnset = 2147483648.0;
        g.sx = d.guiMaximiseScaleX;
        g.sy = d.guiMaximiseScaleY;
        g.ox = (d.guiMaximiseOffsetX == kUnset ? -0.0f : static_cast<float>(d.guiMaximiseOffsetX)) -
               std::floor(ww * 0.5f);
        g.oy = (d.guiMaximiseOffsetY == kUnset ? -0.0f : static_cast<float>(d.guiMaximiseOffsetY)) -
               std::floor(wh * 0.5f);
    } else {
        // A zero GUI size keeps a unit scale rather than dividing by zero.
        g.sx = gw > 0 ? static_cast<float>(r - l) / gw : 1.0f;
        g.sy = gh > 0 ? static_cast<float>(b - t) / gh : 1.0f;
        g.ox = -std::floor(static_cast<float>(r - l) * 0.5f);
        g.oy = -std::floor(static_cast<float>(b - t) * 0.5f);
    }
    if (g.sx == 0) g.sx = 1.0f;
    if (g.sy == 0) g.sy = 1.0f;
    const float m[16] = {g.sx, 0, 0, 0, 0, g.sy, 0, 0, 0, 0, 1, 0, g.ox, g.oy, 1, 1};
    std::copy(m, m + 16, g.matrix);
    const float inv[16] = {1 / g.sx,
                           0,
                           0,
                           0,
                           0,
                           1 / g.sy,
                           0,
                           0,
                           0,
                           0,
                           1,
                           0,
                           -(ww * 0.5f + g.ox) / g.sx,
                           -(wh * 0.5f + g.oy) / g.sy,
                           -1,
                           1};
    std::copy(inv, inv + 16, RoomDraw.guiInverse);
    return g;
}

void GUI_DeviceToGui(float x, float y, float* gx, float* gy) {
    GUI_ComputeTransform();
    const float* m = RoomDraw.guiInverse;
    *gx = m[0] * x + m[4] * y + m[12];
    *gy = m[1] * x + m[5] * y + m[13];
}

void GUI_UpdateBounds() {
    const GuiTransform g = GUI_ComputeTransform();
    const float ww = static_cast<float>(WindowW()), wh = static_cast<float>(WindowH());
    Viewport.bounds = {static_cast<int32_t>(std::floor((-ww * 0.5f - g.ox) / g.sx)),
                       static_cast<int32_t>(std::floor((-wh * 0.5f - g.oy) / g.sy)),
                       static_cast<int32_t>(std::ceil((ww * 0.5f - g.ox) / g.sx)),
                       static_cast<int32_t>(std::ceil((wh * 0.5f - g.oy) / g.sy))};
    GR_D3D_Invalidate_View_Bounds();
}

void GUI_BeginDraw() {
    GR_D3D_Set_View_Port(0, 0, WindowW(), WindowH());
    const GuiTransform g = GUI_ComputeTransform();
    float projection[16];
    Matrix_Ortho(projection, static_cast<float>(WindowW()),
                 -static_cast<float>(WindowH()) * static_cast<float>(GLRenderState.orientation),
                 1.0f, 32000.0f);
    GR_D3D_Set_Matrices(nullptr, g.matrix, projection);
    GUI_UpdateBounds();
}

// [window size] ---------------------------------------------------------------

void Room_ResizeWindow() {
    const CRoom* room = RunRooms.current;
    if (!room) return;
    // Ports come from saved games too: their sums are taken in 64 bits and
    // the size is held between 1 and the display's.
    int64_t w = room->m_width, h = room->m_height;
    if (room->m_enableViews) {
        w = h = 8;
        for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
            const RoomView& v = room->m_Views[i];
            if (!v.visible) continue;
            w = std::max(w, int64_t{v.portX} + v.portWidth);
            h = std::max(h, int64_t{v.portY} + v.portHeight);
        }
    }
    // Each side is held to the display's on its own; the window then keeps
    // the picture's proportions itself (bars beside it where they differ).
    const auto fit = [](int64_t size, int32_t display) {
        return static_cast<int32_t>(std::clamp<int64_t>(size, 1, std::max(display, 1)));
    };
    const int32_t width = fit(w, GraphicsDevice.displayWidth);
    const int32_t height = fit(h, GraphicsDevice.displayHeight);
    if (width != GraphicsDevice.windowWidth || height != GraphicsDevice.windowHeight)
        GR_D3D_Resize(width, height);
}
