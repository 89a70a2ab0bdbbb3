// Untextured shapes, the user primitive and the clear: every shape is written
// into the batcher with the device's white texture, so shapes and textured
// quads share batches and the fragment colour is the vertex colour. Most
// vertices sit 0.01 right of and below their point (filled boxes instead
// take their right and bottom edges one pixel further: the edges are
// inclusive). Colours are 0xBBGGRR; shapes take the draw alpha.
//
// Section index: circle table; points and lines; triangles and rectangles;
// ellipses and rounded rectangles; arrow, button and health bar; clear; the
// user primitive.
#pragma once

#include <cstdint>

struct CCircleTable {
    int32_t steps = 24;
    float cosines[65] = {};
    float sines[65] = {};
};
extern CCircleTable CircleTable;

// Start-up: the 24-step table.
void GR_Init_Circle_Table();
// 4 to 64 steps, rounded down to a multiple of 4.
void GR_Set_Circle_Precision(int32_t steps);

void GR_Draw_Point(float x, float y);
void GR_Draw_Point_Colour(uint32_t colour, float x, float y);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_Line_Colour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2);
void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width);
void GR_Draw_Line_Width_Colour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2,
                               float width);
void GR_Draw_Triangle(bool outline, float x1, float y1, float x2, float y2, float x3, float y3);
void GR_Draw_Triangle_Colour(uint32_t c1, uint32_t c2, uint32_t c3, bool outline, float x1,
                             float y1, float x2, float y2, float x3, float y3);
void GR_Draw_Rectangle(bool outline, float x1, float y1, float x2, float y2);
// Corners top-left, top-right, bottom-right, bottom-left.
void GR_Draw_Rectangle_Colour(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, bool outline,
                              float x1, float y1, float x2, float y2);
void GR_Draw_Ellipse_Shape(uint32_t centre, uint32_t edge, bool outline, float x1, float y1,
                           float x2, float y2);
void GR_Draw_Circle(bool outline, float x, float y, float r);
void GR_Draw_Circle_Colour(uint32_t c1, uint32_t c2, bool outline, float x, float y, float r);
void GR_Draw_Ellipse(bool outline, float x1, float y1, float x2, float y2);
void GR_Draw_Ellipse_Colour(uint32_t c1, uint32_t c2, bool outline, float x1, float y1, float x2,
                            float y2);
void GR_Draw_RoundRect(bool outline, float x1, float y1, float x2, float y2, float rx, float ry);
void GR_Draw_RoundRect_Colour(uint32_t c1, uint32_t c2, bool outline, float x1, float y1, float x2,
                              float y2, float rx, float ry);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
// The bar's colour at amount 0..100: min to mid below 50, mid to max above.
uint32_t GR_Healthbar_Colour(uint32_t minColour, uint32_t midColour, uint32_t maxColour,
                             float amount);
void GR_Draw_Healthbar(uint32_t back, uint32_t minColour, uint32_t midColour, uint32_t maxColour,
                       int32_t direction, bool showBack, float x1, float y1, float x2, float y2,
                       float amount, bool showBorder);
// Colour 0xAABBGGRR.
void GR_Draw_Clear(uint32_t colour);
void GR_Draw_Clear_Alpha(uint32_t colour, float alpha);

struct ZKTPageEntry;

// The one user primitive. Its texture is a texture handle or -1 (none); a
// primitive begun on a page entry also keeps the entry and its page
// texture's allocated size, so that u and v of 0..1 span the entry's region.
struct CUserPrimitive {
    static constexpr int32_t kMaxVertices = 1001;
    int32_t kind = 0;
    int32_t texture = -1;
    const ZKTPageEntry* entry = nullptr;
    float pageWidth = 1.0f, pageHeight = 1.0f;
    int32_t count = 0;
    float vertices[kMaxVertices][6] = {};  // x, y, z, colour bits, u, v
};
extern CUserPrimitive UserPrimitive;

// Empties the store and takes the texture argument (a texture value or
// handle as GetArgPtrOrInt reads it, engine/graphics/texture_values.h). A
// value naming no live texture begins the primitive untextured and gives
// false, for the caller's error: script numbers are never taken for
// addresses.
bool GR_Draw_Primitive_Begin(int32_t kind, int64_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_Vertex_Colour(uint32_t colour, float x, float y, float alpha);
void GR_Draw_Vertex_Texture(float x, float y, float u, float v);
void GR_Draw_Vertex_Texture_Colour(uint32_t colour, float x, float y, float u, float v,
                                   float alpha);
// Draws nothing for a kind outside 1..6, too few vertices for one
// primitive, or a stored vertex that is not finite.
void GR_Draw_Primitive_End();
