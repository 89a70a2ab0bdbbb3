// The view fitting's arithmetic (see view_fit.h).
#include "game/camera/view_fit.h"

#include <cmath>

#include "engine/runtime/rvalue.h"

namespace {

constexpr double kViewHeight = 480;
constexpr double kNarrowest = 1.333;  // 4:3 as the game writes it
constexpr double kWidestPerPlayer = 1.9;

// Comparisons within the value epsilon: a ratio within it of 1.333 is
// letter-boxed and one within it of the widest aspect pillar-boxed.
bool Above(double a, double b) {
    return a > b && a - b > ValueSettings.epsilon;
}

}  // namespace

ViewFit ViewFit_ForWindow(double w, double h, bool coop) {
    ViewFit fit;
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return fit;
    const double players = coop ? 2 : 1;
    const double r = w / h;
    const double widest = players * kWidestPerPlayer;
    double wview = 0, wport = 0, hport = 0;
    if (Above(r, kNarrowest) && Above(widest, r)) {
        wview = r * kViewHeight / players;
        wport = w / players;
        hport = h;
        fit.surfaceWidth = wview * players / kViewHeight * h;
        fit.surfaceHeight = h;
    } else if (!Above(r, kNarrowest)) {
        wview = kNarrowest * kViewHeight / players;
        wport = w / players;
        hport = w * kViewHeight / 640;
        fit.boxed = true;
        fit.surfaceWidth = w;
        fit.surfaceHeight = w * kViewHeight / 640;
    } else {
        wview = widest * kViewHeight / players;
        wport = wview / kViewHeight * h;
        hport = h;
        fit.boxed = true;
        fit.surfaceWidth = widest * h;
        fit.surfaceHeight = h;
    }
    fit.views = coop ? 2 : 1;
    for (int32_t v = 0; v < fit.views; ++v) fit.view[v] = {wview, wport, hport, v == 1 ? wport : 0};
    return fit;
}
