// Sections: [table] [setters] [listener and falloff] [per-frame update]
#include "engine/audio/audio_emitters.h"

#include <algorithm>

#include "engine/audio/al.h"
#include "engine/audio/audio_sound.h"
#include "engine/audio/audio_voices.h"
#include "engine/runtime/console.h"

CAudioEmitters AudioEmitters;

namespace {

// alGetError also clears the error it returns, so an error left by an earlier library call is
// reported here too.
void CheckEmitterError() {
    if (alGetError() != AL_NO_ERROR) ReleaseConsole.Output("Error updating emitter\n");
}

}  // namespace

// [table] -----------------------------------------------------------------------

void CAudioEmitter::AddVoice(CAudioVoice* voice, int32_t index) {
    // The voice refers back to its emitter by table index, so index must be this emitter's own
    // place in the table. The mask is copied now; Audio_SetEmitterMask later changes the emitter
    // alone, not the voices already on it.
    voice->emitter = index;
    voice->listenerMask = listenerMask;
    for (CAudioVoice*& slot : voices)
        if (!slot || !slot->active) {
            // Empty slots and slots of inactive voices are reused first, so the list grows only
            // when each slot holds an active voice.
            slot = voice;
            return;
        }
    voices.push_back(voice);
}

void CAudioEmitter::RemoveVoice(CAudioVoice* voice) {
    // Slots are emptied, not erased, so a loop already running over the list keeps its place when
    // a voice leaves.
    for (CAudioVoice*& slot : voices)
        if (slot == voice) slot = nullptr;
    voice->emitter = -1;
}

CAudioEmitter* Audio_Emitter(int32_t index) {
    auto& t = AudioEmitters.table;
    if (index < 0 || index >= static_cast<int32_t>(t.size())) return nullptr;
    return t[static_cast<size_t>(index)].get();
}

CAudioEmitter* Audio_ActiveEmitter(int32_t index) {
    CAudioEmitter* e = Audio_Emitter(index);
    return e && e->active ? e : nullptr;
}

// Takes the lowest index that is empty or inactive and puts a new emitter with default settings
// there. A full table grows by 8: with 8 active emitters the call returns 8 and leaves 9 to 15
// null. Emitters are held by pointer, so growth does not move them, but a pointer to the freed
// emitter being replaced ends here.
int32_t Audio_CreateEmitter() {
    if (!Audio_Enabled()) return -1;
    auto& t = AudioEmitters.table;
    size_t i = 0;
    while (i < t.size() && t[i] && t[i]->active) ++i;
    if (i == t.size()) t.resize(t.size() + 8);
    t[i] = std::make_unique<CAudioEmitter>();
    t[i]->active = true;
    t[i]->listenerMask = AudioEmitters.defaultMask;
    return static_cast<int32_t>(i);
}

void Audio_FreeEmitter(int32_t index) {
    if (!Audio_Enabled()) return;
    CAudioEmitter* e = Audio_Emitter(index);
    if (!e) return;
    // Voices already stopping, or without a source, are not asked to stop again.
    for (CAudioVoice* v : e->voices)
        if (v && v->active && v->stopCountdown == 0 && v->sourceSlot >= 0) Audio_StopSound(v->id);
    // The object stays in the table until its index is reused, so voices still finishing can read
    // its gain and pitch.
    e->active = false;
}

bool Audio_EmitterExists(int32_t index) {
    return Audio_Enabled() && Audio_ActiveEmitter(index);
}

// Looks the emitter up whether active or not. Going through Audio_ActiveEmitter would make a
// stopping voice jump to gain 1 once its emitter is freed.
float Audio_VoiceEmitterGain(const CAudioVoice& voice) {
    const CAudioEmitter* e = Audio_Emitter(voice.emitter);
    return e ? e->gain : 1.0f;
}

float Audio_VoiceEmitterPitch(const CAudioVoice& voice) {
    const CAudioEmitter* e = Audio_Emitter(voice.emitter);
    return e ? e->pitch : 1.0f;
}

void Audio_DetachVoice(CAudioVoice& voice) {
    if (CAudioEmitter* e = Audio_Emitter(voice.emitter)) e->RemoveVoice(&voice);
    // RemoveVoice has done this already when the emitter was found; this covers an index that
    // leads to none.
    voice.emitter = -1;
}

// [setters] ---------------------------------------------------------------------

void Audio_SetEmitterPosition(int32_t index, float x, float y, float z) {
    CAudioEmitter* e = Audio_Emitter(index);
    if (!Audio_Enabled() || !e) return;
    // Only stored here; the sources get it at the next Audio_UpdateEmitters, as they do the
    // velocity.
    e->x = x, e->y = y, e->z = z;
}

void Audio_SetEmitterVelocity(int32_t index, float vx, float vy, float vz) {
    CAudioEmitter* e = Audio_Emitter(index);
    if (!Audio_Enabled() || !e) return;
    e->vx = vx, e->vy = vy, e->vz = vz;
}

void Audio_SetEmitterFalloff(int32_t index, float reference, float maximum, float factor) {
    CAudioEmitter* e = Audio_Emitter(index);
    if (!Audio_Enabled() || !e) return;
    e->falloffRef = reference, e->falloffMax = maximum, e->falloffFactor = factor;
    // The per-frame update does not send falloff, so playing voices must get it now.
    for (CAudioVoice* v : e->voices) {
        if (!Audio_VoiceIsPlaying(v)) continue;
        const ALuint s = Audio_VoiceSource(*v);
        alSourcef(s, AL_MAX_DISTANCE, maximum);
        alSourcef(s, AL_REFERENCE_DISTANCE, reference);
        alSourcef(s, AL_ROLLOFF_FACTOR, factor);
        CheckEmitterError();
    }
}

