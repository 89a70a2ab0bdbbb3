// Cameras of the layer format: each holds a view and a projection with their
// products and inverses, the room rectangle it shows with its angle, and the
// data for following an instance or for scripted control. One table owns
// them, hands out increasing ids (never reused) and keeps the active camera.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CInstance;

class CCamera {
public:
    CCamera();

    void SetViewMat(const float m[16]);
    void SetProjMat(const float m[16]);
    void Build2DView(float cx, float cy);
    void BuildView(float cx, float cy);
    // Perspective cameras rebuild with BuildView, the others in 2D, both at
    // the centre of the view rectangle.
    void Rebuild();
    void Apply();
    void Update();
    void RunBeginScript() { RunScript(m_beginScript); }
    void RunEndScript() { RunScript(m_endScript); }
    void RunScript(int32_t script);
    // Matrices, view rectangle and angle; the rest stays.
    void CopyFrom(const CCamera& other);
    void UpdateIs2D();
    bool Is2D() const { return m_is2D; }
    bool IsDirty() const { return m_dirty; }
    void MarkDirty() { m_dirty = true; }
    // The eye position (translation row of the inverse view).
    void GetPosition(float out[3]) const;
    void GetLookDirection(float out[3]) const;
    void GetUpDirection(float out[3]) const;

    int32_t m_id = -1;
    float m_proj[16];
    float m_view[16];
    float m_viewProj[16];
    float m_invProj[16];
    float m_invView[16];
    float m_invViewProj[16];
    float m_viewX = 0, m_viewY = 0, m_viewWidth = 0, m_viewHeight = 0;
    float m_speedX = 0, m_speedY = 0;
    float m_borderX = 0, m_borderY = 0;
    float m_angle = 0;
    int32_t m_target = -1;
    int32_t m_beginScript = -1, m_endScript = -1, m_updateScript = -1;
    bool m_is2D = true;
    bool m_dirty = false;

private:
    void Recompose();
};

// What the cameras ask of the rooms, instances and scripts above them. Unset
// entries: no room, no target, scripts not run.
struct CCameraHooks {
    // The current room's size; false without a room.
    bool (*roomSize)(int32_t* width, int32_t* height) = nullptr;
    // The camera id of the current room's view slot 0..7; -1 without a room.
    int32_t (*roomViewCamera)(int32_t slot) = nullptr;
    // The position of a followed object index or instance id (its bounding
    // box brought up to date first); false when nothing live matches.
    bool (*targetPosition)(int32_t target, float* x, float* y) = nullptr;
    // Runs a script with no arguments for the camera (its id as the current
    // event object), self and other the camera script instance.
    void (*runScript)(int32_t script, int32_t cameraId, CInstance* self) = nullptr;
    // A new instance for the scripts to run as: at 0, 0 with id 0, of no
    // object and on no list (instances are built by the rooms); none: the
    // scripts run with no instance.
    CInstance* (*newScriptInstance)() = nullptr;
};
extern CCameraHooks CameraHooks;

struct CCameraManager {
    static constexpr int32_t kQuickEntries = 9;

    int32_t nextId = 0;
    CCamera* active = nullptr;
    CInstance* scriptInstance = nullptr;
    // Increasing id order: ids are handed out in order and appended.
    std::vector<CCamera*> cameras;
    // Entry 0 the default camera, 1..8 the current room's view cameras.
    CCamera* quick[kQuickEntries] = {};
    int32_t lastFound = 0;
    // The room drawing camera, which camera_set_default may replace.
    int32_t defaultCameraId = -1;
};
extern CCameraManager CameraManager;

CCamera* Camera_Create();
// Appends a camera made elsewhere; id -1 takes the next id.
void Camera_Add(CCamera* camera, int32_t id);
CCamera* Camera_Get(int32_t id);
int32_t Camera_FindIndex(int32_t id);
void Camera_Destroy(int32_t id);
CCamera* Camera_GetActive();
void Camera_SetActive(int32_t id);
// A camera over a room view's rectangle, following and limited as it is.
CCamera* Camera_CreateForView(float x, float y, float w, float h, float speedX, float speedY,
                              float borderX, float borderY, int32_t target);
CCamera* Camera_Clone(int32_t id);
void Camera_RefreshCache();
// Room start and end in the layer format: the instance camera scripts run as
// (at 0, 0 with id 0 and no object) lives between them.
void CameraManager_OnRoomStart();
void CameraManager_OnRoomEnd();
// Before a data load's rooms: every camera goes, ids start again at 0.
void CameraManager_Clear();
// The room drawing camera, made at each data load in the layer format.
void Camera_CreateDefault();
// The whole table back to its first state (shutdown and tests).
void CameraManager_FreeAll();

// The camera block of a saved game. Reading replaces every camera only when
// the whole block is well formed; otherwise it answers false and changes
// nothing. Ids are those of the save; the next id stays.
class IBuffer;
void CameraManager_Serialise(IBuffer* buffer);
bool CameraManager_Deserialise(IBuffer* buffer);
// Deserialise in two steps: the block read and checked into cameras of no
// table, then those cameras made the table.
bool CameraManager_ReadSaved(IBuffer* buffer, std::vector<std::unique_ptr<CCamera>>* out);
void CameraManager_ApplySaved(std::vector<std::unique_ptr<CCamera>>& cameras);

// A view's area: the four corners of clip space through the camera's inverse
// view-projection, as x0, y0 .. x3, y3, a camera moved since it was built
// rebuilt first. A perspective camera's corners are divided by their w, so
// they are the room points the view's corners show. False when the camera
// does not exist.
bool CameraManager_GetViewCorners(int32_t cameraId, float corners[8]);
// Whether a camera is active and is not a plain 2D camera (drawing then draws
// what it would cull).
bool CameraManager_ActiveCameraNot2D();
CInstance* CameraManager_ScriptInstance();

// The new position of one axis of a view following a target at t: kept
// border b inside the view (centred when the borders meet), clamped to the
// room extent, and moved at most speed (negative: no limit) from pos.
float View_FollowAxis(float pos, float size, float border, float speed, float t, float roomExtent);
