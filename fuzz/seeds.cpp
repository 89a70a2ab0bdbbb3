// Writes the seed corpus of the chunk-walk fuzzer: writer-made files of the
// shapes the loader distinguishes (format versions, generations, layouts).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/writer/data_file.h"
#include "tools/writer/extension_chunk.h"

namespace {

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return b;
}

vtwriter::DataFile Game(int format, int generation) {
    vtwriter::DataFile f;
    f.header.formatVersion = static_cast<uint8_t>(format);
    f.header.projectGeneration = generation;
    const int spr = f.AddSolidSprite("spr_a", 4, 4, 1, 2, 3);
    const int obj = f.AddObject("obj_a", -1, spr);
    f.AddEvent(obj, 3, 0);
    f.AddScript("scr_a");
    const int room = f.AddRoom("rm_a");
    f.Place(room, obj, 1, 2, true);
    f.AddTimeline("tl_a", {1, 5});
    f.codes[0].bytecode = Words({0x45000000, 0x40000000, (19u << 24), 0});
    f.codes[1].bytecode = Words({0x45000000, 0x40000000});
    f.variables.globalCount = 2;
    f.variables.variables = {{"hp", -1, 0, {{0, 0}, {1, 0}}}, {"score", -5, 1, {}}};
    // A function chain through both code entries (room_goto is a built-in
    // every start registers), so the occurrence chains of "VARI" and "FUNC"
    // are both reached.
    f.codes[0].bytecode.insert(f.codes[0].bytecode.end(), {0, 0, 0, 0x40, 0, 0, 0, 0});
    f.functions.functions = {{"room_goto", {{0, 8}, {0, 16}}}};
    f.stringConstants = {"alpha"};
    f.options.constants = {{"c_a", "1"}, {"@@DrawColour", "0xff"}};
    f.globalInitialisers = {1};
    return f;
}

// Sprites with bit-packed masks (one per frame, one shared), frames on a
// texture page; in second-generation files an extended record as well.
vtwriter::DataFile Sprites(int generation) {
    vtwriter::DataFile f = Game(15, generation);
    const int page = f.AddTexture(vtwriter::SolidPng(10, 3, 4, 5, 6));
    for (int shared = 0; shared < 2; ++shared) {
        vtwriter::SpriteDesc s;
        s.name = shared ? "spr_shared" : "spr_separate";
        s.width = 10;
        s.height = 3;
        s.boxRight = 9;
        s.boxBottom = 2;
        s.collisionKind = 1;
        s.extended = generation > 1 && shared;
        for (int k = 0; k < 2; ++k)
            s.frames.push_back(
                f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 10, 3, int16_t(page))));
        for (int m = 0; m < (shared ? 1 : 2); ++m) {
            std::vector<uint8_t> mask(30);
            for (size_t i = 0; i < mask.size(); ++i) mask[i] = (i + m) % 2;
            s.masks.push_back(mask);
        }
        f.sprites.push_back(s);
    }
    return f;
}

// Paths, a background, a font and legacy sounds with their audio data.
vtwriter::DataFile Resources() {
    vtwriter::DataFile f = Game(15, 1);
    const int page = f.AddTexture(vtwriter::SolidPng(8, 8, 7, 8, 9));
    const int entry = f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 8, 8, int16_t(page)));
    f.paths.push_back(
        vtwriter::PathDesc{"pth_a", 1, false, 3, {{0, 0, 100}, {20, 0, 100}, {20, 20, 80}}});
    f.backgrounds.push_back(
        vtwriter::BackgroundDesc{"bg_a", false, false, false, entry, std::nullopt});
    vtwriter::FontDesc font;
    font.name = "fnt_a";
    font.pageEntry = entry;
    font.glyphs = {{u'a', 0, 0, 4, 8, 5, 0, {}}, {u'b', 4, 0, 4, 8, 5, 0, {}}};
    f.fonts.fonts.push_back(font);
    f.audio = {{9, 9, 9, 9}};
    f.sounds.push_back(vtwriter::SoundDesc{"snd_a", 0, ".wav", "a.wav", 0, 1, 0, 1, 0});
    f.embeddedImages = {{"img_a", entry}};
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    struct Seed {
        const char* name;
        vtwriter::DataFile file;
    };
    std::vector<Seed> seeds;
    seeds.push_back({"format15", Game(15, 1)});
    seeds.push_back({"format14", Game(14, 1)});
    seeds.push_back({"format9", Game(9, 1)});
    seeds.push_back({"format7", Game(7, 1)});
    seeds.push_back({"second_generation", Game(15, 2)});
    Seed old{"old_options", Game(15, 1)};
    old.file.options.newLayout = false;
    seeds.push_back(old);
    Seed audio{"audio_engine", Game(15, 1)};
    audio.file.options.flags |= vtwriter::option_bit::kAudioEngine;
    vtwriter::SoundDesc sound;
    sound.name = "snd_a";
    audio.file.sounds.push_back(sound);
    seeds.push_back(audio);
    seeds.push_back({"sprites", Sprites(1)});
    seeds.push_back({"sprites_second_generation", Sprites(2)});
    seeds.push_back({"resources", Resources()});
    // Extension packages: an absent package, a file without functions and one
    // with functions of text and real arguments. Their library is not in the
    // game's folder, so nothing native is loaded.
    Seed extensions{"extensions", Game(15, 1)};
    vtwriter::ExtensionFileDesc file;
    file.fileName = "ext_a.so";
    file.functions = {{"ext_f", 0, 12, 1, "f", {1, 2}}, {"ext_g", 2, 11, 2, "g", {}}};
    vtwriter::ExtensionPackageDesc package;
    package.name1 = "pkg_a";
    package.files = {vtwriter::ExtensionFileDesc{}, file};
    extensions.file.extraChunks.push_back(vtwriter::ExtensionChunk({std::nullopt, package}));
    seeds.push_back(extensions);
    for (const Seed& s : seeds) {
        const std::string path = dir + "/" + s.name;
        std::string error;
        if (!s.file.WriteTo(path, &error)) {
            std::fprintf(stderr, "fuzz_seeds: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
