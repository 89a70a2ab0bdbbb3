// Fuzz target: any bytes as the text json_decode is given (through the
// built-in, with its wrapping rules). A decoded map must encode, and text it
// encodes to must decode to a map that encodes to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/engine_modules.h"
#include "engine/builtins/file/file_builtins.h"
#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_json.h"

namespace {

const BuiltinFunctionEntry* g_decode = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    RegisterFileFunctions();
    int32_t index = -1;
    if (!FindBuiltinFunction("json_decode", &index)) std::abort();
    g_decode = GetBuiltinFunctionEntry(index);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Texts end at their first zero byte, as script strings do.
    const std::string text(reinterpret_cast<const char*>(data), size);
    RValue arg = RValue::Text(text.c_str());
    RValue result;
    {
        BuiltinTextScope texts;
        BuiltinFunctions.current = g_decode;
        g_decode->function(result, nullptr, nullptr, 1, &arg);
    }
    std::string encoded;
    const auto map = static_cast<int32_t>(result.val);
    if (map >= 0 && !DsMapToJsonText(map, &encoded)) std::abort();
    if (map >= 0) {
        const int32_t again = JsonTextToDsMap(encoded.c_str());
        std::string twice;
        if (again >= 0 && (!DsMapToJsonText(again, &twice) || twice != encoded)) std::abort();
    }
    DS_FreeAll();
    RuntimeError_ClearRecorded();
    return 0;
}
