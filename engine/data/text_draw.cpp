/*
 * Splits text into lines, measures them and draws them with the selected font, either upright or
 * along a turned axis. Each draw decodes the string, breaks it into lines, shifts the whole block
 * by the vertical alignment and then each line by the horizontal one. Measuring goes through the
 * same splitting, so it sees the same lines as drawing. Font and alignment stay in TextState
 * between calls, and a built-in font is made when the chosen one does not exist. If an observer is
 * set, each non-empty line is also reported to it with its box in target pixels.
 */
#include "engine/data/text_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/data/font.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/support_various.h"
#include "engine/runtime/utf8.h"

CTextState TextState;

namespace {

constexpr char16_t kLineFeed = 10, kReturn = 13, kSpace = 32;
// Stands for "no wrapping": GR_Text_Split_Lines turns a negative width into this value and then
// takes the path that does not measure.
constexpr int32_t kNoWrap = 10000000;

bool IsBreak(char16_t c) {
    return c == kLineFeed || c == kReturn;
}

// A line feed after a carriage return, or the other way round.
bool IsPair(char16_t previous, char16_t c) {
    return (previous == kReturn && c == kLineFeed) || (previous == kLineFeed && c == kReturn);
}

// The text as 16-bit characters with a terminating 0 (so s[n] reads 0).
std::u16string Decode(const char* text) {
    // The newline conversion works in place, so it gets a private copy and the caller's string
    // stays untouched. Null text is treated as empty.
    std::string copy = text ? text : "";
    const int count = Support_ConvertHashNewlines(copy.data());
    std::u16string s;
    const char* p = copy.c_str();
    for (int k = 0; k < count && *p; ++k) s.push_back(static_cast<char16_t>(UTF8_GetChar(&p)));
    return s;
}

// Breaks at line ends only. "a", two line feeds, "b" gives three lines, the middle one empty; a
// single break at the very end adds no empty line.
void SplitUnwrapped(const std::u16string& s, std::vector<std::u16string>& lines) {
    const size_t n = s.size();
    size_t start = 0;
    while (start < n) {
        size_t e = start;
        for (;;) {
            while (e < n && !IsBreak(s[e])) ++e;
            // The second half of a CR LF (or LF CR) pair ends no line of its own.
            if (e == start && e < n && start > 0 && IsPair(s[start - 1], s[e])) {
                // The skipped character stays at the front of the next line's text, because start
                // does not move with e.
                ++e;
                continue;
            }
            break;
        }
        lines.push_back(s.substr(start, e - start));
        start = e + 1;
    }
}

// Greedy wrapping by character advance; only a carriage return forces a break. With every
// character 10 wide and a width of 50, "the quick fox" becomes "the", "quick" and "fox": the first
// pass stops after "q" and backs up to the space, while "quick" fits exactly.
void SplitWrapped(const std::u16string& s, int32_t width, CFontVT& font,
                  std::vector<std::u16string>& lines) {
    const size_t n = s.size();
    auto at = [&](size_t i) { return i < n ? s[i] : u'\0'; };
    size_t start = 0;
    while (start < n) {
        // Leading spaces are passed over without being measured, but they remain in the line
        // because start stays put.
        size_t i = start;
        while (i < n && s[i] == kSpace) ++i;
        if (i < n && width > 0) {
            int32_t sum = 0;
            while (i < n && s[i] != kReturn) {
                sum += font.GetShift(static_cast<uint16_t>(s[i]));
                ++i;
                if (sum >= width) break;
            }
            // A sum equal to the width still fits; a larger one steps back so that i is the first
            // character that does not. At 10 per character, width 25 stops with i two past the
            // first measured character.
            if (sum > width) --i;
        }
        // This must come before the test for i == start, or an empty line would end the whole
        // split.
        if (at(i) == kReturn) {
            lines.push_back(s.substr(start, i - start));
            start = i + 1;
            continue;
        }
        // Not even the first character fits: the rest of the text is dropped.
        if (i == start) break;
        // The break fell inside a word, so go back to the last space; reaching start means the
        // line holds no earlier one.
        if (i != n && s[i] != kSpace) {
            size_t j = i;
            while (j > start && s[j] != kSpace) --j;
            i = j;
        }
        if (i > start)
            while (i > start && s[i - 1] == kSpace) --i;
        // A word wider than the width stays whole on a line of its own.
        if (i == start)
            while (i < n && s[i] != kSpace) ++i;
        // Reached when the line starts with a space and the word after it does not fit: drop that
        // space and try again from the next character.
        if (i == start) {
            ++start;
            continue;
        }
        lines.push_back(s.substr(start, i - start));
        // Skips the space the line was broken at, so the next line does not begin with it.
        start = i + 1;
    }
}

}  // namespace

