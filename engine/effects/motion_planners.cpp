// Sections: [places and directions] [steps] [paths]
//
// The linear and potential-field planners (interface in motion_planning.h).
// All arithmetic is single precision, as the motion built-ins use: degrees
// turn into radians by the factor 0.017453292, radians into degrees by
// 57.295776.
#include <cmath>
#include <vector>

#include "engine/data/path.h"
#include "engine/effects/motion_planning.h"
#include "engine/runtime/instance.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kPointSpeed = 100.0f;
constexpr int32_t kTargetAll = -3;
// A potential route that has not grown for more steps than this is given up.
constexpr int32_t kStallSteps = 99;

// [places and directions] ----------------------------------------------------------------

bool PlaceClear(CInstance* instance, int32_t target, bool checkAll, float x, float y) {
    const CMotionHooks& hooks = Motion.hooks;
    if (target == kTargetAll) {
        bool (*test)(CInstance*, float, float) = checkAll ? hooks.placeEmpty : hooks.placeFree;
        return !test || test(instance, x, y);
    }
    return !hooks.placeMeeting || !hooks.placeMeeting(instance, target, x, y);
}

void Move(CInstance* instance, float x, float y) {
    if (Motion.hooks.setPosition) Motion.hooks.setPosition(instance, x, y);
}

void Turn(CInstance* instance, float direction) {
    if (Motion.hooks.setDirection) Motion.hooks.setDirection(instance, direction);
}

float DistanceTo(const CInstance* instance, float x, float y) {
    const float dx = x - instance->i_x;
    const float dy = y - instance->i_y;
    return std::sqrt(dx * dx + dy * dy);
}

bool At(const CInstance* instance, float x, float y) {
    return instance->i_x == x && instance->i_y == y;
}

// Wraps into [0, 360); a value far from 0 is reduced in one step, so that
// no value (an infinity neither) makes the wrapping loop long.
float Wrapped(float a) {
    if (!(std::fabs(a) < 720.0f)) a = std::fmod(a, 360.0f);
    while (a < 0.0f) a += 360.0f;
    while (a >= 360.0f) a -= 360.0f;
    return a;
}

// At least 1; an undefined value counts as below it.
float AtLeastOne(float v) {
    return v >= 1.0f ? v : 1.0f;
}

}  // namespace

float Motion_PointDirection(float ax, float ay, float bx, float by) {
    const float dx = bx - ax;
    const float dy = by - ay;
    if (dx == 0.0f) return dy > 0.0f ? 270.0f : (dy < 0.0f ? 90.0f : 0.0f);
    const float a = std::atan2(dy, dx) * kRadiansToDegrees;
    return a > 0.0f ? 360.0f - a : -a;
}

float Motion_AngleDifference(float a, float b) {
    const float d = std::fabs(Wrapped(b) - Wrapped(a));
    return d > 180.0f ? 360.0f - d : d;
}

void Motion_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
    Motion.potential = {AtLeastOne(maxRotation), AtLeastOne(rotationStep), AtLeastOne(ahead),
                        onSpot};
}

// [steps] -------------------------------------------------------------------------------

bool Motion_LinearStep(CInstance* instance, int32_t target, bool checkAll, float xGoal, float yGoal,
                       float step) {
    if (At(instance, xGoal, yGoal)) return true;
    const float x = instance->i_x;
    const float y = instance->i_y;
    const float distance = DistanceTo(instance, xGoal, yGoal);
    const bool reached = !(distance > step);
    const float nx = reached ? xGoal : x + (xGoal - x) * step / distance;
    const float ny = reached ? yGoal : y + (yGoal - y) * step / distance;
    if (!PlaceClear(instance, target, checkAll, nx, ny)) return reached;
    Turn(instance, Motion_PointDirection(x, y, nx, ny));
    Move(instance, nx, ny);
    return reached;
}

namespace {

// Moves step units in direction d when the turn to d is allowed and both the
// place there and the look-ahead place further on are clear.
bool TryDirection(CInstance* instance, int32_t target, bool checkAll, float d, float step) {
    const CPotentialSettings& s = Motion.potential;
    if (Motion_AngleDifference(instance->i_direction, d) > s.maxRotation) return false;
    const float a = d * kDegreesToRadians;
    const float c = std::cos(a);
    const float n = std::sin(a);
    const float x = instance->i_x;
    const float y = instance->i_y;
    const float far = step * s.ahead;
    if (!PlaceClear(instance, target, checkAll, x + c * far, y - n * far)) return false;
    const float nx = x + c * step;
    const float ny = y - n * step;
    if (!PlaceClear(instance, target, checkAll, nx, ny)) return false;
    Turn(instance, d);
    Move(instance, nx, ny);
    return true;
}

}  // namespace

