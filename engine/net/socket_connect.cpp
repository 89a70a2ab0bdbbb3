// zkSocket's client side: name resolution, blocking and non-blocking
// connects, and the login handshake in its blocking and per-frame forms.
//
// Two kinds of time: the per-frame steps (non-blocking connect, handshake)
// measure the engine's clock, like the rest of the game; the blocking waits
// are waits on the descriptor in real time, so a virtual clock cannot make
// them endless.
#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/net/network_events.h"
#include "engine/net/packet_format.h"
#include "engine/net/packet_socket.h"
#include "engine/net/socket_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/timing.h"

namespace {

// The blocking login waits this long for each message.
constexpr int64_t kLoginWaitUs = 5'000'000;
// Slices of a blocking wait: this program's own servers are polled between
// them, so that a server of the same game can answer.
constexpr int kWaitSliceMs = 1;

int64_t SteadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int PendingError(int descriptor) {
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

bool Writable(int descriptor, int timeoutMs, int* result) {
    pollfd p{descriptor, POLLOUT, 0};
    *result = poll(&p, 1, timeoutMs);
    return *result > 0;
}

// Bytes waiting on the descriptor (0 when it cannot tell).
int Waiting(int descriptor) {
    int n = 0;
    return ioctl(descriptor, FIONREAD, &n) == 0 ? n : 0;
}

}  // namespace

bool zkSocket::Resolve(const char* host, sockaddr_in* out, int* error) {
    *out = sockaddr_in{};
    out->sin_family = AF_INET;
    *error = 0;
    if (!host) {
        *error = -EAI_NONAME;
        return false;
    }
    if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
    if (inet_pton(AF_INET, host, &out->sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int r = getaddrinfo(host, nullptr, &hints, &found);
    if (r != 0 || !found) {
        // The resolver's codes are negative here; callers keep them positive,
        // apart from the negative codes of the sends.
        *error = r != 0 ? (r < 0 ? -r : r) : -EAI_NONAME;
        return false;
    }
    out->sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

int zkSocket::Connect(const char* host, int32_t toPort) {
    port = toPort;
    sockaddr_in address{};
    int error = 0;
    if (!Resolve(host, &address, &error)) {
        Network.lastError = error;
        return error;
    }
    address.sin_port = htons(static_cast<uint16_t>(toPort));
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    addressText = text;
    if (descriptor < 0 && CreateDescriptor() < 0) return -1;
    ResetReassembly();
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        ReleaseConsole.Output("socket error connecting %d\n", errno);
        Network.lastError = errno;
        Shut();
        return -1;
    }
    if (Network.nonBlockingConnect) {
        connecting = true;
        connectStart = Timing_Time();
        return 0;
    }
    int polled = 0;
    if (!Writable(descriptor, std::max(Network.connectTimeoutMs, 0), &polled)) {
        if (polled == 0) {
            ReleaseConsole.Output("Socket timeout connecting\n");
            Shut();
            return -5;
        }
        ReleaseConsole.Output("Socket error selecting %d\n", errno);
        Shut();
        return -6;
    }
    // Writable with a pending error: refused or unreachable.
    if (const int pending = PendingError(descriptor); pending != 0) {
        ReleaseConsole.Output("socket error connecting %d\n", pending);
        Network.lastError = pending;
        Shut();
        return -1;
    }
    return 0;
}

bool zkSocket::ReadExactly(uint8_t* into, int64_t n, int64_t deadline) {
    int64_t got = 0;
    while (got < n) {
        Network_PollServers();
        if (closing || descriptor < 0) return false;
        const int64_t r = recv(descriptor, into + got, static_cast<size_t>(n - got), MSG_DONTWAIT);
        if (r > 0) {
            got += r;
            continue;
        }
        if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
        if (SteadyMicros() >= deadline) return false;
        pollfd p{descriptor, POLLIN, 0};
        poll(&p, 1, kWaitSliceMs);
    }
    return true;
}

int zkSocket::ConnectAndLogin(const char* host, int32_t toPort) {
    const int r = Connect(host, toPort);
    if (r != 0) return r;
    if (Network.nonBlockingConnect) {
        handshakeAfterConnect = true;
        return 0;
    }
    // The waits poll the servers, whose events may destroy this socket: it
    // stays allocated until this returns.
    PollScope scope;
    uint8_t greeting[kGreetingSize];
    if (!ReadExactly(greeting, kGreetingSize, SteadyMicros() + kLoginWaitUs) ||
        std::memcmp(greeting, kGreeting, kGreetingSize) != 0) {
        Shut();
        return -1;
    }
    uint8_t login[kLoginSize];
    WriteHandshake(login, kLoginWordA, kLoginWordB, kLoginSize);
    uint8_t answer[kAnswerSize];
    if (SendAll(login, kLoginSize) != kLoginSize ||
        !ReadExactly(answer, kAnswerSize, SteadyMicros() + kLoginWaitUs) ||
        !IsHandshake(answer, kAnswerSize, kAnswerWordA, kAnswerWordB, kAnswerSize)) {
        Shut();
        return -1;
    }
    ReleaseConsole.Output("Socket Connected.\n");
    return 0;
}

void zkSocket::PollConnect() {
    if (connecting) {
        int polled = 0;
        if (descriptor >= 0 && Writable(descriptor, 0, &polled)) {
            connecting = false;
            // Reading the pending error clears it, so a refusal is reported
            // now: the next look would find the descriptor clean.
            if (PendingError(descriptor) != 0) {
                Shut();
                Network_PostConnectResultEvent(entryIndex, false);
                return;
            }
            if (!handshakeAfterConnect) {
                Network_PostConnectResultEvent(entryIndex, true);
                return;
            }
            handshakeState = 0;
            handshakePending = true;
        } else if (descriptor < 0 || Timing_Time() - connectStart >
                                         static_cast<int64_t>(Network.connectTimeoutMs) * 1000) {
            connecting = false;
            Shut();
            Network_PostConnectResultEvent(entryIndex, false);
            return;
        } else {
            return;
        }
    }
    if (!handshakePending) return;
    const int step = Handshake();
    if (step == 1) return;
    handshakePending = false;
    Network_PostConnectResultEvent(entryIndex, step == 2);
}

// Each message is read by its own length once that many bytes wait: the
// server may send packets right behind its answer. Fewer bytes than that wait
// until the connect time-out.
int zkSocket::Handshake() {
    const int64_t now = Timing_Time();
    const bool expired =
        now - handshakeStart > static_cast<int64_t>(Network.connectTimeoutMs) * 1000;
    switch (handshakeState) {
        case 0:
            handshakeStart = now;
            ReleaseConsole.Output("handshake start %lld\n", static_cast<long long>(now));
            handshakeState = 1;
            return 1;
        case 1: {
            const int waiting = Waiting(descriptor);
            ReleaseConsole.Output("handshake wait1 peek %d\n", waiting);
            if (waiting < kGreetingSize && !expired) {
                if (waiting > 0)
                    ReleaseConsole.Output("handshake wait1 %d < %d\n", waiting, kGreetingSize);
                return 1;
            }
            if (waiting < kGreetingSize) {
                ReleaseConsole.Output("handshake wait1 time_expired %lld %lld\n",
                                      static_cast<long long>(handshakeStart),
                                      static_cast<long long>(now));
                Shut();
                return 0;
            }
            uint8_t greeting[kGreetingSize];
            const int64_t got = recv(descriptor, greeting, sizeof greeting, MSG_DONTWAIT);
            ReleaseConsole.Output("handshake wait1 read %d\n", static_cast<int>(got));
            if (got != kGreetingSize || std::memcmp(greeting, kGreeting, kGreetingSize) != 0) {
                Shut();
                return 0;
            }
            uint8_t login[kLoginSize];
            WriteHandshake(login, kLoginWordA, kLoginWordB, kLoginSize);
            if (SendAll(login, kLoginSize) != kLoginSize) {
                Shut();
                return 0;
            }
            handshakeStart = now;
            handshakeState = 3;
            return 1;
        }
        default: {
            const int waiting = Waiting(descriptor);
            ReleaseConsole.Output("handshake wait2 peek %d\n", waiting);
            if (waiting < kAnswerSize && !expired) return 1;
            if (waiting < kAnswerSize) {
                Shut();
                return 0;
            }
            uint8_t answer[kAnswerSize];
            const int64_t got = recv(descriptor, answer, sizeof answer, MSG_DONTWAIT);
            if (!IsHandshake(answer, got, kAnswerWordA, kAnswerWordB, kAnswerSize)) {
                Shut();
                return 0;
            }
            ReleaseConsole.Output("Socket Connected.\n");
            return 2;
        }
    }
}
