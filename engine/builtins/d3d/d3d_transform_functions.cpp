// World transforms with their stack, the matrix built-ins and the frustum,
// and the layer format's matrix stack. Matrices are 16 single-precision
// numbers, row-major, applied to row vectors: a product a x b applies a
// first, and the translation sits in elements 12..14.
//
// Sections: [world transforms] [matrices] [frustum] [matrix stack] [blocks]
#include <cmath>
#include <cstring>

#include "engine/builtins/d3d/d3d_builtins.h"
#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

float F(RValue* args, int n) {
    return GetArgFloat(args, n);
}

// Widens the floats to a flat array of 16 doubles, the length D3DMatrixArg asks for. Widening is
// exact but shows the earlier rounding: an element given as 0.1 comes back as about 0.100000001.
void SetMatrixResult(RValue& result, const float m[16]) {
    double out[16];
    for (int i = 0; i < 16; ++i) out[i] = m[i];
    SetResultRealArray(result, 16, out);
}

void SetPointResult(RValue& result, float x, float y, float z) {
    const double out[3] = {x, y, z};
    SetResultRealArray(result, 3, out);
}

// [world transforms] -----------------------------------------------------------

D3D_BUILTIN(F_SetIdentity) {
    GR_D3D_Transform_Set_Identity();
}
D3D_BUILTIN(F_SetTranslation) {
    GR_D3D_Transform_Set_Translation(F(args, 0), F(args, 1), F(args, 2));
}
D3D_BUILTIN(F_SetScaling) {
    GR_D3D_Transform_Set_Scaling(F(args, 0), F(args, 1), F(args, 2));
}
D3D_BUILTIN(F_SetRotationX) {
    GR_D3D_Transform_Set_Rotation_X(F(args, 0));
}
D3D_BUILTIN(F_SetRotationY) {
    GR_D3D_Transform_Set_Rotation_Y(F(args, 0));
}
D3D_BUILTIN(F_SetRotationZ) {
    GR_D3D_Transform_Set_Rotation_Z(F(args, 0));
}
D3D_BUILTIN(F_SetRotationAxis) {
    GR_D3D_Transform_Set_Rotation_Axis(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
D3D_BUILTIN(F_AddTranslation) {
    GR_D3D_Transform_Add_Translation(F(args, 0), F(args, 1), F(args, 2));
}
D3D_BUILTIN(F_AddScaling) {
    GR_D3D_Transform_Add_Scaling(F(args, 0), F(args, 1), F(args, 2));
}
D3D_BUILTIN(F_AddRotationX) {
    GR_D3D_Transform_Add_Rotation_X(F(args, 0));
}
D3D_BUILTIN(F_AddRotationY) {
    GR_D3D_Transform_Add_Rotation_Y(F(args, 0));
}
D3D_BUILTIN(F_AddRotationZ) {
    GR_D3D_Transform_Add_Rotation_Z(F(args, 0));
}
D3D_BUILTIN(F_AddRotationAxis) {
    GR_D3D_Transform_Add_Rotation_Axis(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
D3D_BUILTIN(F_StackClear) {
    GR_D3D_Transform_Stack_Clear();
}
D3D_BUILTIN(F_StackEmpty) {
    // This stack belongs to the renderer and is separate from g_stack below. Its yes or no
    // answers, here and in push, pop, top and discard, reach the script as 1 or 0.
    result = RValue::Real(GR_D3D_Transform_Stack_Empty() ? 1 : 0);
}
D3D_BUILTIN(F_StackPush) {
    result = RValue::Real(GR_D3D_Transform_Stack_Push() ? 1 : 0);
}
D3D_BUILTIN(F_StackPop) {
    result = RValue::Real(GR_D3D_Transform_Stack_Pop() ? 1 : 0);
}
D3D_BUILTIN(F_StackTop) {
    result = RValue::Real(GR_D3D_Transform_Stack_Top() ? 1 : 0);
}
D3D_BUILTIN(F_StackDiscard) {
    result = RValue::Real(GR_D3D_Transform_Stack_Discard() ? 1 : 0);
}
D3D_BUILTIN(F_TransformVertex) {
    float x = F(args, 0), y = F(args, 1), z = F(args, 2);
    // The renderer overwrites the three locals in place, so they hold the transformed point when
    // the result is built.
    GR_D3D_Transform_Vertex(&x, &y, &z);
    SetPointResult(result, x, y, z);
}

// [matrices] -------------------------------------------------------------------

bool MatrixKind(RValue* args, int32_t* kind) {
    *kind = GetArgInt32(args, 0);
    // The range test needs the matrix kinds to be consecutive, with view lowest and world highest.
    // On false the callers return without touching any matrix.
    if (*kind >= kMatrixView && *kind <= kMatrixWorld) return true;
    RaiseError("Illegal matrix type", true);
    return false;
}

D3D_BUILTIN(F_MatrixGet) {
    int32_t kind = 0;
    if (!MatrixKind(args, &kind)) return;
    float m[16] = {};
    GR_D3D_Get_Matrix(kind, m);
    SetMatrixResult(result, m);
}

D3D_BUILTIN(F_MatrixSet) {
    int32_t kind = 0;
    if (!MatrixKind(args, &kind)) return;
    float m[16];
    // The whole argument is checked and converted before the renderer is called, so a refused
    // matrix leaves the current one in force.
    if (!D3DMatrixArg(&args[1], m)) {
        RaiseError("Illegal matrix", true);
        return;
    }
    GR_D3D_Set_Matrix(kind, m);
    // Replacing the world matrix also drops the view bounds, which is not done here for the view
    // and projection kinds.
    if (kind == kMatrixWorld) GR_D3D_Invalidate_View_Bounds();
}

D3D_BUILTIN(F_MatrixBuildIdentity) {
    float m[16];
    Matrix_Identity(m);
    SetMatrixResult(result, m);
}

D3D_BUILTIN(F_MatrixBuild) {
    if (argc != 9) {
        RaiseError("Illegal argument count or type", true);
        return;
    }
    // Arguments are position 0..2, angles about x, y and z 3..5, and scale 6..8. The product order
    // ry, rx, rz turns a point about Y first, then X, then Z; swapping the factors changes the
    // orientation.
    float ry[16], rx[16], rz[16], t[16], m[16];
    Matrix_RotationY(ry, F(args, 4));
    Matrix_RotationX(rx, F(args, 3));
    Matrix_RotationZ(rz, F(args, 5));
    Matrix_Multiply(t, ry, rx);
    Matrix_Multiply(m, t, rz);
    // Column j of the turn is scaled by the j-th factor, then the move goes
    // into row 3.
    const float scale[3] = {F(args, 6), F(args, 7), F(args, 8)};
    // Scaling columns stretches along the axes after the turn, not the object's own. With no turn,
    // scale (2, 1, 1) and position (10, 0, 0), the point (1, 0, 0) goes to 1 * 2 + 10 = 12. The
    // position is written afterwards so that it is not scaled.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r * 4 + c] *= scale[c];
    m[12] = F(args, 0);
    m[13] = F(args, 1);
    m[14] = F(args, 2);
    m[15] = 1.0f;
    SetMatrixResult(result, m);
}

D3D_BUILTIN(F_MatrixBuildLookAt) {
    // Nine arguments in three groups: the eye, the point looked at and the up direction. The
    // matrix is returned to the script; the current view changes when the script hands it to
    // matrix_set.
    const float eye[3] = {F(args, 0), F(args, 1), F(args, 2)};
    const float to[3] = {F(args, 3), F(args, 4), F(args, 5)};
    const float up[3] = {F(args, 6), F(args, 7), F(args, 8)};
    float m[16];
    Matrix_LookAt(m, eye, to, up);
    SetMatrixResult(result, m);
}

D3D_BUILTIN(F_MatrixBuildOrtho) {
    float m[16];
    Matrix_Ortho(m, F(args, 0), F(args, 1), F(args, 2), F(args, 3));
    SetMatrixResult(result, m);
}

// A comparison with a NaN counts as equal: "not zero" must be tested as
// "not equal to zero and not NaN".
bool IsZeroOrNaN(float v) {
    // Zero and NaN fail both comparisons, so the negation is true for them. Negative values pass
    // as usable: -5 gives false.
    return !(v < 0.0f || v > 0.0f);
}

D3D_BUILTIN(F_MatrixBuildPerspective) {
    const float w = F(args, 0), h = F(args, 1);
    // The test runs after rounding to single precision, so a width too small for a float counts as
    // zero and is refused.
    if (IsZeroOrNaN(w) || IsZeroOrNaN(h)) {
        RaiseError("matrix_build_projection_perspective() - can't have width or height of zero",
                   true);
        return;
    }
    float m[16];
    Matrix_Perspective(m, w, h, F(args, 2), F(args, 3));
    SetMatrixResult(result, m);
}

D3D_BUILTIN(F_MatrixBuildPerspectiveFov) {
    const float fov = F(args, 0), aspect = F(args, 1);
    // The check is made on the angle in degrees, before the conversion. An angle of 60 goes on as
    // about 1.0472 radians.
    if (IsZeroOrNaN(fov) || IsZeroOrNaN(aspect)) {
        RaiseError("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero",
                   true);
        return;
    }
    float m[16];
    // Degrees to radians by the single-precision factor.
    Matrix_PerspectiveFov(m, fov * 0.0174532924f, aspect, F(args, 2), F(args, 3));
    SetMatrixResult(result, m);
}

D3D_BUILTIN(F_MatrixMultiply) {
    if (argc != 2) {
        RuntimeError("Illegal argument count expected 2 got %d", argc);
        return;
    }
    // D3DMatrixArg would also refuse a non-array; testing first gives that case its own message,
    // apart from the one for a wrong element count.
    if (!args[0].IsArray() || !args[1].IsArray()) {
        RuntimeError("Illegal argument type expected array");
        return;
    }
    float a[16], b[16], m[16];
    if (!D3DMatrixArg(&args[0], a) || !D3DMatrixArg(&args[1], b)) {
        RuntimeError("Illegal matrix expected array with 16 elements");
        return;
    }
    // The first argument is applied first. To scale and then move a point, a script passes the
    // scaling matrix first and the translation second.
    Matrix_Multiply(m, a, b);
    SetMatrixResult(result, m);
}

// The matrix must hold 16 values: a shorter row is refused like matrix_set's
// rather than read past its end.
D3D_BUILTIN(F_MatrixTransformVertex) {
    if (!args[0].IsArray()) {
        RaiseError("Illegal argument type", true);
        return;
    }
    float m[16];
    if (!D3DMatrixArg(&args[0], m)) {
        RaiseError("Illegal matrix", true);
        return;
    }
    const float x = F(args, 1), y = F(args, 2), z = F(args, 3);
    // Row vector times matrix with an implied w of 1. Under an identity matrix with (10, 20, 30)
    // in elements 12..14, (1, 2, 3) becomes (11, 22, 33). The w column is ignored and nothing is
    // divided by it, so a projection matrix gives undivided coordinates.
    SetPointResult(result, x * m[0] + y * m[4] + z * m[8] + m[12],
                   x * m[1] + y * m[5] + z * m[9] + m[13], x * m[2] + y * m[6] + z * m[10] + m[14]);
}

// [frustum] --------------------------------------------------------------------

// Before the first build every plane is (-99999, -99999, -99999, 0).
float g_frustum[6][4] = {
    {-99999.0f, -99999.0f, -99999.0f, 0.0f}, {-99999.0f, -99999.0f, -99999.0f, 0.0f},
    {-99999.0f, -99999.0f, -99999.0f, 0.0f}, {-99999.0f, -99999.0f, -99999.0f, 0.0f},
    {-99999.0f, -99999.0f, -99999.0f, 0.0f}, {-99999.0f, -99999.0f, -99999.0f, 0.0f}};

// Takes a snapshot of the view and projection for frustum_test_sphere. Camera changes made later
// do not affect the tests until this is called again.
D3D_BUILTIN(F_FrustumBuild) {
    float view[16] = {}, projection[16] = {}, m[16];
    GR_D3D_Get_Matrix(kMatrixView, view);
    GR_D3D_Get_Matrix(kMatrixProjection, projection);
    Matrix_Multiply(m, view, projection);
    // Column j of m: (m[j], m[4 + j], m[8 + j], m[12 + j]). Left, right, top,
    // bottom, near, far as sums and differences with the w column.
    static const struct {
        int column;
        float sign;  // 0: the column alone
        // This flag decides whether w and sign take part at all. The near plane has it false, so
        // its column is used as it stands and its sign of 1 is not read.
        bool withW;
    } kPlanes[6] = {{0, 1, true}, {0, -1, true}, {1, -1, true},
                    {1, 1, true}, {2, 1, false}, {2, -1, true}};
    for (int p = 0; p < 6; ++p) {
        float plane[4];
        for (int k = 0; k < 4; ++k) {
            const float c = m[k * 4 + kPlanes[p].column];
            // A point's clip coordinates are its products with the columns, so w + x >= 0 is the
            // left side and w - x >= 0 the right. The near plane is z >= 0, as depth runs from 0
            // to w.
            plane[k] = kPlanes[p].withW ? m[k * 4 + 3] + kPlanes[p].sign * c : c;
        }
        const float length =
            std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        // Dividing all four numbers by the normal's length makes the plane equation yield a true
        // distance, which the sphere test needs to compare with a radius. (0, 0, 2, -8) becomes
        // (0, 0, 1, -4), so z = 5 is 1 inside.
        for (int k = 0; k < 4; ++k) g_frustum[p][k] = plane[k] / length;
    }
    result = RValue::Real(0);
}

D3D_BUILTIN(F_FrustumTestSphere) {
    const float x = F(args, 0), y = F(args, 1), z = F(args, 2), radius = F(args, 3);
    for (const float* p : g_frustum) {
        // The signed distance to the plane plus the radius. For the plane (0, 0, 1, -4) and a
        // centre at z = 3, radius 1.5 gives 0.5 and passes, while radius 0.5 gives -0.5 and fails.
        const float d = p[0] * x + p[1] * y + p[2] * z + p[3] + radius;
        // Written as a negation so that a NaN counts as outside.
        if (!(d >= 0.0f)) {
            result = RValue::Real(0);
            return;
        }
    }
    // The sphere lies wholly behind none of the six planes. One near a corner can pass this and
    // still miss the view, so 1 means possibly visible.
    result = RValue::Real(1);
}

// [matrix stack] ---------------------------------------------------------------

constexpr int32_t kMatrixStackEntries = 51;
// Entry 0 is the base, which leaves room for 50 pushes. Static storage starts as zeros, so
// D3DMatrixStack_Reset must run before the base is a usable identity.
float g_stack[kMatrixStackEntries][16];
// Index of the top entry, not a count; it stays within 0..50. Entries above it are leftovers that
// a push overwrites before they become visible.
int32_t g_level = 0;

D3D_BUILTIN(F_MatrixStackPush) {
    // At level 50 the next entry would lie past the array, so the push is refused before the
    // arguments are looked at.
    if (g_level >= kMatrixStackEntries - 1) {
        RaiseError("matrix_stack_push() - stack is full", true);
        return;
    }
    if (argc < 1) {
        // A push without a matrix duplicates the top, so the script can change the copy and return
        // to the old one with a pop.
        std::memcpy(g_stack[g_level + 1], g_stack[g_level], sizeof g_stack[0]);
        ++g_level;
        return;
    }
    if (!args[0].IsArray()) {
        RaiseError("matrix_stack_push() - argument must be matrix", false);
        return;
    }
    float m[16];
    if (!D3DMatrixArg(&args[0], m)) {
        RaiseError("matrix_stack_multiply() - matrix not valid", true);
        return;
    }
    // The new matrix goes on the left, so it is applied before everything already stacked: a
    // child's local transform, then its parent's. The level rises after the entry is complete, so
    // a refused matrix leaves the stack unchanged.
    Matrix_Multiply(g_stack[g_level + 1], m, g_stack[g_level]);
    ++g_level;
}

D3D_BUILTIN(F_MatrixStackPop) {
    // Popping at the base does not go below it but turns it back into the identity, which also
    // undoes a matrix_stack_set made there.
    if (g_level > 0)
        --g_level;
    else
        Matrix_Identity(g_stack[0]);
}

D3D_BUILTIN(F_MatrixStackSet) {
    if (argc != 1 || !args[0].IsArray()) {
        RaiseError("matrix_stack_set() - expects matrix", false);
        return;
    }
    float m[16];
    if (!D3DMatrixArg(&args[0], m)) {
        RaiseError("matrix_stack_set() - Illegal matrix", true);
        return;
    }
    // Overwrites the top without combining it with the entry below, unlike a push with a matrix.
    // The level stays the same.
    std::memcpy(g_stack[g_level], m, sizeof m);
}

D3D_BUILTIN(F_MatrixStackClear) {
    D3DMatrixStack_Reset();
}

D3D_BUILTIN(F_MatrixStackTop) {
    // Reads the top without removing it. These functions do not alter the renderer's world matrix;
    // a script applies the result with matrix_set.
    SetMatrixResult(result, g_stack[g_level]);
}

D3D_BUILTIN(F_MatrixStackIsEmpty) {
    // Empty means level 0, even if matrix_stack_set has changed the base entry.
    result = RValue::Real(g_level == 0 ? 1 : 0);
}

// [blocks] ---------------------------------------------------------------------

const D3DEntry kTransformEntries[] = {
    {"d3d_transform_set_identity", F_SetIdentity, 0},
    {"d3d_transform_set_translation", F_SetTranslation, 3},
    {"d3d_transform_set_scaling", F_SetScaling, 3},
    {"d3d_transform_set_rotation_x", F_SetRotationX, 1},
    {"d3d_transform_set_rotation_y", F_SetRotationY, 1},
    {"d3d_transform_set_rotation_z", F_SetRotationZ, 1},
    {"d3d_transform_set_rotation_axis", F_SetRotationAxis, 4},
    {"d3d_transform_add_translation", F_AddTranslation, 3},
    {"d3d_transform_add_scaling", F_AddScaling, 3},
    {"d3d_transform_add_rotation_x", F_AddRotationX, 1},
    {"d3d_transform_add_rotation_y", F_AddRotationY, 1},
    {"d3d_transform_add_rotation_z", F_AddRotationZ, 1},
    {"d3d_transform_add_rotation_axis", F_AddRotationAxis, 4},
    {"d3d_transform_stack_clear", F_StackClear, 0},
    {"d3d_transform_stack_empty", F_StackEmpty, 0},
    {"d3d_transform_stack_push", F_StackPush, 0},
    {"d3d_transform_stack_pop", F_StackPop, 0},
    {"d3d_transform_stack_top", F_StackTop, 0},
    {"d3d_transform_stack_discard", F_StackDiscard, 0},
    {"d3d_transform_vertex", F_TransformVertex, 3},
};

const D3DEntry kMatrixEntries[] = {
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0},
    {"matrix_build", F_MatrixBuild, 9},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9},
    {"matrix_build_projection_ortho", F_MatrixBuildOrtho, 4},
    {"matrix_build_projection_perspective", F_MatrixBuildPerspective, 4},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov, 4},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4},
    {"frustum_build", F_FrustumBuild, 0},
    {"frustum_test_sphere", F_FrustumTestSphere, 4},
};

