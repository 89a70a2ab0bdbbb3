// Sections: [messages and channel streams] [the pool] [posting commands]
//           [the pool thread's pass] [per-frame update and shutdown]
#include "engine/audio/ogg_audio.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/audio/audio_sound.h"
#include "engine/audio/ogg_sync.h"
#include "engine/runtime/console.h"

// Streams Ogg sounds through OpenAL sources, with a pool of worker threads that decode into two
// alternating buffers per channel. Channel c belongs to thread c % m_threadCount, at index c /
// m_threadCount in its list. Callers only post commands into a channel under its thread's mutex;
// the thread's next pass copies and clears them, then opens, seeks, refills or closes the stream.
// When a stream ends the thread clears the channel's active flag, and Update sees that and
// releases the voice. Init must come first, while a worker and its buffers are created when a
// channel of that thread is first used.
COggAudio OggAudio;

// [messages and channel streams] ----------------------------------------------

void OggThreadPrintf(Mutex& mutex, OggMessages& messages, const char* fmt, ...) {
    char line[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    MutexLock lock(mutex);
    // The text is bounded like the record's 2048 characters.
    if (messages.text.size() + std::strlen(line) < 2048) messages.text += line;
    messages.pending = true;
}

void FlushOggThreadMessages(Mutex& mutex, OggMessages& messages, int32_t index) {
    MutexLock lock(mutex);
    if (!messages.pending) return;
    ReleaseConsole.Output("(%d): %s", index, messages.text.c_str());
    messages.text.clear();
    messages.pending = false;
}

int32_t OggSeekMilliseconds(float seconds) {
    const double ms = static_cast<double>(seconds) * 1000.0;
    // Written as a negated test so that NaN gives 0 too, like zero and negative times. 1.5 seconds
    // gives 1500, and values too large for the integer are capped, since converting them would be
    // undefined.
    if (!(ms > 0.0)) return 0;
    return ms < 2147483647.0 ? static_cast<int32_t>(ms) : 2147483647;
}

// Opens the channel's current sound and notes its rate and channel count for the buffer uploads.
// It leaves streamState alone: the caller sets it after a 0 result, and OggCloseChannel relies on
// it to know whether there is a decoder to clear.
int OggOpenChannel(SOggChannel& ch, Mutex& mutex, OggMessages& messages) {
    CAudioSound* s = ch.current;
    if (!s) return OV_EREAD;
    int e = 0;
    if (!s->streamed) {
        // A negative length becomes 0 here; cast straight to unsigned it would turn into a huge
        // size.
        ch.memory = OggMemSource{s->oggData, static_cast<uint32_t>(std::max(s->oggLength, 0)), 0};
        e = OggOpenMemory(&ch.vf, &ch.memory);
        if (e != 0) OggThreadPrintf(mutex, messages, "ov_open_callbacks error %d\n", e);
    } else {
        e = OggOpenFile(&ch.vf, s->resolvedPath.c_str());
        if (e == OV_EREAD) OggThreadPrintf(mutex, messages, "Could not open Ogg file %s\n",
                                           s->resolvedPath.c_str());
        else if (e != 0) OggThreadPrintf(mutex, messages, "ov_open error %d\n", e);
    }
    if (e != 0) return e;
    const vorbis_info* info = ov_info(&ch.vf, -1);
    ch.rate = static_cast<int32_t>(info->rate);
    ch.channelCount = info->channels;
    return 0;
}

void OggCloseChannel(SOggChannel& ch) {
    if (ch.streamState != 0) ov_clear(&ch.vf);
    ch.streamState = 0;
    ch.buffersPlayed = 0;
}

int32_t FillStreamBuffer(SOggChannel& ch, ALuint buffer, bool looping, Mutex& mutex,
                         OggMessages& messages) {
    // Decodes until the half is full, because ov_read usually returns far less than it is asked
    // for. Returns the bytes gathered; 0 tells the caller that the stream has nothing more to
    // give.
    uint8_t* half = ch.Half(ch.nextHalf);
    int32_t got = 0;
    int bitstream = 0;
    bool rewound = false;  // a rewind that yields nothing ends the fill
    while (got < kOggHalfBytes) {
        const long n = ov_read(&ch.vf, reinterpret_cast<char*>(half + got), kOggHalfBytes - got,
                               &bitstream);
        if (n < 0) {
            OggThreadPrintf(mutex, messages, "ov_read error: %d\n", static_cast<int>(n));
            // What this call had gathered is dropped, so the caller sees an error exactly as it
            // sees the end of the stream.
            got = 0;
            break;
        }
        if (n == 0) {
            // At the end of the data a looping stream rewinds and goes on filling the same half,
            // so the end and the start of the sound join without a gap.
            if (!looping || rewound) break;
            const int e = ov_raw_seek(&ch.vf, 0);
            if (e != 0) {
                OggThreadPrintf(mutex, messages, "ov_raw_seek error %d\n", e);
                break;
            }
            rewound = true;
            continue;
        }
        // Data arrived since the rewind, so another is allowed: a sound shorter than one half may
        // be repeated several times within a single fill.
        rewound = false;
        got += static_cast<int32_t>(n);
    }
    if (got > 0 && buffer != 0)
        alBufferData(buffer, ch.channelCount == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, half,
                     got, ch.rate);
    ch.nextHalf ^= 1;
    return got;
}

// [the pool] ------------------------------------------------------------------

COggAudio::COggAudio() = default;
// At exit the pool threads may still run (a fatal error ends the process
// through exit): each is told to stop before its worker is joined, or the
// join would wait for ever.
COggAudio::~COggAudio() {
    // A suspended pass returns before it looks at stopRequest, so suspension is lifted first.
    suspend = false;
    for (auto& th : m_threads) {
        MutexLock lock(th->mutex);
        th->stopRequest = true;
    }
}

void COggAudio::Init(int32_t threadCount, const std::vector<ALuint>& sources, bool startThreads) {
    // Runs before the members change, because stopping the old threads depends on the old
    // m_startThreads.
    Shutdown();
    m_threadCount = std::max(threadCount, 1);
    m_sources = sources;
    // Rounded down to a multiple of the thread count so that every thread gets equally many
    // channels: 30 sources over 4 threads give 30 / 4 * 4 = 28, and the last two sources are not
    // served.
    m_servedChannels = static_cast<int32_t>(sources.size()) / m_threadCount * m_threadCount;
    m_startThreads = startThreads;
    m_threads.clear();
    for (int32_t t = 0; t < m_threadCount; ++t) m_threads.push_back(std::make_unique<COggThread>());
}

namespace {

void GenChannelBuffers(SOggChannel& ch) {
    alGenBuffers(2, ch.buffers);
    ch.buffersCreated = true;
}

void PoolThreadBody(::Thread* self);

}  // namespace

bool COggAudio::CreateOggThread(int32_t t) {
    COggThread& th = *m_threads[static_cast<size_t>(t)];
    const int32_t perThread = m_servedChannels / m_threadCount;
    // With fewer sources than threads the served count is 0, and no thread can be created.
    if (perThread <= 0) return false;
    th.channels.clear();
    for (int32_t k = 0; k < perThread; ++k) {
        auto ch = std::make_unique<SOggChannel>();
        // Channels are dealt out in turn: with 4 threads, thread 1 holds channels 1, 5, 9 and so
        // on. Numbers rise within a list, which Update relies on.
        const int32_t c = t + k * m_threadCount;
        ch->source = m_sources[static_cast<size_t>(c)];
        ch->voiceChannel = c;
        GenChannelBuffers(*ch);
        th.channels.push_back(std::move(ch));
    }
    th.messages = OggMessages{};
    th.stopRequest = false;
    th.suspendAcknowledged = false;
    th.index = t;
    th.commandCopies.assign(static_cast<size_t>(perThread) * 16, 0);
    // The worker starts last, since its first pass reads the channels, flags and command copies
    // set up above. If the start fails the buffers are given back and created stays false, so a
    // later call can try again.
    if (m_startThreads && !th.worker.Start(&PoolThreadBody, &th)) {
        ReleaseConsole.Output("Error %d creating ogg thread\n", th.worker.Error());
        for (auto& ch : th.channels) alDeleteBuffers(2, ch->buffers);
        th.channels.clear();
        return false;
    }
    th.created = true;
    return true;
}

// [posting commands] ----------------------------------------------------------

namespace {

void PostChannelPlay(COggThread& th, SOggChannel& ch, CAudioSound* sound, bool loop,
                     int32_t listenerMask, float startSeconds) {
    MutexLock lock(th.mutex);
    // Assignment replaces a command that has not been served yet, so the latest play wins.
    ch.command = loop ? (kOggPlay | kOggLoop) : kOggPlay;
    ch.listenerMask = listenerMask;
    if (startSeconds > 0) {
        ch.seekSeconds = startSeconds;
        ch.command |= kOggSeek;
    } else {
        ch.seekSeconds = 0;
    }
    ch.pending = sound;
    // Set here and not by the worker: otherwise an Update that ran before the worker's next pass
    // would find the channel inactive and release the voice just started.
    ch.active = true;
    ch.buffersPlayed = 0;
}

}  // namespace

int32_t COggAudio::PlaySound(int32_t channel, CAudioSound* sound, bool loop, int32_t listenerMask,
                             int32_t syncGroup, float startSeconds) {
    if (!sound) return -1;
    if (sound->streamed && sound->resolvedPath.empty()) {
        ReleaseConsole.Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                              sound->name.c_str());
        return -1;
    }
    if (syncGroup != -1) {
        if (!SyncGroup(syncGroup)) return 0;
        return AddSyncGroupSound(syncGroup, sound, loop, listenerMask, startSeconds);
    }
    // A channel no thread serves has no slot to post to.
    if (channel < 0 || channel >= m_servedChannels) return -1;
    const int32_t t = channel % m_threadCount;
    COggThread& th = *m_threads[static_cast<size_t>(t)];
    if (!th.created) CreateOggThread(t);
    if (th.created)
        PostChannelPlay(th, *th.channels[static_cast<size_t>(channel / m_threadCount)], sound, loop,
                        listenerMask, startSeconds);
    // The result is the index within the thread's list, not the channel: channel 9 with 4 threads
    // is served by thread 1 and gives 2.
    return channel / m_threadCount;
}

