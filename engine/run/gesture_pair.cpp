// The two-finger gestures: pinch and rotate recognition over the touch
// trackers' histories, and their updates.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/run/gesture_objects.h"
#include "engine/support/ds_map.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
// In inches: a finger that moved less than this since its start counts as resting in
// PinchRecognised.
constexpr float kMinMove = 0.001f;
// How parallel two moving fingers may be for a pinch (not settable).
const float kParallelLimit = std::cos(45.0f * kDegToRad);

const CGestureSettings& S() { return Gestures.settings; }

// The angle of the vector from A to B (y down): 0 with B straight below A,
// pi/2 with B to its right; false when the points coincide.
bool PairAngle(float ax, float ay, float bx, float by, float* angle) {
    const float dx = bx - ax, dy = by - ay;
    const float len = std::hypot(dx, dy);
    if (len == 0.0f) return false;
    // Rounding can push the ratio just past 1 or -1, where acos gives NaN, hence the clamp.
    float a = std::acos(std::clamp(dy / len, -1.0f, 1.0f));
    // acos covers only 0 to pi and cannot tell left from right, so a B on the left is mirrored
    // into the other half. With B straight to the left, dx = -1 and dy = 0 give pi/2, which
    // becomes 3*pi/2.
    if (dx < 0.0f) a = 2.0f * kPi - a;
    *angle = a;
    return true;
}

// Brings the difference of two PairAngle results into (-pi, pi], the shorter way round. One
// correction is enough because both angles lie between 0 and 2*pi. Going from 350 to 10 degrees
// gives -340, which becomes a turn of 20.
float Wrap(float d) {
    if (d > kPi) d -= 2.0f * kPi;
    if (d <= -kPi) d += 2.0f * kPi;
    return d;
}

bool SampleAngle(const TouchSample& a, const TouchSample& b, float* angle) {
    return PairAngle(a.ix, a.iy, b.ix, b.iy, angle);
}

// Skip a pair that a gesture of the kind already covers, or that any
// two-finger gesture covers by one finger only.
bool PairTaken(int32_t kind, int32_t a, int32_t b) {
    // A pinch and a rotation may share the same two fingers, but a finger may not belong to two
    // different pairs: with a gesture on touches 1 and 2, the pair 1 and 3 is refused for either
    // kind. The gesture's state is not looked at, so a finished one blocks for as long as it stays
    // in the list.
    for (const auto& g : Gestures.gestures) {
        if (g->GetFingerCount() != 2) continue;
        const bool ua = g->UsesTouchId(a), ub = g->UsesTouchId(b);
        if (ua != ub) return true;
        if (ua && ub && g->kind == kind) return true;
    }
    return false;
}

// Compares each finger's path from its start to its newest sample with the line between the
// fingers. One finger must have gone far enough, two moving fingers must move against each other,
// and a moving finger must run nearly along the line, towards the other or away from it.
bool PinchRecognised(const TouchTracker& A, const TouchTracker& B) {
    auto moved = [](const TouchTracker& t, float* mx, float* my) {
        *mx = *my = 0.0f;
        if (t.Empty()) return;
        *mx = t.Newest().ix - t.start.ix;
        *my = t.Newest().iy - t.start.iy;
    };
    float ax, ay, bx, by;
    moved(A, &ax, &ay);
    moved(B, &bx, &by);
    const float la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    // One finger going far enough will do, so a pinch against a resting finger counts.
    if (!(la > S().pinchDistance || lb > S().pinchDistance)) return false;
    float ux = 0.0f, uy = 0.0f;
    // Unit vector from A to B. It stays zero when a position is missing or the fingers coincide,
    // and both projections below then come out as 0.
    if (!A.Empty() && !B.Empty()) {
        ux = B.Newest().ix - A.Newest().ix;
        uy = B.Newest().iy - A.Newest().iy;
        const float lu = std::hypot(ux, uy);
        if (lu > 0.0f) {
            ux /= lu;
            uy /= lu;
        } else {
            ux = uy = 0.0f;
        }
    }
    // The cosine between the finger's path and the direction to the other finger: 1 is straight
    // towards it, -1 straight away. The line points from A to B, so the sign is turned round for
    // B. A finger that has not moved gets 0 instead of a division by zero.
    const float pA = la > 0.0f ? (ux * ax + uy * ay) / la : 0.0f;
    const float pB = lb > 0.0f ? -(ux * bx + uy * by) / lb : 0.0f;
    const float cT = std::cos(S().pinchAngleTowards * kDegToRad);
    const float cA = std::cos(S().pinchAngleAway * kDegToRad);
    // The two angles are tolerances around the line. With 45 degrees for towards, cT is about
    // 0.707, so a path 30 degrees off the line (0.866) fits and one 60 degrees off (0.5) does not.
    auto fits = [&](float p) { return p > cT || p < -cA; };
    if (la >= kMinMove && lb >= kMinMove) {
        // The cosine between the two paths must be below about -0.707, so they have to point more
        // than 135 degrees apart. Two fingers sliding the same way give about 1 and are no pinch.
        if ((ax * bx + ay * by) / (la * lb) >= -kParallelLimit) return false;
        return fits(pA) || fits(pB);
    }
    // With one finger resting, only the path of the moving one is judged.
    return lb < kMinMove ? fits(pA) : fits(pB);
}

