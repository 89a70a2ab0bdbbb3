// The viewport (the pixel rectangle of the target drawn into, also the
// scissor rectangle), the view area (the room rectangle and angle mapped onto
// it), the integer visible-area bounds drawers cull against, the culling
// rectangle under a world transform, resizing the drawing area, and reading
// pixels back from the window and from textures.
#pragma once

#include <cstdint>

#include "engine/runtime/zk_rect.h"

struct GLTexture;

struct CViewport {
    int32_t x = 0, y = 0, width = 0, height = 0;
    // The copy the GL back end last applied.
    int32_t glX = 0, glY = 0, glWidth = 0, glHeight = 0;
    float areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0, areaAngle = 0;
    // Visible-area bounds: left, top, right, bottom.
    tagZKRECT bounds = {-1000000000, -1000000000, 1000000000, 1000000000};
    // The bounds through the inverse world matrix, and whether it is stale.
    tagZKRECT cull = {-1000000000, -1000000000, 1000000000, 1000000000};
    bool stale = false;
};
extern CViewport Viewport;

void GR_D3D_Set_View_Port(int32_t x, int32_t y, int32_t w, int32_t h);
void GR_GL_Set_Viewport(int32_t x, int32_t y, int32_t w, int32_t h);
// Applies the back end's remembered viewport again.
void GR_GL_Restore_Viewport();
void GR_D3D_Set_View_Area(float x, float y, float w, float h, float angle);
// Records the view area and its culling bounds without touching the
// matrices (for callers that set their own).
void GR_D3D_Record_View_Area(float x, float y, float w, float h, float angle);
void GR_D3D_Set_View_Bounds(float x, float y, float w, float h, float angle);
void GR_D3D_Invalidate_View_Bounds();
void GR_D3D_Update_View_Bounds();
// True once the bounds were marked stale and not yet recomputed; clears it.
bool GR_D3D_TakeViewBoundsInvalid();
void GR_D3D_Resize(int32_t width, int32_t height);
void GR_D3D_Get_Window_Size(int32_t* width, int32_t* height);
// A new memory-manager block of w x h RGBA pixels of the window, first row
// at the top; null for an empty rectangle.
uint8_t* GR_GL_Read_Screen_Pixels(int32_t x, int32_t y, int32_t w, int32_t h);
// One window pixel, red in the low byte; 0 when nothing could be read.
uint32_t GR_D3D_Get_Pixel(int32_t x, int32_t y);
// A new block of a texture's pixels (rows of w, top first as stored); null
// when the rectangle does not lie inside the texture.
uint8_t* GR_GL_Read_GLTexture_Pixels(GLTexture* texture, int32_t x, int32_t y, int32_t w,
                                     int32_t h);
