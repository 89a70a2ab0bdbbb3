// Sections: [start-up and shutdown] [resolution] [allocation] [start and stop]
// [play operations] [per-frame update]
#include "engine/audio/audio_voices.h"

#include <cmath>
#include <cstdio>

#include "engine/audio/audio_assets.h"
#include "engine/audio/audio_buffer_sounds.h"
#include "engine/audio/audio_emitters.h"
#include "engine/audio/audio_groups.h"
#include "engine/audio/audio_recording.h"
#include "engine/audio/audio_sound.h"
#include "engine/audio/ogg_audio.h"
#include "engine/audio/ogg_decode.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/timing.h"

// Voices and sources run in step: a voice's sourceSlot is its index in both lists and also the
// channel number OggAudio knows it by.
CSoundEngine SoundEngine;

namespace {

bool NoAudio() {
    return CommandLine_Settings().noAudio;
}

void CheckError(const char* where) {
    // Reading the error also clears it, so a check reports only what went wrong since the check
    // before it.
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) ReleaseConsole.Output("OpenAL error: %d (%s)\n", e, where);
}

// The play operations' own reports of a pending library error: the text
// alone, or the text followed by the error code.
void ReportPlayError(const char* text) {
    if (alGetError() != AL_NO_ERROR) ReleaseConsole.Output("%s\n", text);
}

void ReportPlayErrorCode(const char* text) {
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) ReleaseConsole.Output("%s %d\n", text, e);
}

// Passed to OggAudio.Update as a callback. Voices are made on demand, so a channel can have a
// source but no voice yet; the range check then answers false.
bool VoiceOnChannelPlaysOgg(int32_t channel) {
    if (channel < 0 || channel >= static_cast<int32_t>(SoundEngine.voices.size())) return false;
    const CAudioVoice& v = *SoundEngine.voices[static_cast<size_t>(channel)];
    return v.active && v.oggVoice;
}

// The other callback for OggAudio.Update. Audio_StopVoice does not release an Ogg voice itself, so
// the release has to come from the streaming side.
void ReleaseVoiceOnChannel(int32_t channel) {
    if (channel < 0 || channel >= static_cast<int32_t>(SoundEngine.voices.size())) return;
    Audio_ReleaseVoice(SoundEngine.voices[static_cast<size_t>(channel)].get());
}

// Any active voice counts, a stopping one too: an Ogg voice being stopped
// still decodes from its group's data until its stream ends.
bool GroupHasActiveVoice(int32_t group) {
    for (const auto& v : SoundEngine.voices) {
        if (!v->active) continue;
        // A voice whose sound no longer resolves belongs to no group and does not hold one back
        // from unloading.
        const CAudioSound* s = Audio_ResolveSound(v->soundId);
        if (s && s->audioGroup == group) return true;
    }
    return false;
}

void SoftStopGroup(int32_t group) {
    for (const auto& v : SoundEngine.voices) {
        const CAudioSound* s = Audio_ResolveSound(v->soundId);
        // With false the voice is only muted here; Audio_Tick stops it for real two ticks later.
        if (s && s->audioGroup == group && v->active) Audio_StopVoice(v.get(), false);
    }
}

void DeleteSources() {
    CSoundEngine& e = SoundEngine;
    // Emitters let go of their voices first, because the voices they point to are destroyed below.
    Audio_ClearEmitterVoices();
    // Setting buffer 0 detaches the sample buffer; the library refuses to delete a buffer that a
    // source still uses.
    for (ALuint s : e.sources) alSourcei(s, AL_BUFFER, 0);
    if (!e.sources.empty()) alDeleteSources(static_cast<ALsizei>(e.sources.size()), e.sources.data());
    e.sources.clear();
    e.voices.clear();
    e.maxVoices = 0;
}

}  // namespace

// [start-up and shutdown] -------------------------------------------------------

bool Audio_Enabled() {
    return SoundEngine.enabled && !NoAudio();
}

