// Fuzz target: any bytes as one code object's bytecode. Preparation must
// refuse what it cannot run safely; what it accepts runs under a step limit,
// without an instance, reading only its own operands and the stack it
// pushed, and leaves nothing allocated behind (the leak check after each
// input).
//
// Input: byte 0 the locals count (low 3 bits), byte 1 the entry offset in
// words, byte 2 switches (bit 0: the script object runtime is on, over a
// fresh environment, so that its instruction forms run; bit 1: the
// bad-references switch), byte 3 unused, then the code (cut to whole words).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/engine_modules.h"
#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/console.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/code.h"
#include "engine/script/error_report.h"
#include "engine/script/gc_collector.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "fuzz/bytecode_input.h"

namespace {

const char* const kStrings[] = {"alpha", "", "12.5", "true"};

int32_t StringCount() {
    return 4;
}

const char* StringText(int32_t index) {
    return kStrings[index];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Error_SetDialogsOn(false);
    Console_SetSilent(true);
    InitVariableNames(4, 4, 0);
    VMTables.stringCount = StringCount;
    VMTables.stringText = StringText;
    VMState.stepLimit = 5000;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VMWriteBuffer* buffer = FuzzBytecode_Buffer(data, size);
    if (!buffer) return 0;
    const bool objects = (data[2] & FUZZ_BYTECODE_OBJECT_RUNTIME) != 0;
    VMState.ignoreBadRefs = (data[2] & FUZZ_BYTECODE_IGNORE_BAD_REFS) != 0;
    if (objects) {
        GlobalObject_Create(4);
        JS_ResetRuntime();
        JS_SetRuntimeOn(true);
        JS_InitGlobalEnvironment();
    }
    {
        CCode code(-1, 0);
        code.m_pName = "fuzz_code";
        code.m_pVMBuffer = buffer;
        RValue result;
        VMExecute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr);
        result.ReleaseAndClear();
    }
    if (objects) {
        // The error objects and whatever else the code made go, as at game end.
        GlobalObject_Release();
        JS_ResetRuntime();
        GC_FreeAll();
        JS_SetRuntimeOn(false);
    }
    VMState.ignoreBadRefs = false;
    RuntimeError_ClearRecorded();
    Error_Reset();
    return 0;
}
