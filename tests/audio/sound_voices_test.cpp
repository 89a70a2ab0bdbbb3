#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "engine/audio/audio_assets.h"
#include "engine/audio/audio_controls.h"
#include "engine/audio/audio_emitters.h"
#include "engine/audio/audio_queries.h"
#include "engine/audio/audio_voices.h"
#include "engine/audio/ogg_audio.h"
#include "engine/audio/sound_system.h"
#include "engine/runtime/command_line.h"
#include "tests/audio/audio_fixture.h"
#include "tests/common/build_paths.h"
#include "tests/common/console_capture.h"
#include "tests/common/profiled_frame.h"

namespace {

int32_t SixtyFps() {
    return 60;
}

// The engine over a memory-mixed context with n asset sounds: sound 0 is a
// constant mono tone (so the mix shows its gain), the others copies of it.
class SoundEngineTest : public ALContextTest {
protected:
    void SetUp() override {
        ALContextTest::SetUp();
        CommandLine_Settings().noAudio = false;
        Audio_Init(true, false);
        SoundEngine.hooks.frameRate = SixtyFps;
        AddSound(std::vector<int16_t>(48000, 16384), AL_FORMAT_MONO16, 48000);
    }
    void TearDown() override {
        Audio_Quit();
        SoundEngine = CSoundEngine{};
        AudioAssets.sounds.clear();
        ALContextTest::TearDown();
    }
    int32_t AddSound(std::vector<int16_t> samples, ALenum format, int rate) {
        m_samples.push_back(std::move(samples));
        auto s = std::make_unique<CAudioSound>();
        s->libraryBuffer = static_cast<int32_t>(Buffer(format, m_samples.back(), rate));
        AudioAssets.sounds.push_back(std::move(s));
        return static_cast<int32_t>(AudioAssets.sounds.size()) - 1;
    }
    // An asset sound of the one-second Ogg tone, kept compressed (played
    // through the streaming channels, whose threads are not started here).
    int32_t AddOgg() {
        if (m_ogg.empty()) {
            std::ifstream in(std::string(vttest::TestSoundsDir()) + "/tone_1s_mono.ogg", std::ios::binary);
            m_ogg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        auto tone = std::make_unique<CAudioSound>();
        tone->compressed = true;
        tone->oggData = m_ogg.data();
        tone->oggLength = static_cast<int32_t>(m_ogg.size());
        AudioAssets.sounds.push_back(std::move(tone));
        return static_cast<int32_t>(AudioAssets.sounds.size()) - 1;
    }
    CAudioVoice& Voice(size_t slot) { return *SoundEngine.voices[slot]; }
    ALint State(const CAudioVoice& v) {
        ALint st = 0;
        alGetSourcei(Audio_VoiceSource(v), AL_SOURCE_STATE, &st);
        return st;
    }
    // The gain set on the voice's source (the mixer ramps towards it).
    float SourceGain(const CAudioVoice& v) {
        return AL_FindSource(m_context, Audio_VoiceSource(v))->gain;
    }
    // The left channel at the end of a mix, past the mixer's gain ramp (the
    // tone is constant).
    float Peak() {
        const std::vector<float> out = Mix(1024);
        return std::fabs(out[out.size() - 2]);
    }
    void FillVoices(float priority) {
        for (int i = 0; i < 128; ++i) ASSERT_EQ(Audio_PlaySimpleSound(0, priority, true), 400001 + i);
    }

    std::vector<std::vector<int16_t>> m_samples;
    std::vector<uint8_t> m_ogg;
};

TEST_F(SoundEngineTest, VoiceIdsCountUpAndBothVoicesMix) {
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, false), 400001);
    const float one = Peak();
    EXPECT_GT(one, 0.1f);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, false), 400002);
    EXPECT_NEAR(Peak(), 2 * one, 1e-3);
    EXPECT_TRUE(Audio_IsPlaying(400001) && Audio_IsPlaying(400002) && Audio_IsPlaying(0));
    // An immediate gain change reaches the mix at once.
    Audio_SoundGain(400002, 0, 0.5f);
    EXPECT_NEAR(Peak(), 1.5f * one, 1e-3);
    Audio_SoundGain(0, 0, 0.5f);
    EXPECT_NEAR(Peak(), 0.75f * one, 1e-3);
}

TEST_F(SoundEngineTest, EqualPriorityNeverStealsHigherDoesFirstInOrder) {
    FillVoices(5);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 5, false), -1);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 6, false), 400129);
    EXPECT_EQ(Voice(0).id, 400129);
    EXPECT_EQ(Voice(1).id, 400002);
}

