#include "engine/audio/audio_stub.h"

#include <string>

#include "engine/runtime/engine.h"

namespace {

void SilentMix(void*, void*, int32_t) {}

}  // namespace

void SND_Init() {
    IAudioOut* out = Engine.audioOut.get();
    if (!out || out->IsOpen()) return;
    std::string error;
    if (out->Open(AudioFormat{}, SilentMix, nullptr, &error)) out->Start();
}
void SND_Tick() {}
void SND_Quit() {
    if (Engine.audioOut) Engine.audioOut->Close();
}
bool Sound_Prepare() {
    return true;
}
void Audio_Prepare() {}
void Audio_StopAll(int32_t) {}
void Sound_Free() {}
void InitSoundFunctions() {}
