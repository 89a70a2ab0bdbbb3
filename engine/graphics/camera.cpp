/*
 * Keeps a table of cameras and turns each one's view rectangle and angle into the matrices used
 * for drawing. Build2DView and BuildView end in the two matrix setters, which refresh the
 * inverses, the combined matrix and the 2D flag. Update moves the rectangle by script or by
 * following a target, and Apply passes the matrices and the visible area on for drawing. The free
 * functions share CameraManager: Camera_Get tries its quick pointers before the id-ordered array,
 * so deleting a camera must be followed by renewing or clearing those pointers.
 */
#include "engine/graphics/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/instance.h"

CCameraHooks CameraHooks;
CCameraManager CameraManager;

namespace {

constexpr float kPi = 3.14159265358979323846f;

void Zero(float m[16]) {
    std::memset(m, 0, sizeof(float) * 16);
}

// A singular matrix stays uninverted in the inverse slot.
void InverseOf(float out[16], const float m[16]) {
    std::memcpy(out, m, sizeof(float) * 16);
    Matrix_Inverse(out);
}

float Length3(float a, float b, float c) {
    const float sq = a * a + b * b + c * c;
    return sq == 0.0f ? 0.0f : std::sqrt(sq);
}

void Normalise(float v[3]) {
    const float l = Length3(v[0], v[1], v[2]);
    if (l == 0.0f) return;
    for (int i = 0; i < 3; ++i) v[i] /= l;
}

// The search of the array only: the last hit first, then a scan that stops
// past the wanted id (the array is in id order).
int32_t SearchArray(int32_t id) {
    CCameraManager& m = CameraManager;
    const int32_t count = static_cast<int32_t>(m.cameras.size());
    if (id == -1) return -1;
    // Removing a camera shifts the later ones down without correcting lastFound, so the index is
    // checked against the size and the id compared again. With ids 4 and 7, destroying 4 can leave
    // lastFound 0 at camera 7, which a search for 4 must not accept.
    if (m.lastFound >= 0 && m.lastFound < count && m.cameras[m.lastFound] &&
        m.cameras[m.lastFound]->m_id == id)
        return m.lastFound;
    for (int32_t i = 0; i < count; ++i) {
        const CCamera* c = m.cameras[i];
        if (!c) continue;
        if (c->m_id > id) return -1;
        if (c->m_id == id) {
            m.lastFound = i;
            return i;
        }
    }
    return -1;
}

CCamera* SearchCamera(int32_t id) {
    const int32_t i = SearchArray(id);
    return i < 0 ? nullptr : CameraManager.cameras[i];
}

}  // namespace

CCamera::CCamera() {
    Matrix_Identity(m_proj);
    Matrix_Identity(m_view);
    Zero(m_viewProj);
    Matrix_Identity(m_invProj);
    Matrix_Identity(m_invView);
    Zero(m_invViewProj);
}

// Both setters end here. The inverse is taken from the product just written, so the multiplication
// has to come first.
void CCamera::Recompose() {
    Matrix_Multiply(m_viewProj, m_view, m_proj);
    InverseOf(m_invViewProj, m_viewProj);
    UpdateIs2D();
}

void CCamera::SetViewMat(const float m[16]) {
    std::memcpy(m_view, m, sizeof m_view);
    InverseOf(m_invView, m);
    Recompose();
}

void CCamera::SetProjMat(const float m[16]) {
    std::memcpy(m_proj, m, sizeof m_proj);
    InverseOf(m_invProj, m);
    Recompose();
}

void CCamera::UpdateIs2D() {
    const float* p = m_proj;
    const float* v = m_view;
    // Plain orthographic projection looking straight along z.
    m_is2D = p[11] == 0 && p[4] == 0 && p[8] == 0 && p[1] == 0 && p[9] == 0 && p[2] == 0 &&
             p[6] == 0 && v[2] == 0 && v[6] == 0;
}

void CCamera::Build2DView(float cx, float cy) {
    const float a = m_angle * kPi / 180.0f;
    // The eye stands 16000 before the plane z = 0, half the far distance of 32000, so there is
    // depth range on both sides of that plane.
    const float eye[3] = {cx, cy, -16000.0f};
    const float at[3] = {cx, cy, 0.0f};
    // The angle is in degrees and tilts the up vector: 0 gives (0, 1), 90 gives (-1, 0).
    const float up[3] = {std::sin(-a), std::cos(-a), 0.0f};
    float v[16], p[16];
    Matrix_LookAt(v, eye, at, up);
    Matrix_Ortho(p, m_viewWidth, m_viewHeight, 1.0f, 32000.0f);
    // The first setter still combines the new view with the old projection; the product is right
    // only after the second.
    SetViewMat(v);
    SetProjMat(p);
    m_dirty = false;
}

