// zkServer: accepting, greeting, login, refusal, the connections' packets and
// their ends, and datagram servers.
#include "engine/net/socket_server.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "engine/net/network_events.h"
#include "engine/net/packet_format.h"
#include "engine/net/packet_socket.h"
#include "engine/net/socket_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/timing.h"

namespace {

constexpr int kBacklog = 5;
// Above the largest UDP payload IPv4 can carry, 65507 bytes, so a whole datagram fits in one read.
constexpr size_t kDatagramRoom = 65536;

}  // namespace

zkServer::zkServer(bool raw) : m_raw(raw) {
    if (!Network.started) Network_StartSockets();
}

zkServer::~zkServer() = default;

// m_listening is set only as the last step. On each early return the local socket is destroyed and
// the server is left without the new one.
int zkServer::Init(int32_t socketType, int32_t port, int32_t clientLimit) {
    m_clientLimit = clientLimit;
    m_type = socketType;
    if (socketType == SOCKET_BLUETOOTH || socketType > SOCKET_DATAGRAM || socketType < 0) return -1;
    auto listening = std::make_unique<zkSocket>(socketType);
    listening->CreateAndConfigure();
    if (listening->descriptor < 0) {
        ReleaseConsole.Output("Error: Can't open main server socket\n");
        return -1;
    }
    // A port whose last server ended a moment ago still holds that run's
    // connections in TIME_WAIT; a new server may take it at once. Datagram
    // servers keep the plain rule (two of them on one port would share it).
    if (socketType == SOCKET_TCP || socketType == SOCKET_STREAM) {
        // Must come before Bind, since the option is consulted when the port is bound.
        const int on = 1;
        if (setsockopt(listening->descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
            ReleaseConsole.Output("Error setting SO_REUSEADDR\n");
    }
    if (const int r = listening->Bind(INADDR_ANY, port); r != 0) {
        ReleaseConsole.Output("cannot bind port \n");
        return r;
    }
    // Datagram sockets have no connections to listen for; they need only the receive buffer.
    if (socketType == SOCKET_UDP || socketType == SOCKET_DATAGRAM) {
        m_datagram.resize(kDatagramRoom);
    } else if (const int r = listening->Listen(kBacklog); r != 0) {
        ReleaseConsole.Output("cannot listen on selected port\n");
        return r;
    }
    // For port 0 the kernel picks the number during Bind, so it is read back from the socket.
    m_port = port != 0 ? port : listening->BoundPort();
    listening->port = m_port;
    m_listening = std::move(listening);
    return 0;
}

// Comes after a successful Init: before it there is no listening socket to take the index. m_id is
// also the server id in posted connect events.
void zkServer::SetId(int32_t id) {
    m_id = id;
    if (m_listening) m_listening->entryIndex = id;
}

void zkServer::CloseListening() {
    // Set before the descriptor closes, so the loops in Process stop at their next check. The
    // listening object itself stays, as code further down the stack may still use it.
    closing = true;
    if (m_listening) m_listening->Close();
}

void zkServer::AddClient(zkSocket* socket) {
    m_clients.push_back(socket);
    // Counted apart from the list's size, because the list may hold nulls until Process compacts
    // it.
    ++m_clientCount;
}

bool zkServer::RemoveClient(zkSocket* socket) {
    const auto found = std::find(m_clients.begin(), m_clients.end(), socket);
    // The null test matters: in a list of a, null, c a search for null would find the freed place
    // and lower the count from 2 to 1.
    if (found == m_clients.end() || !socket) return false;
    // Emptied rather than erased: a poll may be walking the list.
    *found = nullptr;
    --m_clientCount;
    return true;
}

void zkServer::Process() {
    if (!m_listening || closing || m_listening->descriptor < 0) return;
    // A handler run from this poll may poll the servers again. The inner call returns here, so
    // m_pollSet, m_ready and m_clients are not rebuilt under the outer loop.
    ReentryGuard guard(m_processing);
    if (!guard.Entered()) return;
    // Keeps sockets dropped below alive until the outermost poll ends, so the raw pointers in
    // m_ready stay valid.
    PollScope scope;
    if (m_type == SOCKET_TCP || m_type == SOCKET_STREAM)
        ProcessStream();
    else
        ProcessDatagrams();
    // Only here are the freed places removed: the guard ensures that no walk of this server's is
    // still running. The order of acceptance is kept.
    std::erase(m_clients, nullptr);
}

void zkServer::ProcessStream() {
    EndShutClients();
    if (closing) return;
    // The two lists run in parallel, shifted by one: m_pollSet[0] is the listening socket and
    // m_pollSet[i] belongs to m_ready[i - 1]. Clients with no descriptor enter neither list, which
    // keeps them aligned.
    m_pollSet.clear();
    m_pollSet.push_back({m_listening->descriptor, POLLIN, 0});
    m_ready.clear();
    for (zkSocket* c : m_clients) {
        if (!c || c->descriptor < 0) continue;
        m_pollSet.push_back({c->descriptor, POLLIN, 0});
        m_ready.push_back(c);
    }
    // A time-out of 0 only asks for readiness and never holds up the frame.
    if (poll(m_pollSet.data(), m_pollSet.size(), 0) > 0) {
        // Connections accepted now are not in m_pollSet, so their first read comes with the next
        // poll. Accepting may also drop waiting logins that are in m_ready; the checks below skip
        // those.
        if (m_pollSet[0].revents & POLLIN) Accept();
        for (size_t i = 1; i < m_pollSet.size() && !closing; ++i) {
            zkSocket* client = m_ready[i - 1];
            // An earlier event may have taken it out of this server.
            if (!(m_pollSet[i].revents & (POLLIN | POLLHUP | POLLERR)) || client->closing ||
                std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end())
                continue;
            // Receive may run handlers that destroy this client or server, so membership is tested
            // again. Without that, a connection already taken out would be ended twice.
            if (client->Receive(this) == StreamRead::Ended && !client->closing &&
                std::find(m_clients.begin(), m_clients.end(), client) != m_clients.end())
                EndConnection(client);
        }
    }
    if (!closing) EnforceLoginDeadline();
}

void zkServer::Accept() {
    // The bound keeps a burst of connections from taking the whole frame; the rest wait in the
    // backlog.
    for (int32_t n = 0; n < Network.limits.acceptsPerPoll && !closing; ++n) {
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        // Checked before anything is counted or taken for it.
        const int fd = accept4(m_listening->descriptor, reinterpret_cast<sockaddr*>(&peer), &size,
                               SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        auto socket = std::make_unique<zkSocket>(fd, m_type, true);
        if (!m_raw) {
            socket->ReadPeerAddress();
            // Must precede the limit test, since each login dropped lowers m_clientCount. With a
            // limit of 8 and 8 clients, one dropped login leaves 7 and the newcomer gets in.
            MakeRoomForLogin(socket->addressText);
        }
        if (m_clientCount >= m_clientLimit) {
            Refuse(*socket);
            continue;
        }
        const int32_t slot = Network_AllocSocketSlot();
        if (slot < 0) {
            Refuse(*socket);
            continue;
        }
        // Taken before the move below, which leaves the local pointer null.
        zkSocket* client = socket.get();
        Network.slots[slot].serverClient = true;
        Network.slots[slot].socket = std::move(socket);
        AddClient(client);
        // For a raw server this is the first read of the address, which the log line and the
        // connect event need.
        client->ReadPeerAddress();
        ReleaseConsole.Output("Client(%d) Connected: %s\n", slot, client->addressText.c_str());
        client->port = m_port;
        client->entryIndex = slot;
        client->acceptedAt = Timing_Time();
        if (!m_raw) {
            client->state = SOCKET_STATE_LOGIN;
            // The client is already in the table and the count, so a failed greeting must undo
            // both. No connect event has been posted, so none is owed for the end.
            if (client->Send(reinterpret_cast<const uint8_t*>(kGreeting), kGreetingSize) !=
                kGreetingSize) {
                ReleaseConsole.Output("send error\n");
                DropUnlogged(client);
            }
            continue;
        }
        // A raw server has no login, so the connect event comes at once. Its handler may close the
        // server, which the loop condition checks before the next accept.
        client->state = SOCKET_STATE_READY;
        Network_PostConnectEvent(m_id, slot, client->port, client->otherPort,
                                 client->addressText.c_str(), true);
    }
}

// The socket was never counted or given an entry, so there is nothing to undo but the connection.
void zkServer::Refuse(zkSocket& socket) {
    socket.ReadPeerAddress();
    ReleaseConsole.Output("Client Refused: %s\n", socket.addressText.c_str());
    // One try without waiting: a refused peer gets no more of the frame.
    if (send(socket.descriptor, kRefusal, kRefusalSize, MSG_NOSIGNAL | MSG_DONTWAIT) !=
        kRefusalSize)
        ReleaseConsole.Output("send error\n");
    socket.Shut();
}

void zkServer::DropUnlogged(zkSocket* socket) {
    // Leaves the list before the entry is freed, so the server never keeps a pointer to a disposed
    // socket.
    RemoveClient(socket);
    Network_FreeSocketSlot(socket);
}

void zkServer::EndConnection(zkSocket* socket) {
    ReleaseConsole.Output("Client(%d) Disconnected: %s\n", socket->entryIndex,
                          socket->addressText.c_str());
    // Copied because freeing the entry disposes of the socket, and deletes it at once when no poll
    // is running.
    const int32_t port = socket->port, otherPort = socket->otherPort;
    const std::string address = socket->addressText;
    // Read before the state changes to closed. Only a ready client had a connect event, so only
    // such a client gets a disconnect event.
    const bool reported = socket->state == SOCKET_STATE_READY;
    RemoveClient(socket);
    socket->Shut();
    socket->state = SOCKET_STATE_CLOSED;
    const int32_t index = Network_FreeSocketSlot(socket);
    // Posted last, with list, count and entry already settled, so a handler sees the connection
    // gone and may reuse the index.
    if (reported) Network_PostConnectEvent(m_id, index, port, otherPort, address.c_str(), false);
}

void zkServer::EndShutClients() {
    // A send that failed (outside the client's own event, or in it) shut the
    // connection: it ends here as any other, its entry freed and, once logged
    // in, its disconnect event posted. Index walk: an event may empty entries.
    for (size_t i = 0; i < m_clients.size() && !closing; ++i) {
        zkSocket* const c = m_clients[i];
        if (c && c->descriptor < 0 && !c->closing) EndConnection(c);
    }
}

void zkServer::MakeRoomForLogin(const std::string& address) {
    // Counts the waiting logins and finds the oldest, from one address or, with null, from all of
    // them.
    const auto waiting = [&](const std::string* from) {
        int32_t n = 0;
        zkSocket* oldest = nullptr;
        for (zkSocket* c : m_clients) {
            if (!c || c->state != SOCKET_STATE_LOGIN || c->closing) continue;
            if (from && c->addressText != *from) continue;
            if (!oldest) oldest = c;  // the list keeps the order of acceptance
            ++n;
        }
        return std::make_pair(n, oldest);
    };
    const auto dropOldest = [&](const std::string* from, int32_t bound) {
        for (;;) {
            const auto [n, oldest] = waiting(from);
            // Stops below the bound, leaving a place for the newcomer: with a bound of 3 and 3
            // waiting, one is closed and 2 remain. A bound of 0 or less closes all that match, and
            // the null oldest then ends the loop.
            if (!oldest || n < std::max(bound, 0)) return;
            ReleaseConsole.Output("Client(%d) still not logged in: %s closed for a newer one\n",
                                  oldest->entryIndex, oldest->addressText.c_str());
            DropUnlogged(oldest);
        }
    };
    // The address's own bound goes first, so a peer with many waiting logins loses its own before
    // the total bound touches others.
    dropOldest(&address, Network.limits.loginsPerAddress);
    dropOldest(nullptr, Network.limits.loginsWaiting);
}

void zkServer::EnforceLoginDeadline() {
    // Milliseconds to the microseconds of Timing_Time: 50000 becomes 50000000. The multiplication
    // is done in 64 bits, as 32 would overflow above 2147483 ms.
    const int64_t limit = static_cast<int64_t>(Network.connectTimeoutMs) * 1000;
    const int64_t now = Timing_Time();
    // A range loop is fine here: DropUnlogged only nulls the current place and posts no event, so
    // nothing can grow the list meanwhile.
    for (zkSocket* c : m_clients) {
        if (!c || c->state != SOCKET_STATE_LOGIN || now - c->acceptedAt <= limit) continue;
        ReleaseConsole.Output("Client(%d) never logged in: %s closed\n", c->entryIndex,
                              c->addressText.c_str());
        DropUnlogged(c);
    }
}

void zkServer::ProcessDatagrams() {
    pollfd p{m_listening->descriptor, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    for (int32_t n = 0; n < Network.limits.frameDatagrams && !closing; ++n) {
        sockaddr_in from{};
        socklen_t size = sizeof from;
        // MSG_TRUNC makes recvfrom return the datagram's full length even when it was cut, which
        // the size test below relies on.
        const ssize_t got =
            recvfrom(m_listening->descriptor, m_datagram.data(), m_datagram.size(),
                     MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &size);
        if (got < 0) {
            // An interrupted read still uses up one round of the frame's budget.
            if (errno == EINTR) continue;
            return;
        }
        // Empty and cut datagrams are dropped.
        if (got == 0 || static_cast<size_t>(got) > m_datagram.size()) continue;
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        m_listening->addressText = text;
        // The listening socket carries the sender's address and port while its packet is handled,
        // and the next datagram overwrites them. The bound port remains in m_port.
        m_listening->port = m_listening->otherPort = ntohs(from.sin_port);
        HandlePacket(m_listening.get(), m_datagram.data(), got);
    }
}

void zkServer::HandlePacket(zkSocket* socket, const uint8_t* data, int64_t length) {
    if (socket->state == SOCKET_STATE_LOGIN) {
        // A login is exactly 16 bytes; anything shorter is never read as words.
        if (!IsHandshake(data, length, kLoginWordA, kLoginWordB, kLoginSize)) {
            ReleaseConsole.Output("ERROR: login failed\n");
            DropUnlogged(socket);
            return;
        }
        uint8_t answer[kAnswerSize];
        WriteHandshake(answer, kAnswerWordA, kAnswerWordB, kAnswerSize);
        // The answer goes out before the connect event, so data a handler sends to the new client
        // can't arrive ahead of it.
        socket->Send(answer, kAnswerSize);
        socket->state = SOCKET_STATE_READY;
        Network_PostConnectEvent(m_id, socket->entryIndex, socket->port, socket->otherPort,
                                 socket->addressText.c_str(), true);
        return;
    }
    const bool datagrams = m_type == SOCKET_UDP || m_type == SOCKET_DATAGRAM;
    // A datagram server has no login for each peer, so its packets pass whatever the state. On a
    // stream, only a ready client's packets are delivered.
    if (socket->state != SOCKET_STATE_READY && !datagrams) return;
    socket->DeliverPacket(data, length);
}
