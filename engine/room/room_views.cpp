/*
 * Once per call, Room_UpdateViews first moves the visible views, by following an instance or by
 * updating their cameras, and then passes their ports and rectangles to the view table and derives
 * the port scale. Room_SetViewCamera instead prepares the default camera for one rectangle; in 2D
 * it looks for a ready camera in a small cache before building one and storing it. That cache is
 * shared file state, aged by the device's frame number and emptied by ViewCameraCache_Free.
 * RoomViews_Install hands the camera code callbacks for room sizes, view cameras, follow targets
 * and scripts, so it must run before cameras rely on those hooks.
 */
#include "engine/room/room_views.h"

#include <cmath>

#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/view_table.h"
#include "engine/graphics/viewport.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/event_info.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "engine/script/scripts.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr double kEpsilon = 1e-10;

CViewCameraCache ViewCameraCache;

bool Live(const CInstance* i) {
    return i && !i->i_marked && !i->i_deactivated;
}

// The new position is written back into the room's view, so each call continues from the last
// scroll position; with no live target the view stays where it is. The target is floored to whole
// pixels first.
void FollowLegacy(RoomView& view, const CRoom& room) {
    CInstance* target = Room_FindFollowTarget(view.followObject);
    if (!target) return;
    const float tx = std::floor(target->i_x), ty = std::floor(target->i_y);
    view.viewX = View_FollowAxis(view.viewX, view.viewWidth, static_cast<float>(view.hborder),
                                 static_cast<float>(view.hspeed), tx,
                                 static_cast<float>(room.m_width));
    view.viewY = View_FollowAxis(view.viewY, view.viewHeight, static_cast<float>(view.vborder),
                                 static_cast<float>(view.vspeed), ty,
                                 static_cast<float>(room.m_height));
}

bool RoomSize(int32_t* width, int32_t* height) {
    const CRoom* room = RunRooms.current;
    if (!room) return false;
    *width = room->m_width;
    *height = room->m_height;
    return true;
}

// The result is -1 both for no current room or a slot out of range and for a view that has no
// camera, so callers need only one test.
int32_t RoomViewCamera(int32_t slot) {
    const CRoom* room = RunRooms.current;
    if (!room || slot < 0 || slot >= ROOM_VIEW_COUNT) return -1;
    return room->m_Views[slot].cameraId;
}

bool TargetPosition(int32_t target, float* x, float* y) {
    const CInstance* i = Room_FindFollowTarget(target);
    if (!i) return false;
    *x = i->i_x;
    *y = i->i_y;
    return true;
}

void RunCameraScript(int32_t script, int32_t cameraId, CInstance* self) {
    // With the script object runtime on, camera scripts run on the global
    // object instead of the camera script instance.
    if (ScriptObjects.on && g_pGlobal) self = reinterpret_cast<CInstance*>(g_pGlobal);
    // The script sees the camera's id in the event's objectIndex. The previous value is put back
    // afterwards, because the call may happen inside another event that still needs it.
    const int32_t saved = EventState.current.objectIndex;
    EventState.current.objectIndex = cameraId;
    RValue result;
    Script_Perform(script, self, self, 0, &result, nullptr);
    result.Free();
    EventState.current.objectIndex = saved;
}

CInstance* NewCameraScriptInstance() {
    return new CInstance(0.0f, 0.0f, 0, -1, false);
}

// At 1e-10 the tolerance is far below the spacing of floats near 1 (about 1e-7), so for ordinary
// coordinates this amounts to equality.
bool Near(float a, float b) {
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= kEpsilon;
}

int32_t FrameNumber() {
    return static_cast<int32_t>(GraphicsDevice.frameNumber);
}

}  // namespace

// Marked or deactivated instances never count as targets. A dirty bounding box is recomputed
// before the instance is returned, so callers don't read stale bounds.
CInstance* Room_FindFollowTarget(int32_t target) {
    if (target < 0) return nullptr;
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* i = Instance_FindById(target);
        if (!Live(i)) return nullptr;
        if (i->i_bboxdirty) i->ComputeBoundingBox(true);
        return i;
    }
    CObject* object = Object_Data(target);
    if (!object) return nullptr;
    for (ObjectInstanceNode* n = object->m_InstancesAll.head; n; n = n->next) {
        if (!Live(n->instance)) continue;
        if (n->instance->i_bboxdirty) n->instance->ComputeBoundingBox(true);
        return n->instance;
    }
    return nullptr;
}

