// Every built-in family's registration against its golden list, and what a
// family can know while it registers.
//
// tests/builtins/golden/<family>.txt holds, for the family label lower-cased
// without its dots ("Game.." -> game.txt), one line per name the family
// registers, in table order: "name count", or "name count = earlier" when the
// name shares the function of an earlier name (its alias). The lists are
// written from the families' own tables, so a difference is a fault of the
// registration. A data file whose rooms are built from layers registers some
// families differently; such a family's list for it is
// golden/layer_format/<family>.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/data/runner_load.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/build_paths.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/data_file.h"

namespace {

using Lines = std::vector<std::string>;
constexpr uint32_t kScriptObjectsFlag = 1u << 15;

// "Game.." -> "game", "3D.." -> "3d".
std::string GoldenName(const std::string& label) {
    std::string name;
    for (char c : label)
        if (c != '.') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string GoldenDir() {
    return std::string(vttest::SourceDir()) + "/tests/builtins/golden/";
}

// The table as the golden lists write it, by family.
std::map<std::string, Lines> RegisteredByFamily() {
    std::map<std::string, Lines> families;
    for (int32_t i = 0; i < BuiltinFunctionCount(); ++i) {
        const BuiltinFunctionEntry* e = GetBuiltinFunctionEntry(i);
        if (!e->family) continue;
        std::string line = std::string(e->name) + " " + std::to_string(e->argumentCount);
        if (const BuiltinFunctionEntry* shared =
                GetBuiltinFunctionEntry(BuiltinFunctionSharedWith(i)))
            line += std::string(" = ") + shared->name;
        families[GoldenName(e->family)].push_back(line);
    }
    return families;
}

// The families with a list in the folder.
std::set<std::string> ListedFamilies(const std::string& dir) {
    std::set<std::string> names;
    if (!std::filesystem::is_directory(dir)) return names;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        if (f.path().extension() == ".txt") names.insert(f.path().stem().string());
    return names;
}

bool ReadLines(const std::string& path, Lines* lines) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines->push_back(line);
    return true;
}

// The lines of expected missing from registered ("-") and those registered
// beyond it ("+"), each with its line number in its own list, from a longest
// common subsequence; "" when both are the same. A reordered name shows as
// missing in one place and extra in another.
std::string LineDiff(const Lines& expected, const Lines& registered) {
    const size_t n = expected.size(), m = registered.size();
    std::vector<std::vector<uint32_t>> common(n + 1, std::vector<uint32_t>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = expected[i] == registered[j]
                               ? common[i + 1][j + 1] + 1
                               : std::max(common[i + 1][j], common[i][j + 1]);
    std::string diff;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && expected[i] == registered[j]) {
            ++i;
            ++j;
        } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
            diff += "  + line " + std::to_string(j + 1) + ": " + registered[j] + "\n";
            ++j;
        } else {
            diff += "  - line " + std::to_string(i + 1) + ": " + expected[i] + "\n";
            ++i;
        }
    }
    return diff;
}

class FamilyRegistration : public LoaderTest {
protected:
    void TearDown() override {
        ScriptObjects.on = false;
        LoaderTest::TearDown();
    }

    // Registers every family through the header scan of a data file, as a
    // start-up does.
    void RegisterFor(bool layers, uint32_t infoFlags = 0) {
        vtwriter::DataFile f;
        f.header.projectGeneration = layers ? 2 : 1;
        f.header.infoFlags |= infoFlags;
        m_image = f.Build();
        ASSERT_TRUE(ScanGameHeader(m_image.data(), m_image.size())) << LoadGame_Error();
    }

    // Each family's names against its list: golden/<family>.txt, or for a
    // layer-format file golden/layer_format/<family>.txt where there is one.
    static void CompareWithGolden(bool layers) {
        const std::map<std::string, Lines> registered = RegisteredByFamily();
        std::set<std::string> families = ListedFamilies(GoldenDir());
        const std::set<std::string> layerLists = ListedFamilies(GoldenDir() + "layer_format");
        if (layers) families.insert(layerLists.begin(), layerLists.end());
        for (const auto& [family, lines] : registered) families.insert(family);
        for (const std::string& family : families) {
            const bool ownList = layers && layerLists.count(family) != 0;
            const std::string path =
                GoldenDir() + (ownList ? "layer_format/" : "") + family + ".txt";
            Lines expected;
            const auto found = registered.find(family);
            const Lines& names = found == registered.end() ? Lines{} : found->second;
            if (!ReadLines(path, &expected)) {
                ADD_FAILURE() << "family " << family << " registers " << names.size()
                              << " names but has no list " << path;
                continue;
            }
            const std::string diff = LineDiff(expected, names);
            if (!diff.empty())
                ADD_FAILURE() << "family " << family << (layers ? " (layer format)" : "")
                              << " against " << path
                              << " (- listed, not registered; + registered, not listed):\n"
                              << diff;
        }
    }

    std::vector<uint8_t> m_image;
};

TEST_F(FamilyRegistration, EveryFamilyRegistersItsListedNamesInOrder) {
    RegisterFor(false);
    CompareWithGolden(false);
}

TEST_F(FamilyRegistration, LayerFormatFilesRegisterTheirOwnNames) {
    RegisterFor(true);
    CompareWithGolden(true);
}

// What the registration saw of the data file while it ran.
struct SeenAtRegistration {
    bool layers = false;
    bool scriptObjects = false;
    int calls = 0;
};
SeenAtRegistration g_seen;
void RecordRegistration() {
    g_seen.layers = Header_IsSecondGeneration();
    g_seen.scriptObjects = ScriptObjects.on;
    ++g_seen.calls;
}

TEST_F(FamilyRegistration, TheLayerFormatAndScriptObjectSwitchAreKnownWhileFamiliesRegister) {
    void (*const registerBuiltins)() = DataLoadHooks.registerBuiltins;
    DataLoadHooks.registerBuiltins = RecordRegistration;
    struct Case {
        bool layers;
        uint32_t flags;
    } cases[] = {{false, 0}, {true, 0}, {false, kScriptObjectsFlag}, {true, kScriptObjectsFlag}};
    for (const Case& c : cases) {
        g_seen = {};
        RegisterFor(c.layers, c.flags);
        EXPECT_EQ(g_seen.calls, 1);
        EXPECT_EQ(g_seen.layers, c.layers);
        EXPECT_EQ(g_seen.scriptObjects, c.flags != 0);
    }
    DataLoadHooks.registerBuiltins = registerBuiltins;
}

TEST(GoldenLineDiff, ShowsMissingExtraReorderedAndMiscountedNames) {
    EXPECT_EQ(LineDiff({"a 1", "b 2"}, {"a 1", "b 2"}), "");
    EXPECT_EQ(LineDiff({"a 1", "b 2", "c 0"}, {"a 1", "c 0", "d 1"}),
              "  - line 2: b 2\n  + line 3: d 1\n");
    EXPECT_EQ(LineDiff({"a 1", "b 2"}, {"b 2", "a 1"}), "  + line 1: b 2\n  - line 2: b 2\n");
    EXPECT_EQ(LineDiff({"a 1", "b 2 = a"}, {"a 1", "b 3 = a"}),
              "  + line 2: b 3 = a\n  - line 2: b 2 = a\n");
}

}  // namespace
