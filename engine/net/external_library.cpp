// The external-function table: finding and opening libraries inside the
// bundle, defining entries, calling and unloading them.
#include "engine/net/external_library.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"
#include "engine/support/save_area.h"

CExternalFunctions ExternalFunctions;

namespace {

constexpr size_t kMaxLibraryName = 255;

bool NameCharacterAllowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '+' || c == '-';
}

// The real path of an existing file or folder, "" when it cannot be resolved.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool IsBelow(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

double External_NumberOf(const RValue& value) {
    switch (value.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return value.val;
        case VALUE_STRING:
        case VALUE_OBJECT:
        case VALUE_INT32:
        case VALUE_INT64:
            return ValueToReal(&value);
        default:
            return 0.0;
    }
}

namespace {

void* TryOpen(const std::string& name, std::string* path) {
    std::string error;
    const std::string resolved = External_LibraryPath(name.c_str(), &error);
    *path = resolved.empty() ? name : resolved;
    if (resolved.empty()) {
        ErrorConsole.Output("error trying to load %s - %s\n", name.c_str(), error.c_str());
        return nullptr;
    }
    for (auto it = ExternalFunctions.entries.rbegin(); it != ExternalFunctions.entries.rend(); ++it)
        if ((*it)->libraryPath == resolved) {
            if ((*it)->handle) return (*it)->handle;
            break;
        }
    dlerror();
    void* handle = dlopen(resolved.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        ErrorConsole.Output("error trying to load %s - %s\n", resolved.c_str(),
                            why ? why : "unknown error");
    }
    return handle;
}

bool HandleInUse(void* handle) {
    for (const auto& e : ExternalFunctions.entries)
        if (e->handle == handle) return true;
    return false;
}

}  // namespace

std::string External_LibraryPath(const char* name, std::string* error) {
    const size_t length = name ? std::strlen(name) : 0;
    if (length == 0 || length > kMaxLibraryName || name[0] == '.') {
        *error = "not a library file name";
        return "";
    }
    for (size_t i = 0; i < length; ++i)
        if (!NameCharacterAllowed(name[i])) {
            *error = "a library name may not hold folders or other characters";
            return "";
        }
    const std::string path = Bundle_GetDirectory() + name;
    if (!File_IsRegular(path)) {
        *error = "no such library in the game's folder";
        return "";
    }
    // Links are followed before the folders are compared, so a link in the
    // bundle cannot lead to a library elsewhere.
    const std::string real = RealPath(path);
    if (!IsBelow(real, RealPath(Bundle_GetDirectory()))) {
        *error = "the library lies outside the game's folder";
        return "";
    }
    const std::string saveArea = RealPath(SaveArea_GetDirectory());
    if (IsBelow(real, saveArea) || real == saveArea) {
        *error = "native code is never loaded from the save area";
        return "";
    }
    return path;
}

void* External_LoadLibrary(const char* name, std::string* path) {
    return TryOpen(name ? name : "", path);
}

int32_t External_Define(const char* library, const char* function, int32_t callType,
                        int32_t argumentCount, const bool* argumentIsText, bool resultIsText) {
    // The limits: at most 16 arguments, texts only among the first four.
    const ExternalInvoker invoke =
        External_FindInvoker(argumentCount, argumentIsText, resultIsText);
    if (!invoke || !library || !function) return -1;
    std::string path;
    void* handle = External_LoadLibrary(library, &path);
    // A name with an extension of another platform ("x.dll") is tried as
    // "x.so", then "libx.so".
    const char* dot = std::strrchr(library, '.');
    if (!handle && dot) {
        const std::string stem(library, dot - library);
        handle = External_LoadLibrary((stem + ".so").c_str(), &path);
        if (!handle) handle = External_LoadLibrary(("lib" + stem + ".so").c_str(), &path);
    }
    if (!handle) return -1;
    const bool reused = HandleInUse(handle);
    dlerror();
    void* address = dlsym(handle, function);
    if (!address) {
        // Refused without a word, as every definition failure but a library
        // that cannot be opened: the callers report -1 in their own words.
        if (!reused) dlclose(handle);
        return -1;
    }
    auto entry = std::make_unique<CExternalFunction>();
    entry->libraryPath = path;
    entry->handle = handle;
    entry->functionName = function;
    entry->address = address;
    entry->callType = callType;
    entry->argumentCount = argumentCount;
    for (int32_t i = 0; i < argumentCount; ++i) {
        entry->argumentIsText[i] = argumentIsText[i];
        entry->anyText = entry->anyText || argumentIsText[i];
    }
    entry->resultIsText = resultIsText;
    entry->invoke = invoke;
    if (!entry->anyText && !resultIsText)
        entry->invokeReals = External_FindRealInvoker(argumentCount);
    ExternalFunctions.entries.push_back(std::move(entry));
    if (std::strstr(function, "RegisterCallbacks")) External_RegisterCallbacks(address);
    return static_cast<int32_t>(ExternalFunctions.entries.size() - 1);
}

