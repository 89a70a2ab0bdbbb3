// Sections: [tables] [buffer sounds] [play queues] [streams] [shutdown]
#include "engine/audio/audio_buffer_sounds.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/audio/audio_voices.h"
#include "engine/audio/ogg_audio.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/support/async_requests.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_map.h"
#include "engine/support/save_area.h"

// Creates, queues and frees the sounds made at run time, with one table per kind, where an id is
// the table's base plus the slot. Audio_CreateBufferSound copies PCM into a library buffer, and
// Audio_QueueSound puts such a sound on the source of the queue's single voice.
// Audio_ProcessQueues later takes the played buffers off, frees their sounds and posts an event
// for each. A stream holds only a file path and goes in two steps: Audio_DestroyStream marks it,
// and Audio_CollectStreams frees the record once OggAudio has let go of it.
CAudioMadeSounds AudioMadeSounds;

namespace {

constexpr int32_t kFormatU8 = 1;
constexpr int32_t kFormatS16 = 4;

// A non-fatal error through the error report (the console without one).
void ShowError(const char* message) {
    if (RuntimeErrors.sink.raise)
        RuntimeErrors.sink.raise(message, false);
    else
        ErrorConsole.Output("%s\n", message);
}

// Reading the error also clears it, so a failure logged here is not blamed on the next library
// call.
void CheckError(const char* where) {
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) ReleaseConsole.Output("OpenAL error: %d (%s)\n", e, where);
}

// [tables] ----------------------------------------------------------------------

using Table = std::vector<std::unique_ptr<CAudioSound>>;

// Subtracts in 64 bits, since a very negative id minus the base would overflow 32. Id 200003 with
// base 200000 is slot 3; an empty slot gives null just as an id outside the table does.
CAudioSound* InTable(Table& table, int32_t id, int32_t base) {
    const int64_t slot = static_cast<int64_t>(id) - base;
    if (slot < 0 || slot >= static_cast<int64_t>(table.size())) return nullptr;
    return table[static_cast<size_t>(slot)].get();
}

// The first empty slot, else one more grown by step.
size_t TakeSlot(Table& table, size_t step) {
    // Freed slots are reused first, so the id of a freed sound can later name a new one.
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) return i;
    const size_t slot = table.size();
    // The new slots are null and the caller must fill the returned one. A full table of 16 with
    // step 16 returns slot 16 and grows to 32. Only the owning pointers move, so a CAudioSound*
    // held elsewhere stays valid.
    table.resize(slot + step);
    return slot;
}

// Callers run this while the id still resolves: before they delete the sound's library buffer or
// mark a stream as deleted.
void StopVoicesOf(int32_t soundId) {
    for (const auto& v : SoundEngine.voices)
        if (v->soundId == soundId) Audio_StopVoice(v.get(), true);
}

void PostQueueEvent(int32_t queueId, int32_t bufferIndex, int32_t shutdown) {
    const DsMapPair pairs[] = {{"queue_id", static_cast<double>(queueId), nullptr},
                               {"buffer_id", static_cast<double>(bufferIndex), nullptr},
                               {"queue_shutdown", static_cast<double>(shutdown), nullptr}};
    const int32_t map = CreateDsMapFromPairs(pairs, 3);
    if (map >= 0) PostDsMapAsyncEvent(map, ASYNC_EVENT_AUDIO_PLAYBACK);
}

// Unqueues the source's played buffers, frees their buffer sounds and
// reports each (with an event when the voice plays a queue).
void UnqueueProcessed(ALuint source, int32_t voiceSoundId, int32_t shutdown) {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint id = 0;
        // Buffers leave the queue oldest first, one at a time, so each can be matched to its sound
        // and the events keep playing order. A buffer must be off the source before it can be
        // deleted.
        alSourceUnqueueBuffers(source, 1, &id);
        // Stays -1 when no buffer sound owns the library buffer, and the event then reports -1.
        int32_t bufferIndex = -1;
        Table& sounds = AudioMadeSounds.bufferSounds;
        for (size_t slot = 0; slot < sounds.size(); ++slot) {
            if (sounds[slot] && sounds[slot]->libraryBuffer == static_cast<int32_t>(id)) {
                // Copied before the call below, which destroys the record it is read from.
                bufferIndex = sounds[slot]->bufferIndex;
                Audio_FreeBufferSound(kBufferSoundBase + static_cast<int32_t>(slot));
                break;
            }
        }
        // Voices that do not play a queue have their played buffers freed in the same way but post
        // no event.
        if (Audio_IsQueueId(voiceSoundId)) PostQueueEvent(voiceSoundId, bufferIndex, shutdown);
    }
}

}  // namespace