void Audio_CreateSources(int32_t count) {
    // All sources are made at once, while Audio_AllocateVoice makes the voices as they are needed,
    // up to maxVoices.
    CSoundEngine& e = SoundEngine;
    e.sources.assign(static_cast<size_t>(count), 0);
    alGenSources(count, e.sources.data());
    if (alGetError() != AL_NO_ERROR) ReleaseConsole.Output("Error creating audio sources %d\n", count);
    // Has to follow alGenSources, since the streaming side is given the finished source list.
    OggAudio.Init(4, e.sources, e.startThreadsForOgg);
    e.maxVoices = count;
    CheckError("Audio_CreateSources");
}

void Audio_Init(bool engineFlag, bool startThreads) {
    CSoundEngine& e = SoundEngine;
    e.enabled = engineFlag && !NoAudio();
    if (!e.enabled) return;
    e.startThreadsForOgg = startThreads;
    // Ids count up and a reused slot gets a new one, so an id kept from an ended voice does not
    // find the slot's next voice.
    e.nextVoiceId = kVoiceBase + 1;
    e.startTimeTaken = false;
    AudioEmitters.listener = CAudioListener{};
    // Through these two hooks the group code can tell when an unloading group is silent and ask
    // for its voices to stop.
    AudioGroups.voices.anyVoiceActive = GroupHasActiveVoice;
    AudioGroups.voices.softStopGroup = SoftStopGroup;
    Audio_CreateSources(e.storedMaxVoices + 1);
    alDistanceModel(AL_INVERSE_DISTANCE);
    alListener3f(AL_POSITION, 0, 0, 0);
    // The first three values are the direction faced, +z, and the last three the up direction, +y.
    const ALfloat orientation[6] = {0, 0, 1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    CheckError("Audio_Init");
}

void Audio_ChannelNum(int32_t count) {
    if (!Audio_Enabled()) return;
    // Together with the rounding below, 1 becomes 2 and then 4, 5 becomes 8, and 8 stays 8.
    count = count < 2 ? 2 : count;
    // Rounded up to a multiple of four: the streaming threads serve channels
    // four at a time, and a slot past the last served one has no channel.
    count = (count + 3) / 4 * 4;
    // Rebuilding ends every voice, so an unchanged count returns before anything is stopped.
    if (count == static_cast<int32_t>(SoundEngine.sources.size())) return;
    ReleaseConsole.Output("Audio setting channel count to %d\n", count);
    // The order matters: voices stop, then the streaming side shuts down, and only then do the
    // sources it was given go away. Voice ids from before the change are no longer found
    // afterwards.
    Audio_StopAll(1);
    OggAudio.Shutdown();
    DeleteSources();
    Audio_CreateSources(count);
}

void Audio_Quit() {
    CSoundEngine& e = SoundEngine;
    // Made sounds exist without the engine too: their creators only check
    // their arguments.
    if (!e.enabled) {
        Audio_FreeMadeSounds();
        return;
    }
    Audio_EndRecorders();
    Audio_StopAll(1);
    // Streaming ends before the made sounds and the sources it may be reading or filling are
    // freed.
    OggAudio.Shutdown();
    Audio_FreeMadeSounds();
    DeleteSources();
    AudioGroups.voices = AudioGroupVoiceHooks{};
    Audio_FreeEmitters();
    // Cleared last, because Audio_StopAll above does nothing once Audio_Enabled answers false.
    e.enabled = false;
}

// [resolution] ------------------------------------------------------------------

CAudioSound* Audio_ResolveSound(int32_t id) {
    // Voice ids are refused; a caller holding a voice passes its soundId instead. Ids below the
    // asset count are assets, and the rest up to kVoiceBase are made sounds.
    if (id < 0 || id >= kVoiceBase) return nullptr;
    if (id < Audio_AssetCount()) return Audio_Asset(id);
    return Audio_ResolveMadeSound(id);
}

// A voice in its stop countdown is not found, so to scripts it is gone as soon as the stop is
// asked for, though its source runs a little longer.
CAudioVoice* Audio_FindVoice(int32_t voiceId) {
    for (const auto& v : SoundEngine.voices)
        if (v->active && v->stopCountdown == 0 && v->id == voiceId) return v.get();
    return nullptr;
}

ALuint Audio_VoiceSource(const CAudioVoice& voice) {
    const auto slot = static_cast<size_t>(voice.sourceSlot);
    return voice.sourceSlot >= 0 && slot < SoundEngine.sources.size() ? SoundEngine.sources[slot] : 0;
}

// [allocation] ------------------------------------------------------------------

namespace {

// Brings a voice whose source has run out back to the free state, as Audio_ReleaseVoice does for a
// stopped one.
void ResetVoice(CAudioVoice& v) {
    v.active = false;
    v.stopCountdown = 0;
    v.stopRequested = false;
    Audio_DetachVoice(v);
    // Comes before buffer 0 is set, because that call empties the source's queue.
    Audio_ProcessQueue(&v, v.soundId, 1);
    alSourcei(Audio_VoiceSource(v), AL_BUFFER, 0);
}

bool SourceIdle(const CAudioVoice& v) {
    // A paused source is neither, so a paused voice is not taken for a finished one.
    const ALint st = Audio_SourceState(Audio_VoiceSource(v));
    return st == AL_INITIAL || st == AL_STOPPED;
}

}  // namespace

// Tries in turn the voice a queue already has, a free or finished slot, a new slot, and last a
// voice of lower priority; null when all fail. The voice returned still holds its old id and
// settings, which PrepareVoice overwrites.
CAudioVoice* Audio_AllocateVoice(int32_t soundId, float priority) {
    if (NoAudio()) return nullptr;
    CSoundEngine& e = SoundEngine;
    const bool ogg = Audio_IsOgg(Audio_ResolveSound(soundId));
    // A queue goes back to the voice it used before, active or not, because its buffers sit on
    // that voice's source.
    if (Audio_IsQueueId(soundId))
        for (const auto& v : e.voices)
            if (v->stopCountdown == 0 && v->soundId == soundId) return v.get();
    for (const auto& vp : e.voices) {
        CAudioVoice& v = *vp;
        if (Audio_IsQueueId(v.soundId)) {
            ALint queued = 0;
            alGetSourcei(Audio_VoiceSource(v), AL_BUFFERS_QUEUED, &queued);
            // Even an inactive queue voice is passed over while buffers remain on its source, or
            // another sound would take over a source that still holds them.
            if (queued > 0) continue;
        }
        if (!v.active) return &v;
        if (v.oggVoice) {
            // An Ogg voice told to stop stays active until its stream ends. Another Ogg sound may
            // take the channel over early; an ordinary sound may not, since the stream can still
            // be using the source.
            if (ogg && v.stopRequested && v.stopCountdown == 0) {
                Audio_DetachVoice(v);
                return &v;
            }
            continue;
        }
        // An ordinary voice can still be marked active after its sound has run out, so the
        // source's state decides whether the slot is free.
        if (SourceIdle(v)) {
            ResetVoice(v);
            return &v;
        }
    }
    if (static_cast<int32_t>(e.voices.size()) < e.maxVoices) {
        auto v = std::make_unique<CAudioVoice>();
        // Taken before the push, so the slot equals the voice's index and each voice has a source
        // of its own.
        v->sourceSlot = static_cast<int32_t>(e.voices.size());
        e.voices.push_back(std::move(v));
        return e.voices.back().get();
    }
    // Only a strictly lower priority steals; the first lowest in list order.
    CAudioVoice* candidate = nullptr;
    // For a request of priority 10 and voices of 10, 4 and 4, the first 4 is chosen: 10 is not
    // below 10, and the second 4 is not below the first.
    float lowest = priority;
    for (const auto& v : e.voices) {
        // An ordinary sound cannot steal an Ogg voice, because that voice's stream would go on
        // using the source.
        if (!ogg && v->oggVoice) continue;
        if (v->priority < lowest) {
            lowest = v->priority;
            candidate = v.get();
        }
    }
    if (!candidate) return nullptr;
    Audio_StopVoice(candidate, true);
    // An Ogg voice stays active until its stream ends; take it over now.
    candidate->active = false;
    candidate->stopCountdown = 0;
    return candidate;
}

// [start and stop] --------------------------------------------------------------

bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice) {
    if (NoAudio() || !sound || !voice) return false;
    const ALuint source = Audio_VoiceSource(*voice);
    if (sound->queueFlag) {
        // A queue's buffers are already on the source, so it only has to be set playing.
        alSourcePlay(source);
    } else if (Audio_IsOgg(sound)) {
        ResolveStreamedPath(sound);
        // Here the voice's slot is the channel and -1 stands for no sync group. When OggAudio
        // answers -1, the voice is not marked active.
        if (OggAudio.PlaySound(voice->sourceSlot, sound, voice->loop, voice->listenerMask, -1,
                               sound->startOffset) == -1)
            return false;
    } else {
        // 0 and -1 both mean that the sound has no library buffer, so there is nothing to play.
        if (sound->libraryBuffer < 1) return false;
        alSourcei(source, AL_BUFFER, sound->libraryBuffer);
        ReportPlayError("Error setting sample buffer");
        // Written on every start, since a reused source keeps the looping setting of its last
        // sound.
        alSourcei(source, AL_LOOPING, voice->loop ? 1 : 0);
        if (sound->startOffset > 0) {
            // The offset is set after the buffer it refers to and before the play call that starts
            // from it.
            alSourcef(source, AL_SEC_OFFSET, sound->startOffset);
            CheckError("set track position offset failed");
        }
        alSetPlayListenerMask(voice->listenerMask);
        alSourcePlay(source);
    }
    voice->stopRequested = false;
    // Kept in the voice so that Audio_AllocateVoice and the channel callback can tell its kind
    // without resolving the sound again.
    voice->oggVoice = Audio_IsOgg(sound);
    voice->active = true;
    return true;
}

