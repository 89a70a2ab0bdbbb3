// The external-function table on the test library: defining, calling with
// every argument form, the limits, freeing, the services handed to
// RegisterCallbacks, and the libraries that may not be loaded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_handles.h"
#include "tests/common/build_paths.h"
#include "tests/common/builtin_call.h"
#include "tests/net/native_library_fixture.h"

namespace {

using ExternalLibrary = NativeLibraryTest;

int32_t Define(const char* library, const char* function, std::vector<bool> text,
               bool resultIsText = false) {
    bool flags[EXTERNAL_MAX_ARGUMENTS + 4] = {};
    for (size_t i = 0; i < text.size(); ++i) flags[i] = text[i];
    return External_Define(library, function, 0, static_cast<int32_t>(text.size()), flags,
                           resultIsText);
}

RValue Call(int32_t index, std::vector<RValue> args) {
    RValue result;
    External_Call(index, static_cast<int32_t>(args.size()), args.data(), &result);
    return result;
}

TEST_F(ExternalLibrary, DefinesCallsAndFrees) {
    const int32_t add = Define(kLibrary, "vt_add", {false, false});
    ASSERT_GE(add, 0);
    const int32_t calls = Define(kLibrary, "vt_calls", {});
    EXPECT_EQ(calls, add + 1);
    // Both entries share the one opened library.
    EXPECT_EQ(ExternalFunctions.entries[add]->handle, ExternalFunctions.entries[calls]->handle);
    EXPECT_EQ(ExternalFunctions.entries[add]->libraryPath,
              std::string(vttest::TestNativeDir()) + "/" + kLibrary);
    const double before = Call(calls, {}).val;
    EXPECT_EQ(Call(add, {N(2), N(3)}).val, 5);
    EXPECT_EQ(Call(add, {S("4"), RValue::Bool(true)}).val, 5);
    // A count other than the defined one calls nothing.
    EXPECT_EQ(Call(add, {N(2)}).val, 0);
    EXPECT_EQ(Call(add, {N(2), N(3), N(4)}).val, 0);
    EXPECT_EQ(Call(calls, {}).val, before + 2);
    EXPECT_EQ(Call(-1, {}).val, 0);
    EXPECT_EQ(Call(99, {}).val, 0);

    External_Free(kLibrary);
    EXPECT_EQ(Call(add, {N(2), N(3)}).Kind(), VALUE_REAL);
    EXPECT_EQ(Call(add, {N(2), N(3)}).val, 0);
    // Defining again opens the library again.
    const int32_t again = Define(kLibrary, "vt_add", {false, false});
    ASSERT_GE(again, 0);
    EXPECT_EQ(Call(again, {N(1), N(1)}).val, 2);
}

TEST_F(ExternalLibrary, TextsTravelAsCopies) {
    const int32_t repeat = Define(kLibrary, "vt_repeat", {true, false}, true);
    RValue result = Call(repeat, {S("ab"), N(3)});
    ASSERT_EQ(result.Kind(), VALUE_STRING);
    EXPECT_STREQ(result.pString->Text(), "ababab");
    // A library writing into its text argument changes no script string.
    const int32_t scribble = Define(kLibrary, "vt_scribble", {true});
    RValue text = S("hello");
    EXPECT_EQ(Call(scribble, {text}).val, 5);
    EXPECT_STREQ(text.pString->Text(), "hello");
    // A null text result is the empty string.
    result = Call(Define(kLibrary, "vt_null_text", {}, true), {});
    ASSERT_EQ(result.Kind(), VALUE_STRING);
    EXPECT_STREQ(result.pString->Text(), "");
    const int32_t mixed = Define(kLibrary, "vt_mixed", {false, true, false, true});
    EXPECT_EQ(Call(mixed, {N(1), S("ab"), N(3), S("abcd")}).val, 1234);
    // A pointer value reaches a text position as its pointer; a number
    // there as no text at all.
    char chars[] = "cd";
    RValue pointer = RValue::Unset();
    pointer.kind = VALUE_PTR;
    pointer.ptr = chars;
    result = Call(repeat, {pointer, N(2)});
    ASSERT_EQ(result.Kind(), VALUE_STRING);
    EXPECT_STREQ(result.pString->Text(), "cdcd");
    result = Call(repeat, {N(7), N(1)});
    ASSERT_EQ(result.Kind(), VALUE_STRING);
    EXPECT_STREQ(result.pString->Text(), "(null)");
}

TEST_F(ExternalLibrary, FiveToSixteenArgumentsAreReals) {
    const int32_t sum8 = Define(kLibrary, "vt_sum8", std::vector<bool>(8, false));
    std::vector<RValue> args;
    for (int i = 0; i < 8; ++i) args.push_back(N(1));
    EXPECT_EQ(Call(sum8, args).val, 36);
    const int32_t sum16 = Define(kLibrary, "vt_sum16", std::vector<bool>(16, false));
    args.clear();
    for (int i = 0; i < 16; ++i) args.push_back(N(i == 15 ? 2 : 1));
    EXPECT_EQ(Call(sum16, args).val, 215);
    EXPECT_EQ(Define(kLibrary, "vt_sum16", std::vector<bool>(17, false)), -1);
    std::vector<bool> oneText(5, false);
    oneText[2] = true;
    EXPECT_EQ(Define(kLibrary, "vt_sum8", oneText), -1);
    EXPECT_TRUE(ExternalFunctions.entries.size() == 2);
}

TEST_F(ExternalLibrary, OnlyTheGamesFolderMayHoldLibraries) {
    // The same library in the save area alone is never loaded.
    std::filesystem::copy_file(LibraryPath(), save.File("planted.so"));
    const std::string log = Logged([] {
        EXPECT_EQ(Define("planted.so", "vt_add", {false, false}), -1);
    });
    EXPECT_NE(log.find("error trying to load planted.so"), std::string::npos) << log;
    // Nor through a link in the game's folder, nor by a path.
    const std::string link = std::string(vttest::TestNativeDir()) + "/vt_link_to_save.so";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(save.File("planted.so"), link);
    EXPECT_EQ(Define("vt_link_to_save.so", "vt_add", {false, false}), -1);
    std::filesystem::remove(link);
    // A folder part, even one that leads back into the game's folder.
    std::filesystem::create_directories(std::string(vttest::TestNativeDir()) + "/sub");
    for (const std::string& name :
         {LibraryPath(), std::string("sub/../") + kLibrary,
          std::string("../test-native/") + kLibrary, std::string("./") + kLibrary,
          std::string(".hidden.so"), std::string(""), std::string("no_such_library.so")})
        EXPECT_EQ(Define(name.c_str(), "vt_add", {false, false}), -1) << name;
    // A game folder that lies in the save area (a game file found there)
    // holds no native code either.
    SaveArea_SetDirectory(vttest::TestNativeDir());
    EXPECT_EQ(Define(kLibrary, "vt_add", {false, false}), -1);
    SaveArea_SetDirectory(save.Path().c_str());
    std::string error;
    EXPECT_EQ(External_LibraryPath("../x.so", &error), "");
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(ExternalFunctions.entries.empty());
    // A missing symbol is refused without a word and takes no index.
    const std::string missing =
        Logged([] { EXPECT_EQ(Define(kLibrary, "vt_no_such_function", {}), -1); });
    EXPECT_EQ(missing, "");
    EXPECT_EQ(Define(kLibrary, "vt_calls", {}), 0);
}

TEST_F(ExternalLibrary, ANameOfAnotherPlatformIsTriedAsASharedObject) {
    // "x.dll" is tried as "x.so", then "libx.so".
    Logged([] { EXPECT_GE(Define("vt_test_extension.dll", "vt_add", {false, false}), 0); });
    EXPECT_EQ(ExternalFunctions.entries.back()->libraryPath, LibraryPath());
    Logged([] { EXPECT_EQ(Define("no_dot_library", "vt_add", {false, false}), -1); });
    // "x.dll" with only "libx.so" there: the last try finds it.
    const std::string copy = std::string(vttest::TestNativeDir()) + "/libvt_copy.so";
    std::filesystem::copy_file(LibraryPath(), copy, std::filesystem::copy_options::overwrite_existing);
    int32_t fromCopy = -1;
    Logged([&] { fromCopy = Define("vt_copy.dll", "vt_add", {false, false}); });
    ASSERT_GE(fromCopy, 0);
    EXPECT_EQ(ExternalFunctions.entries[static_cast<size_t>(fromCopy)]->libraryPath, copy);
    // Freeing one library leaves the functions of another bound.
    const int32_t original = Define(kLibrary, "vt_add", {false, false});
    ASSERT_GE(original, 0);
    External_Free("libvt_copy.so");
    EXPECT_EQ(Call(fromCopy, {N(2), N(3)}).val, 0);
    EXPECT_EQ(Call(original, {N(2), N(3)}).val, 5);
    std::filesystem::remove(copy);
}

int32_t g_deliveredSubtype = -1;
std::string g_deliveredMap;
void RecordDelivery(int32_t subtype) {
    g_deliveredSubtype = subtype;
    g_deliveredMap = DsMapText(AsyncRequests.loadMap);
}

TEST_F(ExternalLibrary, RegisterCallbacksHandsOverTheRunnerServices) {
    const int32_t post = Define(kLibrary, "vt_post", {false});
    EXPECT_EQ(Call(post, {N(70)}).val, -1) << "no services before the hand-over";
    // Any name containing the word is called at once with the services.
    ASSERT_GE(Define(kLibrary, "vt_RegisterCallbacks_ext", {}), 0);
    const double map = Call(post, {N(70)}).val;
    ASSERT_GE(map, 0) << "-2: a handle naming no map was accepted";
    EXPECT_EQ(DsMapText(static_cast<int32_t>(map)), "kind=native n=5 r=2.5 s=t");
    g_deliveredSubtype = -1;
    AsyncRequests_Deliver(RecordDelivery);
    EXPECT_EQ(g_deliveredSubtype, 70);
    EXPECT_EQ(g_deliveredMap, "kind=native n=5 r=2.5 s=t");
    EXPECT_EQ(DsMapText(static_cast<int32_t>(map)), "<none>") << "destroyed after delivery";
}

}  // namespace
