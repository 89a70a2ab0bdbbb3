// Sections: [creation and requests] [mixing] [the group thread's pass]
#include "engine/audio/ogg_sync.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/audio/audio_sound.h"
#include "engine/runtime/console.h"

// [creation and requests] -----------------------------------------------------

namespace {

// Declared ahead because CreateSyncGroupThread passes its address to the worker, while the body
// needs SyncPass from the end of the file.
void SyncThreadBody(::Thread* self);

}  // namespace

// Null both for an index out of range and for the empty slot of a destroyed group, so callers must
// test the result.
COggSyncThread* COggAudio::SyncGroup(int32_t group) {
    if (group < 0 || group >= static_cast<int32_t>(m_syncGroups.size())) return nullptr;
    return m_syncGroups[static_cast<size_t>(group)].get();
}

int32_t COggAudio::CreateSyncGroupThread(bool loop) {
    // The first empty slot is reused before the list grows. Destroying a group leaves its slot in
    // place, so the indices held for other groups stay valid.
    size_t slot = 0;
    while (slot < m_syncGroups.size() && m_syncGroups[slot]) ++slot;
    if (slot == m_syncGroups.size()) m_syncGroups.emplace_back();
    auto g = std::make_unique<COggSyncThread>();
    g->loop = loop;
    g->groupIndex = static_cast<int32_t>(slot);
    // A group gets as many channels as one pool thread serves: 32 served channels on 4 threads
    // give 8.
    const int32_t capacity = m_threadCount > 0 ? m_servedChannels / m_threadCount : 0;
    for (int32_t k = 0; k < capacity; ++k) g->channels.push_back(std::make_unique<SOggChannel>());
    alGenSources(1, &g->source);
    // Silent until StartGroup has queued the first two halves and raises the gain to 1.
    alSourcef(g->source, AL_GAIN, 0.0f);
    alSourcei(g->source, AL_DISTANCE_MODEL, 0);
    alSourcei(g->source, AL_NON_POSITIONAL, 1);
    alGenBuffers(2, g->buffers);
    // Sixteen bytes are set aside per channel; SyncPass writes channel k's command at k * 16.
    g->commandCopies.assign(static_cast<size_t>(capacity) * 16, 0);
    COggSyncThread* raw = g.get();
    // The worker is handed the group's own address, not the slot's, so the list may grow while the
    // thread runs.
    m_syncGroups[slot] = std::move(g);
    if (m_startThreads && !raw->worker.Start(&SyncThreadBody, raw)) {
        ReleaseConsole.Output("Error %d creating ogg thread\n", raw->worker.Error());
        alDeleteBuffers(2, raw->buffers);
        alDeleteSources(1, &raw->source);
        m_syncGroups[slot].reset();
        return -1;
    }
    raw->created = true;
    return static_cast<int32_t>(slot);
}

int32_t COggAudio::AddSyncGroupSound(int32_t group, CAudioSound* sound, bool loop,
                                     int32_t listenerMask, float startSeconds) {
    COggSyncThread* g = SyncGroup(group);
    if (!g) return 0;
    const int32_t index = g->soundsAdded++;
    // The count runs on past the capacity: with 8 channels, the ninth sound gets index 8 and is
    // not posted.
    if (index >= static_cast<int32_t>(g->channels.size())) {
        ReleaseConsole.Output("Too many sounds added to sync group, not adding this one.\n");
        return index;
    }
    SOggChannel& ch = *g->channels[static_cast<size_t>(index)];
    // The command, sound and active flag change under one lock, so a pass does not take a command
    // whose sound is not yet set.
    MutexLock lock(g->mutex);
    ch.command = loop ? (kOggPlay | kOggLoop) : kOggPlay;
    ch.listenerMask = listenerMask;
    ch.seekSeconds = startSeconds > 0 ? startSeconds : 0.0f;
    if (startSeconds > 0) ch.command |= kOggSeek;
    ch.pending = sound;
    ch.active = true;
    ch.buffersPlayed = 0;
    return index;
}

void COggAudio::PlaySyncGroup(int32_t group) {
    COggSyncThread* g = SyncGroup(group);
    if (!g || g->soundsAdded < 1) return;
    MutexLock lock(g->mutex);
    // Only a request: the thread opens the streams in its next pass. The playing flag is set here,
    // so the group counts as playing before that pass has run.
    g->startRequest = true;
    g->playing = true;
}

void COggAudio::StopSyncGroup(int32_t group) {
    if (COggSyncThread* g = SyncGroup(group)) {
        MutexLock lock(g->mutex);
        g->stopRequest = true;
        g->playing = false;
    }
}

