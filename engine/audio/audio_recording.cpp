/*
 * Lists capture devices, opens recorders on them and hands the captured samples to scripts as
 * events. Audio_GetRecorderCount has to run first, since the other calls check a device index
 * against the list it left. A recorder's index is its slot in AudioRecording.recorders;
 * Audio_TickRecorders passes each recording slot to Deliver until Audio_StopRecording closes the
 * device and empties the slot.
 */
#include "engine/audio/audio_recording.h"

#include <algorithm>

#include "engine/audio/al_device.h"
#include "engine/audio/audio_voices.h"
#include "engine/runtime/console.h"
#include "engine/support/async_requests.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_map.h"

CAudioRecording AudioRecording;

namespace {

constexpr int32_t kRate = 16000;
// Two seconds of sound, 32000 / 16000, is the most that can wait between two deliveries.
constexpr int32_t kRingSamples = 32000;
// A frame delivers only when more than this many samples (0.1 s) wait.
constexpr int32_t kDeliverAbove = kRate / 10;

void CheckError(const char* where) {
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) ReleaseConsole.Output("OpenAL error: %d (%s)\n", e, where);
}

// 1 within the list, 0 at its end or an empty name, -1 outside.
int32_t DeviceState(int32_t device) {
    const auto count = static_cast<int32_t>(AudioRecording.devices.size());
    // With two devices listed, 0 and 1 go on to give 1, 2 gives 0 and 3 gives -1.
    if (device < 0 || device > count) return -1;
    if (device == count || AudioRecording.devices[static_cast<size_t>(device)].empty()) return 0;
    return 1;
}

void Deliver(int32_t index, CAudioRecorder& r) {
    // If the query writes nothing, n stays -1 and the frame delivers nothing.
    int32_t n = -1;
    alcGetIntegerv(r.device, ALC_CAPTURE_SAMPLES, 1, &n);
    if (n <= kDeliverAbove) return;
    // Two bytes a sample: 1601 waiting samples make 3202 bytes, while 1600 are left for a later
    // frame.
    const int32_t bytes = 2 * n;
    const int32_t buffer = CreateBuffer(bytes, buffer_fast, 0);
    IBuffer* b = GetBuffer(buffer);
    if (!b) return;
    alcCaptureSamples(r.device, reinterpret_cast<int16_t*>(b->m_pData), n);
    // The samples went straight into the buffer's memory, so its used size has to be set by hand.
    b->m_UsedSize = std::min(b->m_Size, bytes);
    const DsMapPair pairs[] = {{"buffer_id", static_cast<double>(buffer), nullptr},
                               {"channel_index", static_cast<double>(index), nullptr},
                               {"data_len", static_cast<double>(bytes), nullptr}};
    const int32_t map = CreateDsMapFromPairs(pairs, 3);
    // The posted event takes over the buffer; without a map there is no event, so the slot is
    // freed here.
    if (map >= 0)
        PostDsMapAsyncEventWithBuffer(map, buffer, ASYNC_EVENT_AUDIO_RECORDING);
    else
        FreeBufferSlot(buffer);
}

}  // namespace

int32_t Audio_GetRecorderCount() {
    if (!Audio_Enabled()) return 0;
    CAudioRecording& a = AudioRecording;
    // The list is rebuilt from nothing, so a device index from an earlier count may now mean
    // another device.
    a.devices.clear();
    // NUL-terminated names, the list ended by an empty one.
    const char* names = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    // Each step skips a name and its NUL. For "Mic", "Line" and the empty end, p moves 4 bytes,
    // then 5, and stops. A null list gives no devices.
    for (const char* p = names; p && *p; p += a.devices.back().size() + 1) a.devices.emplace_back(p);
    return static_cast<int32_t>(a.devices.size());
}

int32_t Audio_GetRecorderInfo(int32_t device) {
    if (!Audio_Enabled()) return -1;
    const int32_t state = DeviceState(device);
    if (state < 0) {
        ReleaseConsole.Output("audio_get_recorder_info: device %d not available\n", device);
        return -1;
    }
    if (state == 0) {
        ReleaseConsole.Output("audio_get_recorder_info: device %d no longer attached\n", device);
        return -1;
    }
    const DsMapPair pairs[] = {
        {"name", 0, AudioRecording.devices[static_cast<size_t>(device)].c_str()},
        {"index", static_cast<double>(device), nullptr},
        {"data_format", 4, nullptr},
        {"sample_rate", kRate, nullptr},
        {"channels", 0, nullptr}};
    return CreateDsMapFromPairs(pairs, 5);
}