void CCamera::BuildView(float cx, float cy) {
    const float a = m_angle * kPi / 180.0f;
    // The eye distance equals the view width instead of the fixed 16000 of the 2D build, so it
    // grows with the view: 640 by 480 puts the eye at z -640 and passes a height of -0.75.
    const float eye[3] = {cx, cy, -m_viewWidth};
    const float at[3] = {cx, cy, 0.0f};
    const float up[3] = {std::sin(-a), std::cos(-a), 0.0f};
    float v[16], p[16];
    Matrix_LookAt(v, eye, at, up);
    Matrix_Perspective(p, 1.0f, -m_viewHeight / m_viewWidth, 1.0f, 32000.0f);
    SetViewMat(v);
    SetProjMat(p);
    m_dirty = false;
}

void CCamera::Rebuild() {
    const float cx = m_viewX + m_viewWidth / 2, cy = m_viewY + m_viewHeight / 2;
    // The kind is read from the current projection before it is overwritten, so a perspective
    // camera stays one. Matrices set by hand are replaced here by ones made from the rectangle and
    // angle.
    if (m_proj[11] != 0.0f)
        BuildView(cx, cy);
    else
        Build2DView(cx, cy);
}

void CCamera::Apply() {
    if (m_dirty) Rebuild();
    float x = 0, y = 0, w = 1, h = 1, angle = 0;
    if (m_proj[11] == 0.0f) {
        // The area is measured from the matrices, not from m_viewX and its companions, so matrices
        // set by hand count too. Clip space runs from -1 to 1, so a row of the inverse spans half
        // the view: a length of 320 means a width of 640, whatever the rotation.
        const float* iv = m_invViewProj;
        w = 2 * Length3(iv[0], iv[1], iv[2]);
        h = 2 * Length3(iv[4], iv[5], iv[6]);
        x = m_invView[12] - w / 2;
        y = m_invView[13] - h / 2;
        // The up row of the inverse gives the rotation; guard the acos domain.
        const float c = h == 0.0f ? 1.0f : std::clamp(2 * iv[5] / h, -1.0f, 1.0f);
        angle = std::acos(c) * 180.0f / kPi;
        // acos only covers 0 to 180, so the sign of the row's x picks the other half turn: a
        // cosine of 0 with a negative x gives 270, not 90.
        if (iv[4] < 0) angle = 360.0f - angle;
    } else {
        // A perspective view has no single rectangle, so the whole room is recorded, or 1 by 1
        // when no room size is available.
        int32_t rw = 1, rh = 1;
        if (!CameraHooks.roomSize || !CameraHooks.roomSize(&rw, &rh)) rw = rh = 1;
        w = static_cast<float>(rw);
        h = static_cast<float>(rh);
    }
    GR_D3D_Record_View_Area(x, y, w, h, angle);
    float proj[16];
    // The flip is made on a copy, so m_proj and the inverses derived from it stay unflipped for
    // later calls.
    std::memcpy(proj, m_proj, sizeof proj);
    // The window is drawn with y flipped so surfaces keep their first row on top.
    if (GLRenderState.orientation != -1)
        for (int r = 0; r < 4; ++r) proj[r * 4 + 1] = -proj[r * 4 + 1];
    GR_D3D_Set_Matrices(nullptr, m_view, proj);
}

// Takes one step for one axis. With pos 100, size 640, border 200, target 700, room 1000 and speed
// 5, the target's border reaches 900, past the view's end at 740, so the goal is 260; the speed
// limit then makes it 105.
float View_FollowAxis(float pos, float size, float border, float speed, float t,
                      float roomExtent) {
    float n = pos;
    if (2 * border >= size)
        n = t - size / 2;
    else if (t - border < pos)
        n = t - border;
    else if (t + border > pos + size)
        n = t + border - size;
    n = std::max(n, 0.0f);
    // The far edge is applied last and wins: a 640 view in a 300 room ends at -340.
    if (n + size > roomExtent) n = roomExtent - size;
    // The limit follows the clamping, so a view that starts outside the room moves back in steps
    // instead of jumping.
    if (speed >= 0) {
        if (n < pos && pos - n > speed) n = pos - speed;
        if (n > pos && n - pos > speed) n = pos + speed;
    }
    return n;
}

