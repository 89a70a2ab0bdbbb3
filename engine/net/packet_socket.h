// zkSocket: one IPv4 socket descriptor with the engine's packet framing. It
// creates, binds, connects and closes the descriptor, frames outgoing packets,
// reassembles framed packets from a stream, receives datagrams, runs the
// client side of the login handshake, resolves names and broadcasts.
// Received packets leave through DeliverPacket (a buffer and a Networking
// data event), or, for a connection a server accepted, through the server's
// packet handler. Main thread only.
//
// Every descriptor is close-on-exec and non-blocking; every send passes
// MSG_NOSIGNAL, so a peer that has gone cannot end the process with SIGPIPE.
// Reads never wait, and never ask for more than the receive buffer has free.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class zkServer;
struct tagIConsole;

// Socket types: the first argument of the create built-ins.
enum : int32_t {
    SOCKET_TCP = 0,
    SOCKET_UDP = 1,
    SOCKET_BLUETOOTH = 2,
    SOCKET_STREAM = 3,    // TCP, never bound by network_create_socket_ext
    SOCKET_DATAGRAM = 4,  // a TCP descriptor polled as datagrams
};

// Connection states of a socket a server accepted.
enum : int32_t {
    SOCKET_STATE_NEW = 0,
    SOCKET_STATE_LOGIN = 1,  // greeting sent, login awaited
    SOCKET_STATE_READY = 2,  // logged in, or accepted by a raw server
    SOCKET_STATE_CLOSED = 3,
};

// Read results besides a byte count (> 0) and the end of the stream (0).
constexpr int64_t kReadNothing = -1;  // nothing is waiting now
constexpr int64_t kReadError = -2;

// Where a socket's received bytes come from: its descriptor, unless a test or
// the fuzzer hands it bytes from memory.
class NetByteSource {
public:
    virtual ~NetByteSource() = default;
    // At most max (> 0) bytes into `into`, without waiting: the count read, 0
    // at the end of the stream, kReadNothing or kReadError.
    virtual int64_t Read(uint8_t* into, int64_t max) = 0;
};

// What one stream receive found.
enum class StreamRead {
    Nothing,  // no byte was read (nothing waiting, or this frame's budget spent)
    Some,     // bytes were read
    Ended,    // the peer closed the stream, it failed, or it broke the framing
};

class zkSocket {
public:
    explicit zkSocket(int32_t type);
    // Adopts an accepted descriptor; allocate gives it a 4096-byte receive buffer.
    zkSocket(int descriptor, int32_t type, bool allocate);
    ~zkSocket();
    zkSocket(const zkSocket&) = delete;
    zkSocket& operator=(const zkSocket&) = delete;

    // --- descriptors (packet_socket.cpp) ---
    // A new descriptor (UDP for type 1, TCP otherwise) or -1.
    int CreateDescriptor();
    // 0 or the failing call's result.
    int Bind(uint32_t address, int32_t port);
    int Listen(int backlog);
    // The listening socket of a server: TCP no-delay and lingering off, or a
    // bound UDP descriptor; types other than 0 and 1 give -1.
    int CreateAndConfigure();
    int SetTimeouts(int32_t read, int32_t write);
    int ClearLinger();
    // The peer's address text and port into addressText and otherPort.
    void ReadPeerAddress();
    // The main descriptor shut down and closed (-1 afterwards).
    void Shut();
    // Both descriptors closed; the buffers go with the object.
    void Close();
    // The port the descriptor is bound to (0 when it has none).
    int32_t BoundPort() const;

    // --- connecting (socket_connect.cpp) ---
    // 0, a positive resolver code, -1 (refused, no descriptor), -5 (timed
    // out) or -6 (the wait failed). With the non-blocking setting the connect
    // goes on in PollConnect.
    int Connect(const char* host, int32_t port);
    // Connect, then the login handshake: 0, -1 for a failed login, or
    // Connect's code.
    int ConnectAndLogin(const char* host, int32_t port);
    // Non-blocking connect and handshake progress; posts the connect-result event.
    void PollConnect();
    // The resolved IPv4 address of a host text ("localhost" is 127.0.0.1);
    // false with *error the resolver's code (positive) when it fails.
    static bool Resolve(const char* host, sockaddr_in* out, int* error);