// Can be called repeatedly; the font is made once and belongs to TextState until GR_Text_Free.
void GR_Text_Create_Default_Font() {
    if (TextState.builtinFont) return;
    TextState.builtinFont = new CFontVT();
    TextState.builtinFont->InitDebugFont();
}

void GR_Text_Set_Font(int32_t font) {
    // An unknown index is stored as -1, and the built-in font is made ready at once.
    if (!Font_Exists(font)) {
        GR_Text_Create_Default_Font();
        font = -1;
    }
    TextState.font = font;
}

void GR_Text_Set_HAlign(int32_t value) {
    TextState.halign = (value == 1 || value == 2) ? value : 0;
}

void GR_Text_Set_VAlign(int32_t value) {
    TextState.valign = (value == 1 || value == 2) ? value : 0;
}

CFontVT* GR_Text_Select_Font() {
    // The index is checked again at every use, so a font deleted since it was set falls back to
    // the built-in one. The stored index is left alone.
    CFontVT* font = Font_Exists(TextState.font) ? Font_Data(TextState.font) : nullptr;
    if (!font) {
        GR_Text_Create_Default_Font();
        font = TextState.builtinFont;
    }
    TextState.inUse = font;
    return font;
}

std::vector<std::u16string> GR_Text_Split_Lines(const char* text, int32_t width) {
    std::vector<std::u16string> lines;
    const std::u16string s = Decode(text);
    // Empty text gives no lines at all, so its width and height are both 0.
    if (s.empty()) return lines;
    const int32_t w = width < 0 ? kNoWrap : width;
    if (w == kNoWrap)
        SplitUnwrapped(s, lines);
    else
        SplitWrapped(s, w, *GR_Text_Select_Font(), lines);
    return lines;
}

// The result is the widest line in unscaled font pixels. The second parameter, the separation, has
// no effect on a width.
int32_t GR_Text_String_Width(const char* text, int32_t, int32_t width) {
    CFontVT* font = GR_Text_Select_Font();
    int32_t widest = 0;
    for (const std::u16string& line : GR_Text_Split_Lines(text, width))
        widest = std::max(widest, font->TextWidth(line));
    return widest;
}

int32_t GR_Text_String_Height(const char* text, int32_t separation, int32_t width) {
    CFontVT* font = GR_Text_Select_Font();
    const int32_t n = static_cast<int32_t>(GR_Text_Split_Lines(text, width).size());
    if (separation < 0) separation = font->TextHeight();
    // The last line counts with the font height instead of the separation: three lines of a font
    // 16 high, 20 apart, give 16 + 40 = 56.
    return n > 0 ? font->TextHeight() + separation * (n - 1) : 0;
}