// Frees the slot but leaves id and soundId as they were: active being false hides the voice from
// Audio_FindVoice, and the old soundId lets Audio_AllocateVoice find a queue's voice again.
void Audio_ReleaseVoice(CAudioVoice* voice) {
    if (!voice) return;
    voice->active = false;
    voice->stopCountdown = 0;
    voice->stopRequested = false;
    Audio_DetachVoice(*voice);
    Audio_ProcessQueue(voice, voice->soundId, 1);
    alSourcei(Audio_VoiceSource(*voice), AL_BUFFER, 0);
}

// Stops in one of two ways: a soft stop mutes the voice and leaves the rest to Audio_Tick, an
// immediate one ends it now.
void Audio_StopVoice(CAudioVoice* voice, bool immediate) {
    // An inactive queue voice is let through, because its source can still hold queued buffers.
    if (NoAudio() || !voice || (!voice->active && !Audio_IsQueueId(voice->soundId))) return;
    const ALuint source = Audio_VoiceSource(*voice);
    if (!immediate) {
        if (voice->stopCountdown != 0) return;
        // The next tick raises this to 2, and the tick after that calls this method again with
        // immediate set. A second soft stop in between returns above and does not restart the
        // count.
        voice->stopCountdown = 1;
        voice->gain = 0.0f;
        voice->priority = kStoppingPriority;
        alSourcef(source, AL_GAIN, 0.0f);
        return;
    }
    voice->stopRequested = true;
    // OggAudio is only told to stop; the voice stays active until its stream ends, so it must not
    // be released here.
    if (Audio_IsOgg(Audio_ResolveSound(voice->soundId))) {
        OggAudio.StopSound(voice->sourceSlot);
        return;
    }
    alSourceStop(source);
    const ALenum err = alGetError();
    if (err != AL_NO_ERROR)
        ReleaseConsole.Output("Error stopping sound %d error code %d\n", voice->soundId, err);
    Audio_ReleaseVoice(voice);
}