namespace {

// Under the channels' mutex; see ForgetSound.
bool ForgetIn(std::vector<std::unique_ptr<SOggChannel>>& channels, Mutex& mutex,
              const CAudioSound* sound) {
    // One lock covers both loops, so the worker cannot take up a pending sound between the check
    // and the clearing. Nothing in this list is cleared if an active channel still uses the sound.
    MutexLock lock(mutex);
    for (const auto& ch : channels)
        if (ch->active && (ch->current == sound || ch->pending == sound)) return false;
    for (const auto& ch : channels) {
        if (ch->current == sound) ch->current = nullptr;
        if (ch->pending == sound) ch->pending = nullptr;
    }
    return true;
}

}  // namespace

// False means that the sound is still in use and must be kept. True means that no channel points
// to it any more, so a later pass cannot pick it up again.
bool COggAudio::ForgetSound(const CAudioSound* sound) {
    // A group's thread reads its channels' sounds outside its mutex, so a
    // sound a group holds stays until the group is destroyed.
    for (auto& g : m_syncGroups) {
        if (!g) continue;
        MutexLock lock(g->mutex);
        for (const auto& ch : g->channels)
            if (ch->current == sound || ch->pending == sound) return false;
    }
    for (auto& th : m_threads)
        if (!ForgetIn(th->channels, th->mutex, sound)) return false;
    return true;
}