TEST_F(SoundEngineTest, SoftStoppedVoiceIsStolenFirst) {
    FillVoices(5);
    Audio_StopSound(400011);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 0, false), 400129);
    EXPECT_EQ(Voice(10).id, 400129);
}

TEST_F(SoundEngineTest, StopSilencesAtOnceAndStopsTheSourceTwoFramesLater) {
    const int32_t id = Audio_PlaySimpleSound(0, 1, true);
    Audio_StopSound(id);
    EXPECT_EQ(SourceGain(Voice(0)), 0.0f);
    EXPECT_FALSE(Audio_IsPlaying(id));
    EXPECT_EQ(Peak(), 0.0f);
    Audio_Tick();
    EXPECT_EQ(State(Voice(0)), AL_PLAYING);
    Audio_Tick();
    EXPECT_NE(State(Voice(0)), AL_PLAYING);
    EXPECT_FALSE(Voice(0).active);
}

TEST_F(SoundEngineTest, FadeOverOneSecondAtSixtyFpsTakesSixtyTwoFrames) {
    const int32_t id = Audio_PlaySimpleSound(0, 1, true);
    Audio_SoundGain(0, 1000, 0.0f);
    EXPECT_EQ(AudioAssets.sounds[0]->fadeFrames, 62);
    float last = 1.0f;
    for (int frame = 1; frame <= 62; ++frame) {
        Audio_Tick();
        const float g = Audio_GetSoundGain(0);
        EXPECT_NEAR(last - g, 1.0f / 62, 1e-4) << frame;
        last = g;
        if (frame < 62) {
            EXPECT_GT(g, 0.0f) << frame;
        }
    }
    EXPECT_NEAR(Audio_GetSoundGain(0), 0.0f, 1e-5);
    EXPECT_NEAR(SourceGain(Voice(0)), 0.0f, 1e-5);
    EXPECT_EQ(Audio_GetSoundGain(id), 1.0f);
}

TEST_F(SoundEngineTest, GainAboveOneOnlyAtOnceAndShortFadesTakeOneFrame) {
    const int32_t id = Audio_PlaySimpleSound(0, 1, true);
    Audio_SoundGain(id, 0, 2.0f);
    EXPECT_EQ(Audio_GetSoundGain(id), 2.0f);
    Audio_SoundGain(id, 0, 0.5f);
    Audio_SoundGain(id, 500, 2.0f);
    for (int i = 0; i < 40; ++i) Audio_Tick();
    EXPECT_EQ(Audio_GetSoundGain(id), 1.0f);
    Audio_SoundGain(id, 5, 0.25f);
    EXPECT_EQ(Voice(0).fadeFrames, 1);
    Audio_Tick();
    EXPECT_EQ(Audio_GetSoundGain(id), 0.25f);
    // Setting at once the gain a fade has reached ends the fade there.
    Audio_SoundGain(id, 1000, 1.0f);
    Audio_Tick();
    const float reached = Audio_GetSoundGain(id);
    Audio_SoundGain(id, 0, reached);
    for (int i = 0; i < 5; ++i) Audio_Tick();
    EXPECT_EQ(Audio_GetSoundGain(id), reached);
}

// Every frame of a fade is clamped to 0..1, for a sound's gain and for a
// voice's: a fade towards a gain above 1 stops at 1, a step past 0 stops at 0.
TEST_F(SoundEngineTest, SoundAndVoiceFadesStayBetweenZeroAndOne) {
    const int32_t id = Audio_PlaySimpleSound(0, 1, true);
    for (const int32_t target : {0, id}) {
        SCOPED_TRACE(target == 0 ? "sound" : "voice");
        Audio_SoundGain(target, 0, 0.5f);
        Audio_SoundGain(target, 100, 3.0f);
        for (int frame = 0; frame < 10; ++frame) Audio_Tick();
        EXPECT_EQ(Audio_GetSoundGain(target), 1.0f);
        // A step that would end below 0.
        Audio_SoundGain(target, 0, 0.25f);
        Audio_SoundGain(target, 100, 0.0f);
        if (target == 0)
            AudioAssets.sounds[0]->gainStep = -0.2f;
        else
            Voice(0).gainStep = -0.2f;
        for (int frame = 0; frame < 3; ++frame) Audio_Tick();
        EXPECT_EQ(Audio_GetSoundGain(target), 0.0f);
        Audio_SoundGain(target, 0, 1.0f);
    }
}

TEST_F(SoundEngineTest, TheSoundTickIsATimedRegion) {
    ProfiledFrame frame;
    SND_Tick();
    SND_Tick();
    EXPECT_EQ(ProfiledFrame::Calls(PROFILE_SOUND_TICK), 2);
    EXPECT_TRUE(ProfiledFrame::Balanced());
}

