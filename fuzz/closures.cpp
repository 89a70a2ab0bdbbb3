// Fuzz target: a program and scripts whose code comes from the input, run
// with the script object runtime on over a fresh global environment and the
// operator built-ins. The program makes function objects of the scripts
// ("@@script_ref@@" of 100000 + k), calls them through values (call.v), and
// each function keeps the locals object of the call that made it: it reads
// and writes the variables and arguments of the calls around it through its
// scope chain, outlives them, calls the others and itself, and throws
// through them to a try ("@@try_hook@@", "@@throw@@"). Each input runs under
// a step limit and the memory limit of fuzz/memory_limit.h; everything it
// made is freed after it (the leak check).
//
// Input: up to 1 + kMaxScripts code objects, one after the other, each a
// 4-byte header and its code words:
//   byte 0  the locals count (low 3 bits)
//   byte 1  the entry offset in words
//   byte 2  the code flags (low 3 bits: 1 an Arguments object in local 0,
//           2 locals that outlive the call, 4 no locals object), and the
//           declared argument count (bits 4-6)
//   byte 3  the number of code words that follow (the last object keeps
//           the whole words the input still has)
// The first object is the program, the next ones scripts 0, 1, ... Built-ins
// are called by index: the operators are the only ones registered, in their
// registration order; push.s N pushes fuzz/objrt_strings.h's string N.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_operators.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/code.h"
#include "engine/script/error_report.h"
#include "engine/script/gc_collector.h"
#include "engine/script/global_object.h"
#include "engine/script/scripts.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "fuzz/closure_input.h"
#include "fuzz/memory_limit.h"
#include "fuzz/objrt_strings.h"

namespace {

int32_t StringCount() {
    return kObjrtFuzzStringCount;
}

const char* StringText(int32_t index) {
    return kObjrtFuzzStrings[index];
}

const char* const kScriptNames[kClosureFuzzMaxScripts] = {
    "fuzz_script_0", "fuzz_script_1", "fuzz_script_2", "fuzz_script_3",
    "fuzz_script_4", "fuzz_script_5", "fuzz_script_6", "fuzz_script_7",
};

// The script table of count scripts ("fuzz_script_k", code index k), read
// from a script chunk as a data file gives it: int32 count, an offset per
// script, then each script's {name offset, code index} and the names.
bool LoadScriptTable(int32_t count) {
    std::vector<uint8_t> image;
    const auto put = [&image](uint32_t v) {
        for (int k = 0; k < 4; ++k) image.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    const auto n = static_cast<uint32_t>(count);
    const uint32_t entries = 4 + 4 * n;
    const uint32_t names = entries + 8 * n;
    put(n);
    for (uint32_t k = 0; k < n; ++k) put(entries + 8 * k);
    uint32_t name = names;
    for (uint32_t k = 0; k < n; ++k) {
        put(name);
        put(k);
        name += static_cast<uint32_t>(std::strlen(kScriptNames[k])) + 1;
    }
    for (uint32_t k = 0; k < n; ++k) {
        const char* text = kScriptNames[k];
        image.insert(image.end(), text, text + std::strlen(text) + 1);
    }
    CDataView view(static_cast<const uint8_t*>(image.data()), image.size());
    view.SetChunk("SCPT", 0, image.size());
    // The table keeps copies of the names: the image may go.
    return Script_Load(view);
}

// The code objects of the input: the program first.
std::vector<std::unique_ptr<CCode>> CodeObjects(const uint8_t* data, size_t size) {
    std::vector<std::unique_ptr<CCode>> codes;
    size_t at = 0;
    while (at + 4 <= size && codes.size() < 1 + kClosureFuzzMaxScripts) {
        const uint8_t* header = data + at;
        at += 4;
        const size_t words = std::min<size_t>(header[3], (size - at) / 4);
        auto* buffer = new VMWriteBuffer();
        for (size_t k = 0; k < words; ++k) {
            uint32_t word;
            std::memcpy(&word, data + at + 4 * k, 4);
            buffer->WriteWord(word);
        }
        at += 4 * words;
        buffer->SetLocals(header[0] & 7, 0);
        buffer->m_entryOffset = 4 * header[1];
        auto code = std::make_unique<CCode>(-1, 0);
        code->m_pName = codes.empty() ? "fuzz_closures_program" : kScriptNames[codes.size() - 1];
        code->m_pVMBuffer = buffer;
        code->m_argFlags = header[2] & 7;
        code->m_argsCount = (header[2] >> 4) & 7;
        codes.push_back(std::move(code));
    }
    return codes;
}

// With VT_FUZZ_REPORT set, each input's end is told on standard error (its
// result and the first error it raised): how a seed is checked to do what
// it is written for.
bool g_report = false;

void Report(bool ran, const RValue& result) {
    const std::vector<std::string>& errors = RuntimeError_RecordedMessages();
    std::fprintf(stderr, "closures: %s, result kind %d value %g; %zu errors%s%s\n", ran ? "ran" : "stopped",
                 static_cast<int>(result.Kind()), result.Kind() == VALUE_REAL ? result.val : 0.0, errors.size(),
                 errors.empty() ? "" : ": ", errors.empty() ? "" : errors[0].c_str());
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
    g_report = std::getenv("VT_FUZZ_REPORT") != nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    std::vector<std::unique_ptr<CCode>> codes = CodeObjects(data, size);
    if (codes.empty()) return 0;
    const auto scripts = static_cast<int32_t>(codes.size() - 1);
    if (!LoadScriptTable(scripts)) return 0;
    for (int32_t k = 0; k < scripts; ++k) Script_Get(k)->m_pCode = codes[static_cast<size_t>(k) + 1].get();
    GlobalObject_Create(4);
    JS_ResetRuntime();
    JS_SetRuntimeOn(true);
    JS_InitGlobalEnvironment();

    RValue result;
    const bool ran = VMExecute(codes[0].get(), nullptr, nullptr, &result, nullptr, 0, nullptr);
    if (g_report) Report(ran, result);
    result.ReleaseAndClear();

    // Everything the program made goes, as at the end of a game; the
    // functions it made point at the scripts' code, which goes after them.
    GlobalObject_Release();
    JS_ResetRuntime();
    GC_FreeAll();
    JS_SetRuntimeOn(false);
    Script_FreeAll();
    codes.clear();
    RuntimeError_ClearRecorded();
    Error_Reset();
    return 0;
}
