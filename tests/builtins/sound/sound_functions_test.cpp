// The Sound family: its registration order, and the neutral answers of the
// audio built-ins without the sound engine and with -noaudio.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/al_device.h"
#include "engine/audio/audio_assets.h"
#include "engine/audio/audio_groups.h"
#include "engine/audio/audio_sync_groups.h"
#include "engine/audio/audio_voices.h"
#include "engine/audio/ogg_audio.h"
#include "engine/audio/ogg_sync.h"
#include "engine/audio/sound_system.h"
#include "engine/builtins/action/action_builtins.h"
#include "engine/builtins/sound/sound_builtins.h"
#include "engine/data/options.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/async_requests.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/save_area.h"
#include "platform/audio/audio_in.h"
#include "tests/audio/audio_fixture.h"
#include "tests/audio/audio_group_file.h"
#include "tests/common/builtin_call.h"
#include "tests/common/console_capture.h"
#include "tests/common/error_recording.h"
#include "tests/common/temp_dir.h"

namespace {

class SoundFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeBuiltinFunctions();
        InitSoundFunctions();
    }
    void TearDown() override {
        CommandLine_Settings().noAudio = false;
        Audio_Quit();
        FreeBuiltinFunctions();
    }
};

TEST_F(SoundFunctionsTest, LegacyNamesThenAudioNamesInTheirOrder) {
    ASSERT_EQ(BuiltinFunctionCount(), 135);
    struct Row {
        int32_t index;
        const char* name;
        int32_t args;
        bool flag;
    };
    const Row rows[] = {
        {0, "sound_play", 1, false},
        {10, "sound_set_search_directory", 1, false},
        {11, "sound_effect_set", 2, true},
        {41, "MCI_command", 1, true},
        {42, "audio_listener_position", 3, true},
        {50, "audio_play_sound", 3, true},
        {69, "audio_play_music", 2, false},
        {98, "audio_group_load", 1, false},
        {124, "audio_play_in_sync_group", 4, false},
        {134, "audio_debug", 1, false},
    };
    for (const Row& r : rows) {
        const char* name = nullptr;
        int32_t args = -1;
        bool flag = false;
        ASSERT_TRUE(GetBuiltinFunctionInfo(r.index, &name, nullptr, &args, &flag)) << r.index;
        EXPECT_STREQ(name, r.name) << r.index;
        EXPECT_EQ(args, r.args) << r.name;
        EXPECT_EQ(flag, r.flag) << r.name;
    }
    // Every audio name carries the flag but those of groups, made sounds,
    // queues, recording, sync groups, streams, audio_play_music and
    // audio_debug.
    const std::set<std::string> unflagged = {
        "audio_group_load",         "audio_group_unload",
        "audio_group_is_loaded",    "audio_group_load_progress",
        "audio_group_name",         "audio_group_stop_all",
        "audio_group_set_gain",     "audio_create_buffer_sound",
        "audio_free_buffer_sound",  "audio_create_play_queue",
        "audio_free_play_queue",    "audio_queue_sound",
        "audio_start_recording",    "audio_stop_recording",
        "audio_get_recorder_count", "audio_get_recorder_info",
        "audio_create_sync_group",  "audio_destroy_sync_group",
        "audio_play_in_sync_group", "audio_start_sync_group",
        "audio_pause_sync_group",   "audio_resume_sync_group",
        "audio_stop_sync_group",    "audio_sync_group_get_track_pos",
        "audio_sync_group_debug",   "audio_sync_group_is_playing",
        "audio_create_stream",      "audio_destroy_stream",
        "audio_play_music",         "audio_debug"};
    for (int32_t i = 42; i < BuiltinFunctionCount(); ++i) {
        const BuiltinFunctionEntry* e = GetBuiltinFunctionEntry(i);
        EXPECT_EQ(e->flag, unflagged.count(e->name) == 0) << e->name;
    }
}

