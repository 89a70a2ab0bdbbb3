// zkServer: a listening TCP socket or a bound UDP socket with the connections
// it accepted. It accepts up to its client limit, gives each connection an
// entry of the socket table, greets it and checks its login (unless raw),
// receives its packets and reports connects, disconnects and data as
// Networking events. Main thread only.
//
// Readiness is tested with poll(), so descriptor numbers have no ceiling. A
// connection still waiting for its login when the connect time-out has
// passed since its accept is closed: a peer that never logs in cannot keep
// an entry of the 64-entry table. The client count moves exactly once on
// every path in and out.
#pragma once

#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class zkSocket;

class zkServer {
public:
    explicit zkServer(bool raw);
    // Closes and deletes the listening socket; accepted connections are not touched.
    ~zkServer();
    zkServer(const zkServer&) = delete;
    zkServer& operator=(const zkServer&) = delete;

    // 0, or a negative value (the server then has no listening socket). Port
    // 0 binds an ephemeral port, which becomes the server's port.
    int Init(int32_t type, int32_t port, int32_t clientLimit);
    // The server's table index, also the listening socket's entry index.
    void SetId(int32_t id);
    // One poll; nothing without a listening socket.
    void Process();
    // A packet of one of its connections (or, for a datagram server, of its
    // bound socket).
    void HandlePacket(zkSocket* socket, const uint8_t* data, int64_t length);
    // True when the socket was one of its connections (then no longer, and
    // the client count drops by one).
    bool RemoveClient(zkSocket* socket);
    // Makes the socket one of its connections (counted).
    void AddClient(zkSocket* socket);
    // network_destroy: the listening descriptor closed at once, the object
    // deleted later (closing set).
    void CloseListening();

    zkSocket* Listening() const { return m_listening.get(); }
    int32_t Id() const { return m_id; }
    int32_t Port() const { return m_port; }
    int32_t ClientCount() const { return m_clientCount; }
    bool closing = false;

private:
    void ProcessStream();
    void ProcessDatagrams();
    void Accept();
    void Refuse(zkSocket& socket);
    void EndConnection(zkSocket* socket);
    // Closes connections whose login is overdue.
    void EnforceLoginDeadline();
    // Every client whose connection a failed send shut, ended as a closed one.
    void EndShutClients();
    // Before a new connection from the address waits for its login: the
    // oldest waiting ones closed while that address, or the server, holds
    // its bound of them.
    void MakeRoomForLogin(const std::string& address);
    // Takes the socket out of the watch list and frees its table entry: a
    // login that failed or never came. No event.
    void DropUnlogged(zkSocket* socket);

    std::unique_ptr<zkSocket> m_listening;
    // The connections watched, in accept order (not owned: the socket table
    // owns them). Null marks a place freed during a poll.
    std::vector<zkSocket*> m_clients;
    std::vector<pollfd> m_pollSet;
    std::vector<zkSocket*> m_ready;
    std::vector<uint8_t> m_datagram;
    int32_t m_id = 0;
    int32_t m_port = 0;
    int32_t m_type = 0;
    int32_t m_clientLimit = 1014;
    int32_t m_clientCount = 0;
    const bool m_raw;
    bool m_processing = false;
};