// In a sync group, id is matched against each channel's voiceChannel; otherwise it is the pool
// channel number itself. Null also covers a pool thread that has not been created yet.
SOggChannel* COggAudio::FindChannel(int32_t id, int32_t syncGroup) {
    if (syncGroup != -1) {
        COggSyncThread* g = SyncGroup(syncGroup);
        if (!g) return nullptr;
        for (auto& ch : g->channels)
            if (ch->voiceChannel == id) return ch.get();
        return nullptr;
    }
    if (id < 0 || id >= m_servedChannels) return nullptr;
    COggThread& th = *m_threads[static_cast<size_t>(id % m_threadCount)];
    return th.created ? th.channels[static_cast<size_t>(id / m_threadCount)].get() : nullptr;
}

void COggAudio::StopSound(int32_t channel) {
    if (channel < 0 || channel >= m_servedChannels) return;
    COggThread& th = *m_threads[static_cast<size_t>(channel % m_threadCount)];
    if (!th.created && !CreateOggThread(channel % m_threadCount)) return;
    MutexLock lock(th.mutex);
    th.channels[static_cast<size_t>(channel / m_threadCount)]->command = kOggStop;
}

void COggAudio::SetTrackPosition(int32_t channel, float seconds) {
    if (channel < 0 || channel >= m_servedChannels) return;
    COggThread& th = *m_threads[static_cast<size_t>(channel % m_threadCount)];
    if (!th.created && !CreateOggThread(channel % m_threadCount)) return;
    MutexLock lock(th.mutex);
    SOggChannel& ch = *th.channels[static_cast<size_t>(channel / m_threadCount)];
    // Added to the command and not assigned, so a play still waiting to be served stays and starts
    // at this position.
    ch.command |= kOggSeek;
    ch.seekSeconds = seconds;
}

