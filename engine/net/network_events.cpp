#include "engine/net/network_events.h"

#include <cstring>
#include <vector>

#include "engine/net/packet_socket.h"
#include "engine/net/socket_table.h"
#include "engine/runtime/instance.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_values.h"

CNetworkEvents NetworkEvents;

namespace {

struct Entry {
    const char* key;
    double real;
    const char* text;  // null: the real
};

int32_t NewMap() {
    DsLock lock;
    return Ds.maps.Store(new CDS_Map(8));
}

// The shared map; made again when its handle no longer names it.
int32_t SharedMap() {
    DsLock lock;
    const int32_t held = NetworkEvents.map;
    if (Ds.maps.Get(held) && Ds.maps.Stamp(held) == NetworkEvents.mapStamp) return held;
    NetworkEvents.map = NewMap();
    NetworkEvents.mapStamp = Ds.maps.Stamp(NetworkEvents.map);
    return NetworkEvents.map;
}

const char* TextOf(const RValue& v) {
    return v.Kind() == VALUE_STRING && v.pString ? v.pString->Text() : nullptr;
}

// The kinds of event, each with its own list of keys.
enum : int32_t { kConnectKeys = 1, kDataKeys = 3, kResultKeys = 4 };

// When the shared map holds the keys of the last event of this kind (and its
// handler changed none), only the values are put in: the same map as
// clearing and adding them would give, without making its nodes and key
// strings again. False at the first node that differs, or whose value holds
// a structure that clearing would destroy; the caller then clears the map.
bool RefillInPlace(CDS_Map* map, int32_t kind, std::initializer_list<Entry> entries) {
    if (NetworkEvents.layoutKind != kind || map->Size() != static_cast<int32_t>(entries.size()))
        return false;
    int32_t i = 0;
    for (const DsMapNode* n = map->First(); n; n = map->Next(n), ++i) {
        const Entry& e = entries.begin()[NetworkEvents.layout[i]];
        const char* key = TextOf(n->key);
        if (!key || std::strcmp(key, e.key) != 0 || (n->value.kind & DS_MARKS)) return false;
        if (!e.text) {
            map->SetValue(n, RValue::Real(e.real));
        } else if (const char* old = TextOf(n->value); !old || std::strcmp(old, e.text) != 0) {
            map->SetValue(n, RValue::Text(e.text));
        }
    }
    return true;
}

// Empties the map and adds the entries, noting where each landed.
void Fill(CDS_Map* map, int32_t kind, std::initializer_list<Entry> entries) {
    map->Clear();
    for (const Entry& e : entries) DsMapAddKeyValue(map, e.key, e.text, e.real);
    int32_t i = 0;
    for (const DsMapNode* n = map->First(); n; n = map->Next(n), ++i)
        for (size_t k = 0; k < entries.size(); ++k)
            if (std::strcmp(TextOf(n->key), entries.begin()[k].key) == 0)
                NetworkEvents.layout[i] = static_cast<int8_t>(k);
    NetworkEvents.layoutKind = kind;
}

// Event (7, 68) on the own instances of every object that defines it, in
// list order, each as self and other.
void PerformOnAll() {
    const int32_t count = Object_EventListCount(EVENT_OTHER, ASYNC_EVENT_NETWORKING);
    const int32_t* listed = Object_EventListItems(EVENT_OTHER, ASYNC_EVENT_NETWORKING);
    // A handler may change which objects have the event: the list is copied
    // (on the stack while it is short).
    int32_t local[16];
    std::vector<int32_t> longer;
    int32_t* objects = local;
    if (count > 16) {
        longer.assign(listed, listed + count);
        objects = longer.data();
    } else if (count > 0) {
        std::memcpy(local, listed, sizeof(int32_t) * static_cast<size_t>(count));
    }
    for (int32_t k = 0; k < count; ++k) {
        const int32_t index = objects[k];
        const CObject* object = Object_Data(index);
        if (!object) continue;
        for (ObjectInstanceNode* node = object->m_Instances.head; node;) {
            ObjectInstanceNode* next = node->next;
            CInstance* instance = node->instance;
            if (!instance->i_marked && !instance->i_deactivated)
                PerformInstanceEvent(instance, instance, EVENT_OTHER, ASYNC_EVENT_NETWORKING);
            node = next;
        }
    }
}

void Post(int32_t kind, std::initializer_list<Entry> entries) {
    const bool nested = NetworkEvents.depth > 0;
    const int32_t map = nested ? NewMap() : SharedMap();
    {
        DsLock lock;
        CDS_Map* m = Ds.maps.Get(map);
        if (!m) return;
        if (nested) {
            for (const Entry& e : entries) DsMapAddKeyValue(m, e.key, e.text, e.real);
        } else if (!RefillInPlace(m, kind, entries)) {
            Fill(m, kind, entries);
        }
    }
    const int32_t outer = AsyncRequests.loadMap;
    AsyncRequests.loadMap = map;
    ++NetworkEvents.depth;
    PerformOnAll();
    --NetworkEvents.depth;
    AsyncRequests.loadMap = outer;
    if (nested) DS_DestroyMap(map);
}

// The address and port the entry's socket holds ("" and 0 for none); the
// text lives as long as the socket (the poll keeps it).
const char* AddressOf(int32_t id, int32_t* port) {
    const zkSocket* socket = Network_SocketOf(id);
    *port = socket ? socket->port : 0;
    return socket ? socket->addressText.c_str() : "";
}

}  // namespace

void Network_PostConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort,
                              const char* address, bool connected) {
    Post(kConnectKeys, {{"type", connected ? 1.0 : 2.0, nullptr},
                        {"id", static_cast<double>(serverId), nullptr},
                        {"socket", static_cast<double>(socketId), nullptr},
                        {"port", static_cast<double>(port), nullptr},
                        {"other_port", static_cast<double>(otherPort), nullptr},
                        {"ip", 0, address ? address : ""}});
}

void Network_PostConnectResultEvent(int32_t id, bool succeeded) {
    int32_t port = 0;
    const char* address = AddressOf(id, &port);
    Post(kResultKeys, {{"type", 4, nullptr},
                       {"socket", static_cast<double>(id), nullptr},
                       {"id", static_cast<double>(id), nullptr},
                       {"succeeded", succeeded ? 1.0 : 0.0, nullptr},
                       {"ip", 0, address},
                       {"port", static_cast<double>(port), nullptr}});
}

void Network_PostDataEvent(int32_t id, int32_t buffer, int64_t size) {
    int32_t port = 0;
    const char* address = AddressOf(id, &port);
    Post(kDataKeys, {{"type", 3, nullptr},
                     {"id", static_cast<double>(id), nullptr},
                     {"buffer", static_cast<double>(buffer), nullptr},
                     {"size", static_cast<double>(size), nullptr},
                     {"ip", 0, address},
                     {"port", static_cast<double>(port), nullptr}});
}

void NetworkEvents_Reset() {
    NetworkEvents = CNetworkEvents();
}