void Audio_SetEmitterGain(int32_t index, float gain) {
    CAudioEmitter* e = Audio_Emitter(index);
    // The comparison is false for NaN as well, so a NaN or negative gain leaves the old one in
    // place.
    if (Audio_Enabled() && e && gain >= 0.0f) e->gain = gain;
}

void Audio_SetEmitterPitch(int32_t index, float pitch) {
    CAudioEmitter* e = Audio_Emitter(index);
    if (!Audio_Enabled() || !e || !(pitch >= 0.0f)) return;
    e->pitch = pitch;
    for (CAudioVoice* v : e->voices) {
        if (!v || !v->active || v->stopCountdown != 0 || v->sourceSlot < 0) continue;
        // A source's pitch is the product of both: emitter 1.5 and sound 0.8 give 1.2. A voice
        // whose sound cannot be resolved keeps the pitch it has.
        if (const CAudioSound* s = Audio_ResolveSound(v->soundId))
            alSourcef(Audio_VoiceSource(*v), AL_PITCH, pitch * s->pitch);
    }
}

void Audio_SetEmitterMask(int32_t index, int32_t mask) {
    CAudioEmitter* e = Audio_Emitter(index);
    if (Audio_Enabled() && e) e->listenerMask = mask;
}

int32_t Audio_GetEmitterMask(int32_t index) {
    const CAudioEmitter* e = Audio_Emitter(index);
    return Audio_Enabled() && e ? e->listenerMask : 1;
}

// [listener and falloff] --------------------------------------------------------

int32_t Audio_FalloffModelConstant(int32_t model) {
    if (model == 0) return AL_NONE;
    // The library's distance models follow AL_DISTANCE_MODEL (0xD000) in order: 1 gives 0xD001,
    // inverse distance, and 6 gives 0xD006, exponent distance clamped. Unknown models need -1
    // because AL_NONE is itself 0.
    if (model >= 1 && model <= 6) return AL_DISTANCE_MODEL + model;
    return -1;
}

void Audio_SetFalloffModel(int32_t model) {
    if (!Audio_Enabled()) return;
    AudioEmitters.falloffModel = model;
    const int32_t constant = Audio_FalloffModelConstant(model);
    if (constant < 0) {
        ReleaseConsole.Output("Attempting to set audio falloff to unknown model\n");
        return;
    }
    alDistanceModel(constant);
}

void Audio_SetMasterGain(int32_t listener, float gain) {
    if (!Audio_Enabled() || listener != 0) return;
    AudioEmitters.listener.gain = std::max(gain, 0.0f);
    alListenerf(AL_GAIN, AudioEmitters.listener.gain);
}

float Audio_GetMasterGain(int32_t listener) {
    return Audio_Enabled() && listener == 0 ? AudioEmitters.listener.gain : 0.0f;
}

void Audio_PushListener() {
    if (!alcGetCurrentContext()) return;
    const CAudioListener& l = AudioEmitters.listener;
    alListener3f(AL_POSITION, l.x, l.y, l.z);
    // The error is read after each setting so that the message names the one that failed. Master
    // gain is not sent here; Audio_SetMasterGain does that.
    ALenum e = alGetError();
    if (e != AL_NO_ERROR) ReleaseConsole.Output("Error setting listener position %d\n", e);
    alListener3f(AL_VELOCITY, l.vx, l.vy, l.vz);
    e = alGetError();
    if (e != AL_NO_ERROR) ReleaseConsole.Output("Error setting listener velocity %d\n", e);
    // The library expects the "at" vector first, then "up".
    const ALfloat orientation[6] = {l.atX, l.atY, l.atZ, l.upX, l.upY, l.upZ};
    alListenerfv(AL_ORIENTATION, orientation);
    e = alGetError();
    if (e != AL_NO_ERROR) ReleaseConsole.Output("Error setting listener orientation %d\n", e);
}

// [per-frame update] ------------------------------------------------------------

void Audio_UpdateEmitters() {
    for (const auto& e : AudioEmitters.table) {
        if (!e || !e->active) continue;
        // Taken by reference so that the slot itself can be emptied below.
        for (CAudioVoice*& v : e->voices) {
            if (!v) continue;
            if (Audio_VoiceIsPlaying(v)) {
                const ALuint s = Audio_VoiceSource(*v);
                alSource3f(s, AL_POSITION, e->x, e->y, e->z);
                alSource3f(s, AL_VELOCITY, e->vx, e->vy, e->vz);
                CheckEmitterError();
                continue;
            }
            // A voice still stopping is left to finish its stop, which stops
            // its source and takes it off the emitter. Dropped here, its
            // source would play on at gain 0 and be handed out again with its
            // old buffer.
            if (v->active && v->stopCountdown != 0) continue;
            // What gets here is neither playing nor in the middle of a stop. Resetting the voice
            // and emptying the slot leaves both free for reuse.
            v->active = false;
            v->stopCountdown = 0;
            v->stopRequested = false;
            v->emitter = -1;
            v = nullptr;
        }
    }
}

void Audio_ClearEmitterVoices() {
    for (const auto& e : AudioEmitters.table)
        if (e) e->voices.clear();
}

void Audio_FreeEmitters() {
    // Destroys the emitter objects, so pointers from Audio_Emitter end here. The default mask and
    // falloff model are reset too, but nothing is sent to the library.
    AudioEmitters = CAudioEmitters{};
}
