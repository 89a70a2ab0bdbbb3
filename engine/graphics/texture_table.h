// Texture handles: the small integers by which the rest of the system knows
// every texture it draws with, made from texture pages, encoded image data,
// RGBA blocks, coverage blocks, bitmaps or empty render targets; and the
// textured-quad drawers sprites, backgrounds, surfaces and glyphs are drawn
// with (six 24-byte vertices per quad into the batcher).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CBitmap32;
struct GLTexture;
struct ZKTPageEntry;

struct TextureTableEntry {
    GLTexture* texture = nullptr;
    int16_t width = 0;
    int16_t height = 0;
    float texelWidth = 1.0f;
    float texelHeight = 1.0f;
    bool used = false;
};

struct CTextureTable {
    std::vector<std::unique_ptr<TextureTableEntry>> entries;
    // Surfaces are made with a depth buffer (surface_depth_disable clears it).
    bool surfaceDepth = true;
};
extern CTextureTable& TextureTable;

int32_t GR_Texture_Alloc_Handle();
// type 1 and 2 select special formats; render targets get a framebuffer.
int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget, int32_t flag,
                          int32_t type);
int32_t GR_Texture_Create_From_File_Data(const uint8_t* data, size_t length);
// A "TXTR" page's image data (at most length bytes); keep: kept through a
// display reset. The page's place in the chunk is not used here.
int32_t GR_Texture_Create_From_Page(const uint8_t* data, size_t length, bool keep,
                                    int32_t pageIndex);
// The page's extra word; kept with the entry for the texture's users.
void GR_Texture_Set_Extra(int32_t handle, uint32_t extra);
int32_t GR_Texture_Create_From_Data(const uint8_t* data, int32_t size);
// Raw RGBA when length is width x height x 4, else encoded data.
int32_t GR_Texture_Create_From_Pixels(int32_t width, int32_t height, const uint8_t* pixels,
                                      size_t length);
int32_t GR_Texture_Create_From_Bitmap32(const CBitmap32* bitmap);
int32_t GR_Texture_Create_From_Alpha8(int32_t width, int32_t height, const uint8_t* coverage);
int32_t GR_Texture_Wrap(GLTexture* texture, int32_t width, int32_t height);
void GR_Texture_Free(int32_t handle);
bool GR_Texture_Exists(int32_t handle);
GLTexture* GR_Texture_Get(int32_t handle);
const TextureTableEntry* GR_Texture_Entry(int32_t handle);
void GR_Texture_Set(int32_t handle);
float GR_Texture_Get_Width(int32_t handle);
float GR_Texture_Get_Height(int32_t handle);
// The size of the handle's picture; false for no texture.
bool GR_Texture_GetSize(int32_t handle, int32_t* width, int32_t* height);
inline void GR_Texture_Preload(int32_t) {}
inline void GR_Texture_Set_Priority(int32_t, float) {}
bool GR_Texture_Update_Pixels(int32_t handle, const uint8_t* block);
// Replaces the w x h rectangle at (x, y) by pixels (0xAARRGGBB words, stride
// words per row); false unless the texture keeps its pixels and holds the
// rectangle.
bool GR_Texture_Update_Rect(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h,
                            const uint32_t* pixels, int32_t stride);
// Forgets the handles; GL objects stay.
void GR_Texture_Free_Handles();
// Game end: every texture and surface goes.
void GR_Texture_FreeAll();
// Releases GL objects so that they are uploaded again on next use; all:
// also those kept through a reset.
void GR_Texture_Flush(bool all);
// Forgets the table without GL calls (tests).
void GR_Texture_Reset_Table();
// A new block of the handle's pixels as 32-bit 0xAARRGGBB words, rows top
// first (the caller frees it); null when the rectangle is not inside it.
uint32_t* GR_GL_Read_Texture_Pixels(int32_t handle, int32_t x, int32_t y, int32_t width,
                                    int32_t height);

// --- Quad drawers (angles in radians; colours 0xBBGGRR; alpha 0..1) ---------
bool GR_TPE_Draw(const ZKTPageEntry* entry, float x, float y);
bool GR_Texture_Draw(int32_t texture, float x, float y);
bool GR_Texture_Draw_Stretched_Simple(int32_t texture, uint32_t colour, float x, float y, float w,
                                      float h, float alpha);
bool GR_TPE_Draw_Ext(const ZKTPageEntry* entry, float xorigin, float yorigin, float x, float y,
                     float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Ext(int32_t texture, float xorigin, float yorigin, float x, float y,
                         float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_TPE_Draw_Part(const ZKTPageEntry* entry, float left, float top, float width, float height,
                      float x, float y, float xscale, float yscale, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part(int32_t texture, float left, float top, float width, float height,
                          float x, float y, float xscale, float yscale, uint32_t colour,
                          float alpha);
// The general drawers turn a quad from an angle of turnFrom radians on; a
// caller with a threshold of its own (text) passes 0.
constexpr float kGeneralTurnFrom = 0.0001f;
bool GR_TPE_Draw_General(const ZKTPageEntry* entry, float left, float top, float width,
                         float height, float x, float y, float xscale, float yscale, float angle,
                         uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha,
                         float turnFrom = kGeneralTurnFrom);
bool GR_Texture_Draw_General(int32_t texture, float left, float top, float width, float height,
                             float x, float y, float xscale, float yscale, float angle, uint32_t c1,
                             uint32_t c2, uint32_t c3, uint32_t c4, float alpha,
                             float turnFrom = kGeneralTurnFrom);
// Tiles over the visible-area bounds (viewport.h) whatever area is named.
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
// Four corners top-left, top-right, bottom-right, bottom-left; colours as
// vertex words 0xAABBGGRR.
void GR_Texture_Draw_Rect_UV(GLTexture* texture, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                             const float corners[8], float uLeft, float vTop, float uRight,
                             float vBottom);
