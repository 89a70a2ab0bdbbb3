// The four runner services a native library receives from a function whose
// name contains "RegisterCallbacks", in this order: post an asynchronous
// event carrying a ds map, make a ds map from key/value pairs, add a real to a
// map, add a text to a map. They use the platform's standard C calling
// convention; texts are NUL-terminated. Map handles from native code are
// checked: one that names no map adds nothing (0).
#include <cstdarg>
#include <vector>

#include "engine/net/external_library.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_map.h"

namespace {

// Counts above this are refused rather than read: the pairs come from a
// variadic list whose length only the caller knows.
constexpr int kMaxPairs = 100000;

extern "C" int ServicePostDsMapAsyncEvent(int map, int subtype) {
    PostDsMapAsyncEvent(map, subtype);
    return 0;
}

extern "C" int ServiceCreateDsMapFromPairs(int count, ...) {
    if (count < 0 || count > kMaxPairs) return -1;
    std::vector<DsMapPair> pairs(static_cast<size_t>(count));
    va_list list;
    va_start(list, count);
    for (DsMapPair& pair : pairs) {
        pair.key = va_arg(list, const char*);
        pair.real = va_arg(list, double);
        pair.text = va_arg(list, const char*);
    }
    va_end(list);
    return CreateDsMapFromPairs(pairs.data(), count);
}

extern "C" int ServiceDsMapAddReal(int map, const char* key, double value) {
    return DsMapAddRealForExtension(map, key, value);
}

extern "C" int ServiceDsMapAddString(int map, const char* key, const char* value) {
    return DsMapAddStringForExtension(map, key, value);
}

}  // namespace

void External_RegisterCallbacks(void* address) {
    using Services = void (*)(void*, void*, void*, void*);
    reinterpret_cast<Services>(address)(reinterpret_cast<void*>(&ServicePostDsMapAsyncEvent),
                                        reinterpret_cast<void*>(&ServiceCreateDsMapFromPairs),
                                        reinterpret_cast<void*>(&ServiceDsMapAddReal),
                                        reinterpret_cast<void*>(&ServiceDsMapAddString));
}