void COggAudio::PauseSyncGroup(int32_t group) {
    if (COggSyncThread* g = SyncGroup(group)) {
        MutexLock lock(g->mutex);
        g->pauseRequest = true;
    }
}

void COggAudio::ResumeSyncGroup(int32_t group) {
    if (COggSyncThread* g = SyncGroup(group)) {
        MutexLock lock(g->mutex);
        g->resumeRequest = true;
    }
}

bool COggAudio::IsSyncGroupPlaying(int32_t group) {
    COggSyncThread* g = SyncGroup(group);
    return g && g->playing;
}

double COggAudio::GetSyncGroupTrackPos(int32_t group) {
    COggSyncThread* g = SyncGroup(group);
    if (!g) return 0;
    int32_t rate = 44100;
    CAudioSound* first = g->channels.empty() ? nullptr : g->channels[0]->current;
    if (!first && !g->channels.empty()) first = g->channels[0]->pending;
    // The first channel's sound gives the rate, as it does for the mix in StartGroup. Before the
    // first start there is no current sound, so the posted one is used, and its stream is read if
    // its rate is not yet known.
    if (first) {
        if (first->sampleRate <= 0) GetOggSoundInfo(first);
        if (first->sampleRate > 0) rate = first->sampleRate;
    }
    ALfloat offset = 0;
    alGetSourcef(g->source, AL_SAMPLE_OFFSET, &offset);
    // The library's offset counts from the start of the queue, and playedFrames holds what has
    // left the queue. With two stereo halves gone (8,192 frames) and an offset of 628 at 44,100
    // Hz, the position is 0.2 seconds.
    return (static_cast<double>(g->playedFrames) + offset) / rate;
}

void COggAudio::DestroySyncGroup(int32_t group) {
    COggSyncThread* g = SyncGroup(group);
    if (!g) return;
    {
        // The lock must be released before the join, because the worker needs it to take the
        // request.
        MutexLock lock(g->mutex);
        g->destroyRequest = true;
    }
    // The last pass stops the source, empties its queue and closes the channels. That has to come
    // before the deletions below, since the library refuses to delete a buffer that is still
    // queued.
    if (m_startThreads && g->created)
        g->worker.Join();
    else
        RunSyncPass(group);
    FlushOggThreadMessages(g->mutex, g->messages, group);
    alDeleteBuffers(2, g->buffers);
    alDeleteSources(1, &g->source);
    for (auto& ch : g->channels)
        if (ch->streamState != 0) ov_clear(&ch->vf);
    m_syncGroups[static_cast<size_t>(group)].reset();
}

// [mixing] --------------------------------------------------------------------

int32_t FillAndMixSyncChannel(SOggChannel& ch, COggSyncThread& group, int16_t* half, bool looping) {
    // FillStreamBuffer flips nextHalf, so the index of the half it is about to fill must be kept
    // first.
    const int decodedHalf = ch.nextHalf;
    // Buffer 0 means decode only: the bytes go into the group's mix, not to a library buffer of
    // their own.
    const int32_t bytes = FillStreamBuffer(ch, 0, looping, group.mutex, group.messages);
    const float g0 = ch.appliedGain;
    const float g1 = ch.current ? ch.current->gain : 0.0f;
    const int32_t n = bytes / 2;
    const uint8_t* src = ch.Half(decodedHalf);
    for (int32_t i = 0; i < n; ++i) {
        int16_t sample;
        std::memcpy(&sample, src + 2 * i, 2);
        // The gain moves in a straight line from the last applied value to the sound's present
        // one, which avoids a click. Going from 0 to 1 over 8,192 values, value 4,096 is scaled by
        // 0.5. With nothing decoded the loop does not run, so n is not 0 here.
        const float gain = g0 + (g1 - g0) * static_cast<float>(i) / static_cast<float>(n);
        // Summed and held within 16 bits in float, before any conversion: a
        // script may set a sound's gain far above 1, where the product no
        // longer fits an integer. A gain that is not a number adds nothing.
        const float sum = static_cast<float>(half[i]) + static_cast<float>(sample) * gain;
        if (sum == sum) half[i] = static_cast<int16_t>(std::clamp(sum, -32767.0f, 32767.0f));
    }
    // The next half starts its ramp where this one ended.
    ch.appliedGain = g1;
    return bytes;
}

