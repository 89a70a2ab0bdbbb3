// Ogg Vorbis streaming: a pool of streaming threads, each serving a fixed set
// of the sound engine's voice channels (one library source each). A channel
// decodes its sound into two 16 KB halves of a 32 KB block and keeps its
// source fed through a two-buffer queue. Sync groups (ogg_sync.cpp) play
// several sounds in lock-step, one thread per group.
//
// Channel c is served by thread c mod thread count, in its slot c / thread
// count. The main thread posts commands under the thread's "OggMutex"; the
// thread takes them all at the start of a pass, about every 16 ms. A half is
// rewritten only after its buffer has been unqueued, so the mixer never reads
// a half being filled. Lock order: "OggMutex" may be held while calling the
// library ("ALC"), never the reverse.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/ogg_decode.h"
#include "engine/runtime/mutex.h"

struct CAudioSound;

constexpr int32_t kOggHalfBytes = 16384;

// Channel commands: bit 0 play, bit 1 loop, bit 2 start paused, bit 4 seek;
// 8 alone stops.
constexpr uint8_t kOggPlay = 1, kOggLoop = 2, kOggStartPaused = 4, kOggStop = 8, kOggSeek = 0x10;

struct SOggChannel {
    OggVorbis_File vf{};
    int32_t rate = 0;
    int32_t channelCount = 0;
    std::vector<uint8_t> block = std::vector<uint8_t>(2 * kOggHalfBytes);
    int32_t nextHalf = 0;
    ALuint buffers[2] = {0, 0};
    int64_t source = -1;  // library source id; -1 for sync-group channels
    int32_t voiceChannel = -1;
    CAudioSound* current = nullptr;
    OggMemSource memory;
    FILE* file = nullptr;
    int32_t streamState = 0;  // 0 idle, 1 once, 2 looped, 3 finishing
    bool buffersCreated = false;
    // Guarded by the owning thread's "OggMutex":
    bool active = false;
    uint8_t command = 0;
    CAudioSound* pending = nullptr;
    int32_t listenerMask = 1;
    float seekSeconds = 0.0f;
    // Taken by the thread with the command:
    int32_t seekMs = 0;
    int32_t buffersPlayed = 0;
    float appliedGain = 1.0f;
    int64_t lengthFrames = INT64_MAX;

    uint8_t* Half(int i) { return block.data() + i * kOggHalfBytes; }
};

// Messages of a streaming thread, printed by the main thread once a frame.
struct OggMessages {
    std::string text;
    bool pending = false;
};

struct COggThread {
    // The worker's loop watches stopRequest, not the thread's own stop flag:
    // it is raised here, before the worker member's destructor joins, so a
    // pool torn down without Shutdown (the exit of a fatal runtime error)
    // ends instead of waiting on a loop that never stops.
    ~COggThread() { stopRequest = true; }
    COggThread() = default;
    COggThread(const COggThread&) = delete;
    COggThread& operator=(const COggThread&) = delete;

    OggMessages messages;
    std::atomic<bool> stopRequest{false};
    bool created = false;
    std::vector<std::unique_ptr<SOggChannel>> channels;
    int32_t index = -1;
    std::vector<uint8_t> commandCopies;
    Mutex mutex{"OggMutex"};
    Thread worker;
    std::atomic<bool> suspendAcknowledged{false};
};

struct COggSyncThread;

// What Update needs of the sound engine's voices.
struct OggVoiceAccess {
    // True when the voice on the channel is active and plays an Ogg stream.
    bool (*playsOgg)(int32_t channel) = nullptr;
    void (*release)(int32_t channel) = nullptr;
};

class COggAudio {
public:
    COggAudio();
    ~COggAudio();
    // threadCount threads serving sources.size() channels rounded down to a
    // multiple of it. startThreads false (tests) leaves the passes to RunPass.
    void Init(int32_t threadCount, const std::vector<ALuint>& sources, bool startThreads = true);
    // The channel's slot, or -1 (no file for a streamed sound, or a channel
    // no thread serves); with a sync group, AddSyncGroupSound's result.
    int32_t PlaySound(int32_t channel, CAudioSound* sound, bool loop, int32_t listenerMask,
                      int32_t syncGroup, float startSeconds);
    void StopSound(int32_t channel);
    void SetTrackPosition(int32_t channel, float seconds);
    void PauseSound(int32_t channel);
    void ResumeSound(int32_t channel);
    SOggChannel* FindChannel(int32_t id, int32_t syncGroup);
    // False while a channel (of the pool or a sync group) is active with the
    // sound; otherwise drops every channel's pointer to it and is true.
    bool ForgetSound(const CAudioSound* sound);
    void SuspendAll();
    void ResumeAll();
    void Update(int32_t voiceCount, const OggVoiceAccess& voices);
    void Shutdown();

    // Sync groups (ogg_sync.cpp).
    int32_t CreateSyncGroupThread(bool loop);
    int32_t AddSyncGroupSound(int32_t group, CAudioSound* sound, bool loop, int32_t listenerMask,
                              float startSeconds);
    void PlaySyncGroup(int32_t group);
    void StopSyncGroup(int32_t group);
    void PauseSyncGroup(int32_t group);
    void ResumeSyncGroup(int32_t group);
    bool IsSyncGroupPlaying(int32_t group);
    double GetSyncGroupTrackPos(int32_t group);
    void DestroySyncGroup(int32_t group);
    COggSyncThread* SyncGroup(int32_t group);
    int32_t SyncGroupCount() const { return static_cast<int32_t>(m_syncGroups.size()); }

    // One pass of a pool thread or a group thread, as the thread runs it.
    // False once the thread has ended.
    bool RunPass(int32_t thread);
    bool RunSyncPass(int32_t group);

    int32_t ThreadCount() const { return m_threadCount; }
    int32_t ServedChannels() const { return m_servedChannels; }
    COggThread* PoolThread(int32_t t) { return t >= 0 && t < static_cast<int32_t>(m_threads.size()) ? m_threads[t].get() : nullptr; }

    // Written by the main thread, read by every streaming thread.
    std::atomic<bool> suspend{false};

private:
    bool CreateOggThread(int32_t t);
    void StopOggThread(COggThread& t);

    std::vector<std::unique_ptr<COggThread>> m_threads;
    std::vector<std::unique_ptr<COggSyncThread>> m_syncGroups;
    std::vector<ALuint> m_sources;
    int32_t m_threadCount = 4;
    int32_t m_servedChannels = 0;
    bool m_startThreads = true;
};
extern COggAudio OggAudio;

// Shared by the pool and the sync groups.
void OggThreadPrintf(Mutex& mutex, OggMessages& messages, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Prints and clears a thread's messages with its "(%d): " prefix.
void FlushOggThreadMessages(Mutex& mutex, OggMessages& messages, int32_t index);
// A seek position in whole milliseconds for the decoder: 0 for a negative or
// NaN position, the largest int32 for one beyond it.
int32_t OggSeekMilliseconds(float seconds);
// Opens the channel's current sound (memory or its resolved file); 0 or the
// error, with the message printed into messages.
int OggOpenChannel(SOggChannel& ch, Mutex& mutex, OggMessages& messages);
void OggCloseChannel(SOggChannel& ch);
// Decodes up to 16,384 bytes into the channel's next half (rewinding at the
// end when looping) and flips the half; with a buffer id, hands the bytes to
// that library buffer. The bytes decoded.
int32_t FillStreamBuffer(SOggChannel& ch, ALuint buffer, bool looping, Mutex& mutex,
                         OggMessages& messages);
