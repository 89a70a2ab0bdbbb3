// The touch-gesture recogniser: it follows the pointer devices 0-9 of the
// input state (a device touches while its button 1 is down), classifies each
// touch as a tap, double tap or drag (with flick), pairs touches into pinches
// and rotations, and raises the gesture events with their details in a ds
// map that event_data names. Only the layer format recognises gestures.
//
// Distances are inches (window pixels over the display's dots per inch, per
// axis); times are microseconds of Timing_Time.
#pragma once

#include <cstdint>

// The thresholds the gesture_* built-ins set and read.
struct CGestureSettings {
    int64_t dragTime = 160000;
    float dragDistance = 0.1f;
    float flickSpeed = 2.0f;
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;
    float pinchAngleAway = 45.0f;
    int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;
    bool tapCount = false;
};

// What the recogniser asks of the window and display layers above it. Unset
// entries fall back to 96 dots per inch, the room equal to the window, no
// views and the GUI equal to the window.
struct CGestureHooks {
    double (*dpiX)() = nullptr;
    double (*dpiY)() = nullptr;
    void (*windowToRoom)(float x, float y, float* roomX, float* roomY) = nullptr;
    // The topmost view containing the window point, or -1.
    int32_t (*viewAt)(int32_t x, int32_t y) = nullptr;
    void (*windowToView)(int32_t view, float x, float y, float* roomX, float* roomY) = nullptr;
    void (*windowToGui)(float x, float y, float* guiX, float* guiY) = nullptr;
};
extern CGestureHooks GestureHooks;

// The recogniser's step at the start of the mouse phase.
void Gesture_Update();
// Shutdown: every gesture, queued event and touch tracker freed; the
// settings back to their defaults.
void Gesture_FreeAll();
CGestureSettings& Gesture_Settings();
