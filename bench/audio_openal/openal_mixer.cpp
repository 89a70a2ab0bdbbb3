/*
 * Plays a set of benchmark voices through an OpenAL loopback device, which mixes into the caller's
 * memory instead of sound hardware. Creation opens the device, makes its context current, and
 * gives each voice a buffer and a looping source that is already playing. Rendering then pulls as
 * many frames as the caller wants, and destruction takes everything down in reverse. The al calls
 * act on whichever context is current, so no other context should be made current between creation
 * and destruction.
 */
#include "bench/audio_openal/openal_mixer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

// The two vectors run parallel to the voices: sources[i] plays buffers[i], which holds voice i.
// The handles start null so that OpenALMix_Destroy can tell how far a failed creation got.
struct OpenALMix {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ALuint> sources, buffers;
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

// Returns null when the loopback extension, the device, the context or a voice's set-up fails,
// with anything already made released. Otherwise the caller owns the result and ends it with
// OpenALMix_Destroy. alBufferData copies the samples, so the voices need not outlive this call.
OpenALMix* OpenALMix_Create(const std::vector<BenchVoice>& voices) {
    // Extension functions are looked up at run time. The device argument is null because the
    // device can only be opened with the function being looked up.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    // Checked before anything is allocated, so there is nothing to release here.
    if (!open || !render) return nullptr;
    auto* m = new OpenALMix;
    m->render = render;
    m->device = open(nullptr);
    const ALCint count = static_cast<ALCint>(voices.size());
    // Key and value pairs closed by a zero. A loopback context has to be told its output format,
    // since no hardware supplies one. The voices may be all mono, all stereo or a mixture, so the
    // full count is requested for both kinds: 3 voices ask for 3 mono and 3 stereo sources.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT, ALC_FREQUENCY, 48000, ALC_MONO_SOURCES, count,
                                 ALC_STEREO_SOURCES, count, 0};
    // A device that did not open leaves the context null too, so the one test below covers both
    // failures.
    m->context = m->device ? alcCreateContext(m->device, attributes) : nullptr;
    if (!m->context) {
        OpenALMix_Destroy(m);
        return nullptr;
    }
    // Has to come before the first al call: generating sources and buffers needs a current
    // context.
    alcMakeContextCurrent(m->context);
    m->sources.resize(voices.size());
    m->buffers.resize(voices.size());
    alGenSources(count, m->sources.data());
    alGenBuffers(count, m->buffers.data());
    for (size_t i = 0; i < voices.size(); ++i) {
        const BenchVoice& v = voices[i];
        // The size is in bytes and each 16-bit sample takes two: one second of stereo at 48000 Hz
        // is 96000 samples, hence 192000 bytes. Any channel count other than 1 is taken as
        // interleaved stereo.
        alBufferData(m->buffers[i], v.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                     v.samples->data(), static_cast<ALsizei>(v.samples->size() * 2), v.rate);
        alSourcei(m->sources[i], AL_BUFFER, static_cast<ALint>(m->buffers[i]));
        // A looping voice does not run out, so later renders still mix the full set however short
        // the samples are.
        alSourcei(m->sources[i], AL_LOOPING, AL_TRUE);
        alSourcef(m->sources[i], AL_PITCH, v.pitch);
        // By default OpenAL positions only mono buffers in space; for a stereo voice the position
        // does not pan the sound.
        alSource3f(m->sources[i], AL_POSITION, v.x, 0, v.z);
        // Playing starts no clock: a loopback device moves forward only when samples are rendered,
        // so no voice advances while the remaining ones are set up.
        alSourcePlay(m->sources[i]);
    }
    // OpenAL keeps the first error until it is read, so this single test covers every al call
    // above, from generating the names to starting the last voice.
    return alGetError() == AL_NO_ERROR ? m : (OpenALMix_Destroy(m), nullptr);
}

// Writes interleaved stereo floats at 48000 Hz, so out needs room for frames * 2 values: 480
// frames are 10 ms and 960 floats. Each call continues where the previous one stopped.
void OpenALMix_Render(OpenALMix* m, float* out, int frames) {
    m->render(m->device, out, frames);
}

// Accepts null and a half-made mix, which is how OpenALMix_Create cleans up after a failure.
void OpenALMix_Destroy(OpenALMix* m) {
    if (!m) return;
    if (m->context) {
        // Sources go first, because OpenAL refuses to delete a buffer still attached to a source.
        alDeleteSources(static_cast<ALsizei>(m->sources.size()), m->sources.data());
        alDeleteBuffers(static_cast<ALsizei>(m->buffers.size()), m->buffers.data());
        // The context is released from being current before it is destroyed, and the device is
        // closed last because it cannot be closed while it still has a context.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m->context);
    }
    if (m->device) alcCloseDevice(m->device);
    delete m;
}
