// Fuzz target: any bytes as a legacy 3D model file. The text must load
// without reading past its end (whatever its count line says), the model
// must save as text that loads back to the same number of commands.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/engine_modules.h"
#include "engine/graphics/model_3d.h"
#include "engine/runtime/console.h"
#include "engine/runtime/runtime_error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so that any read past the end is the sanitiser's.
    char* text = static_cast<char*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(text, data, size);
    const int32_t m = D3DModel_Create();
    D3DModel_FromText(m, text, size);
    std::free(text);
    const std::string saved = D3DModel_ToText(*D3DModel_Get(m));
    const int32_t again = D3DModel_Create();
    if (!D3DModel_FromText(again, saved.data(), saved.size())) std::abort();
    if (D3DModel_Get(again)->commands.size() != D3DModel_Get(m)->commands.size()) std::abort();
    D3DModel_FreeAll();
    return 0;
}
