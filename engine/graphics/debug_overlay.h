// Frame timing and the debug overlay: named, coloured markers opened and
// closed around the frame's phases feed the timing bars and fps_real; at the
// end of each frame the overlay draws the bars and the frame-rate line when
// shown, with the header, its toggle menu and the audio displays (drawn
// through hooks by the modules that own their state); taps on the window
// show and hide them. Also the overlay's pixel-space text and rectangles (the
// built-in glyph image) and the small colour helpers drawing code shares.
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
    // Steps of the current tap sequence matched so far; both sequences share it.
    int32_t tapProgress = 0;
    // What Begin2D saved.
    uint32_t savedStates[4] = {};
    float savedView[16] = {}, savedProjection[16] = {};
};
extern CDebugOverlay DebugOverlay;
// The overlay off and its markers and timing forgotten (its texture went
// with the texture table).
void DebugOverlay_Reset();

// What the overlay asks of the modules above it; any may be null.
struct CDebugOverlayHooks {
    // True when the left button of mouse device 0 was released this step,
    // with the pointer in overlay pixels.
    bool (*tap)(float* x, float* y) = nullptr;
    // False before the game's header is loaded.
    bool (*gameInfo)(const char** name, int32_t* major, int32_t* minor) = nullptr;
    // The loader's marker: the header line ends in "*".
    bool (*loaderMarked)() = nullptr;
    void (*drawAudio)() = nullptr;
    void (*drawSyncGroups)() = nullptr;
};
extern CDebugOverlayHooks DebugOverlayHooks;

// A tap sequence step: column in byte 0, row in byte 1, tolerance in byte 2
// (cells of a 10 x 10 grid over the window).
constexpr uint32_t TapStep(uint32_t column, uint32_t row, uint32_t tolerance) {
    return column | row << 8 | tolerance << 16;
}
// Shows the header (seven steps) and, with the header shown, the toggle menu
// (eight steps).
extern const uint32_t kHeaderTaps[7];
extern const uint32_t kMenuTaps[8];

void DebugOverlay_Init();
void DebugTiming_FrameStart();
void DebugTiming_Begin(uint32_t colour, const char* name);
void DebugTiming_End();
void DebugOverlay_Draw();
// Once per frame before drawing: the header's "CLOSE", the toggle menu and
// the tap sequences.
void DebugOverlay_HandleInput();
// True when the tap at (x, y) completes the sequence.
bool DebugOverlay_MatchTapSequence(const uint32_t* sequence, int32_t length, float x, float y);
void DebugOverlay_DrawHeader();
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
