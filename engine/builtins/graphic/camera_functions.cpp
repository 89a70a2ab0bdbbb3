// camera_* and view_*: cameras of the table by id, and the current room's
// view slots by number. Camera built-ins start from the result -1; a wrong
// argument count shows its message and a camera id that names no camera
// changes nothing. View numbers outside 0..7 address view 0.
#include <cmath>
#include <string>

#include "engine/builtins/graphic/camera_builtins.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/viewport.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/error_report.h"

namespace {

// Gives scripts access to camera objects and to the view slots of the room being run, by turning
// argument lists into reads and writes of CCamera and RoomView fields. Camera calls that name a
// camera go mostly through CameraArg, which sets the failure result, checks the count and looks
// the id up, so a body only acts on a non-null pointer. Small templates taking a pointer to member
// stand behind the one-field and two-field accessors, and macros bind each to a script name. View
// calls go through ViewArg instead, report no errors and do nothing while no room is current. The
// table at the end ties the names to the functions and is walked once per registration call.
#define CAMERA_BUILTIN(name) \
    void name(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int argc, RValue* args)

// Exact match only; functions with optional arguments test argc themselves. The name is passed
// without brackets, since the message adds "()" to it.
bool CountIs(int argc, int wanted, const char* name) {
    if (argc == wanted) return true;
    ShowErrorMessage((std::string(name) + "() - wrong number of arguments").c_str(), false);
    return false;
}

// The camera named by argument 0 when the count is right; result -1 first.
CCamera* CameraArg(RValue& result, int argc, RValue* args, int wanted, const char* name) {
    // The result is set before either check, so a wrong count and an unknown id both leave -1.
    // Setters don't change it afterwards, so they return -1 on success too; getters overwrite it.
    result = RValue::Real(-1.0);
    // The count is checked before argument 0 is read, so a call with no arguments never reaches
    // args.
    if (!CountIs(argc, wanted, name)) return nullptr;
    return Camera_Get(GetArgInt32(args, 0));
}

// Creates a camera without setting any view fields here and returns its id, the number the other
// camera calls take as argument 0.
CAMERA_BUILTIN(F_CameraCreate) {
    result = RValue::Real(-1.0);
    (void)args;
    if (argc != 0) {
        ShowErrorMessage("camera_create() - doesn't take any arguments", false);
        return;
    }
    result = RValue::Real(Camera_Create()->m_id);
}

// Arguments 0 to 3 are required, 4 to 9 are optional and further ones are ignored. The count is
// tested before Camera_Create, so a refused call leaves no camera behind.
CAMERA_BUILTIN(F_CameraCreateView) {
    result = RValue::Real(-1.0);
    if (argc < 4) {
        ShowErrorMessage("camera_create_view() - must have at least 4 arguments", false);
        return;
    }
    CCamera* c = Camera_Create();
    result = RValue::Real(c->m_id);
    c->m_viewX = GetArgFloat(args, 0);
    c->m_viewY = GetArgFloat(args, 1);
    c->m_viewWidth = GetArgFloat(args, 2);
    c->m_viewHeight = GetArgFloat(args, 3);
    // Each optional argument has its own default by position: angle 0, target -1, both speeds -1,
    // both borders 0. A caller that wants to give a border must therefore also give everything
    // before it. With 6 arguments, for example, angle and target come from the call while the
    // speeds stay at -1.
    c->m_angle = argc > 4 ? GetArgFloat(args, 4) : 0.0f;
    c->m_target = argc > 5 ? GetArgInt32(args, 5) : -1;
    c->m_speedX = argc > 6 ? GetArgFloat(args, 6) : -1.0f;
    c->m_speedY = argc > 7 ? GetArgFloat(args, 7) : -1.0f;
    c->m_borderX = argc > 8 ? GetArgFloat(args, 8) : 0.0f;
    c->m_borderY = argc > 9 ? GetArgFloat(args, 9) : 0.0f;
    // Build2DView gets the centre of the view, while the fields hold its top-left corner. A view
    // at (100, 50) of size 640 by 480 is built around (420, 290). This comes last because it needs
    // position and size, and the other fields are then already in place.
    c->Build2DView(c->m_viewX + c->m_viewWidth / 2, c->m_viewY + c->m_viewHeight / 2);
}

// Destroys the named camera; the result stays -1 whether or not the id was found.
CAMERA_BUILTIN(F_CameraDestroy) {
    CCamera* c = CameraArg(result, argc, args, 1, "camera_destroy");
    if (!c) return;
    // The active pointer is compared and cleared while c still points to a live camera. After
    // Camera_Destroy, CameraManager.active would otherwise still hold the address of the destroyed
    // one.
    if (Camera_GetActive() == c) CameraManager.active = nullptr;
    Camera_Destroy(c->m_id);
}

// Applies the camera at once, within the call. The result stays -1 in either case.
CAMERA_BUILTIN(F_CameraApply) {
    if (CCamera* c = CameraArg(result, argc, args, 1, "camera_apply")) c->Apply();
}

CAMERA_BUILTIN(F_CameraGetActive) {
    (void)argc;
    (void)args;
    // Having no active camera is a normal state and gives -1 without a message. Arguments are
    // ignored, not counted.
    const CCamera* c = Camera_GetActive();
    result = RValue::Real(c ? c->m_id : -1);
}

CAMERA_BUILTIN(F_CameraGetDefault) {
    (void)argc;
    (void)args;
    // The stored default id is looked up again instead of being returned directly, so an id that
    // names no camera gives -1.
    const CCamera* c = Camera_Get(CameraManager.defaultCameraId);
    result = RValue::Real(c ? c->m_id : -1);
}

CAMERA_BUILTIN(F_CameraSetDefault) {
    (void)result;
    // Differs from the other setters: a missing argument is passed over without a message, and the
    // result is left as the caller set it. Extra arguments are ignored.
    if (argc < 1) return;
    const CCamera* c = Camera_Get(GetArgInt32(args, 0));
    // Only an id that resolves to a camera is stored, so a bad id keeps the previous default.
    if (c) CameraManager.defaultCameraId = c->m_id;
}

// The 16 entries of the first row of an array argument, row-major.
bool MatrixArg(RValue* value, const char* name, float out[16]) {
    // A value that isn't an array and an array without a first row are treated alike: both give a
    // null row and the same message. Checking IsArray first keeps pArray from being read for
    // another kind of value.
    ArrayRow* row = value->IsArray() ? ArrayRowAt(value->pArray, 0) : nullptr;
    if (!row) {
        RaiseError((std::string(name) + "() - array invalid (has it been created properly?)").c_str(),
                   false);
        return false;
    }
    // Exactly 16 entries are needed; 15 or 17 are refused rather than padded or cut. Because this
    // is tested before the copy, out is untouched whenever false is returned.
    if (row->m_Length != 16 || !row->m_Elements) {
        RaiseError((std::string(name) + "() - must be 16 entries in array").c_str(), false);
        return false;
    }
    // GetArgFloat takes an argument list and an index, so the row's elements can be read as if
    // they were 16 arguments.
    for (int i = 0; i < 16; ++i) out[i] = GetArgFloat(row->m_Elements, i);
    return true;
}

// Replaces the whole view matrix of a camera with 16 numbers from a script array.
CAMERA_BUILTIN(F_CameraSetViewMat) {
    CCamera* c = CameraArg(result, argc, args, 2, "camera_set_view_mat");
    float m[16];
    // The order of the two tests matters: c is non-null only when the count was 2, so args[1] is
    // touched only when it exists. SetViewMat then runs only with a fully filled m.
    if (c && MatrixArg(&args[1], "camera_set_view_mat", m)) c->SetViewMat(m);
}

// Same steps as F_CameraSetViewMat, with the projection matrix as the target.
CAMERA_BUILTIN(F_CameraSetProjMat) {
    CCamera* c = CameraArg(result, argc, args, 2, "camera_set_proj_mat");
    float m[16];
    if (c && MatrixArg(&args[1], "camera_set_proj_mat", m)) c->SetProjMat(m);
}

// Turns 16 floats into a script array, numbered in the order MatrixArg reads them, so a matrix
// that was read can be passed back to the matching setter.
void MatrixResult(RValue& result, const float m[16]) {
    // Whatever the result held is released first. The kind, the flags and the new array must then
    // be in place before the loop, because SetArrayElement works on the result as an array.
    result.Free();
    result.kind = VALUE_ARRAY;
    result.flags = 0;
    result.pArray = CreateArray(&result);
    for (int i = 0; i < 16; ++i) {
        const RValue v = RValue::Real(m[i]);
        SetArrayElement(&result, &v, i);
    }
}

// On a bad count or id the result stays the number -1 and not an array, so a script can tell the
// two apart by type.
CAMERA_BUILTIN(F_CameraGetViewMat) {
    if (const CCamera* c = CameraArg(result, argc, args, 1, "camera_get_view_mat"))
        MatrixResult(result, c->m_view);
}

// The projection counterpart of F_CameraGetViewMat, with the same -1 on failure.
CAMERA_BUILTIN(F_CameraGetProjMat) {
    if (const CCamera* c = CameraArg(result, argc, args, 1, "camera_get_proj_mat"))
        MatrixResult(result, c->m_proj);
}

// Setters of one integer field: camera, value.
template <int32_t CCamera::*Field>
void SetIntField(RValue& result, int argc, RValue* args, const char* name) {
    // The field is a template argument, so each setter is compiled for one fixed member. The value
    // is stored without a range check, and the camera is not marked dirty.
    if (CCamera* c = CameraArg(result, argc, args, 2, name)) c->*Field = GetArgInt32(args, 1);
}

// The field name becomes a pointer to member of CCamera, and the string is used only in the count
// message. The script name that really reaches the function comes from kEntries, so both must be
// kept in step.
#define INT_SETTER(fn, field, name) \
    CAMERA_BUILTIN(fn) { SetIntField<&CCamera::field>(result, argc, args, name); }
INT_SETTER(F_CameraSetUpdateScript, m_updateScript, "camera_set_update_script")
INT_SETTER(F_CameraSetBeginScript, m_beginScript, "camera_set_begin_script")
INT_SETTER(F_CameraSetEndScript, m_endScript, "camera_set_end_script")
INT_SETTER(F_CameraSetViewTarget, m_target, "camera_set_view_target")

// Setters of a pair of fields: camera, a, b; position and size mark the
// camera for a rebuild, speeds and borders do not.
template <float CCamera::*A, float CCamera::*B, bool Dirty>
void SetPair(RValue& result, int argc, RValue* args, const char* name) {
    // Three arguments are needed, so both fields are always written together; changing one means
    // passing the current value of the other.
    CCamera* c = CameraArg(result, argc, args, 3, name);
    if (!c) return;
    c->*A = GetArgFloat(args, 1);
    c->*B = GetArgFloat(args, 2);
    // Marking comes after both writes, so a rebuild works from the new pair. Dirty is a
    // compile-time constant of each instance.
    if (Dirty) c->MarkDirty();
}

// The dirty flag is chosen here per pair: true for position and size, false for speed and border.
#define PAIR_SETTER(fn, a, b, dirty, name) \
    CAMERA_BUILTIN(fn) { SetPair<&CCamera::a, &CCamera::b, dirty>(result, argc, args, name); }
PAIR_SETTER(F_CameraSetViewPos, m_viewX, m_viewY, true, "camera_set_view_pos")
PAIR_SETTER(F_CameraSetViewSize, m_viewWidth, m_viewHeight, true, "camera_set_view_size")
PAIR_SETTER(F_CameraSetViewSpeed, m_speedX, m_speedY, false, "camera_set_view_speed")
PAIR_SETTER(F_CameraSetViewBorder, m_borderX, m_borderY, false, "camera_set_view_border")

CAMERA_BUILTIN(F_CameraSetViewAngle) {
    // A single float field that also needs a rebuild, so neither SetIntField nor SetPair fits it.
    CCamera* c = CameraArg(result, argc, args, 2, "camera_set_view_angle");
    if (!c) return;
    c->m_angle = GetArgFloat(args, 1);
    c->MarkDirty();
}

// The type is a parameter of its own because both int32_t and float fields are read. It must match
// the declared type of the field exactly, since a pointer to member doesn't convert between the
// two and a mismatch fails to compile.
template <typename T, T CCamera::*Field>
void GetField(RValue& result, int argc, RValue* args, const char* name) {
    if (const CCamera* c = CameraArg(result, argc, args, 1, name))
        result = RValue::Real(static_cast<double>(c->*Field));
}

// Pairs a field and its type with the name shown in the count message.
#define GETTER(fn, type, field, name) \
    CAMERA_BUILTIN(fn) { GetField<type, &CCamera::field>(result, argc, args, name); }
GETTER(F_CameraGetUpdateScript, int32_t, m_updateScript, "camera_get_update_script")
GETTER(F_CameraGetBeginScript, int32_t, m_beginScript, "camera_get_begin_script")
GETTER(F_CameraGetEndScript, int32_t, m_endScript, "camera_get_end_script")
GETTER(F_CameraGetViewX, float, m_viewX, "camera_get_view_x")
GETTER(F_CameraGetViewY, float, m_viewY, "camera_get_view_y")
GETTER(F_CameraGetViewWidth, float, m_viewWidth, "camera_get_view_width")
GETTER(F_CameraGetViewHeight, float, m_viewHeight, "camera_get_view_height")
GETTER(F_CameraGetViewSpeedX, float, m_speedX, "camera_get_view_speed_x")
GETTER(F_CameraGetViewSpeedY, float, m_speedY, "camera_get_view_speed_y")
GETTER(F_CameraGetViewBorderX, float, m_borderX, "camera_get_view_border_x")
GETTER(F_CameraGetViewBorderY, float, m_borderY, "camera_get_view_border_y")
GETTER(F_CameraGetViewAngle, float, m_angle, "camera_get_view_angle")
GETTER(F_CameraGetViewTarget, int32_t, m_target, "camera_get_view_target")

// [view slots] -------------------------------------------------------------------

// The current room's slot for argument 0 (view 0 outside 0..7); null without
// a room.
RoomView* ViewArg(RValue* args) {
    // The room is looked up on each call, so the same view number addresses another slot once the
    // current room changes.
    CRoom* room = RunRooms.current;
    if (!room) return nullptr;
    int32_t n = GetArgInt32(args, 0);
    // Both ends are folded to 0: -1 and 8 address view 0, while 7 stays 7. Setters therefore write
    // to view 0 for a bad number instead of being ignored.
    if (n < 0 || n >= ROOM_VIEW_COUNT) n = 0;
    return &room->m_Views[n];
}

int32_t Rounded(RValue* args) {
    // Rounds argument 1 to a whole number instead of cutting it off. In the default rounding mode
    // halves go to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and 2.7 gives 3.
    return static_cast<int32_t>(std::nearbyint(GetArgReal(args, 1)));
}

// The parameter list equals that of the camera functions, so an instance can stand directly in
// kEntries without a wrapper. Without a room the result isn't written.
template <int32_t RoomView::*Field>
void ViewGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (const RoomView* v = ViewArg(args)) result = RValue::Real(v->*Field);
}

