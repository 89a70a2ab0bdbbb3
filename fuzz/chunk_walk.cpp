// Fuzz target: any bytes as a data file, through the same pre-scan and chunk
// walk as a start-up. Every input must be accepted or rejected cleanly.
#include <cstddef>
#include <cstdint>

#include "app/engine_modules.h"
#include "engine/data/runner_load.h"
#include "engine/runtime/console.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/error_report.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The engine wired as the runner wires it; load errors are kept instead
    // of ending the process; logs stay quiet.
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadGameFromMemory(data, size);
    Modules_Free(Engine_Modules());
    RuntimeError_ClearRecorded();
    Error_Reset();
    return 0;
}