TEST_F(SoundFunctionsTest, NeutralAnswersWithoutTheEngineAndUndefinedWithNoAudio) {
    Audio_Init(false, false);
    const std::vector<RValue> play = {RValue::Real(0), RValue::Real(1), RValue::Real(0)};
    const auto reals = [](std::initializer_list<double> list) {
        std::vector<RValue> values;
        for (double d : list) values.push_back(RValue::Real(d));
        return values;
    };
    struct Row {
        const char* name;
        std::vector<RValue> args;
        const char* engineOff;
        const char* noAudio;
    };
    const Row rows[] = {
        {"audio_play_sound", play, "-1", "undefined"},
        {"audio_is_playing", {RValue::Real(0)}, "0", "undefined"},
        {"audio_system", {}, "0", "undefined"},
        {"audio_get_recorder_count", {}, "0", "undefined"},
        {"audio_create_sync_group", {RValue::Real(0)}, "-1", "undefined"},
        {"audio_get_name", {RValue::Real(0)}, "<undefined>", "undefined"},
        {"audio_sound_get_listener_mask", {RValue::Real(400001)}, "1", "undefined"},
        {"audio_music_is_playing", {}, "0", "undefined"},
        {"audio_group_load", reals({1}), "0", "undefined"},
        {"audio_group_unload", reals({1}), "0", "undefined"},
        {"audio_group_is_loaded", reals({0}), "1", "undefined"},
        {"audio_group_load_progress", reals({0}), "100", "undefined"},
        {"audio_group_name", reals({0}), "<undefined>", "undefined"},
        // Sounds made from buffers and queues exist without the engine.
        {"audio_create_buffer_sound", reals({99, 4, 8000, 0, 0, 0}), "-1", "undefined"},
        {"audio_free_buffer_sound", reals({100000}), "0", "undefined"},
        {"audio_create_play_queue", reals({4, 8000, 0}), "200000", "undefined"},
        {"audio_free_play_queue", reals({200000}), "1", "undefined"},
        {"audio_queue_sound", reals({200000, 99, 0, 0}), "-1", "undefined"},
        {"audio_create_stream", {RValue::Text("none.ogg")}, "-1", "undefined"},
        {"audio_destroy_stream", reals({300000}), "-1", "undefined"},
        {"audio_start_recording", reals({0}), "-1", "undefined"},
        {"audio_get_recorder_info", reals({0}), "-1", "undefined"},
        {"audio_destroy_sync_group", reals({0}), "0", "undefined"},
        {"audio_play_in_sync_group", reals({0, 0, 0, 0}), "-1", "undefined"},
        {"audio_start_sync_group", reals({0}), "0", "undefined"},
        {"audio_pause_sync_group", reals({0}), "0", "undefined"},
        {"audio_resume_sync_group", reals({0}), "0", "undefined"},
        {"audio_stop_sync_group", reals({0}), "0", "undefined"},
        {"audio_sync_group_get_track_pos", reals({0}), "-1", "undefined"},
        {"audio_sync_group_is_playing", reals({0}), "0", "undefined"},
        {"audio_sync_group_debug", reals({-1}), "0", "undefined"},
        {"audio_debug", reals({0}), "0", "undefined"},
        // Ending a recording is always answered.
        {"audio_stop_recording", {RValue::Real(0)}, "-1", "-1"},
    };
    for (const Row& r : rows) {
        CommandLine_Settings().noAudio = false;
        EXPECT_EQ(ResultText(CallBuiltin(r.name, r.args)), r.engineOff) << r.name;
        CommandLine_Settings().noAudio = true;
        EXPECT_EQ(ResultText(CallBuiltin(r.name, r.args)), r.noAudio) << r.name;
    }
}

// With the sound engine on, listener 0 is the only listener: its data and
// information maps, the count of 1, and its master gain, which a negative
// gain sets to 0; any other listener answers -1 or 0 and takes nothing.
class ListenerFunctions : public ALContextTest {
protected:
    void SetUp() override {
        ALContextTest::SetUp();
        CommandLine_Settings().noAudio = false;
        Audio_Init(true, false);
        FreeBuiltinFunctions();
        InitSoundFunctions();
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        Audio_Quit();
        ALContextTest::TearDown();
    }
    static std::string Answer(const char* name, std::vector<RValue> args = {}) {
        return ResultText(CallBuiltin(name, std::move(args)));
    }
    static std::string Map(const char* name, double listener) {
        const RValue map = CallBuiltin(name, {RValue::Real(listener)});
        return DsMapText(static_cast<int32_t>(map.val));
    }
};

