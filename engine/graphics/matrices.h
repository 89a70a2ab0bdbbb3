// The engine's five transformation matrices and everything that writes them
// directly: the slots, the legacy 3D projections and world transforms with
// their stack, the 3D-mode switch, the 2D drawing depth, and clearing the
// current render target. Every change is passed on to the bound program.
#pragma once

#include <cstdint>

enum MatrixSlot : int32_t {
    kMatrixView = 0,
    kMatrixProjection = 1,
    kMatrixWorld = 2,
    kMatrixWorldView = 3,
    kMatrixWorldViewProjection = 4,
};
constexpr int32_t kMatrixSlots = 5;
// Entries 0..50.
constexpr int32_t kTransformStackSize = 51;

struct CMatrixState {
    float slots[kMatrixSlots][16] = {};
    bool mode3D = false;
    float depth = 0.0f;
    bool ortho = false;
    float stack[kTransformStackSize][16] = {};
    int32_t top = -1;
    // Clearing draws a full-target quad instead of calling glClear.
    bool quadClear = false;
};
extern CMatrixState MatrixState;

void GR_D3D_Get_Matrix(int32_t slot, float out[16]);
// Slots 0..2; flushes the batch first.
void GR_D3D_Set_Matrix(int32_t slot, const float matrix[16]);
void GR_D3D_Set_Matrices(const float* world, const float* view, const float* projection);

bool GR_D3D_Set_3D_Mode(bool on);
void GR_D3D_Set_Depth(float z);
void GR_D3D_Set_Projection(float xfrom, float yfrom, float zfrom, float xto, float yto, float zto,
                           float xup, float yup, float zup);
void GR_D3D_Set_Projection_Ext(float xfrom, float yfrom, float zfrom, float xto, float yto,
                               float zto, float xup, float yup, float zup, float angle,
                               float aspect, float znear, float zfar);
void GR_D3D_Set_Projection_Ortho(float x, float y, float w, float h, float angle);
void GR_D3D_Set_Projection_Perspective(float x, float y, float w, float h, float angle);

void GR_D3D_Transform_Set_Identity();
void GR_D3D_Transform_Set_Translation(float x, float y, float z);
void GR_D3D_Transform_Set_Scaling(float x, float y, float z);
void GR_D3D_Transform_Set_Rotation_X(float angle);
void GR_D3D_Transform_Set_Rotation_Y(float angle);
void GR_D3D_Transform_Set_Rotation_Z(float angle);
void GR_D3D_Transform_Set_Rotation_Axis(float x, float y, float z, float angle);
void GR_D3D_Transform_Add_Translation(float x, float y, float z);
void GR_D3D_Transform_Add_Scaling(float x, float y, float z);
void GR_D3D_Transform_Add_Rotation_X(float angle);
void GR_D3D_Transform_Add_Rotation_Y(float angle);
void GR_D3D_Transform_Add_Rotation_Z(float angle);
void GR_D3D_Transform_Add_Rotation_Axis(float x, float y, float z, float angle);
void GR_D3D_Transform_Stack_Clear();
bool GR_D3D_Transform_Stack_Empty();
bool GR_D3D_Transform_Stack_Push();
bool GR_D3D_Transform_Stack_Pop();
bool GR_D3D_Transform_Stack_Top();
bool GR_D3D_Transform_Stack_Discard();
void GR_D3D_Transform_Vertex(float* x, float* y, float* z);

// Flags: 1 colour, 2 depth and stencil. Colour 0xAABBGGRR.
void GR_D3D_Clear(uint32_t colour, int32_t stencil, uint32_t flags, float depth);
inline int32_t GR_D3D_Get_Fog_Mode() {
    return 1;
}
