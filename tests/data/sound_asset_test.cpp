// Sound assets of the legacy list: "SOND" records bound to their "AUDO"
// entries, registration with the legacy layer, sounds added from files, and
// the records the loader refuses. With the audio engine on: how a record's
// kind decides whether the sound streams, stays compressed or is decoded.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/audio/al.h"
#include "engine/audio/al_records.h"
#include "engine/audio/audio_assets.h"
#include "engine/data/embedded_images.h"
#include "engine/data/runner_load.h"
#include "engine/data/sound_asset.h"
#include "engine/graphics/page_entry.h"
#include "tests/audio/audio_group_file.h"
#include "tests/common/file_areas.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"
#include "tools/writer/texture_chunks.h"

namespace {

class SoundAssetTest : public LoaderTest {
protected:
    static vtwriter::DataFile TwoSounds() {
        vtwriter::DataFile f;
        f.audio = {{'R', 'I', 'F', 'F', 1, 2, 3}, {'I', 'D', '3', 9}};
        f.sounds.push_back(
            vtwriter::SoundDesc{"snd_shot", 0, ".wav", "shot.wav", 0, 0.5f, -1, 1, 0});
        f.sounds.push_back(std::nullopt);
        // Kind 0 with ".mp3" is loaded from its data like any kind-0 sound.
        f.sounds.push_back(vtwriter::SoundDesc{"snd_song", 0, ".mp3", "song.mp3", 2, 1, 0, 0, 1});
        f.sounds.push_back(vtwriter::SoundDesc{"snd_none", 1, ".wav", "none.wav", 0, 1, 0, 0, -1});
        return f;
    }
};

TEST_F(SoundAssetTest, RecordsAreBoundToTheirAudioEntries) {
    ASSERT_TRUE(Load(TwoSounds().Build())) << LoadGame_Error();
    ASSERT_EQ(SoundAssets_Count(), 4);
    EXPECT_EQ(SoundAssets_Find("snd_song"), 2);
    EXPECT_EQ(SoundAssets_Data(1), nullptr);
    CSound* shot = SoundAssets_Data(0);
    EXPECT_EQ(shot->m_fileName, "shot.wav");
    EXPECT_DOUBLE_EQ(shot->m_volume, 0.5);
    EXPECT_DOUBLE_EQ(shot->m_pan, -1);
    EXPECT_TRUE(shot->m_preload);
    const int32_t id = shot->GetSoundId();
    EXPECT_GE(id, 0);
    EXPECT_EQ(shot->GetSoundId(), id);  // registered once
    shot->Discard();
    EXPECT_NE(shot->GetSoundId(), id);  // registered again

    EXPECT_GE(SoundAssets_Data(2)->GetSoundId(), 0);
    // Kind 1 without data: no slot.
    EXPECT_EQ(SoundAssets_Data(3)->m_extension, ".wav");
    EXPECT_EQ(SoundAssets_Data(3)->GetSoundId(), -1);
}

TEST_F(SoundAssetTest, AudioEntriesOutsideTheChunkAreRefused) {
    const std::vector<uint8_t> bytes = TwoSounds().Build();
    std::vector<uint8_t> bad = bytes;
    vtwriter::WriteU32(bad, vtwriter::ListRecord(bytes, "SOND", 0) + 32, 9);
    EXPECT_FALSE(Load(bad));
    EXPECT_NE(LoadGame_Error().find("sound audio index"), std::string::npos) << LoadGame_Error();
    bad = bytes;
    vtwriter::WriteU32(bad, vtwriter::ListRecord(bytes, "AUDO", 0), 0x7fffff00);
    EXPECT_FALSE(Load(bad));
    EXPECT_NE(LoadGame_Error().find("audio data"), std::string::npos) << LoadGame_Error();
    // A second load starts from an empty list.
    ASSERT_TRUE(Load(vtwriter::DataFile{}.Build())) << LoadGame_Error();
    EXPECT_EQ(SoundAssets_Count(), 0);
}

TEST_F(SoundAssetTest, SoundsFromFiles) {
    ScopedFileAreas areas;
    std::ofstream(areas.save.File("beep.wav")) << "RIFF....WAVE";
    const int32_t index = SoundAssets_Add("beep.wav", 0, true);
    ASSERT_GE(index, 0);
    EXPECT_STREQ(SoundAssets_GetName(index), "beep.wav");
    EXPECT_EQ(SoundAssets_Data(index)->m_extension, ".wav");
    const int32_t failed = SoundAssets_Add("gone.ogg", 0, true);
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(SoundAssets_Count(), index + 2);  // the slot stays, holding an empty asset
    EXPECT_FALSE(SoundAssets_Replace(index, "gone.ogg", 0, false));
    EXPECT_TRUE(SoundAssets_Delete(index));
    EXPECT_FALSE(SoundAssets_Replace(99, "beep.wav", 0, false));
    SoundAssets_Clear();
}

TEST_F(SoundAssetTest, EmbeddedImagesAreFoundByName) {
    vtwriter::DataFile f;
    const int page = f.AddTexture(vtwriter::SolidPng(8, 8, 1, 2, 3));
    const int entry = f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 8, 8, int16_t(page)));
    f.embeddedImages = {{"particle_pt_shape_flare", entry}, {"debug", -1}};
    const std::vector<uint8_t> bytes = f.Build();
    ASSERT_TRUE(Load(bytes)) << LoadGame_Error();
    ASSERT_EQ(GR_Texture_Embedded_Image_Count(), 2);
    const EmbeddedImage* flare = GR_Texture_Find_Embedded_Image("pt_shape_flare", true);
    ASSERT_NE(flare, nullptr);
    ASSERT_NE(flare->entry, nullptr);
    EXPECT_EQ(flare->entry->width, 8);
    EXPECT_EQ(GR_Texture_Find_Embedded_Image("pt_shape_flare", false), nullptr);
    EXPECT_EQ(GR_Texture_Find_Embedded_Image("debug", false)->entry, nullptr);
    EXPECT_EQ(GR_Texture_Find_Embedded_Image(nullptr, true), nullptr);

    std::vector<uint8_t> bad = bytes;
    vtwriter::WriteU32(bad, vtwriter::FindChunk(bytes, "EMBI").data + 4, 0x1000000);
    EXPECT_FALSE(Load(bad));
    EXPECT_NE(LoadGame_Error().find("embedded image count"), std::string::npos) << LoadGame_Error();
}

