// Seeded mutations and truncations of valid writer-made files: the loader
// must accept or reject every one without reading or writing outside the
// data (the asan preset turns any stray access into a failure).
#include <gtest/gtest.h>

#include <random>

#include "app/engine_modules.h"
#include "engine/data/background.h"
#include "engine/data/font.h"
#include "engine/data/options.h"
#include "engine/data/path.h"
#include "engine/data/runner_load.h"
#include "engine/data/sound_asset.h"
#include "engine/data/sprite_table.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/error_report.h"
#include "engine/script/gc_collector.h"
#include "tests/common/error_recording.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"
#include "tools/writer/texture_chunks.h"

namespace {

// Makes a small file whose parts refer to one another: the object uses the sprite, the room places
// the object, and variable records point into bytecode. A changed index, count or offset therefore
// tends to hit something another chunk relies on. The format argument goes only into the header;
// the rest of the description is the same for both formats.
std::vector<uint8_t> Base(int format) {
    vtwriter::DataFile f;
    f.header.formatVersion = static_cast<uint8_t>(format);
    const int spr = f.AddSolidSprite("spr_a", 4, 4, 1, 2, 3);
    const int obj = f.AddObject("obj_a", -1, spr);
    f.AddEvent(obj, 0, 0);
    f.AddEvent(obj, 3, 0);
    f.AddScript("scr_a");
    const int room = f.AddRoom("rm_a");
    f.Place(room, obj, 1, 2, true);
    f.AddTimeline("tl_a", {1, 5});
    // Entries 0 and 1 are indexed rather than appended, so the Add calls above have to come first.
    f.codes[0].bytecode =
        BytecodeWords({0x45000000, 0x40000000, 0x45000000, 0x40000000, (19u << 24), 0});
    f.codes[1].bytecode = BytecodeWords({0x45000000, 0x40000000});
    f.variables.globalCount = 2;
    // Each reference is a code entry and a byte offset into its bytecode, with 8 bytes per
    // instruction here. "hp" is thus used by the first two instructions of entry 0 (offsets 0 and
    // 8) and the first of entry 1. Changing the bytecode above means changing these offsets too.
    f.variables.variables = {{"hp", -1, 0, {{0, 0}, {0, 8}, {1, 0}}}, {"score", -5, 1, {}}};
    f.stringConstants = {"alpha", "beta"};
    // "@@SleepMargin" is one of the special names that loading applies and removes from the list,
    // so mutations also reach that path beside an ordinary constant.
    f.options.constants = {{"c_a", "1"}, {"@@SleepMargin", "10"}};
    f.globalInitialisers = {1};
    return f.Build();
}

// A precise three-frame sprite with one mask per frame, one with a shared
// mask, and (second generation) an extended record with playback fields.
std::vector<uint8_t> SpriteBase(int generation) {
    // All nine frames of the three described sprites get page entries of their own, but these
    // share one 12 x 5 texture, so a frame's size, its page entry and the texture agree until a
    // mutation changes one of them.
    vtwriter::DataFile f;
    f.header.projectGeneration = generation;
    const int page = f.AddTexture(vtwriter::SolidPng(12, 5, 1, 2, 3));
    for (int kind = 0; kind < 3; ++kind) {
        vtwriter::SpriteDesc s;
        s.name = "spr_" + std::to_string(kind);
        s.width = 12;
        s.height = 5;
        s.boxRight = 11;
        s.boxBottom = 4;
        // Kinds 0, 1 and 2 get collision kinds 1, 2 and 1, matching the mask counts 3, 1 and 3
        // chosen below. The two expressions have to change together.
        s.collisionKind = 1 + kind % 2;
        s.xOrigin = 6;
        s.extended = kind == 2 && generation > 1;
        for (int k = 0; k < 3; ++k)
            s.frames.push_back(
                f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 12, 5, int16_t(page))));
        for (int m = 0; m < (kind == 1 ? 1 : 3); ++m) {
            // One byte per pixel, 12 * 5 = 60. Since 7 leaves 1 when divided by 3, mask 0 sets
            // pixels 0, 3, 6, mask 1 sets 2, 5, 8 and mask 2 sets 1, 4, 7: the masks of one sprite
            // differ, with 20 pixels set in each.
            std::vector<uint8_t> mask(60);
            for (size_t i = 0; i < mask.size(); ++i) mask[i] = (i * 7 + m) % 3 == 0;
            s.masks.push_back(mask);
        }
        f.sprites.push_back(s);
    }
    f.AddSolidSprite("spr_solid", 4, 4, 9, 9, 9);
    return f.Build();
}

