// The legacy sound built-ins over a sound added from a WAV file, with the
// sound engine off: what they play, stop, store and fade, which slot they
// give a sound, and their registration flags.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/al.h"
#include "engine/audio/al_device.h"
#include "engine/audio/legacy_sound.h"
#include "engine/builtins/resource/resource_builtins.h"
#include "engine/builtins/sound/sound_builtins.h"
#include "engine/data/options.h"
#include "engine/data/sound_asset.h"
#include "engine/runtime/command_line.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"
#include "tests/common/file_areas.h"

namespace {

// A 16-bit mono 48 kHz WAV file of one second of one value.
std::string WaveFile() {
    const uint32_t frames = 48000, dataBytes = frames * 2;
    std::string w(44 + dataBytes, '\0');
    auto put32 = [&w](size_t at, uint32_t v) { std::memcpy(&w[at], &v, 4); };
    auto put16 = [&w](size_t at, uint16_t v) { std::memcpy(&w[at], &v, 2); };
    std::memcpy(&w[0], "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(&w[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 48000);
    put32(28, 96000);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&w[36], "data", 4);
    put32(40, dataBytes);
    for (uint32_t i = 0; i < frames; ++i) put16(44 + 2 * i, 8000);
    return w;
}

class LegacySoundBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        m_context = alcCreateContext(&m_device);
        alcMakeContextCurrent(m_context);
        CommandLine_Settings().noAudio = false;
        Options_SetBit(kOptionAudioEngine, false);
        FreeBuiltinFunctions();
        InitSoundFunctions();
        std::ofstream(m_areas.save.File("beep.wav"), std::ios::binary) << WaveFile();
        // Not preloaded: the sound has no slot until a built-in looks it up.
        m_sound = SoundAssets_Add("beep.wav", 0, false);
        ASSERT_GE(m_sound, 0);
    }
    void TearDown() override {
        SoundAssets_Clear();
        Sound_Free();
        CommandLine_Settings().noAudio = false;
        FreeBuiltinFunctions();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        RecordErrorsTest::TearDown();
    }
    RValue Call(const char* name, std::vector<double> rest = {}) {
        std::vector<RValue> args = {N(m_sound)};
        for (double d : rest) args.push_back(N(d));
        return CallBuiltin(name, args);
    }
    // The sound's slot, as a later built-in would find it.
    const LegacyEffect& Effect() {
        const int32_t slot = SoundAssets_Data(m_sound)->GetSoundId();
        return *LegacySound.slots.at(static_cast<size_t>(slot)).effect;
    }
    static ALint SourceInt(ALuint source, ALenum what) {
        ALint v = 0;
        alGetSourcei(source, what, &v);
        return v;
    }
    // The slot's volume once its fade has run out.
    float VolumeAfterFrames(int frames) {
        for (int i = 0; i < frames; ++i) SoundHardware_Tick();
        return Effect().volume;
    }

    ScopedFileAreas m_areas;
    ALCdevice m_device;
    ALCcontext* m_context = nullptr;
    int32_t m_sound = -1;
};

TEST_F(LegacySoundBuiltins, PlayLoopAndStopActOnTheSoundsSlot) {
    Call("sound_play");
    const ALuint first = Effect().sources[0];
    EXPECT_EQ(SourceInt(first, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(SourceInt(first, AL_LOOPING), 0);
    EXPECT_EQ(ResultText(Call("sound_isplaying")), "1");
    Call("sound_loop");
    EXPECT_EQ(SourceInt(Effect().sources[1], AL_LOOPING), 1);
    Call("sound_stop");
    EXPECT_EQ(SourceInt(first, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(ResultText(Call("sound_isplaying")), "0");
    Call("sound_play");
    CallBuiltin("sound_stop_all");
    EXPECT_EQ(ResultText(Call("sound_isplaying")), "0");
    EXPECT_EQ(Errors(), "");
}

// sound_volume stores the volume that every later play sets again; a fade
// goes to its volume over its time without storing it.
TEST_F(LegacySoundBuiltins, TheStoredVolumeOutlivesAFade) {
    Call("sound_volume", {0.25});
    EXPECT_EQ(SoundAssets_Data(m_sound)->m_volume, 0.25);
    EXPECT_EQ(VolumeAfterFrames(1), 0.25f);
    Call("sound_fade", {1, 1000});  // a second: 30 frames at the default rate
    EXPECT_GT(Effect().fadeFrames, 1);
    EXPECT_EQ(SoundAssets_Data(m_sound)->m_volume, 0.25);
    EXPECT_NEAR(VolumeAfterFrames(60), 1.0f, 1e-5);
    Call("sound_play");
    EXPECT_EQ(VolumeAfterFrames(1), 0.25f);
    CallBuiltin("sound_global_volume", {N(0.5)});
    EXPECT_EQ(LegacySound.masterVolume, 0.5f);
}

// Every look-up gives a known sound its slot, even where the built-in then
// does nothing; an unknown index is reported by all but sound_isplaying.
TEST_F(LegacySoundBuiltins, LookUpsGiveTheSoundItsSlotAndReportMissingOnes) {
    const struct {
        const char* name;
        std::vector<double> rest;
    } rows[] = {
        {"sound_effect_echo", {0, 0, 0, 0, 0}},
        {"sound_pan", {0.5}},
        {"sound_3d_set_sound_distance", {1, 2}},
    };
    for (const auto& r : rows) {
        Sound_Free();
        SoundAssets_Data(m_sound)->Discard();
        Call(r.name, r.rest);
        EXPECT_EQ(LegacySound.slots.size(), 1u) << r.name;
        std::vector<RValue> missing = {N(99)};
        for (double d : r.rest) missing.push_back(N(d));
        CallBuiltin(r.name, missing);
        EXPECT_TRUE(Raised("Sound does not exist.")) << r.name;
    }
    CallBuiltin("sound_isplaying", {N(99)});
    EXPECT_FALSE(Raised("Sound does not exist."));
    // With -noaudio the built-ins return before looking anything up.
    CommandLine_Settings().noAudio = true;
    CallBuiltin("sound_play", {N(99)});
    EXPECT_FALSE(Raised("Sound does not exist."));
}

// sound_discard gives up the sound's slot and sound_restore gives it a new
// one (slots are never reused); with the sound engine on neither acts.
TEST_F(LegacySoundBuiltins, DiscardAndRestoreActOnlyWithoutTheSoundEngine) {
    InitResourceFunctions();
    Call("sound_restore");
    EXPECT_EQ(LegacySound.slots.size(), 1u);
    Options_SetBit(kOptionAudioEngine, true);
    Call("sound_discard");
    Options_SetBit(kOptionAudioEngine, false);
    Call("sound_restore");
    EXPECT_EQ(LegacySound.slots.size(), 1u);
    Call("sound_discard");
    Call("sound_restore");
    EXPECT_EQ(LegacySound.slots.size(), 2u);
}

TEST_F(LegacySoundBuiltins, OnlyTheNamesUpToTheSearchDirectoryAreUnflaggedAndTheCdAnswersNothing) {
    for (int32_t i = 0; i < 42; ++i) {
        const BuiltinFunctionEntry* e = GetBuiltinFunctionEntry(i);
        EXPECT_EQ(e->flag, i > 10) << e->name;
    }
    EXPECT_EQ(ResultText(CallBuiltin("cd_track_length", {N(3)})), "0");
    EXPECT_EQ(ResultText(CallBuiltin("cd_playing")), "0");
}

}  // namespace