void CCamera::Update() {
    // An update script takes over completely: with one set, the target is not followed.
    if (m_updateScript != -1) {
        RunScript(m_updateScript);
    } else if (m_target >= 0) {
        float tx = 0, ty = 0;
        if (CameraHooks.targetPosition && CameraHooks.targetPosition(m_target, &tx, &ty)) {
            int32_t rw = 0, rh = 0;
            if (CameraHooks.roomSize) CameraHooks.roomSize(&rw, &rh);
            // The target is floored first, so a fractional position does not pass its fraction on
            // to the view.
            m_viewX = View_FollowAxis(m_viewX, m_viewWidth, m_borderX, m_speedX, std::floor(tx),
                                      static_cast<float>(rw));
            m_viewY = View_FollowAxis(m_viewY, m_viewHeight, m_borderY, m_speedY, std::floor(ty),
                                      static_cast<float>(rh));
            Rebuild();
        }
    }
    // Picks up a camera marked dirty elsewhere, for example while its script ran; following has
    // already rebuilt and cleared the flag.
    if (m_dirty) Rebuild();
}

void CCamera::RunScript(int32_t script) {
    if (script == -1 || !CameraHooks.runScript) return;
    CameraHooks.runScript(script, m_id, CameraManager.scriptInstance);
}

void CCamera::CopyFrom(const CCamera& o) {
    std::memcpy(m_proj, o.m_proj, sizeof m_proj);
    std::memcpy(m_view, o.m_view, sizeof m_view);
    std::memcpy(m_viewProj, o.m_viewProj, sizeof m_viewProj);
    std::memcpy(m_invProj, o.m_invProj, sizeof m_invProj);
    std::memcpy(m_invView, o.m_invView, sizeof m_invView);
    std::memcpy(m_invViewProj, o.m_invViewProj, sizeof m_invViewProj);
    m_viewX = o.m_viewX;
    m_viewY = o.m_viewY;
    m_viewWidth = o.m_viewWidth;
    m_viewHeight = o.m_viewHeight;
    m_angle = o.m_angle;
}

void CCamera::GetPosition(float out[3]) const {
    for (int i = 0; i < 3; ++i) out[i] = m_invView[12 + i];
}

void CCamera::GetLookDirection(float out[3]) const {
    // Reads the view's z column, which is the viewing axis in room space, as the rows hold the x,
    // y and z inputs. Normalising removes any scale in a view set by hand.
    for (int r = 0; r < 3; ++r) out[r] = m_view[r * 4 + 2];
    Normalise(out);
}

void CCamera::GetUpDirection(float out[3]) const {
    for (int r = 0; r < 3; ++r) out[r] = m_view[r * 4 + 1];
    Normalise(out);
}

// [the table] -----------------------------------------------------------------

CCamera* Camera_Create() {
    CCamera* c = new CCamera();
    Camera_Add(c, -1);
    return c;
}

void Camera_Add(CCamera* camera, int32_t id) {
    if (!camera) return;
    // Only -1 draws from nextId. A caller giving its own id must keep the array in id order, or
    // SearchArray stops too early.
    if (id == -1) id = CameraManager.nextId++;
    camera->m_id = id;
    CameraManager.cameras.push_back(camera);
}

CCamera* Camera_Get(int32_t id) {
    for (CCamera* c : CameraManager.quick)
        if (c && c->m_id == id) return c;
    return SearchCamera(id);
}

int32_t Camera_FindIndex(int32_t id) {
    return SearchArray(id);
}

void Camera_Destroy(int32_t id) {
    const int32_t i = SearchArray(id);
    if (i < 0) return;
    CCameraManager& m = CameraManager;
    CCamera* c = m.cameras[i];
    // The active pointer is cleared before the delete, and the quick entries are renewed after the
    // erase, since both may point at this camera.
    if (m.active == c) m.active = nullptr;
    delete c;
    m.cameras.erase(m.cameras.begin() + i);
    Camera_RefreshCache();
}

CCamera* Camera_GetActive() {
    return CameraManager.active;
}

void Camera_SetActive(int32_t id) {
    // An unknown id leaves no camera active.
    CameraManager.active = Camera_Get(id);
}