void Room_UpdateViews() {
    CRoom* room = RunRooms.current;
    if (!room) return;
    if (!room->m_enableViews) {
        // With views off, slots set in an earlier frame would otherwise stay in the view table.
        for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) GR_View_Hide(i);
        return;
    }
    const bool layers = Header_IsSecondGeneration();
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        RoomView& v = room->m_Views[i];
        if (!v.visible) continue;
        if (!layers) {
            FollowLegacy(v, *room);
            continue;
        }
        // The slot number is published around the update so that code run by the camera can tell
        // which view it serves; it goes back to 0 afterwards.
        DisplayState.viewCurrent = i;
        if (CCamera* c = v.cameraId != -1 ? Camera_Get(v.cameraId) : nullptr) c->Update();
        DisplayState.viewCurrent = 0;
    }
    // The extremes start inverted, so the first visible port replaces them all, and with none
    // visible right stays below left. Ports of 640 by 480 at x 0 and x 640 span 1280 by 480; a
    // 1920 by 960 surface then gives scales of 1.5 and 2.
    float left = 999999.0f, top = 999999.0f, right = -999999.0f, bottom = -999999.0f;
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        GR_View_Hide(i);
        const RoomView& v = room->m_Views[i];
        if (!v.visible) continue;
        const float px = static_cast<float>(v.portX), py = static_cast<float>(v.portY);
        const float pw = static_cast<float>(v.portWidth), ph = static_cast<float>(v.portHeight);
        GR_View_Set(i, v.surfaceId, v.cameraId, px, py, pw, ph, v.viewX, v.viewY, v.viewWidth,
                    v.viewHeight, v.angle);
        left = std::fmin(left, px);
        top = std::fmin(top, py);
        right = std::fmax(right, px + pw);
        bottom = std::fmax(bottom, py + ph);
    }
    // No visible view or a zero extent keeps the scale of the last frame
    // rather than dividing by zero.
    if (right <= left || bottom <= top) return;
    // The window size stands in while the application surface has no positive size.
    const int32_t sw = DisplayState.appSurfaceWidth > 0 ? DisplayState.appSurfaceWidth
                                                        : GraphicsDevice.windowWidth;
    const int32_t sh = DisplayState.appSurfaceHeight > 0 ? DisplayState.appSurfaceHeight
                                                         : GraphicsDevice.windowHeight;
    ViewTable.portScaleX = static_cast<float>(sw) / (right - left);
    ViewTable.portScaleY = static_cast<float>(sh) / (bottom - top);
}

void Room_SetViewCamera(float x, float y, float w, float h, float angle) {
    CCamera* camera = Camera_Get(CameraManager.defaultCameraId);
    if (!camera) return;
    if (camera->Is2D()) {
        if (const CCamera* cached = ViewCameraCache_Find(x, y, w, h, angle)) {
            // A hit copies the prepared camera into the default one, which skips Build2DView; the
            // cached object itself is not made active.
            camera->CopyFrom(*cached);
        } else {
            camera->m_viewX = x;
            camera->m_viewY = y;
            camera->m_viewWidth = w;
            camera->m_viewHeight = h;
            camera->m_angle = angle;
            camera->Build2DView(x + w / 2, y + h / 2);
            camera->Apply();
            ViewCameraCache_Store(*camera);
        }
    } else {
        const float a = angle * kPi / 180.0f;
        // The eye sits w away from the z = 0 plane, straight in front of the rectangle's centre,
        // and the turn is applied through the up vector: angle 0 gives (0, 1, 0), angle 90 gives
        // about (-1, 0, 0).
        const float eye[3] = {x + w / 2, y + h / 2, -w};
        const float at[3] = {x + w / 2, y + h / 2, 0.0f};
        const float up[3] = {std::sin(-a), std::cos(-a), 0.0f};
        float view[16], proj[16];
        Matrix_LookAt(view, eye, at, up);
        Matrix_Perspective(proj, 1.0f, -h / w, 1.0f, 32000.0f);
        camera->SetViewMat(view);
        camera->SetProjMat(proj);
        camera->Apply();
        GR_D3D_Record_View_Area(x, y, w, h, angle);
    }
    CameraManager.active = camera;
    camera->Apply();
}

CCamera* ViewCameraCache_Find(float x, float y, float w, float h, float angle) {
    CViewCameraCache& c = ViewCameraCache;
    for (int32_t i = 0; i < CViewCameraCache::kEntries; ++i) {
        CCamera* e = c.cameras[i];
        if (c.lastUse[i] < 0 || !e) continue;
        if (Near(e->m_viewHeight, h) && Near(e->m_viewWidth, w) && Near(e->m_viewX, x) &&
            Near(e->m_viewY, y) && Near(e->m_angle, angle)) {
            // Refreshing the stamp on a hit keeps a camera that is in use from being the next one
            // replaced.
            c.lastUse[i] = FrameNumber();
            return e;
        }
    }
    return nullptr;
}

// An unused slot, marked by a negative stamp, is taken first. Otherwise the oldest stamp not above
// the current frame is replaced: with all slots stamped 900 and the frame number back at 5, none
// qualifies and the cache stays as it is.
void ViewCameraCache_Store(const CCamera& camera) {
    CViewCameraCache& c = ViewCameraCache;
    const int32_t now = FrameNumber();
    int32_t slot = -1;
    for (int32_t i = 0; i < CViewCameraCache::kEntries && slot < 0; ++i)
        if (c.lastUse[i] < 0) slot = i;
    if (slot < 0) {
        // Least recently used; a counter that restarted stores nothing.
        for (int32_t i = 0; i < CViewCameraCache::kEntries; ++i)
            if (c.lastUse[i] <= now && (slot < 0 || c.lastUse[i] < c.lastUse[slot])) slot = i;
        if (slot < 0) return;
    }
    // The cache owns its cameras; a reused slot keeps its object and is overwritten in place.
    if (!c.cameras[slot]) c.cameras[slot] = new CCamera();
    *c.cameras[slot] = camera;
    c.lastUse[slot] = now;
}

void ViewCameraCache_Free() {
    for (CCamera*& e : ViewCameraCache.cameras) {
        delete e;
        e = nullptr;
    }
    // Assigning a fresh cache also sets the stamps back to -1, so the slots count as unused again.
    ViewCameraCache = CViewCameraCache();
}

void RoomViews_Install() {
    CameraHooks.roomSize = RoomSize;
    CameraHooks.roomViewCamera = RoomViewCamera;
    CameraHooks.targetPosition = TargetPosition;
    CameraHooks.runScript = RunCameraScript;
    CameraHooks.newScriptInstance = NewCameraScriptInstance;
}
