/*
 * Checks how a frame's rate is chosen and then turned into a sleep time or a number of vertical
 * blanks. FramePacing_ChooseRate gives a rate and a source tag, and FramePacing_Compute takes both
 * with clock times and display settings to give the sleep, the swap interval and the last frame's
 * time. The clock times are plain numbers in the input, so each expected value can be worked out
 * by hand. The last test instead goes through the global frame loop, current room and header flag,
 * which it sets back before it ends.
 */
#include "engine/run/frame_pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/audio/audio_voices.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/timing.h"

namespace {

TEST(FramePacing, FrameRateComesFromTheRoomOrTheGameSpeed) {
    struct Case {
        bool newMode;
        double gameSpeed;
        bool hasRoom;
        int32_t roomSpeed;
        int32_t rate;
        FrameRateSource source;
        // The room speed handed back. Only a room that sets the rate has it raised to 1; without a
        // room, or in the new mode, it comes back as given, even 0.
        int32_t correctedSpeed;
    };
    // A game speed loses its fraction, so 59.94 gives 59, but the result stays between 1 and the
    // int32 maximum: 0.25 gives 1 and 1e12 gives 2147483647.
    const Case cases[] = {
        {false, 0.0, true, 30, 30, FrameRateSource::Room, 30},
        {false, 0.0, true, 0, 1, FrameRateSource::Room, 1},  // corrected in the room
        {false, 0.0, true, -5, 1, FrameRateSource::Room, 1},
        {false, 0.0, false, 30, 60, FrameRateSource::NoRoom, 30},
        {true, 0.0, true, 30, 60, FrameRateSource::NoWait, 30},  // game speed 0: no wait
        {true, -1.0, true, 30, 60, FrameRateSource::NoWait, 30},
        {true, 59.94, true, 30, 59, FrameRateSource::GameSpeed, 30},
        {true, 0.25, false, 0, 1, FrameRateSource::GameSpeed, 0},  // never truncated to 0
        {true, 1e12, false, 0, 2147483647, FrameRateSource::GameSpeed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.newMode << " " << c.gameSpeed << " " << c.hasRoom << " " << c.roomSpeed);
        const FrameRateChoice r =
            FramePacing_ChooseRate(c.newMode, c.gameSpeed, c.hasRoom, c.roomSpeed);
        EXPECT_EQ(r.frameRate, c.rate);
        EXPECT_EQ(r.source, c.source);
        EXPECT_EQ(r.roomSpeed, c.correctedSpeed);
    }
}

TEST(FramePacing, SleepAndVerticalBlankTable) {
    struct Case {
        const char* what;
        int32_t rate;
        FrameRateSource source;
        int64_t elapsedUs;
        uint8_t timingMethod;
        uint8_t vsync;
        float refresh;
        // Matters only when timingMethod is not 0, where it must come back unchanged; the other
        // rows replace it.
        int32_t swapBefore;
        int64_t sleepUs;
        int32_t swapAfter;
    };
    using S = FrameRateSource;
    // With timing method 0 the refresh rate over the frame rate is rounded to whole blanks: 60 /
    // 30 = 2 gives interval 2 and no sleep. 60 / 45 = 1.33 is too far from a whole number, so the
    // frame sleeps 1000000 / 45 = 22222 µs less the 2000 spent, 20222, and the interval just
    // follows vsync.
    const Case cases[] = {
        {"30 on 60 Hz: two blanks", 30, S::Room, 1000, 0, 1, 60.0f, 0, 0, 2},
        {"30 on 60 Hz without vsync", 30, S::Room, 0, 0, 0, 60.0f, 0, 0, 2},
        {"60 on 60 Hz: one blank", 60, S::Room, 0, 0, 0, 60.0f, 0, 0, 1},
        {"45 on 60 Hz: sleep", 45, S::Room, 2000, 0, 1, 60.0f, 3, 20222, 1},
        {"45 on 60 Hz, vsync off", 45, S::Room, 0, 0, 0, 60.0f, 3, 22222, 0},
        {"above 600 on 60 Hz", 700, S::Room, 0, 0, 1, 60.0f, 0, 0, 1},
        {"above 600, vsync off", 1000, S::Room, 0, 0, 0, 60.0f, 5, 0, 0},
        {"15 on 60 Hz: four blanks", 15, S::Room, 0, 0, 1, 60.0f, 0, 0, 4},
        {"12 on 60 Hz: five is too many", 12, S::Room, 0, 0, 1, 60.0f, 0, 83333, 1},
        {"59 on 60 Hz: within 0.1", 59, S::Room, 0, 0, 1, 60.0f, 0, 0, 1},
        {"24 on 60 Hz: 2.5 ties down, too far", 24, S::Room, 0, 0, 1, 60.0f, 0, 41666, 1},
        {"30 on 59.95 Hz", 30, S::Room, 0, 0, 1, 59.95f, 0, 0, 2},
        {"game speed paces too", 30, S::GameSpeed, 0, 0, 1, 60.0f, 0, 0, 2},
        {"no room: no blank pacing", 60, S::NoRoom, 0, 0, 1, 60.0f, 0, 16666, 1},
        {"no wait", 60, S::NoWait, 0, 0, 0, 60.0f, 2, 0, 0},
        {"other timing method keeps the swap", 30, S::Room, 0, 1, 1, 60.0f, 3, 33333, 3},
        {"late frame sleeps 0", 30, S::Room, 50000, 1, 1, 60.0f, 0, 0, 0},
        {"rate 1 caps at one second", 1, S::Room, 0, 1, 1, 60.0f, 0, 1000000, 0},
        {"rate 0 counts as 1", 0, S::Room, 0, 1, 1, 60.0f, 0, 1000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, so the profiling fields keep their defaults.
        FramePacingInput in;
        in.frameRate = c.rate;
        in.source = c.source;
        in.tickStartUs = 5000000;
        in.lastFrameUs = in.tickStartUs - c.elapsedUs;
        in.timingMethod = c.timingMethod;
        in.verticalSync = c.vsync;
        in.refreshRate = c.refresh;
        in.swapInterval = c.swapBefore;
        const FramePacingResult r = FramePacing_Compute(in);
        EXPECT_EQ(r.sleepUs, c.sleepUs);
        EXPECT_EQ(r.swapInterval, c.swapAfter);
        // The last frame's time passes through unchanged as long as it is not after the tick's
        // start.
        EXPECT_EQ(r.lastFrameUs, in.lastFrameUs);
    }
}

TEST(FramePacing, TimeSpentIsNeverNegativeAndOverheadCountsOnlyWhileProfiling) {
    FramePacingInput in;
    in.frameRate = 50;
    in.source = FrameRateSource::Room;
    // With this method the wait is a sleep whatever the refresh rate, here 1000000 / 50 = 20000 µs
    // less the time spent.
    in.timingMethod = 1;
    in.tickStartUs = 1000;
    in.lastFrameUs = 9000;  // the clock went back
    FramePacingResult r = FramePacing_Compute(in);
    EXPECT_EQ(r.lastFrameUs, 1000);
    EXPECT_EQ(r.sleepUs, 20000);

    in.lastFrameUs = 0;  // 1000 µs spent
    in.profilerOverheadUs = 400;
    EXPECT_EQ(FramePacing_Compute(in).sleepUs, 19000);
    // Overhead now comes off the time spent: 1000 - 400 = 600, so the sleep is 20000 - 600 =
    // 19400.
    in.profiling = true;
    EXPECT_EQ(FramePacing_Compute(in).sleepUs, 19400);
    in.profilerOverheadUs = 5000000;  // more overhead than time: still capped
    EXPECT_EQ(FramePacing_Compute(in).sleepUs, 1000000);

    in.profiling = false;
    in.tickStartUs = INT64_MAX / 2;  // a huge gap clamps to 0 without overflow
    EXPECT_EQ(FramePacing_Compute(in).sleepUs, 0);
}

}  // namespace

// The sound engine counts fades in whole frames: of the game's rate in the
// layer format, where a speed a script set beyond any int32 (or one that is
// not a number) must come out as a whole number of frames rather than an
// out-of-range conversion; of the current room's speed otherwise, whatever
// the timing source measures (30 without a room).
TEST(FramePacing, TheSoundEnginesFrameRateIsAWholeNumberOfFramesWhateverTheSpeed) {
    const struct {
        bool layerFormat;
        double speed;
        int32_t roomSpeed;  // 0: no current room
        int32_t frames;     // 0 or less: the engine's 30
    } rows[] = {{true, 60, 0, 60},
                {true, 29.9, 45, 29},
                {true, 1e300, 0, INT32_MAX},
                {true, 2147483647.5, 0, INT32_MAX},
                {true, std::numeric_limits<double>::infinity(), 0, INT32_MAX},
                {false, 60, 45, 45},
                {false, 0, 20, 20},
                {false, 60, 0, 0}};
    const double before = FrameLoop.timing.GetFrameRate();
    CRoom room;
    for (const auto& r : rows) {
        Header_SetSecondGeneration(r.layerFormat);
        FrameLoop.timing.SetFrameRate(r.speed);
        room.m_speed = r.roomSpeed;
        RunRooms.current = r.roomSpeed > 0 ? &room : nullptr;
        EXPECT_EQ(SoundEngine.hooks.frameRate(), r.frames) << r.layerFormat << " " << r.speed;
    }
    // The room is a local, so the global pointer must be cleared before it goes out of scope.
    RunRooms.current = nullptr;
    Header_SetSecondGeneration(false);
    FrameLoop.timing.SetFrameRate(before);
    EXPECT_EQ(Timing_WholeRate(std::nan("")), 0);
    EXPECT_EQ(Timing_WholeRate(-5), 0);
}
