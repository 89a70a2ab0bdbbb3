/*
 * Times the stages of a frame with nested markers and draws the results, frame rates and debug
 * text over the picture. DebugTiming_Begin and DebugTiming_End fill the markers held in
 * DebugOverlay, and DebugOverlay_Draw closes the frame, works out the rates and draws the enabled
 * panels between Begin2D and End2D. The text functions that draw all end in
 * DebugOverlay_DrawGlyphs, which writes textured quads into the batch. The colour functions at the
 * end are plain arithmetic and share no state with the rest.
 */
#include "engine/graphics/debug_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/graphics/batch.h"
#include "engine/graphics/builtin_font_glyphs.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/timing.h"

CDebugOverlay DebugOverlay;

void DebugOverlay_Reset() {
    DebugOverlay = CDebugOverlay();
}

namespace {

// Begin2D saves these states by position and End2D restores them by the same position, so a change
// to the list must also change both loops and the saved array.
constexpr int32_t kSavedStateIds[4] = {kRsZTestEnable, kRsCullMode, kRsLighting, kRsFogEnable};
constexpr uint32_t kWhite = 0xFFFFFFFFu, kShadow = 0xFF000000u;

GLTexture* OverlayTexture() {
    CDebugOverlay& o = DebugOverlay;
    // Made on first use and again when the texture table no longer holds it, so callers should ask
    // here each time instead of keeping the pointer.
    if (o.texture < 0 || !GR_Texture_Exists(o.texture))
        o.texture = GR_Texture_Create_From_Alpha8(kBuiltinFontImageWidth, kBuiltinFontImageHeight,
                                                  kBuiltinFontAlpha);
    return GR_Texture_Get(o.texture);
}

const BuiltinGlyphRect* Glyph(unsigned char c) {
    // Characters outside the font give null, which the callers skip without advancing.
    if (c < kBuiltinFontFirst || c > kBuiltinFontLast) return nullptr;
    return &kBuiltinGlyphs[c - kBuiltinFontFirst];
}

void DrawTimingBars() {
    const CDebugOverlay& o = DebugOverlay;
    const float w = static_cast<float>(GraphicsDevice.windowWidth);
    // Maps a time in microseconds to a window x, with barScale covering the full width: at
    // 66666.664 and a 1280 window, a marker 16667 after the frame start lands near x 320.
    auto at = [&](int64_t t) { return static_cast<float>(t - o.frameStart) / o.barScale * w; };
    if (o.count > 0) {
        auto* v = static_cast<Vertex24*>(GR_Batch_Alloc(kPrimTriangleList, nullptr, 24, 6 * o.count));
        if (v) {
            for (int32_t i = 0; i < o.count; ++i) {
                const TimingMarker& m = o.markers[i];
                // A marker that was never ended still has its end equal to its start and gives a
                // bar of no width; max keeps a bar from running backwards.
                const float x0 = at(m.start), x1 = at(std::max(m.end, m.start));
                const float xs[6] = {x0, x1, x1, x1, x0, x0}, ys[6] = {10, 10, 20, 20, 20, 10};
                for (int k = 0; k < 6; ++k) v[6 * i + k] = {xs[k], ys[k], 0.5f, m.colour, 0, 0};
            }
        }
    }
    // Ticks every 1/60 s.
    auto* t = static_cast<Vertex16*>(GR_Batch_Alloc(kPrimLineList, nullptr, 16, 10));
    if (!t) return;
    // A quarter of the width is 1/60 s only while barScale stands for four such frames. The
    // division is whole, so a 1366 window has ticks every 341 and the last at 1364.
    const int32_t q = GraphicsDevice.windowWidth / 4;
    for (int32_t i = 0; i < 5; ++i) {
        const float x = static_cast<float>(q * i);
        t[2 * i] = {x, 8, 0.4f, kWhite};
        t[2 * i + 1] = {x, 20, 0.4f, kWhite};
    }
}

float DrawFormatted(uint32_t colour, float x, float y, const char* format, va_list args) {
    if (!format) return 0.0f;
    char text[1024];
    // Longer text is cut to 1023 characters plus the terminator. The call uses up args, so a
    // caller drawing the same text again must start a new list.
    std::vsnprintf(text, sizeof text, format, args);
    return DebugOverlay_DrawGlyphs(colour, text, static_cast<int32_t>(std::strlen(text)), x, y, 1,
                                   1);
}

}  // namespace