namespace {

// Points of the current drawing space as they land on the target: through
// the current matrices into the viewport, in target pixels from the top-left,
// as left, top, right, bottom. A render target is drawn with the projection
// flipped (orientation -1), so its top rows are at normalised y -1.
std::array<float, 4> TargetBounds(const float (&points)[4][2]) {
    // The matrix is stored by columns, so the x row is elements 0, 4, 8 and 12. The points are
    // flat and all take the current depth as z.
    const float* m = MatrixState.slots[kMatrixWorldViewProjection];
    const float z = MatrixState.depth;
    const float top = static_cast<float>(GLRenderState.orientation);
    // Starts inside out, so the first point sets all four sides.
    std::array<float, 4> b = {1e30f, 1e30f, -1e30f, -1e30f};
    for (const auto& p : points) {
        const float cx = m[0] * p[0] + m[4] * p[1] + m[8] * z + m[12];
        const float cy = m[1] * p[0] + m[5] * p[1] + m[9] * z + m[13];
        float cw = m[3] * p[0] + m[7] * p[1] + m[11] * z + m[15];
        // Avoids a division by zero for a point whose w vanishes.
        if (cw == 0) cw = 1;
        const float tx = static_cast<float>(Viewport.x) +
                         (cx / cw + 1) * 0.5f * static_cast<float>(Viewport.width);
        // Normalised y runs upward and target rows run downward, hence the minus. With orientation
        // 1, y = 1 lands on the viewport's first row; with -1, y = -1 does.
        const float ty = static_cast<float>(Viewport.y) +
                         (1 - top * cy / cw) * 0.5f * static_cast<float>(Viewport.height);
        b[0] = std::min(b[0], tx);
        b[1] = std::min(b[1], ty);
        b[2] = std::max(b[2], tx);
        b[3] = std::max(b[3], ty);
    }
    return b;
}

// The observer's box of one line whose top-left corner is at (x, y), its
// advance axis turned by the angle, and of its pieces.
void ObserveLine(CFontVT& font, const std::u16string& line, float x, float y, float xs, float ys,
                 float angle) {
    if (!TextState.observer) return;
    // The font's own scale is multiplied with the caller's, since TextWidth and TextHeight are
    // used here as unscaled lengths.
    const float sx = xs * font.m_xscale;
    const float h = static_cast<float>(font.TextHeight()) * ys * font.m_yscale;
    const float a = angle * 3.14159265358979323846f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    // The box of the stretch from u0 to u1 along the line (unscaled pixels).
    const auto place = [&](float u0, float u1) {
        const float local[4][2] = {{u0 * sx, 0}, {u1 * sx, 0}, {u1 * sx, h}, {u0 * sx, h}};
        float points[4][2];
        // Turns each corner about (x, y) with y pointing down: at 90 degrees a point u along the
        // line lands at y - u, straight up. TargetBounds then takes the upright box around the
        // turned corners.
        for (int k = 0; k < 4; ++k) {
            points[k][0] = x + c * local[k][0] + s * local[k][1];
            points[k][1] = y - s * local[k][0] + c * local[k][1];
        }
        return TargetBounds(points);
    };
    TextDrawBox box;
    for (const char16_t ch : line) {
        // Four bytes are enough, as a 16-bit value takes at most three in UTF-8.
        char utf8[4];
        char* end = utf8;
        UTF8_PutChar(&end, ch);
        box.text.append(utf8, end);
    }
    // The counter was raised before the first line, so all lines of one draw call carry the same
    // number.
    box.call = TextState.drawCalls;
    box.viewport[0] = Viewport.x;
    box.viewport[1] = Viewport.y;
    box.viewport[2] = Viewport.width;
    box.viewport[3] = Viewport.height;
    box.surface = Surfaces.slots[0];
    const std::array<float, 4> whole = place(0, static_cast<float>(font.TextWidth(line)));
    box.left = whole[0];
    box.top = whole[1];
    box.right = whole[2];
    box.bottom = whole[3];
    // Pieces: runs of characters between gaps of two or more blanks.
    const size_t n = line.size();
    // A single blank stays inside a piece: "ab", two blanks, "cd e" gives the pieces "ab" and "cd
    // e".
    size_t i = 0;
    while (i < n) {
        while (i < n && line[i] == kSpace) ++i;
        if (i == n) break;
        size_t e = i;
        while (e < n && !(line[e] == kSpace && e + 1 < n && line[e + 1] == kSpace)) ++e;
        // One blank at the end of the line does not stop the scan above, so it is trimmed here.
        size_t last = e;
        while (last > i && line[last - 1] == kSpace) --last;
        // A piece begins at the width of everything before it, leading blanks included.
        const float u0 = static_cast<float>(font.TextWidth(std::u16string_view(line).substr(0, i)));
        const float u1 =
            static_cast<float>(font.TextWidth(std::u16string_view(line).substr(0, last)));
        box.pieces.push_back(place(u0, u1));
        i = e;
    }
    TextState.observer(box);
}

// Lines placed on whole pixels: the block moved up for middle and bottom
// alignment (integer halves), each line left of x by its alignment. Without
// colours the draw colour and alpha are used.
void DrawPlaced(const char* text, int32_t separation, int32_t width, float x, float y,
                const uint32_t* colours, float alpha) {
    // A position that is not finite draws nothing and does not count as a draw call.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    ++TextState.drawCalls;
    CFontVT* font = GR_Text_Select_Font();
    const std::vector<std::u16string> lines = GR_Text_Split_Lines(text, width);
    if (separation < 0) separation = font->TextHeight();
    const int32_t block = static_cast<int32_t>(lines.size()) * separation;
    if (TextState.valign == 2)
        y -= static_cast<float>(block);
    else if (TextState.valign == 1)
        y -= static_cast<float>(block / 2);
    for (const std::u16string& line : lines) {
        if (!line.empty()) {
            const int32_t w = font->TextWidth(line);
            const int32_t dx = TextState.halign == 1 ? -(w / 2) : TextState.halign == 2 ? -w : 0;
            const float lx = x + static_cast<float>(dx);
            ObserveLine(*font, line, lx, y, 1, 1, 0);
            if (colours)
                font->DrawTransformed(line, lx, y, 1, 1, 0, colours, static_cast<float>(w), alpha);
            else
                font->Draw(line, GR_Draw_Get_Colour() & 0xFFFFFFu, lx, y, GR_Draw_Get_Alpha());
        }
        // Empty lines draw nothing but still take up their row.
        y += static_cast<float>(separation);
    }
}

// Lines stepped along the turned axis; alignment in floating point.
void DrawTurned(const char* text, int32_t separation, int32_t width, float x, float y, float xs,
                float ys, float angle, const uint32_t colours[4], float alpha) {
    // Positions, scales or angles that are not finite draw nothing.
    for (const float v : {x, y, xs, ys, angle})
        if (!std::isfinite(v)) return;
    ++TextState.drawCalls;
    CFontVT* font = GR_Text_Select_Font();
    const std::vector<std::u16string> lines = GR_Text_Split_Lines(text, width);
    const float a = angle * 3.14159265358979323846f / 180.0f;
    const float s = std::sin(a), c = std::cos(a);
    if (separation < 0) separation = font->TextHeight();
    const float sep = static_cast<float>(separation);
    // The step from one line to the next, at right angles to the text. With a separation of 20 and
    // a yscale of 1 it is (0, 20) at angle 0 and (20, 0) at 90 degrees.
    const float mx = sep * ys * s, my = sep * ys * c;
    const float n = static_cast<float>(lines.size());
    float ox = x, oy = y;
    if (TextState.valign == 2) {
        ox -= n * mx;
        oy -= n * my;
    } else if (TextState.valign == 1) {
        ox -= n * 0.5f * mx;
        oy -= n * 0.5f * my;
    }
    for (const std::u16string& line : lines) {
        if (!line.empty()) {
            const float w = static_cast<float>(font->TextWidth(line));
            // This shift runs along the turned text axis, so it is split into dx * c and -dx * s
            // when applied.
            const float dx = TextState.halign == 1   ? w * (-0.5f * xs)
                             : TextState.halign == 2 ? -(w * xs)
                                                     : 0.0f;
            ObserveLine(*font, line, ox + dx * c, oy - dx * s, xs, ys, angle);
            font->DrawTransformed(line, ox + dx * c, oy - dx * s, xs, ys, angle, colours, w, alpha);
        }
        ox += mx;
        oy += my;
    }
}

// Gives all four corners the plain draw colour, without its top byte, so that DrawTurned can serve
// text that has no colours of its own.
void DrawColourCorners(uint32_t out[4]) {
    const uint32_t colour = GR_Draw_Get_Colour() & 0xFFFFFFu;
    for (int i = 0; i < 4; ++i) out[i] = colour;
}

}  // namespace

