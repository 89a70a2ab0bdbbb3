// The Sound family: its registration order, and the neutral answers of the
// audio built-ins without the sound engine and with -noaudio.
#include <gtest/gtest.h>

#include "engine/audio/audio_voices.h"
#include "engine/builtins/sound/sound_builtins.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"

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
        {0, "sound_play", 1, false},          {10, "sound_set_search_directory", 1, false},
        {11, "sound_effect_set", 2, true},    {41, "MCI_command", 1, true},
        {42, "audio_listener_position", 3, true}, {50, "audio_play_sound", 3, true},
        {69, "audio_play_music", 2, false},   {98, "audio_group_load", 1, false},
        {124, "audio_play_in_sync_group", 4, false}, {134, "audio_debug", 1, false},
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
}

TEST_F(SoundFunctionsTest, NeutralAnswersWithoutTheEngineAndUndefinedWithNoAudio) {
    Audio_Init(false, false);
    const std::vector<RValue> play = {RValue::Real(0), RValue::Real(1), RValue::Real(0)};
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

}  // namespace
