/*
 * Starts, ticks and stops audio by calling the lower sound modules in a set order, with one clock
 * reading per tick shared by the frame stamp and the closing device pump.
 */
#include "engine/audio/sound_system.h"

#include "engine/audio/al_device.h"
#include "engine/audio/al_util.h"
#include "engine/audio/audio_groups.h"
#include "engine/audio/audio_voices.h"
#include "engine/audio/legacy_sound.h"
#include "engine/audio/ogg_audio.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/profiler_markers.h"
#include "engine/runtime/timing.h"

void SND_Init() {
    // A repeated call ends here once the device layer is initialised.
    if (CommandLine_Settings().noAudio || AL_UtilInitialised()) return;
    AL_UtilInit(nullptr, nullptr);
}

void SND_Tick() {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_SOUND_TICK);
    const int64_t now = Timing_Time();
    AL_SetFrameTimeStamp(now);
    SoundHardware_Tick();
    if (Audio_Enabled()) {
        Audio_Tick();
    } else {
        // Audio_Tick is skipped in this branch, so groups and streams are moved on directly.
        AudioGroup_Tick();
        OggAudio.Update(0, OggVoiceAccess{});
    }
    // Streaming without threads (output to a file): one pass of each
    // stream before the step's frames are mixed.
    if (Audio_Enabled() && !SoundEngine.startThreadsForOgg) {
        for (int32_t t = 0; t < OggAudio.ThreadCount(); ++t) OggAudio.RunPass(t);
        for (int32_t g = 0; g < OggAudio.SyncGroupCount(); ++g) OggAudio.RunSyncPass(g);
    }
    AL_UtilPump(now);
}

void SND_Quit() {
    // Joined first, so no loader is still running while the calls below tear down what it may use.
    AudioGroup_JoinLoaders();
    Audio_Quit();
    OggAudio.Shutdown();
    AL_FreeCaptureDevice();
    AL_UtilExit();
}