TEST_F(ListenerFunctions, OnlyListenerZeroExists) {
    EXPECT_EQ(Answer("audio_get_listener_count"), "1");
    CallBuiltin("audio_listener_position", {RValue::Real(1), RValue::Real(2), RValue::Real(3)});
    EXPECT_NE(Map("audio_listener_get_data", 0).find("x=1 y=2 z=3"), std::string::npos)
        << Map("audio_listener_get_data", 0);
    EXPECT_EQ(Answer("audio_listener_get_data", {RValue::Real(1)}), "-1");
    EXPECT_EQ(Map("audio_get_listener_info", 0), "index=0 mask=1 name=default");
    EXPECT_EQ(Answer("audio_get_listener_info", {RValue::Real(1)}), "-1");
    CallBuiltin("audio_master_gain", {RValue::Real(0.5)});
    EXPECT_EQ(Answer("audio_get_master_gain", {RValue::Real(0)}), "0.5");
    CallBuiltin("audio_set_master_gain", {RValue::Real(1), RValue::Real(0.25)});
    EXPECT_EQ(Answer("audio_get_master_gain", {RValue::Real(0)}), "0.5");
    EXPECT_EQ(Answer("audio_get_master_gain", {RValue::Real(1)}), "0");
    CallBuiltin("audio_master_gain", {RValue::Real(-1)});
    EXPECT_EQ(Answer("audio_get_master_gain", {RValue::Real(0)}), "0");
}

// The built-ins over the sound engine with one asset sound, "snd_tone": a
// second of a constant mono tone. Each answer is the engine's, as a real.
//
// The game's folder is a folder of the test's own; the streaming and group
// loading threads are not started.
class AudioBuiltins : public ALContextTest {
protected:
    void SetUp() override {
        ALContextTest::SetUp();
        CommandLine_Settings().noAudio = false;
        AsyncRequest_FreeAll();
        Bundle_SetDirectory(m_dir.Path().c_str());
        Audio_Init(true, false);
        FreeBuiltinFunctions();
        InitSoundFunctions();
        m_samples.assign(48000, 16384);
        auto sound = std::make_unique<CAudioSound>();
        sound->libraryBuffer = static_cast<int32_t>(Buffer(AL_FORMAT_MONO16, m_samples, 48000));
        AudioAssets.sounds.push_back(std::move(sound));
        AudioAssets.names.push_back("snd_tone");
    }
    void TearDown() override {
        CommandLine_Settings().noAudio = false;
        FreeBuiltinFunctions();
        Audio_Quit();
        SoundEngine = CSoundEngine{};
        Audio_Free();
        AL_FreeCaptureDevice();
        Engine.audioIn.reset();
        AudioSyncGroups_Reset();
        DebugOverlay.flags = 0;
        AsyncRequest_FreeAll();
        FreeAllBuffers();
        Bundle_SetDirectory(nullptr);
        ALContextTest::TearDown();
    }
    static std::string Answer(const char* name, std::initializer_list<double> args = {}) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(RValue::Real(a));
        return ResultText(CallBuiltin(name, values));
    }
    // A binary buffer of count 16-bit samples, all of one value.
    static double Samples(int32_t count, int16_t value) {
        const int32_t b = CreateBuffer(2 * count, buffer_fixed, 1);
        auto* p = reinterpret_cast<int16_t*>(GetBuffer(b)->m_pData);
        for (int32_t i = 0; i < count; ++i) p[i] = value;
        return b;
    }
    void WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
        m_dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<int16_t> m_samples;
    TempDir m_dir;
};

