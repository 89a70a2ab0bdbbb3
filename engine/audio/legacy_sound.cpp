// Sections: [slots and loading] [playing] [volume and tick]
#include "engine/audio/legacy_sound.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/al_util.h"
#include "engine/audio/audio_voices.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"

// Plays short effects from numbered slots on OpenAL sources and keeps only the name of the current
// music. Loading fills a slot with an effect, one buffer shared by four sources, and returns the
// slot's index, which the play, stop and volume calls take. A volume change only records a step
// and a frame count; SoundHardware_Tick applies them frame by frame. All state lives in the one
// LegacySound object, and a slot without an effect is accepted everywhere and does nothing.
CLegacySound LegacySound;

namespace {

bool NoAudio() {
    return CommandLine_Settings().noAudio;
}

// alGetError returns the stored error and clears it, so a report here covers whatever was raised
// since the last check.
void CheckAlError() {
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) ReleaseConsole.Output("AL Error : %08x(%d)\n", e, e);
}

// Returns null for an index outside the list. The pointer leads into the slots vector, so it must
// not be kept across a load, which can grow the vector and move its elements.
LegacySlot* Slot(int32_t slot) {
    auto& s = LegacySound.slots;
    return slot >= 0 && slot < static_cast<int32_t>(s.size()) ? &s[static_cast<size_t>(slot)] : nullptr;
}

std::unique_ptr<LegacyEffect> LoadEffect(const uint8_t* data, size_t length) {
    const ALuint buffer = data ? CreateBufferFromWaveImage(data, length) : 0;
    if (buffer == 0) {
        ReleaseConsole.Output("error on loading sfx\n");
        return nullptr;
    }
    const ALenum e = alGetError();
    if (e != AL_NO_ERROR) {
        ReleaseConsole.Output("AL error on load %08x(%d)\n", e, e);
        return nullptr;
    }
    auto effect = std::make_unique<LegacyEffect>();
    effect->buffer = buffer;
    alGenSources(4, effect->sources.data());
    for (ALuint s : effect->sources) alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    alBufferName(buffer, LegacySound.nextName.c_str());
    return effect;
}

// The length test keeps name + n - t inside the string: for "a.mp3" and ".mp3" the comparison
// starts at 5 - 4 = 1. Case matters.
bool EndsWith(const char* name, const char* tail) {
    const size_t n = std::strlen(name), t = std::strlen(tail);
    return n >= t && std::strcmp(name + n - t, tail) == 0;
}

bool IsMusicName(const char* name) {
    return name && (EndsWith(name, ".mp3") || EndsWith(name, ".mid") || EndsWith(name, ".midi"));
}

ALint State(ALuint source) {
    // The preset value makes a query that writes nothing count as not playing.
    ALint st = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &st);
    return st;
}

}  // namespace

// [slots and loading] -----------------------------------------------------------

int32_t SND_LoadFromMemory(const uint8_t* data, size_t length, int32_t kind) {
    if (kind < 0 || kind > 3) return -1;
    auto& slots = LegacySound.slots;
    auto it = std::find_if(slots.begin(), slots.end(), [](const LegacySlot& s) { return !s.inUse; });
    if (it == slots.end()) it = slots.emplace(slots.end());
    it->inUse = true;
    it->paused = false;
    // Kind 3 is stored as 1, so the one test below keeps both from loading. A slot is handed out
    // even if no effect is loaded, so the returned ids stay in step with the loads.
    it->kind = kind == 3 ? 1 : kind;
    it->effect.reset();
    if (it->kind != 1 && !NoAudio() && alcGetCurrentContext()) it->effect = LoadEffect(data, length);
    return static_cast<int32_t>(it - slots.begin());
}

void SND_SetNextName(const char* name) {
    LegacySound.nextName = name ? name : "";
}
void SND_Free(int32_t) {}
void SND_SetEffect(int32_t, int32_t) {}
void SND_SetPan(int32_t, double) {}

void Sound_Free() {
    for (LegacySlot& s : LegacySound.slots) {
        if (!s.effect) continue;
        if (alcGetCurrentContext()) {
            // Sources go before the buffer, because OpenAL refuses to delete a buffer that is
            // still attached to a source.
            alDeleteSources(4, s.effect->sources.data());
            alDeleteBuffers(1, &s.effect->buffer);
        }
        s.effect.reset();
    }
    LegacySound = CLegacySound{};
}

