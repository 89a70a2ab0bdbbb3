// Fuzz target: hostile bytes through the network receive paths, with no
// socket: the stream reassembly of a client socket, a server's connection
// from its login on, and the reliable-datagram layer.
//
// Input: one selector byte (0 client stream, 1 server connection, 2 reliable
// datagrams; taken modulo 3), then pieces, each a length byte and that many
// bytes. A stream receives each piece in a frame of its own, then sees its
// end; each datagram is one piece.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "engine/net/packet_socket.h"
#include "engine/net/reliable_datagrams.h"
#include "engine/net/socket_server.h"
#include "engine/net/socket_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/runtime_error.h"

namespace {

class MemorySource : public NetByteSource {
public:
    int64_t Read(uint8_t* into, int64_t max) override {
        if (at == waiting.size()) return ended ? 0 : kReadNothing;
        const size_t n = std::min(waiting.size() - at, static_cast<size_t>(max));
        std::copy(waiting.begin() + static_cast<ptrdiff_t>(at),
                  waiting.begin() + static_cast<ptrdiff_t>(at + n), into);
        at += n;
        return static_cast<int64_t>(n);
    }
    std::vector<uint8_t> waiting;
    size_t at = 0;
    bool ended = false;
};

std::vector<std::vector<uint8_t>> Pieces(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> pieces;
    for (size_t at = 0; at < size;) {
        const size_t n = std::min<size_t>(data[at], size - at - 1);
        pieces.emplace_back(data + at + 1, data + at + 1 + n);
        at += 1 + n;
    }
    return pieces;
}

// A socket of the table reading from memory; its entry's index.
int32_t TableSocket(int32_t type, MemorySource* source) {
    const int32_t id = Network_AllocSocketSlot();
    auto socket = std::make_unique<zkSocket>(type);
    socket->entryIndex = id;
    // Small, so that growing is reached too.
    socket->SetReceiveBufferSize(64);
    socket->SetByteSource(source);
    Network.slots[id].socket = std::move(socket);
    return id;
}

// Feeds the pieces to the socket of the entry until it is gone or its
// stream has ended.
void Stream(int32_t id, zkServer* server, MemorySource& source,
            const std::vector<std::vector<uint8_t>>& pieces) {
    zkSocket* socket = Network.slots[id].socket.get();
    for (size_t i = 0; i <= pieces.size(); ++i) {
        if (i < pieces.size())
            source.waiting.insert(source.waiting.end(), pieces[i].begin(), pieces[i].end());
        else
            source.ended = true;
        ++Network.frame;
        if (socket->Receive(server) == StreamRead::Ended) return;
        if (Network.slots[id].socket.get() != socket) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    // Keeps the largest allocation of one input small.
    Network.limits.maxPayload = 65536;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::vector<std::vector<uint8_t>> pieces = Pieces(data + 1, size - 1);
    MemorySource source;
    {
        // Whatever the events or a failed login destroy is deleted at its end.
        PollScope scope;
        switch (data[0] % 3) {
            case 0:
                Stream(TableSocket(SOCKET_TCP, &source), nullptr, source, pieces);
                break;
            case 1: {
                zkServer server(false);
                const int32_t id = TableSocket(SOCKET_TCP, &source);
                zkSocket* socket = Network.slots[id].socket.get();
                socket->state = SOCKET_STATE_LOGIN;
                Network.slots[id].serverClient = true;
                server.AddClient(socket);
                Stream(id, &server, source, pieces);
                server.RemoveClient(socket);
                break;
            }
            default: {
                const int32_t id = TableSocket(SOCKET_UDP, &source);
                zkSocket* socket = Network.slots[id].socket.get();
                socket->reliable = true;
                for (const std::vector<uint8_t>& d : pieces) {
                    int64_t n = 0;
                    if (const uint8_t* payload = Rely_ReceiveDatagram(
                            id, d.data(), static_cast<int64_t>(d.size()), "127.0.0.1", 9, &n))
                        socket->DeliverPacket(payload, n);
                    Rely_ProcessTimers();
                }
                break;
            }
        }
        for (int32_t id = 0; id < NETWORK_SLOT_COUNT; ++id) Network_DestroySocket(id);
    }
    Rely_Reset();
    RuntimeError_ClearRecorded();
    return 0;
}
