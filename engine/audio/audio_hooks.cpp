// Audio calls of the frame loop (stand-in: no audio engine yet).
#include "engine/audio/audio_hooks.h"

void SND_Tick() {}
void SND_Quit() {}
void Audio_StopAll(int32_t) {}
void Sound_Free() {}
void InitSoundFunctions() {}
