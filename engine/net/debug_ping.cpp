// The debugger's discovery ping: until a tool logs in, a UDP datagram tells
// the tool at the configured address that a runner is waiting for it. The
// socket is an entry of the game's socket table, so the game's own limits
// and shutdown apply to it.
#include <chrono>

#include "engine/net/debugger_hooks.h"
#include "engine/net/packet_socket.h"
#include "engine/net/socket_table.h"
#include "engine/runtime/console.h"

namespace {

constexpr auto kPingPeriod = std::chrono::milliseconds(500);
constexpr uint8_t kPing[] = {'V', 'T', 'S', ':', 'P', 'i', 'n', 'g'};

}  // namespace

void Debug_SetPingAddress(const char* host, int32_t port) {
    Debugger.pingAddress = host ? host : "";
    Debugger.pingPort = port;
}

void DebuggerCreateIPSocket() {
    CDebuggerState& d = Debugger;
    if (d.pingAddress.empty() || d.pingSocket >= 0) return;
    ReleaseConsole.Output("DebuggerCreateIPSocket\n");
    Network_StartSockets();
    const int32_t id = Network_AllocSocketSlot();
    if (id < 0) return;
    auto socket = std::make_unique<zkSocket>(SOCKET_UDP);
    socket->entryIndex = id;
    if (socket->CreateDescriptor() < 0) {
        Network.slots[id].inUse = false;
        return;
    }
    Network.slots[id].socket = std::move(socket);
    d.pingSocket = id;
    d.lastPing = {};
}

void PingIP() {
    CDebuggerState& d = Debugger;
    zkSocket* socket = Network_SocketOf(d.pingSocket);
    if (!socket) return;
    const auto now = std::chrono::steady_clock::now();
    if (d.lastPing != std::chrono::steady_clock::time_point{} && now - d.lastPing < kPingPeriod) return;
    d.lastPing = now;
    ReleaseConsole.Output("PingIP %s Port:%d\n", d.pingAddress.c_str(), d.pingPort);
    const int64_t sent = socket->SendUDPPacket(d.pingAddress.c_str(), d.pingPort, kPing, sizeof kPing, true);
    ReleaseConsole.Output("---sent= %d\n", static_cast<int>(sent));
}

void DebuggerDestroyIPSocket() {
    CDebuggerState& d = Debugger;
    if (d.pingSocket < 0) return;
    ReleaseConsole.Output("DebuggerDestroyIPSocket %d\n", d.pingSocket);
    Network_DestroySocket(d.pingSocket);
    d.pingSocket = -1;
}
