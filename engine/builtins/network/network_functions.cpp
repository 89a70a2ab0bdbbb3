// InitNetworkingFunctions and the network_* built-ins. Sockets and servers
// are entries of the socket table; a built-in given an id that names nothing
// answers its failure value, as the table below says for each.
//
//   [creating]   network_create_socket, _ext, network_create_server, _raw
//   [connecting] network_connect, network_connect_raw
//   [sending]    network_send_packet, _raw, _broadcast, _udp, _udp_raw
//   [settings]   network_resolve, network_destroy, network_set_timeout, network_set_config
//   [table]      the registration order
#include <arpa/inet.h>

#include <memory>

#include "engine/builtins/network/network_builtins.h"
#include "engine/net/packet_socket.h"
#include "engine/net/reliable_datagrams.h"
#include "engine/net/socket_server.h"
#include "engine/net/socket_table.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"

namespace {

// Lets scripts open, connect, use and close sockets and servers through plain integer ids. A
// creating built-in takes a slot of Network.slots, puts a zkSocket or zkServer in it and hands the
// slot's index back; later calls turn that index into a socket again before they act. Results go
// out through the result parameter, usually set to the failure value first and overwritten on
// success, so an early return already carries the right answer. Network also holds the state
// shared by all of them: the started flag, the last error and the connect settings.
#define NET_ARGS RValue &result, CInstance *, CInstance *, int argc, RValue *args
// Expands to a read of a variable called args, so helpers such as CreateServer and ReadOutgoing
// must keep that parameter name to use it.
#define I(n) GetArgInt32(args, n)

constexpr int64_t kScriptReceiveBuffer = 65536;
// The largest limit CreateServer accepts: 1014 passes, 1015 raises the error.
constexpr int32_t kMaxServerClients = 1014;

// Called before work that may be the first use of the network: creating, connecting, broadcasting
// and resolving. It does nothing once Network.started is set, so repeated calls cost only the
// test.
void Start() {
    if (!Network.started) Network_StartSockets();
}

void Real(RValue& result, double v) {
    result = RValue::Real(v);
}

// The socket object of an entry (not a server's listening socket).
zkSocket* OwnSocket(int32_t id) {
    // The range test must come first, because the id comes straight from a script and indexes the
    // array. An entry in use that holds a server has no socket of its own and so also gives
    // nullptr.
    if (id < 0 || id >= NETWORK_SLOT_COUNT || !Network.slots[id].inUse) return nullptr;
    return Network.slots[id].socket.get();
}

// --- [creating] ------------------------------------------------------------------------

// A new entry holding a socket of the type with the scripts' receive buffer;
// -1 after the error when the table is full.
int32_t NewSocketEntry(int32_t type) {
    Start();
    if (type == SOCKET_BLUETOOTH) RuntimeError("Error: Bluetooth not yet implemented");
    const int32_t id = Network_AllocSocketSlot();
    if (id < 0) {
        RuntimeError("Cannot allocate any more sockets");
        return -1;
    }
    auto socket = std::make_unique<zkSocket>(type);
    // Set while the local pointer still owns the socket; after the move into the slot it is null.
    socket->entryIndex = id;
    socket->SetReceiveBufferSize(kScriptReceiveBuffer);
    Network.slots[id].socket = std::move(socket);
    return id;
}

void F_NetworkCreateSocket(NET_ARGS) {
    Real(result, -1);
    const int32_t id = NewSocketEntry(I(0));
    if (id < 0) return;
    zkSocket* socket = Network.slots[id].socket.get();
    // UDP and datagram sockets get their descriptor at once, since they can send without a
    // connect. Other types leave here without one.
    if (socket->type == SOCKET_UDP || socket->type == SOCKET_DATAGRAM) socket->CreateDescriptor();
    Real(result, id);
}

void F_NetworkCreateSocketExt(NET_ARGS) {
    Real(result, -1);
    const int32_t id = NewSocketEntry(I(0));
    if (id < 0) return;
    zkSocket* socket = Network.slots[id].socket.get();
    socket->CreateDescriptor();
    // The port in argument 1 matters only for sockets that are not streams; a stream socket skips
    // the bind and ignores it. When the bind fails the entry is destroyed again, so the slot is
    // not lost, and the script sees the -1 set at the top.
    if (socket->type != SOCKET_STREAM && socket->Bind(INADDR_ANY, I(1)) != 0) {
        Network_DestroySocket(id);
        return;
    }
    Real(result, id);
}

// Shared by both server built-ins; raw is only handed to the zkServer constructor. The limit is
// checked before a slot is taken, so a refused limit has nothing to undo.
void CreateServer(RValue& result, RValue* args, bool raw) {
    Real(result, -1);
    Start();
    const int32_t type = I(0), port = I(1), limit = I(2);
    if (limit > kMaxServerClients) {
        RuntimeError("Maximum number of clients for server must be less than %d on this platform",
                     kMaxServerClients);
        return;
    }
    if (limit < 1) {
        RuntimeError("Maximum number of clients for server cannot be less than 1");
        return;
    }
    if (type == SOCKET_BLUETOOTH) RuntimeError("Error: Bluetooth not yet implemented");
    const int32_t id = Network_AllocSocketSlot();
    if (id < 0) {
        RuntimeError("Cannot allocate anymore sockets");
        return;
    }
    auto server = std::make_unique<zkServer>(raw);
    // The server enters the slot only after Init succeeds. On failure the slot holds no object
    // yet, so clearing inUse is enough to give it back, and the unique_ptr deletes the server on
    // return.
    if (server->Init(type, port, limit) != 0) {
        Network.slots[id].inUse = false;
        return;
    }
    server->SetId(id);
    Network.slots[id].server = std::move(server);
    Real(result, id);
}

void F_NetworkCreateServer(NET_ARGS) {
    CreateServer(result, args, false);
}
void F_NetworkCreateServerRaw(NET_ARGS) {
    CreateServer(result, args, true);
}

// --- [connecting] ----------------------------------------------------------------------

void Connect(RValue& result, RValue* args, bool login) {
    Start();
    // The id of a server is refused here like an unknown one, as connecting needs an entry's own
    // socket. The result then stays at the 0 the caller stored.
    zkSocket* socket = OwnSocket(I(0));
    if (!socket) {
        RuntimeError("Illegal socket index");
        return;
    }
    const char* host = GetArgString(args, 1);
    const int32_t port = I(2);
    Real(result, login ? socket->ConnectAndLogin(host, port) : socket->Connect(host, port));
}

void F_NetworkConnect(NET_ARGS) {
    Real(result, 0);
    // The argument count is tested before Connect reads arguments 0 to 2, so a short call never
    // reaches them.
    if (argc != 3) {
        RuntimeError("Illegal argument count");
        return;
    }
    Connect(result, args, true);
}
void F_NetworkConnectRaw(NET_ARGS) {
    Real(result, 0);
    Connect(result, args, false);
}

// --- [sending] -------------------------------------------------------------------------

struct Outgoing {
    zkSocket* socket = nullptr;
    const uint8_t* data = nullptr;
    int64_t size = 0;
};

// The entry's socket and the first size bytes of the buffer; false when the
// id names nothing, the buffer does not exist or size does not lie within it
// (bytes beyond a buffer are never sent).
bool ReadOutgoing(RValue* args, int socketArg, int bufferArg, Outgoing* out) {
    out->socket = Network_SocketOf(I(socketArg));
    const IBuffer* buffer = GetBuffer(I(bufferArg));
    // The size is always the argument right after the buffer: argument 2 for a packet, 3 for a
    // broadcast, 4 for UDP.
    const int32_t size = I(bufferArg + 1);
    // A size of 0 is allowed, and so is the whole buffer: with 10 bytes, 10 passes and 11 fails.
    // On failure out->socket may already be set while data is still null, so callers must go by
    // the return value.
    if (!out->socket || !buffer || size < 0 || size > buffer->m_Size) return false;
    out->data = buffer->m_pData;
    out->size = size;
    return true;
}

void F_NetworkSendPacket(NET_ARGS) {
    Outgoing o;
    Real(result, ReadOutgoing(args, 0, 1, &o) ? o.socket->SendPacket(o.data, o.size) : -1);
}

void F_NetworkSendRaw(NET_ARGS) {
    Outgoing o;
    Real(result, ReadOutgoing(args, 0, 1, &o) ? o.socket->Send(o.data, o.size) : -1);
}

void F_NetworkSendBroadcast(NET_ARGS) {
    Real(result, -1);
    Start();
    if (!Network_SocketOf(I(0))) return;
    // Tested apart from ReadOutgoing so that a missing buffer raises a message, while an unknown
    // socket or a bad size only answers -1.
    if (!GetBuffer(I(2))) {
        RuntimeError("Illegal Buffer ID");
        return;
    }
    Outgoing o;
    if (!ReadOutgoing(args, 0, 2, &o)) return;
    const int r = o.socket->Broadcast(I(1), o.data, o.size);
    // Success reports the number of bytes asked for, not what Broadcast returned: 100 bytes with r
    // = 1 gives 100, and r = -1 gives -1.
    Real(result, r < 0 ? r : o.size);
}

void F_NetworkSendUdp(NET_ARGS) {
    Real(result, -1);
    Outgoing o;
    if (!ReadOutgoing(args, 0, 3, &o)) return;
    const char* host = GetArgString(args, 1);
    const int32_t port = I(2);
    // The reliable path needs an entry with its own socket, because Rely_SendReliable is given the
    // entry's id and not the socket. A server's id goes to SendUDPPacket whatever its flag.
    if (OwnSocket(I(0)) && o.socket->reliable)
        Real(result, Rely_SendReliable(I(0), host, port, o.data, o.size));
    else
        Real(result, o.socket->SendUDPPacket(host, port, o.data, o.size, true));
}

void F_NetworkSendUdpRaw(NET_ARGS) {
    Real(result, -1);
    Outgoing o;
    if (!ReadOutgoing(args, 0, 3, &o)) return;
    // Does not look at the reliable flag; the final false is what sets this call apart from the
    // plain send in network_send_udp.
    Real(result, o.socket->SendUDPPacket(GetArgString(args, 1), I(2), o.data, o.size, false));
}

// --- [settings] ------------------------------------------------------------------------

void F_NetworkResolve(NET_ARGS) {
    Start();
    sockaddr_in address{};
    int error = 0;
    // INET_ADDRSTRLEN has room for the longest dotted IPv4 text and its terminator. A failed
    // lookup leaves this initial text as the result and puts the reason in Network.lastError.
    char text[INET_ADDRSTRLEN] = "";
    if (zkSocket::Resolve(GetArgString(args, 0), &address, &error))
        inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    else
        Network.lastError = error;
    SetStringValue(&result, text);
}

void F_NetworkDestroy(NET_ARGS) {
    Network_DestroySocket(I(0));
}

void F_NetworkSetTimeout(NET_ARGS) {
    Real(result, 0);
    if (zkSocket* socket = Network_SocketOf(I(0))) Real(result, socket->SetTimeouts(I(1), I(2)));
}

void F_NetworkSetConfig(NET_ARGS) {
    Real(result, 0);
    const int32_t parameter = I(0);
    switch (parameter) {
        case 0:
            // Parameters 0 and 1 change Network itself, so they concern no single socket and
            // argument 1 is the value. For 2 to 4 argument 1 is a socket id instead.
            Network.connectTimeoutMs = I(1);
            return;
        case 1:
            Network.nonBlockingConnect = GetArgBool(args, 1);
            return;
        case 2:
        case 3:
        case 4: {
            zkSocket* socket = OwnSocket(I(1));
            if (!socket) return;
            // 4 clears the linger setting and returns its outcome. 2 switches reliable sending on
            // and 3 switches it off, both leaving the result at 0.
            if (parameter == 4)
                Real(result, socket->ClearLinger());
            else
                socket->reliable = parameter == 2;
            return;
        }
        default:
            RuntimeError("network_set_config : unknown parameter");
            Real(result, -1);
    }
}

// --- [table] ---------------------------------------------------------------------------

struct Entry {
    const char* name;
    BuiltinFunction function;
    // Number of script arguments, one more than the highest index the function reads:
    // network_send_udp reads 0 to 4 and has 5.
    int32_t count;
};

constexpr Entry kEntries[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1},
    {"network_create_socket_ext", F_NetworkCreateSocketExt, 2},
    {"network_create_server", F_NetworkCreateServer, 3},
    {"network_create_server_raw", F_NetworkCreateServerRaw, 3},
    {"network_connect", F_NetworkConnect, 3},
    {"network_connect_raw", F_NetworkConnectRaw, 3},
    {"network_send_packet", F_NetworkSendPacket, 3},
    {"network_send_raw", F_NetworkSendRaw, 3},
    {"network_send_broadcast", F_NetworkSendBroadcast, 4},
    {"network_send_udp", F_NetworkSendUdp, 5},
    {"network_send_udp_raw", F_NetworkSendUdpRaw, 5},
    {"network_resolve", F_NetworkResolve, 1},
    {"network_destroy", F_NetworkDestroy, 1},
    {"network_set_timeout", F_NetworkSetTimeout, 3},
    {"network_set_config", F_NetworkSetConfig, 2},
};

}  // namespace

void InitNetworkingFunctions() {
    for (const Entry& e : kEntries) AddBuiltinFunction(e.name, e.function, e.count, true);
}