// Every play gives a new instance id, one above the last; an instance id
// addresses that instance, the sound's id every instance of it.
TEST_F(AudioBuiltins, PlaysGiveIdsAndASoundIdAddressesEveryInstance) {
    EXPECT_EQ(Answer("audio_play_sound", {0, 1, 1}), "400001");
    EXPECT_EQ(Answer("audio_play_sound", {0, 1, 1}), "400002");
    EXPECT_EQ(Answer("audio_play_sound", {7, 1, 0}), "0");  // no such sound
    Answer("audio_pause_sound", {400001});
    EXPECT_EQ(Answer("audio_is_paused", {400001}), "1");
    EXPECT_EQ(Answer("audio_is_paused", {400002}), "0");
    EXPECT_EQ(Answer("audio_is_paused", {0}), "1");  // one of its instances is
    Answer("audio_resume_sound", {0});
    EXPECT_EQ(Answer("audio_is_paused", {0}), "0");
    Answer("audio_stop_sound", {400001});
    EXPECT_EQ(Answer("audio_is_playing", {400001}), "0");
    EXPECT_EQ(Answer("audio_is_playing", {400002}), "1");
    EXPECT_EQ(Answer("audio_is_playing", {0}), "1");
    EXPECT_EQ(Answer("audio_play_sound", {0, 1, 1}), "400003");  // ids are not reused
    Answer("audio_pause_sound", {0});
    EXPECT_EQ(Answer("audio_is_paused", {400002}), "1");
    EXPECT_EQ(Answer("audio_is_paused", {400003}), "1");
    Answer("audio_stop_sound", {0});
    EXPECT_EQ(Answer("audio_is_playing", {400002}), "0");
    EXPECT_EQ(Answer("audio_is_playing", {400003}), "0");
    EXPECT_EQ(Answer("audio_is_playing", {0}), "0");
    EXPECT_EQ(Answer("audio_play_sound", {0, 1, 0}), "400004");
    struct Row {
        double id;
        const char* exists;
    } rows[] = {{400004, "1"}, {400001, "0"}, {0, "1"},      {1, "0"},
                {100000, "0"}, {200000, "1"}, {399999, "1"}, {400000, "0"}};
    for (const Row& r : rows) EXPECT_EQ(Answer("audio_exists", {r.id}), r.exists) << r.id;
}