// Kinds 100-103 each name one way of keeping the sound; an older kind below
// 100 streams any sound but kind 0.
TEST_F(SoundAssetTest, TheAudioEngineMapsEachKindToStreamedCompressedOrDecoded) {
    const struct {
        int32_t kind;
        bool streamed, compressed, decodeOnLoad;
    } cases[] = {
        {0, false, false, false},  {1, true, true, false},     {99, true, true, false},
        {100, true, true, false},  {101, false, false, false}, {102, false, true, false},
        {103, false, false, true},
    };
    vtwriter::DataFile f;
    f.options.flags |= vtwriter::option_bit::kAudioEngine;
    for (const auto& c : cases)
        f.sounds.push_back(vtwriter::SoundDesc{"snd_" + std::to_string(c.kind), c.kind, ".ogg", "",
                                               0, 1, 0, 0, -1});
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    ASSERT_EQ(Audio_AssetCount(), static_cast<int32_t>(std::size(cases)));
    for (int32_t i = 0; i < Audio_AssetCount(); ++i) {
        const CAudioSound* s = Audio_Asset(i);
        ASSERT_NE(s, nullptr);
        SCOPED_TRACE(s->name);
        EXPECT_EQ(s->streamed, cases[i].streamed);
        EXPECT_EQ(s->compressed, cases[i].compressed);
        EXPECT_EQ(s->decompressOnLoad, cases[i].decodeOnLoad);
    }
    Audio_Free();
}

