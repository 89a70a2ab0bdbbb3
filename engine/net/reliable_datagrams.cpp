/*
 * Puts a checksum and type byte on UDP datagrams, numbers the reliable ones and keeps them until
 * the other side acknowledges them. A reliable send builds the datagram, sends it and puts it at
 * the back of the pending list. A received one is checked for length and checksum, and its number
 * goes into the sender's ring, which both filters duplicates and queues the acknowledgement. An
 * incoming acknowledgement takes its numbers off the pending list. The timer step sends due
 * acknowledgements, forgets idle peers and resends from the front of the list, so it has to be
 * called regularly. All of it shares the one Rely state.
 */
#include "engine/net/reliable_datagrams.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/net/packet_format.h"
#include "engine/net/packet_socket.h"
#include "engine/net/socket_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/crc32.h"
#include "engine/runtime/timing.h"

CRelyState Rely;

namespace {

enum : uint8_t { kPlain = 0, kReliable = 1, kAcknowledgement = 2 };
constexpr int64_t kPlainHeader = 8;
constexpr int64_t kSequencedHeader = 12;

// Gives microseconds, the unit Timing_Time is compared in: 0.5 becomes 500000.
int64_t Seconds(float s) {
    return static_cast<int64_t>(static_cast<double>(s) * 1e6);
}

// A datagram of the type with a fresh sequence number and its checksum.
std::vector<uint8_t> Build(uint8_t type, const uint8_t* body, int64_t size, uint32_t* sequence) {
    std::vector<uint8_t> d(static_cast<size_t>(kSequencedHeader + size), 0);
    *sequence = Rely.sequence++;
    d[4] = type;
    WriteWordLE(d.data() + 8, *sequence);
    if (size > 0) std::memcpy(d.data() + kSequencedHeader, body, static_cast<size_t>(size));
    // Written last, because the checksum covers the type, sequence and body. With a 5-byte body
    // the datagram is 17 bytes and the checksum runs over the last 13.
    WriteWordLE(d.data(), Crc32Buffer(d.data() + 4, static_cast<int64_t>(d.size()) - 4));
    return d;
}

// As network_send_udp_raw: bytes handed over or a negative code.
int64_t SendRaw(int32_t socketId, const std::string& address, int32_t port,
                const std::vector<uint8_t>& datagram) {
    zkSocket* socket = Network_SocketOf(socketId);
    if (!socket) return -1;
    return socket->SendUDPPacket(address.c_str(), port, datagram.data(),
                                 static_cast<int64_t>(datagram.size()), false);
}

// Kept for resending, the oldest dropped when the list is full.
void Keep(RelyPending entry) {
    // The second condition ends the loop when maxPending is 0: the list empties and the new entry
    // is still added.
    while (Rely.pending.size() >= Rely.maxPending && !Rely.pending.empty()) {
        const RelyPending& old = Rely.pending.front();
        ReleaseConsole.Output("RELY: too many packets waiting, packet %u to %s:%d dropped\n",
                              old.sequence, old.address.c_str(), old.port);
        Rely.pending.pop_front();
    }
    // Adding at the back keeps the list ordered by last send, which Rely_ProcessTimers relies on
    // when it looks only at the front.
    Rely.pending.push_back(std::move(entry));
}

// Adding RELY_RING before the remainder handles a write index that has wrapped: write 3 and
// acknowledged 250 give 8, the slots 250 to 254 and 0 to 2. Equal indices mean none waiting, so a
// completely full ring could not be told from an empty one.
int32_t Waiting(const RelyPeer& peer) {
    return (peer.write - peer.acknowledged + RELY_RING) % RELY_RING;
}

void SendAcknowledgements(RelyPeer& peer) {
    std::vector<uint8_t> list;
    for (int32_t i = peer.acknowledged; i != peer.write; i = (i + 1) % RELY_RING) {
        uint8_t word[4];
        WriteWordLE(word, peer.received[i]);
        list.insert(list.end(), word, word + 4);
    }
    RelyPending entry;
    entry.datagram =
        Build(kAcknowledgement, list.data(), static_cast<int64_t>(list.size()), &entry.sequence);
    entry.address = peer.address;
    entry.port = peer.port;
    entry.socketId = peer.socketId;
    entry.sent = Timing_Time();
    SendRaw(peer.socketId, peer.address, peer.port, entry.datagram);
    // Acknowledgements are acknowledged in turn, and resent until they are.
    Keep(std::move(entry));
    // The numbers count as acknowledged whatever the send returned, since the kept datagram
    // carries them and is resent.
    peer.acknowledged = peer.write;
    peer.lastAcknowledgement = Timing_Time();
}

RelyPeer* FindPeer(const char* address, int32_t port, int32_t socketId) {
    for (RelyPeer& p : Rely.peers)
        if (p.port == port && p.socketId == socketId && p.address == address) return &p;
    return nullptr;
}

RelyPeer& NewPeer(const char* address, int32_t port, int32_t socketId, int64_t now) {
    // Room is made before the new peer is added, so the newcomer cannot be the one evicted.
    // Numbers the evicted peer still had waiting are lost with it.
    if (Rely.peers.size() >= Rely.maxPeers) {
        auto idlest = std::min_element(
            Rely.peers.begin(), Rely.peers.end(),
            [](const RelyPeer& a, const RelyPeer& b) { return a.lastHeard < b.lastHeard; });
        Rely.peers.erase(idlest);
    }
    RelyPeer& p = Rely.peers.emplace_back();
    p.address = address;
    p.port = port;
    p.socketId = socketId;
    // Starting from now gives the first acknowledgement a full interval to gather numbers; a 0
    // here would make it due at the next timer step.
    p.lastAcknowledgement = now;
    p.lastHeard = now;
    return p;
}

// False for a number already in the peer's ring (printed, not stored).
bool Record(uint32_t sequence, const char* address, int32_t port, int32_t socketId) {
    const int64_t now = Timing_Time();
    RelyPeer* peer = FindPeer(address, port, socketId);
    if (peer) {
        peer->lastHeard = now;
        // The whole ring is searched, not just the waiting part, so a number still counts as a
        // duplicate after it was acknowledged. Unused slots hold 0, which a first datagram does
        // not match because numbering starts at 1.
        if (std::find(std::begin(peer->received), std::end(peer->received), sequence) !=
            std::end(peer->received)) {
            ReleaseConsole.Output("Already received packet %u from %s:%d\n", sequence, address,
                                  port);
            return false;
        }
    } else {
        peer = &NewPeer(address, port, socketId, now);
    }
    peer->received[peer->write] = sequence;
    peer->write = static_cast<uint8_t>((peer->write + 1) % RELY_RING);
    // At 254 waiting the acknowledgement goes out at once; one more number would bring write round
    // to acknowledged and make them all look acknowledged.
    if (Waiting(*peer) == RELY_RING - 1) SendAcknowledgements(*peer);
    return true;
}

// Each acknowledged number ends the wait of the datagram sent to that peer
// under it; another sender cannot cancel it.
void Acknowledge(const uint8_t* numbers, int64_t count, const char* address, int32_t port,
                 int32_t socketId) {
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t sequence = ReadWordLE(numbers + 4 * i);
        const auto match =
            std::find_if(Rely.pending.begin(), Rely.pending.end(), [&](const RelyPending& p) {
                return p.sequence == sequence && p.port == port && p.socketId == socketId &&
                       p.address == address;
            });
        if (match != Rely.pending.end()) Rely.pending.erase(match);
    }
}

}  // namespace

