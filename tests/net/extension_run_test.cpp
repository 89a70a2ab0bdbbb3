// A game whose data file names an extension of its own folder, played by the
// runner program: the extension's initialisation function runs once at game
// start, its functions answer calls from the game's code, and its
// finalisation function runs once at game end.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/event_info.h"
#include "tests/common/build_paths.h"
#include "tests/common/game_test.h"
#include "tools/writer/extension_chunk.h"

namespace {

constexpr const char* kLibrary = "vt_test_extension.so";

using ExtensionRun = GameTest;

double CallNamed(const char* name, std::vector<RValue> args) {
    int32_t index = -1;
    if (!FindBuiltinFunction(name, &index)) return -1;
    std::vector<RValue*> argv;
    for (RValue& a : args) argv.push_back(&a);
    RValue result;
    CallBuiltinByIndex(nullptr, nullptr, &result, static_cast<int>(argv.size()), index,
                       argv.data());
    return result.val;
}

TEST_F(ExtensionRun, InitOnceCallsThenFinalOnce) {
    // The library is installed beside the data file: a copy in the game's folder.
    std::filesystem::copy_file(std::string(vttest::TestNativeDir()) + "/" + kLibrary,
                               temp.File(kLibrary));
    vtwriter::ExtensionFileDesc file;
    file.fileName = kLibrary;
    file.initName = "vt_init";
    file.finalName = "vt_final";
    file.functions = {{"vt_init", 0, 12, 2, "vt_init", {}},
                      {"vt_final", 1, 12, 2, "vt_final", {}},
                      {"ext_add", 2, 12, 2, "vt_add", {2, 2}},
                      {"ext_inits", 3, 12, 2, "vt_inits", {}}};
    vtwriter::ExtensionPackageDesc package;
    package.name1 = "vt_test";
    package.files = {file};
    game.file.extraChunks.push_back(vtwriter::ExtensionChunk({package}));
    const int object = game.AddObject("obj_caller");
    game.On(object, EVENT_STEP, EVENT_STEP_NORMAL, "", [](CInstance*) {
        EventLog_Add("step " + StepNumber() + ": inits " +
                     std::to_string(static_cast<int>(CallNamed("ext_inits", {}))) + ", sum " +
                     std::to_string(static_cast<int>(
                         CallNamed("ext_add", {RValue::Real(40), RValue::Real(2)}))));
    });
    game.Place(game.file.AddRoom("rm_a"), object, 0, 0);
    const std::string path = temp.File("game.ios");
    std::string error;
    ASSERT_TRUE(game.file.WriteTo(path, &error)) << error;
    // The test holds the library open too, so that its counters outlive the
    // engine's own release of it when the runner program ends.
    void* library = dlopen(temp.File(kLibrary).c_str(), RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_EQ(game.RunMain({"tessrift", "-game", path, "--video=null", "--audio=null",
                            "--clock=virtual", "--no-splash", "--max-steps=2"}),
              0);
    EXPECT_EQ(EventLog(),
              (std::vector<std::string>{"step 0: inits 1, sum 42", "step 1: inits 1, sum 42"}));
    using Counter = double (*)();
    const auto finals = reinterpret_cast<Counter>(dlsym(library, "vt_finals"));
    const auto inits = reinterpret_cast<Counter>(dlsym(library, "vt_inits"));
    ASSERT_NE(finals, nullptr);
    ASSERT_NE(inits, nullptr);
    EXPECT_EQ(finals(), 1);
    EXPECT_EQ(inits(), 1);
    dlclose(library);
}

}  // namespace
