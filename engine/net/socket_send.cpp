// zkSocket's sends: framed packets and raw bytes on streams, datagrams to an
// address, broadcasts. MSG_NOSIGNAL on every one: a send to a peer that has
// gone returns an error instead of raising SIGPIPE.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/net/packet_format.h"
#include "engine/net/packet_socket.h"
#include "engine/net/socket_table.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"

namespace {

// With MSG_DONTWAIT a send never blocks, even on a blocking descriptor. Any waiting is done in
// SendAll, where the deadline bounds it.
constexpr int kSendFlags = MSG_NOSIGNAL | MSG_DONTWAIT;

// Steady clock, so a change of the system time neither shortens nor stretches a write deadline.
int64_t SteadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void zkSocket::LogBytes(const char* label, const uint8_t* data, int64_t length) const {
    if (!CommandLine_Settings().networkDebug) return;
    ReleaseConsole.Output("%s\n", label);
    Socket_HexDump(ReleaseConsole, data, length);
}

// Returns length once every byte is handed to the kernel, else -1; a partial count is never
// returned. A length of 0 skips the loop and returns 0.
int64_t zkSocket::SendAll(const uint8_t* data, int64_t length) {
    if (descriptor < 0) return -1;
    int64_t sent = 0;
    bool timedOut = false;
    // One deadline covers the whole call, and bytes that do go out don't extend it. With
    // writeTimeout at 0 or below, the first full send buffer counts as a time-out.
    const int64_t deadline = SteadyMillis() + (writeTimeout > 0 ? writeTimeout : 0);
    while (sent < length) {
        const ssize_t n =
            send(descriptor, data + sent, static_cast<size_t>(length - sent), kSendFlags);
        // A stream send may take fewer bytes than offered: if 300 of 1000 go out, the next round
        // offers 700 from offset 300.
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int64_t left = deadline - SteadyMillis();
            if (left <= 0) {
                timedOut = true;
                break;
            }
            pollfd p{descriptor, POLLOUT, 0};
            // left is above 0 here, so poll never gets the negative value that means wait forever.
            // Its result isn't needed: the next send shows whether there is room, an error or a
            // spent deadline.
            poll(&p, 1, static_cast<int>(left));
            continue;
        }
        // Any other error ends the loop. If nothing had gone out yet, the result is -1 and the
        // connection is not shut here.
        break;
    }
    if (sent == length) return length;
    // Part of a message went out and the rest never will: the peer would
    // read the next message's bytes as this one's, so the stream ends here.
    // A peer that took nothing for a whole write time-out ends it too: every
    // later send would freeze the frame for the time-out again.
    if (sent > 0 || timedOut) {
        ReleaseConsole.Output("send error: connection closed after %lld of %lld bytes\n",
                              static_cast<long long>(sent), static_cast<long long>(length));
        Shut();
    }
    return -1;
}

// The header is three little-endian words: magic at 0, header size at 4, payload length at 8.
// Header and payload are joined in m_send and leave through one SendAll. The result counts the
// header too, so success is length + kPacketHeaderSize.
int64_t zkSocket::SendPacket(const uint8_t* data, int64_t length) {
    LogBytes("WRI : ", data, length);
    m_send.resize(static_cast<size_t>(length + kPacketHeaderSize));
    WriteWordLE(m_send.data(), kPacketMagic);
    WriteWordLE(m_send.data() + 4, kPacketHeaderSize);
    WriteWordLE(m_send.data() + 8, static_cast<uint32_t>(length));
    if (length > 0)
        std::memcpy(m_send.data() + kPacketHeaderSize, data, static_cast<size_t>(length));
    return SendAll(m_send.data(), static_cast<int64_t>(m_send.size()));
}

// No header and no log: the server sends its greeting and login answer this way, as their bytes
// are not framed packets.
int64_t zkSocket::Send(const uint8_t* data, int64_t length) {
    return SendAll(data, length);
}

// 0 when sent whole, -1 when the host doesn't resolve (the code goes to Network.lastError), -2
// when sendto fails, -3 on a short count. A full send buffer gives -2 at once, without a retry.
int zkSocket::SendTo(const char* host, int32_t toPort, const uint8_t* data, int64_t length) {
    sockaddr_in address{};
    int error = 0;
    if (!Resolve(host, &address, &error)) {
        Network.lastError = error;
        return -1;
    }
    address.sin_port = htons(static_cast<uint16_t>(toPort));
    const ssize_t n = sendto(descriptor, data, static_cast<size_t>(length), kSendFlags,
                             reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (n < 0) return -2;
    return n == length ? 0 : -3;
}

// Returns the bytes sent with any header included, or SendTo's negative code unchanged. Unframed
// data takes the same path through m_send with a header of 0.
int64_t zkSocket::SendUDPPacket(const char* host, int32_t toPort, const uint8_t* data,
                                int64_t length, bool framed) {
    const int64_t header = framed ? kPacketHeaderSize : 0;
    m_send.resize(static_cast<size_t>(length + header));
    if (framed) {
        WriteWordLE(m_send.data(), kPacketMagic);
        WriteWordLE(m_send.data() + 4, kPacketHeaderSize);
        WriteWordLE(m_send.data() + 8, static_cast<uint32_t>(length));
    }
    if (length > 0) std::memcpy(m_send.data() + header, data, static_cast<size_t>(length));
    const int r = SendTo(host, toPort, m_send.data(), length + header);
    return r < 0 ? r : length + header;
}

int zkSocket::Broadcast(int32_t toPort, const uint8_t* data, int64_t length) {
    // Opened on the first broadcast and kept for later ones, apart from the socket's own
    // descriptor.
    if (broadcastDescriptor < 0) {
        broadcastDescriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (broadcastDescriptor < 0) return -1;
        const int on = 1;
        // Without SO_BROADCAST the kernel refuses a send to the broadcast address, which would
        // come back below as -2.
        if (setsockopt(broadcastDescriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
            ReleaseConsole.Output("Error setting SO_BROADCAST\n");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    address.sin_port = htons(static_cast<uint16_t>(toPort));
    const ssize_t n = sendto(broadcastDescriptor, data, static_cast<size_t>(length), kSendFlags,
                             reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (n < 0) return -2;
    return n == length ? 0 : -3;
}
