// Audio groups: the sample data of a group's sounds stays out of memory until
// the game loads the group. Group 0 is the default group (its data is in the
// data file's "AUDO" chunk) and always counts as loaded; every other group's
// data is in "audiogroup<index>.dat", read on request and made playable on a
// loader thread of the group's own.
//
// Audio group file, little-endian: bytes 0-7 not read; 8 the tag "AUDO";
// 12 the chunk length (not 0); 16 the entry count m; 20 m entry offsets from
// the start of the file; the entries as in "AUDO".
//
// A group goes unloaded (0) -> loading (1) -> loaded (2, in the first frame
// after its loader ended, posting the event map {"type": "audiogroup_load",
// "group_id": index} as sub-type 72) -> unloading (3) -> unloaded (in the
// first frame none of its voices plays).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/mutex.h"

class CDataView;
struct CAudioSound;

struct CAudioGroup {
    int32_t state = 0;
    int32_t id = 0;
    int32_t soundCount = 0;
    int32_t soundsListed = 0;
    int32_t loadedCount = 0;
    int32_t progress = 0;  // percent, under the loader's "TermMutex"
    std::vector<uint8_t> data;  // the whole file while loading or loaded
    std::string name;
    std::unique_ptr<Thread> loader;  // made on the first load and kept
    std::vector<CAudioSound*> sounds;
};

// What the groups need of the sound engine's voices; without it no voice
// plays.
struct AudioGroupVoiceHooks {
    bool (*anyVoiceActive)(int32_t group) = nullptr;
    void (*softStopGroup)(int32_t group) = nullptr;
};

struct CAudioGroups {
    std::vector<std::unique_ptr<CAudioGroup>> groups;
    AudioGroupVoiceHooks voices;
};
extern CAudioGroups AudioGroups;

// The "AGRP" chunk.
bool AudioGroup_Load(CDataView& view);
// Counts every group's assets and lists them (preparation).
void AudioGroup_AssignSounds();
// audio_group_load: true when loading started.
bool AudioGroup_StartLoad(int32_t group);
// audio_group_unload: true when unloading started.
bool AudioGroup_Unload(int32_t group);
bool AudioGroup_IsLoaded(int32_t group);
int32_t AudioGroup_LoadProgress(int32_t group);
// The name, or "<undefined>" for a bad index.
const char* AudioGroup_GetName(int32_t group);
// Once a frame: finished loads become loaded (posting their event), silent
// unloading groups release their samples.
void AudioGroup_Tick();
bool Audio_GroupIsSilent(int32_t group);
void Audio_StopGroup(int32_t group);
// Waits for every loader (before the library goes away).
void AudioGroup_JoinLoaders();
void AudioGroup_FreeAll();
