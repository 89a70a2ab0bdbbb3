// Emitters: script-owned sound sources in the world whose position and
// velocity the engine copies to their voices' sources every frame; and the
// one listener (index 0) whose gain is the master gain.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct CAudioVoice;

struct CAudioEmitter {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    bool active = false;
    float falloffRef = 100.0f;
    float falloffMax = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;
    // Slots may be empty (null); a voice leaves when released.
    std::vector<CAudioVoice*> voices;

    void AddVoice(CAudioVoice* voice, int32_t index);
    void RemoveVoice(CAudioVoice* voice);
};

struct CAudioListener {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float atX = 0, atY = 0, atZ = 1;
    float upX = 0, upY = 1, upZ = 0;
    float gain = 1.0f;
};

struct CAudioEmitters {
    std::vector<std::unique_ptr<CAudioEmitter>> table;  // index = emitter id
    CAudioListener listener;
    int32_t defaultMask = 1;
    int32_t falloffModel = 0;
};
extern CAudioEmitters AudioEmitters;

// The emitter at a valid index (active or not), or null.
CAudioEmitter* Audio_Emitter(int32_t index);
// The active emitter at index, or null.
CAudioEmitter* Audio_ActiveEmitter(int32_t index);
int32_t Audio_CreateEmitter();
void Audio_FreeEmitter(int32_t index);
bool Audio_EmitterExists(int32_t index);
void Audio_SetEmitterPosition(int32_t index, float x, float y, float z);
void Audio_SetEmitterVelocity(int32_t index, float vx, float vy, float vz);
void Audio_SetEmitterFalloff(int32_t index, float reference, float maximum, float factor);
void Audio_SetEmitterGain(int32_t index, float gain);
void Audio_SetEmitterPitch(int32_t index, float pitch);
void Audio_SetEmitterMask(int32_t index, int32_t mask);
int32_t Audio_GetEmitterMask(int32_t index);
void Audio_SetFalloffModel(int32_t model);
// Listener 0 only; gain below 0 becomes 0 and reaches the library at once.
void Audio_SetMasterGain(int32_t listener, float gain);
float Audio_GetMasterGain(int32_t listener);
// The per-source distance model of a falloff model index, or -1 (unknown).
int32_t Audio_FalloffModelConstant(int32_t model);
// The gain and pitch of a voice's emitter; 1 without one.
float Audio_VoiceEmitterGain(const CAudioVoice& voice);
float Audio_VoiceEmitterPitch(const CAudioVoice& voice);
// Lets go of the voice's emitter, if any.
void Audio_DetachVoice(CAudioVoice& voice);
// Listener to the library (once a frame).
void Audio_PushListener();
// Copies every active emitter's position and velocity to its playing voices
// and lets go of the others (once a frame).
void Audio_UpdateEmitters();
// Empties every emitter's voice list (sources deleted).
void Audio_ClearEmitterVoices();
// Forgets every emitter and resets the listener (shutdown).
void Audio_FreeEmitters();