// Walks both sample rings back from the newest and adds up the turns of the line between the
// fingers. It succeeds when the walk reaches back rotateTime or more and the sum is larger than
// rotateAngle. The walk runs backwards in time, so the sum has the opposite sign of the real turn;
// only its size is used.
bool RotationRecognised(const TouchTracker& A, const TouchTracker& B, int64_t now) {
    if (A.Empty() || B.Empty()) return false;
    const int64_t limit = now - S().rotateTime;
    int32_t ia = (A.head + kTouchSamples - 1) % kTouchSamples;
    int32_t ib = (B.head + kTouchSamples - 1) % kTouchSamples;
    bool haveRef = false;
    float previous = 0.0f, sum = 0.0f;
    int64_t reached = 0;
    for (;;) {
        const TouchSample& a = A.samples[ia];
        const TouchSample& b = B.samples[ib];
        reached = std::min(a.time, b.time);
        float angle;
        // Fingers on the same spot have no angle. That step is left out and the next angle is
        // compared with the last known one.
        if (SampleAngle(a, b, &angle)) {
            if (haveRef) {
                const float d = Wrap(angle - previous);
                // Ends the walk where the sum would change sign, so an earlier turn the other way
                // is not counted: a sum of 0.2 with a step of -0.3 stops at 0.2.
                if (sum != 0.0f && (sum + d) * sum < 0.0f) break;
                sum += d;
            }
            previous = angle;
            haveRef = true;
        }
        if (a.time < limit && b.time < limit) break;
        // The newer of the two steps back; the walk ends when it runs out.
        int32_t& step = a.time >= b.time ? ia : ib;
        const TouchTracker& owner = a.time >= b.time ? A : B;
        // The tail is the oldest sample held, and stepping past it would read a slot outside the
        // history.
        if (step == owner.tail) break;
        step = (step + kTouchSamples - 1) % kTouchSamples;
    }
    // With now at 1000000 and a rotateTime of 200000 the limit is 800000. A walk that got back
    // only to 850000 fails, however far the fingers turned.
    return reached <= limit && std::fabs(sum) > S().rotateAngle * kDegToRad;
}

// The fingers' newest positions; false when either finger is gone or lifted.
bool Fingers(const CTwoFingerGesture& g, const TouchTracker** a, const TouchTracker** b) {
    *a = Gesture_FindTracker(g.touch1);
    *b = Gesture_FindTracker(g.touch2);
    return *a && *b && !(*a)->finished && !(*b)->finished && !(*a)->Empty() && !(*b)->Empty();
}

// Compares the last two samples in whole pixels. A single sample counts as no movement.
bool FingerMoved(const TouchTracker& t) {
    const TouchSample* p = t.Previous();
    return p && (p->x != t.Newest().x || p->y != t.Newest().y);
}

// In raw pixels, unlike Distance, which is in inches. Converting before the sum keeps the half: 3
// and 4 give 3.5.
void Midpoint(const TouchTracker& a, const TouchTracker& b, float* x, float* y) {
    *x = (static_cast<float>(a.Newest().x) + static_cast<float>(b.Newest().x)) * 0.5f;
    *y = (static_cast<float>(a.Newest().y) + static_cast<float>(b.Newest().y)) * 0.5f;
}