    // --- sending (socket_send.cpp) ---
    // Bytes sent including the 12-byte header, or -1.
    int64_t SendPacket(const uint8_t* data, int64_t length);
    // Bytes sent, or -1.
    int64_t Send(const uint8_t* data, int64_t length);
    // Bytes handed over (length, plus 12 when framed), or a negative code.
    int64_t SendUDPPacket(const char* host, int32_t port, const uint8_t* data, int64_t length,
                          bool framed);
    // 0 sent whole, -1 unresolved host, -2 send error, -3 short send.
    int SendTo(const char* host, int32_t port, const uint8_t* data, int64_t length);
    // 0 sent whole, -1 no broadcast descriptor, -2 send error, -3 short send.
    int Broadcast(int32_t port, const uint8_t* data, int64_t length);

    // --- receiving (socket_receive.cpp) ---
    void SetReceiveBufferSize(int64_t size);
    bool HasReceiveBuffer() const { return m_receive != nullptr; }
    int64_t ReceiveCapacity() const { return m_receiveSize; }
    int64_t ReceivedLength() const { return m_received; }
    // Stream reassembly: complete packets go to the server's handler when a
    // server is given, else to DeliverPacket.
    StreamRead Receive(zkServer* server);
    // Datagrams, each through the reliable layer when it is on, then delivered.
    void ReceiveDatagrams();
    // The payload of a packet (the whole bytes when they carry no header) in a
    // new buffer, reported as a data event of this socket's entry and freed
    // after it. A header announcing more payload than the bytes hold drops
    // the packet.
    void DeliverPacket(const uint8_t* data, int64_t length);
    // Replaces the descriptor as the source of received bytes (not owned;
    // null: the descriptor again).
    void SetByteSource(NetByteSource* source) { m_source = source; }

    // --- the Part's fields ---
    int descriptor = -1;
    int broadcastDescriptor = -1;
    const int32_t type;
    int32_t state = SOCKET_STATE_NEW;
    bool connecting = false;
    bool handshakeAfterConnect = false;
    bool handshakePending = false;
    bool reliable = false;
    int32_t handshakeState = 0;
    int64_t handshakeStart = 0;  // microseconds
    int64_t connectStart = 0;
    int64_t acceptedAt = 0;  // when a server accepted it: its login deadline counts from here
    int32_t entryIndex = -1;
    std::string addressText;
    int32_t port = 0;
    int32_t otherPort = 0;
    int32_t readTimeout = 120;   // milliseconds
    int32_t writeTimeout = 120;  // milliseconds: the longest a send waits for room
    // Destroyed while a poll is running: its descriptors are closed and it is
    // deleted when the poll returns. Every receive loop stops at it.
    bool closing = false;

private:
    // Reads through the byte source or the descriptor.
    int64_t ReadSome(uint8_t* into, int64_t max);
    // Decides what the buffered bytes at the head are once 12 of them are
    // there: a packet (m_expected its whole length) or raw data (-1). False
    // for a packet over the payload limit.
    bool ReadPacketHeader();
    void Dispatch(zkServer* server, const uint8_t* data, int64_t length);
    // The first length buffered bytes are done with.
    void Consume(int64_t length);
    // Moves the buffered bytes to the buffer's start, making room behind them.
    void Compact();
    void ResetReassembly() { m_expected = m_received = m_head = 0; }
    bool GrowReceiveBuffer(int64_t size);
    // This frame's read budget, refilled on the first read of a new frame.
    void RefillBudget();
    // All bytes, waiting at most the write time-out for room; a stream left
    // with half a message is shut. Bytes sent or -1.
    int64_t SendAll(const uint8_t* data, int64_t length);
    // One step of the non-blocking handshake: 0 failed, 1 waiting, 2 done.
    int Handshake();
    // Blocking login reads: exactly n bytes before the deadline (steady
    // microseconds), polling this program's servers meanwhile.
    bool ReadExactly(uint8_t* into, int64_t n, int64_t deadline);
    void LogBytes(const char* label, const uint8_t* data, int64_t length) const;

    std::unique_ptr<uint8_t[]> m_receive;
    int64_t m_receiveSize = 0;
    // The buffered bytes are [m_head, m_received). Total length of the packet
    // at the head: 0 not known yet, -1 raw data.
    int64_t m_expected = 0;
    int64_t m_received = 0;
    int64_t m_head = 0;
    std::vector<uint8_t> m_send;
    NetByteSource* m_source = nullptr;
    // A receive is running (an event handler below it must not start another).
    bool m_receiving = false;
    int64_t m_budgetFrame = -1;
    int64_t m_bytesLeft = 0;
    int32_t m_datagramsLeft = 0;
};

// One line per run of 16 bytes: "%08x :: " and " %02x" per byte, a tab, and
// " %c" per byte (letters and digits as they are, others as '.'). At most
// limit bytes are shown; a longer run ends with a line of how many were left.
void Socket_HexDump(tagIConsole& console, const uint8_t* bytes, int64_t length,
                    int64_t limit = 256);
