// Surfaces: off-screen images scripts and the engine draw into, then draw,
// copy, read or save. Each owns a texture handle made as a render target.
// surface_set_target / surface_reset_target nest through a stack of levels
// (viewport, view area, orthographic flag and the four target slots).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/video/gl_functions.h"

struct GLTexture;

struct SurfaceRecord {
    int32_t id = 0;
    int32_t texture = -1;
    int32_t width = 0;
    int32_t height = 0;
};

constexpr int32_t kApplicationSurfaceNone = static_cast<int32_t>(0xFEEEDEADu);
// 14 words a level; a push is taken while the length is at most 496.
constexpr int32_t kSurfaceStackWords = 512;
constexpr int32_t kSurfaceLevelWords = 14;

struct CSurfaces {
    std::unordered_map<int32_t, SurfaceRecord> table;
    int32_t nextId = 0;
    int32_t applicationSurface = kApplicationSurfaceNone;
    int32_t applicationWidth = -1;
    int32_t applicationHeight = -1;
    // A resize of the application surface waits for the next room drawing,
    // so the surface drawn into keeps one size for the whole frame.
    bool applicationResizePending = false;
    int32_t applicationPendingWidth = 0;
    int32_t applicationPendingHeight = 0;
    int32_t slots[4] = {-1, -1, -1, -1};
    // Each level: viewport x, y, w, h; view area x, y, w, h, angle (float
    // bits); orthographic flag; slots 0..3.
    uint32_t stack[kSurfaceStackWords] = {};
    int32_t length = 0;
};
extern CSurfaces Surfaces;

// What a change of target asks of the room drawing above this module,
// installed by it at start-up.
struct CSurfaceHooks {
    // Layer format: the view of a whole target set through the room drawing
    // camera (which becomes active); false when there is no such camera.
    bool (*viewCamera)(float x, float y, float w, float h, float angle) = nullptr;
    // True while the GUI events draw; guiProjection puts the GUI's viewport,
    // view and projection back.
    bool (*guiDrawing)() = nullptr;
    void (*guiProjection)() = nullptr;
};
extern CSurfaceHooks SurfaceHooks;

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id);
int32_t GR_Surface_Create_Special(int32_t width, int32_t height, int32_t id, int32_t type);
bool GR_Surface_Exists(int32_t id);
int32_t GR_Surface_Get_Width(int32_t id);
int32_t GR_Surface_Get_Height(int32_t id);
int32_t GR_Surface_Get_Texture(int32_t id);
void GR_Surface_Free(int32_t id, bool force);
bool GR_Surface_Free_Content(int32_t id);
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height);
void GR_Surface_Free_All();
// Forgets every record without GL calls (tests, game end after the textures).
void GR_Surface_Reset();
bool GR_Surface_Set_Target(int32_t slot, int32_t id);
bool GR_Surface_Reset_Target();
// The application surface's framebuffer (0 when none).
GLuint GR_Application_Surface_Framebuffer();

bool GR_Surface_Draw(int32_t id, float x, float y);
bool GR_Surface_Draw_Ext(int32_t id, uint32_t colour, float x, float y, float xscale, float yscale,
                         float angle, float alpha);
bool GR_Surface_Draw_Stretched(int32_t id, uint32_t colour, float x, float y, float w, float h,
                               float alpha);
bool GR_Surface_Draw_Part(int32_t id, uint32_t colour, float left, float top, float w, float h,
                          float x, float y, float xscale, float yscale, float alpha);
// The surface copied into the window over the room rectangle (x, y, w, h) by
// a framebuffer blit, when a white, unblended draw of it there would land one
// texel on each whole pixel and write only the texels; false (nothing done)
// otherwise. GL's blending, depth and stencil tests must be off already.
bool GR_Surface_Present_As_Copy(int32_t id, float x, float y, float w, float h);

// Angle in degrees; corner colours top-left, top-right, bottom-right,
// bottom-left.
bool GR_Surface_Draw_General(int32_t id, float left, float top, float w, float h, float x, float y,
                             float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                             uint32_t c3, uint32_t c4, float alpha);
// Tiled both ways from (x, y) over the area from (0, 0).
bool GR_Surface_Draw_Tiled(int32_t id, uint32_t colour, float x, float y, float xscale,
                           float yscale, float areaWidth, float areaHeight, float alpha);

// A new block of w x h RGBA pixels of the surface, rows bottom-up as GL
// gives them (the caller frees it); null when nothing can be read.
uint8_t* GR_GL_Read_Surface_Pixels(GLTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// The rectangle of the surface as RGBA rows from the top; parts outside the
// surface are transparent black. Empty for a missing surface or a rectangle
// that is empty or over 2^26 pixels (a block of a size scripts choose).
std::vector<uint8_t> GR_Surface_Grab_Pixels(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);
void GR_GL_Copy_Surface(GLTexture* destination, int32_t dx, int32_t dy, GLTexture* source,
                        int32_t sx, int32_t sy, int32_t w, int32_t h);