CCamera* Camera_CreateForView(float x, float y, float w, float h, float speedX, float speedY,
                              float borderX, float borderY, int32_t target) {
    CCamera* c = Camera_Create();
    c->m_viewX = x;
    c->m_viewY = y;
    c->m_viewWidth = w;
    c->m_viewHeight = h;
    c->m_speedX = speedX;
    c->m_speedY = speedY;
    c->m_borderX = borderX;
    c->m_borderY = borderY;
    c->m_angle = 0;
    c->m_target = target;
    // Comes after the assignments because the build reads the width, height and angle from the
    // camera.
    c->Build2DView(x + w / 2, y + h / 2);
    return c;
}

CCamera* Camera_Clone(int32_t id) {
    const CCamera* s = Camera_Get(id);
    if (!s) return nullptr;
    // Adding to the table may move its array of pointers, but not the cameras themselves, so s
    // stays valid.
    CCamera* c = Camera_Create();
    c->m_viewX = s->m_viewX;
    c->m_viewY = s->m_viewY;
    c->m_viewWidth = s->m_viewWidth;
    c->m_viewHeight = s->m_viewHeight;
    c->m_speedX = s->m_speedX;
    c->m_speedY = s->m_speedY;
    c->m_borderX = s->m_borderX;
    c->m_borderY = s->m_borderY;
    c->m_angle = s->m_angle;
    c->m_target = s->m_target;
    c->m_beginScript = s->m_beginScript;
    c->m_endScript = s->m_endScript;
    c->m_updateScript = s->m_updateScript;
    // The matrices are copied rather than rebuilt, so hand-set ones survive, and the setters work
    // out the derived ones.
    c->SetViewMat(s->m_view);
    c->SetProjMat(s->m_proj);
    return c;
}

void Camera_RefreshCache() {
    CCameraManager& m = CameraManager;
    // Searches the array only, never the quick entries, because those may still hold a camera just
    // deleted.
    m.quick[0] = SearchCamera(m.defaultCameraId);
    for (int32_t slot = 0; slot < 8; ++slot) {
        const int32_t id = CameraHooks.roomViewCamera ? CameraHooks.roomViewCamera(slot) : -1;
        m.quick[1 + slot] = SearchCamera(id);
    }
}

void CameraManager_OnRoomStart() {
    CCameraManager& m = CameraManager;
    if (!m.scriptInstance && CameraHooks.newScriptInstance)
        m.scriptInstance = CameraHooks.newScriptInstance();
    Camera_RefreshCache();
}

void CameraManager_OnRoomEnd() {
    CCameraManager& m = CameraManager;
    delete m.scriptInstance;
    m.scriptInstance = nullptr;
}

void CameraManager_Clear() {
    CCameraManager& m = CameraManager;
    for (CCamera* c : m.cameras) delete c;
    m.cameras.clear();
    m.nextId = 0;
    m.lastFound = 0;
    m.active = nullptr;
    m.scriptInstance = nullptr;
    for (CCamera*& q : m.quick) q = nullptr;
}

void Camera_CreateDefault() {
    // The quick entry is not filled here; until the next refresh the camera is found through the
    // array.
    CameraManager.defaultCameraId = Camera_Create()->m_id;
}

void CameraManager_FreeAll() {
    // Room end goes first because it deletes the script instance, while Clear merely drops the
    // pointer.
    CameraManager_OnRoomEnd();
    CameraManager_Clear();
    CameraManager.defaultCameraId = -1;
}

bool CameraManager_GetViewCorners(int32_t cameraId, float corners[8]) {
    CCamera* c = Camera_Get(cameraId);
    if (!c) return false;
    // A camera moved since it was built is brought up to date first.
    if (c->IsDirty()) c->Rebuild();
    const float* m = c->m_invViewProj;
    static constexpr float kClip[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int k = 0; k < 4; ++k) {
        const float u = kClip[k][0], v = kClip[k][1];
        // Clip z is taken as 0, so the third row of the inverse drops out of the sums.
        float x = m[0] * u + m[4] * v + m[12];
        float y = m[1] * u + m[5] * v + m[13];
        const float w = m[3] * u + m[7] * v + m[15];
        // Divides only where it changes something and is possible: x 200 with w 0.5 becomes 400,
        // while a w of 0 leaves the values undivided.
        if (w != 0.0f && w != 1.0f) {
            x /= w;
            y /= w;
        }
        corners[2 * k] = x;
        corners[2 * k + 1] = y;
    }
    return true;
}

bool CameraManager_ActiveCameraNot2D() {
    return CameraManager.active && !CameraManager.active->Is2D();
}

CInstance* CameraManager_ScriptInstance() {
    return CameraManager.scriptInstance;
}
