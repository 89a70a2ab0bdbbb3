// Networking events: other-event 68, performed at once, inside the poll, on
// every instance of every object that defines it, with a ds map as
// async_load while it runs.
//
//   "type" 1  a server accepted a client        id, socket, port, other_port, ip
//   "type" 2  a reported client disconnected    the same keys
//   "type" 3  data arrived                      id, buffer, size, ip, port
//   "type" 4  a non-blocking connect finished   socket, id, succeeded, ip, port
//
// One map is reused for every event: emptied before each, or, when it holds
// exactly the keys of the new event, given its values. An event raised
// from inside another one's handler (a blocking login polls the servers)
// gets a map of its own, destroyed after it, so the outer handler's map and
// async_load stay as they were.
#pragma once

#include <cstdint>

struct CNetworkEvents {
    int32_t map = -1;
    // The handle's stamp when the map was made: once that map is destroyed
    // (by a script, or with every ds structure at game end or restart) the
    // handle is the events' no longer, whatever map takes it next.
    uint32_t mapStamp = 0;
    int32_t depth = 0;
    // The kind of event that last filled the shared map (0: none), and for
    // each of its nodes, in iteration order, the index of its key in that
    // kind's list: the next event of the kind finds its nodes without a search.
    int32_t layoutKind = 0;
    int8_t layout[8] = {};
};
extern CNetworkEvents NetworkEvents;

// Type 1 when connected, else type 2.
void Network_PostConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort,
                              const char* address, bool connected);
// Type 4 for the socket of the entry.
void Network_PostConnectResultEvent(int32_t id, bool succeeded);
// Type 3 for the socket of the entry.
void Network_PostDataEvent(int32_t id, int32_t buffer, int64_t size);
// Forgets the map (shutdown: the ds tables are emptied too).
void NetworkEvents_Reset();
