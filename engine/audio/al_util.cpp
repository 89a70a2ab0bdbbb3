#include "engine/audio/al_util.h"

#include <cstdlib>

#include "engine/audio/al_device.h"
#include "platform/audio/wave_image.h"

namespace {

struct ALUtilState {
    bool initialised = false;
    ALCcontext* context = nullptr;
};
ALUtilState g_util;

// A fatal error or a headless room ends the process with std::exit, which
// destroys the engine's clock and the sound tables while the mixing thread
// still reads them: the thread stops first. Registered after the engine's
// globals exist, so it runs before their destructors.
void StopMixingAtExit() {
    if (!g_util.initialised) return;
    if (ALCdevice* device = alcGetContextsDevice(g_util.context)) device->stopPlayback();
}

}  // namespace

bool AL_UtilInit(const void* a, const void* b) {
    if (g_util.initialised || ((a == nullptr) != (b == nullptr))) return false;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return false;
    ALCcontext* context = alcCreateContext(device);
    if (context && alcMakeContextCurrent(context)) {
        g_util.initialised = true;
        g_util.context = context;
        static const bool registered = std::atexit(StopMixingAtExit) == 0;
        (void)registered;
        return true;
    }
    alcDestroyContext(context);
    alcCloseDevice(device);
    return false;
}

bool AL_UtilExit() {
    if (!g_util.initialised) return false;
    ALCdevice* device = alcGetContextsDevice(g_util.context);
    // The device stops mixing before the context it mixes goes away.
    if (device) device->stopPlayback();
    if (!alcMakeContextCurrent(nullptr)) return false;
    alcDestroyContext(g_util.context);
    g_util.context = nullptr;
    g_util.initialised = false;
    if (alcGetError(device) != 0 || !alcCloseDevice(device)) return false;
    return true;
}

bool AL_UtilInitialised() {
    return g_util.initialised;
}

void AL_UtilPump(int64_t nowUs) {
    if (!g_util.initialised) return;
    if (ALCdevice* d = alcGetContextsDevice(g_util.context)) d->pump(nowUs);
}

ALuint CreateBufferFromWaveImage(const uint8_t* image, size_t size) {
    WaveInfo info;
    if (Wave_Parse(image, size, &info) != WaveError::None) return 0;
    ALenum format = 0;
    if (info.bits == 8 && info.channels == 1) format = AL_FORMAT_MONO8;
    else if (info.bits == 16 && info.channels == 1) format = AL_FORMAT_MONO16;
    else if (info.bits == 8 && info.channels == 2) format = AL_FORMAT_STEREO8;
    else if (info.bits == 16 && info.channels == 2) format = AL_FORMAT_STEREO16;
    if (format == 0 || info.dataSize == 0 || info.dataSize > 0x7FFFFFFFu) return 0;
    ALuint id = 0;
    alGetError();
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR || id == 0) return 0;
    alBufferData(id, format, info.data, static_cast<ALsizei>(info.dataSize),
                 static_cast<ALsizei>(info.rate));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        return 0;
    }
    return id;
}