int32_t Audio_StartRecording(int32_t device) {
    if (!Audio_Enabled()) return -1;
    const int32_t state = DeviceState(device);
    if (state < 0) {
        ReleaseConsole.Output("audio_start_recording: device %d out of range\n", device);
        return -1;
    }
    if (state == 0) {
        ReleaseConsole.Output("audio_start_recording: device %d not available\n", device);
        return -1;
    }
    CAudioRecording& a = AudioRecording;
    // The reference points into the device list, so the list must not be rebuilt before this
    // function is done with it.
    const std::string& name = a.devices[static_cast<size_t>(device)];
    int32_t index = -1;
    // Matched by name, because the same device can have another index after the list is rebuilt.
    for (size_t i = 0; i < a.recorders.size(); ++i) {
        if (a.recorders[i] && a.recorders[i]->deviceName == name) {
            if (a.recorders[i]->recording) {
                ReleaseConsole.Output("audio_start_recording: device %d already recording\n", device);
                return -1;
            }
            index = static_cast<int32_t>(i);
            break;
        }
    }
    if (index < 0) {
        // The first empty slot is reused, and the table grows only when every slot is taken.
        size_t slot = 0;
        while (slot < a.recorders.size() && a.recorders[slot]) ++slot;
        if (slot == a.recorders.size()) a.recorders.emplace_back();
        ALCdevice* opened = alcCaptureOpenDevice(name.c_str(), kRate, AL_FORMAT_MONO16, kRingSamples);
        CheckError("alcCaptureOpenDevice");
        if (!opened) {
            ReleaseConsole.Output("audio_start_recording : Unable to open recording device '%s'\n",
                                  name.c_str());
            // Only a slot at the end is dropped; removing one from the middle would shift the
            // indexes scripts hold.
            if (slot + 1 == a.recorders.size()) a.recorders.pop_back();
            return -1;
        }
        a.recorders[slot] = std::make_unique<CAudioRecorder>();
        a.recorders[slot]->deviceName = name;
        a.recorders[slot]->device = opened;
        index = static_cast<int32_t>(slot);
    }
    CAudioRecorder& r = *a.recorders[static_cast<size_t>(index)];
    alcCaptureStart(r.device);
    CheckError("alcCaptureStart");
    r.recording = true;
    return index;
}

int32_t Audio_StopRecording(int32_t recorder) {
    CAudioRecording& a = AudioRecording;
    if (recorder < 0 || recorder >= static_cast<int32_t>(a.recorders.size()) ||
        !a.recorders[static_cast<size_t>(recorder)] ||
        !a.recorders[static_cast<size_t>(recorder)]->recording) {
        ReleaseConsole.Output("audio_stop_recording : recorder %d is not currently recording\n",
                              recorder);
        return -1;
    }
    CAudioRecorder& r = *a.recorders[static_cast<size_t>(recorder)];
    // Samples still waiting are not delivered: the device is closed without a last call of
    // Deliver.
    alcCaptureStop(r.device);
    alcCaptureCloseDevice(r.device);
    // The slot is emptied but not erased, so the other recorders keep their indexes.
    a.recorders[static_cast<size_t>(recorder)].reset();
    return 0;
}

void Audio_TickRecorders() {
    CAudioRecording& a = AudioRecording;
    for (size_t i = 0; i < a.recorders.size(); ++i)
        if (a.recorders[i] && a.recorders[i]->recording)
            Deliver(static_cast<int32_t>(i), *a.recorders[i]);
}

void Audio_EndRecorders() {
    CAudioRecording& a = AudioRecording;
    // Stopping leaves the table's size alone, so the loop visits every slot; an empty one only
    // gets the console message.
    for (size_t i = 0; i < a.recorders.size(); ++i) Audio_StopRecording(static_cast<int32_t>(i));
    a.recorders.clear();
    a.devices.clear();
}
