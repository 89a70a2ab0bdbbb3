// The single-finger gestures: an unclassified touch becomes a tap, a double
// tap or a drag, and a drag released fast enough ends with a flick.
#include <cmath>

#include "engine/run/gesture_objects.h"
#include "engine/support/ds_map.h"

namespace {

const CGestureSettings& S() { return Gestures.settings; }

// A touch turns into a drag by lasting longer than dragTime, even when held still, or by moving
// far enough. dx and dy are the movement of the latest position update, not the way from the
// start.
bool BeyondDrag(const CSingleFingerGesture& g, int64_t now) {
    return now - g.startTime > S().dragTime ||
           Gesture_InchLength(static_cast<float>(g.dx), static_cast<float>(g.dy)) >
               S().dragDistance;
}

// Hands a touch on to a new gesture. Its previous position equals its current one, so no movement
// is carried over, and its view stays -1 until its own first touching update.
template <typename G>
G* AppendAt(int64_t now, int32_t kind, const CSingleFingerGesture& from, int32_t x, int32_t y,
            int32_t sx, int32_t sy) {
    G* g = Gesture_Append<G>(now, kind);
    g->device = from.device;
    g->x = g->px = x;
    g->y = g->py = y;
    g->sx = sx;
    g->sy = sy;
    return g;
}

void QueueTap(const CSingleFingerGesture& g, int32_t x, int32_t y, int32_t count) {
    // The same point is passed as current and previous, so all the diff values of a tap are 0.
    Gesture_Queue(g, EV_GESTURE_TAP, g.FillEventMap(x, y, x, y, "tapcount", count));
}

}  // namespace

void CSingleFingerGesture::UpdatePosition(int64_t now) {
    // Once the finger is up nothing changes, so x, y and px, py still hold the last movement. Taps
    // report that position and CGestureDrag works out the flick speed from it.
    if (!Gesture_Touching(device)) return;
    px = x;
    py = y;
    x = Gesture_RawX(device);
    y = Gesture_RawY(device);
    dx = x - px;
    dy = y - py;
    // Times are in microseconds, and the test avoids a division by zero. A move of 0.5 inch in
    // 20000 is 0.5 / 0.02 = 25 inches per second.
    if (now > lastUpdate)
        speed = static_cast<float>(
            Gesture_InchLength(static_cast<float>(dx), static_cast<float>(dy)) /
            (static_cast<double>(now - lastUpdate) * 1e-6));
    // Looked up only until a view is found, so a finger that crosses into another view keeps being
    // converted through the first one.
    if (view == -1) view = Gesture_ViewAt(x, y);
}

int32_t CSingleFingerGesture::FillEventMap(int32_t ex, int32_t ey, int32_t epx, int32_t epy,
                                           const char* extraKey, double extra) const {
    auto room = [this](int32_t wx, int32_t wy, float* rx, float* ry) {
        if (view >= 0 && GestureHooks.windowToView)
            GestureHooks.windowToView(view, static_cast<float>(wx), static_cast<float>(wy), rx, ry);
        else
            Gesture_WindowToRoom(static_cast<float>(wx), static_cast<float>(wy), rx, ry);
    };
    float rx, ry, rpx, rpy, rsx, rsy, gx, gy, gpx, gpy, gsx, gsy;
    room(ex, ey, &rx, &ry);
    room(epx, epy, &rpx, &rpy);
    room(sx, sy, &rsx, &rsy);
    Gesture_WindowToGui(static_cast<float>(ex), static_cast<float>(ey), &gx, &gy);
    Gesture_WindowToGui(static_cast<float>(epx), static_cast<float>(epy), &gpx, &gpy);
    Gesture_WindowToGui(static_cast<float>(sx), static_cast<float>(sy), &gsx, &gsy);
    const DsMapPair pairs[] = {
        {"gesture", static_cast<double>(id), nullptr},
        {"touch", static_cast<double>(device), nullptr},
        {"posX", rx, nullptr},
        {"posY", ry, nullptr},
        {"rawposX", static_cast<double>(ex), nullptr},
        {"rawposY", static_cast<double>(ey), nullptr},
        {"guiposX", gx, nullptr},
        {"guiposY", gy, nullptr},
        {"diffX", static_cast<double>(rx - rpx), nullptr},
        {"diffY", static_cast<double>(ry - rpy), nullptr},
        {"rawdiffX", static_cast<double>(ex - epx), nullptr},
        {"rawdiffY", static_cast<double>(ey - epy), nullptr},
        {"guidiffX", static_cast<double>(gx - gpx), nullptr},
        {"guidiffY", static_cast<double>(gy - gpy), nullptr},
        {"rawstartposX", static_cast<double>(sx), nullptr},
        {"rawstartposY", static_cast<double>(sy), nullptr},
        {"guistartposX", gsx, nullptr},
        {"guistartposY", gsy, nullptr},
        {"viewstartposX", rsx, nullptr},
        {"viewstartposY", rsy, nullptr},
        {extraKey ? extraKey : "", extra, nullptr},
    };
    // The optional value has to stay last in the table: without an extra key the count goes from
    // 21 to 20 and leaves it out.
    const int32_t count = static_cast<int32_t>(std::size(pairs)) - (extraKey ? 0 : 1);
    return CreateDsMapFromPairs(pairs, count);
}

void CGestureUnknown::Update(int64_t now) {
    UpdatePosition(now);
    if (Gesture_Touching(device)) {
        if (!BeyondDrag(*this, now)) return;
        // The drag begins at the point where the touch started, not where it was recognised, so
        // its start event reports that point.
        AppendAt<CGestureDrag>(now, GESTURE_DRAG, *this, sx, sy, sx, sy);
    } else {
        // Released before it became a drag. The new gesture's startTime is now, so the double-tap
        // time runs from this release.
        AppendAt<CGestureTap>(now, GESTURE_TAP, *this, x, y, sx, sy);
    }
    state = GS_FINISHED;
}

