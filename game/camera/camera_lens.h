// The camera's lens for a view aspect (width / height of view 0): the
// horizontal field widens with a third of the aspect's excess over 10/19
// around a 60 degree reference, and the vertical field passed to the
// projection follows from it. The night light reaches further on views
// wider than 1.8.
#pragma once

struct CameraLens {
    bool valid = false;  // false for a non-finite or non-positive aspect
    double aspect = 0;
    double horizontalFov = 0;  // degrees
    double verticalFov = 0;    // degrees
};

// The tangent and arctangent the fields are worked out with: the game's own
// camera passes the script built-ins (single precision, results near 0
// snapped to 0); other callers may keep the library's.
struct CameraLensTrig {
    double (*tan)(double);
    double (*arctan)(double);
};

CameraLens CameraLens_ForAspect(double aspect);
CameraLens CameraLens_ForAspect(double aspect, const CameraLensTrig& trig);
double CameraLens_NightLightRange(double aspect);