// The queries answer the engine's values, and its neutral ones for ids that
// name nothing.
TEST_F(AudioBuiltins, QueriesReadBackWhatWasSet) {
    const double id =
        CallBuiltin("audio_play_sound", {RValue::Real(0), RValue::Real(1), RValue::Real(1)}).val;
    Answer("audio_sound_pitch", {id, 1.5});
    Answer("audio_sound_gain", {id, -1, 0});
    Answer("audio_sound_set_track_position", {id, 0.25});
    const int32_t emitter = static_cast<int32_t>(CallBuiltin("audio_emitter_create").val);
    Answer("audio_emitter_pitch", {static_cast<double>(emitter), 2});
    Answer("audio_emitter_gain", {static_cast<double>(emitter), 0.5});
    Answer("audio_emitter_position", {static_cast<double>(emitter), 1, 2, 3});
    struct Row {
        const char* name;
        std::initializer_list<double> args;
        const char* want;
    } rows[] = {
        {"audio_sound_length", {0}, "1"},
        {"audio_get_type", {0}, "0"},
        {"audio_get_type", {5}, "-1"},
        {"audio_sound_get_pitch", {id}, "1.5"},
        {"audio_sound_get_pitch", {450000}, "1"},
        {"audio_sound_get_gain", {id}, "0"},  // a negative gain set at once is 0
        {"audio_sound_get_gain", {450000}, "0"},
        {"audio_sound_get_track_position", {id}, "0.25"},
        {"audio_get_name", {id}, "snd_tone"},
        {"audio_get_name", {0}, "snd_tone"},
        {"audio_get_name", {3}, "<undefined>"},
        {"audio_emitter_exists", {static_cast<double>(emitter)}, "1"},
        {"audio_emitter_exists", {9}, "0"},
        {"audio_emitter_get_pitch", {static_cast<double>(emitter)}, "2"},
        {"audio_emitter_get_gain", {static_cast<double>(emitter)}, "0.5"},
        {"audio_emitter_get_y", {static_cast<double>(emitter)}, "2"},
        // An emitter that does not exist: pitch 1, the rest 0.
        {"audio_emitter_get_pitch", {9}, "1"},
        {"audio_emitter_get_gain", {9}, "0"},
        {"audio_emitter_get_x", {9}, "0"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Answer(r.name, r.args), r.want) << r.name << " " << *r.args.begin();
    Answer("audio_sound_gain", {id, 0.5, 0});
    EXPECT_EQ(Answer("audio_sound_get_gain", {id}), "0.5");  // time 0: at once
    Answer("audio_sound_set_track_position", {id, -3});
    EXPECT_EQ(Answer("audio_sound_get_track_position", {id}), "0");
}

// Sounds made from binary buffers take their arguments in order (buffer,
// format, rate, offset, length, channels) and answer 100000 and up, or -1;
// a queue takes (format, rate, channels) and queues (queue, buffer, offset,
// length) on one voice, which plays once the queue is played.
TEST_F(AudioBuiltins, BufferSoundsAndQueuesAnswerTheirIds) {
    const double b = Samples(48000, 8000);  // 96000 bytes
    struct Row {
        const char* what;
        std::initializer_list<double> args;
        const char* id;
        const char* seconds;
    } rows[] = {
        {"the whole buffer", {b, buffer_s16, 48000, 0, 0, 0}, "100000", "1"},
        {"half of it at half the rate", {b, buffer_s16, 24000, 48000, 24000, 0}, "100001", "0.5"},
        {"in stereo", {b, buffer_s16, 48000, 0, 0, 1}, "100002", "0.5"},
        {"a format outside the list", {b, 2, 48000, 0, 0, 0}, "-1", nullptr},
        {"past the data", {b, buffer_s16, 48000, 2, 96000, 0}, "-1", nullptr},
        {"no such buffer", {b + 1, buffer_s16, 48000, 0, 0, 0}, "-1", nullptr},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Answer("audio_create_buffer_sound", r.args), r.id) << r.what;
        if (r.seconds) {
            EXPECT_EQ(Answer("audio_sound_length", {std::stod(r.id)}), r.seconds) << r.what;
        }
    }
    EXPECT_EQ(Answer("audio_play_sound", {100001, 1, 1}), "400001");
    EXPECT_EQ(Answer("audio_is_playing", {100001}), "1");
    EXPECT_EQ(Answer("audio_free_buffer_sound", {100000}), "1");
    EXPECT_EQ(Answer("audio_free_buffer_sound", {100000}), "0");

    EXPECT_EQ(Answer("audio_create_play_queue", {2, 48000, 0}), "-1");
    EXPECT_EQ(Answer("audio_create_play_queue", {buffer_s16, 48000, 3}), "-1");
    EXPECT_EQ(Answer("audio_create_play_queue", {buffer_s16, 48000, 0}), "200000");
    const std::string voice = Answer("audio_queue_sound", {200000, b, 0, 9600});
    EXPECT_GT(std::stod(voice), 400001) << voice;
    EXPECT_EQ(Answer("audio_queue_sound", {200000, b, 9600, 9600}), voice);
    EXPECT_EQ(Answer("audio_queue_sound", {200000, b, -5, 9600}), voice);  // offset 0
    EXPECT_EQ(Answer("audio_queue_sound", {200000, b, 2, 96000}), "-1");   // past the data
    EXPECT_EQ(Answer("audio_queue_sound", {200001, b, 0, 9600}), "-1");    // no such queue
    EXPECT_EQ(Answer("audio_is_playing", {200000}), "0");
    EXPECT_NE(Answer("audio_play_sound", {200000, 1, 0}), "-1");
    EXPECT_EQ(Answer("audio_is_playing", {200000}), "1");
    EXPECT_EQ(Answer("audio_free_play_queue", {200000}), "1");
    EXPECT_EQ(Answer("audio_free_play_queue", {200000}), "0");
}

