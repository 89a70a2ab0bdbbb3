/*
 * Passes the scripts' sync group calls on to OggAudio when the engine is on, and switches the
 * audio debug displays. A group is created first, sounds are added to it with
 * Audio_PlayInSyncGroup, and the start, pause, resume and stop calls then act on the group as a
 * whole. The two debug calls work without checking the engine.
 */
#include "engine/audio/audio_sync_groups.h"

#include <cstdio>

#include "engine/audio/audio_groups.h"
#include "engine/audio/audio_sound.h"
#include "engine/audio/audio_voices.h"
#include "engine/audio/ogg_audio.h"
#include "engine/audio/ogg_decode.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/runtime/console.h"

CAudioSyncGroups AudioSyncGroups;

void AudioSyncGroups_Reset() {
    AudioSyncGroups = CAudioSyncGroups();
}

int32_t Audio_CreateSyncGroup(bool looping) {
    if (!Audio_Enabled()) return -1;
    const int32_t group = OggAudio.CreateSyncGroupThread(looping);
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) ReleaseConsole.Output("OpenAL error: %d (%s)\n", e, "Audio_CreateSyncGroup");
    return group;
}

void Audio_DestroySyncGroup(int32_t group) {
    if (Audio_Enabled()) OggAudio.DestroySyncGroup(group);
}

int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId) {
    if (!Audio_Enabled()) return -1;
    CAudioSound* sound = Audio_ResolveSound(soundId);
    if (!sound) {
        ReleaseConsole.Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    // Only sounds that OggAudio decodes can join; any other sound plays from a library buffer
    // through Audio_StartVoice.
    if (!sound->streamed && !sound->compressed) {
        ReleaseConsole.Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    // A compressed sound's bytes can lie in its group's file, which is in memory only while the
    // group is loaded.
    if (!AudioGroup_IsLoaded(sound->audioGroup)) {
        ReleaseConsole.Output("%s: Audio Group %d is not loaded\n",
                              sound->name.empty() ? "<undefined>" : sound->name.c_str(),
                              sound->audioGroup);
        return -1;
    }
    // Done here because this path bypasses Audio_StartVoice, which does it for ordinary voices.
    ResolveStreamedPath(sound);
    // A group that does not exist takes nothing and answers 0; -1 names no
    // group, and no channel either.
    return OggAudio.PlaySound(-1, sound, false, 1, group, 0.0f);
}

void Audio_StartSyncGroup(int32_t group) {
    if (Audio_Enabled()) OggAudio.PlaySyncGroup(group);
}

void Audio_StopSyncGroup(int32_t group) {
    if (Audio_Enabled()) OggAudio.StopSyncGroup(group);
}

void Audio_PauseSyncGroup(int32_t group) {
    if (Audio_Enabled()) OggAudio.PauseSyncGroup(group);
}

void Audio_ResumeSyncGroup(int32_t group) {
    if (Audio_Enabled()) OggAudio.ResumeSyncGroup(group);
}

bool Audio_SyncGroupIsPlaying(int32_t group) {
    return Audio_Enabled() && OggAudio.IsSyncGroupPlaying(group);
}

double Audio_SyncGroupGetTrackPos(int32_t group) {
    if (!Audio_Enabled() || !OggAudio.SyncGroup(group)) return -1;
    return OggAudio.GetSyncGroupTrackPos(group);
}

void Audio_SyncGroupDebug(int32_t group) {
    // For -1 the whole flags word becomes 0, which also turns off the source display.
    DebugOverlay.flags = group != -1 ? kOverlaySyncGroups : 0;
    AudioSyncGroups.debugGroup = group;
}

void Audio_Debug(int32_t enable) {
    // 1 gives 16, the source display, and 0 clears every flag. The result is cut to 8 bits, so 16
    // would give 256 and end as 0.
    DebugOverlay.flags = static_cast<uint8_t>(enable << 4);
}
