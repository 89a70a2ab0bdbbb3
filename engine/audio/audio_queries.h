// What scripts ask of the sound engine that no other part of it answers:
// whether an id exists, its type and name, the listener's settings and the
// listener masks of voices.
#pragma once

#include <cstdint>

// Voices while playing, every queue and stream id (made or not), filled
// asset slots; buffer sound ids never.
bool Audio_Exists(int32_t id);
// 1 streamed, 0 held in memory, -1 unknown (or the engine off).
int32_t Audio_GetType(int32_t id);
// The asset's name (a voice gives its sound's), else "<undefined>".
const char* Audio_GetName(int32_t id);

// Listener 0 only.
void Audio_SetListenerPosition(int32_t listener, float x, float y, float z);
void Audio_SetListenerVelocity(int32_t listener, float vx, float vy, float vz);
void Audio_SetListenerOrientation(int32_t listener, float atX, float atY, float atZ, float upX,
                                  float upY, float upZ);
// A new ds map of listener 0's position, velocity and orientation, else -1.
int32_t Audio_GetListenerData(int32_t listener);
// A new ds map {"name": "default", "mask": 1, "index": 0} for listener 0.
int32_t Audio_GetListenerInfo(int32_t listener);

// The mask of a playing voice; 1 for anything else.
int32_t Audio_GetSoundListenerMask(int32_t voiceId);
void Audio_SetSoundListenerMask(int32_t voiceId, int32_t mask);
// The mask new voices take.
int32_t Audio_GetListenerMask();
void Audio_SetListenerMask(int32_t mask);
