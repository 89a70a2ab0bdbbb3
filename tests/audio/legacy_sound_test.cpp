/*
 * Drives the slot-based SND_ calls and checks what they leave in the layer's slots and in the
 * audio sources behind them. Sounds are WAV images built in memory; once one is loaded and played,
 * Mix moves playback on by an exact number of frames, so source offsets can be compared for
 * equality. Volume changes are checked after SoundHardware_Tick, which carries them to the
 * sources. The slots are shared state freed in each test's teardown, which lets a test expect its
 * first load to take slot 0.
 */
#include <cstring>

#include "engine/audio/legacy_sound.h"
#include "engine/data/sound_asset.h"
#include "engine/runtime/command_line.h"
#include "tests/audio/audio_fixture.h"

namespace {

// A 16-bit mono 48 kHz WAV image of frames samples of one value.
std::vector<uint8_t> WaveImage(uint32_t frames) {
    const uint32_t dataBytes = frames * 2;
    std::vector<uint8_t> w(44 + dataBytes, 0);
    auto put32 = [&w](size_t at, uint32_t v) { std::memcpy(&w[at], &v, 4); };
    auto put16 = [&w](size_t at, uint16_t v) { std::memcpy(&w[at], &v, 2); };
    std::memcpy(&w[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 480 frames make 960 data bytes, so it is 36
    // + 960 = 996 in an image of 1004 bytes.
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

class LegacySoundTest : public ALContextTest {
protected:
    void SetUp() override {
        ALContextTest::SetUp();
        CommandLine_Settings().noAudio = false;
    }
    void TearDown() override {
        // Freed ahead of the base teardown, because the layer's sources live in the context that
        // the base fixture set up.
        Sound_Free();
        ALContextTest::TearDown();
    }
    ALint Offset(ALuint s) {
        ALint v = 0;
        alGetSourcei(s, AL_SAMPLE_OFFSET, &v);
        return v;
    }
};

// The first play is 1000 frames ahead of the next three, hence 1500 against 500 after the second
// mix. With four sources in use, the fifth play goes back to source 0 and starts it again from 0,
// leaving source 1 where it was. The sound lasts 48000 frames, so no source runs out meanwhile.
TEST_F(LegacySoundTest, FifthPlayRestartsTheFirstSource) {
    const std::vector<uint8_t> wav = WaveImage(48000);
    const int32_t slot = SND_LoadFromMemory(wav.data(), wav.size(), 0);
    ASSERT_EQ(slot, 0);
    const LegacyEffect& e = *LegacySound.slots[0].effect;
    SND_Play(nullptr, slot, false);
    Mix(1000);
    for (int i = 0; i < 3; ++i) SND_Play(nullptr, slot, false);
    Mix(500);
    EXPECT_EQ(Offset(e.sources[0]), 1500);
    EXPECT_EQ(Offset(e.sources[1]), 500);
    SND_Play(nullptr, slot, false);
    EXPECT_EQ(Offset(e.sources[0]), 0);
    EXPECT_EQ(Offset(e.sources[1]), 500);
    EXPECT_TRUE(SND_IsPlaying(nullptr, slot));
    SND_Stop(nullptr, slot);
    EXPECT_FALSE(SND_IsPlaying(nullptr, slot));
}

// Kind 3 gets a slot even without data and is stored there as kind 1, while kind 7 without data
// gets none. The match on .mp3 is case-sensitive, so playing Theme.MP3 leaves currentMusic empty.
TEST_F(LegacySoundTest, MusicSlotsHoldNoEffectAndUpperCaseMp3IsNotMusic) {
    EXPECT_EQ(SND_LoadFromMemory(nullptr, 0, 3), 0);
    EXPECT_EQ(LegacySound.slots[0].kind, 1);
    EXPECT_EQ(LegacySound.slots[0].effect, nullptr);
    SND_Play("Theme.MP3", 0, false);
    EXPECT_TRUE(LegacySound.currentMusic.empty());
    SND_Play("theme.mp3", 0, true);
    EXPECT_EQ(LegacySound.currentMusic, "theme.mp3");
    SND_Stop("theme.mp3", 0);
    EXPECT_TRUE(LegacySound.currentMusic.empty());
    EXPECT_EQ(SND_LoadFromMemory(nullptr, 0, 7), -1);
}

TEST_F(LegacySoundTest, VolumeFadesOnlyPlayingSourcesAtTheNextFrame) {
    const std::vector<uint8_t> wav = WaveImage(48000);
    const int32_t slot = SND_LoadFromMemory(wav.data(), wav.size(), 0);
    const LegacyEffect& e = *LegacySound.slots[0].effect;
    SND_Play(nullptr, slot, true);
    // A fade time of 1 is over within one frame, yet the gain still reads 1.0 until the tick
    // applies it.
    SND_SetVolume(slot, 1, 0.5);
    auto gain = [this](ALuint s) { return AL_FindSource(m_context, s)->gain; };
    EXPECT_EQ(gain(e.sources[0]), 1.0f);
    SoundHardware_Tick();
    EXPECT_EQ(gain(e.sources[0]), 0.5f);
    EXPECT_EQ(gain(e.sources[1]), 1.0f);
}

// Each frame of a fade is clamped to 0..1.
TEST_F(LegacySoundTest, VolumeFadesStayBetweenZeroAndOne) {
    const std::vector<uint8_t> wav = WaveImage(48000);
    const int32_t slot = SND_LoadFromMemory(wav.data(), wav.size(), 0);
    const LegacyEffect& e = *LegacySound.slots[0].effect;
    SND_Play(nullptr, slot, true);
    auto gain = [this](ALuint s) { return AL_FindSource(m_context, s)->gain; };
    for (const double target : {3.0, -2.0}) {
        SCOPED_TRACE(target);
        // Both passes start their fade from 0.5, whatever the pass before ended at. The fade
        // toward 3.0 then ends at 1 and the one toward -2.0 at 0.
        SND_SetVolume(slot, 0, 0.5);
        SoundHardware_Tick();
        SND_SetVolume(slot, 100, target);
        for (int frame = 0; frame < 10; ++frame) SoundHardware_Tick();
        const float expected = target > 1 ? 1.0f : 0.0f;
        EXPECT_EQ(e.volume, expected);
        EXPECT_EQ(gain(e.sources[0]), expected);
    }
}

// A sound asset hands the layer its data, except that an ".mp3" extension
// (its first four characters, as written) makes any kind but 0 play by name;
// kinds 0 to 2 without data get no slot, kind 3 always one that plays by
// name. The asset's volume goes to the slot it gets.
TEST_F(LegacySoundTest, AssetsHandTheirDataOverUnlessPlayedByName) {
    const std::vector<uint8_t> wav = WaveImage(480);
    const struct {
        int32_t kind;
        const char* extension;
        bool data;
        int32_t slotKind;  // -1: no slot
        bool loaded;       // the layer holds the sound's samples
    } cases[] = {
        {0, ".mp3", true, 0, true},   {2, ".mp3", true, 2, false},  {2, ".mp3x", true, 2, false},
        {2, ".MP3", true, 2, true},   {1, ".mp3", true, 1, false},  {2, ".wav", true, 2, true},
        {0, ".wav", false, -1, false}, {1, ".wav", false, -1, false}, {2, ".wav", false, -1, false},
        {3, ".wav", false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.extension + (c.data ? " data" : ""));
        CSound sound;
        sound.m_kind = c.kind;
        sound.m_extension = c.extension;
        sound.m_volume = 0.25;
        if (c.data) sound.SetAudioData(wav.data(), wav.size());
        const int32_t slot = sound.GetSoundId();
        if (c.slotKind < 0) {
            EXPECT_EQ(slot, -1);
            continue;
        }
        ASSERT_GE(slot, 0);
        const LegacySlot& s = LegacySound.slots[static_cast<size_t>(slot)];
        EXPECT_EQ(s.kind, c.slotKind);
        EXPECT_EQ(s.effect != nullptr, c.loaded);
        // A slot that plays by name has no effect whose volume could be checked.
        if (!s.effect) continue;
        SoundHardware_Tick();
        EXPECT_EQ(s.effect->volume, 0.25f);
    }
}

}  // namespace
