// zkSocket's receive paths: stream reassembly, datagrams and delivery.
//
// Reassembly keeps one packet in the receive buffer: the expected length is
// the whole packet (header included) once a header has been read, -1 for raw
// data. Invariants before every read: 0 < wanted <= free space, and the
// received length never passes the expected one. A header is believed only
// when magic and header size both match and its payload is within the limit;
// a larger one ends the connection before anything is allocated for it.
#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/net/network_events.h"
#include "engine/net/packet_format.h"
#include "engine/net/packet_socket.h"
#include "engine/net/reliable_datagrams.h"
#include "engine/net/socket_server.h"
#include "engine/net/socket_table.h"
#include "engine/runtime/console.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"

namespace {

// IPv4 carries at most 65,507 payload bytes in a datagram, so a datagram
// never needs more room than this.
constexpr int64_t kDatagramRoom = 65536;

// Sets a flag for its lifetime; refuses to nest: an event handler that polls
// again (a blocking login) must not re-enter a receive whose buffer is in use.
class ReceiveGuard {
public:
    explicit ReceiveGuard(bool& flag) : m_flag(flag), m_entered(!flag) { m_flag = true; }
    ~ReceiveGuard() {
        if (m_entered) m_flag = false;
    }
    ReceiveGuard(const ReceiveGuard&) = delete;
    ReceiveGuard& operator=(const ReceiveGuard&) = delete;
    bool Entered() const { return m_entered; }

private:
    bool& m_flag;
    bool m_entered;
};

}  // namespace

void zkSocket::SetReceiveBufferSize(int64_t size) {
    // Never below a packet header: the header is read into its start.
    m_receiveSize = std::max<int64_t>(size, kPacketHeaderSize);
    m_receive = std::make_unique<uint8_t[]>(static_cast<size_t>(m_receiveSize));
    ResetReassembly();
}

bool zkSocket::GrowReceiveBuffer(int64_t size) {
    if (size <= m_receiveSize) return true;
    auto grown = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
    if (m_received > 0) std::memcpy(grown.get(), m_receive.get(), static_cast<size_t>(m_received));
    m_receive = std::move(grown);
    m_receiveSize = size;
    return true;
}

void zkSocket::RefillBudget() {
    if (m_budgetFrame == Network.frame) return;
    m_budgetFrame = Network.frame;
    m_bytesLeft = Network.limits.frameBytes;
    m_datagramsLeft = Network.limits.frameDatagrams;
}