// [playing] ---------------------------------------------------------------------

void SND_Play(const char* name, int32_t slot, bool loop) {
    if (NoAudio()) return;
    // Music has no player on this platform: the name is remembered so that
    // stop and the playing test answer for it.
    if (IsMusicName(name)) {
        LegacySound.currentMusic = name;
        return;
    }
    const LegacySlot* s = Slot(slot);
    if (!s || !s->effect) return;
    LegacyEffect& e = *s->effect;
    const ALuint source = e.sources[static_cast<size_t>(e.nextSource)];
    e.nextSource = (e.nextSource + 1) % 4;
    // The gain is set anew at each play because the tick changes only sources that are playing; an
    // idle one may still hold the gain of an earlier fade.
    alSourcef(source, AL_GAIN, LegacySound.masterVolume * e.volume);
    alSourcei(source, AL_LOOPING, loop ? 1 : 0);
    alSourcePlay(source);
    CheckAlError();
}

void SND_Stop(const char* name, int32_t slot) {
    if (NoAudio()) return;
    if (name && !LegacySound.currentMusic.empty() && LegacySound.currentMusic == name) {
        LegacySound.currentMusic.clear();
        return;
    }
    const LegacySlot* s = Slot(slot);
    if (!s || !s->effect) return;
    for (ALuint src : s->effect->sources) alSourceStop(src);
}

bool SND_IsPlaying(const char* name, int32_t slot) {
    if (NoAudio()) return false;
    if (name && !LegacySound.currentMusic.empty() && LegacySound.currentMusic == name) return false;
    const LegacySlot* s = Slot(slot);
    if (!s || !s->effect) return false;
    for (ALuint src : s->effect->sources)
        if (State(src) == AL_PLAYING) return true;
    return false;
}

void SND_StopAll() {
    if (NoAudio()) return;
    for (const LegacySlot& s : LegacySound.slots)
        if (s.effect)
            for (ALuint src : s.effect->sources) alSourceStop(src);
    LegacySound.currentMusic.clear();
}

// [volume and tick] -------------------------------------------------------------

void SND_SetVolume(int32_t slot, int32_t fadeTime, double volume) {
    if (NoAudio()) return;
    LegacySlot* s = Slot(slot);
    if (!s || !s->effect) return;
    const auto rate = SoundEngine.hooks.frameRate;
    const int32_t fps = rate && rate() > 0 ? rate() : 30;
    // Turns milliseconds into frames by whole-number division: at 30 frames a second a frame
    // counts as 1000 / 30 = 33 ms, so 500 ms gives 15 frames. The inner max avoids dividing by
    // zero above 1000 frames a second, and the outer one makes a time of 0 take effect at the next
    // tick.
    const int32_t frames = std::max(1, fadeTime / std::max(1, 1000 / fps));
    s->effect->volumeStep = (static_cast<float>(volume) - s->effect->volume) / static_cast<float>(frames);
    s->effect->fadeFrames = frames;
}

void SND_SetMasterVolume(float volume) {
    if (!NoAudio()) LegacySound.masterVolume = volume;
}

void SoundHardware_Tick() {
    if (NoAudio() || !alcGetCurrentContext()) return;
    const ALenum err = alGetError();
    if (err != AL_NO_ERROR) ReleaseConsole.Output("OpenAL error: %d (%s)\n", err, "SoundHardware::Tick");
    for (const LegacySlot& s : LegacySound.slots) {
        if (!s.inUse || !s.effect || s.effect->fadeFrames <= 0) continue;
        LegacyEffect& e = *s.effect;
        // The clamp holds the volume within 0 to 1 even if the requested target lies outside, or
        // if rounding in the summed steps overshoots.
        e.volume = std::clamp(e.volume + e.volumeStep, 0.0f, 1.0f);
        --e.fadeFrames;
        for (ALuint src : e.sources)
            if (State(src) == AL_PLAYING) alSourcef(src, AL_GAIN, LegacySound.masterVolume * e.volume);
        CheckAlError();
    }
}
