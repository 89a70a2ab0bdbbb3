// The chunk walk: dispatch through the table, unknown and empty chunks, the
// routing of the sound chunks by the options, texture pages, and the
// container checks that reject a damaged file.
#include <gtest/gtest.h>

#include "engine/audio/audio_assets.h"

#include "engine/data/chunk_walk.h"
#include "engine/data/code_chunks.h"
#include "engine/data/data_image.h"
#include "engine/data/options.h"
#include "engine/data/runner_load.h"
#include "engine/net/extension_packages.h"
#include "engine/script/global_init.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

namespace {

using ChunkWalkTest = LoaderTest;

int16_t PageIndexOf(int entry) {
    const size_t list = PageEntries_Offset();
    const uint8_t* image = DataImage_Start();
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(image[at]) | (image[at + 1] << 8) | (image[at + 2] << 16) |
               (static_cast<uint32_t>(image[at + 3]) << 24);
    };
    const uint32_t e = u32(list + 4 + 4 * static_cast<size_t>(entry));
    return static_cast<int16_t>(image[e + 20] | (image[e + 21] << 8));
}

}  // namespace

TEST_F(ChunkWalkTest, EveryChunkIsLoggedAndKnownLoadersNotBuiltAreSkipped) {
    vtwriter::DataFile f;
    f.AddObject("obj_player");
    // A known tag whose loader is not entered is walked past: the
    // extensions' chunk with its loader taken out for the test.
    f.extraChunks.push_back(vtwriter::RawChunk("EXTN", {0, 0, 0, 0}));
    Chunk_SetLoader("EXTN", nullptr);
    const bool loaded = Load(f.Build());
    Chunk_SetLoader("EXTN", Extension_LoadChunk);
    ASSERT_TRUE(loaded) << LoadGame_Error();
    for (const char* tag : {"GEN8", "OPTN", "OBJT", "ROOM", "CODE", "STRG"})
        EXPECT_NE(Log().find(std::string("Process Chunk: ") + tag + "   "), std::string::npos)
            << tag;
    EXPECT_EQ(CountLines("Chunk EXTN: Extension_LoadChunk is not built yet, skipped"), 1);
    EXPECT_NE(Log().find("initialise everything!"), std::string::npos);
}

TEST_F(ChunkWalkTest, UnknownChunkFailsTheLoadButTheRestIsRead) {
    vtwriter::DataFile f;
    f.options.constants = {{"c_after", "1"}};
    // The unknown chunk stands before "OPTN" is done: the walk goes on past it.
    f.extraChunks.push_back(vtwriter::RawChunk("ZZZZ", {1, 2, 3, 4}));
    auto bytes = f.Build();
    vtwriter::RenameChunk(bytes, "OPTN", "XOPT");
    vtwriter::AppendChunk(bytes, "OPTN", [&] {
        vtwriter::DataFile g;
        g.options.constants = {{"c_after", "1"}};
        const auto b = g.Build();
        const vtwriter::ChunkSpan o = vtwriter::FindChunk(b, "OPTN");
        return std::vector<uint8_t>(b.begin() + static_cast<long>(o.data),
                                    b.begin() + static_cast<long>(o.data + o.length));
    }());
    EXPECT_FALSE(Load(bytes));
    EXPECT_EQ(CountLines("unknown Chunk XOPT:1414549336"), 1) << Log();
    EXPECT_EQ(CountLines("unknown Chunk ZZZZ:1515870810"), 1);
    EXPECT_EQ(Options_ConstantCount(), 1);  // the chunk after the unknown ones was read
}

TEST_F(ChunkWalkTest, ZeroLengthChunksAreLoggedAndSkippedWhateverTheirTag) {
    vtwriter::DataFile f;
    f.extraChunks.push_back(vtwriter::RawChunk("ZZZZ", {}));
    f.extraChunks.push_back(vtwriter::RawChunk("DAFL", {9, 9, 9, 9}));
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    EXPECT_EQ(CountLines("Process Chunk: ZZZZ   0"), 1);
    EXPECT_EQ(CountLines("unknown Chunk ZZZZ:1515870810"), 0);
}

