// The native entry points that build and fill maps without script values.
#include "engine/runtime/string_values.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"

namespace {

// Adds string and real values, given as plain C data, to ds maps. The adders that take a handle
// look the map up and fill it under one DsLock, going through DsMapAddKeyValue, which wraps key
// and value and leaves the outcome to the map's Add.
RValue TextValue(const char* text) {
    RValue v;
    MakeStringValue(&v, text);
    return v;
}

}  // namespace

bool DsMapAddKeyValue(CDS_Map* map, const char* key, const char* text, double real) {
    if (!map) return false;
    const RValue k = TextValue(key);
    const RValue v = text ? TextValue(text) : RValue::Real(real);
    return map->Add(&k, &v);
}

int32_t CreateDsMapFromPairs(const DsMapPair* pairs, int32_t count) {
    // Built unlocked: nobody can reach the map before it has a handle.
    auto* map = new CDS_Map();
    for (int32_t i = 0; i < count; ++i)
        DsMapAddKeyValue(map, pairs[i].key, pairs[i].text, pairs[i].real);
    DsLock lock;
    return Ds.maps.Store(map);
}

CDS_Map* GetDsMapLocked(int32_t handle) {
    DsLock lock;
    return Ds.maps.Get(handle);
}

bool DsMapAddRealByHandle(int32_t handle, const char* key, double real) {
    if (!key) return false;
    DsLock lock;
    CDS_Map* map = Ds.maps.Get(handle);
    if (!map) return false;
    // Add's result is dropped: true here tells only that the map was found.
    DsMapAddKeyValue(map, key, nullptr, real);
    return true;
}

int32_t DsMapAddRealForExtension(int32_t handle, const char* key, double real) {
    DsLock lock;
    // A handle that finds no map gives 0, as DsMapAddKeyValue refuses a null map.
    return DsMapAddKeyValue(Ds.maps.Get(handle), key, nullptr, real) ? 1 : 0;
}

int32_t DsMapAddStringForExtension(int32_t handle, const char* key, const char* text) {
    DsLock lock;
    // Without the empty string, a null text would store the real 0.0 instead.
    return DsMapAddKeyValue(Ds.maps.Get(handle), key, text ? text : "", 0.0) ? 1 : 0;
}
