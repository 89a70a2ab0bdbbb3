// Back ends of the state built-ins: each translates its arguments into
// render and sampler state requests (and the front-end flags kept beside the
// manager), and the frame's default drawing state.
#pragma once

#include <cstdint>

void GR_Draw_Set_BlendMode(int32_t mode);
void GR_Draw_Set_BlendMode_Ext(int32_t src, int32_t dest);
void GR_Draw_Set_Colour_Write_Enable(bool r, bool g, bool b, bool a);
void GR_D3D_Set_Culling(bool on);
void GR_D3D_Set_Hidden(bool on);
void GR_D3D_Set_Perspective(bool on);
void GR_D3D_Set_Lighting(bool on);
void GR_D3D_Set_Shading(bool smooth);
void GR_D3D_Set_ZWriteEnable(bool on);
void GR_D3D_Set_Fog(bool enable, uint32_t colour, double start, double end);
void GR_D3D_Apply_Fog_Range();
// Ignored until the graphics device is initialised.
void GR_Draw_Set_Alpha_Test(bool on);
bool GR_Draw_Get_Alpha_Test();
void GR_Draw_Set_Alpha_Test_Ref(int32_t value);
int32_t GR_Draw_Get_Alpha_Test_Ref();
void GR_Draw_Set_Alpha_Test_Func(int32_t value);
int32_t GR_Draw_Get_Alpha_Test_Func();
void GR_Texture_Set_Interpolation(bool on);
void GR_Texture_Set_Interpolation_Ext(int32_t stage, bool on);
void GR_Texture_Set_Repeat(bool on);
void GR_Texture_Set_Repeat_Ext(int32_t stage, bool on);
void GR_Texture_Set_Blending(bool on);
bool GR_Texture_Get_Interpolation();
bool GR_Texture_Get_Repeat();
bool GR_Texture_Get_Interpolation_Ext(int32_t stage);
bool GR_Texture_Get_Repeat_Ext(int32_t stage);
// The default drawing state at device start and display resets.
void GR_D3D_Reset_State();
