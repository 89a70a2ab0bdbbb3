// Sections: [slots] [3D mode and projections] [world transforms] [clear]
#include "engine/graphics/matrices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/graphics/batch.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/viewport.h"
#include "engine/graphics/window_clear.h"
#include "platform/video/gl_dispatch.h"

// The slots start as zeros, not as identity matrices. Slots 3 and 4 are products of the first
// three, brought up to date by Recompute, so a direct write to slots 0 to 2 leaves them stale; go
// through the setters below.
CMatrixState MatrixState;

// [slots] ---------------------------------------------------------------------

namespace {

constexpr float kPi = 3.14159265358979f;

// Rebuilds the products in row-vector order: world times view, then that times projection. False
// is enough when just the projection changed, because the world-view product does not depend on it
// and is reused.
void Recompute(bool worldOrView) {
    float(*s)[16] = MatrixState.slots;
    if (worldOrView) Matrix_Multiply(s[kMatrixWorldView], s[kMatrixWorld], s[kMatrixView]);
    Matrix_Multiply(s[kMatrixWorldViewProjection], s[kMatrixWorldView], s[kMatrixProjection]);
}

// The front face follows the orientation, which a projection change may have
// turned.
void ReapplyCull() {
    GR_GL_Apply_Render_State(kRsCullMode, RenderStateManager.AppliedRenderState(kRsCullMode));
}

void SetWorld(const float m[16]) {
    GR_D3D_Set_Matrix(kMatrixWorld, m);
    GR_D3D_Invalidate_View_Bounds();
}

// The new transform goes on the right, so it acts after what the world matrix already does. A
// translation by 10 followed by an added scaling by 2 takes x = 1 to 11 and then to 22.
void AddWorld(const float m[16]) {
    float r[16];
    Matrix_Multiply(r, MatrixState.slots[kMatrixWorld], m);
    SetWorld(r);
}

void Translation(float out[16], float x, float y, float z) {
    Matrix_Identity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

void Scaling(float out[16], float x, float y, float z) {
    Matrix_Identity(out);
    out[0] = x;
    out[5] = y;
    out[10] = z;
}

}  // namespace

// Also serves the two derived slots, which the setter refuses. With the device uninitialised or a
// slot outside 0..4, out is left untouched, so the caller cannot count on it being filled.
void GR_D3D_Get_Matrix(int32_t slot, float out[16]) {
    if (!GraphicsDevice.initialised || slot < 0 || slot >= kMatrixSlots) return;
    std::memcpy(out, MatrixState.slots[slot], 16 * sizeof(float));
}

void GR_D3D_Set_Matrix(int32_t slot, const float matrix[16]) {
    if (!GraphicsDevice.initialised || slot < 0 || slot > kMatrixWorld) return;
    // Vertices batched so far belong to the old matrices and must be drawn before the slot
    // changes.
    GR_Batch_Flush();
    std::memcpy(MatrixState.slots[slot], matrix, 16 * sizeof(float));
    if (slot == kMatrixProjection) {
        Recompute(false);
        ReapplyCull();
    } else {
        Recompute(true);
    }
    GR_GL_Upload_Matrices();
}

// A null argument keeps that matrix. Changing several here takes one flush and one upload, and the
// program is not handed a new view together with an old projection in between.
void GR_D3D_Set_Matrices(const float* world, const float* view, const float* projection) {
    if (!GraphicsDevice.initialised) return;
    GR_Batch_Flush();
    if (world) std::memcpy(MatrixState.slots[kMatrixWorld], world, 16 * sizeof(float));
    if (view) std::memcpy(MatrixState.slots[kMatrixView], view, 16 * sizeof(float));
    if (projection)
        std::memcpy(MatrixState.slots[kMatrixProjection], projection, 16 * sizeof(float));
    Recompute(world || view);
    if (projection) ReapplyCull();
    GR_GL_Upload_Matrices();
}

// [3D mode and projections] ---------------------------------------------------

bool GR_D3D_Set_3D_Mode(bool on) {
    // Asking for the mode already in force changes nothing and does not break the batch.
    if (MatrixState.mode3D == on) return true;
    GR_Batch_Flush();
    MatrixState.mode3D = on;
    GR_D3D_Set_Perspective(on);
    GR_D3D_Set_Hidden(on);
    return true;
}

// Outside 3D mode and new mode the depth is forced to 0; otherwise it is clamped, so 20000 becomes
// 16000. The mode is looked at when this is called, so a later mode switch does not revise a depth
// already stored.
void GR_D3D_Set_Depth(float z) {
    MatrixState.depth =
        MatrixState.mode3D || GraphicsDevice.newMode ? std::clamp(z, -16000.0f, 16000.0f) : 0.0f;
}

// Replaces the view alone; the projection and the ortho flag stay as the last camera left them.
void GR_D3D_Set_Projection(float xf, float yf, float zf, float xt, float yt, float zt, float xu,
                           float yu, float zu) {
    const float from[3] = {xf, yf, zf}, to[3] = {xt, yt, zt}, up[3] = {xu, yu, zu};
    float view[16];
    Matrix_LookAt(view, from, to, up);
    GR_D3D_Set_Matrix(kMatrixView, view);
    GR_D3D_Invalidate_View_Bounds();
}

void GR_D3D_Set_Projection_Ext(float xf, float yf, float zf, float xt, float yt, float zt, float xu,
                               float yu, float zu, float angle, float aspect, float znear,
                               float zfar) {
    GR_D3D_Set_Projection(xf, yf, zf, xt, yt, zt, xu, yu, zu);
    // The orientation multiplies both the angle and the aspect, so a value of -1 cancels out in x
    // and turns y alone. For 90 degrees and aspect 1, the scale h becomes -1, giving x scale -1 /
    // -1 = 1 and y scale -1.
    const float s = static_cast<float>(GLRenderState.orientation);
    float projection[16];
    Matrix_PerspectiveFov(projection, angle * kPi / 180.0f * s, aspect * s, znear, zfar);
    GR_D3D_Set_Matrix(kMatrixProjection, projection);
    MatrixState.ortho = false;
    GR_D3D_Invalidate_View_Bounds();
}

// Shows the w by h area at x, y, turned by angle through the up vector. The eye stands at z =
// -16000 with planes at 1 and 32000, so world depths from -15999 to 16000 are visible. The height
// is negated to make y grow downwards: with orientation 1 and h = 480, the top row lies at view y
// -240, and -240 * 2 / -480 gives clip y 1.
void GR_D3D_Set_Projection_Ortho(float x, float y, float w, float h, float angle) {
    const float a = angle * kPi / 180.0f;
    const float eye[3] = {x + w / 2, y + h / 2, -16000.0f}, at[3] = {x + w / 2, y + h / 2, 0};
    const float up[3] = {std::sin(-a), std::cos(-a), 0};
    float view[16], projection[16];
    Matrix_LookAt(view, eye, at, up);
    Matrix_Ortho(projection, w, -(static_cast<float>(GLRenderState.orientation) * h), 1.0f,
                 32000.0f);
    GR_D3D_Set_Matrices(nullptr, view, projection);
    MatrixState.ortho = true;
    GR_D3D_Invalidate_View_Bounds();
}

// Frames the same area as the orthographic camera, but exactly so at z = 0. The eye stands w away
// and the near window is 1 wide at distance 1, so for w = 640 the right edge has view x 320,
// scaled by 2 to 640 and divided by the distance 640 to give 1.
void GR_D3D_Set_Projection_Perspective(float x, float y, float w, float h, float angle) {
    const float a = angle * kPi / 180.0f;
    const float eye[3] = {x + w / 2, y + h / 2, -w}, at[3] = {x + w / 2, y + h / 2, 0};
    const float up[3] = {std::sin(-a), std::cos(-a), 0};
    float view[16], projection[16];
    Matrix_LookAt(view, eye, at, up);
    // Flipped like the orthographic camera's, so that both show the plane
    // z = 0 the same way up (y growing downwards on the window).
    Matrix_Perspective(projection, 1.0f, -(static_cast<float>(GLRenderState.orientation) * (h / w)),
                       1.0f, 32000.0f);
    GR_D3D_Set_Matrices(nullptr, view, projection);
    MatrixState.ortho = false;
    GR_D3D_Invalidate_View_Bounds();
}

// [world transforms] ----------------------------------------------------------

void GR_D3D_Transform_Set_Identity() {
    float m[16];
    Matrix_Identity(m);
    SetWorld(m);
}
void GR_D3D_Transform_Set_Translation(float x, float y, float z) {
    float m[16];
    Translation(m, x, y, z);
    SetWorld(m);
}
void GR_D3D_Transform_Set_Scaling(float x, float y, float z) {
    float m[16];
    Scaling(m, x, y, z);
    SetWorld(m);
}
void GR_D3D_Transform_Set_Rotation_X(float angle) {
    float m[16];
    Matrix_RotationX(m, angle);
    SetWorld(m);
}
void GR_D3D_Transform_Set_Rotation_Y(float angle) {
    float m[16];
    Matrix_RotationY(m, angle);
    SetWorld(m);
}
void GR_D3D_Transform_Set_Rotation_Z(float angle) {
    float m[16];
    Matrix_RotationZ(m, angle);
    SetWorld(m);
}
void GR_D3D_Transform_Set_Rotation_Axis(float x, float y, float z, float angle) {
    float axis[3] = {x, y, z}, m[16];
    // The axis builder turns the opposite way to the single-axis ones, so the negated angle makes
    // a turn about (1, 0, 0) equal to GR_D3D_Transform_Set_Rotation_X.
    Matrix_RotationAxis(m, axis, -angle);
    SetWorld(m);
}
void GR_D3D_Transform_Add_Translation(float x, float y, float z) {
    float m[16];
    Translation(m, x, y, z);
    AddWorld(m);
}
void GR_D3D_Transform_Add_Scaling(float x, float y, float z) {
    float m[16];
    Scaling(m, x, y, z);
    AddWorld(m);
}
void GR_D3D_Transform_Add_Rotation_X(float angle) {
    float m[16];
    Matrix_RotationX(m, angle);
    AddWorld(m);
}
void GR_D3D_Transform_Add_Rotation_Y(float angle) {
    float m[16];
    Matrix_RotationY(m, angle);
    AddWorld(m);
}
void GR_D3D_Transform_Add_Rotation_Z(float angle) {
    float m[16];
    Matrix_RotationZ(m, angle);
    AddWorld(m);
}
void GR_D3D_Transform_Add_Rotation_Axis(float x, float y, float z, float angle) {
    float axis[3] = {x, y, z}, m[16];
    Matrix_RotationAxis(m, axis, -angle);
    AddWorld(m);
}

// Forgets the saved entries by moving the index; the current world matrix stays in force.
void GR_D3D_Transform_Stack_Clear() {
    MatrixState.top = -1;
}
bool GR_D3D_Transform_Stack_Empty() {
    return MatrixState.top < 0;
}
// Saves a copy of the world matrix and leaves it in force. Top is the index of the last entry, so
// the stack is full at 50 and a further push returns false without storing anything.
bool GR_D3D_Transform_Stack_Push() {
    CMatrixState& s = MatrixState;
    if (s.top >= kTransformStackSize - 1) return false;
    ++s.top;
    std::memcpy(s.stack[s.top], s.slots[kMatrixWorld], 16 * sizeof(float));
    return true;
}
// Makes the last saved matrix the world matrix again and removes it. An empty stack returns false
// and leaves the world matrix alone.
bool GR_D3D_Transform_Stack_Pop() {
    CMatrixState& s = MatrixState;
    if (s.top < 0) return false;
    float m[16];
    std::memcpy(m, s.stack[s.top--], sizeof m);
    SetWorld(m);
    return true;
}
// Restores the last saved matrix but keeps it on the stack, so it can be restored again.
bool GR_D3D_Transform_Stack_Top() {
    CMatrixState& s = MatrixState;
    if (s.top < 0) return false;
    float m[16];
    std::memcpy(m, s.stack[s.top], sizeof m);
    GR_D3D_Set_Matrix(kMatrixWorld, m);
    return true;
}
// Drops the last saved matrix without touching the current world matrix.
bool GR_D3D_Transform_Stack_Discard() {
    if (MatrixState.top < 0) return false;
    --MatrixState.top;
    return true;
}

void GR_D3D_Transform_Vertex(float* x, float* y, float* z) {
    const float* m = MatrixState.slots[kMatrixWorld];
    // The inputs are copied first because x is overwritten before y and z are worked out from it.
    // The point is a row vector with w = 1, so elements 12 to 14 add the translation; view and
    // projection play no part.
    const float vx = *x, vy = *y, vz = *z;
    *x = vx * m[0] + vy * m[4] + vz * m[8] + m[12];
    *y = vx * m[1] + vy * m[5] + vz * m[9] + m[13];
    *z = vx * m[2] + vy * m[6] + vz * m[10] + m[14];
}

// [clear] ---------------------------------------------------------------------

namespace {

// Draws a quad over the clip square in place of glClear. It borrows the matrices, render states
// and user program, so what it changes is saved first and put back at the end.
void ClearWithQuad(uint32_t colour, uint32_t flags, float depth) {
    CMatrixState& s = MatrixState;
    float world[16], view[16], projection[16], identity[16];
    std::memcpy(world, s.slots[kMatrixWorld], sizeof world);
    std::memcpy(view, s.slots[kMatrixView], sizeof view);
    std::memcpy(projection, s.slots[kMatrixProjection], sizeof projection);
    ShaderProgram* shader = Shaders.user;
    Shader_Set_Pending(nullptr);
    RenderStateManager.PushStates();
    RenderStateManager.SetRenderState(kRsZTestEnable, 0);
    RenderStateManager.SetRenderState(kRsBlendEnable, 0);
    RenderStateManager.SetRenderState(kRsAlphaTestEnable, 0);
    RenderStateManager.SetRenderState(kRsLighting, 0);
    // With culling off, the quad is drawn whichever way the orientation makes it face.
    RenderStateManager.SetRenderState(kRsCullMode, 0);
    // Colour and depth writes are switched separately, so a clear of depth alone still draws the
    // quad but with the four colour channels masked off.
    RenderStateManager.SetRenderState(kRsColourWriteEnable, (flags & 1) ? 15 : 0);
    RenderStateManager.SetRenderState(kRsZWriteEnable, (flags & 2) ? 1 : 0);
    Matrix_Identity(identity);
    // With identity matrices the corners below are clip coordinates already, and -1 to 1 spans the
    // whole viewport.
    GR_D3D_Set_Matrices(identity, identity, identity);
    auto* v = static_cast<Vertex16*>(GR_Batch_Alloc(kPrimTriangleStrip, nullptr, 16, 4));
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; ++i) v[i] = {corners[i][0], corners[i][1], depth, colour};
    // The quad must be drawn before the states, matrices and program are put back, or it would be
    // drawn with the caller's.
    GR_Batch_Flush();
    RenderStateManager.PopStates();
    GR_D3D_Set_Matrices(world, view, projection);
    Shader_Set_Pending(shader);
}

}  // namespace

