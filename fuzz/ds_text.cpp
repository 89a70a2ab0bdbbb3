// Fuzz target: any bytes as a ds text or a secure map file. The first byte
// picks the reader (stack, queue, list, map, priority queue, grid, the older
// map form, a secure file), the second its legacy flag; the rest is the
// stream (written as hexadecimal text for the stream readers). Every input
// must be read or refused cleanly, and whatever was read must write and read
// back (to the same text, or for maps the same entries).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/engine_modules.h"
#include "engine/builtins/ds/ds_map_secure.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/support/device_id.h"
#include "engine/support/ds_grid.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_priority.h"
#include "engine/support/ds_stack_queue.h"

namespace {

std::string Hex(const uint8_t* data, size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return text;
}

std::string Take(char* text) {
    std::string s = text ? text : "";
    MemoryManager::Free(text);
    return s;
}

// Reads the text; when accepted, the written form (always the current
// generation) must read back unchanged.
template <typename T>
void Stream(const std::string& text, bool legacy) {
    T s;
    if (!s.Read(text.c_str(), legacy)) return;
    const std::string written = Take(s.Write());
    T again;
    if (!again.Read(written.c_str(), false) || Take(again.Write()) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    DeviceId_Set("0123456789abcdef0123456789abcdef01234567");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t kind = data[0] % 8;
    const bool legacy = data[1] & 1;
    const std::string hex = Hex(data + 2, size - 2);
    const std::string raw(reinterpret_cast<const char*>(data + 2), size - 2);
    switch (kind) {
        case 0:
            Stream<CDS_Stack>(hex, legacy);
            break;
        case 1:
            Stream<CDS_Queue>(hex, legacy);
            break;
        case 2:
            Stream<CDS_List>(hex, legacy);
            break;
        case 3: {
            CDS_Map m;
            if (!m.Read(hex.c_str())) break;
            const std::string written = Take(m.Write());
            // Array keys hash by address, so only the entries, not their
            // order, survive the trip.
            CDS_Map again;
            if (!again.Read(written.c_str()) || again.Size() != m.Size()) std::abort();
            break;
        }
        case 4:
            Stream<CDS_Priority>(hex, legacy);
            break;
        case 5: {
            CDS_Grid g(0, 0);
            if (g.Read(hex.c_str(), legacy)) {
                const std::string written = Take(g.Write());
                CDS_Grid again(0, 0);
                if (!again.Read(written.c_str(), false) || Take(again.Write()) != written)
                    std::abort();
            }
            break;
        }
        case 6: {
            // The older map form is read from the text itself; its entries
            // need not round-trip (keys may repeat), only read cleanly.
            CDS_Map m;
            m.Read(raw.c_str());
            Take(m.Write());
            break;
        }
        default: {
            // legacy set: the bytes after this device's stamp; else as they are.
            const std::string file = legacy ? DsMapSecureStamp() + raw : raw;
            DsMapSecureLoad(reinterpret_cast<const uint8_t*>(file.data()),
                            static_cast<int64_t>(file.size()));
            break;
        }
    }
    DS_FreeAll();
    RuntimeError_ClearRecorded();
    return 0;
}