// A stream is a file of the game's folder (300000 and up, -1 when there is
// none); sync groups take only compressed and streamed sounds, and answer 0
// to their commands. Nothing here decodes the file.
TEST_F(AudioBuiltins, StreamsAndSyncGroups) {
    m_dir.Write("music.ogg", "not decoded here");
    EXPECT_EQ(ResultText(CallBuiltin("audio_create_stream", {RValue::Text("none.ogg")})), "-1");
    EXPECT_EQ(ResultText(CallBuiltin("audio_create_stream", {RValue::Text("music.ogg")})),
              "300000");
    EXPECT_EQ(Answer("audio_get_type", {300000}), "1");
    const double made = std::stod(
        Answer("audio_create_buffer_sound", {Samples(100, 1), buffer_s16, 8000, 0, 0, 0}));

    EXPECT_EQ(Answer("audio_create_sync_group", {1}), "0");
    EXPECT_EQ(Answer("audio_create_sync_group", {0}), "1");
    ASSERT_NE(OggAudio.SyncGroup(1), nullptr);
    EXPECT_TRUE(OggAudio.SyncGroup(0)->loop);
    EXPECT_FALSE(OggAudio.SyncGroup(1)->loop);
    std::string answer;
    EXPECT_EQ(CapturedLog([&] {
                  answer = Answer("audio_play_in_sync_group", {0, made, 0, 0});
              }),
              "Error: cannot play uncompressed sounds in a sync group\n");
    EXPECT_EQ(answer, "-1");
    EXPECT_EQ(Answer("audio_start_sync_group", {0}), "0");
    EXPECT_EQ(Answer("audio_sync_group_is_playing", {0}), "0");  // nothing to play
    EXPECT_EQ(Answer("audio_play_in_sync_group", {0, 300000, 7, 7}), "0");
    EXPECT_EQ(Answer("audio_play_in_sync_group", {0, 300000, 0, 0}), "1");
    EXPECT_EQ(Answer("audio_sync_group_get_track_pos", {0}), "0");
    EXPECT_EQ(Answer("audio_sync_group_get_track_pos", {5}), "-1");
    EXPECT_EQ(Answer("audio_start_sync_group", {0}), "0");
    EXPECT_EQ(Answer("audio_sync_group_is_playing", {0}), "1");
    EXPECT_EQ(Answer("audio_sync_group_is_playing", {1}), "0");
    const COggSyncThread& group = *OggAudio.SyncGroup(0);
    EXPECT_EQ(Answer("audio_pause_sync_group", {0}), "0");
    EXPECT_TRUE(group.pauseRequest && !group.resumeRequest);
    EXPECT_EQ(Answer("audio_resume_sync_group", {0}), "0");
    EXPECT_TRUE(group.resumeRequest);
    EXPECT_EQ(Answer("audio_stop_sync_group", {0}), "0");
    EXPECT_EQ(Answer("audio_sync_group_is_playing", {0}), "0");

    // The debug switches: each replaces the overlay's whole word.
    EXPECT_EQ(Answer("audio_sync_group_debug", {1}), "0");
    EXPECT_EQ(DebugOverlay.flags, 32);
    EXPECT_EQ(AudioSyncGroups.debugGroup, 1);
    EXPECT_EQ(Answer("audio_debug", {2}), "0");
    EXPECT_EQ(DebugOverlay.flags, 16);
    EXPECT_EQ(Answer("audio_debug", {0}), "0");
    EXPECT_EQ(DebugOverlay.flags, 0);
    EXPECT_EQ(Answer("audio_sync_group_debug", {1}), "0");
    EXPECT_EQ(Answer("audio_sync_group_debug", {-1}), "0");
    EXPECT_EQ(DebugOverlay.flags, 0);

    EXPECT_EQ(Answer("audio_destroy_sync_group", {0}), "0");
    EXPECT_EQ(OggAudio.SyncGroup(0), nullptr);
    EXPECT_EQ(Answer("audio_sync_group_get_track_pos", {0}), "-1");
    EXPECT_EQ(Answer("audio_destroy_stream", {300000}), "1");
    EXPECT_EQ(Answer("audio_destroy_stream", {300005}), "-1");
}

// A streamed asset finds its file in the game's folder when it is first
// played and keeps that path; one whose file is missing keeps none and
// plays nothing, though its play still answers an id.
TEST_F(AudioBuiltins, AStreamedAssetFindsItsFileWhenFirstPlayed) {
    m_dir.Write("music.ogg", "not decoded here");
    for (const char* file : {"music.ogg", "gone.ogg"}) {
        auto s = std::make_unique<CAudioSound>();
        s->streamed = s->compressed = true;
        s->fileName = file;
        AudioAssets.sounds.push_back(std::move(s));
        AudioAssets.names.push_back(file);
    }
    EXPECT_EQ(Answer("audio_play_sound", {1, 1, 0}), "400001");
    EXPECT_EQ(AudioAssets.sounds[1]->resolvedPath, m_dir.File("music.ogg"));
    EXPECT_EQ(Answer("audio_play_sound", {2, 1, 0}), "400002");
    EXPECT_EQ(AudioAssets.sounds[2]->resolvedPath, "");
    EXPECT_EQ(Answer("audio_is_playing", {400002}), "0");
}