int64_t Rely_SendReliable(int32_t socketId, const char* address, int32_t port, const uint8_t* data,
                          int64_t size) {
    RelyPending entry;
    entry.datagram = Build(kReliable, data, size, &entry.sequence);
    // Kept under the dotted address acknowledgements will come from.
    sockaddr_in resolved{};
    int error = 0;
    if (zkSocket::Resolve(address, &resolved, &error)) {
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &resolved.sin_addr, text, sizeof text);
        entry.address = text;
    } else {
        entry.address = address ? address : "";
    }
    entry.port = port;
    entry.socketId = socketId;
    entry.sent = Timing_Time();
    const int64_t r = SendRaw(socketId, entry.address, port, entry.datagram);
    Keep(std::move(entry));
    // The unsigned cast lets negative codes pass the comparison: 112 bytes sent give 100, 12 give
    // -4, and a code of -1 gives -13.
    return static_cast<uint32_t>(r) > kSequencedHeader ? r - kSequencedHeader : -4;
}

const uint8_t* Rely_ReceiveDatagram(int32_t socketId, const uint8_t* data, int64_t length,
                                    const char* address, int32_t port, int64_t* payloadSize) {
    *payloadSize = 0;
    // The type is read only if byte 4 exists. Anything shorter is taken as type 0 and then fails
    // the 8-byte minimum, so the checksum below never gets a negative length.
    const uint8_t type = length > 4 ? data[4] : 0;
    const int64_t header =
        type == kReliable || type == kAcknowledgement ? kSequencedHeader : kPlainHeader;
    if (length < header) {
        ReleaseConsole.Output("RELY: short packet (%lld bytes) from %s:%d, discarding!\n",
                              static_cast<long long>(length), address, port);
        return nullptr;
    }
    if (Crc32Buffer(data + 4, length - 4) != ReadWordLE(data)) {
        ReleaseConsole.Output(
            "RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address, port);
        return nullptr;
    }
    switch (type) {
        case kPlain:
            *payloadSize = length - kPlainHeader;
            return data + kPlainHeader;
        case kReliable:
            if (!Record(ReadWordLE(data + 8), address, port, socketId)) return nullptr;
            *payloadSize = length - kSequencedHeader;
            return data + kSequencedHeader;
        case kAcknowledgement:
            // Acknowledgements pass through the ring too, so they are acknowledged in turn and a
            // repeated one is not applied twice. Trailing bytes that do not fill a whole number
            // are ignored: 14 bytes give 3 numbers.
            if (Record(ReadWordLE(data + 8), address, port, socketId))
                Acknowledge(data + kSequencedHeader, (length - kSequencedHeader) / 4, address, port,
                            socketId);
            return nullptr;
        default:
            ReleaseConsole.Output(
                "RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
            return nullptr;
    }
}

void Rely_ProcessTimers() {
    const int64_t now = Timing_Time();
    for (auto p = Rely.peers.begin(); p != Rely.peers.end();) {
        if (Waiting(*p) > 0 && now - p->lastAcknowledgement > Seconds(Rely.acknowledgementTime))
            SendAcknowledgements(*p);
        // Tested after the acknowledgements above, so a long-silent peer can be sent its last one
        // and forgotten in the same pass; the datagram itself stays in the pending list.
        if (Waiting(*p) == 0 && now - p->lastHeard > Rely.peerIdleUs)
            p = Rely.peers.erase(p);
        else
            ++p;
    }
    while (!Rely.pending.empty() && now - Rely.pending.front().sent > Seconds(Rely.resendTime)) {
        RelyPending entry = std::move(Rely.pending.front());
        Rely.pending.pop_front();
        // With maxResends at 10, a datagram goes out at most 11 times, counting the first send.
        // Dropping one does not end the loop, so several can expire in one call.
        if (entry.resends >= Rely.maxResends) {
            ReleaseConsole.Output("RELY: packet %u to %s:%d never acknowledged, dropped\n",
                                  entry.sequence, entry.address.c_str(), entry.port);
            continue;
        }
        // The entry is already off the list, so a negative code, such as -1 when the socket id no
        // longer resolves, ends its resending.
        if (SendRaw(entry.socketId, entry.address, entry.port, entry.datagram) < 0) continue;
        ++entry.resends;
        entry.sent = now;
        Rely.pending.push_back(std::move(entry));
        break;
    }
}

void Rely_SetOption(const char* name, const char* value) {
    if (!name || !value) return;
    const float v = std::strtof(value, nullptr);
    // A value over the limit leaves the old setting in place: 31 is ignored, 30 is stored. NaN
    // fails the comparison and is ignored as well.
    if (strcasecmp(name, "resend_time") == 0 && v <= 30.0f) Rely.resendTime = v;
    if (strcasecmp(name, "ack_send_time") == 0 && v <= 10.0f) Rely.acknowledgementTime = v;
}

void Rely_Reset() {
    // Options set through Rely_SetOption return to their defaults too, and numbering restarts at
    // 1.
    Rely = CRelyState();
}