bool Motion_PotentialStep(CInstance* instance, int32_t target, bool checkAll, float xGoal,
                          float yGoal, float step) {
    if (At(instance, xGoal, yGoal)) return true;
    const float x = instance->i_x;
    const float y = instance->i_y;
    if (DistanceTo(instance, xGoal, yGoal) <= step) {
        if (PlaceClear(instance, target, checkAll, xGoal, yGoal)) {
            Turn(instance, Motion_PointDirection(x, y, xGoal, yGoal));
            Move(instance, xGoal, yGoal);
        }
        return true;
    }
    const CPotentialSettings& s = Motion.potential;
    const float goal = Motion_PointDirection(x, y, xGoal, yGoal);
    // Alternately on either side of the goal's direction, widening; the goal's
    // own direction is tried once.
    for (float a = 0.0f; a < 180.0f; a += s.rotationStep) {
        if (TryDirection(instance, target, checkAll, goal - a, step)) return false;
        if (a > 0.0f && TryDirection(instance, target, checkAll, goal + a, step)) return false;
    }
    if (s.onSpot) Turn(instance, instance->i_direction + s.maxRotation);
    return false;
}

// [paths] -------------------------------------------------------------------------------

namespace {

// The places of a plan, with the length of the straight open path through
// them, summed as the path sums it; written into the path once at the end.
class Route {
public:
    void Add(float x, float y) {
        if (!m_points.empty()) {
            const PathPoint& last = m_points.back();
            m_length += std::sqrt((x - last.x) * (x - last.x) + (y - last.y) * (y - last.y));
        }
        m_points.push_back({x, y, kPointSpeed});
    }
    float Length() const { return m_length; }
    int32_t Count() const { return static_cast<int32_t>(m_points.size()); }
    void WriteTo(CPath* path) const {
        path->Clear();
        path->SetKind(0);
        path->SetClosed(false);
        path->AddPoints(m_points.data(), Count());
    }

private:
    std::vector<PathPoint> m_points;
    float m_length = 0.0f;
};

// The instance's place and direction, put back when the plan ends.
class SavedPlace {
public:
    explicit SavedPlace(CInstance* instance)
        : m_instance(instance),
          m_x(instance->i_x),
          m_y(instance->i_y),
          m_direction(instance->i_direction) {}
    ~SavedPlace() {
        Move(m_instance, m_x, m_y);
        Turn(m_instance, m_direction);
    }
    SavedPlace(const SavedPlace&) = delete;
    SavedPlace& operator=(const SavedPlace&) = delete;

private:
    CInstance* m_instance;
    float m_x, m_y, m_direction;
};

}  // namespace

bool Motion_LinearPath(CInstance* instance, CPath* path, int32_t target, bool checkAll, float xGoal,
                       float yGoal, float step) {
    if (!(step > 0.0f) || !path || !instance) return false;
    Route route;
    bool reached = false;
    {
        SavedPlace saved(instance);
        while (route.Count() < MOTION_MAX_PLAN_STEPS) {
            const float x = instance->i_x;
            const float y = instance->i_y;
            route.Add(x, y);
            if (Motion_LinearStep(instance, target, checkAll, xGoal, yGoal, step)) {
                route.Add(xGoal, yGoal);
                reached = true;
                break;
            }
            if (At(instance, x, y)) break;
        }
    }
    route.WriteTo(path);
    return reached;
}

bool Motion_PotentialPath(CInstance* instance, CPath* path, int32_t target, bool checkAll,
                          float xGoal, float yGoal, float step, float factor) {
    if (!(step > 0.0f) || !path || !instance || !(factor >= 1.0f)) return false;
    Route route;
    bool reached = false;
    {
        SavedPlace saved(instance);
        route.Add(instance->i_x, instance->i_y);
        const float limit = factor * DistanceTo(instance, xGoal, yGoal);
        float length = route.Length();
        int32_t stalled = 0;
        while (route.Count() < MOTION_MAX_PLAN_STEPS) {
            if (Motion_PotentialStep(instance, target, checkAll, xGoal, yGoal, step)) {
                route.Add(xGoal, yGoal);
                reached = true;
                break;
            }
            route.Add(instance->i_x, instance->i_y);
            if (route.Length() > limit) break;
            if (route.Length() != length) {
                stalled = 0;
            } else if (stalled > kStallSteps) {
                break;
            } else {
                ++stalled;
            }
            length = route.Length();
        }
    }
    route.WriteTo(path);
    return reached;
}
