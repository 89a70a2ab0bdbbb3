// Instance motion: the setters that keep the polar and Cartesian velocity
// descriptions consistent, friction, gravity and path following. All
// arithmetic is single precision, as the motion phase and the motion built-ins
// expect the same results bit for bit.
#include <cmath>

#include "engine/data/path.h"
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

void CInstance::AddMotion(float direction, float speed) {
    const float a = direction * kDegreesToRadians;
    i_hspeed += std::cos(a) * speed;
    i_vspeed -= std::sin(a) * speed;
    ComputeDirectionAndSpeed();
}

void CInstance::ApplyFrictionAndGravity() {
    if (i_friction != 0.0f) {
        const float s = i_speed;
        const float n = s > 0.0f ? s - i_friction : s + i_friction;
        // Friction only slows: a speed that would cross zero stops.
        if ((s > 0.0f && n < 0.0f) || (s < 0.0f && n > 0.0f)) {
            i_speed = i_hspeed = i_vspeed = 0.0f;
            MarkBoxDirty();
        } else if (s != 0.0f && n != s) {
            i_speed = n;
            CartesianFromPolar();
        }
    }
    if (i_gravity != 0.0f) {
        const float a = i_gravitydir * kDegreesToRadians;
        i_hspeed += std::cos(a) * i_gravity;
        i_vspeed -= std::sin(a) * i_gravity;
        ComputeDirectionAndSpeed();
    }
}

namespace {

// A path an instance can follow: it exists and has a length.
const CPath* FollowablePath(int32_t index) {
    const CPath* path = index >= 0 ? Path_Data(index) : nullptr;
    return path && path->GetLength() > 0.0f ? path : nullptr;
}

}  // namespace

void CInstance::StartPath(int32_t path, float speed, bool relative, int32_t endAction, float scale,
                          float orientation) {
    i_pathindex = path;
    if (path < 0) return;
    const CPath* p = FollowablePath(path);
    if (!p) {
        i_pathindex = -1;
        return;
    }
    i_pathspeed = speed;
    i_pathposition = i_pathpositionprevious = speed < 0.0f ? 1.0f : 0.0f;
    i_pathscale = scale;
    if (scale < 0.0f) {
        i_pathindex = -1;
        return;
    }
    i_pathorientation = orientation;
    i_pathend = endAction;
    if (relative) {
        i_pathxstart = i_x;
        i_pathystart = i_y;
    } else {
        const PathPoint start = p->GetPosition(i_pathposition);
        SetPosition(start.x, start.y);
        const PathPoint origin = p->GetPosition(0.0f);
        i_pathxstart = origin.x;
        i_pathystart = origin.y;
    }
}

bool CInstance::AdvancePath() {
    const CPath* p = FollowablePath(i_pathindex);
    if (!p) return false;
    const PathPoint here = p->GetPosition(i_pathposition);
    float position =
        i_pathposition + (here.speed / (i_pathscale * 100.0f)) * i_pathspeed / p->GetLength();
    i_pathposition = position;

    const float a = i_pathorientation * kDegreesToRadians;
    const float c = std::cos(a), s = std::sin(a);
    bool ended = false;
    if (position >= 1.0f || position <= 0.0f) {
        ended = i_pathspeed != 0.0f;
        switch (i_pathend) {
            case 1:  // restart at the other end
                position = position >= 0.0f ? position - 1.0f : position + 1.0f;
                break;
            case 2: {  // continue: the origin moves by the path's start-to-end offset
                const PathPoint p0 = p->GetPosition(0.0f);
                const PathPoint p1 = p->GetPosition(1.0f);
                const float dx = p1.x - p0.x, dy = p1.y - p0.y;
                const float ox = (c * dx + s * dy) * i_pathscale;
                const float oy = (c * dy - s * dx) * i_pathscale;
                if (position >= 0.0f) {
                    i_pathxstart += ox;
                    i_pathystart += oy;
                    position -= 1.0f;
                } else {
                    i_pathxstart -= ox;
                    i_pathystart -= oy;
                    position += 1.0f;
                }
                break;
            }
            case 3:  // reverse
                if (position >= 0.0f) {
                    position = 2.0f - position;
                    i_pathspeed = -std::fabs(i_pathspeed);
                } else {
                    position = -position;
                    i_pathspeed = std::fabs(i_pathspeed);
                }
                break;
            case 0:
                if (i_pathspeed < 0.0f) {
                    i_pathindex = -1;
                    position = 0.0f;
                } else if (i_pathspeed > 0.0f) {
                    i_pathindex = -1;
                    position = 1.0f;
                }
                break;
            default:
                i_pathindex = -1;
                position = 1.0f;
                break;
        }
        i_pathposition = position;
    }

    const PathPoint origin = p->GetPosition(0.0f);
    const PathPoint at = p->GetPosition(i_pathposition);
    const float px = at.x - origin.x, py = at.y - origin.y;
    const float x = (c * px + s * py) * i_pathscale + i_pathxstart;
    const float y = (c * py - s * px) * i_pathscale + i_pathystart;
    // The velocity shows the direction of travel, then rests: the path moves
    // the instance, not its speed.
    if (i_hspeed != x - i_x) {
        i_hspeed = x - i_x;
        ComputeDirectionAndSpeed();
    }
    if (i_vspeed != y - i_y) {
        i_vspeed = y - i_y;
        ComputeDirectionAndSpeed();
    }
    if (i_speed != 0.0f) {
        i_speed = i_hspeed = i_vspeed = 0.0f;
        MarkBoxDirty();
    }
    SetPosition(x, y);
    return ended;
}
