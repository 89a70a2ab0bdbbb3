#include "engine/net/debug_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/net/debug_protocol.h"
#include "engine/net/debug_requests.h"
#include "engine/net/debugger_hooks.h"
#include "engine/net/packet_format.h"
#include "engine/runtime/console.h"

namespace {

std::unique_ptr<CDebugServer> g_server;

bool NonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

CDebugServer::~CDebugServer() {
    if (m_client >= 0) {
        close(m_client);
        if (m_loggedIn) Debug_SetConnected(false);
    }
    if (m_listen >= 0) close(m_listen);
}

bool CDebugServer::Listen(int32_t port, std::string* error) {
    if (port < 0 || port > 65535) {
        *error = "port out of range";
        return false;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
        !NonBlocking(fd)) {
        *error = std::strerror(errno);
        close(fd);
        return false;
    }
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    m_listen = fd;
    m_port = ntohs(a.sin_port);
    return true;
}

void CDebugServer::Poll() {
    // A request's handling never polls again (its input is being read).
    if (m_listen < 0 || m_polling) return;
    m_polling = true;
    PollOnce();
    m_polling = false;
}

void CDebugServer::PollOnce() {
    m_readLeft = readPerPoll;
    // Before any reading: a tool past the login time is not let in by a
    // login it sends late.
    if (m_client >= 0 && !m_loggedIn &&
        std::chrono::steady_clock::now() - m_accepted > loginTimeout)
        Drop("no login in time");
    Accept();
    if (m_client < 0) return;
    Read();
    if (m_client >= 0) HandleInput();
    if (m_client >= 0) Flush();
}

void CDebugServer::Accept() {
    // Every waiting connection is taken: the first when none is connected,
    // the others refused at once.
    for (int k = 0; k < 16; ++k) {
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        // A tool that closed its connection and connected again at once is
        // gone before its new connection exists, though its end may still
        // wait unread behind its last requests: the connected tool's input is
        // read (and its requests handled) first, so its end is seen and the
        // new connection taken, not refused as a second tool.
        if (m_client >= 0) Read();
        if (m_client >= 0) {
            (void)!send(fd, kRefusal, kRefusalSize, MSG_NOSIGNAL);
            close(fd);
            ReleaseConsole.Output("Debugger connection refused: a debugger is already connected\n");
            continue;
        }
        m_client = fd;
        m_loggedIn = false;
        m_in.clear();
        m_out.clear();
        m_lastDrop.clear();
        m_accepted = std::chrono::steady_clock::now();
        Queue(reinterpret_cast<const uint8_t*>(kGreeting), kGreetingSize);
    }
}

void CDebugServer::Read() {
    uint8_t chunk[65536];
    while (m_readLeft > 0) {
        const size_t want = std::min(sizeof chunk, m_readLeft);
        const ssize_t n = recv(m_client, chunk, want, 0);
        if (n == 0) {
            Drop("");  // the tool closed the connection
            return;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) Drop(std::strerror(errno));
            return;
        }
        m_in.insert(m_in.end(), chunk, chunk + n);
        m_readLeft -= static_cast<size_t>(n);
        // A complete request is at most kDebugMaxRequest bytes and a partial
        // one is refused as soon as its header is read, so the input never
        // holds more than one request and this poll's reading.
        HandleInput();
        if (m_client < 0) return;
    }
}

void CDebugServer::HandleInput() {
    size_t at = 0;
    if (!m_loggedIn) {
        if (m_in.size() < static_cast<size_t>(kLoginSize)) return;
        if (!IsHandshake(m_in.data(), kLoginSize, kLoginWordA, kLoginWordB, kLoginSize)) {
            Queue(reinterpret_cast<const uint8_t*>(kRefusal), kRefusalSize);
            Flush();
            Drop("bad login");
            return;
        }
        uint8_t answer[kAnswerSize];
        WriteHandshake(answer, kAnswerWordA, kAnswerWordB, kAnswerSize);
        Queue(answer, sizeof answer);
        m_loggedIn = true;
        Debug_SetConnected(true);
        // The tool found the runner: no more pings.
        DebuggerDestroyIPSocket();
        at = kLoginSize;
    }
    CDebugWriter reply;
    while (m_client >= 0) {
        CDebugRequestHeader header;
        std::string error;
        const DebugHeaderResult r =
            Debug_ReadRequestHeader(m_in.data() + at, m_in.size() - at, &header, &error);
        if (r == DebugHeaderResult::NeedMore) break;
        if (r == DebugHeaderResult::Bad) {
            ReleaseConsole.Output("Debugger connection closed: %s\n", error.c_str());
            Drop(error);
            return;
        }
        if (Debug_HandleRequest(m_in.data() + at, header.size, &reply))
            Queue(reply.Data().data(), reply.Size());
        at += header.size;
    }
    if (m_client >= 0) m_in.erase(m_in.begin(), m_in.begin() + static_cast<ptrdiff_t>(at));
}

void CDebugServer::Queue(const uint8_t* p, size_t n) {
    if (m_client < 0) return;
    if (m_out.size() + n > maxPending) {
        ReleaseConsole.Output("Debugger connection closed: more than %d reply bytes not read\n",
                              static_cast<int>(maxPending));
        Drop("replies not read");
        return;
    }
    m_out.insert(m_out.end(), p, p + n);
}

void CDebugServer::Flush() {
    size_t sent = 0;
    while (m_client >= 0 && sent < m_out.size()) {
        const ssize_t n = send(m_client, m_out.data() + sent, m_out.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) Drop(std::strerror(errno));
            break;
        }
        sent += static_cast<size_t>(n);
    }
    if (m_client >= 0) m_out.erase(m_out.begin(), m_out.begin() + static_cast<ptrdiff_t>(sent));
}

void CDebugServer::Drop(const std::string& why) {
    if (m_client < 0) return;
    close(m_client);
    m_client = -1;
    m_in.clear();
    m_out.clear();
    m_lastDrop = why;
    if (m_loggedIn) {
        m_loggedIn = false;
        // The tool is gone: the game runs on, its breakpoints and step gone
        // with it.
        Debugger.paused = false;
        Debug_SetConnected(false);
    }
}

bool DbgServer(int32_t port) {
    g_server.reset();
    for (int32_t k = 0; k < 5; ++k) {
        const int32_t p = port == 0 ? 0 : port + k;
        ReleaseConsole.Output("Creating Debugger server port:%d\n", p);
        auto server = std::make_unique<CDebugServer>();
        std::string error;
        if (server->Listen(p, &error)) {
            ReleaseConsole.Output("[DbgServer]%d\n", server->Port());
            g_server = std::move(server);
            DebuggerCreateIPSocket();
            return true;
        }
        if (port == 0) break;
    }
    return false;
}

CDebugServer* Debug_Server() {
    return g_server.get();
}

void Debug_DeleteServer() {
    // A poll thread must not outlive the server it polls.
    Debug_StopPollThread();
    g_server.reset();
}
