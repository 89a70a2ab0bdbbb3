// Filling and posting the ds structures of Steam events.
#include "engine/net/steam/steam_events.h"

#include "engine/runtime/string_values.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_values.h"

namespace {

// The lock covers both the lookup and the insertion, so another thread cannot destroy the map
// between them.
void Add(int32_t handle, const char* key, const RValue& value) {
    DsLock lock;
    CDS_Map* map = Ds.maps.Get(handle);
    if (!map || !key) return;
    RValue k;
    MakeStringValue(&k, key);
    map->Add(&k, &value);
}

void Append(int32_t handle, const RValue& value) {
    DsLock lock;
    if (CDS_List* list = Ds.lists.Get(handle)) list->Add(&value);
}

// Sets an ownership bit in the kind of a real that holds the handle. Without it the entry would be
// a plain number, and the nested structure would not be destroyed with its container.
RValue Marked(int32_t handle, uint32_t mark) {
    RValue v = RValue::Real(handle);
    v.kind |= mark;
    return v;
}

}  // namespace

// The cast keeps all 64 bits, though a value of 2^63 or more shows as negative. SteamMap_AddReal
// would round ids above 2^53.
void SteamMap_AddInt64(int32_t map, const char* key, uint64_t value) {
    Add(map, key, RValue::Int64(static_cast<int64_t>(value)));
}

void SteamMap_AddReal(int32_t map, const char* key, double value) {
    Add(map, key, RValue::Real(value));
}

void SteamMap_AddText(int32_t map, const char* key, const char* text) {
    RValue v;
    MakeStringValue(&v, text ? text : "");
    Add(map, key, v);
}

void SteamMap_AddList(int32_t map, const char* key, int32_t list) {
    Add(map, key, Marked(list, DS_MARK_LIST));
}

void SteamMap_Clear(int32_t map) {
    DsLock lock;
    if (CDS_Map* m = Ds.maps.Get(map)) m->Clear();
}

void SteamList_Clear(int32_t list) {
    DsLock lock;
    if (CDS_List* l = Ds.lists.Get(list)) l->Clear();
}

int32_t SteamList_Create() {
    DsLock lock;
    return Ds.lists.Store(new CDS_List());
}

void SteamList_AddInt64(int32_t list, uint64_t value) {
    Append(list, RValue::Int64(static_cast<int64_t>(value)));
}

void SteamList_AddMap(int32_t list, int32_t map) {
    Append(list, Marked(map, DS_MARK_MAP));
}

// The caller must not use or destroy the map after this.
void SteamEvent_Post(int32_t map) {
    PostDsMapAsyncEvent(map, ASYNC_EVENT_STEAM);
}
