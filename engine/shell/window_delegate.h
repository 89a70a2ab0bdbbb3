// The window's behaviour: the game's window options applied, full screen,
// fitting the window to the room, the resize limits, the cursor, the window
// title (the game name) and the copyright. It acts on the engine's video back
// end (engine/runtime/platform_services.h); without one it only keeps its record.
//
// The game's option flags (the data file header's info flags) used here:
//   bit 0 start in full screen     bit 1 wait for the vertical blank
//   bit 3 interpolate textures     bit 5 show the cursor
//   bit 6 resizable window         bit 7 full-screen switching allowed
//   bit 8 auto-hide (the maximise button stays on a resizable window)
//   bit 16 the splash is the runner's built-in image
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kOptionFullScreen = 1u << 0;
constexpr uint32_t kOptionWaitVBlank = 1u << 1;
constexpr uint32_t kOptionInterpolate = 1u << 3;
constexpr uint32_t kOptionShowCursor = 1u << 5;
constexpr uint32_t kOptionResizable = 1u << 6;
constexpr uint32_t kOptionFullScreenSwitch = 1u << 7;
constexpr uint32_t kOptionAutoHide = 1u << 8;
constexpr uint32_t kOptionBuiltInSplash = 1u << 16;

// The name the window carries before the game names itself.
constexpr const char kBundleDisplayName[] = "Valmorth Tessrift";
// A caption or copyright text keeps at most this many bytes.
constexpr size_t kCaptionBytes = 519;

struct CWindowDelegate {
    uint32_t optionFlags = 0;
    bool cursorHidden = false;
    bool fullScreenActive = false;
    bool optionsApplied = false;
    bool autoHide = false;
    bool focusLost = false;
    bool windowResizable = true;  // follow the window's resizes
    // Set when a window size arrives in full screen; applied when it ends.
    bool needsResize = false;
    bool waitForVBlank = false;
    std::string gameName;
    std::string copyright;
    // The size the window is fitted to, and the last size the game asked for.
    int32_t wantedWidth = 0, wantedHeight = 0;
    int32_t storedWidth = 0, storedHeight = 0;
    // The game's window limits (0: none) and its window cursor (-1: none).
    int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    int32_t windowCursor = 0;
};
extern CWindowDelegate WindowDelegate;

// Back to the record of a fresh process.
void WindowDelegate_Reset();

// The game's options, once its window exists.
void SetWindowOptions();
// Full screen on or off; the safe form only when the game allows switching.
void ToggleFullScreen();
void SafeToggleFullScreen();
// The window fitted to the wanted size within the primary screen's usable
// area, keeping the aspect ratio; then the cursor rule and the render size.
void SetContentSize();
void UpdateRoomSize();
// The content size fitted into the usable area (pure): first to its width,
// then to its height less minHeight.
void FitContentSize(int32_t wantedWidth, int32_t wantedHeight, int32_t usableWidth,
                    int32_t usableHeight, int32_t minHeight, float* width, float* height);
// The size a window being resized by the user gets: clamped to the game's
// limits plus the decoration (dw, dh) before the options are applied or on a
// resizable game; otherwise the current size stays.
void WindowWillResize(float proposedWidth, float proposedHeight, float currentWidth,
                      float currentHeight, float dw, float dh, float* width, float* height);

void HideMouseCursor();
void ShowMouseCursor();
// Hidden when hidden already or the game's cursor is none, else shown.
void ApplyCursorRule();
void MouseEntered();
void MouseExited();
// The game name (null: the bundle's name) titles the window.
void PropagateGameName(const char* name);
void PropagateCopyright(const char* text);
// The user resized the window.
void MainWindowResized(int32_t width, int32_t height);
