// What the graphics layer's window functions ask of the application shell
// above it (the window and cursor glue): each entry is filled when the shell
// is installed; an empty entry does nothing (queries answer 0).
#pragma once

#include <cstdint>
#include <vector>

struct CWindowHooks {
    void (*setWindowOptions)() = nullptr;
    void (*hideMouseCursor)() = nullptr;
    void (*showMouseCursor)() = nullptr;
    // One record of eight doubles per screen (visible part of the rectangle
    // x1, y1 - x2, y2 on that screen, then the screen's own); the count.
    int32_t (*getScreenList)(std::vector<double>* records, double x1, double y1, double x2,
                             double y2) = nullptr;
    void (*setWindowSize)(int32_t width, int32_t height) = nullptr;
    void (*setWindowPosition)(int32_t x, int32_t y) = nullptr;
    void (*centerWindow)() = nullptr;
    int32_t (*getWindowX)() = nullptr;
    int32_t (*getWindowY)() = nullptr;
    void (*setMousePosition)(int32_t x, int32_t y) = nullptr;
    void (*setWindowCaption)(const char* text) = nullptr;
    void (*setCopyright)(const char* text) = nullptr;
    void (*toggleFullScreen)() = nullptr;
    // The game's window limits (0: none) and cursor kind (-1: no cursor).
    void (*setWindowLimits)(int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                            int32_t maxHeight) = nullptr;
    void (*setWindowCursor)(int32_t cursor) = nullptr;
};
extern CWindowHooks WindowHooks;
