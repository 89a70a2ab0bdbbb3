#include "engine/shell/os_stub.h"

#include "engine/data/runner_load.h"

void GameDirectory_Invalidate() {
    // working_directory is derived from the game directory.
    ResetWorkingDirectory();
}