void COggAudio::PauseSound(int32_t channel) {
    SOggChannel* ch = FindChannel(channel, -1);
    if (!ch) return;
    ALint state = 0;
    alGetSourcei(static_cast<ALuint>(ch->source), AL_SOURCE_STATE, &state);
    // The source is paused directly, without waiting for the worker. Later passes leave it paused,
    // because they restart only a source that is in AL_STOPPED.
    if (state == AL_PLAYING) return alSourcePause(static_cast<ALuint>(ch->source));
    if (state == AL_PAUSED) return;
    COggThread& th = *m_threads[static_cast<size_t>(channel % m_threadCount)];
    MutexLock lock(th.mutex);
    if (ch->command & kOggPlay) ch->command |= kOggStartPaused;
}

void COggAudio::ResumeSound(int32_t channel) {
    SOggChannel* ch = FindChannel(channel, -1);
    if (!ch) return;
    ALint state = 0;
    alGetSourcei(static_cast<ALuint>(ch->source), AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) return alSourcePlay(static_cast<ALuint>(ch->source));
    if (state == AL_PLAYING) return;
    COggThread& th = *m_threads[static_cast<size_t>(channel % m_threadCount)];
    MutexLock lock(th.mutex);
    ch->command &= static_cast<uint8_t>(~kOggStartPaused);
}

void COggAudio::SuspendAll() {
    suspend = true;
    for (auto& th : m_threads) {
        if (!th->created) continue;
        // Waits for the worker to begin a pass that sees the flag, which also lets a pass already
        // under way finish. The IsRunning test ends the wait if the worker has exited.
        while (m_startThreads && th->worker.IsRunning() && !th->suspendAcknowledged)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ReleaseConsole.Output("Ogg thread %d suspended\n", th->index);
    }
}

void COggAudio::ResumeAll() {
    suspend = false;
}

// [the pool thread's pass] ----------------------------------------------------

