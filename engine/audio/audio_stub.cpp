#include "engine/audio/audio_stub.h"

bool Sound_Prepare() {
    return true;
}
void Audio_StopAll(int32_t) {}
void Sound_Free() {}
void InitSoundFunctions() {}