// Maps the rectangle's corners through the current matrices and viewport; under a rotation the
// result is the upright box that encloses them.
void GR_Text_Target_Rect(float x0, float y0, float x1, float y1, float out[4]) {
    const float points[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const std::array<float, 4> b = TargetBounds(points);
    std::copy(b.begin(), b.end(), out);
}

void GR_Text_Draw(const char* text, int32_t separation, int32_t width, float x, float y) {
    DebugTiming_Begin(0xFFFF00, "Text");
    // Null colours select the draw colour and draw alpha, so the 0 passed as alpha is not used.
    DrawPlaced(text, separation, width, x, y, nullptr, 0.0f);
    DebugTiming_End();
}

void GR_Text_Draw_Colour(const char* text, int32_t separation, int32_t width, uint32_t c1,
                         uint32_t c2, uint32_t c3, float x, float y, float alpha, uint32_t c4) {
    // c4 comes last in the parameter list but belongs with the other three; the alpha argument
    // replaces the draw alpha.
    const uint32_t colours[4] = {c1, c2, c3, c4};
    DrawPlaced(text, separation, width, x, y, colours, alpha);
}

void GR_Text_Draw_Transformed(const char* text, int32_t separation, int32_t width, float x, float y,
                              float xscale, float yscale, float angle) {
    DebugTiming_Begin(0xFFFF00, "Text");
    uint32_t colours[4];
    DrawColourCorners(colours);
    DrawTurned(text, separation, width, x, y, xscale, yscale, angle, colours, GR_Draw_Get_Alpha());
    DebugTiming_End();
}

void GR_Text_Draw_Transformed_Colour(const char* text, int32_t separation, int32_t width,
                                     uint32_t c1, uint32_t c2, uint32_t c3, float x, float y,
                                     float xscale, float yscale, float angle, float alpha,
                                     uint32_t c4) {
    const uint32_t colours[4] = {c1, c2, c3, c4};
    DrawTurned(text, separation, width, x, y, xscale, yscale, angle, colours, alpha);
}

// Index -1 makes the next selection use the built-in font, which is not freed here. The draw
// colour goes back to black along with the text settings.
void GR_Text_Reset() {
    TextState.font = -1;
    TextState.halign = 0;
    TextState.valign = 0;
    DrawColour.colour = 0xFF000000u;
}

void GR_Text_Free() {
    delete TextState.builtinFont;
    TextState.builtinFont = nullptr;
    // inUse may point at the font just deleted, so it is cleared too. Text can still be drawn
    // later, because the next selection makes the built-in font again.
    TextState.inUse = nullptr;
    GR_Text_Reset();
}