namespace {

// The source has to be stopped first: OpenAL gives back only processed buffers, and stopping marks
// the whole queue as processed. Ids are fetched in groups of at most 8, the size of the array.
void UnqueueAll(SOggChannel& ch) {
    const ALuint source = static_cast<ALuint>(ch.source);
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    ALuint ids[8];
    while (queued > 0) {
        const ALsizei n = std::min<ALint>(queued, 8);
        alSourceUnqueueBuffers(source, n, ids);
        if (alGetError() != AL_NO_ERROR) break;
        queued -= n;
    }
}

// Stops the source, empties its queue and closes the stream.
void CloseStream(SOggChannel& ch) {
    alSourceStop(static_cast<ALuint>(ch.source));
    UnqueueAll(ch);
    OggCloseChannel(ch);
}

void SetInactive(COggThread& th, SOggChannel& ch) {
    MutexLock lock(th.mutex);
    // Update reads this flag under the same mutex and then releases the voice.
    ch.active = false;
}

// Fills both halves and queues what they got; false when the first fill got
// nothing (the stream is then closed).
bool PrimeAndQueue(COggThread& th, SOggChannel& ch, bool looping) {
    const ALuint source = static_cast<ALuint>(ch.source);
    ch.nextHalf = 0;
    if (FillStreamBuffer(ch, ch.buffers[0], looping, th.mutex, th.messages) == 0) {
        CloseStream(ch);
        SetInactive(th, ch);
        return false;
    }
    const int32_t second = FillStreamBuffer(ch, ch.buffers[1], looping, th.mutex, th.messages);
    // If the sound ended within the first half, the second fill gives 0 and only one buffer is
    // queued.
    alSourceQueueBuffers(source, second > 0 ? 2 : 1, ch.buffers);
    return true;
}

// Carries out one channel's command, or refills its stream if there is none. streamState is 0 when
// closed, 1 when playing once, 2 when looping and 3 when the data has run out but queued buffers
// may still be sounding. Runs without the mutex held, since the helpers it calls lock it
// themselves.
void ServeChannel(COggThread& th, SOggChannel& ch, uint8_t command) {
    const ALuint source = static_cast<ALuint>(ch.source);
    const bool play = (command & kOggPlay) != 0;
    // A new play also closes the old stream, but the channel stays active because the next sound
    // follows at once.
    if ((command == kOggStop || play) && ch.streamState != 0) {
        CloseStream(ch);
        if (command == kOggStop) SetInactive(th, ch);
    }
    if (play) {
        const int32_t startMs = (command & kOggSeek) ? ch.seekMs : 0;
        if (OggOpenChannel(ch, th.mutex, th.messages) != 0) return;
        ch.streamState = (command & kOggLoop) ? 2 : 1;
        ch.buffersPlayed = 0;
        // Clears any older error, so that the checks below report their own calls.
        alGetError();
        // A source holding a plain buffer does not accept queued ones, so it is detached first.
        alSourcei(source, AL_BUFFER, 0);
        if (ALenum e = alGetError()) OggThreadPrintf(th.mutex, th.messages, "AL Error %x detaching buffer", e);
        // Looping is done by rewinding in FillStreamBuffer. A source that looped by itself would
        // replay its queue and not report buffers as processed, so they would never be refilled.
        alSourcei(source, AL_LOOPING, 0);
        if (ALenum e = alGetError())
            OggThreadPrintf(th.mutex, th.messages, "AL Error %x set looping to false", e);
        if (startMs > 0) ov_time_seek(&ch.vf, startMs);
        if (!PrimeAndQueue(th, ch, ch.streamState == 2)) return;
        alSetPlayListenerMask(ch.listenerMask);
        alSourcePlay(source);
        return;
    }
    if ((command & kOggSeek) && ch.streamState != 0) {
        ALint before = 0;
        // Read before the stop below overwrites it, so that a paused source can be paused again at
        // its new position.
        alGetSourcei(source, AL_SOURCE_STATE, &before);
        alSourceStop(source);
        // The queue must be empty before the refill, as OpenAL does not allow new data in a buffer
        // that is still queued.
        UnqueueAll(ch);
        ch.buffersPlayed = 0;
        ov_time_seek(&ch.vf, ch.seekMs);
        if (!PrimeAndQueue(th, ch, ch.streamState == 2)) return;
        alSourcePlay(source);
        alSourcef(source, AL_SAMPLE_OFFSET, 0);
        if (before == AL_PAUSED) alSourcePause(source);
        return;
    }
    if (ch.streamState == 0) return;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint id = 0;
        alSourceUnqueueBuffers(source, 1, &id);
        ++ch.buffersPlayed;
        // No more data: this buffer stays out of the queue and whatever is still queued plays to
        // its end.
        if (FillStreamBuffer(ch, id, ch.streamState == 2, th.mutex, th.messages) == 0)
            ch.streamState = 3;
        else
            alSourceQueueBuffers(source, 1, &id);
    }
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
        // A stopped source means one of two things. In state 3 the sound has finished and is
        // closed; otherwise the worker came too late and both buffers ran dry, so the source is
        // started again on the refilled ones.
        if (ch.streamState == 3) {
            CloseStream(ch);
            SetInactive(th, ch);
        } else {
            alSourcePlay(source);
        }
    }
}

