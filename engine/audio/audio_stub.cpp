#include "engine/audio/audio_stub.h"

namespace {

// The legacy sound layer hands out one slot per sound it is given.
struct LegacySoundStub {
    int32_t nextSlot = 0;
};
LegacySoundStub g_legacy;

}  // namespace

bool Sound_Prepare() {
    return true;
}
void Audio_StopAll(int32_t) {}
void Sound_Free() {}
void InitSoundFunctions() {}

int32_t SND_LoadFromMemory(const uint8_t*, size_t, int32_t kind) {
    if (kind < 0 || kind > 3) return -1;
    return g_legacy.nextSlot++;
}
void SND_SetNextName(const char*) {}
void SND_Free(int32_t) {}
void SND_SetEffect(int32_t, int32_t) {}
void SND_SetVolume(int32_t, int32_t, double) {}
void SND_SetPan(int32_t, double) {}