TEST_F(SoundEngineTest, PitchIsClamped) {
    const int32_t id = Audio_PlaySimpleSound(0, 1, true);
    const struct {
        float asked, stored;
    } cases[] = {{1000, 256}, {0, 0.0039f}, {-3, 0.0039f}, {2, 2}};
    for (const auto& c : cases) {
        Audio_SoundPitch(id, c.asked);
        EXPECT_EQ(Audio_GetSoundPitch(id), c.stored);
        ALfloat p = 0;
        alGetSourcef(Audio_VoiceSource(Voice(0)), AL_PITCH, &p);
        EXPECT_EQ(p, c.stored);
        Audio_SoundPitch(0, c.asked);
        EXPECT_EQ(Audio_GetSoundPitch(0), c.stored);
    }
}

// A sound's pitch reaches its playing voices at once, each times its
// emitter's pitch; a voice's own pitch is set on its source alone. A gain set
// at once reaches the source with the emitter's gain.
TEST_F(SoundEngineTest, ASoundsPitchAndGainReachItsVoicesThroughTheirEmitters) {
    const int32_t e = Audio_CreateEmitter();
    Audio_SetEmitterPitch(e, 2);
    const int32_t onEmitter = Audio_PlaySound(e, 0, true, 1);
    const int32_t plain = Audio_PlaySimpleSound(0, 1, true);
    const auto pitchOf = [](int32_t voice) {
        ALfloat p = 0;
        alGetSourcef(Audio_VoiceSource(*Audio_FindVoice(voice)), AL_PITCH, &p);
        return p;
    };
    Audio_SoundPitch(0, 1.5f);
    EXPECT_FLOAT_EQ(pitchOf(onEmitter), 3.0f);
    EXPECT_FLOAT_EQ(pitchOf(plain), 1.5f);
    Audio_SoundPitch(onEmitter, 0.5f);
    EXPECT_FLOAT_EQ(pitchOf(onEmitter), 0.5f);
    Audio_SetEmitterGain(e, 0.5f);
    Audio_SoundGain(onEmitter, 0, 0.5f);
    EXPECT_FLOAT_EQ(SourceGain(*Audio_FindVoice(onEmitter)), 0.25f);
}

TEST_F(SoundEngineTest, OggPositionWrapsWhenLoopingAndHoldsOtherwise) {
    EXPECT_FLOAT_EQ(Audio_OggPositionInLength(3.5f, 2.0f, true), 1.5f);
    EXPECT_FLOAT_EQ(Audio_OggPositionInLength(3.5f, 2.0f, false), 2.0f);
    EXPECT_FLOAT_EQ(Audio_OggPositionInLength(1.25f, 2.0f, false), 1.25f);
}

TEST_F(SoundEngineTest, LengthIsComputedOnceAndBoundsTheStartOffset) {
    const int32_t s = AddSound(std::vector<int16_t>(2 * 44100, 0), AL_FORMAT_STEREO16, 44100);
    EXPECT_FLOAT_EQ(Audio_SoundLength(s), 1.0f);
    EXPECT_FLOAT_EQ(AudioAssets.sounds[static_cast<size_t>(s)]->length, 1.0f);
    Audio_SetTrackPos(s, 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(s), 0.5f);
    Audio_SetTrackPos(s, 3.0f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(s), 0.5f);
    Audio_SetTrackPos(s, 1.0f);  // the length itself is past the end
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(s), 0.5f);
    // A voice answers its sound's length.
    EXPECT_FLOAT_EQ(Audio_SoundLength(Audio_PlaySimpleSound(s, 1, false)), 1.0f);
}

// An Ogg sound's length comes from its stream: it bounds the start offset
// and wraps a looping voice's position.
TEST_F(SoundEngineTest, AnOggSoundsLengthComesFromItsStream) {
    std::ifstream in(std::string(vttest::TestSoundsDir()) + "/tone_1s_mono.ogg", std::ios::binary);
    m_ogg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_GT(m_ogg.size(), 100u);
    auto tone = std::make_unique<CAudioSound>();
    tone->compressed = true;
    tone->oggData = m_ogg.data();
    tone->oggLength = static_cast<int32_t>(m_ogg.size());
    AudioAssets.sounds.push_back(std::move(tone));
    const auto s = static_cast<int32_t>(AudioAssets.sounds.size()) - 1;
    EXPECT_NEAR(Audio_SoundLength(s), 1.0f, 1e-3);
    Audio_SetTrackPos(s, 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(s), 0.5f);
    Audio_SetTrackPos(s, 3.0f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(s), 0.5f);

    // A fresh record of the same stream, played looping from 2.25 s in.
    AudioAssets.sounds[static_cast<size_t>(s)]->length = -1.0f;
    AudioAssets.sounds[static_cast<size_t>(s)]->sampleRate = 0;
    AudioAssets.sounds[static_cast<size_t>(s)]->startOffset = 0.0f;
    const int32_t voice = Audio_PlaySimpleSound(s, 1, true);
    ASSERT_GE(voice, 400001);
    SOggChannel* ch = OggAudio.FindChannel(Audio_FindVoice(voice)->sourceSlot, -1);
    ASSERT_NE(ch, nullptr);
    ch->seekSeconds = 2.25f;
    EXPECT_NEAR(Audio_GetTrackPos(voice), 0.25f, 1e-3);
}

