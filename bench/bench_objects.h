// Object definitions for the benchmarks: a writer-made "OBJT" chunk loaded and
// prepared as the runner does, the event lists built, with every code entry
// bound to the given compiled function (none when null).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/engine_modules.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/compiled_link.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

// The engine as the runner starts it: the memory manager's pools on, every
// module's hooks installed, the logs quiet.
inline void BenchEngine_Start() {
    MemoryManager::Init();
    Engine_InstallHooks();
    Console_SetSilent(true);
}

struct BenchObjects {
    vtwriter::DataFile file;
    std::vector<CompiledScriptEntry> entries;
    CompiledGameLink link{};

    // Loads the file's objects; ends the program when they do not load.
    void Load(CompiledEventFn fn = nullptr) {
        const std::vector<uint8_t> bytes = file.Build();
        for (const vtwriter::CodeDesc& code : file.codes) {
            CompiledScriptEntry entry{};
            entry.name = code.name.c_str();
            entry.event = fn;
            entries.push_back(entry);
        }
        link.compiledFunctionCount = static_cast<int32_t>(entries.size());
        link.compiledFunctions = entries.data();
        CompiledGame_SetCurrentLink(&link);
        const vtwriter::ChunkSpan objt = vtwriter::FindChunk(bytes, "OBJT");
        CDataView view(bytes.data(), bytes.size());
        view.SetChunk("OBJT", objt.data, objt.data + objt.length);
        if (!Object_Load(view, file.header.formatVersion) || !Object_Prepare()) {
            std::fprintf(stderr, "the benchmark's objects did not load: %s\n",
                         view.Error().c_str());
            std::exit(1);
        }
        Object_BuildEventLists(false);
    }

    ~BenchObjects() {
        Object_FreeEventLists();
        Object_FreeAll();
        CompiledGame_SetCurrentLink(nullptr);
    }
};
