// Internal header of the Steam layer: the ds maps and lists of Steam events
// and of the built-ins that fill a script's map or list, and posting an
// event. Every operation takes "DsMutex"; a handle that names no structure
// is left alone.
#pragma once

#include <cstdint>

#include "engine/support/ds_map.h"

// A new map of the pairs in order (CreateDsMapFromPairs).
template <int32_t N>
int32_t SteamMap_Create(const DsMapPair (&pairs)[N]) {
    return CreateDsMapFromPairs(pairs, N);
}
// Adds a 64-bit integer value (kind int64) when the key is absent.
void SteamMap_AddInt64(int32_t map, const char* key, uint64_t value);
void SteamMap_AddReal(int32_t map, const char* key, double value);
void SteamMap_AddText(int32_t map, const char* key, const char* text);
// Adds the list as an entry the map owns (destroyed with the map).
void SteamMap_AddList(int32_t map, const char* key, int32_t list);
// Empties a map or list (nested structures destroyed).
void SteamMap_Clear(int32_t map);
void SteamList_Clear(int32_t list);
// A new empty list; -1 when no handle can be had.
int32_t SteamList_Create();
void SteamList_AddInt64(int32_t list, uint64_t value);
// Appends the map as an element the list owns.
void SteamList_AddMap(int32_t list, int32_t map);
// Posts the map as a Steam event (sub-type 69); the event owns it.
void SteamEvent_Post(int32_t map);
