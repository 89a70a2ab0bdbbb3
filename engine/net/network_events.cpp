#include "engine/net/network_events.h"

#include <string>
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

// The shared map, emptied; made again when its handle no longer names it.
int32_t ReadyMap() {
    DsLock lock;
    CDS_Map* map = Ds.maps.Get(NetworkEvents.map);
    if (map && map == NetworkEvents.mapObject) {
        map->Clear();
        return NetworkEvents.map;
    }
    NetworkEvents.map = NewMap();
    NetworkEvents.mapObject = Ds.maps.Get(NetworkEvents.map);
    return NetworkEvents.map;
}

// Event (7, 68) on the own instances of every object that defines it, in
// list order, each as self and other.
void PerformOnAll() {
    const int32_t count = Object_EventListCount(EVENT_OTHER, ASYNC_EVENT_NETWORKING);
    const int32_t* listed = Object_EventListItems(EVENT_OTHER, ASYNC_EVENT_NETWORKING);
    // A handler may change which objects have the event.
    const std::vector<int32_t> objects(listed, listed + count);
    for (const int32_t index : objects) {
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

void Post(std::initializer_list<Entry> entries) {
    const bool nested = NetworkEvents.depth > 0;
    const int32_t map = nested ? NewMap() : ReadyMap();
    {
        DsLock lock;
        CDS_Map* m = Ds.maps.Get(map);
        if (!m) return;
        for (const Entry& e : entries) DsMapAddKeyValue(m, e.key, e.text, e.real);
    }
    const int32_t outer = AsyncRequests.loadMap;
    AsyncRequests.loadMap = map;
    ++NetworkEvents.depth;
    PerformOnAll();
    --NetworkEvents.depth;
    AsyncRequests.loadMap = outer;
    if (nested) DS_DestroyMap(map);
}

// The address and port the entry's socket holds ("" and 0 for none).
void AddressOf(int32_t id, std::string* address, int32_t* port) {
    const zkSocket* socket = Network_SocketOf(id);
    *address = socket ? socket->addressText : std::string();
    *port = socket ? socket->port : 0;
}

}  // namespace

void Network_PostConnectEvent(int32_t serverId, int32_t socketId, int32_t port,
                              int32_t otherPort, const char* address, bool connected) {
    Post({{"type", connected ? 1.0 : 2.0, nullptr},
          {"id", static_cast<double>(serverId), nullptr},
          {"socket", static_cast<double>(socketId), nullptr},
          {"port", static_cast<double>(port), nullptr},
          {"other_port", static_cast<double>(otherPort), nullptr},
          {"ip", 0, address ? address : ""}});
}

void Network_PostConnectResultEvent(int32_t id, bool succeeded) {
    std::string address;
    int32_t port = 0;
    AddressOf(id, &address, &port);
    Post({{"type", 4, nullptr},
          {"socket", static_cast<double>(id), nullptr},
          {"id", static_cast<double>(id), nullptr},
          {"succeeded", succeeded ? 1.0 : 0.0, nullptr},
          {"ip", 0, address.c_str()},
          {"port", static_cast<double>(port), nullptr}});
}

void Network_PostDataEvent(int32_t id, int32_t buffer, int64_t size) {
    std::string address;
    int32_t port = 0;
    AddressOf(id, &address, &port);
    Post({{"type", 3, nullptr},
          {"id", static_cast<double>(id), nullptr},
          {"buffer", static_cast<double>(buffer), nullptr},
          {"size", static_cast<double>(size), nullptr},
          {"ip", 0, address.c_str()},
          {"port", static_cast<double>(port), nullptr}});
}

void NetworkEvents_Reset() {
    NetworkEvents = CNetworkEvents();
}
