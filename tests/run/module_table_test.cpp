// The engine's module table: every module named once, every state record
// an engine header declares kept by one module, and no reset an engine
// header declares left to the callers' memory: each is a row's reset, or the
// engine itself calls it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/engine_modules.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/object_base.h"
#include "tests/common/build_paths.h"

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files under engine/ with the extension, by path.
std::map<std::string, std::string> EngineFiles(const char* extension) {
    std::map<std::string, std::string> files;
    const fs::path root = fs::path(vttest::SourceDir()) / "engine";
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            files[entry.path().string()] = FileText(entry.path());
    return files;
}

// Whether the text calls the function: its name and "()" not followed by
// the body of its definition, and not part of a longer name.
bool Calls(const std::string& text, const std::string& name) {
    const std::string call = name + "()";
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
        const bool longerName =
            at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
        if (!longerName && text.compare(at + call.size(), 2, " {") != 0) return true;
    }
    return false;
}

TEST(ModuleTable, EachModuleAndEachStateRecordIsNamedOnce) {
    std::set<std::string> names;
    std::map<std::string, std::string> owner;  // state record -> module
    for (const EngineModule& m : Engine_Modules()) {
        EXPECT_TRUE(names.insert(m.name).second) << m.name << " has two rows";
        ASSERT_NE(m.state, nullptr) << m.name;
        if (m.reset) {
            EXPECT_STRNE(m.state, "") << m.name << " resets no record it names";
        }
        std::istringstream records(m.state);
        for (std::string record; records >> record;) {
            const auto [at, added] = owner.emplace(record, m.name);
            EXPECT_TRUE(added) << record << " is kept by " << at->second << " and " << m.name;
        }
    }
}

// Shutdown deletes the released objects that wait in the object pool.
TEST(ModuleTable, ShutdownEmptiesTheObjectPool) {
    ZKObjectBase::Release(ZKObjectBase::Alloc(0, VALUE_UNSET, false));
    ASSERT_GT(ZKObjectBase::PoolCount(), 0);
    Modules_Free(Engine_Modules());
    EXPECT_EQ(ZKObjectBase::PoolCount(), 0);
}

// Every record an engine header declares for the process (a hook record
// excepted: its install step fills it once) is some module's: a row names it.
TEST(ModuleTable, EveryRecordOfAnEngineHeaderIsARowsState) {
    std::set<std::string> named;
    for (const EngineModule& m : Engine_Modules()) {
        std::istringstream records(m.state);
        for (std::string record; records >> record;) named.insert(record);
    }
    const std::regex declared(R"(\nextern [A-Za-z0-9_:<>]+ \*?(\w+);)");
    int records = 0;
    for (const auto& [header, text] : EngineFiles(".h")) {
        for (std::sregex_iterator it(text.begin(), text.end(), declared), end; it != end; ++it) {
            const std::string name = (*it)[1];
            if (name.ends_with("Hooks")) continue;
            ++records;
            EXPECT_TRUE(named.count(name)) << name << " (" << header
                                           << ") is named by no row of app/engine_modules.cpp";
        }
    }
    EXPECT_GT(records, 100);
}

// A reset nothing in the engine calls exists for a fresh engine: the table
// must run it, or the next game starts with what the last one left there.
TEST(ModuleTable, EveryResetTheEngineDoesNotCallIsARowsReset) {
    const std::string table = FileText(fs::path(vttest::SourceDir()) / "app/engine_modules.cpp");
    const std::map<std::string, std::string> sources = EngineFiles(".cpp");
    const std::regex declared(R"(\nvoid (\w+_Reset)\(\);)");
    int resets = 0;
    for (const auto& [header, text] : EngineFiles(".h")) {
        for (std::sregex_iterator it(text.begin(), text.end(), declared), end; it != end; ++it) {
            const std::string name = (*it)[1];
            ++resets;
            if (table.find(" " + name + "}") != std::string::npos) continue;
            bool called = false;
            for (const auto& [path, source] : sources) called = called || Calls(source, name);
            EXPECT_TRUE(called) << name << " (" << header
                                << ") is neither a row's reset in app/engine_modules.cpp nor "
                                   "called by the engine";
        }
    }
    EXPECT_GT(resets, 20);
}

}  // namespace
