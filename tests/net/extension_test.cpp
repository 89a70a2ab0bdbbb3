// Extension packages from a writer-made "EXTN" chunk bound to the test
// library: init and final functions once per game start and end, calls by
// function index as compiled code makes them, the lookups, the dropped
// package, and chunks with bad counts, offsets or texts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/net/extension_packages.h"
#include "engine/runtime/data_view.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_link.h"
#include "engine/script/scripts.h"
#include "tests/common/builtin_call.h"
#include "tests/common/fixture_game.h"
#include "tests/net/native_library_fixture.h"
#include "tools/writer/extension_chunk.h"

namespace {

using vtwriter::ExtensionFileDesc;
using vtwriter::ExtensionFunctionDesc;
using vtwriter::ExtensionPackageDesc;

class Extensions_ : public NativeLibraryTest {
protected:
    void SetUp() override {
        NativeLibraryTest::SetUp();
        Extension_Reset();
    }
    void TearDown() override {
        Extension_Reset();
        game.Reset();
        NativeLibraryTest::TearDown();
    }
    // Loads the chunk; false with *error set when it is refused.
    bool Load(std::vector<std::optional<ExtensionPackageDesc>> packages,
              std::string* error = nullptr) {
        game.file.extraChunks.push_back(vtwriter::ExtensionChunk(std::move(packages)));
        return game.LoadChunks(game.file.Build(), {"EXTN"}, error);
    }
    static ExtensionPackageDesc TestPackage(const char* name = "vt_test") {
        ExtensionFileDesc file;
        file.fileName = kLibrary;
        file.initName = "vt_init";
        file.finalName = "vt_final";
        file.functions = {
            {"ext_add", 3, 12, 2, "vt_add", {2, 2}},
            {"ext_repeat", 1, 11, 1, "vt_repeat", {1, 2}},
            {"vt_init", 4, 12, 2, "vt_init", {}},
            {"vt_final", 5, 12, 2, "vt_final", {}},
            {"ext_inits", 6, 12, 2, "vt_inits", {}},
            {"ext_finals", 7, 12, 2, "vt_finals", {}},
            {"ext_missing", 8, 12, 2, "vt_not_there", {}},
        };
        ExtensionPackageDesc p;
        p.name1 = name;
        p.files = {file};
        return p;
    }
    static double CallId(int32_t id, std::vector<RValue> args = {}) {
        std::vector<RValue*> argv;
        for (RValue& a : args) argv.push_back(&a);
        RValue result;
        CallBuiltinByIndex(nullptr, nullptr, &result, static_cast<int>(argv.size()),
                           FUNCTION_INDEX_EXTENSION_BASE + id, argv.data());
        return result.val;
    }
    FixtureGame game;
};

TEST_F(Extensions_, BindsInitialisesCallsAndFinalises) {
    std::string error;
    ASSERT_TRUE(Load({TestPackage(), std::nullopt}, &error)) << error;
    ASSERT_EQ(Extensions.packages.size(), 2u);
    EXPECT_EQ(Extensions.packages[1], nullptr);
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(Extensions.highestId, 8);
    EXPECT_EQ(Extensions.bindingKind[0], -1) << "an id no function has";
    EXPECT_EQ(Extensions.bindingKind[3], 0);

    ASSERT_TRUE(Extension_RunInitFunctions());
    EXPECT_EQ(CallId(6), 1) << "the init function ran once";
    EXPECT_EQ(CallId(7), 0);
    // Compiled code finds the function by name and calls it by index.
    int32_t index = -1;
    ASSERT_TRUE(FindBuiltinFunction("ext_add", &index));
    EXPECT_EQ(index, FUNCTION_INDEX_EXTENSION_BASE + 3);
    CompiledFunctionRef ref = {"ext_add", index};
    RValue result;
    CallBuiltin(ref, nullptr, nullptr, result, N(20), N(22));
    EXPECT_EQ(result.val, 42);
    RValue text;
    RValue* argv[] = {&text, &text};
    text = "xy";
    // The result may be one of the arguments: they are read first.
    argv[1] = &result;
    result = RValue::Real(2);
    CallBuiltinByIndex(nullptr, nullptr, &result, 2, FUNCTION_INDEX_EXTENSION_BASE + 1, argv);
    ASSERT_EQ(result.Kind(), VALUE_STRING);
    EXPECT_STREQ(result.pString->Text(), "xyxy");
    // The same through a bound reference, the count being the result itself.
    const CompiledFunctionRef repeat = {"ext_repeat", FUNCTION_INDEX_EXTENSION_BASE + 1};
    result = RValue::Real(3);
    CallBuiltin(repeat, nullptr, nullptr, result, text, result);
    ASSERT_EQ(result.Kind(), VALUE_STRING);
    EXPECT_STREQ(result.pString->Text(), "xyxyxy");
    // Wrong counts and missing symbols call nothing and give 0.
    EXPECT_EQ(CallId(3, {N(1)}), 0);
    EXPECT_EQ(CallId(8), 0);
    EXPECT_EQ(Extensions.externalIndex[8], -1);

    ASSERT_TRUE(Extension_RunFinalFunctions());
    EXPECT_EQ(CallId(7), 1) << "the final function ran once";
    EXPECT_EQ(CallId(6), 1);
}

TEST_F(Extensions_, LookupsAndTheDroppedPackage) {
    ExtensionPackageDesc second = TestPackage("second");
    second.files[0]->initName.reset();
    second.files[0]->finalName.reset();
    second.files[0]->functions = {{"ext_add", 20, 11, 2, "vt_add", {2, 2}},
                                  {"ext_unsized", 21, 11, 2, "vt_calls", {}}};
    ExtensionPackageDesc dropped = TestPackage("ZekoGames");
    dropped.files[0]->functions = {{"ext_zeko", 30, 11, 2, "vt_add", {2, 2}}};
    ASSERT_TRUE(Load({dropped, second}));
    EXPECT_EQ(Extension_FindFunctionId("ext_zeko"), 30) << "found until prepared";
    Extension_Prepare();
    EXPECT_EQ(Extensions.packages[0], nullptr);
    EXPECT_EQ(Extension_FindFunctionId("ext_zeko"), -1);
    EXPECT_EQ(Extension_FindFunctionId("ext_add"), 20);
    EXPECT_EQ(Extension_GetFunctionArgCount(20), 2);
    EXPECT_EQ(Extension_GetFunctionArgCount(21), 0);
    EXPECT_EQ(Extension_GetFunctionArgCount(5), -100);
    EXPECT_STREQ(Extension_GetFunctionName(21), "ext_unsized");
    EXPECT_EQ(Extension_GetFunctionName(5), nullptr);
    EXPECT_TRUE(Extension_RunInitFunctions()) << "no init names: nothing to run";
}

// Packages sharing an id: the argument count is the first one that is a
// count (0 or more), later packages' counts are not looked at.
TEST_F(Extensions_, TheArgumentCountIsTheFirstThatIsACount) {
    std::vector<std::optional<ExtensionPackageDesc>> packages;
    for (const char* name : {"first", "second", "third"}) {
        ExtensionPackageDesc p = TestPackage(name);
        p.files[0]->initName.reset();
        p.files[0]->finalName.reset();
        p.files[0]->functions = {{std::string("ext_") + name, 40, 11, 2, "vt_add", {2, 2}}};
        packages.push_back(p);
    }
    packages[2]->files[0]->functions[0].argumentTypes = {2, 2, 2};
    ASSERT_TRUE(Load(packages));
    ASSERT_EQ(Extensions.packages.size(), 3u);
    // A package's count below 0 (any number) does not answer.
    Extensions.packages[0]->files[0]->functions[0]->argumentCount = -1;
    EXPECT_EQ(Extension_GetFunctionArgCount(40), 2);
    Extensions.packages[0]->files[0]->functions[0]->argumentCount = 1;
    EXPECT_EQ(Extension_GetFunctionArgCount(40), 1);
}

// An init name that names both a game script and one of the package's
// functions runs the script, and the function is not called.
TEST_F(Extensions_, AnInitNameThatIsAlsoAScriptRunsTheScript) {
    static int scriptRuns;
    scriptRuns = 0;
    game.AddScript("vt_init", [](CInstance*, CInstance*, RValue* result, int, RValue**) {
        ++scriptRuns;
        *result = RValue::Real(0);
        return result;
    });
    game.file.extraChunks.push_back(vtwriter::ExtensionChunk({TestPackage()}));
    CompiledGameLink link;
    game.GetLink(&link);
    CompiledGame_ReceiveLink(&link);
    int32_t globals = 0, instances = 0;
    CompiledGame_BindFirstPass(&link, &globals, &instances);
    std::string error;
    ASSERT_TRUE(game.LoadChunks(game.file.Build(), {"SCPT", "EXTN"}, &error)) << error;
    CompiledGame_BindSecondPass(&link);
    ASSERT_TRUE(Script_Prepare());
    ASSERT_TRUE(Extension_Prepare());
    ASSERT_TRUE(Extension_RunInitFunctions());
    EXPECT_EQ(scriptRuns, 1);
    EXPECT_EQ(CallId(6), 0) << "the package's vt_init did not run";
    CompiledGame_ReceiveLink(nullptr);
}

TEST_F(Extensions_, AMissingInitFunctionEndsTheStart) {
    ExtensionPackageDesc p = TestPackage();
    p.files[0]->initName = "vt_nowhere";
    p.files[0]->finalName = "vt_gone";
    ASSERT_TRUE(Load({p}));
    Extension_Prepare();
    EXPECT_FALSE(Extension_RunInitFunctions());
    EXPECT_TRUE(Raised("Could not locate initialization function vt_nowhere"));
    // The game end's pass says the same of a missing finalisation function.
    EXPECT_FALSE(Extension_RunFinalFunctions());
    EXPECT_TRUE(Raised("Could not locate finalization function vt_gone"));
}

TEST_F(Extensions_, ManyArgumentTypesKeepTheFirstSixteen) {
    ExtensionPackageDesc p = TestPackage();
    p.files[0]->functions = {{"wide", 0, 12, 2, "vt_sum16", std::vector<uint32_t>(20, 1)}};
    ASSERT_TRUE(Load({p}));
    const CExtensionFunction* f = Extensions.packages[0]->FindFunctionById(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->argumentCount, 20);
    EXPECT_EQ(f->GetArgType(15), 1);
    EXPECT_EQ(f->GetArgType(16), 2);
    // Twenty arguments are more than a native call takes: bound, never called.
    Extension_Prepare();
    EXPECT_EQ(Extensions.externalIndex[0], -1);
}

// A chunk image of raw words; offsets are from the start of the image, which
// here is the chunk body itself at offset 8 (after a tag and length word).
struct RawImage {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(8, 0);
    size_t Word(uint32_t v) {
        const size_t at = bytes.size();
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return at;
    }
};

bool LoadRaw(RawImage& image, std::string* error) {
    CDataView view(image.bytes.data(), image.bytes.size());
    view.SetChunk("EXTN", 8, image.bytes.size());
    const bool ok = Extension_LoadChunk(view);
    *error = view.Error();
    return ok;
}

TEST_F(Extensions_, BadChunksFailNamingTheChunk) {
    struct Case {
        const char* what;
        std::vector<uint32_t> words;  // the body, from offset 8
    } cases[] = {
        {"package count past the chunk", {5, 12}},
        {"package offset past the file", {1, 4000}},
        {"file count past the file", {1, 16, 0, 0, 0, 0x7fffffff}},
        {"file offset past the file", {1, 16, 0, 0, 0, 1, 9000}},
        {"function offset 0", {1, 16, 0, 0, 0, 1, 36, 0, 0, 0, 0, 1, 0}},
        {"text offset past the file", {1, 16, 5000, 0, 0, 0}},
        {"argument count past the file",
         {1, 16, 0, 0, 0, 1, 36, 0, 0, 0, 0, 1, 60, 0, 0, 0, 0, 0, 0xfffffff0}},
        // Package offsets all naming one record: more records than the file holds.
        {"records repeated past the file size",
         {8, 40, 40, 40, 40, 40, 40, 40, 40, 0, 0, 0, 1, 76, 0, 0, 0, 0, 1, 100, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RawImage image;
        for (uint32_t w : c.words) image.Word(w);
        std::string error;
        EXPECT_FALSE(LoadRaw(image, &error)) << c.what;
        EXPECT_NE(error.find("EXTN"), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(Extensions.packages.empty()) << c.what;
    }
    // The good shapes: no packages; a package without files; a file record
    // of offset 0 (an empty file); a file without functions.
    for (const std::vector<uint32_t>& words :
         {std::vector<uint32_t>{0}, std::vector<uint32_t>{1, 16, 0, 0, 0, 0},
          std::vector<uint32_t>{1, 16, 0, 0, 0, 1, 0},
          std::vector<uint32_t>{1, 16, 0, 0, 0, 1, 36, 0, 0, 0, 7, 0}}) {
        SCOPED_TRACE(words.size());
        RawImage image;
        for (uint32_t w : words) image.Word(w);
        std::string error;
        EXPECT_TRUE(LoadRaw(image, &error)) << error;
        if (words.size() == 7) {
            ASSERT_EQ(Extensions.packages.size(), 1u);
            ASSERT_EQ(Extensions.packages[0]->files.size(), 1u);
            const CExtensionFile* empty = Extensions.packages[0]->files[0].get();
            ASSERT_NE(empty, nullptr);
            EXPECT_TRUE(!empty->fileName && !empty->initName && empty->functions.empty());
        }
    }
    EXPECT_EQ(Extensions.packages.size(), 1u);
    ASSERT_EQ(Extensions.packages[0]->files.size(), 1u);
    EXPECT_EQ(Extensions.packages[0]->files[0]->kind, 7);
    EXPECT_FALSE(Extensions.packages[0]->name1.has_value()) << "offset 0: null, not temp";
}

}  // namespace
