// The camera's field of view per aspect (see camera_lens.h).
#include "game/camera/camera_lens.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kHalfReferenceFov = 0.523598775598299;  // 30 degrees
constexpr double kReferenceAspect = 0.526315789473684;   // 10/19
constexpr double kAspectDamping = 3;
constexpr double kNightRange = 500, kWideNightExtra = 50, kWideAspect = 1.8;

}  // namespace

CameraLens CameraLens_ForAspect(double aspect) {
    return CameraLens_ForAspect(aspect, CameraLensTrig{[](double x) { return std::tan(x); },
                                                       [](double x) { return std::atan(x); }});
}

CameraLens CameraLens_ForAspect(double aspect, const CameraLensTrig& trig) {
    CameraLens lens;
    // A zero-sized view (a minimised window) gives no aspect: the last
    // projection is kept rather than NaN reaching the renderer.
    if (!std::isfinite(aspect) || aspect <= 0) return lens;
    lens.valid = true;
    lens.aspect = aspect;
    lens.horizontalFov =
        2 *
        trig.arctan(trig.tan(kHalfReferenceFov) *
                    ((aspect - kReferenceAspect) / kAspectDamping + kReferenceAspect)) /
        kPi * 180;
    lens.verticalFov =
        2 * trig.arctan(trig.tan(lens.horizontalFov / 180 * kPi / 2) * (1 / aspect)) / kPi * 180;
    return lens;
}

double CameraLens_NightLightRange(double aspect) {
    return kNightRange + (aspect > kWideAspect ? kWideNightExtra : 0);
}
