#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <utility>

#include "engine/audio/audio_debug_draw.h"
#include "engine/audio/audio_sound.h"
#include "engine/audio/audio_sync_groups.h"
#include "engine/audio/ogg_audio.h"
#include "engine/audio/ogg_sync.h"
#include "engine/graphics/debug_overlay.h"
#include "tests/audio/audio_fixture.h"
#include "tests/common/build_paths.h"
#include "tests/common/test_waits.h"

namespace {

std::vector<uint8_t> ReadSound(const char* name) {
    std::ifstream in(std::string(vttest::TestSoundsDir()) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

class OggTest : public ALContextTest {
protected:
    void SetUp() override {
        ALContextTest::SetUp();
        tone = ReadSound("tone_1s_mono.ogg");
        ASSERT_GT(tone.size(), 100u);
        sound.name = "snd_tone";
        sound.oggData = tone.data();
        sound.oggLength = static_cast<int32_t>(tone.size());
        sound.compressed = true;
    }
    void TearDown() override {
        OggAudio.Shutdown();
        ALContextTest::TearDown();
    }
    // A pool of 4 threads over 8 sources whose passes the test runs.
    std::vector<ALuint> Pool() {
        std::vector<ALuint> sources(8);
        alGenSources(8, sources.data());
        OggAudio.Init(4, sources, false);
        return sources;
    }

    std::vector<uint8_t> tone;
    CAudioSound sound;
    Mutex mutex{"OggMutex"};
    OggMessages messages;
};

TEST_F(OggTest, OneSecondStreamFillsFiveFullHalvesThenTheRest) {
    SOggChannel ch;
    ch.current = &sound;
    ASSERT_EQ(OggOpenChannel(ch, mutex, messages), 0);
    ch.streamState = 1;
    std::vector<int32_t> fills;
    for (int i = 0; i < 8; ++i) fills.push_back(FillStreamBuffer(ch, 0, false, mutex, messages));
    EXPECT_EQ(fills, (std::vector<int32_t>{16384, 16384, 16384, 16384, 16384, 6280, 0, 0}));
    OggCloseChannel(ch);
}

TEST_F(OggTest, LoopingStreamRewindsAndKeepsItsHalvesFull) {
    SOggChannel ch;
    ch.current = &sound;
    ASSERT_EQ(OggOpenChannel(ch, mutex, messages), 0);
    ch.streamState = 2;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(FillStreamBuffer(ch, 0, true, mutex, messages), 16384) << i;
    EXPECT_FALSE(messages.pending) << messages.text;
    OggCloseChannel(ch);
}

TEST_F(OggTest, MemoryCallbacksSeekWithinTheData) {
    OggMemSource s{tone.data(), 100, 10};
    EXPECT_EQ(OggMemSeek(&s, 0, 2), 0);
    EXPECT_EQ(s.offset, 100u);
    EXPECT_EQ(OggMemSeek(&s, 150, 0), -1);
    EXPECT_EQ(s.offset, 100u);
    EXPECT_EQ(OggMemSeek(&s, -60, 1), 0);
    EXPECT_EQ(OggMemTell(&s), 40);
    EXPECT_EQ(OggMemSeek(&s, 0, 7), -1);
    uint8_t out[200];
    EXPECT_EQ(OggMemRead(out, 1, 200, &s), 60u);
    EXPECT_EQ(OggMemRead(out, 1, 200, &s), 0u);
}

TEST_F(OggTest, DecompressAndInfoReadTheWholeSound) {
    ReadOggSoundInfo(&sound);
    EXPECT_EQ(sound.sampleRate, 44100);
    EXPECT_EQ(sound.channels, 1);
    EXPECT_FLOAT_EQ(sound.length, 1.0f);
    const ALuint id = DecompressOgg(&sound);
    ASSERT_NE(id, 0u);
    alBufferOwnData(id);
    ALint size = 0;
    alGetBufferi(id, AL_SIZE, &size);
    EXPECT_EQ(size, 88200);
}

TEST_F(OggTest, DamagedOggIsRefusedWithAMessage) {
    struct Row {
        const char* what;
        size_t keep;  // bytes kept
        size_t flip;  // a byte flipped (0: none)
    } rows[] = {{"empty", 0, 0},
                {"header only", 40, 0},
                {"cut in the setup", 3000, 0},
                {"capture pattern broken", tone.size(), 1}};
    for (const Row& r : rows) {
        std::vector<uint8_t> bad(tone.begin(),
                                 tone.begin() + static_cast<long>(std::min(r.keep, tone.size())));
        if (r.flip) bad[r.flip] ^= 0xFF;
        CAudioSound s = sound;
        s.oggData = bad.data();
        s.oggLength = static_cast<int32_t>(bad.size());
        EXPECT_EQ(DecompressOgg(&s), 0u) << r.what;
        SOggChannel ch;
        ch.current = &s;
        EXPECT_NE(OggOpenChannel(ch, mutex, messages), 0) << r.what;
    }
    EXPECT_NE(messages.text.find("ov_open_callbacks error"), std::string::npos);
}

TEST_F(OggTest, PoolServesChannelsByThreadAndSlot) {
    const std::vector<ALuint> sources = Pool();
    EXPECT_EQ(OggAudio.PlaySound(5, &sound, false, 1, -1, 2.5f), 1);
    SOggChannel* ch = OggAudio.FindChannel(5, -1);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->source, sources[5]);
    EXPECT_EQ(ch->command, kOggPlay | kOggSeek);
    EXPECT_TRUE(ch->active);
    EXPECT_EQ(OggAudio.PlaySound(8, &sound, false, 1, -1, 0), -1);  // no thread serves it
    // The pass takes the play: the stream opens at 2.5 s with two buffers queued.
    ASSERT_TRUE(OggAudio.RunPass(1));
    EXPECT_EQ(ch->seekMs, 2500);
    ALint queued = 0, state = 0;
    alGetSourcei(sources[5], AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(sources[5], AL_SOURCE_STATE, &state);
    EXPECT_EQ(queued, 2);
    EXPECT_EQ(state, AL_PLAYING);
    // A stop for an idle channel changes nothing.
    OggAudio.StopSound(1);
    ASSERT_TRUE(OggAudio.RunPass(1));
    EXPECT_EQ(OggAudio.FindChannel(1, -1)->streamState, 0);
    // A looping play from a start time posts play, loop and seek.
    EXPECT_EQ(OggAudio.PlaySound(6, &sound, true, 1, -1, 2.5f), 1);
    EXPECT_EQ(OggAudio.FindChannel(6, -1)->command, kOggPlay | kOggLoop | kOggSeek);
    // A streamed sound whose file was not found plays nowhere.
    CAudioSound lost;
    lost.name = "snd_lost";
    lost.streamed = true;
    EXPECT_EQ(OggAudio.PlaySound(7, &lost, false, 1, -1, 0), -1);
    // A stop closes a playing stream and ends its channel's activity; the
    // per-frame update then releases the voices of inactive channels that
    // play a stream, and only those.
    OggAudio.StopSound(5);
    ASSERT_TRUE(OggAudio.RunPass(1));
    EXPECT_EQ(ch->streamState, 0);
    EXPECT_FALSE(ch->active);
    static std::vector<int32_t> released;
    released.clear();
    OggVoiceAccess voices;
    voices.playsOgg = [](int32_t channel) { return channel == 5 || channel == 6; };
    voices.release = [](int32_t channel) { released.push_back(channel); };
    OggAudio.Update(8, voices);
    EXPECT_EQ(released, (std::vector<int32_t>{5}));
}

// A stream whose source ran dry before it was refilled is refilled and
// played again, and every buffer it plays is counted.
TEST_F(OggTest, AStreamWhoseSourceRanDryIsPlayedAgain) {
    const std::vector<ALuint> sources = Pool();
    device.frequency = 44100;
    ASSERT_EQ(OggAudio.PlaySound(0, &sound, true, 1, -1, 0), 0);
    alSourcei(sources[0], AL_NON_POSITIONAL, 1);
    ASSERT_TRUE(OggAudio.RunPass(0));
    Mix(20000);  // both halves (8,192 frames each) and more
    ALint state = 0;
    alGetSourcei(sources[0], AL_SOURCE_STATE, &state);
    ASSERT_EQ(state, AL_STOPPED);
    ASSERT_TRUE(OggAudio.RunPass(0));
    alGetSourcei(sources[0], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    const SOggChannel* ch = OggAudio.FindChannel(0, -1);
    EXPECT_EQ(ch->buffersPlayed, 2);
    EXPECT_EQ(ch->streamState, 2);
}

// A track position beyond what whole milliseconds hold reaches the decoder
// as the largest one; a NaN or negative one as the start.
TEST_F(OggTest, HugeTrackPositionsAreHeldAtTheLargestMillisecond) {
    const std::vector<ALuint> sources = Pool();
    ASSERT_EQ(OggAudio.PlaySound(0, &sound, true, 1, -1, 0), 0);
    ASSERT_TRUE(OggAudio.RunPass(0));
    SOggChannel* ch = OggAudio.FindChannel(0, -1);
    ASSERT_NE(ch, nullptr);
    const struct {
        float seconds;
        int32_t ms;
    } rows[] = {{1e30f, 2147483647},
                {2147483.75f, 2147483647},
                {0.25f, 250},
                {std::numeric_limits<float>::quiet_NaN(), 0},
                {-3.0f, 0}};
    for (const auto& r : rows) {
        OggAudio.SetTrackPosition(0, r.seconds);
        ASSERT_TRUE(OggAudio.RunPass(0));
        EXPECT_EQ(ch->seekMs, r.ms) << r.seconds;
    }
}

TEST_F(OggTest, StreamPlaysThroughTheMixerToItsEnd) {
    const std::vector<ALuint> sources = Pool();
    device.frequency = 44100;
    ASSERT_EQ(OggAudio.PlaySound(0, &sound, false, 1, -1, 0), 0);
    alSourcei(sources[0], AL_NON_POSITIONAL, 1);
    SOggChannel* ch = OggAudio.FindChannel(0, -1);
    double energy = 0;
    bool finishing = false;  // the data ran out while the source still played
    for (int block = 0; block < 200 && ch->active; ++block) {
        ASSERT_TRUE(OggAudio.RunPass(0));
        finishing = finishing || ch->streamState == 3;
        for (float v : Mix(1000)) energy += v * v;
    }
    EXPECT_TRUE(finishing);
    EXPECT_FALSE(ch->active);
    EXPECT_EQ(ch->streamState, 0);
    // 1 s of a 20000/32768 sine on two channels: mean square 0.186 a channel.
    EXPECT_NEAR(energy / (2 * 44100.0), 0.5 * (20000.0 / 32768) * (20000.0 / 32768), 0.01);
}

// Pausing and resuming a streamed sound pause and play its source; a seek
// while paused fills the stream again from the new place and stays paused.
TEST_F(OggTest, PauseResumeAndSeekKeepTheSourcesState) {
    const std::vector<ALuint> sources = Pool();
    ASSERT_EQ(OggAudio.PlaySound(0, &sound, true, 1, -1, 0), 0);
    ASSERT_TRUE(OggAudio.RunPass(0));
    const auto state = [&] {
        ALint v = 0;
        alGetSourcei(sources[0], AL_SOURCE_STATE, &v);
        return v;
    };
    ASSERT_EQ(state(), AL_PLAYING);
    OggAudio.PauseSound(0);
    EXPECT_EQ(state(), AL_PAUSED);
    OggAudio.SetTrackPosition(0, 0.5f);
    ASSERT_TRUE(OggAudio.RunPass(0));
    EXPECT_EQ(state(), AL_PAUSED);
    ALint queued = 0;
    alGetSourcei(sources[0], AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 2);
    OggAudio.ResumeSound(0);
    EXPECT_EQ(state(), AL_PLAYING);
}

// A pool whose streaming threads run is torn down without Shutdown, as the
// exit of a fatal runtime error tears down the global one: the threads stop
// and the teardown ends (a teardown still waiting after 5 s is left behind).
TEST_F(OggTest, APoolWithRunningThreadsEndsWithoutShutdown) {
    std::vector<ALuint> sources(4);
    alGenSources(4, sources.data());
    auto pool = std::make_unique<COggAudio>();
    pool->Init(2, sources, true);
    // A play on each thread's first channel starts that thread.
    ASSERT_EQ(pool->PlaySound(0, &sound, true, 1, -1, 0), 0);
    ASSERT_EQ(pool->PlaySound(1, &sound, true, 1, -1, 0), 0);
    ASSERT_TRUE(pool->PoolThread(0)->created);
    ASSERT_TRUE(pool->PoolThread(1)->created);
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    std::thread teardown([&pool, &ended] {
        pool.reset();
        ended.set_value();
    });
    if (done.wait_for(kTestPatience) == std::future_status::ready) {
        teardown.join();
    } else {
        teardown.detach();
        (void)pool.release();
        ADD_FAILURE() << "the pool's threads did not stop";
    }
}

TEST_F(OggTest, SyncGroupMixSaturatesAndRejectsExtraSounds) {
    Pool();  // 8 channels, 4 threads: groups hold 2 sounds
    const int32_t g = OggAudio.CreateSyncGroupThread(true);
    ASSERT_GE(g, 0);
    EXPECT_EQ(OggAudio.AddSyncGroupSound(g, &sound, true, 1, 0), 0);
    EXPECT_EQ(OggAudio.AddSyncGroupSound(g, &sound, true, 1, 0), 1);
    EXPECT_EQ(OggAudio.AddSyncGroupSound(g, &sound, true, 1, 0), 2);
    EXPECT_EQ(OggAudio.SyncGroup(g)->soundsAdded, 3);

    // Two full-scale channels sum to the rail, never wrapping.
    COggSyncThread& group = *OggAudio.SyncGroup(g);
    SOggChannel& ch = *group.channels[0];
    ch.current = &sound;
    ASSERT_EQ(OggOpenChannel(ch, group.mutex, group.messages), 0);
    ch.streamState = 2;
    std::vector<int16_t> half(kOggHalfBytes / 2, 30000);
    ASSERT_EQ(FillAndMixSyncChannel(ch, group, half.data(), true), kOggHalfBytes);
    int saturated = 0;
    for (int16_t v : half) {
        EXPECT_GE(v, 30000 - 22000);  // the sine, give or take the codec
        saturated += v == 32767;
    }
    EXPECT_GT(saturated, 1000);
    EXPECT_EQ(*std::max_element(half.begin(), half.end()), 32767);

    // A gain far above 1 drives each sample to the rail of its own sign.
    const float gain = sound.gain;
    sound.gain = 1e9f;
    ch.appliedGain = 1e9f;
    std::fill(half.begin(), half.end(), int16_t{0});
    ASSERT_EQ(FillAndMixSyncChannel(ch, group, half.data(), true), kOggHalfBytes);
    int high = 0, low = 0;
    for (int16_t v : half) {
        EXPECT_TRUE(v == 32767 || v == -32767 || v == 0) << v;
        high += v == 32767;
        low += v == -32767;
    }
    EXPECT_GT(high, 1000);
    EXPECT_GT(low, 1000);
    sound.gain = gain;

    // From an applied gain of 0 to the sound's gain of 1, the fill fades the
    // sound in linearly across the half.
    ch.appliedGain = 0.0f;
    std::fill(half.begin(), half.end(), int16_t{0});
    ASSERT_EQ(FillAndMixSyncChannel(ch, group, half.data(), true), kOggHalfBytes);
    const auto peak = [&](size_t from, size_t to) {
        int p = 0;
        for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(static_cast<int>(half[i])));
        return p;
    };
    EXPECT_LT(peak(0, 256), 1000);
    EXPECT_GT(peak(half.size() / 2 - 128, half.size() / 2 + 128), 7000);
    EXPECT_LT(peak(half.size() / 2 - 128, half.size() / 2 + 128), 13000);
    EXPECT_GT(peak(half.size() - 256, half.size()), 15000);
    EXPECT_EQ(ch.appliedGain, sound.gain);

    OggAudio.PlaySyncGroup(g);
    ASSERT_TRUE(OggAudio.RunSyncPass(g));
    ALint state = 0;
    alGetSourcei(group.source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    // Pause and resume requests act on the group's source.
    OggAudio.PauseSyncGroup(g);
    ASSERT_TRUE(OggAudio.RunSyncPass(g));
    alGetSourcei(group.source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
    OggAudio.ResumeSyncGroup(g);
    ASSERT_TRUE(OggAudio.RunSyncPass(g));
    alGetSourcei(group.source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    OggAudio.PlaySyncGroup(g);
    ASSERT_TRUE(OggAudio.RunSyncPass(g));
    EXPECT_NE(group.messages.text.find("OggSyncThread already playing"), std::string::npos);
    OggAudio.DestroySyncGroup(g);
    EXPECT_EQ(OggAudio.SyncGroup(g), nullptr);
}

// A group's sounds are read at the group's position modulo their length;
// a sound silent before and after the fill is not decoded; a source that
// ran dry is played again and counted as a failure.
TEST_F(OggTest, SyncGroupChannelsFollowTheGroupPosition) {
    const std::vector<ALuint> sources = Pool();
    device.frequency = 44100;
    const int32_t g = OggAudio.CreateSyncGroupThread(true);
    ASSERT_GE(g, 0);
    CAudioSound quiet = sound;
    quiet.name = "snd_quiet";
    ASSERT_EQ(OggAudio.AddSyncGroupSound(g, &sound, true, 1, 0), 0);
    ASSERT_EQ(OggAudio.AddSyncGroupSound(g, &quiet, true, 1, 0), 1);
    OggAudio.PlaySyncGroup(g);
    ASSERT_TRUE(OggAudio.RunSyncPass(g));
    COggSyncThread& group = *OggAudio.SyncGroup(g);
    SOggChannel& loud = *group.channels[0];
    SOggChannel& silent = *group.channels[1];
    ASSERT_EQ(loud.lengthFrames, 44100);
    // One half played: the refill reads from the group's position, 100
    // frames into a second round of the one-second sound.
    group.decodedFrames = 44100 + 100;
    quiet.gain = 0.0f;
    silent.appliedGain = 0.0f;
    const ogg_int64_t silentAt = ov_pcm_tell(&silent.vf);
    Mix(8192);
    ASSERT_TRUE(OggAudio.RunSyncPass(g));
    EXPECT_EQ(ov_pcm_tell(&loud.vf), 100 + 8192);
    EXPECT_EQ(ov_pcm_tell(&silent.vf), silentAt);
    // The track position is what was heard: the halves played and the
    // place in the one playing, not the halves decoded ahead.
    Mix(100);
    EXPECT_NEAR(OggAudio.GetSyncGroupTrackPos(g), (8192.0 + 100) / 44100, 1e-6);
    // Run dry, then refilled and played again: one failure.
    Mix(40000);
    ALint state = 0;
    alGetSourcei(group.source, AL_SOURCE_STATE, &state);
    ASSERT_EQ(state, AL_STOPPED);
    ASSERT_TRUE(OggAudio.RunSyncPass(g));
    alGetSourcei(group.source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    EXPECT_EQ(group.fails, 1);
    OggAudio.DestroySyncGroup(g);
}

TEST_F(OggTest, TheSyncGroupDisplayShowsTheChosenGroupsChannels) {
    DebugOverlay_Init();
    Pool();  // groups of 2 channels
    auto lines = [] {
        std::vector<std::pair<std::string, uint32_t>> out;
        for (const AudioDebugItem& item : Audio_SyncGroupDebugItems())
            if (!item.text.empty()) out.emplace_back(item.text, item.colour);
        return out;
    };
    using Lines = std::vector<std::pair<std::string, uint32_t>>;
    AudioSyncGroups.debugGroup = -1;
    EXPECT_EQ(lines(), (Lines{{"Audio Sync Count 0", 0xFFFFFFFFu}}));

    const int32_t g = OggAudio.CreateSyncGroupThread(true);
    ASSERT_EQ(OggAudio.AddSyncGroupSound(g, &sound, true, 1, 0), 0);
    AudioSyncGroups.debugGroup = g;
    // Before the group starts its channels hold nothing and read as initial.
    const std::string idle = " : NULL : 0 bytes 0 channels 0 hz synclen 0 (0)";
    EXPECT_EQ(lines(), (Lines{{"Audio Sync Count 1 Debug 0, 1 channels, 0 fails", 0xFFFFFFFFu},
                              {"0 buffers queued", 0xFFFFFFFFu},
                              {"Channel 0" + idle, 0xFF00FFFFu},
                              {"Channel 1" + idle, 0xFF00FFFFu}}));

    OggAudio.PlaySyncGroup(g);
    ASSERT_TRUE(OggAudio.RunSyncPass(g));
    const COggSyncThread& group = *OggAudio.SyncGroup(g);
    const int64_t length = group.channels[0]->lengthFrames;
    ASSERT_GT(length, 40000);
    ASSERT_LT(length, 50000);
    const Lines playing = lines();
    ASSERT_EQ(playing.size(), 4u);
    EXPECT_EQ(playing[1].first, "2 buffers queued");
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "Channel 0 : snd_tone : %lld bytes 1 channels 44100 hz synclen %lld (%lld)",
                  static_cast<long long>(length), static_cast<long long>(length),
                  static_cast<long long>(group.decodedFrames % length));
    EXPECT_EQ(playing[2], std::make_pair(std::string(expected), 0xFF00FF00u));
    // A channel without a sound is silent.
    EXPECT_EQ(playing[3].second, 0xFF0000FFu);
    // One box per queued buffer, 105 pixels apart, and the position marker.
    std::vector<float> boxes;
    for (const AudioDebugItem& item : Audio_SyncGroupDebugItems())
        if (item.text.empty() && item.w == 100) boxes.push_back(item.x);
    EXPECT_EQ(boxes, (std::vector<float>{10, 115}));
    AudioSyncGroups.debugGroup = -1;
    OggAudio.DestroySyncGroup(g);
}

}  // namespace