// Each play operation reports a library error pending at each of its
// checks in its own words (40963: invalid value).
TEST_F(SoundEngineTest, PlaysReportPendingLibraryErrorsInTheirOwnWords) {
    const int32_t e = Audio_CreateEmitter();
    const auto pending = [] { alDistanceModel(-5); };
    const auto negativeGain = [] { AudioAssets.sounds[0]->gain = -1.0f; };
    struct Row {
        const char* what;
        std::function<void()> before;
        std::function<void()> play;
        const char* log;
    };
    const Row rows[] = {
        {"simple play", pending, [] { Audio_PlaySimpleSound(0, 1, false); },
         "Error before playing sample 40963\n"},
        {"positional play", pending,
         [] { Audio_PlaySoundAt(0, 0, 0, 0, 100, 1000, 1, 0, false, 1); },
         "Error prior to playing sample\n"},
        {"positional gain", negativeGain,
         [] { Audio_PlaySoundAt(0, 0, 0, 0, 100, 1000, 1, 0, false, 1); },
         "Error setting sample buffer\n"},
        {"positional falloff", [] {},
         [] { Audio_PlaySoundAt(0, 0, 0, 0, -100, 1000, 1, 0, false, 1); },
         "Error playing sample\n"},
        {"emitter play", pending, [e] { Audio_PlaySound(e, 0, false, 1); },
         "Error prior to playing sample 2 40963\n"},
        // Found by the start, which checks the buffer it sets.
        {"emitter gain", negativeGain, [e] { Audio_PlaySound(e, 0, false, 1); },
         "Error setting sample buffer\n"},
    };
    for (const Row& r : rows) {
        AudioAssets.sounds[0]->gain = 1.0f;
        r.before();
        EXPECT_EQ(CapturedLog(r.play), r.log) << r.what;
        Audio_StopAll(1);
    }
    AudioAssets.sounds[0]->gain = 1.0f;
}

// An Ogg voice is moved, paused and resumed through its stream channel; once
// stopped at once it reports position 0.
TEST_F(SoundEngineTest, AnOggVoiceIsControlledThroughItsStream) {
    const int32_t voice = Audio_PlaySimpleSound(AddOgg(), 1, true);
    ASSERT_GE(voice, 400001);
    Audio_SetTrackPos(voice, 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(voice), 0.5f);
    for (int32_t t = 0; t < OggAudio.ThreadCount(); ++t) OggAudio.RunPass(t);
    ASSERT_FALSE(Audio_IsPaused(voice));
    Audio_PauseSound(voice);
    EXPECT_TRUE(Audio_IsPaused(voice));
    Audio_ResumeSound(voice);
    EXPECT_FALSE(Audio_IsPaused(voice));
    EXPECT_GT(Audio_GetTrackPos(voice), 0.0f);
    Audio_StopVoice(Audio_FindVoice(voice), true);
    EXPECT_EQ(Audio_GetTrackPos(voice), 0.0f);
}

// A stream voice's position counts the halves played, those done but not yet
// taken back, and the place in the playing one: a quarter of a second mixed
// (past the first half of 8192 frames) reads a quarter of a second before
// and after the stream takes the played half back.
TEST_F(SoundEngineTest, AStreamVoicesPositionCountsTheHalvesPlayed) {
    const int32_t voice = Audio_PlaySimpleSound(AddOgg(), 1, false);
    ASSERT_GE(voice, 400001);
    for (int32_t t = 0; t < OggAudio.ThreadCount(); ++t) OggAudio.RunPass(t);
    Mix(12000);
    EXPECT_NEAR(Audio_GetTrackPos(voice), 0.25f, 1e-3);
    for (int32_t t = 0; t < OggAudio.ThreadCount(); ++t) OggAudio.RunPass(t);
    EXPECT_NEAR(Audio_GetTrackPos(voice), 0.25f, 1e-3);
}