const D3DEntry kMatrixStackEntriesTable[] = {
    {"matrix_stack_push", F_MatrixStackPush, 0}, {"matrix_stack_pop", F_MatrixStackPop, 0},
    {"matrix_stack_set", F_MatrixStackSet, 1},   {"matrix_stack_clear", F_MatrixStackClear, 0},
    {"matrix_stack_top", F_MatrixStackTop, 0},   {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0},
};

}  // namespace

bool D3DMatrixArg(RValue* value, float out[16]) {
    // Takes row 0 alone, so further rows of a two-dimensional array are ignored. A row of 15 or 17
    // elements is refused, and out is then left unwritten.
    const ArrayRow* row = value->IsArray() ? ArrayRowAt(value->pArray, 0) : nullptr;
    if (!row || row->m_Length != 16 || !row->m_Elements) return false;
    for (int i = 0; i < 16; ++i) {
        const RValue& e = row->m_Elements[i];
        // Real elements are read directly; other kinds go through the general conversion to a
        // number.
        out[i] = static_cast<float>(e.Kind() == VALUE_REAL ? e.val : ValueToReal(&e));
    }
    return true;
}

// Run at registration for the layer format and by matrix_stack_clear. Resetting the level and the
// base is enough, since higher entries are rewritten by the push that reaches them.
void D3DMatrixStack_Reset() {
    g_level = 0;
    Matrix_Identity(g_stack[0]);
}

void D3DFrustum_Reset() {
    for (float* p : g_frustum) {
        // Must match the initial values of g_frustum. With these planes a sphere at (1, 1, 1) with
        // radius 10 gives about -299987 and tests as outside.
        p[0] = p[1] = p[2] = -99999.0f;
        p[3] = 0.0f;
    }
}

D3DBlock D3DTransformBlock() {
    return MakeD3DBlock(kTransformEntries);
}
D3DBlock D3DMatrixBlock() {
    return MakeD3DBlock(kMatrixEntries);
}
D3DBlock D3DMatrixStackBlock() {
    return MakeD3DBlock(kMatrixStackEntriesTable);
}
