// Sections: [gain] [pitch] [length and position] [pause and state]
#include "engine/audio/audio_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_assets.h"
#include "engine/audio/audio_emitters.h"
#include "engine/audio/audio_sound.h"
#include "engine/audio/audio_voices.h"
#include "engine/audio/ogg_audio.h"
#include "engine/audio/ogg_decode.h"
#include "engine/runtime/console.h"

namespace {

// Sets and reads the gain, pitch, position and pause state of sounds by id. An id from kVoiceBase
// up names one voice; a lower one names a sound, whose own record is used, the voices playing it,
// or both. A gain change over time only stores a step and a frame count, while an immediate one
// goes straight to the sources through Audio_ApplyVoiceGain. Seeking, pausing and resuming go to
// OggAudio by source slot for Ogg sounds and to the library source for others.
int32_t FadeFrameRate() {
    const auto rate = SoundEngine.hooks.frameRate;
    const int32_t fps = rate ? rate() : 0;
    return fps > 0 ? fps : 30;
}

// Visits each voice with this soundId whether it is active, paused or stopping, so f must test the
// state it needs.
template <typename F>
void ForVoicesOf(int32_t soundId, F f) {
    for (const auto& v : SoundEngine.voices)
        if (v->soundId == soundId) f(*v);
}

}  // namespace

// [gain] ------------------------------------------------------------------------

void Audio_ApplyVoiceGain(CAudioVoice* voice) {
    if (!voice) return;
    const CAudioSound* s = Audio_ResolveSound(voice->soundId);
    // The source gets the product of three gains, so each can change without losing the others:
    // sound 0.5, voice 0.8 and emitter 1.0 give 0.4. A sound that no longer resolves counts as
    // 1.0.
    alSourcef(Audio_VoiceSource(*voice), AL_GAIN,
              (s ? s->gain : 1.0f) * voice->gain * Audio_VoiceEmitterGain(*voice));
}

void Audio_ApplySoundGain(int32_t soundId) {
    ForVoicesOf(soundId, [](CAudioVoice& v) { Audio_ApplyVoiceGain(&v); });
}

void Audio_SoundGain(int32_t id, int32_t timeMs, float gain) {
    if (!Audio_Enabled()) return;
    gain = std::max(gain, 0.0f);
    // Whole milliseconds per frame, at least 1 so that a rate above 1000 cannot cause a division
    // by zero. At 60 frames a second the step is 16, so a fade of 500 ms takes 500 / 16 = 31
    // frames.
    const int32_t step = std::max(1000 / FadeFrameRate(), 1);
    const int32_t frames = std::max(timeMs / step, 1);
    // These pointers select the fields of either the voice or the sound, so the code below serves
    // both.
    float* current = nullptr;
    float* gainStep = nullptr;
    int32_t* fadeFrames = nullptr;
    CAudioVoice* voice = nullptr;
    if (id >= kVoiceBase) {
        voice = Audio_FindVoice(id);
        if (!voice) return;
        current = &voice->gain;
        gainStep = &voice->gainStep;
        fadeFrames = &voice->fadeFrames;
    } else {
        CAudioSound* s = Audio_ResolveSound(id);
        if (!s) return;
        current = &s->gain;
        gainStep = &s->gainStep;
        fadeFrames = &s->fadeFrames;
    }
    // A timed change leaves the current gain and the source alone: going from 1.0 to 0.0 in 31
    // frames stores a step of -1/31. An immediate change also ends a running fade, even when the
    // gain already has the wanted value.
    if (timeMs != 0) {
        *gainStep = (gain - *current) / static_cast<float>(frames);
        *fadeFrames = frames;
    } else if (gain != *current || *fadeFrames != 0) {
        *current = gain;
        *fadeFrames = 0;
        if (voice) Audio_ApplyVoiceGain(voice);
        else Audio_ApplySoundGain(id);
    }
}

float Audio_GetSoundGain(int32_t id) {
    if (!Audio_Enabled()) return 0.0f;
    if (id >= kVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        // This is the voice's own factor, not the product with the sound's and the emitter's gain
        // that its source plays at.
        return v ? v->gain : 0.0f;
    }
    const CAudioSound* s = Audio_ResolveSound(id);
    return s ? s->gain : 0.0f;
}

// [pitch] -----------------------------------------------------------------------

void Audio_SoundPitch(int32_t id, float pitch) {
    if (!Audio_Enabled()) return;
    // The lower limit also keeps zero and negative values from the library, which accepts only a
    // positive pitch.
    pitch = std::clamp(pitch, 0.0039f, 256.0f);
    if (id >= kVoiceBase) {
        if (CAudioVoice* v = Audio_FindVoice(id)) {
            v->pitch = pitch;
            alSourcef(Audio_VoiceSource(*v), AL_PITCH, pitch);
        }
        return;
    }
    // The record is updated even when no voice plays the sound; the voices found below only need
    // their sources brought in line.
    if (CAudioSound* s = Audio_ResolveSound(id)) s->pitch = pitch;
    ForVoicesOf(id, [pitch](CAudioVoice& v) {
        if (v.active && v.stopCountdown == 0)
            alSourcef(Audio_VoiceSource(v), AL_PITCH, pitch * Audio_VoiceEmitterPitch(v));
    });
}

