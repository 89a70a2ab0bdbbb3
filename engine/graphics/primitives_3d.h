// The legacy 3D drawing layer: primitives gathered vertex by vertex and the
// solid shapes (block, cylinder, cone, ellipsoid, wall, floor), all in the
// 36-byte layout (position, normal, colour, texture coordinate), handed to
// the batcher or, while a model is being recorded, to its recording.
//
// A vertex without a colour of its own takes the draw colour word
// (engine/graphics/draw_colour.h, with its alpha) with bit 0
// cleared; one with its own colour has bit 0 set, so a recording can tell
// the two apart when the draw colour changes.
#pragma once

#include <cstdint>

#include "engine/graphics/batch.h"

struct GLTexture;
struct GraphicsRecorder;

constexpr int32_t kPrimitive3DStore = 1000;

struct Primitive3DState {
    int32_t kind = 0;
    int32_t texture = -1;  // a texture handle in use, or -1
    // While mapped, texture coordinates 0..1 span this region (left, top,
    // right, bottom) of the page: the primitive was given a page entry.
    bool mapped = false;
    float region[4] = {0, 0, 1, 1};
    int32_t count = 0;
    int32_t capacity = 0;
    Vertex36 store[kPrimitive3DStore];
    // While set, finished primitives go to this recording.
    GraphicsRecorder* recording = nullptr;
};
extern Primitive3DState Primitive3D;
// No primitive open, nothing recorded into.
void GR_3D_Primitive_Reset();

// texture: a texture handle or texture value (engine/graphics/texture_values.h),
// or -1 for none; anything naming no texture draws untextured.
void GR_3D_Primitive_Begin(int32_t kind, int64_t texture);
void GR_3D_Primitive_End();
void GR_3D_Vertex(float x, float y, float z);
void GR_3D_Vertex_Colour(float x, float y, float z, uint32_t colour, float alpha);
void GR_3D_Vertex_Texture(float x, float y, float z, float u, float v);
void GR_3D_Vertex_Texture_Colour(float x, float y, float z, float u, float v, uint32_t colour,
                                 float alpha);
void GR_3D_Vertex_Normal(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_Vertex_Normal_Colour(float x, float y, float z, float nx, float ny, float nz,
                                uint32_t colour, float alpha);
void GR_3D_Vertex_Normal_Texture(float x, float y, float z, float nx, float ny, float nz, float u,
                                 float v);
void GR_3D_Vertex_Normal_Texture_Colour(float x, float y, float z, float nx, float ny, float nz,
                                        float u, float v, uint32_t colour, float alpha);

void GR_3D_Draw_Block(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2,
                      float hrepeat, float vrepeat);
void GR_3D_Draw_Cylinder(int64_t texture, bool closed, int32_t steps, float x1, float y1, float z1,
                         float x2, float y2, float z2, float hrepeat, float vrepeat);
void GR_3D_Draw_Cone(int64_t texture, bool closed, int32_t steps, float x1, float y1, float z1,
                     float x2, float y2, float z2, float hrepeat, float vrepeat);
void GR_3D_Draw_Ellipsoid(int64_t texture, int32_t steps, float x1, float y1, float z1, float x2,
                          float y2, float z2, float hrepeat, float vrepeat);
void GR_3D_Draw_Wall(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2,
                     float hrepeat, float vrepeat);
void GR_3D_Draw_Floor(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2,
                      float hrepeat, float vrepeat);

// The vertex colour word of a colour (0xBBGGRR) and alpha 0..1, bit 0 set.
uint32_t GR_3D_Own_Colour(uint32_t colour, float alpha);