CAudioSound* Audio_ResolveMadeSound(int32_t id) {
    CAudioMadeSounds& m = AudioMadeSounds;
    if (id >= kBufferSoundBase && id < kQueueBase) return InTable(m.bufferSounds, id, kBufferSoundBase);
    if (Audio_IsQueueId(id)) return InTable(m.queues, id, kQueueBase);
    if (id >= kStreamBase && id < kVoiceBase) {
        CAudioSound* s = InTable(m.streams, id, kStreamBase);
        // A destroyed stream stops resolving at once, although its record stays in the table until
        // Audio_CollectStreams can free it.
        return s && !s->deleted ? s : nullptr;
    }
    return nullptr;
}

// [buffer sounds] ---------------------------------------------------------------

int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset,
                                int32_t length, int32_t channels) {
    if (format != kFormatU8 && format != kFormatS16) {
        ShowError("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    IBuffer* b = GetBuffer(buffer);
    if (!b) {
        ReleaseConsole.Output("audio_create_buffer_sound: Invalid buffer id: %d\n", buffer);
        return -1;
    }
    if (b->m_UsedSize == 0) {
        ReleaseConsole.Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n",
                              buffer);
        return -1;
    }
    if (channels < 0 || channels > 2) {
        ShowError("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    // A negative offset counts as 0, so it must be raised before the range check below uses it.
    offset = std::max(offset, 0);
    // In 64 bits, so that a large offset and length cannot wrap past the check.
    if (length < 0 || static_cast<int64_t>(offset) + length > b->m_UsedSize) {
        ReleaseConsole.Output(
            "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d "
            "length %d",
            offset, length);
        return -1;
    }
    // The arguments have all been checked by now, so a refused call takes no slot and does not
    // raise the use count.
    Table& table = AudioMadeSounds.bufferSounds;
    const size_t slot = TakeSlot(table, 16);
    table[slot] = std::make_unique<CAudioSound>();
    CAudioSound& s = *table[slot];
    ALuint id = 0;
    alGenBuffers(1, &id);
    CheckError("Audio_CreateBufferSound(1)");
    // The samples are not converted to the limited rate: data recorded at 96000 is played at
    // 48000, at half speed.
    rate = std::clamp(rate, 1000, 48000);
    // Only layout 1 has two channels. Layout 2 (3D) is stored as mono, because the library
    // positions only mono buffers in space.
    const bool stereo = channels == 1;
    const bool eight = format == kFormatU8;
    const ALenum alFormat = stereo ? (eight ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16)
                                   : (eight ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16);
    const int32_t size = length > 0 ? length : b->m_UsedSize - offset;
    // An offset equal to the used size passes the check with length 0 and leaves size 0, so at
    // least one byte is asked for.
    void* copy = VT_ALLOC(static_cast<size_t>(std::max(size, 1)));
    std::memcpy(copy, b->m_pData + offset, static_cast<size_t>(size));
    alBufferData(id, alFormat, copy, size, rate);
    const ALenum e = alGetError();
    if (e == AL_NO_ERROR) {
        // On success the copy belongs to the library buffer and must not be freed here. On failure
        // it was not taken over, so the other branch frees it.
        alBufferOwnData(id);
    } else {
        VT_FREE(copy);
        ReleaseConsole.Output("OpenAL error: %d (%s)\n", e, "Audio_CreateBufferSound(2)");
    }
    s.libraryBuffer = static_cast<int32_t>(id);
    s.channels = stereo ? 2 : 1;
    s.sampleRate = rate;
    s.bufferIndex = buffer;
    s.bufferSerial = GetBufferSerial(buffer);
    // Bytes divided by bytes per frame, then by the rate: 176400 bytes of 16-bit stereo at 44100
    // are 176400 / 4 / 44100 = 1 second.
    s.length = static_cast<float>(size) / static_cast<float>((eight ? 1 : 2) * s.channels) /
               static_cast<float>(rate);
    // Paired with the decrement in Audio_FreeBufferSound, which uses the serial stored above to
    // find out whether the id still names this same buffer.
    ++b->m_UseCount;
    return kBufferSoundBase + static_cast<int32_t>(slot);
}

int32_t Audio_FreeBufferSound(int32_t id) {
    if (id < kBufferSoundBase || id >= kQueueBase) return 0;
    CAudioSound* s = InTable(AudioMadeSounds.bufferSounds, id, kBufferSoundBase);
    if (!s) return 0;
    // Voices stop first, because the library refuses to delete a buffer that a source still uses.
    StopVoicesOf(id);
    // The slot may hold another buffer by now: only the one counted is lowered.
    IBuffer* b = GetBuffer(s->bufferIndex);
    if (b && GetBufferSerial(s->bufferIndex) == s->bufferSerial && b->m_UseCount > 0) --b->m_UseCount;
    if (s->libraryBuffer > 0) {
        const ALuint lb = static_cast<ALuint>(s->libraryBuffer);
        alDeleteBuffers(1, &lb);
    }
    // This destroys the record, so s must not be used after it.
    AudioMadeSounds.bufferSounds[static_cast<size_t>(id - kBufferSoundBase)].reset();
    return 1;
}

// [play queues] -----------------------------------------------------------------

int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels) {
    if (channels > 2) {
        ShowError("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    if (format != kFormatU8 && format != kFormatS16) {
        ShowError("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    Table& table = AudioMadeSounds.queues;
    const size_t slot = TakeSlot(table, 1);
    table[slot] = std::make_unique<CAudioSound>();
    CAudioSound& q = *table[slot];
    q.queueFlag = true;
    q.queueFormat = format;
    q.queueChannelLayout = channels;
    // The same limits as in Audio_CreateBufferSound, so passing this rate on for each queued
    // buffer changes nothing there.
    q.sampleRate = std::clamp(rate, 1000, 48000);
    q.libraryBuffer = -1;
    // A length of 0 counts as known, so Audio_SoundLength answers 0 for a queue instead of asking
    // the library about a buffer it does not have.
    q.length = 0;
    const int32_t id = kQueueBase + static_cast<int32_t>(slot);
    ReleaseConsole.Output("create queue %d\n", id);
    return id;
}

CAudioVoice* Audio_QueueVoice(int32_t queueId) {
    const CAudioSound* q = InTable(AudioMadeSounds.queues, queueId, kQueueBase);
    if (!q || q->queueVoiceSlot < 0) return nullptr;
    const auto slot = static_cast<size_t>(q->queueVoiceSlot);
    if (slot >= SoundEngine.voices.size()) return nullptr;
    CAudioVoice* v = SoundEngine.voices[slot].get();
    // The slot is only remembered, not reserved: once the voice has been given to another sound
    // its soundId differs, and the queue counts as having no voice.
    return v->soundId == queueId ? v : nullptr;
}

int32_t Audio_QueueSound(int32_t queue, int32_t buffer, int32_t offset, int32_t length) {
    if (!Audio_Enabled()) return -1;
    CAudioSound* q = Audio_IsQueueId(queue) ? InTable(AudioMadeSounds.queues, queue, kQueueBase) : nullptr;
    if (!q) {
        ReleaseConsole.Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queue);
        return -1;
    }
    // Each buffer takes the queue's format, rate and layout, since the library requires the
    // buffers queued on one source to share a format.
    const int32_t soundId = Audio_CreateBufferSound(buffer, q->queueFormat, q->sampleRate, offset,
                                                    length, q->queueChannelLayout);
    // A failed creation returned -1, which resolves to null, so this one test covers it.
    CAudioSound* sound = Audio_ResolveMadeSound(soundId);
    if (!sound) {
        ReleaseConsole.Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    CAudioVoice* v = Audio_QueueVoice(queue);
    if (!v) {
        v = Audio_AllocateVoice(queue, 10.0f);
        if (!v) {
            // Nothing will ever play it: the buffer is not kept in use.
            Audio_FreeBufferSound(soundId);
            return -1;
        }
        v->id = SoundEngine.nextVoiceId++;
        v->soundId = queue;
        v->gain = 1.0f;
        v->fadeFrames = 0;
        v->listenerMask = 1;
        v->loop = false;
        v->priority = 10.0f;
        const ALuint s = Audio_VoiceSource(*v);
        alSourcef(s, AL_MAX_DISTANCE, 100000.0f);
        alSourcef(s, AL_GAIN, q->gain);
        alSourcef(s, AL_PITCH, q->pitch);
        // The source is fixed to the listener at distance zero with no distance model, so a queue
        // sounds the same wherever the listener moves.
        alSourcei(s, AL_SOURCE_RELATIVE, 1);
        alSource3f(s, AL_POSITION, 0, 0, 0);
        alSource3f(s, AL_VELOCITY, 0, 0, 0);
        alSourcei(s, AL_DISTANCE_MODEL, AL_NONE);
        // Audio_QueueVoice uses this number as an index into SoundEngine.voices, so a voice's
        // sourceSlot must equal its position there.
        q->queueVoiceSlot = v->sourceSlot;
    }
    const ALuint source = Audio_VoiceSource(*v);
    if (sound->libraryBuffer > 0) {
        const ALuint lb = static_cast<ALuint>(sound->libraryBuffer);
        alSourceQueueBuffers(source, 1, &lb);
        if (alGetError() != AL_NO_ERROR)
            ReleaseConsole.Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        alSourcei(source, AL_LOOPING, 0);
    }
    if (alGetError() != AL_NO_ERROR)
        ReleaseConsole.Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return v->id;
}

// The second argument is ignored: the id reported in the events is the voice's own soundId.
void Audio_ProcessQueue(CAudioVoice* voice, int32_t, int32_t shutdown) {
    if (!voice) return;
    UnqueueProcessed(Audio_VoiceSource(*voice), voice->soundId, shutdown);
}

void Audio_ProcessQueues() {
    Table& queues = AudioMadeSounds.queues;
    for (size_t slot = 0; slot < queues.size(); ++slot) {
        if (!queues[slot]) continue;
        const int32_t id = kQueueBase + static_cast<int32_t>(slot);
        CAudioVoice* found = nullptr;
        for (const auto& v : SoundEngine.voices)
            if (v->stopCountdown == 0 && v->soundId == id) {
                found = v.get();
                break;
            }
        // found is null when the queue has no voice or its voice is counting down to a stop, and
        // the call then does nothing.
        Audio_ProcessQueue(found, id, 0);
    }
}

int32_t Audio_FreePlayQueue(int32_t queue) {
    if (!Audio_IsQueueId(queue) || !InTable(AudioMadeSounds.queues, queue, kQueueBase)) return 0;
    if (CAudioVoice* v = Audio_QueueVoice(queue)) {
        // Playing and stopping marks every queued buffer processed.
        const ALuint source = Audio_VoiceSource(*v);
        alSourcePlay(source);
        alSourceStop(source);
        // These events all carry queue_shutdown 1, even for a buffer that had finished but was not
        // yet collected by Audio_ProcessQueues.
        UnqueueProcessed(source, v->soundId, 1);
        Audio_StopVoice(v, true);
    }
    AudioMadeSounds.queues[static_cast<size_t>(queue - kQueueBase)].reset();
    return 1;
}

// [streams] ---------------------------------------------------------------------

int32_t Audio_CreateStream(const char* fileName) {
    char path[2048];
    const char* name = fileName ? fileName : "";
    // The save area is tried first, so a file there hides a bundle file of the same name. path
    // holds the result of whichever half succeeded.
    if (!(SaveFileExists(name) && MakeSaveAreaPath(path, sizeof path, name)) &&
        !(BundleFileExists(name) && MakeBundlePath(path, sizeof path, name))) {
        ReleaseConsole.Output("audio_create_stream : could not file file '%s'\n", name);
        return -1;
    }
    Table& table = AudioMadeSounds.streams;
    const size_t slot = TakeSlot(table, 1);
    table[slot] = std::make_unique<CAudioSound>();
    CAudioSound& s = *table[slot];
    s.streamed = s.compressed = true;
    s.fileName = s.resolvedPath = path;
    s.name = name;
    s.libraryBuffer = 0;
    s.length = 0;
    const int32_t id = kStreamBase + static_cast<int32_t>(slot);
    ReleaseConsole.Output("create stream %d\n", id);
    return id;
}

int32_t Audio_DestroyStream(int32_t id) {
    if (id < kStreamBase || id >= kVoiceBase) {
        ReleaseConsole.Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    CAudioSound* s = InTable(AudioMadeSounds.streams, id, kStreamBase);
    if (!s) return -1;
    StopVoicesOf(id);
    // Only marked, because a streaming channel may still be reading the record. The slot stays
    // taken until then, so its id is not given to a new stream.
    s->deleted = true;
    return 1;
}

void Audio_CollectStreams() {
    // The order of the tests keeps ForgetSound from being called for streams that were not
    // destroyed. When it returns false, the record waits for a later call.
    for (auto& s : AudioMadeSounds.streams)
        if (s && s->deleted && OggAudio.ForgetSound(s.get())) s.reset();
}

// [shutdown] --------------------------------------------------------------------

void Audio_FreeMadeSounds() {
    CAudioMadeSounds& m = AudioMadeSounds;
    // Each buffer sound goes through Audio_FreeBufferSound, which also deletes its library buffer
    // and lowers the binary buffer's use count. Queue records hold neither, so clearing their
    // table is enough.
    for (size_t slot = 0; slot < m.bufferSounds.size(); ++slot)
        Audio_FreeBufferSound(kBufferSoundBase + static_cast<int32_t>(slot));
    m.bufferSounds.clear();
    m.queues.clear();
    for (auto& s : m.streams)
        if (s) OggAudio.ForgetSound(s.get());
    m.streams.clear();
}
