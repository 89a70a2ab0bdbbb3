/*
 * Checks sounds made at run time: buffer sounds, play queues, streams and sync groups. Their ids
 * share one number space, with buffer sounds from 100000, queues from 200000, streams from 300000
 * and voices above 400000, so calls such as Audio_PlaySimpleSound accept several sorts. A typical
 * test fills a binary buffer through Samples, makes a sound of it, moves playback on with Mix,
 * lets the engine react in Audio_Tick and then collects the queued events with DeliverSoundEvents,
 * in that order. The engine, the buffer table and the pending events are global, and the exact ids
 * expected hold only when a test starts with an empty engine.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_buffer_sounds.h"
#include "engine/audio/audio_controls.h"
#include "engine/audio/audio_queries.h"
#include "engine/audio/audio_recording.h"
#include "engine/audio/audio_sync_groups.h"
#include "engine/audio/audio_voices.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/runtime/command_line.h"
#include "engine/script/error_report.h"
#include "engine/support/async_requests.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/save_area.h"
#include "tests/audio/audio_fixture.h"
#include "tests/common/builtin_call.h"
#include "tests/common/console_capture.h"
#include "tests/common/temp_dir.h"

namespace {

// The callback given to AsyncRequests_Deliver captures nothing, so it needs a list it can reach
// without a capture. DeliverSoundEvents empties the list first and returns a copy, so a later
// delivery leaves earlier results alone.
std::vector<std::string>& Delivered() {
    static std::vector<std::string> events;
    return events;
}

// The asynchronous phase: each event as "subtype: its map".
std::vector<std::string> DeliverSoundEvents() {
    Delivered().clear();
    AsyncRequests_Deliver([](int32_t subtype) {
        Delivered().push_back(std::to_string(subtype) + ": " + DsMapText(AsyncRequests.loadMap));
    });
    return Delivered();
}

// The text DeliverSoundEvents gives for one queue event: QueueEvent(3, 1) is "74: buffer_id=3
// queue_id=200000 queue_shutdown=1". The queue id is fixed, so this fits only the first queue a
// test makes. Shutdown is 0 for a buffer that was played and 1 for one handed back because its
// queue was freed.
std::string QueueEvent(int32_t buffer, int shutdown) {
    return "74: buffer_id=" + std::to_string(buffer) + " queue_id=200000 queue_shutdown=" +
           std::to_string(shutdown);
}

// The engine over a memory-mixed context, without sounds of the data file.
class MadeSoundsTest : public SoundEngineContextTest {
protected:
    // A binary buffer of 16-bit mono samples, all of one value.
    int32_t Samples(int32_t count, int16_t value) {
        // The size is in bytes, two per sample: Samples(4800, v) makes 9600 bytes, a tenth of a
        // second of mono sound at 48000 Hz.
        const int32_t b = CreateBuffer(2 * count, buffer_fixed, 1);
        auto* p = reinterpret_cast<int16_t*>(GetBuffer(b)->m_pData);
        for (int32_t i = 0; i < count; ++i) p[i] = value;
        return b;
    }
};

TEST_F(MadeSoundsTest, QueuedBuffersPlayInOrderAndAreReportedInOrder) {
    const int32_t q = Audio_CreatePlayQueue(buffer_s16, 48000, 0);
    ASSERT_EQ(q, 200000);
    // The levels rise by 3 and then by about 1.67, so the order of the buffers can be heard in the
    // output; the checks below ask for 2.5 and 1.5 to leave some room.
    const int32_t buffers[3] = {Samples(4800, 4000), Samples(4800, 12000), Samples(4800, 20000)};
    const int32_t voice = Audio_QueueSound(q, buffers[0], 0, 0);
    ASSERT_GT(voice, 400000);
    EXPECT_EQ(Audio_QueueSound(q, buffers[1], 0, 0), voice);
    EXPECT_EQ(Audio_QueueSound(q, buffers[2], 0, 0), voice);
    // Queuing alone plays nothing; starting the queue does, once.
    EXPECT_NEAR(Mix(256)[200], 0.0f, 1e-6);
    ASSERT_GT(Audio_PlaySimpleSound(q, 1, false), 0);
    // The queue is already playing, so a second play is refused with -1 and does not start another
    // voice.
    EXPECT_EQ(Audio_PlaySimpleSound(q, 1, false), -1);
    std::vector<float> levels;
    std::vector<std::string> events;
    // Each block is as long as one buffer, so each tick finds one more buffer finished and its
    // event can be collected in the same round.
    for (int block = 0; block < 3; ++block) {
        const std::vector<float> out = Mix(4800);
        // Mix returns interleaved stereo, so this is the left sample of frame 4000, well inside
        // the block of 4800 and away from the change between two buffers.
        levels.push_back(out[2 * 4000]);
        Audio_Tick();
        for (const std::string& e : DeliverSoundEvents()) events.push_back(e);
    }
    EXPECT_TRUE(levels[0] > 0.05f && levels[1] > 2.5f * levels[0] && levels[2] > 1.5f * levels[1])
        << levels[0] << " " << levels[1] << " " << levels[2];
    EXPECT_EQ(events, (std::vector<std::string>{QueueEvent(buffers[0], 0), QueueEvent(buffers[1], 0),
                                                 QueueEvent(buffers[2], 0)}));
    // The played buffers are no longer in use.
    for (int32_t b : buffers) EXPECT_EQ(GetBuffer(b)->m_UseCount, 0);
}

// A queue's position is that of its voice; it cannot be moved.
TEST_F(MadeSoundsTest, AQueuesPositionIsItsVoicesAndIsNotSet) {
    const int32_t q = Audio_CreatePlayQueue(buffer_s16, 48000, 0);
    ASSERT_GT(Audio_QueueSound(q, Samples(48000, 4000), 0, 0), 0);
    const int32_t voice = Audio_PlaySimpleSound(q, 1, false);
    Mix(4800);
    const float position = Audio_GetTrackPos(voice);
    EXPECT_GT(position, 0.0f);
    // Nothing is mixed between the two reads, so the position through the queue's id must equal
    // the voice's exactly.
    EXPECT_EQ(Audio_GetTrackPos(q), position);
    EXPECT_EQ(CapturedLog([q] { Audio_SetTrackPos(q, 0.5f); }),
              "Error: audio_sound_set_track_position not supported on sound queues.\n");
    EXPECT_EQ(Audio_GetTrackPos(voice), position);
}

// The queue is never started, so both buffers are still waiting when it is freed. Each waiting
// buffer holds one use of its binary buffer; freeing the queue drops those uses and queues one
// shutdown event per buffer, in the order they were queued. A second free finds no queue and
// answers 0.
TEST_F(MadeSoundsTest, FreeingAQueueReportsItsUnplayedBuffers) {
    const int32_t q = Audio_CreatePlayQueue(buffer_s16, 22050, 1);
    const int32_t a = Samples(1000, 1), b = Samples(1000, 2);
    ASSERT_GT(Audio_QueueSound(q, a, 0, 0), 0);
    ASSERT_GT(Audio_QueueSound(q, b, 0, 0), 0);
    EXPECT_EQ(GetBuffer(a)->m_UseCount, 1);
    EXPECT_EQ(Audio_FreePlayQueue(q), 1);
    EXPECT_EQ(DeliverSoundEvents(), (std::vector<std::string>{QueueEvent(a, 1), QueueEvent(b, 1)}));
    EXPECT_EQ(GetBuffer(a)->m_UseCount, 0);
    EXPECT_EQ(GetBuffer(b)->m_UseCount, 0);
    EXPECT_EQ(Audio_FreePlayQueue(q), 0);
}

// A gain fade of a buffer sound or a play queue moves on every frame, as an
// asset sound's does.
TEST_F(MadeSoundsTest, SoundFadesReachBufferSoundsAndQueues) {
    const int32_t sound = Audio_CreateBufferSound(Samples(4800, 100), buffer_s16, 48000, 0, 0, 0);
    const int32_t queue = Audio_CreatePlayQueue(buffer_s16, 48000, 0);
    ASSERT_EQ(sound, 100000);
    ASSERT_EQ(queue, 200000);
    // Neither sound has a voice playing, so the gain read back is the one kept with the sound
    // itself. Ten frames are enough for a fade of 100 to reach exactly 0.
    for (const int32_t id : {sound, queue}) Audio_SoundGain(id, 100, 0.0f);
    for (int frame = 0; frame < 10; ++frame) Audio_Tick();
    EXPECT_EQ(Audio_GetSoundGain(sound), 0.0f);
    EXPECT_EQ(Audio_GetSoundGain(queue), 0.0f);
}

// A queue's voice waits with its buffers queued before the queue is played:
// no other play takes it, and the queue then plays on it.
TEST_F(MadeSoundsTest, AQueuesWaitingVoiceIsNotTakenByAnotherPlay) {
    const int32_t queue = Audio_CreatePlayQueue(buffer_s16, 48000, 0);
    const int32_t voice = Audio_QueueSound(queue, Samples(4800, 8000), 0, 0);
    ASSERT_GT(voice, 400000);
    const int32_t sound = Audio_CreateBufferSound(Samples(4800, 100), buffer_s16, 48000, 0, 0, 0);
    const int32_t other = Audio_PlaySimpleSound(sound, 1, true);
    ASSERT_GT(other, voice);
    // Gives the source slot of the first voice that plays this sound, or -1 when none does.
    const auto slotOf = [](int32_t soundId) {
        for (const auto& v : SoundEngine.voices)
            if (v->soundId == soundId) return v->sourceSlot;
        return -1;
    };
    // The queue must hold a real slot before the two are compared: a queue with -1 would differ
    // from the other sound's slot as well, and the next check would pass without proving anything.
    EXPECT_GE(slotOf(queue), 0);
    EXPECT_NE(slotOf(queue), slotOf(sound));
    ASSERT_GT(Audio_PlaySimpleSound(queue, 1, false), 0);
    EXPECT_TRUE(Audio_IsPlaying(queue));
    EXPECT_TRUE(Audio_IsPlaying(other));
}

TEST_F(MadeSoundsTest, BufferSoundLengthsRatesAndRefusedRanges) {
    const int32_t mono8 = CreateBuffer(22050, buffer_fixed, 1);
    const int32_t stereo16 = CreateBuffer(176400, buffer_fixed, 1);
    // The rate is brought into 1000 to 48000 before the sound is made, and playedRate and seconds
    // are what follows from that: 22050 bytes of 8-bit mono asked for at 500 Hz play at 1000 Hz
    // and last 22.05 s. For refused rows both stay 0 and are not looked at.
    struct Row {
        const char* what;
        int32_t buffer, format, rate, offset, length, channels;
        bool made;
        float seconds;
        int32_t playedRate;
    };
    // A length of 0 takes the whole buffer here: 176400 bytes at 4 bytes a frame are 44100 frames,
    // one second. Offset 11025 with length 11025 ends exactly at byte 22050 and is accepted, while
    // one byte more is refused. In the wrapping row offset plus length exceeds 32 bits, so a plain
    // 32-bit sum could turn negative and seem to fit.
    const Row rows[] = {
        {"8-bit mono", mono8, buffer_u8, 22050, 0, 0, 0, true, 1.0f, 22050},
        {"16-bit stereo", stereo16, buffer_s16, 44100, 0, 0, 1, true, 1.0f, 44100},
        {"rate below the range", mono8, buffer_u8, 500, 0, 0, 0, true, 22.05f, 1000},
        {"rate above the range", mono8, buffer_u8, 96000, 0, 0, 0, true, 22050.0f / 48000, 48000},
        {"offset and length", mono8, buffer_u8, 22050, 11025, 11025, 0, true, 0.5f, 22050},
        {"past the data", mono8, buffer_u8, 22050, 11025, 11026, 0, false, 0, 0},
        {"a range that wraps 32 bits", mono8, buffer_u8, 22050, INT32_MAX - 10, 100, 0, false, 0, 0},
        {"negative length", mono8, buffer_u8, 22050, 0, -5, 0, false, 0, 0},
        {"unknown format", mono8, 2, 22050, 0, 0, 0, false, 0, 0},
        {"unknown channels", mono8, buffer_u8, 22050, 0, 0, 3, false, 0, 0},
        {"no such buffer", 99, buffer_u8, 22050, 0, 0, 0, false, 0, 0},
    };
    for (const Row& r : rows) {
        const int32_t id =
            Audio_CreateBufferSound(r.buffer, r.format, r.rate, r.offset, r.length, r.channels);
        if (!r.made) {
            EXPECT_EQ(id, -1) << r.what;
            continue;
        }
        ASSERT_GE(id, 100000) << r.what;
        EXPECT_NEAR(Audio_SoundLength(id), r.seconds, 1e-4) << r.what;
        EXPECT_EQ(Audio_ResolveSound(id)->sampleRate, r.playedRate) << r.what;
        EXPECT_EQ(Audio_FreeBufferSound(id), 1) << r.what;
    }
    // Covers both outcomes: freeing a made sound gives its use of the buffer back, and a refused
    // call must not keep one.
    EXPECT_EQ(GetBuffer(mono8)->m_UseCount, 0);

    // A format or channel layout outside the lists is refused with an error of its own.
    const struct {
        std::function<int32_t()> call;
        const char* message;
    } refusals[] = {
        {[&] { return Audio_CreateBufferSound(mono8, 2, 22050, 0, 0, 0); },
         "audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)"},
        {[&] { return Audio_CreateBufferSound(mono8, buffer_u8, 22050, 0, 0, 3); },
         "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d"},
        {[] { return Audio_CreatePlayQueue(2, 22050, 0); },
         "audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)"},
        {[] { return Audio_CreatePlayQueue(buffer_s16, 22050, 3); },
         "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d"},
    };
    for (const auto& r : refusals) {
        // Reset before each call, so that the error found afterwards belongs to this row and not
        // to the one before it.
        Error_Reset();
        EXPECT_EQ(r.call(), -1) << r.message;
        ASSERT_TRUE(Error_Occurred() && Error_LastText()) << r.message;
        // Looks for the message inside the text rather than comparing the whole, so anything the
        // report puts around it does not matter.
        EXPECT_NE(std::string(Error_LastText()->Text()).find(r.message), std::string::npos)
            << Error_LastText()->Text();
    }
    Error_Reset();
}

TEST_F(MadeSoundsTest, ABufferSoundPlaysItsOwnCopyOfTheData) {
    const int32_t b = Samples(48000, 16000);
    const int32_t id = Audio_CreateBufferSound(b, buffer_s16, 48000, 0, 0, 0);
    // The sound keeps a use of the binary buffer although it plays from its own copy.
    EXPECT_EQ(GetBuffer(b)->m_UseCount, 1);
    ASSERT_GT(Audio_PlaySimpleSound(id, 1, true), 400000);
    // Index 2000 is the left sample of frame 1000. The looped sound has one constant value, so the
    // same place in the next mix must give the same level.
    const float before = Mix(1024)[2000];
    // Later writes do not reach the sound, and the engine may free the
    // binary buffer (a recording's, after its event).
    std::fill_n(GetBuffer(b)->m_pData, 2 * 48000, uint8_t{0});
    FreeBufferSlot(b);
    EXPECT_NEAR(Mix(1024)[2000], before, 1e-6);
    // Without this, silence before and after the buffer was cleared would pass the comparison too.
    EXPECT_GT(before, 0.1f);
}

// Ids that name nothing, or no longer anything, give the neutral result and
// touch nothing.
TEST_F(MadeSoundsTest, UnknownAndStaleIdsGiveTheirNeutralResults) {
    const int32_t voice = Audio_PlaySimpleSound(Audio_CreateBufferSound(Samples(10, 1), buffer_s16,
                                                                        8000, 0, 0, 0),
                                                1, false);
    const int32_t freed = Audio_CreateBufferSound(Samples(100, 1), buffer_s16, 8000, 0, 0, 0);
    ASSERT_EQ(Audio_FreeBufferSound(freed), 1);
    Audio_StopSound(voice);
    // Stopping is not immediate; these frames let the voice finish, so that its id is stale when
    // the rows use it.
    for (int i = 0; i < 4; ++i) Audio_Tick();
    const int32_t stream = 300000;
    struct Row {
        const char* what;
        std::function<double()> call;
        double result;
    };
    // The neutral result depends on the call, 0 for some, -1 for others, and 1 for the listener
    // mask. Id 250000 lies in the queue range, so it is refused as a stream yet counts as existing
    // with no queue behind it. The results are compared as doubles, which lets one table hold
    // calls of different return types.
    const Row rows[] = {
        {"free a freed buffer sound", [&] { return Audio_FreeBufferSound(freed); }, 0},
        {"play a freed buffer sound", [&] { return Audio_PlaySimpleSound(freed, 1, false); }, 0},
        {"free a queue never made", [] { return Audio_FreePlayQueue(200003); }, 0},
        {"queue on a queue never made", [] { return Audio_QueueSound(200003, 0, 0, 0); }, -1},
        {"destroy a queue id as a stream", [] { return Audio_DestroyStream(250000); }, -1},
        {"destroy a stream never made", [&] { return Audio_DestroyStream(stream); }, -1},
        {"play a stream never made", [&] { return Audio_PlaySimpleSound(stream, 1, false); }, 0},
        {"track position of no sync group", [] { return Audio_SyncGroupGetTrackPos(4); }, -1},
        {"play in no sync group", [] { return Audio_PlayInSyncGroup(4, 7); }, -1},
        {"stop a recorder never started", [] { return Audio_StopRecording(2); }, -1},
        {"mask of a stopped voice", [&] { return Audio_GetSoundListenerMask(voice); }, 1},
        {"a stopped voice exists", [&] { return Audio_Exists(voice); }, 0},
        {"gain of a stopped voice", [&] { return Audio_GetSoundGain(voice); }, 0},
        {"a queue id exists even unmade", [] { return Audio_Exists(250000); }, 1},
        {"a buffer sound id never exists", [] { return Audio_Exists(100001); }, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(r.call(), r.result) << r.what;
}

}  // namespace

namespace {

TEST_F(MadeSoundsTest, ADestroyedStreamNoLongerResolvesAndItsSlotIsReused) {
    TempDir bundle;
    Bundle_SetDirectory(bundle.Path().c_str());
    // Creating a stream needs the file to be there but does not decode it, so any content will do.
    std::ofstream(bundle.File("music.ogg")) << "not decoded here";
    EXPECT_EQ(Audio_CreateStream("missing.ogg"), -1);
    const int32_t stream = Audio_CreateStream("music.ogg");
    ASSERT_EQ(stream, 300000);
    EXPECT_EQ(Audio_GetType(stream), 1);
    // The id stops resolving at once, but its slot comes free only in the next frame. The next
    // stream then gets the same id, so an id kept after its stream was destroyed can come to name
    // another one.
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    EXPECT_EQ(Audio_PlaySimpleSound(stream, 1, false), 0);
    // Freed once nothing streams it; the next stream takes its slot.
    Audio_Tick();
    EXPECT_EQ(Audio_DestroyStream(stream), -1);
    EXPECT_EQ(Audio_CreateStream("music.ogg"), 300000);
    // The directory setting outlives the test, so it is cleared while the temporary directory
    // still exists.
    Bundle_SetDirectory(nullptr);
}

// A compressed sound played into a sync group that does not exist, or no
// longer does, is given channel 0 of no group: nothing plays. Without a
// group it has no channel at all.
TEST_F(MadeSoundsTest, PlayingIntoAMissingSyncGroupAnswersZero) {
    TempDir bundle;
    Bundle_SetDirectory(bundle.Path().c_str());
    std::ofstream(bundle.File("layer.ogg")) << "not decoded here";
    const int32_t stream = Audio_CreateStream("layer.ogg");
    ASSERT_EQ(stream, 300000);
    // Made and destroyed so that id 0 is a group that once existed, beside 4, which never did. In
    // the rows -1 means no group at all, while -2 is treated as a missing group.
    const int32_t destroyed = Audio_CreateSyncGroup(false);
    ASSERT_EQ(destroyed, 0);
    Audio_DestroySyncGroup(destroyed);
    const struct {
        int32_t group;
        int32_t result;
    } rows[] = {{4, 0}, {destroyed, 0}, {-2, 0}, {-1, -1}};
    for (const auto& r : rows) {
        // No row expects 99, so a result that was never assigned would show up as a failure.
        int32_t result = 99;
        EXPECT_EQ(CapturedLog([&] { result = Audio_PlayInSyncGroup(r.group, stream); }), "")
            << r.group;
        EXPECT_EQ(result, r.result) << r.group;
    }
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(4));
    Bundle_SetDirectory(nullptr);
}

TEST_F(MadeSoundsTest, SyncGroupsTakeOnlyCompressedSoundsAndStartOnlyWithOne) {
    const int32_t group = Audio_CreateSyncGroup(false);
    ASSERT_EQ(group, 0);
    Audio_StartSyncGroup(group);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(group));
    const int32_t wav = Audio_CreateBufferSound(Samples(100, 1), buffer_s16, 8000, 0, 0, 0);
    EXPECT_EQ(CapturedLog([&] { EXPECT_EQ(Audio_PlayInSyncGroup(group, wav), -1); }),
              "Error: cannot play uncompressed sounds in a sync group\n");
    // An empty group that exists is at position 0, which keeps it apart from the -1 of a destroyed
    // one below.
    EXPECT_DOUBLE_EQ(Audio_SyncGroupGetTrackPos(group), 0.0);
    Audio_DestroySyncGroup(group);
    EXPECT_EQ(Audio_SyncGroupGetTrackPos(group), -1);
    // Each debug switch replaces the whole overlay word.
    Audio_SyncGroupDebug(group);
    // The switch works even though the group has just been destroyed. If the next call added its
    // flag instead of replacing the word, it would read 48 rather than 16; passing -1 then clears
    // it to 0.
    EXPECT_EQ(DebugOverlay.flags, 32);
    Audio_Debug(1);
    EXPECT_EQ(DebugOverlay.flags, 16);
    Audio_SyncGroupDebug(-1);
    EXPECT_EQ(DebugOverlay.flags, 0);
}

}  // namespace