float Distance(const TouchTracker& a, const TouchTracker& b) {
    return std::hypot(b.Newest().ix - a.Newest().ix, b.Newest().iy - a.Newest().iy);
}

void CollectAll(CGesture& g, std::initializer_list<int32_t> subtypes, float x, float y) {
    // The first call empties the gesture's array and the later ones add to it.
    bool append = false;
    for (int32_t sub : subtypes) {
        Gesture_CollectInstances(g, sub, x, y, append);
        append = true;
    }
}

}  // namespace

// Only touch ids are stored, so the device comes from the trackers. A tracker that is gone matches
// no device.
bool CTwoFingerGesture::UsesDevice(int32_t device) const {
    const TouchTracker* a = Gesture_FindTracker(touch1);
    const TouchTracker* b = Gesture_FindTracker(touch2);
    return (a && a->device == device) || (b && b->device == device);
}

int32_t CTwoFingerGesture::FillEventMap(const char* centre, const char* relKey, double rel,
                                        const char* absKey, double abs) const {
    const TouchTracker* t[2] = {Gesture_FindTracker(touch1), Gesture_FindTracker(touch2)};
    std::vector<std::string> keys;
    std::vector<DsMapPair> pairs;
    auto add = [&](std::string key, double v) {
        keys.push_back(std::move(key));
        // The key pointer stays null for now: keys may still move its strings as it grows, which
        // would leave earlier pointers dangling.
        pairs.push_back({nullptr, v, nullptr});
    };
    add("gesture", id);
    for (int k = 0; k < 2; ++k) add("touch" + std::to_string(k + 1), t[k] ? t[k]->device : -1);
    for (int k = 0; k < 2; ++k) {
        const std::string n = std::to_string(k + 1);
        // A finger whose tracker is gone or empty is reported at window position 0, 0, and its
        // device above as -1 when the tracker is gone.
        const float x = t[k] && !t[k]->Empty() ? static_cast<float>(t[k]->Newest().x) : 0.0f;
        const float y = t[k] && !t[k]->Empty() ? static_cast<float>(t[k]->Newest().y) : 0.0f;
        float rx, ry, gx, gy;
        Gesture_WindowToRoom(x, y, &rx, &ry);
        Gesture_WindowToGui(x, y, &gx, &gy);
        add("posX" + n, rx);
        add("posY" + n, ry);
        add("rawposX" + n, x);
        add("rawposY" + n, y);
        add("guiposX" + n, gx);
        add("guiposY" + n, gy);
    }
    float rx, ry, gx, gy;
    Gesture_WindowToRoom(cx, cy, &rx, &ry);
    Gesture_WindowToGui(cx, cy, &gx, &gy);
    // The stem "midpoint" gives midpointX, rawmidpointX and guimidpointX, and the same three for
    // Y.
    const std::string c = centre;
    add(c + "X", rx);
    add(c + "Y", ry);
    add("raw" + c + "X", cx);
    add("raw" + c + "Y", cy);
    add("gui" + c + "X", gx);
    add("gui" + c + "Y", gy);
    add(relKey, rel);
    add(absKey, abs);
    // No more strings are added from here on, so the pointers hold until the map has been made.
    for (size_t k = 0; k < pairs.size(); ++k) pairs[k].key = keys[k].c_str();
    return CreateDsMapFromPairs(pairs.data(), static_cast<int32_t>(pairs.size()));
}

