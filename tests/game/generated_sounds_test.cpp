// The placeholder sounds the build made: all 85 of the game's sounds decode,
// voice lines and music are audible, the loops have their lengths, and a
// second generation gives the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "engine/audio/ogg_decode.h"
#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The sounds' files, in index order, from the description.
std::vector<std::string> SoundFiles() {
    const std::string text = ReadAll(std::string(vttest::SourceDir()) + "/assets/game/sounds.json");
    std::vector<std::string> files;
    const std::regex file("\"file\": \"([^\"]+)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), file), end; it != end; ++it)
        files.push_back((*it)[1]);
    return files;
}

struct Decoded {
    bool ok = false;
    long rate = 0;
    size_t samples = 0;  // per channel
    double rms = 0.0;
};

Decoded Decode(const std::string& path) {
    Decoded d;
    OggVorbis_File vf;
    if (OggOpenFile(&vf, path.c_str()) != 0) return d;
    const vorbis_info* info = ov_info(&vf, -1);
    d.rate = info->rate;
    const int channels = info->channels;
    char buffer[8192];
    int section = 0;
    double sum = 0.0;
    size_t values = 0;
    for (long n; (n = ov_read(&vf, buffer, sizeof buffer, &section)) > 0;) {
        const auto* pcm = reinterpret_cast<const int16_t*>(buffer);
        for (long i = 0; i < n / 2; ++i) sum += (pcm[i] / 32768.0) * (pcm[i] / 32768.0);
        values += static_cast<size_t>(n / 2);
    }
    ov_clear(&vf);
    d.samples = values / static_cast<size_t>(channels);
    d.rms = values ? std::sqrt(sum / static_cast<double>(values)) : 0.0;
    d.ok = true;
    return d;
}

TEST(GeneratedSounds, EverySoundDecodesAndTheLoopsHaveTheirLengths) {
    const std::vector<std::string> files = SoundFiles();
    ASSERT_EQ(files.size(), 85u);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const Decoded d = Decode(std::string(vttest::ArtDir()) + "/" + files[i]);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.rate, 48000);
        const double seconds = static_cast<double>(d.samples) / static_cast<double>(d.rate);
        // Voice lines (0-44), the heart beat and the music (45-53) are heard.
        if (i <= 53) {
            EXPECT_GT(d.rms, 0.02) << "rms " << d.rms;
        }
        if (files[i].rfind("snd_music_", 0) == 0) {
            EXPECT_GE(seconds, 20.0);
            EXPECT_LE(seconds, 30.0);
        }
        if (files[i] == "snd_heart_beat.ogg" || files[i] == "snd_saw.ogg") {
            EXPECT_NEAR(seconds, 1.0, 0.01);
        }
        EXPECT_GT(d.samples, 0u);
    }
}

TEST(GeneratedSounds, ASecondGenerationGivesTheSameBytes) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(RunProgram("python3",
                         {std::string(vttest::SourceDir()) + "/assets/make_placeholders.py",
                          std::string(vttest::SourceDir()) + "/assets/game", dir.File("art")},
                         &out),
              0)
        << out;
    for (const std::string& file : SoundFiles()) {
        SCOPED_TRACE(file);
        const std::string again = ReadAll(dir.File("art/" + file));
        EXPECT_FALSE(again.empty());
        EXPECT_TRUE(again == ReadAll(std::string(vttest::ArtDir()) + "/" + file));
    }
}

// The art drawn again from nothing (no hashes kept) gives the same bytes:
// every random source is seeded. The build draws it from the description
// with the rooms the level maps make (the thumbnails show them).
TEST(GeneratedArt, ASecondDrawingGivesTheSameBytes) {
    TempDir dir;
    std::string out;
    const std::string description = std::string(vttest::ArtDir()) + "/../generated/description";
    ASSERT_EQ(RunProgram(VT_ART_PYTHON,
                         {std::string(vttest::SourceDir()) + "/assets/art/make_art.py",
                          description, dir.File("art")},
                         &out),
              0)
        << out;
    for (const char* image : {"spr_block.png", "spr_glyphs_ps.png", "bg_grass.png", "bg_fog.png",
                              "spr_28.png", "spr_levels_missions.png", "bg_title_logo.png"})
        EXPECT_TRUE(ReadAll(dir.File(std::string("art/") + image)) ==
                    ReadAll(std::string(vttest::ArtDir()) + "/" + image))
            << image;
}

}  // namespace