// Uses what the sprites of a loaded file point at: masks, page entries and
// the precise tests over every frame.
void UseSprites() {
    // Results are dropped on purpose: the calls matter for the memory they touch. The count comes
    // from the loaded table, as a mutation may have changed it, and a slot without a sprite is
    // skipped.
    for (int32_t i = 0; i < Sprite_Count(); ++i) {
        CSprite* s = Sprite_Data(i);
        if (!s) continue;
        s->UnpackStoredMasks();
        const tagZKRECT box{0, 0, 3, 3};
        // The written sprites have frames 0 to 2, so -1 and 3 ask for a frame just outside either
        // end.
        for (int32_t f = -1; f <= 3; ++f) {
            s->PointCollision(f, box, 0, 0, 1, 1, 1, 0, 1);
            s->GetFrameBounds(f);
            PreciseCollision(s, f, box, 0, 0, s, 1, 1, 0, 1, 1, 30, f, box, 1, 1);
        }
    }
}

// Paths, backgrounds (second generation: with a tile set), a font with its
// glyphs, legacy sounds with their audio entries and named images.
std::vector<uint8_t> ResourceBase() {
    // The background, the font and the named image all use the same page entry, so one texture
    // serves every drawable resource here.
    vtwriter::DataFile f;
    f.header.projectGeneration = 2;
    const int page = f.AddTexture(vtwriter::SolidPng(16, 8, 1, 2, 3));
    const int entry = f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 16, 8, int16_t(page)));
    f.paths.push_back(
        vtwriter::PathDesc{"pth_a", 1, true, 4, {{0, 0, 100}, {40, 0, 50}, {40, 30, 100}}});
    f.paths.push_back(vtwriter::PathDesc{"pth_b", 0, false, 2, {{5, 5, 100}, {9, 9, 100}}});
    vtwriter::BackgroundDesc bg{"bg_a", false, false, false, entry, std::nullopt};
    // The tile list holds four values, which UseResources walks as tile count times frames per
    // tile. A mutation of either count makes that product disagree with the list actually stored.
    bg.tileSet = vtwriter::TileSetDesc{8, 8, 0, 0, 2, 2, 2, 1000, {0, 1, 1, 0}};
    f.backgrounds.push_back(bg);
    vtwriter::FontDesc font;
    font.name = "fnt_a";
    font.pageEntry = entry;
    // The space has no area but advances by 4. There is no glyph for 'c', which UseResources draws
    // as well, so a character missing from the font is covered even with the unmutated file.
    font.glyphs = {
        {u' ', 0, 0, 0, 0, 4, 0, {}}, {u'a', 0, 0, 6, 8, 7, 0, {}}, {u'b', 6, 0, 6, 8, 7, 1, {}}};
    f.fonts.fonts.push_back(font);
    f.audio = {{1, 2, 3, 4}, {5, 6}};
    // The last number of each sound picks its audio entry, 0 or 1, so both entries made above are
    // in use.
    f.sounds.push_back(vtwriter::SoundDesc{"snd_a", 0, ".wav", "a.wav", 0, 1, 0, 1, 0});
    f.sounds.push_back(vtwriter::SoundDesc{"snd_b", 0, ".wav", "b.wav", 0, 1, 0, 1, 1});
    f.embeddedImages = {{"img_a", entry}};
    return f.Build();
}

