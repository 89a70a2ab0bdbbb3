// zkSocket's receive paths: stream reassembly, datagrams and delivery.
//
// The receive buffer holds the bytes read and not yet delivered; the expected
// length is the whole packet at their head (header included) once 12 bytes
// are there, -1 for raw data. Invariant before every read: 0 < wanted <= free
// space. A header is believed only when magic and header size both match and
// its payload is within the limit; a larger one ends the connection before
// anything is allocated for it.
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

bool zkSocket::ReadPacketHeader() {
    const int64_t payload = PacketPayloadLength(m_receive.get() + m_head);
    if (payload < 0) {
        m_expected = -1;
        return true;
    }
    if (payload > Network.limits.maxPayload) {
        ReleaseConsole.Output(
            "Packet of %lld bytes from %s is over the limit of %lld: "
            "connection closed\n",
            static_cast<long long>(payload), addressText.c_str(),
            static_cast<long long>(Network.limits.maxPayload));
        return false;
    }
    m_expected = payload + kPacketHeaderSize;
    return true;
}

void zkSocket::Dispatch(zkServer* server, const uint8_t* data, int64_t length) {
    if (server)
        server->HandlePacket(this, data, length);
    else
        DeliverPacket(data, length);
}

void zkSocket::Consume(int64_t length) {
    m_head += length;
    m_expected = 0;
    if (m_head >= m_received) m_head = m_received = 0;
}

void zkSocket::Compact() {
    if (m_head == 0) return;
    const int64_t buffered = m_received - m_head;
    std::memmove(m_receive.get(), m_receive.get() + m_head, static_cast<size_t>(buffered));
    m_received = buffered;
    m_head = 0;
}

// Reads ahead as far as the buffer has room, so packets that came together
// cost one read; whole packets at the head go out one by one. Raw data (or
// fewer than 12 bytes with nothing more waiting) go out as they arrived,
// in pieces of at most rawPiece bytes.
StreamRead zkSocket::Receive(zkServer* server) {
    if (!m_receive) return StreamRead::Nothing;
    ReentryGuard guard(m_receiving);
    if (!guard.Entered()) return StreamRead::Nothing;
    RefillBudget();
    const int64_t rawPiece = Network.limits.rawPiece;
    bool any = false;
    StreamRead end = StreamRead::Nothing;
    while (!closing) {
        const int64_t buffered = m_received - m_head;
        if (m_expected == 0 && buffered >= kPacketHeaderSize && !ReadPacketHeader()) {
            // Refused before anything is allocated for it; nothing of it is delivered.
            ResetReassembly();
            if (!server) Shut();
            return StreamRead::Ended;
        }
        if (m_expected > 0 && buffered >= m_expected) {
            const int64_t length = m_expected;
            Dispatch(server, m_receive.get() + m_head, length);
            Consume(length);
            continue;
        }
        Compact();
        if (m_expected > 0) GrowReceiveBuffer(m_expected);
        if (m_expected < 0 && m_received >= std::min(m_receiveSize, rawPiece)) {
            if (m_receiveSize < rawPiece) {
                GrowReceiveBuffer(std::min(m_receiveSize * 2, rawPiece));
            } else {
                Dispatch(server, m_receive.get(), m_received);
                Consume(m_received);
            }
            continue;
        }
        const int64_t room = m_expected < 0 ? std::min(m_receiveSize, rawPiece) : m_receiveSize;
        const int64_t n = ReadSome(m_receive.get() + m_received, room - m_received);
        if (n == kReadNothing) break;
        if (n <= 0) {
            end = StreamRead::Ended;
            break;
        }
        m_received += n;
        any = true;
    }
    // Nothing more waiting: raw bytes, and fewer than 12 leading ones, go out
    // as they are; a packet short of its length stays, unless the stream ended.
    const int64_t buffered = m_received - m_head;
    if (!closing && buffered > 0 && m_expected <= 0) {
        Dispatch(server, m_receive.get() + m_head, buffered);
        Consume(buffered);
    }
    if (end == StreamRead::Ended) {
        ResetReassembly();
        if (!server && !closing) Shut();
        return end;
    }
    return any ? StreamRead::Some : StreamRead::Nothing;
}

void zkSocket::ReceiveDatagrams() {
    if (descriptor < 0) return;
    ReentryGuard guard(m_receiving);
    if (!guard.Entered()) return;
    RefillBudget();
    if (m_receiveSize < kDatagramRoom) GrowReceiveBuffer(kDatagramRoom);
    uint8_t* const room = m_receive.get();
    while (!closing && m_datagramsLeft > 0) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        // MSG_TRUNC: the datagram's real length, so a cut one is seen and dropped.
        const ssize_t n =
            recvfrom(descriptor, room, static_cast<size_t>(m_receiveSize), MSG_DONTWAIT | MSG_TRUNC,
                     reinterpret_cast<sockaddr*>(&from), &fromSize);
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
            ReleaseConsole.Output(
                "Packet from %s:%d announces %lld bytes but holds %lld: dropped\n",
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
