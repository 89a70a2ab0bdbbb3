// The game's folder is the folder CMake built the test library into
// (vt_test_extension.so); the save area is a fresh temporary folder. The
// external-function table starts and ends empty; errors are recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/net/external_library.h"
#include "engine/support/save_area.h"
#include "tests/common/build_paths.h"
#include "tests/common/error_recording.h"
#include "tests/common/temp_dir.h"

class NativeLibraryTest : public RecordErrorsTest {
public:
    static constexpr const char* kLibrary = "vt_test_extension.so";

protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        External_Reset();
        Bundle_SetDirectory(vttest::TestNativeDir());
        SaveArea_SetDirectory(save.Path().c_str());
    }
    void TearDown() override {
        External_Reset();
        SaveArea_SetDirectory(nullptr);
        Bundle_SetDirectory(nullptr);
        RecordErrorsTest::TearDown();
    }
    static std::string LibraryPath() { return std::string(vttest::TestNativeDir()) + "/" + kLibrary; }
    TempDir save;
};
