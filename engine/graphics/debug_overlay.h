// Frame timing and the debug overlay: named, coloured markers opened and
// closed around the frame's phases feed the timing bars and fps_real; at the
// end of each frame the overlay draws the bars and the frame-rate line when
// shown. Also the overlay's pixel-space text and rectangles (the built-in
// glyph image) and the small colour helpers drawing code shares.
#pragma once

#include <cstdint>

struct TimingMarker {
    int64_t start = 0, end = 0;  // microseconds
    uint32_t colour = 0;         // 0xAABBGGRR
    const char* name = nullptr;  // not copied
};

enum DebugOverlayFlag : uint8_t {
    kOverlayHeader = 1,
    kOverlayFps = 2,
    kOverlayMenu = 8,
    kOverlayAudio = 0x10,
    kOverlaySyncGroups = 0x20,
};

struct CDebugOverlay {
    static constexpr int32_t kMaxMarkers = 1024;
    TimingMarker markers[kMaxMarkers];
    int32_t count = 0;
    int32_t stack[kMaxMarkers] = {};
    int32_t top = 0;
    // Opens refused while the array was full: their closes are refused too,
    // so they never close a marker below them.
    int32_t refused = 0;
    bool frameOpen = false;
    int64_t frameStart = 0;
    int64_t lastPresentMicros = 0;
    float barScale = 66666.664f;  // microseconds across the window (1/15 s)
    float frameRate = 0.0f;
    float fpsReal = 0.0f;
    uint8_t flags = 0;
    int32_t texture = -1;
    int32_t lineHeight = 0;
    // What Begin2D saved.
    uint32_t savedStates[4] = {};
    float savedView[16] = {}, savedProjection[16] = {};
};
extern CDebugOverlay DebugOverlay;

void DebugOverlay_Init();
void DebugTiming_FrameStart();
void DebugTiming_Begin(uint32_t colour, const char* name);
void DebugTiming_End();
void DebugOverlay_Draw();
void DebugOverlay_Begin2D();
void DebugOverlay_End2D();
// The advance in pixels; tabs move to the next multiple of 64.
float DebugOverlay_DrawGlyphs(uint32_t colour, const char* text, int32_t maxCharacters, float x,
                              float y, float scaleX, float scaleY);
float DebugOverlay_DrawText(uint32_t shadow, uint32_t colour, float x, float y, const char* format,
                            ...) __attribute__((format(printf, 5, 6)));
void DebugOverlay_DrawTextCentred(uint32_t colour, float y, int32_t width, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugOverlay_DrawTextPlain(uint32_t colour, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t DebugOverlay_TextWidth(const char* text, int32_t n);
void DebugOverlay_DrawRect(uint32_t colour, float x, float y, float w, float h);
// The pen after a tab at pen.
float DebugOverlay_TabStop(float pen);

uint8_t Colour_AlphaToByte(float alpha);
uint32_t Colour_Pack(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
uint32_t Colour_WithAlpha(uint32_t colour, uint8_t alpha);
uint32_t Colour_Merge(uint32_t c1, uint32_t c2, float t);
