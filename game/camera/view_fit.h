// The view fitting's arithmetic for a window size: views 0 (and 1 in
// co-op) with their world width and port, and the application surface's
// size. A window with no area (zero or negative width or height, as when
// minimised) gives views = 0: the last views and surface are kept.
#pragma once

#include <cstdint>

struct ViewFitView {
    double wview = 0, wport = 0, hport = 0, xport = 0;
};

struct ViewFit {
    int32_t views = 0;   // 0: nothing to change
    bool boxed = false;  // letter- or pillar-boxed: the surface is switched on
    ViewFitView view[2];
    double surfaceWidth = 0, surfaceHeight = 0;
};

ViewFit ViewFit_ForWindow(double width, double height, bool coop);