void DebugOverlay_Init() {
    CDebugOverlay& o = DebugOverlay;
    // Four frames of 1/60 s in microseconds, which the ticks of the timing bars rely on.
    o.barScale = 66666.664f;
    o.top = 0;
    o.refused = 0;
    o.frameOpen = false;
    o.lineHeight = kBuiltinGlyphs[0].height + 2;
}

void DebugTiming_FrameStart() {
    CDebugOverlay& o = DebugOverlay;
    o.top = 0;
    o.refused = 0;
    // Must be set before DebugTiming_Begin below, which would otherwise call back into this
    // function without end.
    o.frameOpen = true;
    o.frameStart = Timing_Time();
    o.count = 0;
    // With count just reset, this becomes marker 0, the one DebugOverlay_Draw reads as the whole
    // frame.
    DebugTiming_Begin(0xFF000080u, "Total");
}

void DebugTiming_Begin(uint32_t colour, const char* name) {
    CDebugOverlay& o = DebugOverlay;
    if (!o.frameOpen) DebugTiming_FrameStart();
    if (o.count >= CDebugOverlay::kMaxMarkers) {
        // Counts the refused calls so that their matching ends are swallowed. Since count never
        // falls within a frame, all later begins are refused too, and the innermost open one is
        // always a refused one while this is above zero.
        ++o.refused;
        return;
    }
    TimingMarker& m = o.markers[o.count];
    m.start = Timing_Time();
    m.end = m.start;
    m.colour = colour;
    m.name = name;
    // The stack holds marker indices, so nested markers close in reverse order while their records
    // stay in order of starting.
    o.stack[o.top++] = o.count++;
}

void DebugTiming_End() {
    CDebugOverlay& o = DebugOverlay;
    if (o.refused > 0) {
        --o.refused;
        return;
    }
    // An end without a begin is ignored.
    if (o.top == 0) return;
    o.markers[o.stack[--o.top]].end = Timing_Time();
}

void DebugOverlay_Draw() {
    CDebugOverlay& o = DebugOverlay;
    if (!o.frameOpen) DebugTiming_FrameStart();
    // Leftover refusals are dropped first, or the next call would only count one down instead of
    // closing a marker. That call closes just the top one, so every begin needs its end before
    // this point for it to be the total.
    o.refused = 0;
    DebugTiming_End();
    o.top = 0;
    const int64_t total = o.markers[0].end - o.markers[0].start;
    o.lastPresentMicros = GraphicsDevice.presentMicros;
    const int64_t withPresent = total + o.lastPresentMicros;
    // This rate includes the time spent presenting and fpsReal leaves it out: a total of 10000
    // with 6667 for presenting gives about 60 here and 100 there. A time of zero gives a rate of 0
    // instead of a division.
    o.frameRate = withPresent > 0 ? 1000000.0f / static_cast<float>(withPresent) : 0.0f;
    o.fpsReal = total > 0 ? 1000000.0f / static_cast<float>(total) : 0.0f;
    DisplayState.fpsReal = o.fpsReal;
    DebugOverlay_HandleInput();
    constexpr uint8_t kDrawn = kOverlayFps | kOverlayHeader | kOverlayAudio | kOverlaySyncGroups;
    if (GraphicsDevice.initialised && (o.flags & kDrawn)) {
        DebugOverlay_Begin2D();
        if (o.flags & kOverlayFps) {
            DrawTimingBars();
            DebugOverlay_DrawText(kShadow, kWhite, 0, 0, "%dfps\t\t(%d)(%d)",
                                  static_cast<int32_t>(o.frameRate),
                                  static_cast<int32_t>(GLTextures.binds),
                                  static_cast<int32_t>(Batch.batchesFlushed));
        }
        if (o.flags & kOverlayHeader) DebugOverlay_DrawHeader();
        if ((o.flags & kOverlayAudio) && DebugOverlayHooks.drawAudio) DebugOverlayHooks.drawAudio();
        if ((o.flags & kOverlaySyncGroups) && DebugOverlayHooks.drawSyncGroups)
            DebugOverlayHooks.drawSyncGroups();
        DebugOverlay_End2D();
    }
    // Makes the next begin start a new frame with fresh markers.
    o.frameOpen = false;
}

