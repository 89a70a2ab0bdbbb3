/*
 * Answers HTTP requests on a loopback TCP socket for a test. The constructor opens the listener
 * and starts a thread in Serve, which polls for a connection, parses one request with ReadRequest,
 * runs the test's handler on that same thread with the request and a reply object, and then closes
 * the connection. Both sending methods of the reply go through Raw, which a handler may also call
 * to write bytes of its own. The destructor raises the stop flag and joins the thread before it
 * closes the listener, because the thread polls that descriptor until it ends.
 */
#include "tests/common/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

// Reads the request head and its body (by Content-Length); false when the
// peer went away first.
bool ReadRequest(int socket, HttpTestRequest* request) {
    std::string data;
    char chunk[4096];
    size_t headEnd;
    // TCP may split the head anywhere, so the whole of data is searched again after each read.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = recv(socket, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        data.append(chunk, static_cast<size_t>(n));
    }
    const std::string head = data.substr(0, headEnd);
    std::string body = data.substr(headEnd + 4);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t space = first.find(' ');
    request->method = first.substr(0, space);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so this takes 6 - 3 - 1 = 2 characters from
    // 4, "/a".
    request->path = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        // The head was cut before its blank line, so the last header has no line end and takes the
        // rest.
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t value = colon + 1;
        while (value < line.size() && line[value] == ' ') ++value;
        request->headers[name] = line.substr(value);
    }
    const auto length = request->headers.find("content-length");
    // A request without the header counts as having no body, so the loop below does not wait for
    // one.
    const size_t wanted = length == request->headers.end() ? 0 : std::strtoul(length->second.c_str(), nullptr, 10);
    while (body.size() < wanted) {
        const ssize_t n = recv(socket, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        body.append(chunk, static_cast<size_t>(n));
    }
    request->body = body;
    return true;
}

}  // namespace

std::string HttpTestHead(int64_t length) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\n\r\n";
}

void HttpTestReply::Raw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a peer's hang-up into an error return instead of a SIGPIPE that would
        // end the test process; a short send continues from done.
        const ssize_t n = send(m_socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void HttpTestReply::Send(int status, const std::string& body, const std::string& headers) {
    Raw("HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n" + headers + "\r\n" + body);
}

void HttpTestReply::SendSlowly(int status, const std::string& body, int pieces, int pauseMs) {
    Raw("HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
    // Integer division leaves the remainder to the last piece: 10 bytes in 3 pieces go as 3, 3 and
    // 4. pieces must be at least 1.
    const size_t piece = body.size() / static_cast<size_t>(pieces);
    for (int i = 0; i < pieces; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        const size_t start = piece * static_cast<size_t>(i);
        Raw(body.substr(start, i + 1 == pieces ? std::string::npos : piece));
    }
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, so the system picks a free one, which getsockname reads back below.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(m_listener, 8) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("the loopback server cannot listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    m_stop = true;
    m_thread.join();
    close(m_listener);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackHttpServer::Serve() {
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        // The 20 ms limit bounds how long an idle thread takes to notice m_stop.
        if (poll(&p, 1, 20) <= 0) continue;
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0) continue;
        HttpTestRequest request;
        if (ReadRequest(client, &request)) {
            HttpTestReply reply(client);
            m_handler(request, reply);
        }
        shutdown(client, SHUT_RDWR);
        close(client);
    }
}
