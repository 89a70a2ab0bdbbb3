/*
 * Turns a tick's rate and clock readings into a wait and a swap interval, keeping no state between
 * calls. The rate is chosen first, because its source decides whether there is a wait at all and
 * whether vertical blanks may pace the frame. The sleep is then worked out, and a close match with
 * the refresh rate replaces it with 0.
 */
#include "engine/run/frame_pacing.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kDefaultFrameRate = 60;
constexpr float kMaxSleepMicros = 1000000.0f;
// A refresh rate within this of a whole multiple of the frame rate is paced by
// vertical blanks.
constexpr float kBlankMatch = 0.1f;
constexpr int32_t kMaxBlanksPerFrame = 4;

}  // namespace

FrameRateChoice FramePacing_ChooseRate(bool newMode, double gameSpeedRate, bool hasRoom,
                                       int32_t roomSpeed) {
    FrameRateChoice c;
    c.roomSpeed = roomSpeed;
    if (newMode) {
        if (gameSpeedRate > 0.0) {
            // Truncated; a rate below 1 would truncate to 0.
            c.frameRate = gameSpeedRate < 1.0             ? 1
                          : gameSpeedRate >= 2147483647.0 ? 2147483647
                                                          : static_cast<int32_t>(gameSpeedRate);
            c.source = FrameRateSource::GameSpeed;
        } else {
            c.frameRate = kDefaultFrameRate;
            c.source = FrameRateSource::NoWait;
        }
        return c;
    }
    if (!hasRoom) {
        c.frameRate = kDefaultFrameRate;
        c.source = FrameRateSource::NoRoom;
        return c;
    }
    if (c.roomSpeed <= 0) c.roomSpeed = 1;
    c.frameRate = c.roomSpeed;
    c.source = FrameRateSource::Room;
    return c;
}

FramePacingResult FramePacing_Compute(const FramePacingInput& in) {
    FramePacingResult r;
    r.swapInterval = in.swapInterval;
    r.lastFrameUs = std::min(in.lastFrameUs, in.tickStartUs);
    const int32_t rate = std::max(in.frameRate, 1);

    if (in.source != FrameRateSource::NoWait) {
        int64_t elapsed = in.tickStartUs - r.lastFrameUs;
        if (in.profiling) elapsed -= in.profilerOverheadUs;
        // At rate 60 with 4,000 µs spent, 16,666.7 less 4,000 gives a sleep of 12,666; a late
        // frame gives a negative value, which the clamp turns into 0.
        float s = kMaxSleepMicros / static_cast<float>(rate) - static_cast<float>(elapsed);
        // Clamped before the conversion, so that no float outside the integer
        // range is converted.
        s = std::clamp(s, 0.0f, kMaxSleepMicros);
        r.sleepUs = static_cast<int64_t>(s);
    }

    if (in.timingMethod == 0) {
        r.swapInterval = in.verticalSync;
        if (in.source == FrameRateSource::Room || in.source == FrameRateSource::GameSpeed) {
            const float t = in.refreshRate / static_cast<float>(rate);
            const float lower = std::floor(t);
            const float upper = std::ceil(t);
            // At 59.94 Hz and rate 30, t is 1.998 and n is 2, a match; at 144 Hz and rate 60, t is
            // 2.4 and d is 0.4, so the sleep stays.
            const float n = (upper - t) < (t - lower) ? upper : lower;
            const float d = std::fabs(t - n);
            if (d < kBlankMatch && n <= static_cast<float>(kMaxBlanksPerFrame)) {
                // n is 0 when the rate is over ten times the refresh rate, and the vertical-sync
                // switch then sets the interval.
                r.swapInterval = std::max(static_cast<int32_t>(n), int32_t{in.verticalSync});
                r.sleepUs = 0;
            }
        }
    }
    return r;
}