// The controls report a library error pending when they check in their own
// words (40963: invalid value).
TEST_F(SoundEngineTest, ControlsReportPendingLibraryErrorsInTheirOwnWords) {
    const int32_t tone = Audio_PlaySimpleSound(0, 1, true);
    const int32_t ogg = Audio_PlaySimpleSound(AddOgg(), 1, true);
    ASSERT_GE(ogg, 400001);
    const struct {
        const char* what;
        std::function<void()> control;
        const char* log;
    } rows[] = {
        {"set position", [tone] { Audio_SetTrackPos(tone, 0.5f); },
         "OpenAL error: 40963 (Set track position failed)\n"},
        {"stream position", [ogg] { Audio_GetTrackPos(ogg); },
         "OpenAL error: 40963 (Audio_GetTrackPos)\n"},
        {"pause", [tone] { Audio_PauseSound(tone); }, "Error pausing sound 0 error code 40963\n"},
        {"resume", [tone] { Audio_ResumeSound(tone); }, "Error resuming sound 0 error code 40963\n"},
    };
    for (const auto& r : rows) {
        alDistanceModel(-5);
        EXPECT_EQ(CapturedLog(r.control), r.log) << r.what;
    }
}

TEST_F(SoundEngineTest, PausedVoiceCountsAsPlayingAndPaused) {
    const int32_t id = Audio_PlaySimpleSound(0, 1, true);
    Audio_PauseSound(id);
    EXPECT_TRUE(Audio_IsPlaying(id));
    EXPECT_TRUE(Audio_IsPaused(id) && Audio_IsPaused(0));
    EXPECT_EQ(Peak(), 0.0f);
    Audio_ResumeAll();
    EXPECT_FALSE(Audio_IsPaused(id));
    EXPECT_GT(Peak(), 0.1f);
    // Pausing everything takes every voice; a voice resumes for the
    // listeners it played for, whatever was played since.
    const int32_t e = Audio_CreateEmitter();
    Audio_SetEmitterMask(e, 6);
    const int32_t heard = Audio_PlaySound(e, 0, true, 1);
    Audio_PlaySimpleSound(0, 1, true);
    Audio_PauseAll();
    EXPECT_TRUE(Audio_IsPaused(id) && Audio_IsPaused(heard));
    EXPECT_EQ(Peak(), 0.0f);
    Audio_ResumeSound(heard);
    EXPECT_EQ(AL_FindSource(m_context, Audio_VoiceSource(*Audio_FindVoice(heard)))->listenerMask, 6);
}

TEST_F(SoundEngineTest, UnknownIdsGiveNeutralResults) {
    for (const int32_t id : {-5, 99999, 150000, 400999}) {
        Audio_StopSound(id);
        Audio_SoundGain(id, 0, 0.5f);
        Audio_SoundPitch(id, 2);
        EXPECT_FALSE(Audio_IsPlaying(id));
        EXPECT_EQ(Audio_GetSoundGain(id), 0.0f);
        EXPECT_EQ(Audio_GetSoundPitch(id), 1.0f);
        EXPECT_EQ(Audio_SoundLength(id), -1.0f);
        EXPECT_EQ(Audio_GetTrackPos(id), 0.0f);
    }
    EXPECT_EQ(Audio_PlaySimpleSound(77, 1, false), 0);
}

TEST_F(SoundEngineTest, NoAudioGivesNeutralResults) {
    const int32_t id = Audio_PlaySimpleSound(0, 1, true);
    CommandLine_Settings().noAudio = true;
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, false), -1);
    EXPECT_FALSE(Audio_IsPlaying(id));
    EXPECT_EQ(Audio_GetSoundPitch(0), 1.0f);
    EXPECT_EQ(Audio_SoundLength(0), -1.0f);
    // The controls change nothing.
    Audio_SoundGain(id, 0, 0.5f);
    Audio_SoundGain(0, 0, 0.5f);
    Audio_SoundPitch(0, 2.0f);
    Audio_SetTrackPos(0, 0.5f);
    Audio_PauseSound(id);
    Audio_PauseAll();
    EXPECT_EQ(Audio_GetSoundGain(0), 0.0f);
    EXPECT_EQ(Audio_GetTrackPos(0), 0.0f);
    EXPECT_FALSE(Audio_IsPaused(id));
    CommandLine_Settings().noAudio = false;
    EXPECT_EQ(Audio_GetSoundGain(id), 1.0f);
    EXPECT_EQ(Audio_GetSoundGain(0), 1.0f);
    EXPECT_EQ(Audio_GetSoundPitch(0), 1.0f);
    EXPECT_EQ(Audio_GetTrackPos(0), 0.0f);
    EXPECT_FALSE(Audio_IsPaused(id));
}