float Audio_GetSoundPitch(int32_t id) {
    if (!Audio_Enabled()) return 1.0f;
    if (id >= kVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        return v ? v->pitch : 1.0f;
    }
    const CAudioSound* s = Audio_ResolveSound(id);
    return s ? s->pitch : 1.0f;
}

// [length and position] ---------------------------------------------------------

float Audio_SoundLength(int32_t id) {
    if (!Audio_Enabled()) return -1.0f;
    if (id >= kVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        if (!v) return -1.0f;
        // From here on a voice is measured by the sound it plays.
        id = v->soundId;
    }
    CAudioSound* s = Audio_ResolveSound(id);
    if (!s) return -1.0f;
    // A negative length means not yet worked out. The result is stored in the sound, so the work
    // below is normally done once per sound.
    if (s->length >= 0.0f) return s->length;
    if (Audio_IsOgg(s)) {
        GetOggSoundInfo(s);
        return s->length;
    }
    if (s->libraryBuffer < 1) return -1.0f;
    const auto buffer = static_cast<ALuint>(s->libraryBuffer);
    ALint size = 0, bits = 0, channels = 0, frequency = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    // Rules out each zero divisor used below; fewer than 8 bits would make bits / 8 zero.
    if (alGetError() != AL_NO_ERROR || channels < 1 || bits < 8 || frequency < 1) return -1.0f;
    // Size over channels over bytes per sample: 176400 bytes, 2 channels and 16 bits are 44100
    // frames, which is 1 second at 44100.
    const uint32_t frames = static_cast<uint32_t>(size) / static_cast<uint32_t>(channels) /
                            static_cast<uint32_t>(bits / 8);
    s->length = static_cast<float>(frames) / static_cast<float>(frequency);
    return s->length;
}

void Audio_SetTrackPos(int32_t id, float seconds) {
    if (!Audio_Enabled()) return;
    seconds = std::max(seconds, 0.0f);
    if (Audio_IsQueueId(id)) {
        ReleaseConsole.Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (id < kVoiceBase) {
        CAudioSound* s = Audio_ResolveSound(id);
        // For a sound id this sets only the stored start offset and moves no playing voice. A
        // position at or past the end is ignored, and so is any position while the length is
        // unknown, since -1 is below every allowed value.
        if (s && seconds < Audio_SoundLength(id)) s->startOffset = seconds;
        return;
    }
    CAudioVoice* v = Audio_FindVoice(id);
    const CAudioSound* s = v ? Audio_ResolveSound(v->soundId) : nullptr;
    if (!s) return;
    if (Audio_IsOgg(s)) {
        OggAudio.SetTrackPosition(v->sourceSlot, seconds);
        return;
    }
    const ALuint source = Audio_VoiceSource(*v);
    const ALint st = Audio_SourceState(source);
    // A source that is neither playing nor paused has no current position to move, so the request
    // is dropped.
    if (st != AL_PLAYING && st != AL_PAUSED) return;
    alSourcef(source, AL_SEC_OFFSET, seconds);
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) ReleaseConsole.Output("OpenAL error: %d (%s)\n", e, "Set track position failed");
}

float Audio_GetTrackPos(int32_t id) {
    if (!Audio_Enabled()) return 0.0f;
    const CAudioVoice* v = nullptr;
    if (id < kVoiceBase && !Audio_IsQueueId(id)) {
        const CAudioSound* s = Audio_ResolveSound(id);
        return s ? s->startOffset : 0.0f;
    }
    if (Audio_IsQueueId(id)) {
        // A queue id has no start offset to report, so its position comes from the first of its
        // voices that is not counting down to a stop.
        for (const auto& vp : SoundEngine.voices)
            if (vp->stopCountdown == 0 && vp->soundId == id) {
                v = vp.get();
                break;
            }
    } else {
        v = Audio_FindVoice(id);
    }
    if (!v) return 0.0f;
    CAudioSound* s = Audio_ResolveSound(v->soundId);
    if (!s) return 0.0f;
    const ALuint source = Audio_VoiceSource(*v);
    if (!Audio_IsOgg(s)) {
        ALfloat pos = 0.0f;
        alGetSourcef(source, AL_SEC_OFFSET, &pos);
        return pos;
    }
    if (v->stopRequested) return 0.0f;
    // The length a looping voice's position wraps at comes with the rate.
    if (s->sampleRate < 1) GetOggSoundInfo(s);
    ALint sampleOffset = 0, processed = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &sampleOffset);
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) ReleaseConsole.Output("OpenAL error: %d (%s)\n", e, "Audio_GetTrackPos");
    SOggChannel* ch = OggAudio.FindChannel(v->sourceSlot, -1);
    const int32_t rate = s->sampleRate;
    const int32_t channels = s->channels;
    // Without a streaming channel there are no buffer counts to work from, and a rate or channel
    // count of 0 would be divided by below.
    if (!ch || rate <= 0 || channels <= 0) return 0.0f;
    if (ch->source >= 0)
        alGetSourcei(static_cast<ALuint>(ch->source), AL_BUFFERS_PROCESSED, &processed);
    // A frame is one 16-bit sample for each channel, so 2 bytes in mono and 4 in stereo.
    const int64_t framesPerHalf = kOggHalfBytes / (channels * 2);
    // Whole buffers are counted in frames and the offset is added before dividing by the rate. If
    // a half holds 4096 frames, 3 buffers played, 1 processed and an offset of 1024 at 44100 give
    // 17408 / 44100, about 0.39 seconds, plus seekSeconds.
    float pos = static_cast<float>((ch->buffersPlayed + processed) * framesPerHalf + sampleOffset) /
                    static_cast<float>(rate) +
                ch->seekSeconds;
    return Audio_OggPositionInLength(pos, s->length, v->loop);
}