// Port is true for the four port fields, whose change makes the view bounds out of date, and false
// for the camera and surface ids.
template <int32_t RoomView::*Field, bool Port>
void ViewSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    RoomView* v = ViewArg(args);
    if (!v) return;
    v->*Field = Rounded(args);
    // Done after the store, so bounds worked out again later see the new rectangle.
    if (Port) GR_D3D_Invalidate_View_Bounds();
}

// Has its own function because visible is reported as 1 or 0 rather than as a stored integer.
void F_ViewGetVisible(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (const RoomView* v = ViewArg(args)) result = RValue::Real(v->visible ? 1.0 : 0.0);
}

void F_ViewSetVisible(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Rounding comes before the comparison, so 0.6 shows the view while 0.5, which rounds to 0 in
    // the default mode, hides it. Negative numbers hide it too.
    if (RoomView* v = ViewArg(args)) v->visible = Rounded(args) > 0;
}

// One row of the registration table.
struct Entry {
    const char* name;
    BuiltinFunction function;
    // The argument count handed over at registration. The camera functions still check argc
    // themselves.
    int32_t count;
};

// Array order is registration order, so moving a row changes the order in the built-in table. View
// rows use template instances, apart from the visible pair.
const Entry kEntries[] = {
    {"camera_create", F_CameraCreate, 0},
    {"camera_create_view", F_CameraCreateView, 4},
    {"camera_destroy", F_CameraDestroy, 1},
    {"camera_apply", F_CameraApply, 1},
    {"camera_get_active", F_CameraGetActive, 0},
    {"camera_get_default", F_CameraGetDefault, 0},
    {"camera_set_default", F_CameraSetDefault, 1},
    {"camera_set_view_mat", F_CameraSetViewMat, 2},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2},
    {"camera_set_update_script", F_CameraSetUpdateScript, 2},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2},
    {"camera_set_end_script", F_CameraSetEndScript, 2},
    {"camera_set_view_pos", F_CameraSetViewPos, 3},
    {"camera_set_view_size", F_CameraSetViewSize, 3},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3},
    {"camera_set_view_border", F_CameraSetViewBorder, 3},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2},
    {"camera_set_view_target", F_CameraSetViewTarget, 2},
    {"camera_get_view_mat", F_CameraGetViewMat, 1},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1},
    {"camera_get_update_script", F_CameraGetUpdateScript, 1},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1},
    {"camera_get_end_script", F_CameraGetEndScript, 1},
    {"camera_get_view_x", F_CameraGetViewX, 1},
    {"camera_get_view_y", F_CameraGetViewY, 1},
    {"camera_get_view_width", F_CameraGetViewWidth, 1},
    {"camera_get_view_height", F_CameraGetViewHeight, 1},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1},
    {"camera_get_view_target", F_CameraGetViewTarget, 1},
    {"view_get_camera", ViewGet<&RoomView::cameraId>, 1},
    {"view_get_visible", F_ViewGetVisible, 1},
    {"view_get_xport", ViewGet<&RoomView::portX>, 1},
    {"view_get_yport", ViewGet<&RoomView::portY>, 1},
    {"view_get_wport", ViewGet<&RoomView::portWidth>, 1},
    {"view_get_hport", ViewGet<&RoomView::portHeight>, 1},
    {"view_get_surface_id", ViewGet<&RoomView::surfaceId>, 1},
    {"view_set_camera", ViewSet<&RoomView::cameraId, false>, 2},
    {"view_set_visible", F_ViewSetVisible, 2},
    {"view_set_xport", ViewSet<&RoomView::portX, true>, 2},
    {"view_set_yport", ViewSet<&RoomView::portY, true>, 2},
    {"view_set_wport", ViewSet<&RoomView::portWidth, true>, 2},
    {"view_set_hport", ViewSet<&RoomView::portHeight, true>, 2},
    {"view_set_surface_id", ViewSet<&RoomView::surfaceId, false>, 2},
};

}  // namespace

void GR_Camera_Register_Builtins() {
    for (const Entry& e : kEntries) AddBuiltinFunction(e.name, e.function, e.count, true);
}