bool Audio_VoiceIsPlaying(const CAudioVoice* voice) {
    if (!voice || !voice->active || voice->stopCountdown != 0) return false;
    const CAudioSound* s = Audio_ResolveSound(voice->soundId);
    if (!s) return false;
    // An active Ogg voice counts as playing whatever its source's state, since the end of its
    // stream is what clears active.
    if (Audio_IsOgg(s)) return true;
    const ALint st = Audio_SourceState(Audio_VoiceSource(*voice));
    // A paused voice still counts as playing, so pausing does not make its id stop existing for
    // scripts.
    return st == AL_PLAYING || st == AL_PAUSED;
}

void Audio_StopSound(int32_t id) {
    if (!Audio_Enabled()) return;
    // A voice id stops that one voice, while a sound id stops every voice playing the sound.
    if (id >= kVoiceBase) {
        Audio_StopVoice(Audio_FindVoice(id), false);
        return;
    }
    for (const auto& v : SoundEngine.voices)
        if (v->soundId == id && !v->stopRequested && v->stopCountdown == 0 &&
            (v->active || Audio_IsQueueId(id)))
            Audio_StopVoice(v.get(), false);
}

void Audio_StopAll(int32_t immediate) {
    if (!Audio_Enabled()) return;
    // 0 mutes the voices and lets the next ticks stop them; any other value stops them at once.
    for (const auto& v : SoundEngine.voices) Audio_StopVoice(v.get(), immediate != 0);
}