TEST_F(SoundEngineTest, ChannelCountIsAMultipleOfFourAndAtLeastTwoSources) {
    const struct {
        int32_t asked, sources;
    } cases[] = {{5, 8}, {1, 4}, {0, 4}, {-7, 4}, {8, 8}, {128, 128}};
    for (const auto& c : cases) {
        Audio_ChannelNum(c.asked);
        EXPECT_EQ(SoundEngine.sources.size(), static_cast<size_t>(c.sources)) << c.asked;
    }
    // The count in use changes nothing and says nothing.
    const int32_t id = Audio_PlaySimpleSound(0, 1, true);
    EXPECT_EQ(CapturedLog([] { Audio_ChannelNum(128); }), "");
    EXPECT_TRUE(Audio_IsPlaying(id));
}

TEST_F(SoundEngineTest, FreedEmitterSlotIsReusedWithDefaults) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Audio_CreateEmitter(), i);
    Audio_SetEmitterFalloff(2, 5, 50, 3);
    Audio_FreeEmitter(2);
    EXPECT_FALSE(Audio_EmitterExists(2));
    EXPECT_EQ(Audio_CreateEmitter(), 2);
    const CAudioEmitter& e = *Audio_Emitter(2);
    EXPECT_EQ(e.falloffRef, 100.0f);
    EXPECT_EQ(e.falloffMax, 100000.0f);
    EXPECT_EQ(e.falloffFactor, 1.0f);
    EXPECT_EQ(Audio_PlaySound(9, 0, false, 1), -1);
}

TEST_F(SoundEngineTest, EmitterVoicesComposePitchMaskAndFollowAtTheNextFrame) {
    const int32_t e = Audio_CreateEmitter();
    Audio_SetEmitterMask(e, 6);
    AudioAssets.sounds[0]->pitch = 1.5f;
    const int32_t id = Audio_PlaySound(e, 0, true, 1);
    ASSERT_EQ(id, 400001);
    Audio_SetEmitterMask(e, 1);
    EXPECT_EQ(Voice(0).listenerMask, 6);
    Audio_SetEmitterPitch(e, 2);
    ALfloat pitch = 0;
    alGetSourcef(Audio_VoiceSource(Voice(0)), AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(pitch, 3.0f);

    Audio_SetEmitterPosition(e, 10, 20, 30);
    const ALSourceRecord* src = AL_FindSource(m_context, Audio_VoiceSource(Voice(0)));
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->position[1], 0.0f);
    Audio_Tick();
    EXPECT_EQ(src->position[1], 20.0f);
    Audio_SetEmitterGain(e, 0.5f);
    Audio_Tick();
    EXPECT_FLOAT_EQ(SourceGain(Voice(0)), 0.5f);

    // Freeing the emitter soft-stops its voices.
    Audio_FreeEmitter(e);
    EXPECT_EQ(SourceGain(Voice(0)), 0.0f);
    Audio_Tick();
    Audio_Tick();
    EXPECT_NE(State(Voice(0)), AL_PLAYING);
}

// A voice stopped on an emitter that stays active finishes its stop like
// any other: its source stops two frames later and the slot plays the next
// sound's buffer.
TEST_F(SoundEngineTest, AVoiceStoppedOnALiveEmitterStopsItsSource) {
    const int32_t other = AddSound(std::vector<int16_t>(48000, -8192), AL_FORMAT_MONO16, 48000);
    const int32_t e = Audio_CreateEmitter();
    const int32_t id = Audio_PlaySound(e, 0, true, 1);
    ASSERT_EQ(id, 400001);
    Audio_StopSound(id);
    Audio_Tick();
    Audio_Tick();
    EXPECT_NE(State(Voice(0)), AL_PLAYING);
    EXPECT_FALSE(Voice(0).active);
    EXPECT_EQ(Voice(0).emitter, -1);
    ASSERT_EQ(Audio_PlaySimpleSound(other, 1, true), 400002);
    EXPECT_EQ(Voice(0).id, 400002);
    // The other sound's tone is negative.
    EXPECT_LT(Mix(1024)[2046], -0.1f);
}