TEST_F(ChunkWalkTest, SoundChunksFollowTheAudioEngineBitReadSoFar) {
    vtwriter::DataFile f;
    f.options.flags |= vtwriter::option_bit::kAudioEngine;
    vtwriter::SoundDesc shot;
    shot.name = "snd_shot";
    f.sounds.push_back(shot);
    // Written order ("OPTN" first): the audio engine takes the sounds.
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    EXPECT_EQ(Audio_AssetCount(), 1) << Log();
    EXPECT_EQ(Audio_Find("snd_shot"), 0);

    // "SOND" before "OPTN": the bit still has its reset value, so the legacy list.
    Options_ResetAll();
    ClearLog();
    f.omit.insert("OPTN");
    auto bytes = f.Build();
    vtwriter::DataFile g;
    g.options.flags |= vtwriter::option_bit::kAudioEngine;
    const auto b = g.Build();
    const vtwriter::ChunkSpan o = vtwriter::FindChunk(b, "OPTN");
    vtwriter::AppendChunk(bytes, "OPTN",
                          std::vector<uint8_t>(b.begin() + static_cast<long>(o.data),
                                               b.begin() + static_cast<long>(o.data + o.length)));
    ASSERT_TRUE(Load(bytes)) << LoadGame_Error();
    EXPECT_EQ(CountLines("Sound_Init()"), 1) << Log();
    EXPECT_TRUE(Options_AudioEngine());
    Audio_Free();
}

TEST_F(ChunkWalkTest, TexturePagesGetTheirTextureIdsAndBadIndicesAreReported) {
    vtwriter::DataFile f;
    f.AddTexture(vtwriter::SolidPng(4, 4, 255, 0, 0));
    f.AddTexture(vtwriter::SolidPng(4, 4, 0, 255, 0));
    f.AddTexture(vtwriter::SolidPng(4, 4, 0, 0, 255));
    f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 4, 4, 2));
    f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 4, 4, -1));
    f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 4, 4, 3));
    f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 4, 4, 1));
    auto bytes = f.Build();
    // The first page's slot is empty: it makes no texture, so every later
    // page's texture id differs from its page index.
    vtwriter::WriteU32(bytes, vtwriter::FindChunk(bytes, "TXTR").data + 4, 0);
    ASSERT_TRUE(Load(bytes)) << LoadGame_Error();
    EXPECT_EQ(Texture_IdTable(), (std::vector<int32_t>{-1, 0, 1}));
    // Each entry now names the texture made for its page.
    EXPECT_EQ(PageIndexOf(0), 1);
    EXPECT_EQ(PageIndexOf(1), -1);  // kept, reported
    EXPECT_EQ(PageIndexOf(2), 3);   // no such page: kept, reported
    EXPECT_EQ(PageIndexOf(3), 0);
    EXPECT_EQ(CountLines("what!!!!"), 2);
}

TEST_F(ChunkWalkTest, GlobalInitialisersAreKept) {
    vtwriter::DataFile f;
    f.AddCode("gml_init_a");
    f.AddCode("gml_init_b");
    f.globalInitialisers = {1, 0};
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    EXPECT_EQ(GlobalInit_Count(), 2);
    EXPECT_EQ(GlobalInit_Code(0), 1);
    EXPECT_EQ(GlobalInit_Code(1), 0);
    EXPECT_EQ(GlobalInit_Code(2), -1);
}

TEST_F(ChunkWalkTest, DamagedContainersAreRejectedWithTheReason) {
    vtwriter::DataFile f;
    f.AddObject("obj_player");
    const auto good = f.Build();
    struct Case {
        const char* what;
        void (*damage)(vtwriter::FileBytes&);
        const char* reason;
    } cases[] = {
        {"container length", [](vtwriter::FileBytes& b) { vtwriter::SetContainerLength(b, 12); },
         "container length"},
        {"truncated", [](vtwriter::FileBytes& b) { vtwriter::Truncate(b, b.size() - 10); },
         "runs past the end"},
        {"chunk overrun", [](vtwriter::FileBytes& b) { vtwriter::OverrunChunk(b, "OBJT"); },
         "chunk OBJT"},
        {"list count",
         [](vtwriter::FileBytes& b) {
             vtwriter::WriteU32(b, vtwriter::FindChunk(b, "TPAG").data, 0x40000000);
         },
         "chunk TPAG, page entry count"},
        {"string offset",
         [](vtwriter::FileBytes& b) {
             vtwriter::SetOffsetOutOfRange(b, vtwriter::FindChunk(b, "GEN8").data + 8);
         },
         "chunk GEN8, configuration name"},
        {"tiny file", [](vtwriter::FileBytes& b) { b.resize(6); }, "too small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        c.damage(bytes);
        EXPECT_FALSE(Load(bytes));
        EXPECT_NE(LoadGame_Error().find(c.reason), std::string::npos) << LoadGame_Error();
        EXPECT_NE(Log().find("rejected"), std::string::npos);
        ClearLog();
    }
}
