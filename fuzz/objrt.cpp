// Fuzz target: any bytes as one code object's bytecode run with the script
// object runtime on, over a fresh global environment and the operator
// built-ins (typeof, new, literals, for-in, try/throw ...). Each input runs
// under a step limit; allocations are capped by the memory limit set below,
// so a program the runtime lets grow without bound shows as a finding.
// Everything the program made is freed after it (the leak check).
//
// Input: byte 0 the locals count (low 3 bits), byte 1 the entry offset in
// words, bytes 2-3 unused, then the code (cut to whole words). Built-ins are
// called by index: the operators are the only ones registered, in their
// registration order; push.s N pushes fuzz/objrt_strings.h's string N.
#include <cstddef>
#include <cstdint>

#include "app/engine_modules.h"
#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_operators.h"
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
#include "fuzz/memory_limit.h"
#include "fuzz/objrt_strings.h"

namespace {

int32_t StringCount() {
    return kObjrtFuzzStringCount;
}

const char* StringText(int32_t index) {
    return kObjrtFuzzStrings[index];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Fuzz_AddMemoryLimit(argc, argv);
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Error_SetDialogsOn(false);
    Console_SetSilent(true);
    InitVariableNames(4, 4, 0);
    JS_RegisterOperators();
    VMTables.stringCount = StringCount;
    VMTables.stringText = StringText;
    VMState.stepLimit = 5000;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VMWriteBuffer* buffer = FuzzBytecode_Buffer(data, size);
    if (!buffer) return 0;
    GlobalObject_Create(4);
    JS_ResetRuntime();
    JS_SetRuntimeOn(true);
    JS_InitGlobalEnvironment();

    {
        CCode code(-1, 0);
        code.m_pName = "fuzz_objrt_code";
        code.m_pVMBuffer = buffer;
        RValue result;
        VMExecute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr);
        result.ReleaseAndClear();
    }

    // Everything the program made goes, as at the end of a game.
    GlobalObject_Release();
    JS_ResetRuntime();
    GC_FreeAll();
    JS_SetRuntimeOn(false);
    RuntimeError_ClearRecorded();
    Error_Reset();
    return 0;
}