void GR_D3D_Clear(uint32_t colour, int32_t stencil, uint32_t flags, float depth) {
    if (flags == 0 || !GraphicsDevice.initialised) return;
    // Drawing asked for before the clear has to land before it, or it would appear on top of the
    // cleared target.
    GR_Batch_Flush();
    // A held-back clear of the window comes first, in the order it was asked,
    // unless this one rewrites all it would.
    GR_GL_Settle_Window_Clear_Before_Clear((flags & 2) != 0);
    if (MatrixState.quadClear) {
        ClearWithQuad(colour, flags, depth);
        return;
    }
    // glClear obeys the colour, depth and stencil write masks, so they are opened for the clear
    // and restored afterwards. A caller that had depth writes off still gets its depth cleared.
    RenderStateManager.PushStates();
    RenderStateManager.SetRenderState(kRsColourWriteEnable, 15);
    RenderStateManager.SetRenderState(kRsBlendEnable, 0);
    RenderStateManager.SetRenderState(kRsStencilWriteMask, 0xFFFFFFFFu);
    RenderStateManager.SetRenderState(kRsZWriteEnable, 1);
    RenderStateManager.SetRenderState(kRsStencilEnable, 1);
    GLbitfield mask = 0;
    if (flags & 1) {
        // Red is the low byte and alpha the high one: 0xFF0000FF clears to opaque red.
        vtgl::ClearColor(static_cast<float>(colour & 0xFF) / 255.0f,
                         static_cast<float>(colour >> 8 & 0xFF) / 255.0f,
                         static_cast<float>(colour >> 16 & 0xFF) / 255.0f,
                         static_cast<float>(colour >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & 2) {
        vtgl::ClearDepth(1.0);
        vtgl::ClearStencil(stencil);
        mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    // The masks set above have to reach GL before the clear, which uses those in force when it is
    // called.
    RenderStateManager.Flush();
    DebugTiming_Begin(0xFF808080u, "Clear");
    const CViewport& vp = Viewport;
    const RenderTargetEntry& target = GR_GL_Current_Target();
    // The sizes are compared both ways round, so a 720 by 1280 viewport at the origin counts as
    // covering a 1280 by 720 target.
    const bool whole = vp.x == 0 && vp.y == 0 &&
                       (vp.width == target.width || vp.height == target.width) &&
                       (vp.height == target.height || vp.width == target.height);
    // glClear ignores the viewport but is cut to the scissor box. A full clear therefore lifts the
    // scissor test for the one call, while a partial one leaves it to confine the clear.
    if (whole) {
        vtgl::Disable(GL_SCISSOR_TEST);
        vtgl::Clear(mask);
        vtgl::Enable(GL_SCISSOR_TEST);
    } else {
        vtgl::Clear(mask);
    }
    DebugTiming_End();
    RenderStateManager.PopStates();
}