// With the audio engine on, each record gives its asset the volume as its
// gain, its group, its entry of "AUDO" and its file name; an empty record
// gives none. Preparation binds group 0's assets and makes a buffer of a
// WAV entry, points a compressed one at its bytes and decodes a kind-103
// entry as Ogg; an asset of another group waits for its group's file, and
// an entry index beyond the list binds nothing.
TEST_F(SoundAssetTest, TheAudioEngineTakesEachRecordAndPreparesGroupZero) {
    ALCdevice device;
    ALCcontext* context = alcCreateContext(&device);
    alcMakeContextCurrent(context);
    const std::vector<uint8_t> small = Wave(100), large = Wave(200);
    vtwriter::DataFile f;
    f.options.flags |= vtwriter::option_bit::kAudioEngine;
    f.audioGroups = {"audiogroup_default", "music"};
    f.audio = {small, large};
    f.sounds.push_back(vtwriter::SoundDesc{"snd_wav", 0, ".wav", "a.wav", 0, 0.25f, 0, 0, 1});
    f.sounds.push_back(std::nullopt);
    f.sounds.push_back(vtwriter::SoundDesc{"snd_music", 101, ".wav", "m.wav", 0, 1, 0, 1, 0});
    f.sounds.push_back(vtwriter::SoundDesc{"snd_packed", 102, ".ogg", "p.ogg", 0, 1, 0, 0, 0});
    f.sounds.push_back(vtwriter::SoundDesc{"snd_decoded", 103, ".ogg", "d.ogg", 0, 1, 0, 0, 0});
    f.sounds.push_back(vtwriter::SoundDesc{"snd_far", 0, ".wav", "f.wav", 0, 1, 0, 0, 7});
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    Audio_Prepare();
    ASSERT_EQ(Audio_AssetCount(), 6);
    EXPECT_EQ(Audio_Asset(1), nullptr);
    EXPECT_EQ(AudioAssets.names[1], "");

    const CAudioSound* wav = Audio_Asset(0);
    EXPECT_EQ(wav->gain, 0.25f);
    EXPECT_EQ(wav->audioEntryIndex, 1);
    EXPECT_EQ(wav->audioGroup, 0);
    EXPECT_EQ(wav->fileName, "a.wav");
    EXPECT_EQ(wav->audioLength, large.size());
    EXPECT_GT(wav->libraryBuffer, 0);

    const CAudioSound* music = Audio_Asset(2);
    EXPECT_EQ(music->audioGroup, 1);
    EXPECT_EQ(music->audioData, nullptr);
    EXPECT_EQ(music->libraryBuffer, 0);

    const CAudioSound* packed = Audio_Asset(3);
    ASSERT_NE(packed->audioData, nullptr);
    EXPECT_EQ(packed->oggData, packed->audioData);
    EXPECT_EQ(packed->oggLength, static_cast<int32_t>(small.size()));
    EXPECT_EQ(packed->libraryBuffer, 0);

    // A WAV image is no Ogg stream: decoding it gives no buffer.
    EXPECT_EQ(Audio_Asset(4)->libraryBuffer, 0);
    EXPECT_EQ(Audio_Asset(5)->audioData, nullptr);
    EXPECT_EQ(CountLines("Sound snd_far: audio entry 7 is not in the list of 2"), 1) << Log();

    Audio_Free();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
}

// Replacing a sound keeps its slot's name; deleting a slot without a sound
// is refused.
TEST_F(SoundAssetTest, ReplacingKeepsTheNameAndDeletingNeedsASound) {
    ScopedFileAreas areas;
    std::ofstream(areas.save.File("beep.wav")) << "RIFF....WAVE";
    std::ofstream(areas.save.File("boop.wav")) << "RIFF....WAVE";
    const int32_t index = SoundAssets_Add("beep.wav", 0, false);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(SoundAssets_Replace(index, "boop.wav", 0, false));
    EXPECT_STREQ(SoundAssets_GetName(index), "beep.wav");
    EXPECT_EQ(SoundAssets_Data(index)->m_fileName, "boop.wav");
    EXPECT_TRUE(SoundAssets_Delete(index));
    EXPECT_FALSE(SoundAssets_Delete(index));
    EXPECT_STREQ(SoundAssets_GetName(index), "<undefined>");
    SoundAssets_Clear();
}

}  // namespace