// Audio groups other than 0 load from "audiogroup<n>.dat" of the game's
// folder: a sound of a group not loaded does not play. The group's gain and
// stop reach every sound of the group and no other.
TEST_F(AudioBuiltins, GroupsLoadFromTheirFileAndActOnTheirSounds) {
    for (const char* name : {"audiogroup_default", "music"}) {
        auto g = std::make_unique<CAudioGroup>();
        g->id = static_cast<int32_t>(AudioGroups.groups.size());
        g->name = name;
        AudioGroups.groups.push_back(std::move(g));
    }
    auto music = std::make_unique<CAudioSound>();
    music->audioGroup = 1;
    music->audioEntryIndex = 0;
    AudioAssets.sounds.push_back(std::move(music));
    AudioAssets.names.push_back("snd_music");
    AudioGroup_AssignSounds();
    WriteFile("audiogroup1.dat", GroupFile("AUDO", {Wave(44100)}));

    EXPECT_EQ(Answer("audio_group_name", {1}), "music");
    EXPECT_EQ(Answer("audio_group_name", {2}), "<undefined>");
    EXPECT_EQ(Answer("audio_group_is_loaded", {0}), "1");
    EXPECT_EQ(Answer("audio_group_is_loaded", {1}), "0");
    EXPECT_EQ(Answer("audio_group_load_progress", {1}), "0");
    EXPECT_EQ(Answer("audio_play_sound", {1, 1, 1}), "-1");  // its group is not loaded
    EXPECT_EQ(Answer("audio_group_load", {0}), "0");
    EXPECT_EQ(Answer("audio_group_load", {1}), "1");
    EXPECT_EQ(Answer("audio_group_load", {1}), "0");  // already loading
    AudioGroup_JoinLoaders();
    Audio_Tick();
    EXPECT_EQ(Answer("audio_group_is_loaded", {1}), "1");
    EXPECT_EQ(Answer("audio_group_load_progress", {1}), "100");

    const std::string tone = Answer("audio_play_sound", {0, 1, 1});
    const std::string song = Answer("audio_play_sound", {1, 1, 1});
    EXPECT_EQ(song, "400002");
    Answer("audio_group_set_gain", {1, 0.25, 0});
    EXPECT_EQ(Answer("audio_sound_get_gain", {1}), "0.25");
    EXPECT_EQ(Answer("audio_sound_get_gain", {0}), "1");
    // With -noaudio neither the gain nor the stop is taken.
    CommandLine_Settings().noAudio = true;
    Answer("audio_group_set_gain", {1, 0.5, 0});
    Answer("audio_group_stop_all", {1});
    CommandLine_Settings().noAudio = false;
    EXPECT_EQ(Answer("audio_sound_get_gain", {1}), "0.25");
    EXPECT_EQ(Answer("audio_is_playing", {1}), "1");
    Answer("audio_group_stop_all", {1});
    EXPECT_EQ(Answer("audio_is_playing", {1}), "0");
    EXPECT_EQ(Answer("audio_is_playing", {std::stod(tone)}), "1");

    EXPECT_EQ(Answer("audio_group_unload", {1}), "1");
    EXPECT_EQ(Answer("audio_group_unload", {1}), "0");
    Audio_Tick();
    Audio_Tick();
    EXPECT_EQ(Answer("audio_group_is_loaded", {1}), "0");
}

// Recorders are the capture devices of the last count: a recording starts
// once per device and ends once; ending one is answered even with -noaudio.
TEST_F(AudioBuiltins, RecordingStartsAndEndsOncePerDevice) {
    WriteFile("in.wav", Wave(8000));
    Engine.audioIn = AudioIn_CreateWav(m_dir.File("in.wav"));
    EXPECT_EQ(Answer("audio_get_recorder_count"), "1");
    EXPECT_EQ(DsMapText(static_cast<int32_t>(
                  CallBuiltin("audio_get_recorder_info", {RValue::Real(0)}).val)),
              "channels=0 data_format=4 index=0 name=default sample_rate=16000");
    EXPECT_EQ(Answer("audio_get_recorder_info", {1}), "-1");
    std::string answers;
    CapturedLog([&] {
        for (double device : {1.0, 0.0, 0.0})
            answers += Answer("audio_start_recording", {device}) + " ";
    });
    EXPECT_EQ(answers, "-1 0 -1 ");
    EXPECT_EQ(Answer("audio_stop_recording", {0}), "0");
    EXPECT_EQ(Answer("audio_stop_recording", {0}), "-1");
    EXPECT_EQ(Answer("audio_start_recording", {0}), "0");
    CommandLine_Settings().noAudio = true;
    EXPECT_EQ(Answer("audio_start_recording", {0}), "undefined");
    EXPECT_EQ(Answer("audio_stop_recording", {0}), "0");
    EXPECT_EQ(Answer("audio_stop_recording", {0}), "-1");  // it was ended
}

