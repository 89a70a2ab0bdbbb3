// zkSocket's descriptors: creation, options, binding, listening, peer
// addresses and closing.
#include "engine/net/packet_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "engine/net/socket_table.h"
#include "engine/runtime/console.h"

namespace {

constexpr int64_t kAcceptedReceiveSize = 4096;

int SetOption(int descriptor, int level, int name, const void* value, socklen_t size) {
    return setsockopt(descriptor, level, name, value, size);
}

// Splits milliseconds into seconds and microseconds: 1500 gives 1 s and 500000 us. Zero or less
// stays all zero, which the socket options take as no time-out.
timeval Milliseconds(int32_t ms) {
    timeval t{};
    if (ms > 0) {
        t.tv_sec = ms / 1000;
        t.tv_usec = (ms % 1000) * 1000;
    }
    return t;
}

}  // namespace

zkSocket::zkSocket(int32_t socketType) : type(socketType) {
    Network.lastError = 0;
}

// Takes ownership: the destructor closes the adopted descriptor.
zkSocket::zkSocket(int adopted, int32_t socketType, bool allocate)
    : descriptor(adopted), type(socketType) {
    Network.lastError = 0;
    if (allocate) SetReceiveBufferSize(kAcceptedReceiveSize);
}

zkSocket::~zkSocket() {
    Close();
}

// Only SOCKET_UDP becomes a datagram socket; types 3 and 4 get a stream. Setting both flags at
// creation leaves no moment when a child process could inherit the descriptor.
int zkSocket::CreateDescriptor() {
    const int kind = type == SOCKET_UDP ? SOCK_DGRAM : SOCK_STREAM;
    descriptor = socket(AF_INET, kind | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    return descriptor;
}

// The address comes in host byte order and is swapped here.
int zkSocket::Bind(uint32_t address, int32_t bindPort) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(static_cast<uint16_t>(bindPort));
    const int r = bind(descriptor, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    if (r != 0)
        ReleaseConsole.Output("Error: Socket %d Can't bind port %d -- %d\n", descriptor, bindPort,
                              errno);
    return r;
}

int zkSocket::Listen(int backlog) {
    const int r = listen(descriptor, backlog);
    if (r != 0) ReleaseConsole.Output("Error: Can't listen to socket\n");
    return r;
}

int zkSocket::CreateAndConfigure() {
    if (type != SOCKET_TCP && type != SOCKET_UDP) return -1;
    // A descriptor already held is kept, because CreateDescriptor overwrites the field without
    // closing it.
    if (descriptor < 0 && CreateDescriptor() < 0) {
        ReleaseConsole.Output("Error: Can't create socket\n");
        return -1;
    }
    if (type == SOCKET_TCP) {
        const int on = 1;
        int r = SetOption(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (r != 0) return r;
        // With lingering off, close returns at once and the system still tries to send what is
        // queued.
        const linger off{0, 0};
        r = SetOption(descriptor, SOL_SOCKET, SO_LINGER, &off, sizeof off);
        if (r != 0) return r;
    }
    return SetTimeouts(readTimeout, writeTimeout);
}

// The fields are stored even when an option fails. Calls on a non-blocking descriptor do not wait
// on these options.
int zkSocket::SetTimeouts(int32_t read, int32_t write) {
    readTimeout = read;
    writeTimeout = write;
    const timeval r = Milliseconds(read), w = Milliseconds(write);
    int result = SetOption(descriptor, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r);
    if (result == 0) result = SetOption(descriptor, SOL_SOCKET, SO_SNDTIMEO, &w, sizeof w);
    return result;
}

int zkSocket::ClearLinger() {
    const linger off{0, 0};
    return SetOption(descriptor, SOL_SOCKET, SO_LINGER, &off, sizeof off);
}

// On failure the earlier address text and port stay as they were.
void zkSocket::ReadPeerAddress() {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return;
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    addressText = text;
    otherPort = ntohs(peer.sin_port);
}

// After binding to port 0 this tells which port the system picked.
int32_t zkSocket::BoundPort() const {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    if (descriptor < 0 || getsockname(descriptor, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// The field goes to -1 because the system reuses descriptor numbers: a second close could hit an
// unrelated file.
void zkSocket::Shut() {
    if (descriptor < 0) return;
    shutdown(descriptor, SHUT_RDWR);
    close(descriptor);
    descriptor = -1;
}

// May be called repeatedly, as the destructor does after an explicit Close; each descriptor is
// checked on its own.
void zkSocket::Close() {
    Shut();
    if (broadcastDescriptor >= 0) {
        close(broadcastDescriptor);
        broadcastDescriptor = -1;
    }
}
