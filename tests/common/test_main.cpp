// The main of every test program: the engine's hooks are installed as the
// runner program installs them, the error window records what it shows, then
// the tests run.
#include <gtest/gtest.h>

#include "app/engine_modules.h"
#include "tests/common/error_window_recorder.h"

int main(int argc, char** argv) {
    Engine_InstallHooks();
    ErrorWindowRecorder_Install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
