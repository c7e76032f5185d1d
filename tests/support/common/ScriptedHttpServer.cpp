/*
 * Runs a small HTTP server on the loopback interface that plays back prepared answers, including
 * slow, cut-off and endless ones. One background thread accepts a connection, serves it to the end
 * and then takes the next, so requests are handled strictly in turn. The mutex guards the answers
 * and the recorded requests, which the test's thread and the server's share. A byte in the stop
 * pipe ends the thread; it is not read out, so each later poll sees it too.
 */
#include "support/common/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung up
// into an error return; otherwise SIGPIPE could end the test program.
bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Searches a lower-cased copy but cuts the value from the original, keeping its case. The line
// break in the key ties the name to the start of a line, so "Range" does not match inside
// "X-Range:".
std::string HeaderValue(const std::string& head, const std::string& name)
{
    std::string lower = head;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string key = "\r\n" + name + ":";
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find(key);
    if (at == std::string::npos)
        return std::string();
    size_t from = at + key.size();
    while (from < head.size() && head[from] == ' ')
        ++from;
    return head.substr(from, head.find("\r\n", from) - from);
}

} // namespace

CScriptedHttpServer::CScriptedHttpServer()
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, so the system picks a free one, which getsockname then reads back.
    bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listen, 16);
    socklen_t length = sizeof address;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    [[maybe_unused]] const int made = pipe(m_stopPipe);
    // Started last, because Run uses the listening socket and the pipe at once.
    m_thread = std::thread([this] { Run(); });
}

CScriptedHttpServer::~CScriptedHttpServer()
{
    // The thread must be told to stop and joined before the descriptors it polls are closed. The
    // join waits for an answer in progress.
    [[maybe_unused]] const ssize_t n = write(m_stopPipe[1], "x", 1);
    m_thread.join();
    close(m_listen);
    close(m_stopPipe[0]);
    close(m_stopPipe[1]);
}

std::string CScriptedHttpServer::Url(const std::string& target) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + target;
}

void CScriptedHttpServer::SetAnswer(const std::string& path, CScriptedAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[path] = std::move(answer);
}

std::vector<std::string> CScriptedHttpServer::Targets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_targets;
}

std::vector<std::string> CScriptedHttpServer::Heads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heads;
}

std::vector<std::string> CScriptedHttpServer::Bodies() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bodies;
}

void CScriptedHttpServer::Run()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Two seconds without data end a recv, so a silent client cannot hold up the single thread
        // for good.
        timeval tv{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        Serve(fd);
        close(fd);
    }
}

void CScriptedHttpServer::Serve(int fd)
{
    // One request per connection: every answer closes.
    std::string in;
    char buffer[8192];
    size_t end;
    // The head may arrive in pieces, and the last piece may already carry some of the body.
    while ((end = in.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        in.append(buffer, static_cast<size_t>(n));
    }
    // Keeps the last header's line break, which HeaderValue looks for as the end of the value.
    const std::string head = in.substr(0, end + 2);
    std::string body = in.substr(end + 4);
    // Without the header the text is empty and the length 0, so no body is awaited.
    const size_t length = std::strtoull(HeaderValue(head, "Content-Length").c_str(), nullptr, 10);
    while (body.size() < length) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        body.append(buffer, static_cast<size_t>(n));
    }
    const size_t sp1 = head.find(' ');
    const std::string target = head.substr(sp1 + 1, head.find(' ', sp1 + 1) - sp1 - 1);
    CScriptedAnswer answer;
    answer.status = 404;
    {
        // The request is recorded before it is answered, so a test holding the answer finds it in
        // the lists. Copying the answer lets the delay and the sending run without the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_targets.push_back(target);
        m_heads.push_back(head);
        m_bodies.push_back(body);
        // The query is left out of the lookup: "/a?b=1" is recorded whole but finds the answer for
        // "/a".
        const auto it = m_answers.find(target.substr(0, target.find('?')));
        if (it != m_answers.end())
            answer = it->second;
    }
    if (answer.delay > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(answer.delay));
    std::string content = answer.body;
    int status = answer.status;
    std::string extra;
    const std::string range = HeaderValue(head, "Range");
    // Just the start of the range counts. For 10 bytes, "bytes=4-" sends the last six with "bytes
    // 4-9/10"; a shift of 1 claims 5 while the same bytes go out. A start at or past the end gets
    // the whole content with status 200.
    if (status == 200 && answer.honourRange && range.rfind("bytes=", 0) == 0) {
        const size_t from = std::strtoull(range.c_str() + 6, nullptr, 10);
        if (from < content.size()) {
            const long long claimed = static_cast<long long>(from) + answer.rangeStartShift;
            extra = "Content-Range: bytes " + std::to_string(claimed) + "-" + std::to_string(content.size() - 1) + "/" +
                    std::to_string(content.size()) + "\r\n";
            content = content.substr(from);
            status = 206;
        }
    }
    std::string out = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\n";
    for (const auto& [k, v] : answer.headers)
        out += k + ": " + v + "\r\n";
    if (answer.endless) {
        // Closed by the client, or by a send that stays blocked past the
        // socket's time-out; a minute at most either way.
        out += "Connection: close\r\n\r\n";
        timeval tv{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // An empty piece would make SendAll succeed at once and the loop below spin without
        // sending.
        const std::string piece = content.empty() ? std::string(4096, 'x') : content;
        if (!SendAll(fd, out.data(), out.size()))
            return;
        while (std::chrono::steady_clock::now() < until && SendAll(fd, piece.data(), piece.size())) {
        }
        return;
    }
    out += extra;
    // The full length is announced even if dropAfter cuts the body short, so the client can tell
    // that bytes are missing.
    out += "Content-Length: " + std::to_string(content.size()) + "\r\nConnection: close\r\n\r\n";
    SendAll(fd, out.data(), out.size());
    size_t sent = std::min(content.size(), answer.dropAfter);
    SendAll(fd, content.data(), sent);
    // A slow server that never goes quiet long enough to time out.
    const auto trickleEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(answer.trickleAfterDrop);
    while (sent < content.size() && std::chrono::steady_clock::now() < trickleEnd) {
        pollfd hold[2] = {{fd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        // The poll doubles as a one-second timer: 0 means nothing happened, and one more byte goes
        // out. Input, a hang-up or the stop byte ends the answer.
        if (poll(hold, 2, 1000) != 0 || !SendAll(fd, content.data() + sent, 1))
            return;
        ++sent;
    }
    if (sent < content.size() && answer.stallAfterDrop > 0) {
        // Held until the time is up or the client hangs up (a paused
        // download), whichever comes first.
        pollfd hold[2] = {{fd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        // Seconds to milliseconds: 1.5 waits 1500. Watching the stop pipe lets the destructor cut
        // the wait short.
        poll(hold, 2, static_cast<int>(answer.stallAfterDrop * 1000));
    }
}