// Uses what a loaded file's resources point at.
void UseResources() {
    // The path is asked for its two ends and a point between them, which takes the lookup over the
    // first and last stored points.
    for (int32_t i = 0; i < Path_Count(); ++i)
        if (const CPath* p = Path_Data(i))
            for (float t : {0.0f, 0.3f, 1.0f}) p->GetPosition(t);
    for (int32_t i = 0; i < Font_Count(); ++i)
        if (CFontVT* font = Font_Data(i)) font->Draw(u"ab c", 0, 0, 0, 1);
    for (int32_t i = 0; i < Background_Count(); ++i)
        if (const CBackground* b = Background_Data(i)) {
            b->Draw(0, 0);
            // The product is formed in 64 bits because mutated counts can be huge: 0x10000 *
            // 0x10000 would not fit in 32 bits. Reading each element lets asan notice a table
            // shorter than its counts claim.
            for (int64_t t = 0; b->m_tiles && t < int64_t{b->m_tileCount} * b->m_framesPerTile; ++t)
                (void)b->m_tiles[t];
        }
    for (int32_t i = 0; i < SoundAssets_Count(); ++i)
        if (CSound* s = SoundAssets_Data(i)) s->GetSoundId();
}

// Loads run one after another inside a test without a shutdown between them, so the fixture resets
// command line and options once before the test and frees the engine modules once after it.
class MutationTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        CommandLine_ResetAll();
        Options_ResetAll();
    }
    // A mutated header may switch the script object runtime on; what it made
    // is released after each load, as at game end, so the next load (which
    // may switch it off) does not strand it.
    static void ReleaseScriptObjects() {
        // Objects are freed while the runtime is still on; switching it off first would leave them
        // behind, which is what this helper is there to prevent.
        GC_FreeAll();
        JS_SetRuntimeOn(false);
    }
    void TearDown() override {
        Modules_Free(Engine_Modules());
        RecordErrorsTest::TearDown();
    }
};

}  // namespace

TEST_F(MutationTest, MutatedAndTruncatedFilesAreAcceptedOrRejectedCleanly) {
    for (int format : {15, 14}) {
        const std::vector<uint8_t> base = Base(format);
        // The unmutated file has to load, or the rejections counted below would say nothing about
        // the mutations.
        ASSERT_TRUE(LoadGameFromMemory(base.data(), base.size())) << LoadGame_Error();
        // A fixed seed makes a failing round repeatable. Any added, removed or reordered rng()
        // call changes the mutations of all later rounds.
        std::mt19937 rng(20240611u + static_cast<uint32_t>(format));
        const uint32_t interesting[] = {0u,
                                        1u,
                                        0xFFFFFFFFu,
                                        0x7FFFFFFFu,
                                        0x80000000u,
                                        static_cast<uint32_t>(base.size()),
                                        static_cast<uint32_t>(base.size() - 1),
                                        0x10000u};
        int accepted = 0, rejected = 0;
        for (int round = 0; round < 2500; ++round) {
            std::vector<uint8_t> bytes = base;
            // Kinds 2 and 3 both truncate, so about half the rounds cut the file short.
            const int kind = static_cast<int>(rng() % 4);
            if (kind == 0) {  // a few random bytes
                for (int k = 1 + static_cast<int>(rng() % 6); k > 0; --k)
                    bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
            } else if (kind == 1) {  // an aligned word set to an edge value
                // Only whole words are chosen, so at + 3 stays inside the data. With 1003 bytes
                // there are 250 words, the last starting at 996, and the final three bytes are not
                // touched.
                const size_t at = (rng() % (bytes.size() / 4)) * 4;
                const uint32_t v = interesting[rng() % std::size(interesting)];
                for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
            } else {  // truncated, with (kind 2) or without a matching container length
                // The new size is 0 to size - 1, so at least one byte is lost and the file may
                // become empty. The size check below keeps the length patch from writing past such
                // a short file.
                bytes.resize(rng() % bytes.size());
                if (kind == 2 && bytes.size() >= 8) {
                    // The container length leaves out its own 8-byte header: a file cut to 100
                    // bytes gets 92. With the length corrected, the loader has to notice the loss
                    // further in, at a chunk or its contents.
                    const uint32_t len = static_cast<uint32_t>(bytes.size() - 8);
                    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(len >> (8 * i));
                }
            }
            if (LoadGameFromMemory(bytes.data(), bytes.size())) {
                ++accepted;
            } else {
                ++rejected;
                EXPECT_FALSE(LoadGame_Error().empty());
            }
            // Runs after rejected loads too, since a load can fail after it has already switched
            // the runtime on.
            ReleaseScriptObjects();
            RuntimeError_ClearRecorded();
            Error_Reset();
        }
        // Both outcomes occur: the mutations reach past the container checks.
        EXPECT_GT(accepted, 0) << format;
        EXPECT_GT(rejected, 0) << format;
    }
}

