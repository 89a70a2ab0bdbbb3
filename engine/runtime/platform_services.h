// The engine's record of the platform services it runs on: the video back end
// (a window or off-screen surface with its GL context), the audio output, the
// game controllers, the clock and the HTTP client. The runner program chooses and makes them and hands them over
// before start-up; from then on the engine owns them, and graphics, audio and
// timing reach them here (never through the application shell).
//
// Without a video back end nothing is drawn or shown; without an audio output
// nothing is heard; without gamepads no controller is seen; without a clock
// the system clock serves; without an HTTP client every request fails.
#pragma once

#include <memory>

#include "platform/audio/audio_in.h"
#include "platform/audio/audio_out.h"
#include "platform/clock.h"
#include "platform/http/http_client.h"
#include "platform/input/gamepads.h"
#include "platform/video/video.h"

struct CEngine {
    std::unique_ptr<IVideo> video;
    std::unique_ptr<IAudioOut> audioOut;
    std::unique_ptr<IGamepads> gamepads;
    // Capture input; none: the capture device opens SDL's default input.
    std::unique_ptr<IAudioIn> audioIn;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<IHttpClient> http;
};
extern CEngine Engine;

// The clock every reader of time goes through: the engine's, else the
// process's system clock.
Clock& Engine_Clock();
// Hands the engine a clock (null: back to the system clock), replacing and
// freeing the one it had. Re-run Timing_Init afterwards so the engine's time
// base comes from the new clock.
void Engine_SetClock(std::unique_ptr<Clock> clock);
// The HTTP client: the engine's, else the process's client without network.
IHttpClient& Engine_Http();
// Closes and frees the video, audio and gamepad back ends and the HTTP client
// (its transfers end unreported), and goes back to the system clock.
void Engine_ReleasePlatform();
