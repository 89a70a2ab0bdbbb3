// Sounds made at run time: buffer sounds (100000 + slot, raw PCM taken from a
// binary buffer), play queues (200000 + slot, one voice onto whose source
// buffer sounds are queued, each reported by an event once played) and
// streams (300000 + slot, an Ogg Vorbis file of the save area or the bundle).
//
// Queue events are sub-type 74 maps {"queue_id", "buffer_id" (the binary
// buffer whose data finished, -1 when unknown), "queue_shutdown" (1 when the
// queue's voice was stopped or the queue freed)}, posted in playing order.
//
// A buffer sound holds a copy of its PCM in library-owned memory, so the
// mixer never reads a binary buffer that is resized or freed under it; the
// binary buffer still counts the sound as a use while it exists.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_sound.h"

struct CAudioVoice;

struct CAudioMadeSounds {
    std::vector<std::unique_ptr<CAudioSound>> bufferSounds;  // grows by 16
    std::vector<std::unique_ptr<CAudioSound>> queues;
    std::vector<std::unique_ptr<CAudioSound>> streams;
};
extern CAudioMadeSounds AudioMadeSounds;

// Format 1 (buffer_u8) or 4 (buffer_s16); channels 0 mono, 1 stereo, 2 3D.
// Length 0 takes the rest of the used data from offset. 100000 + slot, or -1.
int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset,
                                int32_t length, int32_t channels);
// 1 when freed, 0 for an id naming no buffer sound.
int32_t Audio_FreeBufferSound(int32_t id);
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels);
// Queues a buffer sound of the range on the queue's voice (made on the first
// call; queuing does not start playback). The voice id, or -1.
int32_t Audio_QueueSound(int32_t queue, int32_t buffer, int32_t offset, int32_t length);
// 1 when freed (unplayed buffers reported with queue_shutdown 1), else 0.
int32_t Audio_FreePlayQueue(int32_t queue);
// Unqueues and frees the buffers the voice's source has played, reporting
// each when the voice belongs to a queue.
void Audio_ProcessQueue(CAudioVoice* voice, int32_t queueId, int32_t shutdown);
// The queue's voice, or null when it has none (or it was taken over).
CAudioVoice* Audio_QueueVoice(int32_t queueId);
// Every queue's played buffers (once a frame).
void Audio_ProcessQueues();
int32_t Audio_CreateStream(const char* fileName);
// 1, or -1 for an id naming no stream; the record is freed once no
// streaming channel plays it.
int32_t Audio_DestroyStream(int32_t id);
// Frees destroyed streams that nothing plays any more (once a frame).
void Audio_CollectStreams();
// The made sound an id names (deleted streams excluded), or null.
CAudioSound* Audio_ResolveMadeSound(int32_t id);
// Frees every made sound (shutdown).
void Audio_FreeMadeSounds();