TEST_F(MutationTest, MutatedSpriteAndPageEntryChunksAreAcceptedOrRejectedCleanly) {
    for (int generation : {1, 2}) {
        const std::vector<uint8_t> base = SpriteBase(generation);
        ASSERT_TRUE(LoadGameFromMemory(base.data(), base.size())) << LoadGame_Error();
        UseSprites();
        std::mt19937 rng(77u + static_cast<uint32_t>(generation));
        int accepted = 0, rejected = 0;
        for (int round = 0; round < 1500; ++round) {
            std::vector<uint8_t> bytes = base;
            // Words inside "SPRT" or "TPAG" set to random or edge values.
            const vtwriter::ChunkSpan c =
                vtwriter::FindChunk(bytes, round % 3 == 0 ? "TPAG" : "SPRT");
            for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
                const size_t at = c.data + (rng() % (c.length / 4)) * 4;
                // The array is rebuilt for each word, and its last entry draws from rng even when
                // another entry is picked. Moving it out of the loop would change the sequence. A
                // four-byte read at size - 2 would run two bytes past the end.
                const uint32_t edges[] = {0u,
                                          1u,
                                          0xFFFFFFFFu,
                                          0x7FFFFFFFu,
                                          0x8000u,
                                          static_cast<uint32_t>(bytes.size() - 2),
                                          static_cast<uint32_t>(rng())};
                vtwriter::WriteU32(bytes, at, edges[rng() % std::size(edges)]);
            }
            if (LoadGameFromMemory(bytes.data(), bytes.size())) {
                ++accepted;
                // A bad value the loader let through may only show when the sprite is used, so
                // accepted files are exercised as well.
                UseSprites();
            } else {
                ++rejected;
                EXPECT_FALSE(LoadGame_Error().empty());
            }
            ReleaseScriptObjects();
            RuntimeError_ClearRecorded();
            Error_Reset();
        }
        EXPECT_GT(accepted, 0) << generation;
        EXPECT_GT(rejected, 0) << generation;
    }
}

TEST_F(MutationTest, MutatedResourceChunksAreAcceptedOrRejectedCleanly) {
    const std::vector<uint8_t> base = ResourceBase();
    ASSERT_TRUE(LoadGameFromMemory(base.data(), base.size())) << LoadGame_Error();
    UseResources();
    // Rounds take the tags in turn, so 720 rounds give each of the six chunks 120. Keep the round
    // count a multiple of the list's length if a tag is added.
    const char* tags[] = {"PATH", "BGND", "FONT", "SOND", "AUDO", "EMBI"};
    std::mt19937 rng(1407u);
    int accepted = 0, rejected = 0;
    for (int round = 0; round < 720; ++round) {
        std::vector<uint8_t> bytes = base;
        const vtwriter::ChunkSpan c = vtwriter::FindChunk(bytes, tags[round % std::size(tags)]);
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
            const size_t at = c.data + (rng() % (c.length / 4)) * 4;
            // Some values matter once cut to 16 bits: 0x8000 becomes -32768 as a signed number and
            // 0x10001 becomes 1, which looks like a valid index.
            const uint32_t edges[] = {0u,
                                      1u,
                                      0xFFFFFFFFu,
                                      0x7FFFFFFFu,
                                      0x8000u,
                                      0x10001u,
                                      static_cast<uint32_t>(bytes.size() - 2),
                                      static_cast<uint32_t>(rng())};
            vtwriter::WriteU32(bytes, at, edges[rng() % std::size(edges)]);
        }
        if (LoadGameFromMemory(bytes.data(), bytes.size())) {
            ++accepted;
            UseResources();
        } else {
            ++rejected;
            EXPECT_FALSE(LoadGame_Error().empty());
        }
        ReleaseScriptObjects();
        RuntimeError_ClearRecorded();
        Error_Reset();
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(rejected, 0);
}