bool StreamPass(COggThread& th, bool suspended) {
    th.suspendAcknowledged = suspended;
    // Commands posted during a suspension are left in their channels and served by the first pass
    // after it.
    if (suspended) return true;
    bool stop = false;
    {
        // Commands are copied and cleared under the mutex but served after it is released, so
        // callers posting new ones do not wait for files to open or audio to decode. Clearing
        // makes each command run once.
        MutexLock lock(th.mutex);
        for (size_t k = 0; k < th.channels.size(); ++k) {
            SOggChannel& ch = *th.channels[k];
            th.commandCopies[k * 16] = ch.command;
            ch.command = 0;
            ch.current = ch.pending ? ch.pending : ch.current;
            ch.seekMs = OggSeekMilliseconds(ch.seekSeconds);
        }
        stop = th.stopRequest;
    }
    if (stop) {
        MutexLock lock(th.mutex);
        for (auto& ch : th.channels) {
            if (ch->streamState != 0) CloseStream(*ch);
            ch->active = false;
        }
        return false;
    }
    for (size_t k = 0; k < th.channels.size(); ++k) {
        const uint8_t command = th.commandCopies[k * 16];
        // A channel with neither a command nor an open stream is passed over.
        if (command != 0 || th.channels[k]->streamState != 0) ServeChannel(th, *th.channels[k], command);
    }
    return true;
}

void PoolThreadBody(::Thread* self) {
    auto* th = static_cast<COggThread*>(self->Data());
    for (;;) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!StreamPass(*th, OggAudio.suspend.load())) break;
        // The 16 ms count from the start of the pass: one that took 5 ms sleeps about 11, and one
        // that took longer than 16 does not sleep.
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(16));
    }
}

}  // namespace

// Lets the caller do a worker's pass when Init was told not to start threads. False means that the
// thread does not exist or has carried out its stop.
bool COggAudio::RunPass(int32_t thread) {
    COggThread* th = PoolThread(thread);
    return th && th->created && StreamPass(*th, suspend.load());
}

// [per-frame update and shutdown] ---------------------------------------------

void COggAudio::Update(int32_t voiceCount, const OggVoiceAccess& voices) {
    for (auto& th : m_threads) {
        if (!th->created) continue;
        FlushOggThreadMessages(th->mutex, th->messages, th->index);
        for (auto& ch : th->channels) {
            // Channel numbers rise within a thread's list, so the rest are out of range too.
            if (ch->voiceChannel >= voiceCount) break;
            bool active = false;
            {
                MutexLock lock(th->mutex);
                active = ch->active;
            }
            // The mutex is released by now, so the callbacks do not run under it. The playsOgg
            // test spares a voice that is using the same slot for a buffer sound, whose Ogg
            // channel is naturally inactive.
            if (!active && voices.playsOgg && voices.playsOgg(ch->voiceChannel) && voices.release)
                voices.release(ch->voiceChannel);
        }
    }
    for (size_t g = 0; g < m_syncGroups.size(); ++g) {
        COggSyncThread* group = m_syncGroups[g].get();
        if (!group) continue;
        FlushOggThreadMessages(group->mutex, group->messages, static_cast<int32_t>(g));
        if (group->endRequest) DestroySyncGroup(static_cast<int32_t>(g));
    }
}

void COggAudio::StopOggThread(COggThread& th) {
    if (!th.created) return;
    {
        MutexLock lock(th.mutex);
        th.stopRequest = true;
    }
    // The worker closes its streams in its last pass before the join returns. Without workers that
    // pass is made here, with suspended given as false so that it reaches the stop request.
    if (m_startThreads) th.worker.Join();
    else StreamPass(th, false);
    for (auto& ch : th.channels) {
        if (ch->streamState != 0) ov_clear(&ch->vf);
        ch->streamState = 0;
        // Deleted only after the last pass has emptied the queues, because OpenAL does not delete
        // a buffer that is still queued.
        alDeleteBuffers(2, ch->buffers);
    }
    th.channels.clear();
    th.created = false;
}

// Stops the pool before the sync groups and empties both lists, so a repeated call finds nothing
// to do. Init has to run again before channels are used.
void COggAudio::Shutdown() {
    for (auto& th : m_threads) StopOggThread(*th);
    m_threads.clear();
    for (size_t g = 0; g < m_syncGroups.size(); ++g) DestroySyncGroup(static_cast<int32_t>(g));
    m_syncGroups.clear();
}