namespace {

// The stream is closed before active is cleared. ForgetSound refuses while a channel is active
// with the sound, so the sound cannot be given up while the decoder still reads it.
void CloseSyncChannel(COggSyncThread& g, SOggChannel& ch) {
    OggCloseChannel(ch);
    MutexLock lock(g.mutex);
    ch.active = false;
}

void MixSyncChannels(COggSyncThread& g, int16_t* half) {
    for (int32_t k = 0; k < g.mixed; ++k) {
        SOggChannel& ch = *g.channels[static_cast<size_t>(k)];
        const float soundGain = ch.current ? ch.current->gain : 0.0f;
        // A sound that is silent now and was silent at the end of its last half is not decoded at
        // all, which saves the work; the seek below puts it back in step once it is audible.
        if (ch.appliedGain < 0.01f && soundGain < 0.01f) continue;
        bool active = false;
        {
            // Held just for the flag, so the main thread does not wait on this lock through a
            // whole decode.
            MutexLock lock(g.mutex);
            active = ch.active;
        }
        if (!active || ch.streamState == 0) continue;
        ++ch.buffersPlayed;
        if (ch.lengthFrames > 0) {
            // The group's frame count is the common clock. At 12,288 decoded frames, a sound of
            // 10,000 frames belongs at 2,288. One that was decoded without a break is there
            // already and needs no seek.
            const int64_t target = g.decodedFrames % ch.lengthFrames;
            if (ov_pcm_tell(&ch.vf) != target) ov_pcm_seek(&ch.vf, target);
        }
        // The state is tested after the fill, so the last half of a finishing stream is still
        // mixed before its channel closes.
        if (FillAndMixSyncChannel(ch, g, half, g.loop) == 0 || ch.streamState == 3)
            CloseSyncChannel(g, ch);
    }
}

// 4,096 frames for stereo and 8,192 for mono, as each value takes two bytes.
int32_t FramesPerHalf(const COggSyncThread& g) {
    return kOggHalfBytes / (2 * FormatChannelCount(g.format));
}

// The source must be stopped first, as the callers do: only buffers the library counts as
// processed can be unqueued. An error ends the loop, which would otherwise not finish.
void UnqueueAllSync(COggSyncThread& g) {
    ALint queued = 0;
    alGetSourcei(g.source, AL_BUFFERS_QUEUED, &queued);
    ALuint ids[2];
    while (queued > 0) {
        const ALsizei n = std::min<ALint>(queued, 2);
        alSourceUnqueueBuffers(g.source, n, ids);
        if (alGetError() != AL_NO_ERROR) break;
        queued -= n;
    }
}

// Opens every posted sound from its beginning and primes both buffers. False
// when a sound could not be opened (the group then ends itself).
bool StartGroup(COggSyncThread& g) {
    // Mixing adds to what a half already holds, so both must start as silence.
    std::memset(g.mixBlock.data(), 0, g.mixBlock.size());
    g.decodedFrames = 0;
    g.playedFrames = 0;
    alSourceStop(g.source);
    // Both buffers are given new data below, which the library refuses while they are queued.
    UnqueueAllSync(g);
    g.mixed = 0;
    for (size_t k = 0; k < g.channels.size(); ++k) {
        SOggChannel& ch = *g.channels[k];
        if (!ch.pending) continue;
        if (ch.streamState != 0) OggCloseChannel(ch);
        ch.current = ch.pending;
        // One past the highest channel that has a sound: with sounds in channels 0 and 2 it is 3,
        // and the loops over it must allow for the gap.
        g.mixed = static_cast<int32_t>(k) + 1;
    }
    for (int32_t k = 0; k < g.mixed; ++k) {
        SOggChannel& ch = *g.channels[static_cast<size_t>(k)];
        if (!ch.current) continue;
        // Starts at the sound's own gain, so the first half has no ramp.
        ch.appliedGain = ch.current->gain;
        if (OggOpenChannel(ch, g.mutex, g.messages) != 0) {
            OggThreadPrintf(g.mutex, g.messages, "failed to open stream file!");
            // The next pass sees this, closes the channels and ends the thread.
            g.endRequest = true;
            return false;
        }
        ch.streamState = 2;
        ch.buffersPlayed = 0;
        const ogg_int64_t total = ov_pcm_total(&ch.vf, -1);
        // With an unknown length the modulo in MixSyncChannels leaves the group's frame count
        // unchanged.
        ch.lengthFrames = total > 0 ? total : INT64_MAX;
        ch.nextHalf = 0;
        if (ch.current->gain >= 0.01f && FillAndMixSyncChannel(ch, g, g.Half(0), g.loop) == 0)
            CloseSyncChannel(g, ch);
    }
    const SOggChannel& first = *g.channels[0];
    // The first channel sets the format and rate of the whole mix.
    g.format = first.channelCount == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    g.rate = first.rate > 0 ? first.rate : 44100;
    alBufferData(g.buffers[0], g.format, g.Half(0), kOggHalfBytes, g.rate);
    // Must come before the second half is mixed, since MixSyncChannels takes each stream's
    // position from this count.
    g.decodedFrames += FramesPerHalf(g);
    MixSyncChannels(g, g.Half(1));
    alBufferData(g.buffers[1], g.format, g.Half(1), kOggHalfBytes, g.rate);
    g.decodedFrames += FramesPerHalf(g);
    alSourceQueueBuffers(g.source, 2, g.buffers);
    alSourcePlay(g.source);
    alSourcef(g.source, AL_GAIN, 1.0f);
    // Buffer 0 leaves the queue first and was filled from half 0, so that half is the first to be
    // rewritten.
    g.nextHalf = 0;
    return true;
}

// [the group thread's pass] ---------------------------------------------------

bool SyncPass(COggSyncThread& g, bool suspended) {
    g.suspendAcknowledged = suspended;
    // While suspended, the pass takes no requests; they stay posted for the first pass after the
    // suspension.
    if (suspended) return true;
    bool end = false, start = false, stop = false, pause = false, resume = false;
    {
        MutexLock lock(g.mutex);
        end = g.endRequest || g.destroyRequest;
        // Swapping with false takes a request and clears it in one step, so it is acted on once.
        // The end flags are left set.
        std::swap(start, g.startRequest);
        std::swap(stop, g.stopRequest);
        std::swap(pause, g.pauseRequest);
        std::swap(resume, g.resumeRequest);
        for (size_t k = 0; k < g.channels.size(); ++k) {
            g.commandCopies[k * 16] = g.channels[k]->command;
            g.channels[k]->command = 0;
            g.channels[k]->seekMs = OggSeekMilliseconds(g.channels[k]->seekSeconds);
        }
    }
    if (end) {
        alSourceStop(g.source);
        UnqueueAllSync(g);
        MutexLock lock(g.mutex);
        for (auto& ch : g.channels) {
            OggCloseChannel(*ch);
            ch->active = false;
        }
        return false;
    }
    ALint state = 0;
    // Read once, before any request is handled; the tests below use this earlier state even if a
    // start or stop has changed it since.
    alGetSourcei(g.source, AL_SOURCE_STATE, &state);
    if (start) {
        if (state == AL_PLAYING) {
            OggThreadPrintf(g.mutex, g.messages,
                            "OggSyncThread already playing, ignoring new play request\n");
            return true;
        }
        if (!StartGroup(g)) return true;
    }
    if (stop) {
        alSourceStop(g.source);
        UnqueueAllSync(g);
        // With no channels to mix, later passes do not take the stopped source for one that ran
        // dry and start it again.
        g.mixed = 0;
    }
    // A stopped source with channels still mixed has played both halves before the thread could
    // refill them. It is refilled here like a playing one and then restarted.
    if (state == AL_PLAYING || (state == AL_STOPPED && g.mixed > 0)) {
        ALint processed = 0;
        alGetSourcei(g.source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed; ++i) {
            ALuint id = 0;
            alSourceUnqueueBuffers(g.source, 1, &id);
            // The library's offset drops by these frames when the buffer is unqueued, so adding
            // them keeps the track position continuous.
            g.playedFrames += FramesPerHalf(g);
            int16_t* half = g.Half(g.nextHalf);
            std::memset(half, 0, kOggHalfBytes);
            MixSyncChannels(g, half);
            alBufferData(id, g.format, half, kOggHalfBytes, g.rate);
            g.decodedFrames += FramesPerHalf(g);
            // The two buffers leave the queue in turn, so flipping the half keeps each buffer
            // paired with its own half.
            g.nextHalf ^= 1;
            alSourceQueueBuffers(g.source, 1, &id);
        }
        if (state == AL_STOPPED) {
            // Done after the refill, because a source with an empty queue would stop again at
            // once.
            alSourcePlay(g.source);
            ++g.fails;
        }
        if (pause && state == AL_PLAYING) alSourcePause(g.source);
    }
    // A resume on a stopped or never started group starts nothing.
    if (resume && state == AL_PAUSED) alSourcePlay(g.source);
    return true;
}

void SyncThreadBody(::Thread* self) {
    auto* g = static_cast<COggSyncThread*>(self->Data());
    for (;;) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!SyncPass(*g, OggAudio.suspend.load())) break;
        // Measured from the start of the pass, so a pass of 5 ms sleeps 11 and one over 16 ms is
        // followed at once by the next. A stereo half at 44,100 Hz lasts about 93 ms, which leaves
        // several passes to refill it.
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(16));
    }
}

}  // namespace

// Also false when the slot holds no group.
bool COggAudio::RunSyncPass(int32_t group) {
    COggSyncThread* g = SyncGroup(group);
    return g && SyncPass(*g, suspend.load());
}
