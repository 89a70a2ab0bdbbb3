// Writes the skeleton fuzzer's seeds into a folder: the test skeleton's
// atlas and JSON (tests/fixtures/skeleton) joined by a zero byte, and
// variants with a turned region and a weighted mesh.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz/seed_writer.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A seed: the atlas and the JSON joined by a zero byte.
bool Write(const std::string& dir, const std::string& name, const std::string& atlas, const std::string& json) {
    return Seed_Write(dir, name, atlas + '\0' + json);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: skeleton_seeds FIXTURE_DIR CORPUS_DIR\n";
        return 2;
    }
    const std::string fixtures = argv[1], corpus = argv[2];
    const std::string atlas = Read(fixtures + "/hero.atlas"), json = Read(fixtures + "/hero.json");
    if (atlas.empty() || json.empty()) {
        std::cerr << "skeleton_seeds: the test skeleton is missing from " << fixtures << "\n";
        return 1;
    }
    bool ok = Write(corpus, "hero", atlas, json);
    std::string turned = atlas;
    turned.replace(turned.find("rotate: false"), 13, "rotate: true");
    ok = ok && Write(corpus, "turned", turned, json);
    std::string weighted = json;
    const std::string plain = "[0, -6, 24, -6, 24, 6, 0, 6]";
    weighted.replace(weighted.find(plain), plain.size(),
                     "[1, 1, 0, -6, 1, 2, 1, 24, -6, 0.5, 2, 0, 0, 0.5, "
                     "2, 1, 24, 6, 0.5, 2, 0, 0, 0.5, 1, 1, 0, 6, 1]");
    ok = ok && Write(corpus, "weighted", atlas, weighted);
    // A chain of bones each the parent of the next, a slot on each, and an
    // atlas of as many regions: every name is looked up while its list grows.
    std::string chain = "{\"bones\": [{\"name\": \"b0\"}", regions = "page.png\nsize: 64,64\n";
    std::string slots;
    for (int i = 1; i < 2000; ++i)
        chain += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" +
                 std::to_string(i - 1) + "\"}";
    for (int i = 0; i < 2000; ++i) {
        slots += std::string(i ? ", " : "") + "{\"name\": \"s" + std::to_string(i) +
                 "\", \"bone\": \"b" + std::to_string(i) + "\"}";
        regions += "r" + std::to_string(i) + "\n  xy: 0, 0\n  size: 1, 1\n";
    }
    ok = ok && Write(corpus, "chained_bones", regions, chain + "], \"slots\": [" + slots + "]}");
    return ok ? 0 : 1;
}
