// Internal header of the main tick.
//
// How long the main tick waits before a frame, and how many vertical blanks
// the presentation waits for. Pure functions of the frame-loop state the main
// tick hands in; the tick itself keeps that state and performs the wait
// (Timing_Wait, whose sleep margin decides how much of the wait is slept and
// how much spun).
#pragma once

#include <cstdint>

// Where the frame rate of a tick came from.
enum class FrameRateSource {
    Room,       // the current room's speed
    GameSpeed,  // new mode: the game-speed timing source's fixed rate
    NoRoom,     // no current room: 60, with a wait
    NoWait,     // new mode without a fixed game speed: 60, no wait at all
};

struct FrameRateChoice {
    int32_t frameRate = 60;
    FrameRateSource source = FrameRateSource::NoRoom;
    // The room's speed after correction: a speed of 0 or less is stored back
    // into the room as 1.
    int32_t roomSpeed = 0;
};

// The frame rate of one tick. newMode: the layer-format switch; gameSpeedRate:
// the game-speed source's fixed rate after its update (frames per second, 0 or
// less when it follows the clock). A fixed rate below 1 counts as 1, so the
// wait never divides by zero.
FrameRateChoice FramePacing_ChooseRate(bool newMode, double gameSpeedRate, bool hasRoom,
                                       int32_t roomSpeed);

struct FramePacingInput {
    int32_t frameRate = 60;
    FrameRateSource source = FrameRateSource::Room;
    int64_t tickStartUs = 0;         // now, at the start of the tick
    int64_t lastFrameUs = 0;         // taken right after the last wait
    bool profiling = false;          // while profiling, the profiler's own time
    int64_t profilerOverheadUs = 0;  // of the last frame is not counted as spent
    uint8_t timingMethod = 0;        // 0: frames paced by sleeping (and vertical blanks)
    uint8_t verticalSync = 1;        // the game's vertical-sync switch (0 or 1)
    float refreshRate = 60.0f;       // of the display, Hz
    int32_t swapInterval = 0;        // the current one; kept by other timing methods
};

struct FramePacingResult {
    int64_t sleepUs = 0;       // 0 .. 1,000,000
    int32_t swapInterval = 0;  // vertical blanks the presentation waits for
    // The last frame time, pulled back to the tick start when the clock went
    // back, so that the time spent is never negative.
    int64_t lastFrameUs = 0;
};

// The wait: 1,000,000 / frame rate µs less the time spent since the last
// frame, in single precision, clamped to 0 .. 1,000,000 (0 for NoWait). With
// timing method 0 the swap interval becomes the vertical-sync switch; and when
// the rate came from the room or a game speed and the display's refresh rate
// lies within 0.1 of n times the frame rate (n <= 4, the nearer whole number,
// a tie going down), the presentation waits for max(n, vertical sync) blanks
// instead and the sleep is 0.
FramePacingResult FramePacing_Compute(const FramePacingInput& in);