// [play operations] -------------------------------------------------------------

namespace {

// Resolves the sound and checks its group; the voice to fill, or the result
// to return in result.
CAudioVoice* PrepareVoice(int32_t soundId, float priority, bool loop, int32_t groupFailure,
                          CAudioSound*& sound, int32_t& result) {
    sound = Audio_ResolveSound(soundId);
    if (!sound) {
        ReleaseConsole.Output("Error: no sound exists for soundid %d\n", soundId);
        result = 0;
        return nullptr;
    }
    if (!AudioGroup_IsLoaded(sound->audioGroup)) {
        ReleaseConsole.Output("%s: Audio Group %d is not loaded\n",
                              sound->name.empty() ? "<undefined>" : sound->name.c_str(),
                              sound->audioGroup);
        // The caller picks this answer: -1 for Audio_PlaySimpleSound, 0 for the two positional
        // operations. A sound that does not exist gives 0 in all three.
        result = groupFailure;
        return nullptr;
    }
    CAudioVoice* v = Audio_AllocateVoice(soundId, priority);
    // From here on a failure answers -1, whether no voice could be had or the queue is already
    // playing.
    result = -1;
    if (!v) return nullptr;
    // A queue is started once: its voice keeps playing what is queued next.
    if (Audio_IsQueueId(soundId) && Audio_SourceState(Audio_VoiceSource(*v)) == AL_PLAYING) return nullptr;
    v->id = SoundEngine.nextVoiceId++;
    v->soundId = soundId;
    v->loop = loop;
    v->priority = priority;
    v->gain = 1.0f;
    v->pitch = 1.0f;
    v->fadeFrames = 0;
    // Copied at this point, so a later change of the default mask leaves this voice as it is.
    v->listenerMask = AudioEmitters.defaultMask;
    // A reused slot may still be attached to the emitter of its last sound; it has to be let go
    // before Audio_PlaySound attaches it to another.
    Audio_DetachVoice(*v);
    return v;
}

void SetSourceModel(ALuint source, int32_t falloffModel) {
    const int32_t model = Audio_FalloffModelConstant(falloffModel);
    if (model < 0) ReleaseConsole.Output("Audio falloff is an unknown model\n");
    alSourcei(source, AL_DISTANCE_MODEL, model);
}

}  // namespace

