// Fuzz target: any bytes as INI text. The document must parse, answer
// lookups, take writes and deletes, and produce the same text twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/engine_modules.h"
#include "engine/runtime/console.h"
#include "engine/runtime/runtime_error.h"
#include "engine/support/ini_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.ParseText(text.data(), text.size());
    // Names taken from the input itself, so that lookups hit now and then.
    const std::string a = text.substr(0, size / 3), b = text.substr(size / 3, size / 3);
    ini.ReadString(a.c_str(), b.c_str());
    ini.ReadInt(b.c_str(), a.c_str(), 0);
    ini.KeyExists(a.c_str(), a.c_str());
    ini.WriteString(a.c_str(), b.c_str(), text.c_str());
    ini.DeleteKey(b.c_str(), a.c_str());
    if (size & 1) ini.DeleteSection(a.c_str());
    const std::string first = ini.GetText();
    if (ini.GetText() != first) std::abort();
    IniFile again;
    again.ParseText(first.data(), first.size());
    again.GetText();
    return 0;
}
