// The remote debugger's server: a TCP listener on the loopback address for
// one debugging tool at a time. The tool logs in as any client of the
// game's servers does (greeting, login, answer), then sends requests and
// reads replies (engine/net/debug_requests.h).
//
// The runner never starts one: DbgServer is called by nothing in the
// runner (tests start it). Bounds, as for the game's own sockets: a request
// above 1 MiB closes the connection before anything is kept for it; at most
// 4 MiB are read in one poll; replies a tool does not read are kept up to
// 4 MiB, then the tool is dropped; a tool that has not logged in within the
// login time-out is dropped; a second tool is refused while one is
// connected, but a tool that closed its connection is gone even when its
// end is still unread, so it can connect again at once. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDebugServer {
public:
    CDebugServer() = default;
    ~CDebugServer();
    CDebugServer(const CDebugServer&) = delete;
    CDebugServer& operator=(const CDebugServer&) = delete;

    // Listens on 127.0.0.1 at port (0: a port the system picks). False, with
    // the reason, when it cannot.
    bool Listen(int32_t port, std::string* error);
    // One pass: accept or refuse, greet, check the login, read and answer
    // the requests that are complete, send what is waiting. Never blocks.
    void Poll();
    int32_t Port() const { return m_port; }
    bool HasClient() const { return m_client >= 0; }
    bool LoggedIn() const { return m_loggedIn; }
    // True while a poll runs (a request is being handled).
    bool Polling() const { return m_polling; }
    // The reason the last connection was closed by this side ("" none).
    const std::string& LastDrop() const { return m_lastDrop; }

    std::chrono::milliseconds loginTimeout{10000};
    size_t maxPending = 4u << 20;    // unsent reply bytes
    size_t readPerPoll = 4u << 20;  // bytes read in one poll

private:
    void PollOnce();
    void Accept();
    void Read();
    void HandleInput();
    void Flush();
    void Drop(const std::string& why);
    void Queue(const uint8_t* p, size_t n);

    int m_listen = -1;
    int m_client = -1;
    int32_t m_port = 0;
    bool m_loggedIn = false;
    bool m_polling = false;
    std::chrono::steady_clock::time_point m_accepted;
    // What this poll may still read: readPerPoll less what it has read.
    size_t m_readLeft = 0;
    std::vector<uint8_t> m_in;
    std::vector<uint8_t> m_out;
    std::string m_lastDrop;
};

// Starts the debugger server at port, trying the four ports after it when
// one is taken: "Creating Debugger server port:%d" per attempt, "[DbgServer]%d"
// on success. False when no port could be had.
bool DbgServer(int32_t port);
// The server DbgServer started, or null.
CDebugServer* Debug_Server();
// Closes the server and its connection.
void Debug_DeleteServer();