void CGesturePinch::Update(int64_t) {
    const TouchTracker *a, *b;
    const bool both = Fingers(*this, &a, &b);
    if (state == GS_NEW) {
        // A finger lifted before the first update ends the gesture with neither a start nor an end
        // event.
        if (!both) {
            state = GS_FINISHED;
            return;
        }
        Midpoint(*a, *b, &cx, &cy);
        // Must come before the start event is queued, because a queued event carries its own copy
        // of the instance array.
        CollectAll(*this, {EV_GESTURE_PINCH_IN, EV_GESTURE_PINCH_OUT, EV_GESTURE_PINCH_START,
                           EV_GESTURE_PINCH_END}, cx, cy);
        startDistance = lastDistance = Distance(*a, *b);
        view = Gesture_ViewAt(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
        Gesture_Queue(*this, EV_GESTURE_PINCH_START,
                      FillEventMap("midpoint", "relativescale", 1, "absolutescale", 1));
        state = GS_RUNNING;
        return;
    }
    if (!both) {
        Gesture_Queue(*this, EV_GESTURE_PINCH_END,
                      FillEventMap("midpoint", "relativescale", 1, "absolutescale", 1));
        state = GS_FINISHED;
        return;
    }
    if (!FingerMoved(*a) && !FingerMoved(*b)) return;
    if (lastDistance <= 0.0f) return;
    const float d = Distance(*a, *b);
    // Absolute compares with the start, relative with the last update: a start of 2 inches, then
    // 3, now 4 gives 2.0 and about 1.33.
    const float absolute = startDistance > 0.0f ? d / startDistance : 1.0f;
    const float relative = d / lastDistance;
    lastDistance = d;
    // Fingers that moved but kept their distance send no event.
    if (relative == 1.0f) return;
    // The relative scale picks the event, so fingers spreading again after closing send pinch out
    // even while the absolute scale is below 1.
    Gesture_Queue(*this, relative > 1.0f ? EV_GESTURE_PINCH_OUT : EV_GESTURE_PINCH_IN,
                  FillEventMap("midpoint", "relativescale", relative, "absolutescale", absolute));
}

void CGestureRotate::Update(int64_t) {
    const TouchTracker *a, *b;
    const bool both = Fingers(*this, &a, &b);
    if (state == GS_NEW) {
        if (!both) {
            state = GS_FINISHED;
            return;
        }
        Midpoint(*a, *b, &cx, &cy);
        CollectAll(*this, {EV_GESTURE_ROTATING, EV_GESTURE_ROTATE_START, EV_GESTURE_ROTATE_END},
                   cx, cy);
        float angle;
        if (SampleAngle(a->Newest(), b->Newest(), &angle)) startAngle = lastAngle = angle;
        view = Gesture_ViewAt(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
        Gesture_Queue(*this, EV_GESTURE_ROTATE_START,
                      FillEventMap("pivot", "relativeangle", 0, "absoluteangle", 0));
        state = GS_RUNNING;
        return;
    }
    if (!both) {
        Gesture_Queue(*this, EV_GESTURE_ROTATE_END,
                      FillEventMap("pivot", "relativeangle", 0, "absoluteangle",
                                   totalAngle * kRadToDeg));
        state = GS_FINISHED;
        return;
    }
    float angle;
    if (!SampleAngle(a->Newest(), b->Newest(), &angle) || angle == lastAngle) return;
    // Without the wrap, crossing straight down would count as nearly a full turn back.
    const float delta = Wrap(angle - lastAngle);
    // The small turns are summed, so the total can pass 360 degrees: two full turns end at 720.
    // Positive is counterclockwise on the screen, as y points down.
    totalAngle += delta;
    lastAngle = angle;
    Gesture_Queue(*this, EV_GESTURE_ROTATING,
                  FillEventMap("pivot", "relativeangle", delta * kRadToDeg, "absoluteangle",
                               totalAngle * kRadToDeg));
}

void Gesture_RecogniseTwoFinger(int64_t now) {
    auto& list = Gestures.trackers;
    for (int32_t kind : {GESTURE_PINCH, GESTURE_ROTATE}) {
        // j starts after i, so each pair of trackers is tried once for each kind.
        for (size_t i = 0; i < list.size(); ++i) {
            for (size_t j = i + 1; j < list.size(); ++j) {
                const TouchTracker& A = *list[i];
                const TouchTracker& B = *list[j];
                if (A.finished || B.finished || PairTaken(kind, A.touchId, B.touchId)) continue;
                const bool found = kind == GESTURE_PINCH ? PinchRecognised(A, B)
                                                         : RotationRecognised(A, B, now);
                if (!found) continue;
                // The cast gives both branches one common pointer type. The list owns the object
                // through a unique_ptr, so g stays valid when the list grows.
                CTwoFingerGesture* g =
                    kind == GESTURE_PINCH
                        ? static_cast<CTwoFingerGesture*>(Gesture_Append<CGesturePinch>(now, kind))
                        : Gesture_Append<CGestureRotate>(now, kind);
                // Set before the next pair is tried, because PairTaken finds a gesture's fingers
                // by these ids.
                g->touch1 = A.touchId;
                g->touch2 = B.touchId;
            }
        }
    }
}