int32_t Audio_PlaySimpleSound(int32_t soundId, float priority, bool loop) {
    if (!Audio_Enabled()) return -1;
    CAudioSound* sound = nullptr;
    int32_t result = -1;
    CAudioVoice* v = PrepareVoice(soundId, priority, loop, -1, sound, result);
    if (!v) return result;
    const ALuint s = Audio_VoiceSource(*v);
    ReportPlayErrorCode("Error before playing sample");
    alSourceListenerMask(s, v->listenerMask);
    // Relative to the listener at offset 0, the sound stays with the listener wherever it moves.
    alSourcei(s, AL_SOURCE_RELATIVE, 1);
    alSourcef(s, AL_MAX_DISTANCE, 100000.0f);
    alSourcef(s, AL_GAIN, sound->gain);
    alSourcef(s, AL_PITCH, sound->pitch);
    alSource3f(s, AL_POSITION, 0, 0, 0);
    alSource3f(s, AL_VELOCITY, 0, 0, 0);
    Audio_StartVoice(sound, v);
    ReportPlayErrorCode("Error playing simple sound");
    return v->id;
}

int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float falloffRef,
                          float falloffMax, float falloffFactor, int32_t falloffModel,
                          bool loop, float priority) {
    if (!Audio_Enabled()) return -1;
    CAudioSound* sound = nullptr;
    int32_t result = -1;
    CAudioVoice* v = PrepareVoice(soundId, priority, loop, 0, sound, result);
    if (!v) return result;
    const ALuint s = Audio_VoiceSource(*v);
    ReportPlayError("Error prior to playing sample");
    alSourceListenerMask(s, v->listenerMask);
    // The position is in world space; the source may have been left relative by an earlier
    // Audio_PlaySimpleSound.
    alSourcei(s, AL_SOURCE_RELATIVE, 0);
    alSourcef(s, AL_MAX_DISTANCE, falloffMax);
    alSourcef(s, AL_GAIN, sound->gain);
    alSourcef(s, AL_PITCH, sound->pitch);
    ReportPlayError("Error setting sample buffer");
    SetSourceModel(s, falloffModel);
    alSourcef(s, AL_REFERENCE_DISTANCE, falloffRef);
    alSourcef(s, AL_ROLLOFF_FACTOR, falloffFactor);
    ReportPlayError("Error playing sample");
    alSource3f(s, AL_POSITION, x, y, z);
    alSource3f(s, AL_VELOCITY, 0, 0, 0);
    ReportPlayError("Error updating sample position");
    Audio_StartVoice(sound, v);
    return v->id;
}

int32_t Audio_PlaySound(int32_t emitterIndex, int32_t soundId, bool loop, float priority) {
    if (!Audio_Enabled()) return -1;
    ReportPlayErrorCode("Error prior to playing sample 2");
    // The emitter is checked before a voice is allocated, so a bad emitter does not cost another
    // sound its voice.
    CAudioEmitter* em = Audio_Emitter(emitterIndex);
    if (!em) return -1;
    if (!em->active) {
        ReleaseConsole.Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n",
                              emitterIndex);
        return -1;
    }
    CAudioSound* sound = nullptr;
    int32_t result = -1;
    CAudioVoice* v = PrepareVoice(soundId, priority, loop, 0, sound, result);
    if (!v) return result;
    // Must follow PrepareVoice, which detaches the voice from any emitter.
    em->AddVoice(v, emitterIndex);
    const ALuint s = Audio_VoiceSource(*v);
    ReportPlayErrorCode("Error prior to playing sample");
    alSourceListenerMask(s, v->listenerMask);
    alSourcei(s, AL_SOURCE_RELATIVE, 0);
    alSourcef(s, AL_MAX_DISTANCE, em->falloffMax);
    SetSourceModel(s, AudioEmitters.falloffModel);
    // A sound gain of 0.5 and an emitter gain of 0.5 start the source at 0.25. The voice's own
    // gain is left out because it has just been set to 1.
    alSourcef(s, AL_GAIN, sound->gain * em->gain);
    alSourcef(s, AL_PITCH, em->pitch * sound->pitch);
    alSourcef(s, AL_REFERENCE_DISTANCE, em->falloffRef);
    alSourcef(s, AL_ROLLOFF_FACTOR, em->falloffFactor);
    alSource3f(s, AL_POSITION, em->x, em->y, em->z);
    alSource3f(s, AL_VELOCITY, em->vx, em->vy, em->vz);
    Audio_StartVoice(sound, v);
    ReportPlayErrorCode("Error playing sample");
    return v->id;
}

