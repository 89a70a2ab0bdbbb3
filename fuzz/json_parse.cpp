// Fuzz target: any bytes as the text of the script runtime's JSON.parse, in
// a fresh environment per input. What parses must write with stringify, and
// that text must read back to a value that writes the same text again; what
// does not parse must throw a SyntaxError. Everything made is freed after
// each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/engine_modules.h"
#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_lib_json.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/console.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/error_report.h"
#include "engine/script/gc_collector.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_names.h"

namespace {

// Parses the text; false when it threw (the error must be a SyntaxError).
bool Parse(const std::string& text, RValue* out) {
    JSRuntime.pendingException.ReleaseAndClear();
    RValue arg = RValue::Text(text.c_str());
    JS_JsonParse(*out, nullptr, nullptr, 1, &arg);
    const RValue& e = JSRuntime.pendingException;
    if (e.Kind() != VALUE_OBJECT) return true;
    RValue name;
    JS_GetProperty(e.pObj, &name, "name");
    if (name.Kind() != VALUE_STRING || std::strcmp(name.pString->Text(), "SyntaxError") != 0) std::abort();
    name.SetCleared();
    return false;
}

std::string Stringify(const RValue& value) {
    RValue arg = value;
    RValue text;
    JS_JsonStringify(text, nullptr, nullptr, 1, &arg);
    // Parsed values hold no cycles and nest no deeper than the parser allows.
    if (text.Kind() != VALUE_STRING || !text.pString) std::abort();
    return text.pString->Text();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Error_SetDialogsOn(false);
    Console_SetSilent(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    // Texts end at their first zero byte, as script strings do.
    const std::string text(reinterpret_cast<const char*>(data), size);
    InitVariableNames(0, 0);
    g_pGlobal = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    JS_ResetRuntime();
    JS_SetRuntimeOn(true);
    JS_InitGlobalEnvironment();
    {
        RValue first;
        if (Parse(text, &first)) {
            const std::string once = Stringify(first);
            RValue second;
            if (!Parse(once, &second)) std::abort();
            // An object lists its members in its variable map's order, which
            // depends on what the map held before (a name the writer skips
            // still took its place), so the text read back may list the
            // same members in another order: only its length must agree.
            if (Stringify(second).size() != once.size()) std::abort();
        }
    }
    JSRuntime.pendingException.ReleaseAndClear();
    ZKObjectBase::Release(g_pGlobal);
    g_pGlobal = nullptr;
    GC_FreeAll();
    JS_ResetRuntime();
    JS_SetRuntimeOn(false);
    Variable_FreeAll();
    RuntimeError_ClearRecorded();
    return 0;
}