int64_t zkSocket::ReadSome(uint8_t* into, int64_t max) {
    max = std::min(max, m_bytesLeft);
    if (max <= 0) return kReadNothing;
    int64_t n;
    if (m_source) {
        n = m_source->Read(into, max);
    } else if (descriptor < 0) {
        return kReadError;
    } else {
        n = recv(descriptor, into, static_cast<size_t>(max), MSG_DONTWAIT);
        if (n < 0)
            n = (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? kReadNothing
                                                                           : kReadError;
    }
    if (n > 0) m_bytesLeft -= n;
    return n;
}

bool zkSocket::ReadPacketHeader(StreamRead* status) {
    const int64_t n = ReadSome(m_receive.get(), kPacketHeaderSize);
    if (n <= 0) {
        *status = n == kReadNothing ? StreamRead::Nothing : StreamRead::Ended;
        return false;
    }
    m_received = n;
    m_expected = -1;
    if (n < kPacketHeaderSize) return true;
    const int64_t payload = PacketPayloadLength(m_receive.get());
    if (payload < 0) return true;
    if (payload > Network.limits.maxPayload) {
        ReleaseConsole.Output("Packet of %lld bytes from %s is over the limit of %lld: "
                              "connection closed\n",
                              static_cast<long long>(payload), addressText.c_str(),
                              static_cast<long long>(Network.limits.maxPayload));
        ResetReassembly();
        *status = StreamRead::Ended;
        return false;
    }
    m_expected = payload + kPacketHeaderSize;
    return GrowReceiveBuffer(m_expected);
}

void zkSocket::Dispatch(zkServer* server, int64_t length) {
    if (server)
        server->HandlePacket(this, m_receive.get(), length);
    else
        DeliverPacket(m_receive.get(), length);
}

StreamRead zkSocket::Receive(zkServer* server) {
    if (!m_receive) return StreamRead::Nothing;
    ReceiveGuard guard(m_receiving);
    if (!guard.Entered()) return StreamRead::Nothing;
    RefillBudget();
    bool any = false;
    StreamRead end = StreamRead::Nothing;
    while (!closing) {
        if (m_expected == 0) {
            if (!ReadPacketHeader(&end)) break;
            any = true;
        }
        // A whole packet (a header with no payload is one already).
        if (m_expected > 0 && m_received == m_expected) {
            Dispatch(server, m_expected);
            ResetReassembly();
            continue;
        }
        // Raw data is cut into pieces of at most rawPiece bytes.
        const int64_t rawLimit = std::min(m_receiveSize, Network.limits.rawPiece);
        const int64_t wanted = (m_expected > 0 ? m_expected : rawLimit) - m_received;
        if (wanted <= 0) {
            if (m_receiveSize < Network.limits.rawPiece) {
                GrowReceiveBuffer(std::min(m_receiveSize * 2, Network.limits.rawPiece));
            } else {
                Dispatch(server, m_received);
                ResetReassembly();
            }
            continue;
        }
        const int64_t n = ReadSome(m_receive.get() + m_received, wanted);
        if (n == kReadNothing) break;
        if (n <= 0) {
            end = StreamRead::Ended;
            break;
        }
        m_received += n;
        any = true;
    }
    // Raw bytes go out as they arrived; a packet still short of its length
    // stays buffered, unless the stream has ended.
    if (!closing && m_expected <= 0 && m_received > 0) Dispatch(server, m_received);
    if (m_expected <= 0 || end == StreamRead::Ended) ResetReassembly();
    if (end == StreamRead::Ended) {
        if (!server && !closing) Shut();
        return end;
    }
    return any ? StreamRead::Some : StreamRead::Nothing;
}

void zkSocket::ReceiveDatagrams() {
    if (descriptor < 0) return;
    ReceiveGuard guard(m_receiving);
    if (!guard.Entered()) return;
    RefillBudget();
    if (m_receiveSize < kDatagramRoom) GrowReceiveBuffer(kDatagramRoom);
    uint8_t* const room = m_receive.get();
    while (!closing && m_datagramsLeft > 0) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        // MSG_TRUNC: the datagram's real length, so a cut one is seen and dropped.
        const ssize_t n = recvfrom(descriptor, room, static_cast<size_t>(m_receiveSize),
                                   MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                                   &fromSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        --m_datagramsLeft;
        if (n == 0 || n > m_receiveSize) continue;
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        addressText = text;
        port = ntohs(from.sin_port);
        if (!reliable) {
            DeliverPacket(room, n);
            continue;
        }
        int64_t size = 0;
        if (const uint8_t* payload = Rely_ReceiveDatagram(entryIndex, room, n, text, port, &size))
            DeliverPacket(payload, size);
    }
}

void zkSocket::DeliverPacket(const uint8_t* data, int64_t length) {
    LogBytes("RCV : ", data, length);
    const uint8_t* payload = data;
    int64_t size = length;
    if (length >= kPacketHeaderSize) {
        const int64_t announced = PacketPayloadLength(data);
        if (announced > length - kPacketHeaderSize) {
            ReleaseConsole.Output("Packet from %s:%d announces %lld bytes but holds %lld: dropped\n",
                                  addressText.c_str(), port, static_cast<long long>(announced),
                                  static_cast<long long>(length - kPacketHeaderSize));
            return;
        }
        if (announced >= 0) {
            payload = data + kPacketHeaderSize;
            size = announced;
        }
    }
    if (size > kMaxBufferSize) return;
    // Made here rather than through the script's buffer_create, which
    // refuses a size of 0 with an error that would end the game.
    IBuffer* buffer = NewBuffer(static_cast<int32_t>(size), buffer_fixed, 1);
    if (!buffer || (size > 0 && !buffer->m_pData)) {
        delete buffer;
        return;
    }
    if (size > 0) std::memcpy(buffer->m_pData, payload, static_cast<size_t>(size));
    const int32_t id = AddBuffer(buffer);
    if (id < 0) return;
    const uint64_t serial = GetBufferSerial(id);
    Network_PostDataEvent(entryIndex, id, size);
    // The handler may have deleted it (and the slot may hold another buffer
    // now), or lent it to something that reads it in place.
    if (GetBufferSerial(id) == serial && buffer->m_UseCount == 0) FreeBufferSlot(id);
}

void Socket_HexDump(tagIConsole& console, const uint8_t* bytes, int64_t length, int64_t limit) {
    const int64_t shown = std::min(length, limit);
    for (int64_t at = 0; at < shown; at += 16) {
        char line[16 * 3 + 16 * 2 + 16] = "";
        int used = 0;
        const int64_t end = std::min<int64_t>(at + 16, shown);
        for (int64_t i = at; i < end; ++i)
            used += std::snprintf(line + used, sizeof line - used, " %02x", bytes[i]);
        used += std::snprintf(line + used, sizeof line - used, "\t");
        for (int64_t i = at; i < end; ++i)
            used += std::snprintf(line + used, sizeof line - used, " %c",
                                  std::isalnum(bytes[i]) ? bytes[i] : '.');
        console.Output("%08x :: %s\n", static_cast<unsigned>(at), line);
    }
    if (length > shown)
        console.Output("... %lld more bytes\n", static_cast<long long>(length - shown));
}