// [per-frame update] ------------------------------------------------------------

namespace {

void AdvanceSoundFade(CAudioSound& s) {
    if (s.fadeFrames <= 0) return;
    // Adds one step a frame and stays within 0 to 1: from 1.0 with a step of -0.25, four frames
    // give 0.75, 0.5, 0.25 and 0.
    s.gain = std::fmin(std::fmax(s.gain + s.gainStep, 0.0f), 1.0f);
    --s.fadeFrames;
}

}  // namespace

void Audio_Tick() {
    CSoundEngine& e = SoundEngine;
    if (!e.enabled) return;
    const int64_t now = Timing_Time();
    // The start time is that of the first tick after Audio_Init, not of Audio_Init itself.
    if (!e.startTimeTaken) {
        e.startTime = now;
        e.startTimeTaken = true;
    }
    e.audioTime = now;
    AudioGroup_Tick();
    Audio_PushListener();
    CheckError("Audio_Tick Start");
    // Runs before the voice loop, so a voice released through the callback is already inactive
    // there and gets skipped.
    OggAudio.Update(static_cast<int32_t>(e.voices.size()),
                    OggVoiceAccess{VoiceOnChannelPlaysOgg, ReleaseVoiceOnChannel});
    Audio_CollectStreams();
    // Sound fades advance before the voices are updated, so the gains set below use this frame's
    // values.
    for (int32_t i = 0; i < Audio_AssetCount(); ++i)
        if (CAudioSound* s = Audio_Asset(i)) AdvanceSoundFade(*s);
    for (auto& s : AudioMadeSounds.bufferSounds)
        if (s) AdvanceSoundFade(*s);
    for (auto& s : AudioMadeSounds.queues)
        if (s) AdvanceSoundFade(*s);
    for (const auto& vp : e.voices) {
        CAudioVoice& v = *vp;
        if (!v.active) continue;
        if (v.stopCountdown != 0) {
            const int32_t c = v.stopCountdown;
            v.stopCountdown = c + 1;
            // Count 1 only moves on to 2; at 2 the voice is really stopped. An ordinary voice is
            // released there with its count back at 0, while an Ogg voice goes on at 3 until the
            // next tick clears it, and from then on Audio_AllocateVoice may take it over.
            if (c == 2) Audio_StopVoice(&v, true);
            else if (c >= 3) v.stopCountdown = 0;
            // Skipping the gain update keeps a stopping voice at the gain of 0 that
            // Audio_StopVoice gave it.
            continue;
        }
        if (v.fadeFrames > 0) {
            v.gain += v.gainStep;
            // Written as a negated test so that a gain that is not a number also becomes 0.
            if (!(v.gain >= 0.0f)) v.gain = 0.0f;
            if (v.gain > 1.0f) v.gain = 1.0f;
            --v.fadeFrames;
        }
        const CAudioSound* s = Audio_ResolveSound(v.soundId);
        // A sound gain of 0.8, a voice gain of 0.5 and an emitter gain of 1 give 0.4. A sound that
        // no longer resolves counts as 1.
        alSourcef(Audio_VoiceSource(v), AL_GAIN,
                  (s ? s->gain : 1.0f) * v.gain * Audio_VoiceEmitterGain(v));
    }
    Audio_UpdateEmitters();
    Audio_TickRecorders();
    Audio_ProcessQueues();
    CheckError("Audio_Tick End");
}

// True for what OggAudio decodes, streamed or compressed; a null sound gives false, so callers can
// pass an unresolved one.
bool Audio_IsOgg(const CAudioSound* s) {
    return s && (s->streamed || s->compressed);
}