namespace {

// The text forms of the arguments, each text a copy the call may write into.
struct TextArguments {
    std::string copies[EXTERNAL_MAX_MIXED_ARGUMENTS];
    const char* pointers[EXTERNAL_MAX_MIXED_ARGUMENTS] = {};

    void Fill(const CExternalFunction& f, const RValue* args) {
        for (int32_t i = 0; i < f.argumentCount; ++i) {
            if (!f.argumentIsText[i]) continue;
            if (args[i].Kind() == VALUE_STRING) {
                copies[i] = args[i].pString ? args[i].pString->Text() : "";
                pointers[i] = copies[i].c_str();
            } else if (args[i].Kind() == VALUE_PTR) {
                pointers[i] = static_cast<const char*>(args[i].ptr);
            }
        }
    }
};

// The call of a function with text arguments, its copies of the texts in a
// frame of their own (kept out of the all-number road).
[[gnu::noinline]] void InvokeWithTexts(const CExternalFunction& f, const RValue* args,
                                       const double* numbers, double* real, const char** text) {
    TextArguments texts;
    texts.Fill(f, args);
    f.invoke(f.address, numbers, texts.pointers, real, text);
}

}  // namespace

void External_Call(int32_t index, int32_t argc, const RValue* args, RValue* result) {
    const CExternalFunction* f =
        index >= 0 && static_cast<size_t>(index) < ExternalFunctions.entries.size()
            ? ExternalFunctions.entries[index].get()
            : nullptr;
    if (!f || argc != f->argumentCount || !f->handle) {
        *result = RValue::Real(0);
        return;
    }
    // The arguments may share storage with the result: it is written last.
    if (f->invokeReals) {
        const double real = f->invokeReals(f->address, args);
        *result = RValue::Real(real);
        return;
    }
    double numbers[EXTERNAL_MAX_ARGUMENTS];
    for (int32_t i = 0; i < argc; ++i) {
        const RValue& a = args[i];
        numbers[i] = f->argumentIsText[i]     ? 0.0
                     : a.Kind() == VALUE_REAL ? a.val
                                              : External_NumberOf(a);
    }
    double real = 0.0;
    const char* text = nullptr;
    if (f->anyText)
        InvokeWithTexts(*f, args, numbers, &real, &text);
    else
        f->invoke(f->address, numbers, nullptr, &real, &text);
    // The arguments may share storage with the result: it is written last.
    if (f->resultIsText)
        SetStringValue(result, text ? text : "");
    else
        *result = RValue::Real(real);
}

void External_Free(const char* library) {
    if (!library) return;
    // A script names the library as it defined it; the entries hold the
    // resolved path, so both forms match.
    std::string error;
    const std::string resolved = External_LibraryPath(library, &error);
    void* closed = nullptr;
    for (auto& e : ExternalFunctions.entries) {
        if (!e->handle || (e->libraryPath != library && e->libraryPath != resolved)) continue;
        if (!closed) closed = e->handle;
        e->handle = nullptr;
    }
    if (closed) dlclose(closed);
}

void External_FreeAll() {
    for (size_t i = 0; i < ExternalFunctions.entries.size(); ++i)
        if (ExternalFunctions.entries[i]->handle)
            External_Free(ExternalFunctions.entries[i]->libraryPath.c_str());
}

void External_Reset() {
    External_FreeAll();
    ExternalFunctions.entries.clear();
}