void CGestureTap::Update(int64_t now) {
    UpdatePosition(now);
    const bool touching = Gesture_Touching(device);
    // Measured from where the earlier touch began, to tell a second tap on the same spot from a
    // touch elsewhere.
    const float fromStart =
        Gesture_InchLength(static_cast<float>(x - sx), static_cast<float>(y - sy));
    const bool near = fromStart < S().doubleTapDistance;
    // Without tap counting the tap is held back until it cannot become a double tap: it is queued
    // when the time runs out or a touch lands too far away. A near touch in time hands over to
    // CGestureDoubleTap, which then settles what is reported.
    if (!S().tapCount) {
        if (now - startTime > S().doubleTapTime) {
            QueueTap(*this, x, y, 1);
        } else if (touching) {
            if (!near)
                QueueTap(*this, x, y, 1);
            else
                AppendAt<CGestureDoubleTap>(now, GESTURE_DOUBLE_TAP, *this, x, y, x, y);
        } else {
            return;
        }
        state = GS_FINISHED;
        return;
    }
    switch (state) {
    case GS_NEW:
        // With tap counting the first tap is reported at once and this gesture stays alive to
        // count more. Three quick taps on one spot send tap counts 1, 2 and 3.
        tapCount = 1;
        QueueTap(*this, x, y, 1);
        startTime = now;
        state = GS_RUNNING;
        break;
    case GS_RUNNING:
        if (now - startTime > S().doubleTapTime || (touching && !near)) {
            state = GS_FINISHED;
        } else if (touching) {
            startTime = now;
            state = GS_TOUCHING_AGAIN;
            // Only the second touch can make a double tap; a third or later one just raises the
            // count.
            if (tapCount == 1) AppendAt<CGestureDoubleTap>(now, GESTURE_DOUBLE_TAP, *this, x, y, x, y);
        }
        break;
    case GS_TOUCHING_AGAIN:
        if (touching) {
            if (BeyondDrag(*this, now)) {
                AppendAt<CGestureDrag>(now, GESTURE_DRAG, *this, sx, sy, sx, sy);
                state = GS_FINISHED;
            }
        } else {
            ++tapCount;
            QueueTap(*this, x, y, tapCount);
            startTime = now;
            state = GS_RUNNING;
        }
        break;
    default:
        break;
    }
}

void CGestureDoubleTap::Update(int64_t now) {
    UpdatePosition(now);
    if (Gesture_Touching(device)) {
        if (!BeyondDrag(*this, now)) return;
        // The second touch became a drag, so the tap held back by CGestureTap is still owed and is
        // queued here with the drag. With tap counting, CGestureTap has already sent that tap and
        // starts the drag itself.
        if (!S().tapCount) {
            AppendAt<CGestureDrag>(now, GESTURE_DRAG, *this, sx, sy, sx, sy);
            QueueTap(*this, sx, sy, 1);
        }
    } else {
        Gesture_Queue(*this, EV_GESTURE_DOUBLE_TAP, FillEventMap(x, y, x, y, nullptr, 0.0));
    }
    state = GS_FINISHED;
}

void CGestureDrag::Update(int64_t now) {
    UpdatePosition(now);
    if (state == GS_NEW) {
        Gesture_Queue(*this, EV_GESTURE_DRAG_START, FillEventMap(sx, sy, sx, sy, nullptr, 0.0));
        bool append = false;
        for (int32_t sub : {EV_GESTURE_DRAG_START, EV_GESTURE_DRAGGING, EV_GESTURE_DRAG_END,
                            EV_GESTURE_FLICK}) {
            Gesture_CollectInstances(*this, sub, static_cast<float>(sx), static_cast<float>(sy),
                                     append);
            append = true;
        }
        // The drag-start event was queued before the collection.
        Gestures.events.back().instances = instances;
        state = GS_RUNNING;
        return;
    }
    if (Gesture_Touching(device)) {
        if (x != px || y != py)
            Gesture_Queue(*this, EV_GESTURE_DRAGGING, FillEventMap(x, y, px, py, nullptr, 0.0));
        return;
    }
    // The finger is up, so the speed comes from its last movement and the time since the last
    // update. 30 pixels in 16000 microseconds are 1875 pixels per second, then turned into inches.
    // No elapsed time counts as speed 0.
    const double dt = static_cast<double>(now - lastUpdate) * 1e-6;
    const double vx = dt > 0.0 ? std::trunc((x - px) / dt) : 0.0;
    const double vy = dt > 0.0 ? std::trunc((y - py) / dt) : 0.0;
    const float flickSpeed =
        Gesture_InchLength(static_cast<float>(vx), static_cast<float>(vy));
    const bool flick = flickSpeed > S().flickSpeed;
    Gesture_Queue(*this, EV_GESTURE_DRAG_END, FillEventMap(x, y, px, py, "isflick", flick ? 1 : 0));
    if (flick) {
        // The drag-end event keeps its own copy of the array.
        Gesture_CollectInstances(*this, EV_GESTURE_FLICK, static_cast<float>(x),
                                 static_cast<float>(y), true);
        // Goes to the instances collected when the drag started as well as to those under the
        // release point.
        Gesture_Queue(*this, EV_GESTURE_FLICK, FillEventMap(x, y, px, py, nullptr, 0.0));
    }
    state = GS_FINISHED;
}
