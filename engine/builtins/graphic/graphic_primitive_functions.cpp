// 2D primitives: each built-in reads its arguments and calls one shape of
// the renderer (engine/graphics/primitives.h), which writes the vertices into
// the batch. Plain forms draw in the draw colour and alpha; the _colour forms
// take their colours from the arguments with the draw alpha on top.
//
// Coordinates, sizes and alphas are single precision, colours and kinds
// 32-bit integers, flags true above 0.5 - except the outline flags of
// draw_triangle and draw_roundrect_ext, which are true above 0 (so 0.3
// outlines a triangle and fills a coloured one). Shapes with a coordinate that
// is not finite reach the batch as nothing (the renderer drops them).
#include <cmath>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/path.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/primitives.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/support/colour.h"

namespace {

constexpr float kRoundRadius = 10.0f;

float F(RValue* args, int n) {
    return GetArgFloat(args, n);
}

uint32_t C(RValue* args, int n) {
    return static_cast<uint32_t>(GetArgInt32(args, n));
}

bool Flag(RValue* args, int n) {
    return GetArgBool(args, n);
}

// Outline flags read as reals: true above 0.
bool RealFlag(RValue* args, int n) {
    return GetArgReal(args, n) > 0.0;
}

// The _ext rounded rectangles are registered with fewer arguments than they
// read; an argument the call did not pass reads as 0 (and the outline flag
// as false) instead of reading past the arguments given.
float FloatOr0(int argc, RValue* args, int n) {
    return n < argc ? GetArgFloat(args, n) : 0.0f;
}

// [shapes] ----------------------------------------------------------------------

GRAPHIC_BUILTIN(F_DrawPoint) {
    GR_Draw_Point(F(args, 0), F(args, 1));
}

GRAPHIC_BUILTIN(F_DrawLine) {
    GR_Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

GRAPHIC_BUILTIN(F_DrawLineWidth) {
    GR_Draw_Line_Width(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

GRAPHIC_BUILTIN(F_DrawRectangle) {
    GR_Draw_Rectangle(Flag(args, 4), F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

GRAPHIC_BUILTIN(F_DrawRoundrect) {
    GR_Draw_RoundRect(Flag(args, 4), F(args, 0), F(args, 1), F(args, 2), F(args, 3), kRoundRadius,
                      kRoundRadius);
}

GRAPHIC_BUILTIN(F_DrawRoundrectExt) {
    const bool outline = argc > 6 && RealFlag(args, 6);
    GR_Draw_RoundRect(outline, F(args, 0), F(args, 1), F(args, 2), F(args, 3),
                      FloatOr0(argc, args, 4), FloatOr0(argc, args, 5));
}

GRAPHIC_BUILTIN(F_DrawTriangle) {
    GR_Draw_Triangle(RealFlag(args, 6), F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                     F(args, 5));
}

GRAPHIC_BUILTIN(F_DrawCircle) {
    GR_Draw_Circle(Flag(args, 3), F(args, 0), F(args, 1), F(args, 2));
}

GRAPHIC_BUILTIN(F_DrawEllipse) {
    GR_Draw_Ellipse(Flag(args, 4), F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

GRAPHIC_BUILTIN(F_DrawArrow) {
    GR_Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

GRAPHIC_BUILTIN(F_DrawButton) {
    GR_Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Flag(args, 4));
}

// The middle colour is the even mix of the minimum and maximum colours.
GRAPHIC_BUILTIN(F_DrawHealthbar) {
    const uint32_t minColour = C(args, 6), maxColour = C(args, 7);
    const uint32_t middle = MergeColour(minColour, maxColour, 0.5f);
    GR_Draw_Healthbar(C(args, 5), minColour, middle, maxColour, GetArgInt32(args, 8), Flag(args, 9),
                      F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), Flag(args, 10));
}

GRAPHIC_BUILTIN(F_DrawPath) {
    const CPath* path = Path_Data(GetArgInt32(args, 0));
    if (!path) {
        RaiseError("Trying to drawn non-existing path.", false);
        return;
    }
    const float x = F(args, 1), y = F(args, 2);
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // An absolute path is drawn where it lies; otherwise its start is moved
    // onto (x, y).
    const bool absolute = Flag(args, 3);
    path->Draw(absolute, absolute ? 0.0f : x, absolute ? 0.0f : y, GR_Draw_Get_Colour());
}

GRAPHIC_BUILTIN(F_DrawPointColour) {
    GR_Draw_Point_Colour(C(args, 2), F(args, 0), F(args, 1));
}

GRAPHIC_BUILTIN(F_DrawLineColour) {
    GR_Draw_Line_Colour(C(args, 4), C(args, 5), F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

GRAPHIC_BUILTIN(F_DrawLineWidthColour) {
    GR_Draw_Line_Width_Colour(C(args, 5), C(args, 6), F(args, 0), F(args, 1), F(args, 2),
                              F(args, 3), F(args, 4));
}

GRAPHIC_BUILTIN(F_DrawRectangleColour) {
    GR_Draw_Rectangle_Colour(C(args, 4), C(args, 5), C(args, 6), C(args, 7), Flag(args, 8),
                             F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

GRAPHIC_BUILTIN(F_DrawRoundrectColour) {
    GR_Draw_RoundRect_Colour(C(args, 4), C(args, 5), Flag(args, 6), F(args, 0), F(args, 1),
                             F(args, 2), F(args, 3), kRoundRadius, kRoundRadius);
}

GRAPHIC_BUILTIN(F_DrawRoundrectColourExt) {
    const uint32_t centre = argc > 6 ? C(args, 6) : 0, edge = argc > 7 ? C(args, 7) : 0;
    const bool outline = argc > 8 && Flag(args, 8);
    GR_Draw_RoundRect_Colour(centre, edge, outline, F(args, 0), F(args, 1), F(args, 2), F(args, 3),
                             FloatOr0(argc, args, 4), FloatOr0(argc, args, 5));
}

GRAPHIC_BUILTIN(F_DrawTriangleColour) {
    GR_Draw_Triangle_Colour(C(args, 6), C(args, 7), C(args, 8), Flag(args, 9), F(args, 0),
                            F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}

GRAPHIC_BUILTIN(F_DrawCircleColour) {
    GR_Draw_Circle_Colour(C(args, 3), C(args, 4), Flag(args, 5), F(args, 0), F(args, 1),
                          F(args, 2));
}

GRAPHIC_BUILTIN(F_DrawEllipseColour) {
    GR_Draw_Ellipse_Colour(C(args, 4), C(args, 5), Flag(args, 6), F(args, 0), F(args, 1),
                           F(args, 2), F(args, 3));
}

GRAPHIC_BUILTIN(F_DrawSetCirclePrecision) {
    GR_Set_Circle_Precision(GetArgInt32(args, 0));
}

// [user primitives] --------------------------------------------------------------

GRAPHIC_BUILTIN(F_DrawPrimitiveBegin) {
    GR_Draw_Primitive_Begin(GetArgInt32(args, 0), -1);
}

// A value that names no live texture begins the primitive untextured.
GRAPHIC_BUILTIN(F_DrawPrimitiveBeginTexture) {
    if (!GR_Draw_Primitive_Begin(GetArgInt32(args, 0), GetArgPtrOrInt(args, 1)))
        RaiseError("Illegal texture supplied.", true);
}

GRAPHIC_BUILTIN(F_DrawPrimitiveEnd) {
    GR_Draw_Primitive_End();
}

GRAPHIC_BUILTIN(F_DrawVertex) {
    GR_Draw_Vertex(F(args, 0), F(args, 1));
}

GRAPHIC_BUILTIN(F_DrawVertexColour) {
    GR_Draw_Vertex_Colour(C(args, 2), F(args, 0), F(args, 1), F(args, 3));
}

GRAPHIC_BUILTIN(F_DrawVertexTexture) {
    GR_Draw_Vertex_Texture(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

GRAPHIC_BUILTIN(F_DrawVertexTextureColour) {
    GR_Draw_Vertex_Texture_Colour(C(args, 4), F(args, 0), F(args, 1), F(args, 2), F(args, 3),
                                  F(args, 5));
}

constexpr GraphicEntry kPrimitiveEntries[] = {
    {"draw_point", F_DrawPoint, 2},
    {"draw_line", F_DrawLine, 4},
    {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_rectangle", F_DrawRectangle, 5},
    {"draw_roundrect", F_DrawRoundrect, 5},
    {"draw_roundrect_ext", F_DrawRoundrectExt, 5},
    {"draw_triangle", F_DrawTriangle, 7},
    {"draw_circle", F_DrawCircle, 4},
    {"draw_ellipse", F_DrawEllipse, 5},
    {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5},
    {"draw_healthbar", F_DrawHealthbar, 11},
    {"draw_path", F_DrawPath, 4},
    {"draw_point_color", F_DrawPointColour, 3},
    {"draw_point_colour", F_DrawPointColour, 3},
    {"draw_line_color", F_DrawLineColour, 6},
    {"draw_line_colour", F_DrawLineColour, 6},
    {"draw_line_width_color", F_DrawLineWidthColour, 7},
    {"draw_line_width_colour", F_DrawLineWidthColour, 7},
    {"draw_rectangle_color", F_DrawRectangleColour, 9},
    {"draw_rectangle_colour", F_DrawRectangleColour, 9},
    {"draw_roundrect_color", F_DrawRoundrectColour, 7},
    {"draw_roundrect_colour", F_DrawRoundrectColour, 7},
    {"draw_roundrect_color_ext", F_DrawRoundrectColourExt, 7},
    {"draw_roundrect_colour_ext", F_DrawRoundrectColourExt, 7},
    {"draw_triangle_color", F_DrawTriangleColour, 10},
    {"draw_triangle_colour", F_DrawTriangleColour, 10},
    {"draw_circle_color", F_DrawCircleColour, 6},
    {"draw_circle_colour", F_DrawCircleColour, 6},
    {"draw_ellipse_color", F_DrawEllipseColour, 7},
    {"draw_ellipse_colour", F_DrawEllipseColour, 7},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
    {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_color", F_DrawVertexColour, 4},
    {"draw_vertex_colour", F_DrawVertexColour, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6},
};

}  // namespace

void RegisterGraphicPrimitiveFunctions() {
    RegisterGraphicEntries(kPrimitiveEntries);
}