// The legacy sound names act only while the data file leaves the sound
// engine off: then a missing sound is reported (sound_isplaying answers 0
// without a word); with the engine on they return at once and write nothing,
// except the last three 3-D names, which still look their sound up. The CD
// names answer the same either way.
// With the sound engine on, the sound actions play, stop and ask about the
// sound through it: every voice of the sound stops.
TEST_F(AudioBuiltins, SoundActionsGoThroughTheSoundEngine) {
    InitActionFunctions();
    Options_SetBit(kOptionAudioEngine, true);
    EXPECT_EQ(Answer("action_if_sound", {0}), "0");
    Answer("action_sound", {0, 1});
    Answer("action_sound", {0, 0});
    EXPECT_EQ(Answer("audio_is_playing", {400001}), "1");
    EXPECT_EQ(Answer("audio_is_playing", {400002}), "1");
    EXPECT_EQ(Answer("action_if_sound", {0}), "1");
    Answer("action_end_sound", {0});
    EXPECT_EQ(Answer("audio_is_playing", {0}), "0");
    EXPECT_EQ(Answer("action_if_sound", {0}), "0");
    Options_SetBit(kOptionAudioEngine, false);
}

class LegacySoundFunctions : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        InitSoundFunctions();
    }
    void TearDown() override {
        Options_SetBit(kOptionAudioEngine, false);
        CommandLine_Settings().noAudio = false;
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
};

TEST_F(LegacySoundFunctions, TheyActOnlyWithoutTheSoundEngine) {
    constexpr double kMissing = 99;
    const std::vector<RValue> cone(7, RValue::Real(kMissing));
    struct Row {
        const char* name;
        std::vector<RValue> args;
        bool reportsWithEngine;
        const char* resultWithEngine;
        bool reportsLegacy;
        const char* resultLegacy;
    };
    const Row rows[] = {
        {"sound_play", {RValue::Real(kMissing)}, false, "undefined", true, "undefined"},
        {"sound_volume",
         {RValue::Real(kMissing), RValue::Real(1)},
         false,
         "undefined",
         true,
         "undefined"},
        {"sound_isplaying", {RValue::Real(kMissing)}, false, "undefined", false, "0"},
        {"sound_3d_set_sound_position",
         {RValue::Real(kMissing), RValue::Real(0), RValue::Real(0), RValue::Real(0)},
         false,
         "undefined",
         true,
         "undefined"},
        {"sound_3d_set_sound_cone", cone, true, "undefined", true, "undefined"},
        {"cd_present", {}, false, "1", false, "1"},
        {"cd_number", {}, false, "0", false, "0"},
        {"MCI_command", {RValue::Real(1)}, false, "", false, ""},
    };
    for (const bool engine : {true, false}) {
        Options_SetBit(kOptionAudioEngine, engine);
        for (const Row& r : rows) {
            const RValue result = CallBuiltin(r.name, r.args);
            EXPECT_EQ(ResultText(result), engine ? r.resultWithEngine : r.resultLegacy)
                << r.name << (engine ? " with the engine" : " legacy");
            EXPECT_EQ(Raised("Sound does not exist."),
                      engine ? r.reportsWithEngine : r.reportsLegacy)
                << r.name << (engine ? " with the engine" : " legacy");
        }
    }
    // With -noaudio even the 3-D names return at once.
    CommandLine_Settings().noAudio = true;
    CallBuiltin("sound_3d_set_sound_cone", cone);
    EXPECT_FALSE(Raised("Sound does not exist."));
}

}  // namespace