void DebugOverlay_Begin2D() {
    CDebugOverlay& o = DebugOverlay;
    // The states and matrices are saved before anything is changed. Each call needs a matching
    // DebugOverlay_End2D, as there is only one set of saved values in DebugOverlay.
    RenderStateManager.PushStates();
    for (int i = 0; i < 4; ++i) o.savedStates[i] = RenderStateManager.GetRenderState(kSavedStateIds[i]);
    GR_D3D_Get_Matrix(kMatrixView, o.savedView);
    GR_D3D_Get_Matrix(kMatrixProjection, o.savedProjection);
    const float w = static_cast<float>(GraphicsDevice.windowWidth);
    const float h = static_cast<float>(GraphicsDevice.windowHeight);
    float projection[16], view[16], world[16];
    Matrix_Ortho(projection, w, -h, 1.0f, 32000.0f);
    Matrix_Identity(view);
    // Shifts window pixels so that 0, 0 is a corner instead of the centre: in a 1280 window, x 0
    // goes to about -640 and x 1280 to about 640. The z of 16000 brings the small depths of
    // overlay vertices inside the 1 to 32000 range.
    view[12] = -w / 2 - 1 / w;
    view[13] = -h / 2 + 1 / h;
    view[14] = 16000.0f;
    Matrix_Identity(world);
    GR_D3D_Set_Matrices(world, view, projection);
    for (int32_t id : kSavedStateIds) RenderStateManager.SetRenderState(id, 0);
    RenderStateManager.SetRenderState(kRsBlendEnable, 1);
}

void DebugOverlay_End2D() {
    CDebugOverlay& o = DebugOverlay;
    // Flushed first, so that waiting overlay vertices are drawn with the overlay's states and
    // matrices and not with the restored ones.
    GR_Batch_Flush();
    for (int i = 0; i < 4; ++i) RenderStateManager.SetRenderState(kSavedStateIds[i], o.savedStates[i]);
    RenderStateManager.SetRenderState(kRsBlendEnable, 1);
    GR_D3D_Set_Matrices(nullptr, o.savedView, o.savedProjection);
    RenderStateManager.PopStates();
}

float DebugOverlay_TabStop(float pen) {
    // Rounds a whole pen up to a multiple of 64: 10 gives 64 and 65 gives 128. A pen already on a
    // stop stays, so a second tab in a row adds nothing.
    return std::floor((pen + 63.0f) / 64.0f) * 64.0f;
}

float DebugOverlay_DrawGlyphs(uint32_t colour, const char* text, int32_t maxCharacters, float x,
                              float y, float scaleX, float scaleY) {
    if (!text || maxCharacters <= 0) return 0.0f;
    const float start = std::trunc(x);
    const float top = std::trunc(y);
    float pen = start;
    const int32_t n = static_cast<int32_t>(std::min<size_t>(std::strlen(text), maxCharacters));
    // Without a device there is no texture and no vertices, but the loop still moves the pen, so
    // the returned width holds.
    GLTexture* texture = GraphicsDevice.initialised ? OverlayTexture() : nullptr;
    // Reserves six vertices for each character as an upper limit; tabs, spaces and unknown
    // characters use none.
    auto* v = texture ? static_cast<Vertex24*>(GR_Batch_Alloc(kPrimTriangleList, texture, 24, 6 * n))
                      : nullptr;
    int32_t used = 0;
    for (int32_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            // Stops are counted from the window's left edge, not from the start of the text.
            pen = DebugOverlay_TabStop(pen);
            continue;
        }
        const BuiltinGlyphRect* g = Glyph(c);
        if (!g) continue;
        const float gw = static_cast<float>(g->width) * scaleX;
        if (c != ' ' && v) {
            const float x1 = pen + gw, y1 = top + static_cast<float>(g->height) * scaleY;
            // The divisors are the size of the font image in pixels, so a glyph at x 64 starts at
            // u 0.25.
            const float u0 = g->x / 256.0f, v0 = g->y / 128.0f;
            const float u1 = (g->x + g->width) / 256.0f, v1 = (g->y + g->height) / 128.0f;
            Vertex24* q = v + 6 * used++;
            q[0] = {pen, top, 0.7f, colour, u0, v0};
            q[1] = {x1, top, 0.7f, colour, u1, v0};
            q[2] = {x1, y1, 0.7f, colour, u1, v1};
            q[3] = {x1, y1, 0.7f, colour, u1, v1};
            q[4] = {pen, y1, 0.7f, colour, u0, v1};
            q[5] = {pen, top, 0.7f, colour, u0, v0};
        }
        pen += gw;
    }
    // Quads are packed by used, not by i, so the unused vertices all lie at the end and can be
    // handed back.
    if (v && used < n) GR_Batch_Unreserve(6 * (n - used));
    return pen - start;
}