// Each play operation sets its source as its table row says: the simple play
// relative and unbounded at the origin, the positional one where it was asked
// with its falloff, the emitter play where the emitter is with the emitter's
// falloff, gain, pitch and listener mask; the voice takes the listener mask
// of the moment and the loop flag.
TEST_F(SoundEngineTest, EachPlaySetsItsSourceAsItsRowSays) {
    AudioAssets.sounds[0]->gain = 0.5f;
    AudioAssets.sounds[0]->pitch = 1.25f;
    Audio_SetListenerMask(2);
    const int32_t e = Audio_CreateEmitter();
    Audio_SetEmitterPosition(e, 1, 2, 3);
    Audio_SetEmitterVelocity(e, 4, 5, 6);
    Audio_SetEmitterFalloff(e, 5, 50, 3);
    Audio_SetEmitterGain(e, 0.5f);
    Audio_SetEmitterPitch(e, 2);
    Audio_SetEmitterMask(e, 4);
    struct Row {
        const char* what;
        std::function<int32_t()> play;
        uint8_t relative, looping;
        float maxDistance, reference, rolloff, gain, pitch;
        float position[3], velocity[3];
        int32_t mask;
        ALenum model;  // 0: as the source had it
    };
    const Row rows[] = {
        {"simple", [] { return Audio_PlaySimpleSound(0, 1, true); }, 1, 1, 100000, 1, 1, 0.5f, 1.25f,
         {0, 0, 0}, {0, 0, 0}, 2, 0},
        {"positional", [] { return Audio_PlaySoundAt(0, 10, 20, 30, 7, 70, 2, 2, false, 1); }, 0, 0,
         70, 7, 2, 0.5f, 1.25f, {10, 20, 30}, {0, 0, 0}, 2, AL_INVERSE_DISTANCE_CLAMPED},
        {"on an emitter", [e] { return Audio_PlaySound(e, 0, true, 1); }, 0, 1, 50, 5, 3, 0.25f, 2.5f,
         {1, 2, 3}, {4, 5, 6}, 4, AL_NONE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const int32_t id = r.play();
        ASSERT_GT(id, 400000);
        const CAudioVoice* v = Audio_FindVoice(id);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->listenerMask, r.mask);
        const ALSourceRecord* src = AL_FindSource(m_context, Audio_VoiceSource(*v));
        ASSERT_NE(src, nullptr);
        EXPECT_EQ(src->relative, r.relative);
        EXPECT_EQ(src->looping, r.looping);
        EXPECT_EQ(src->maxDistance, r.maxDistance);
        EXPECT_EQ(src->referenceDistance, r.reference);
        EXPECT_EQ(src->rolloffFactor, r.rolloff);
        EXPECT_FLOAT_EQ(src->gain, r.gain);
        EXPECT_FLOAT_EQ(src->pitch, r.pitch);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(src->position[i], r.position[i]) << i;
            EXPECT_EQ(src->velocity[i], r.velocity[i]) << i;
        }
        EXPECT_EQ(src->listenerMask, r.mask);
        if (r.model != 0) {
            EXPECT_EQ(src->distanceModel, r.model);
        }
    }
    Audio_SetListenerMask(1);
}

// Start-up sets the inverse distance model and the listener looking along +z
// with +y up.
TEST_F(SoundEngineTest, StartUpSetsTheDistanceModelAndTheListener) {
    EXPECT_EQ(m_context->distanceModel, AL_INVERSE_DISTANCE);
    EXPECT_EQ(m_context->listenerAt[2], 1.0f);
    EXPECT_EQ(m_context->listenerUp[1], 1.0f);
    EXPECT_EQ(SoundEngine.voices.size(), 0u);
    EXPECT_EQ(SoundEngine.sources.size(), 128u);
}

// A stop of every voice is soft; a voice already released is left as it is,
// so that a later play on its slot is not stopped by it. A one-shot voice's
// slot is taken again once its source has stopped; a sound that cannot start
// still gets its id and leaves its slot free.
TEST_F(SoundEngineTest, SlotsAreReusedAfterStopsOneShotEndsAndFailedStarts) {
    const int32_t first = Audio_PlaySimpleSound(0, 1, true);
    Audio_StopAll(0);
    EXPECT_EQ(State(Voice(0)), AL_PLAYING);  // soft: still sounding, silenced
    EXPECT_EQ(SourceGain(Voice(0)), 0.0f);
    EXPECT_FALSE(Audio_IsPlaying(first));
    Audio_Tick();
    Audio_Tick();
    EXPECT_FALSE(Voice(0).active);
    Audio_StopAll(0);
    const int32_t second = Audio_PlaySimpleSound(0, 1, true);
    EXPECT_EQ(Voice(0).id, second);
    EXPECT_TRUE(Audio_IsPlaying(second));
    for (int frame = 0; frame < 4; ++frame) Audio_Tick();
    EXPECT_TRUE(Audio_IsPlaying(second));

    const int32_t blip = AddSound(std::vector<int16_t>(480, 8000), AL_FORMAT_MONO16, 48000);
    const int32_t once = Audio_PlaySimpleSound(blip, 1, false);
    EXPECT_EQ(Voice(1).id, once);
    Mix(1024);
    EXPECT_EQ(State(Voice(1)), AL_STOPPED);
    const int32_t again = Audio_PlaySimpleSound(blip, 1, false);
    EXPECT_EQ(Voice(1).id, again);
    EXPECT_EQ(SoundEngine.voices.size(), 2u);

    AudioAssets.sounds.push_back(std::make_unique<CAudioSound>());  // no buffer
    const int32_t silent = Audio_PlaySimpleSound(static_cast<int32_t>(AudioAssets.sounds.size()) - 1, 1, false);
    EXPECT_EQ(silent, again + 1);
    ASSERT_EQ(SoundEngine.voices.size(), 3u);
    EXPECT_FALSE(Voice(2).active);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, false), silent + 1);
    EXPECT_EQ(Voice(2).id, silent + 1);
}