float Audio_OggPositionInLength(float position, float length, bool loop) {
    // An unknown length leaves the position as it is. With length 10, position 23 becomes 3 when
    // looping and 10 when not; exactly 10 stays 10 in both cases.
    if (length <= 0.0f || position <= length) return position;
    return loop ? std::fmod(position, length) : length;
}

// [pause and state] -------------------------------------------------------------

namespace {

void PauseVoice(CAudioVoice& v) {
    const CAudioSound* s = Audio_ResolveSound(v.soundId);
    if (!v.active || !s) return;
    if (Audio_IsOgg(s)) {
        OggAudio.PauseSound(v.sourceSlot);
        return;
    }
    const ALuint source = Audio_VoiceSource(v);
    if (Audio_SourceState(source) != AL_PLAYING) return;
    alSourcePause(source);
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) ReleaseConsole.Output("Error pausing sound %d error code %d\n", v.soundId, e);
}

void ResumeVoice(CAudioVoice& v) {
    const CAudioSound* s = Audio_ResolveSound(v.soundId);
    if (!v.active || !s) return;
    if (Audio_IsOgg(s)) {
        OggAudio.ResumeSound(v.sourceSlot);
        return;
    }
    const ALuint source = Audio_VoiceSource(v);
    // Only a paused source may be played here, because playing a stopped one would start it again
    // from the beginning.
    if (Audio_SourceState(source) != AL_PAUSED) return;
    // The call names no source, so the mask has to be set right before the play call it is meant
    // for.
    alSetPlayListenerMask(v.listenerMask);
    alSourcePlay(source);
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) ReleaseConsole.Output("Error resuming sound %d error code %d\n", v.soundId, e);
}

// Runs f at most once for a voice id, and once for each matching voice for a sound id.
template <typename F>
void ForIdVoices(int32_t id, F f) {
    if (id >= kVoiceBase) {
        if (CAudioVoice* v = Audio_FindVoice(id)) f(*v);
        return;
    }
    ForVoicesOf(id, f);
}

}  // namespace

void Audio_PauseSound(int32_t id) {
    if (Audio_Enabled()) ForIdVoices(id, PauseVoice);
}
void Audio_ResumeSound(int32_t id) {
    if (Audio_Enabled()) ForIdVoices(id, ResumeVoice);
}
void Audio_PauseAll() {
    if (!Audio_Enabled()) return;
    for (const auto& v : SoundEngine.voices) PauseVoice(*v);
}
void Audio_ResumeAll() {
    if (!Audio_Enabled()) return;
    for (const auto& v : SoundEngine.voices) ResumeVoice(*v);
}

bool Audio_IsPlaying(int32_t id) {
    if (!Audio_Enabled()) return false;
    if (id >= kVoiceBase) return Audio_VoiceIsPlaying(Audio_FindVoice(id));
    bool any = false;
    // One playing voice is enough; after the first, the others are no longer asked.
    ForVoicesOf(id, [&any](CAudioVoice& v) { any = any || Audio_VoiceIsPlaying(&v); });
    return any;
}

bool Audio_IsPaused(int32_t id) {
    if (!Audio_Enabled()) return false;
    bool any = false;
    ForIdVoices(id, [&any](CAudioVoice& v) {
        // A sound counts as paused as soon as one active voice is, even while other voices of it
        // play, so Audio_IsPlaying and this can both be true for one sound id.
        any = any || (v.active && Audio_SourceState(Audio_VoiceSource(v)) == AL_PAUSED);
    });
    return any;
}

void Audio_SetGroupGain(int32_t group, float gain, int32_t timeMs) {
    // The asset index serves as the sound id, and each sound gets its own step from its own gain.
    // Sounds at 0.2 and 1.0 therefore reach the new gain after the same number of frames. The
    // gains set on single voices are left as they are.
    for (int32_t i = 0; i < Audio_AssetCount(); ++i)
        if (const CAudioSound* s = Audio_Asset(i); s && s->audioGroup == group)
            Audio_SoundGain(i, timeMs, gain);
}
