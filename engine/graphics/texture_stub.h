// Stand-ins for the texture table and textured-quad drawing, replaced by the
// texture module and the renderer's quad drawing when they are built in this
// folder. Textures keep their pixels in memory (pages their encoded data) so
// that frames can be read back; drawing draws nothing: a call succeeds when
// its page entry or texture exists and, while recording is on, is kept in
// TextureStub.draws for the tests until the renderer can draw offscreen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/runtime/zk_rect.h"

class CBitmap32;
struct ZKTPageEntry;

// --- Textures (replaced by the texture module) --------------------------------
// A texture from a "TXTR" page's image data (at most length bytes are read;
// keep: kept through a device reset) -> texture id. pageIndex is the page's
// place in the chunk.
int32_t GR_Texture_Create_From_Page(const uint8_t* data, size_t length, bool keep,
                                    int32_t pageIndex);
// Gives the texture record the "TXTR" extra word and its flag bit 4.
void GR_Texture_Set_Extra(int32_t textureId, uint32_t extra);
// A texture from PNG or "RAW " data of size bytes -> texture id; -1 without data.
int32_t GR_Texture_Create_From_Data(const uint8_t* data, int32_t size);
void GR_Texture_Set_Interpolation(bool on);
void GR_Texture_FreeAll();
// A texture of the bitmap's pixels -> texture id; -1 for null or an invalid
// bitmap.
int32_t GR_Texture_Create_From_Bitmap32(const CBitmap32* bitmap);
void GR_Texture_Free(int32_t textureId);
// Asks for an early upload; nothing to do here.
void GR_Texture_Preload(int32_t textureId);
bool GR_Texture_Exists(int32_t textureId);
// The size of a texture's picture; false for no texture or an unreadable page.
bool GR_Texture_GetSize(int32_t textureId, int32_t* width, int32_t* height);
// A new memory-manager block (the caller frees it) of the rectangle's pixels
// as 32-bit words 0xAARRGGBB, rows top first; null when the texture does not
// exist or the rectangle does not lie inside it.
uint32_t* GR_GL_Read_Texture_Pixels(int32_t textureId, int32_t x, int32_t y, int32_t width,
                                    int32_t height);

// --- The view culling state (replaced by the render-state back end) ----------
// The stale mark of the visible area is DisplayState.viewBoundsInvalid
// (display_state_stub.h).
struct RenderViewState {
    // The visible area of the current view, which drawing culls against.
    tagZKRECT visible = {-1000000000, -1000000000, 1000000000, 1000000000};
    // A projection set by script is in force: nothing is culled.
    bool cullingOff = false;
    bool mode3D = false;
};
// Recomputes the visible area when it is marked stale.
void GR_D3D_Update_View_Bounds();

// --- Textured-quad drawing (replaced by the renderer) -------------------------
// Angles in radians; colours 0xBBGGRR; alpha 0..1. The GR_TPE forms draw a
// page entry and fail for null; the GR_Texture forms draw a texture and fail
// for one that does not exist.
bool GR_TPE_Draw(const ZKTPageEntry* entry, float x, float y);
bool GR_Texture_Draw(int32_t texture, float x, float y);
bool GR_TPE_Draw_Ext(const ZKTPageEntry* entry, float xorigin, float yorigin, float x, float y,
                     float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Ext(int32_t texture, float xorigin, float yorigin, float x, float y,
                         float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_TPE_Draw_Part(const ZKTPageEntry* entry, float left, float top, float width, float height,
                      float x, float y, float xscale, float yscale, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part(int32_t texture, float left, float top, float width, float height,
                          float x, float y, float xscale, float yscale, uint32_t colour,
                          float alpha);
bool GR_TPE_Draw_General(const ZKTPageEntry* entry, float left, float top, float width,
                         float height, float x, float y, float xscale, float yscale, float angle,
                         uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool GR_Texture_Draw_General(int32_t texture, float left, float top, float width, float height,
                             float x, float y, float xscale, float yscale, float angle, uint32_t c1,
                             uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool GR_TPE_Draw_Tiled(const ZKTPageEntry* entry, float xorigin, float yorigin, float x, float y,
                       float xscale, float yscale, bool htiled, bool vtiled, float areaLeft,
                       float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                       float alpha);
bool GR_Texture_Draw_Tiled(int32_t texture, float xorigin, float yorigin, float x, float y,
                           float xscale, float yscale, bool htiled, bool vtiled, float areaLeft,
                           float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                           float alpha);
bool GR_Texture_Draw_Pos(const ZKTPageEntry* entry, float x1, float y1, float x2, float y2,
                         float x3, float y3, float x4, float y4, float alpha);

// One recorded drawing call.
struct StubDrawCall {
    const char* op;
    const ZKTPageEntry* entry;  // the GR_TPE forms and GR_Texture_Draw_Pos
    int32_t texture;            // the GR_Texture forms, else -1
    float x, y, xscale, yscale, angle;
    uint32_t colour;
    float alpha;
};

// The stand-in's record.
struct CTextureStub {
    struct Texture {
        bool used = false;
        // A page keeps its encoded image, decoded when read back; a bitmap
        // texture its words.
        std::vector<uint8_t> encoded;
        std::vector<uint32_t> words;
        int32_t width = 0;
        int32_t height = 0;
    };
    std::vector<Texture> textures;
    RenderViewState view;
    bool recordDraws = false;
    std::vector<StubDrawCall> draws;
};
extern CTextureStub TextureStub;
