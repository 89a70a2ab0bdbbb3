// Recording from the machine's audio input: the capture devices the audio
// library lists, opened as recorders that capture 16-bit signed mono samples
// at 16000 Hz into a ring of 32000 samples. Once a frame each recorder with
// more than 0.1 s waiting moves them into a new binary buffer (buffer_fast,
// 2 bytes a sample) delivered as a sub-type 73 event map {"buffer_id",
// "channel_index" (the recorder), "data_len" (bytes)}; the buffer is freed
// after the event.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ALCdevice_struct;

struct CAudioRecorder {
    int32_t sampleRate = 16000;
    int32_t format = 0x1101;  // 16-bit mono
    std::string deviceName;
    bool recording = false;
    ALCdevice_struct* device = nullptr;
};

struct CAudioRecording {
    // Rebuilt by Audio_GetRecorderCount; the other operations use the last.
    std::vector<std::string> devices;
    std::vector<std::unique_ptr<CAudioRecorder>> recorders;  // empty slots reused
};
extern CAudioRecording AudioRecording;

int32_t Audio_GetRecorderCount();
// A new ds map {"name", "index", "data_format", "sample_rate", "channels"},
// or -1.
int32_t Audio_GetRecorderInfo(int32_t device);
// The recorder's index, or -1.
int32_t Audio_StartRecording(int32_t device);
// 0, or -1 when that recorder is not recording.
int32_t Audio_StopRecording(int32_t recorder);
// Delivers what the recorders have waiting (once a frame).
void Audio_TickRecorders();
// Stops every recorder and empties the table (shutdown).
void Audio_EndRecorders();
