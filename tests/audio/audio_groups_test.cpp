#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "engine/audio/audio_assets.h"
#include "engine/audio/audio_controls.h"
#include "engine/audio/audio_emitters.h"
#include "engine/audio/audio_groups.h"
#include "engine/audio/audio_voices.h"
#include "engine/runtime/command_line.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_map.h"
#include "engine/support/save_area.h"
#include "tests/audio/audio_fixture.h"
#include "tests/audio/audio_group_file.h"
#include "tests/common/console_capture.h"
#include "tests/common/temp_dir.h"

namespace {

struct DeliveredEvent {
    int32_t subtype = 0;
    std::string type;
    double group = -1;
};
std::vector<DeliveredEvent> g_delivered;

// Runs the asynchronous phase, keeping what each event's async_load held.
std::vector<DeliveredEvent> DeliverGroupEvents() {
    g_delivered.clear();
    AsyncRequests_Deliver([](int32_t subtype) {
        DeliveredEvent e;
        e.subtype = subtype;
        if (const CDS_Map* map = GetDsMapLocked(AsyncRequests.loadMap)) {
            const RValue type = RValue::Text("type"), group = RValue::Text("group_id");
            if (const DsMapNode* n = map->Find(&type); n && n->value.Kind() == VALUE_STRING)
                e.type = n->value.pString->Text();
            if (const DsMapNode* n = map->Find(&group)) e.group = n->value.val;
        }
        g_delivered.push_back(e);
    });
    return g_delivered;
}

// The sound engine started over the test's audio context for one test, and
// shut down and forgotten at its end.
struct SoundEngineRunning {
    SoundEngineRunning() {
        CommandLine_Settings().noAudio = false;
        Audio_Init(true, false);
    }
    ~SoundEngineRunning() {
        Audio_Quit();
        SoundEngine = CSoundEngine{};
    }
};

class AudioGroupTest : public ALContextTest {
protected:
    void SetUp() override {
        ALContextTest::SetUp();
        Bundle_SetDirectory(dir.Path().c_str());
        for (const char* name : {"audiogroup_default", "sfx", "music"}) {
            auto g = std::make_unique<CAudioGroup>();
            g->id = static_cast<int32_t>(AudioGroups.groups.size());
            g->name = name;
            AudioGroups.groups.push_back(std::move(g));
        }
        // Assets 0-2 in group 2 (entries 0-2 of its file), asset 3 in group 0.
        for (int i = 0; i < 4; ++i) {
            auto s = std::make_unique<CAudioSound>();
            s->name = "snd_" + std::to_string(i);
            s->audioGroup = i < 3 ? 2 : 0;
            s->audioEntryIndex = i < 3 ? i : 0;
            AudioAssets.names.push_back(s->name);
            AudioAssets.sounds.push_back(std::move(s));
        }
        AudioGroup_AssignSounds();
    }
    void TearDown() override {
        // A load's event that the test did not deliver.
        AsyncRequest_FreeAll();
        Audio_Free();
        Bundle_SetDirectory(nullptr);
        ALContextTest::TearDown();
    }
    void WriteFile(const std::vector<uint8_t>& bytes) {
        std::ofstream(dir.Path() + "/audiogroup2.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    TempDir dir;
};

TEST_F(AudioGroupTest, DefaultGroupIsAlwaysLoadedAndOthersLoadFromTheirFile) {
    EXPECT_FALSE(AudioGroup_StartLoad(0));
    EXPECT_TRUE(AudioGroup_IsLoaded(0));
    EXPECT_EQ(AudioGroup_LoadProgress(0), 100);
    EXPECT_FALSE(AudioGroup_StartLoad(1));  // no sounds: no file read
    EXPECT_STREQ(AudioGroup_GetName(2), "music");
    EXPECT_STREQ(AudioGroup_GetName(9), "<undefined>");

    WriteFile(GroupFile("AUDO", {Wave(100), Wave(200), Wave(300)}));
    ASSERT_TRUE(AudioGroup_StartLoad(2));
    EXPECT_FALSE(AudioGroup_StartLoad(2));  // already loading
    AudioGroup_JoinLoaders();
    // The loader has finished, but the group becomes loaded only in the next frame.
    EXPECT_FALSE(AudioGroup_IsLoaded(2));
    EXPECT_EQ(AudioGroup_LoadProgress(2), 100);
    EXPECT_TRUE(DeliverGroupEvents().empty());
    AudioGroup_Tick();
    EXPECT_TRUE(AudioGroup_IsLoaded(2));
    const std::vector<DeliveredEvent> events = DeliverGroupEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 72);
    EXPECT_EQ(events[0].type, "audiogroup_load");
    EXPECT_EQ(events[0].group, 2.0);
    for (int i = 0; i < 3; ++i) {
        ALint size = 0;
        alGetBufferi(static_cast<ALuint>(AudioAssets.sounds[i]->libraryBuffer), AL_SIZE, &size);
        EXPECT_EQ(size, 200 * (i + 1)) << i;
    }
    EXPECT_EQ(AudioAssets.sounds[3]->libraryBuffer, 0);  // group 0 was not asked for

    EXPECT_TRUE(AudioGroup_Unload(2));
    AudioGroup_Tick();  // no voice plays: released at once
    EXPECT_FALSE(AudioGroup_IsLoaded(2));
    EXPECT_EQ(AudioAssets.sounds[0]->libraryBuffer, -1);
    ASSERT_TRUE(AudioGroup_StartLoad(2));  // again, with the same loader record
    AudioGroup_JoinLoaders();
    AudioGroup_Tick();
    EXPECT_TRUE(AudioGroup_IsLoaded(2));
}

// A name shared by two assets finds the later one; names match exactly.
TEST_F(AudioGroupTest, ANameFindsTheLastAssetOfThatName) {
    AudioAssets.names[3] = "snd_1";
    EXPECT_EQ(Audio_Find("snd_1"), 3);
    EXPECT_EQ(Audio_Find("snd_0"), 0);
    EXPECT_EQ(Audio_Find("SND_0"), -1);
}

// Unloading soft-stops the group's voices; its data goes only in a frame
// where none of them is active any more, a stopping one included.
TEST_F(AudioGroupTest, UnloadingWaitsForTheLastActiveVoiceOfTheGroup) {
    SoundEngineRunning engine;
    WriteFile(GroupFile("AUDO", {Wave(48000), Wave(100), Wave(100)}));
    ASSERT_TRUE(AudioGroup_StartLoad(2));
    AudioGroup_JoinLoaders();
    Audio_Tick();
    ASSERT_TRUE(AudioGroup_IsLoaded(2));
    const int32_t voice = Audio_PlaySimpleSound(0, 1, true);
    ASSERT_GE(voice, 400001);
    EXPECT_TRUE(AudioGroup_Unload(2));
    EXPECT_FALSE(Audio_IsPlaying(voice));
    // Two frames of soft stop: the voice is still active, so the group waits.
    for (int frame = 0; frame < 2; ++frame) {
        Audio_Tick();
        EXPECT_EQ(AudioGroups.groups[2]->state, 3) << frame;
        EXPECT_GT(AudioAssets.sounds[0]->libraryBuffer, 0) << frame;
    }
    Audio_Tick();
    EXPECT_EQ(AudioGroups.groups[2]->state, 0);
    EXPECT_EQ(AudioAssets.sounds[0]->libraryBuffer, -1);
}

// A group is silent while no active voice plays one of its own sounds; voices
// of other groups do not count.
TEST_F(AudioGroupTest, OnlyActiveVoicesOfItsOwnSoundsKeepAGroupSounding) {
    SoundEngineRunning engine;
    WriteFile(GroupFile("AUDO", {Wave(48000), Wave(100), Wave(100)}));
    ASSERT_TRUE(AudioGroup_StartLoad(2));
    AudioGroup_JoinLoaders();
    Audio_Tick();
    ASSERT_TRUE(AudioGroup_IsLoaded(2));
    const std::vector<int16_t> tone(48000, 1000);
    AudioAssets.sounds[3]->libraryBuffer =
        static_cast<int32_t>(Buffer(AL_FORMAT_MONO16, tone, 48000));
    EXPECT_TRUE(Audio_GroupIsSilent(2));
    const int32_t other = Audio_PlaySimpleSound(3, 1, true);
    ASSERT_GE(other, 400001);
    EXPECT_TRUE(Audio_GroupIsSilent(2));
    EXPECT_FALSE(Audio_GroupIsSilent(0));
    const int32_t own = Audio_PlaySimpleSound(0, 1, true);
    ASSERT_GE(own, 400001);
    EXPECT_FALSE(Audio_GroupIsSilent(2));
    // Unloading waits for the group's own voice only.
    EXPECT_TRUE(AudioGroup_Unload(2));
    for (int frame = 0; frame < 3; ++frame) Audio_Tick();
    EXPECT_TRUE(Audio_GroupIsSilent(2));
    EXPECT_EQ(AudioGroups.groups[2]->state, 0);
    EXPECT_TRUE(Audio_IsPlaying(other));
}

// A sound of a group not loaded plays nowhere: the simple play answers -1,
// the positional and emitter plays 0, each after the group's line.
TEST_F(AudioGroupTest, ASoundOfAGroupNotLoadedDoesNotPlay) {
    SoundEngineRunning engine;
    const int32_t emitter = Audio_CreateEmitter();
    struct Row {
        const char* what;
        std::function<int32_t()> play;
        int32_t result;
    } rows[] = {
        {"simple", [] { return Audio_PlaySimpleSound(1, 1, false); }, -1},
        {"positional", [] { return Audio_PlaySoundAt(1, 0, 0, 0, 1, 100, 1, 0, false, 1); }, 0},
        {"on an emitter", [emitter] { return Audio_PlaySound(emitter, 1, false, 1); }, 0},
    };
    for (const Row& r : rows) {
        int32_t result = 99;
        EXPECT_EQ(CapturedLog([&] { result = r.play(); }), "snd_1: Audio Group 2 is not loaded\n")
            << r.what;
        EXPECT_EQ(result, r.result) << r.what;
    }
    EXPECT_TRUE(SoundEngine.voices.empty());
}

TEST_F(AudioGroupTest, BadFilesLeaveTheGroupUnloaded) {
    // Captured with the console on, whatever an earlier test left it at.
    const std::string out = CapturedLog([&] {
        EXPECT_FALSE(AudioGroup_StartLoad(2));  // missing
        WriteFile(GroupFile("AUDX", {Wave(10)}));
        EXPECT_FALSE(AudioGroup_StartLoad(2));
        WriteFile({1, 2, 3});
        EXPECT_FALSE(AudioGroup_StartLoad(2));
    });
    EXPECT_NE(out.find("Failed to load audiogroup2.dat"), std::string::npos) << out;
    EXPECT_NE(out.find("Format error loading audiogroup2.dat"), std::string::npos) << out;
    EXPECT_FALSE(AudioGroup_IsLoaded(2));

    // Entries outside the file are left unbound: their sounds get no buffer.
    std::vector<uint8_t> f = GroupFile("AUDO", {Wave(10), Wave(10), Wave(10)});
    f[20] = 0xF0;  // the first entry's offset points far past the end
    f[23] = 0x7F;
    WriteFile(f);
    ASSERT_TRUE(AudioGroup_StartLoad(2));
    AudioGroup_JoinLoaders();
    AudioGroup_Tick();
    EXPECT_EQ(AudioAssets.sounds[0]->libraryBuffer, 0);
    EXPECT_GT(AudioAssets.sounds[1]->libraryBuffer, 0);
}

}  // namespace
