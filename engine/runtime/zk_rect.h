// tagZKRECT: an integer rectangle with inclusive edges, as instance boxes,
// sprite boxes and opaque bounds of bitmaps use it: it covers the points
// (x, y) with left <= x < right + 1 and top <= y < bottom + 1.
#pragma once

#include <cstdint>

struct tagZKRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
