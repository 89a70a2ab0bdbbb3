/*
 * Answers script queries about sound ids, the listener and the listener masks of voices. The
 * listener setters only store values in the shared AudioEmitters.listener, and
 * Audio_GetListenerData copies them into a ds map. Apart from Audio_GetListenerMask, each call
 * first checks that the engine is on, and otherwise gives a fixed answer or does nothing.
 */
#include "engine/audio/audio_queries.h"

#include "engine/audio/audio_assets.h"
#include "engine/audio/audio_emitters.h"
#include "engine/audio/audio_sound.h"
#include "engine/audio/audio_voices.h"
#include "engine/support/ds_map.h"

namespace {

constexpr const char* kUndefined = "<undefined>";

CAudioListener* Listener(int32_t listener) {
    return Audio_Enabled() && listener == 0 ? &AudioEmitters.listener : nullptr;
}

}  // namespace

bool Audio_Exists(int32_t id) {
    if (!Audio_Enabled()) return false;
    // The highest range is tested first, because a voice id would also pass the kQueueBase test
    // below.
    if (id >= kVoiceBase) return Audio_VoiceIsPlaying(Audio_FindVoice(id));
    if (id >= kQueueBase) return true;
    return id >= 0 && id < Audio_AssetCount() && Audio_Asset(id) != nullptr;
}

int32_t Audio_GetType(int32_t id) {
    if (!Audio_Enabled()) return -1;
    // Voice ids do not resolve to a sound, so a voice gives -1 here although Audio_GetName accepts
    // it.
    const CAudioSound* s = Audio_ResolveSound(id);
    if (!s) return -1;
    return s->streamed ? 1 : 0;
}

const char* Audio_GetName(int32_t id) {
    if (!Audio_Enabled()) return kUndefined;
    if (id >= kVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        if (!v) return kUndefined;
        // Carries on with the sound's id; a voice playing a made sound then fails the asset check
        // and gives "<undefined>".
        id = v->soundId;
    }
    if (id < 0 || id >= Audio_AssetCount() || !Audio_Asset(id)) return kUndefined;
    return AudioAssets.names[static_cast<size_t>(id)].c_str();
}

void Audio_SetListenerPosition(int32_t listener, float x, float y, float z) {
    if (CAudioListener* l = Listener(listener)) {
        l->x = x;
        l->y = y;
        l->z = z;
    }
}

void Audio_SetListenerVelocity(int32_t listener, float vx, float vy, float vz) {
    if (CAudioListener* l = Listener(listener)) {
        l->vx = vx;
        l->vy = vy;
        l->vz = vz;
    }
}

void Audio_SetListenerOrientation(int32_t listener, float atX, float atY, float atZ, float upX,
                                  float upY, float upZ) {
    if (CAudioListener* l = Listener(listener)) {
        l->atX = atX;
        l->atY = atY;
        l->atZ = atZ;
        l->upX = upX;
        l->upY = upY;
        l->upZ = upZ;
    }
}

int32_t Audio_GetListenerData(int32_t listener) {
    const CAudioListener* l = Listener(listener);
    if (!l) return -1;
    const DsMapPair pairs[] = {{"x", l->x, nullptr},          {"y", l->y, nullptr},
                               {"z", l->z, nullptr},          {"vx", l->vx, nullptr},
                               {"vy", l->vy, nullptr},        {"vz", l->vz, nullptr},
                               {"lookat_x", l->atX, nullptr}, {"lookat_y", l->atY, nullptr},
                               {"lookat_z", l->atZ, nullptr}, {"up_x", l->upX, nullptr},
                               {"up_y", l->upY, nullptr},     {"up_z", l->upZ, nullptr}};
    // The count has to match the table: 3 for position, 3 for velocity and 6 for orientation make
    // 12.
    return CreateDsMapFromPairs(pairs, 12);
}

int32_t Audio_GetListenerInfo(int32_t listener) {
    if (!Listener(listener)) return -1;
    const DsMapPair pairs[] = {{"name", 0, "default"}, {"mask", 1, nullptr}, {"index", 0, nullptr}};
    return CreateDsMapFromPairs(pairs, 3);
}

int32_t Audio_GetSoundListenerMask(int32_t voiceId) {
    // Audio_FindVoice skips a voice that is being stopped, so such a voice answers 1 as well.
    const CAudioVoice* v = Audio_Enabled() ? Audio_FindVoice(voiceId) : nullptr;
    return v ? v->listenerMask : 1;
}

void Audio_SetSoundListenerMask(int32_t voiceId, int32_t mask) {
    CAudioVoice* v = Audio_Enabled() ? Audio_FindVoice(voiceId) : nullptr;
    if (!v) return;
    v->listenerMask = mask;
    // The source takes the mask now; the copy in the voice is what the getter returns.
    alSourceListenerMask(Audio_VoiceSource(*v), mask);
}

int32_t Audio_GetListenerMask() {
    return AudioEmitters.defaultMask;
}

void Audio_SetListenerMask(int32_t mask) {
    if (Audio_Enabled()) AudioEmitters.defaultMask = mask;
}
