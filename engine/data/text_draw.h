// Text drawn with the current font: the font and alignment chosen by
// draw_set_font, draw_set_halign and draw_set_valign, texts split into lines
// (at line breaks, or by word wrap when a width is given), measured and
// drawn. Without a chosen font, or when it no longer exists, the built-in
// font is used.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CFontVT;

// A drawn line as it lands on its target, for tests that check layouts: the
// line's box (its advance width by the font's height, scaled and turned as
// drawn, passed through the world, view and projection matrices) in target
// pixels from the top-left, the viewport it is clipped to, and the surface
// drawn into (-1: the window). Lines of one draw call share its number.
struct TextDrawBox {
    std::string text;
    int64_t call = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    // The line's pieces between gaps of two or more blanks (gaps a layout
    // leaves for pictures), each left, top, right, bottom as above.
    std::vector<std::array<float, 4>> pieces;
    int32_t viewport[4] = {};
    int32_t surface = -1;
};
using TextDrawObserver = void (*)(const TextDrawBox& box);
// A rectangle of the current drawing space as the observer's boxes land on
// the target (left, top, right, bottom), for comparing pictures with texts.
void GR_Text_Target_Rect(float x0, float y0, float x1, float y1, float out[4]);

struct CTextState {
    int32_t font = -1;   // a font resource, -1 the built-in font
    int32_t halign = 0;  // 0 left, 1 centre, 2 right
    int32_t valign = 0;  // 0 top, 1 middle, 2 bottom
    CFontVT* builtinFont = nullptr;
    CFontVT* inUse = nullptr;
    // Told of every drawn line while set; drawing never depends on it.
    TextDrawObserver observer = nullptr;
    int64_t drawCalls = 0;
};
extern CTextState TextState;

void GR_Text_Set_Font(int32_t font);
void GR_Text_Set_HAlign(int32_t value);
void GR_Text_Set_VAlign(int32_t value);
void GR_Text_Create_Default_Font();
CFontVT* GR_Text_Select_Font();

// The lines of a UTF-8 text (legacy rooms read "#" as a line break). A
// negative width does not wrap: carriage returns and line feeds break lines;
// otherwise words wrap at the width and only carriage returns break.
std::vector<std::u16string> GR_Text_Split_Lines(const char* text, int32_t width);
int32_t GR_Text_String_Width(const char* text, int32_t separation, int32_t width);
// A negative separation is the font's height.
int32_t GR_Text_String_Height(const char* text, int32_t separation, int32_t width);
void GR_Text_Draw(const char* text, int32_t separation, int32_t width, float x, float y);
// Colours 0xBBGGRR: top-left, top-right, bottom-right, bottom-left of each
// line; the given alpha instead of the draw alpha.
void GR_Text_Draw_Colour(const char* text, int32_t separation, int32_t width, uint32_t c1,
                         uint32_t c2, uint32_t c3, float x, float y, float alpha, uint32_t c4);
// Lines scaled and turned by angle degrees about (x, y).
void GR_Text_Draw_Transformed(const char* text, int32_t separation, int32_t width, float x, float y,
                              float xscale, float yscale, float angle);
void GR_Text_Draw_Transformed_Colour(const char* text, int32_t separation, int32_t width,
                                     uint32_t c1, uint32_t c2, uint32_t c3, float x, float y,
                                     float xscale, float yscale, float angle, float alpha,
                                     uint32_t c4);

// Game end: the built-in font chosen, alignments 0, opaque black drawing.
void GR_Text_Reset();
// Shutdown: the built-in font deleted, then a reset.
void GR_Text_Free();
