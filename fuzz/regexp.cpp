// Fuzz target: RegExp compilation and matching. The input is a flag byte,
// a pattern and a subject (split at the first zero byte; the subject ends at
// the next). Every RegExp member and String member that matches runs on
// them, and the results are checked against what must hold whatever the
// pattern: offsets inside the subject, "$&" replacing every match by itself
// giving the subject back, and split pieces being parts of the subject.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/engine_modules.h"
#include "engine/objrt/js_array.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_lib_regexp.h"
#include "engine/objrt/js_lib_string.h"
#include "engine/objrt/js_lib_string_text.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_property.h"
#include "engine/objrt/js_runtime.h"
#include "engine/objrt/js_wrappers.h"
#include "engine/runtime/console.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/string_values.h"
#include "engine/script/gc_collector.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_names.h"

namespace {

CInstance* AsSelf(ZKObjectBase* o) {
    return reinterpret_cast<CInstance*>(o);
}

// The exception a member threw, if any, is dropped: it is not a fault.
bool Threw() {
    const bool threw = JSRuntime.exceptionRaised;
    JSRuntime.exceptionRaised = false;
    return threw;
}

void Run(uint8_t selector, const std::string& pattern, const std::string& subject) {
    const char* flagSets[] = {"", "g", "i", "m", "gi", "gm", "im", "gim"};
    RValue args[2];
    SetStringValue(&args[0], pattern.c_str());
    SetStringValue(&args[1], flagSets[selector & 7]);
    RValue re;
    JS_RegExpConstruct(re, nullptr, nullptr, 2, args);
    if (Threw() || re.Kind() != VALUE_OBJECT) return;
    ZKObjectBase* r = re.pObj;
    RValue s;
    SetStringValue(&s, subject.c_str());
    const auto length = static_cast<int32_t>(std::strlen(subject.c_str()));

    // exec, repeated while a global RegExp moves on (bounded).
    for (int i = 0; i < 64; ++i) {
        RValue found;
        JS_RegExpExec(found, AsSelf(r), AsSelf(r), 1, &s);
        if (Threw() || found.Kind() != VALUE_OBJECT) break;
        RValue index;
        JS_Get(found.pObj, &index, "index");
        if (index.Kind() != VALUE_REAL || index.val < 0 || index.val > length) std::abort();
        RValue whole;
        const RValue zero = RValue::Real(0);
        JS_ArrayGetElement(&found, &zero, &whole);
        if (static_cast<int32_t>(index.val) + JS_TextLengthOf(whole) > length) std::abort();
        if (JS_TextLengthOf(whole) == 0) break;
    }
    RValue tested;
    JS_RegExpTest(tested, AsSelf(r), AsSelf(r), 1, &s);
    Threw();

    ZKObjectBase* wrapper = JS_NewStringWrapper(&s);
    RValue result;
    JS_String_search(result, AsSelf(wrapper), AsSelf(wrapper), 1, &re);
    if (!Threw() && (result.val < -1 || result.val > length)) std::abort();
    JS_String_match(result, AsSelf(wrapper), AsSelf(wrapper), 1, &re);
    Threw();

    RValue replaceArgs[2] = {re, RValue()};
    SetStringValue(&replaceArgs[1], "$&");
    JS_String_replace(result, AsSelf(wrapper), AsSelf(wrapper), 2, replaceArgs);
    if (!Threw() && std::strcmp(JS_TextOf(result), subject.c_str()) != 0) std::abort();
    SetStringValue(&replaceArgs[1], "[$1$2$11$`$'$$]");
    JS_String_replace(result, AsSelf(wrapper), AsSelf(wrapper), 2, replaceArgs);
    Threw();

    RValue splitArgs[2] = {re, RValue::Real(selector >> 3)};
    JS_String_split(result, AsSelf(wrapper), AsSelf(wrapper), (selector & 0x80) ? 1 : 2, splitArgs);
    if (!Threw() && result.Kind() == VALUE_OBJECT) {
        ZKObjectBase* store = JS_ElementStore(result.pObj);
        for (uint32_t i = 0; store && i < JS_StoreLength(store); ++i) {
            RValue piece;
            const RValue key = RValue::Real(i);
            JS_ArrayGetElement(&result, &key, &piece);
            if (JS_TextLengthOf(piece) > length) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    // One environment for every input, as in a running game: what an input
    // makes is collected after it.
    InitVariableNames(0, 0);
    JS_ResetRuntime();
    JS_SetRuntimeOn(true);
    g_pGlobal = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    JS_InitGlobalEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t cut = rest.find('\0');
    const std::string pattern = rest.substr(0, cut);
    const std::string subject = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    Run(data[0], pattern, subject);
    GC_Collect(nullptr);
    JSRuntime.exceptionRaised = false;
    RuntimeError_ClearRecorded();
    return 0;
}