// A voice's pitch is its own play's: a new play on a slot starts at 1.
TEST_F(SoundEngineTest, ANewPlayOnAReusedSlotStartsAtPitchOne) {
    const int32_t id = Audio_PlaySimpleSound(0, 1, true);
    Audio_SoundPitch(id, 2);
    Audio_StopSound(id);
    Audio_Tick();
    Audio_Tick();
    const int32_t next = Audio_PlaySimpleSound(0, 1, true);
    EXPECT_EQ(Voice(0).id, next);
    EXPECT_EQ(Audio_GetSoundPitch(next), 1.0f);
}

// Ogg voices and buffer voices keep apart: a buffer sound never takes an Ogg
// voice's slot, not even to steal the lowest priority. An Ogg voice plays
// whatever its source's state.
TEST_F(SoundEngineTest, ABufferSoundNeverTakesAnOggVoice) {
    const int32_t ogg = AddOgg();
    const int32_t tune = Audio_PlaySimpleSound(ogg, 0, true);
    ASSERT_EQ(tune, 400001);
    EXPECT_TRUE(Audio_IsPlaying(tune));
    for (int i = 1; i < 128; ++i) ASSERT_EQ(Audio_PlaySimpleSound(0, 5, true), 400001 + i);
    EXPECT_EQ(Voice(0).id, tune);
    const int32_t thief = Audio_PlaySimpleSound(0, 6, true);
    EXPECT_EQ(Voice(1).id, thief);
    EXPECT_EQ(Voice(0).id, tune);
}

// An Ogg sound takes an Ogg voice whose stream was asked to stop, and its
// new play can be stopped again.
TEST_F(SoundEngineTest, AnOggSoundTakesAnOggVoiceAskedToStop) {
    const int32_t ogg = AddOgg();
    const int32_t tune = Audio_PlaySimpleSound(ogg, 1, true);
    Audio_StopAll(1);
    EXPECT_TRUE(Voice(0).active && Voice(0).stopRequested);  // until its stream ends
    const int32_t again = Audio_PlaySimpleSound(ogg, 1, true);
    EXPECT_EQ(again, tune + 1);
    EXPECT_EQ(Voice(0).id, again);
    EXPECT_EQ(SoundEngine.voices.size(), 1u);
    EXPECT_TRUE(Audio_IsPlaying(again));
    Audio_StopSound(ogg);
    EXPECT_FALSE(Audio_IsPlaying(again));
}

// An Ogg voice stolen while its soft stop runs plays the new sound on: the
// stop it was in does not carry over.
TEST_F(SoundEngineTest, AStolenStoppingOggVoicePlaysTheNewSoundOn) {
    const int32_t ogg = AddOgg();
    for (int i = 0; i < 128; ++i) ASSERT_EQ(Audio_PlaySimpleSound(ogg, 5, true), 400001 + i);
    Audio_StopSound(400004);
    const int32_t id = Audio_PlaySimpleSound(ogg, 1, true);
    EXPECT_EQ(Voice(3).id, id);
    EXPECT_TRUE(Audio_IsPlaying(id));
    Audio_Tick();
    Audio_Tick();
    Audio_Tick();
    EXPECT_TRUE(Audio_IsPlaying(id));
}

// Only a streamed sound is of the streamed type; one kept compressed in
// memory is not.
TEST_F(SoundEngineTest, OnlyStreamedSoundsAreOfTheStreamedType) {
    const int32_t ogg = AddOgg();
    EXPECT_EQ(Audio_GetType(0), 0);
    EXPECT_EQ(Audio_GetType(ogg), 0);
    AudioAssets.sounds[static_cast<size_t>(ogg)]->streamed = true;
    EXPECT_EQ(Audio_GetType(ogg), 1);
    EXPECT_EQ(Audio_GetType(ogg + 1), -1);
}

}  // namespace
