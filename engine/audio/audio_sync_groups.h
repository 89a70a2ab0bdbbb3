// Sync groups as scripts see them: several compressed or streamed sounds
// decoded by one streaming thread of the group's own and mixed into one
// source, so they start, pause and stop together (ogg_sync.cpp does the
// work). Also the switches of the audio debug displays: each replaces the
// whole overlay flags word (16 shows the library's sources, 32 the chosen
// sync group).
#pragma once

#include <cstdint>

struct CAudioSyncGroups {
    int32_t debugGroup = -1;
};
extern CAudioSyncGroups AudioSyncGroups;
// No group shown on the debug overlay.
void AudioSyncGroups_Reset();

// The group's index, or -1.
int32_t Audio_CreateSyncGroup(bool looping);
void Audio_DestroySyncGroup(int32_t group);
// The sound's position in the group, or -1.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId);
void Audio_StartSyncGroup(int32_t group);
void Audio_StopSyncGroup(int32_t group);
void Audio_PauseSyncGroup(int32_t group);
void Audio_ResumeSyncGroup(int32_t group);
bool Audio_SyncGroupIsPlaying(int32_t group);
// Seconds; -1 for a group that does not exist.
double Audio_SyncGroupGetTrackPos(int32_t group);
void Audio_SyncGroupDebug(int32_t group);
void Audio_Debug(int32_t enable);
