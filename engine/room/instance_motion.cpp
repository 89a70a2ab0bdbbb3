// Instance motion: the setters that keep the polar and Cartesian velocity
// descriptions consistent. All arithmetic is single precision, as the motion
// phase and the motion built-ins expect the same results bit for bit.
#include <cmath>

#include "engine/room/collision_index.h"
#include "engine/runtime/instance.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.2957763671875f;
constexpr double kSnapTolerance = 0.0001;

// A result within the tolerance of an integer becomes that integer (halves
// go to even, which only matters for the tolerance test itself).
float Snap(float v) {
    const double n = std::nearbyint(static_cast<double>(v));
    return std::fabs(static_cast<double>(v) - n) < kSnapTolerance ? static_cast<float>(n) : v;
}

}  // namespace

void CInstance::CartesianFromPolar() {
    const float a = i_direction * kDegreesToRadians;
    i_hspeed = Snap(std::cos(a) * i_speed);
    i_vspeed = Snap(-(std::sin(a) * i_speed));
    MarkBoxDirty();
}

void CInstance::ComputeDirectionAndSpeed() {
    const float h = i_hspeed;
    const float v = i_vspeed;
    float direction;
    if (h == 0.0f) {
        direction = v > 0.0f ? 270.0f : (v == 0.0f ? 0.0f : 90.0f);
    } else {
        const float a = std::atan2(v, h) * kRadiansToDegrees;
        direction = a > 0.0f ? 360.0f - a : -a;
    }
    i_direction = static_cast<float>(std::fmod(static_cast<double>(Snap(direction)), 360.0));
    const float sum = h * h + v * v;
    i_speed = sum == 0.0f ? 0.0f : Snap(std::sqrt(sum));
    MarkBoxDirty();
}

void CInstance::SetDirection(float d) {
    // Stepping by 360 stops changing a float far from 0 (and never ends for an
    // infinity), so such values are reduced first; near 0 the steps are kept,
    // as they give the exact results scripts see. NaN passes through.
    if (!(std::fabs(d) < 720.0f) && !std::isnan(d)) {
        d = static_cast<float>(std::fmod(static_cast<double>(d), 360.0));
    }
    while (d < 0.0f) d += 360.0f;
    while (d > 360.0f) d -= 360.0f;
    i_direction = static_cast<float>(std::fmod(static_cast<double>(d), 360.0));
    CartesianFromPolar();
}

void CInstance::SetSpeed(float s) {
    if (s == i_speed) return;
    i_speed = s;
    CartesianFromPolar();
}

void CInstance::SetHSpeed(float h) {
    if (std::isnan(h) || h == i_hspeed) return;
    i_hspeed = h;
    ComputeDirectionAndSpeed();
}

void CInstance::SetVSpeed(float v) {
    if (std::isnan(v) || v == i_vspeed) return;
    i_vspeed = v;
    ComputeDirectionAndSpeed();
}
