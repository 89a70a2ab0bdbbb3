/*
 * Keeps the table that owns the sockets and servers, hands out its entries, and polls them once a
 * frame. Removal goes through EmptySlot and Dispose, which close the object and, while a poll is
 * running, park it in the closed lists until the outermost PollScope ends. Servers hold plain
 * pointers to sockets the table owns, so a socket must leave its server's list before its entry is
 * emptied. Network_DestroySocket does that itself; callers of Network_FreeSocketSlot do it first.
 */
#include "engine/net/socket_table.h"

#include "engine/net/network_events.h"
#include "engine/net/packet_socket.h"
#include "engine/net/reliable_datagrams.h"
#include "engine/net/socket_server.h"

CNetworkState Network;

namespace {

// Empties the entry and disposes of what it held: deleted at once outside a
// poll, else closed now and deleted when the poll returns.
void Dispose(std::unique_ptr<zkSocket> socket) {
    if (!socket) return;
    socket->Shut();
    socket->Close();
    socket->state = SOCKET_STATE_CLOSED;
    socket->closing = true;
    // With no poll running, the parameter still owns the socket and deletes it on return.
    if (Network.pollDepth > 0) Network.closedSockets.push_back(std::move(socket));
}

void Dispose(std::unique_ptr<zkServer> server) {
    if (!server) return;
    server->CloseListening();
    if (Network.pollDepth > 0) Network.closedServers.push_back(std::move(server));
}

void EmptySlot(NetworkSlot& slot) {
    slot.inUse = false;
    slot.serverClient = false;
    // Moving leaves the entry's pointer null before Dispose runs, so a lookup by id can no longer
    // reach the object.
    Dispose(std::move(slot.socket));
    Dispose(std::move(slot.server));
}

}  // namespace

PollScope::PollScope() {
    ++Network.pollDepth;
}

PollScope::~PollScope() {
    // Polls nest: Network_Process makes the depth 1 and a server's Process 2. Falling back to 1
    // deletes nothing, as the outer loop may still use those objects.
    if (--Network.pollDepth > 0) return;
    // Deleting a server never touches its clients, so the order is free.
    Network.closedServers.clear();
    Network.closedSockets.clear();
}

void Network_StartSockets() {
    Network.started = true;
}

int32_t Network_AllocSocketSlot() {
    for (int32_t i = 0; i < NETWORK_SLOT_COUNT; ++i) {
        NetworkSlot& slot = Network.slots[i];
        if (slot.inUse) continue;
        // Taken from here on, even while empty, so the caller must fill the entry or free it.
        slot.inUse = true;
        slot.serverClient = false;
        return i;
    }
    return -1;
}

zkSocket* Network_SocketOf(int32_t id) {
    if (id < 0 || id >= NETWORK_SLOT_COUNT || !Network.slots[id].inUse) return nullptr;
    const NetworkSlot& slot = Network.slots[id];
    if (slot.socket) return slot.socket.get();
    return slot.server ? slot.server->Listening() : nullptr;
}

void Network_RemoveFromServers(zkSocket* socket) {
    for (NetworkSlot& slot : Network.slots)
        if (slot.inUse && slot.server) slot.server->RemoveClient(socket);
}

void Network_DestroySocket(int32_t id) {
    if (id < 0 || id >= NETWORK_SLOT_COUNT || !Network.slots[id].inUse) return;
    NetworkSlot& slot = Network.slots[id];
    slot.inUse = false;
    slot.serverClient = false;
    // RemoveClient is true only for this server's own connections, so those of other servers keep
    // their flag. With it cleared, Network_Process polls the socket itself.
    if (slot.server) {
        // Its connections become ordinary sockets of the table.
        for (NetworkSlot& other : Network.slots)
            if (other.serverClient && other.socket && slot.server->RemoveClient(other.socket.get()))
                other.serverClient = false;
    }
    // Done before the socket is disposed of, or a server would go on polling a deleted one.
    if (slot.socket) Network_RemoveFromServers(slot.socket.get());
    EmptySlot(slot);
}

int32_t Network_FreeSocketSlot(zkSocket* socket) {
    for (int32_t i = 0; i < NETWORK_SLOT_COUNT; ++i) {
        NetworkSlot& slot = Network.slots[i];
        // Needs a non-null socket: null would match the first entry that holds no socket.
        if (slot.socket.get() != socket) continue;
        EmptySlot(slot);
        return i;
    }
    return -1;
}

void Network_Process() {
    ++Network.frame;
    PollScope scope;
    for (NetworkSlot& slot : Network.slots) {
        if (!slot.inUse) continue;
        if (zkSocket* socket = slot.socket.get()) {
            socket->PollConnect();
            // The connect event's handler may have emptied or refilled the entry.
            if (slot.socket.get() != socket) continue;
            // Skips sockets that their server reads, that are still connecting or shaking hands,
            // or that have no buffer to receive into.
            if (slot.serverClient || socket->connecting || socket->handshakePending ||
                !socket->HasReceiveBuffer())
                continue;
            if (socket->type == SOCKET_TCP || socket->type == SOCKET_STREAM)
                socket->Receive(nullptr);
            else if (socket->type == SOCKET_UDP || socket->type == SOCKET_DATAGRAM)
                socket->ReceiveDatagrams();
        } else if (slot.server) {
            slot.server->Process();
        }
    }
    Rely_ProcessTimers();
}

void Network_PollServers() {
    PollScope scope;
    // May run inside another poll; a server already being processed returns at its guard.
    for (NetworkSlot& slot : Network.slots)
        if (slot.inUse && slot.server) slot.server->Process();
}

void Network_Shutdown() {
    // Any index order works: a client destroyed before its server leaves the list, and one
    // destroyed after it has become an ordinary socket.
    for (int32_t id = 0; id < NETWORK_SLOT_COUNT; ++id) Network_DestroySocket(id);
    Rely_Reset();
    NetworkEvents_Reset();
    Network.started = false;
    Network.connectTimeoutMs = 50000;
    Network.nonBlockingConnect = false;
    Network.lastError = 0;
    Network.limits = CNetworkLimits();
}
