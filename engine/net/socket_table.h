// The socket table: 64 entries whose indices are the ids scripts give the
// network built-ins, each holding a socket or a server; the per-frame poll of
// every entry; and the networking module's record.
//
// Lifetime rule: Networking events run inside the poll, and a handler may
// destroy the very socket or server whose code is running below it. While a
// poll is running (PollScope) destruction only empties the entry, closes the
// descriptors and marks the object closing; the object itself is deleted when
// the outermost poll returns. Every loop that dispatches an event checks the
// closing flag (and the entry) again after it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/net/packet_format.h"

class zkSocket;
class zkServer;

constexpr int32_t NETWORK_SLOT_COUNT = 64;

struct NetworkSlot {
    bool inUse = false;
    // A connection a server accepted: its server polls it, Network_Process does not.
    bool serverClient = false;
    std::unique_ptr<zkSocket> socket;
    std::unique_ptr<zkServer> server;
};

struct CNetworkState {
    NetworkSlot slots[NETWORK_SLOT_COUNT];
    // The socket layer's one-time start-up has run (nothing to do on Linux).
    bool started = false;
    int32_t connectTimeoutMs = 50000;
    bool nonBlockingConnect = false;
    CNetworkLimits limits;
    // Counts Network_Process calls: the sockets' per-frame budgets refill on a new one.
    int64_t frame = 0;
    // Nesting of running polls; objects destroyed meanwhile wait in the lists.
    int32_t pollDepth = 0;
    std::vector<std::unique_ptr<zkSocket>> closedSockets;
    std::vector<std::unique_ptr<zkServer>> closedServers;
    // The resolver's code of the last failed lookup or connect.
    int32_t lastError = 0;
};
extern CNetworkState Network;

// Marks a poll as running for its lifetime; the outermost one deletes what
// was destroyed meanwhile.
class PollScope {
public:
    PollScope();
    ~PollScope();
    PollScope(const PollScope&) = delete;
    PollScope& operator=(const PollScope&) = delete;
};

// Sets a flag for its lifetime unless it is set already: an event handler
// that polls again (a blocking login) must not re-enter a receive or a
// server poll that is still running below it.
class ReentryGuard {
public:
    explicit ReentryGuard(bool& flag) : m_flag(flag), m_entered(!flag) { m_flag = true; }
    ~ReentryGuard() {
        if (m_entered) m_flag = false;
    }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    bool Entered() const { return m_entered; }

private:
    bool& m_flag;
    bool m_entered;
};

void Network_StartSockets();
// The lowest free entry, marked in use with nothing in it; -1 when all 64 are taken.
int32_t Network_AllocSocketSlot();
// The entry's socket (for an entry holding a server: its listening socket),
// or null for an id outside 0-63, a free entry or nothing there.
zkSocket* Network_SocketOf(int32_t id);
// network_destroy: nothing for an id outside 0-63 or a free entry. A
// server's accepted connections stay in the table as ordinary sockets.
void Network_DestroySocket(int32_t id);
// Frees the entry holding the socket (lowest index first): the socket and
// any server of the entry are closed and deleted. The entry's index, or -1.
int32_t Network_FreeSocketSlot(zkSocket* socket);
// Takes the socket out of every server of the table.
void Network_RemoveFromServers(zkSocket* socket);
// Once per frame after the begin-step events: every entry in index order,
// then the reliable layer's timers.
void Network_Process();
// Every server of the table, in index order (the blocking login's wait).
void Network_PollServers();
// Game end: every entry destroyed.
void Network_Shutdown();