float DebugOverlay_DrawText(uint32_t shadow, uint32_t colour, float x, float y, const char* format,
                            ...) {
    if (!format) return 0.0f;
    static constexpr float kOffsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // Four shadow copies, one pixel off diagonally, form an outline; the text itself comes last to
    // lie on top. Each pass starts its own argument list because formatting uses it up.
    for (const auto& d : kOffsets) {
        va_list args;
        va_start(args, format);
        DrawFormatted(shadow, x + d[0], y + d[1], format, args);
        va_end(args);
    }
    va_list args;
    va_start(args, format);
    const float advance = DrawFormatted(colour, x, y, format, args);
    va_end(args);
    return advance + 2;
}

void DebugOverlay_DrawTextCentred(uint32_t colour, float y, int32_t width, const char* format,
                                  ...) {
    if (!format) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    // The added 1 rounds an odd remainder up: width 100 with text 41 wide starts at 30. Text wider
    // than the space starts at a negative x.
    const float x = static_cast<float>((width + 1 - DebugOverlay_TextWidth(text, n)) / 2);
    DebugOverlay_DrawGlyphs(colour, text, n, x, y, 1, 1);
}

void DebugOverlay_DrawTextPlain(uint32_t colour, float x, float y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    DrawFormatted(colour, x, y, format, args);
    va_end(args);
}

// Adds unscaled glyph widths and knows no tab stops, so it agrees with DebugOverlay_DrawGlyphs
// only at scale 1 and without tabs.
int32_t DebugOverlay_TextWidth(const char* text, int32_t n) {
    int32_t width = 0;
    for (int32_t i = 0; text && i < n && text[i]; ++i)
        if (const BuiltinGlyphRect* g = Glyph(static_cast<unsigned char>(text[i])))
            width += g->width;
    return width;
}

void DebugOverlay_DrawRect(uint32_t colour, float x, float y, float w, float h) {
    auto* v = static_cast<Vertex24*>(GR_Batch_Alloc(kPrimTriangleStrip, nullptr, 24, 4));
    if (!v) return;
    // In strip order, left bottom, left top, right bottom, right top, so the two triangles share
    // the diagonal. Begin2D turns the z test off, so depth 0 does not decide what lies on top.
    v[0] = {x, y + h, 0, colour, 0, 0};
    v[1] = {x, y, 0, colour, 0, 0};
    v[2] = {x + w, y + h, 0, colour, 0, 0};
    v[3] = {x + w, y, 0, colour, 0, 0};
}

uint8_t Colour_AlphaToByte(float alpha) {
    // Written so that a NaN also falls to 0. The conversion cuts off the fraction: 0.5 gives 127.
    const float a = alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f;
    return static_cast<uint8_t>(a * 255.0f);
}

uint32_t Colour_Pack(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // The first three arguments go in from the third byte down and the fourth goes on top: 0x11,
    // 0x22, 0x33, 0x44 give 0x44112233.
    return (c & 0xFF) | (b & 0xFF) << 8 | (a & 0xFF) << 16 | (d & 0xFF) << 24;
}

uint32_t Colour_WithAlpha(uint32_t colour, uint8_t alpha) {
    return (colour & 0xFFFFFFu) | static_cast<uint32_t>(alpha) << 24;
}

uint32_t Colour_Merge(uint32_t c1, uint32_t c2, float t) {
    uint32_t out = 0;
    // Stops after three bytes, so the top byte of the result is 0 whatever the inputs hold; use
    // Colour_WithAlpha to set it.
    for (int shift = 0; shift < 24; shift += 8) {
        const float a = static_cast<float>((c1 >> shift) & 0xFF);
        const float b = static_cast<float>((c2 >> shift) & 0xFF);
        // A t of 0 gives c1 and 1 gives c2; 100 and 200 at 0.25 give 125. t is not clamped, so
        // callers keep it within 0 to 1.
        out |= (static_cast<uint32_t>(std::lrint(b * t + a * (1 - t))) & 0xFF) << shift;
    }
    return out;
}
