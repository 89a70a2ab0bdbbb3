/*
 * Reports sound preparation as done and registers no sound built-ins.
 */
#include "engine/audio/audio_stub.h"

bool Sound_Prepare() {
    return true;
}
void InitSoundFunctions() {}
