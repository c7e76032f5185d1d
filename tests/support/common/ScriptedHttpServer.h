// A raw-socket HTTP server on 127.0.0.1 for the client's tests: each path
// answers as scripted (status, headers, body, a delay, a drop after some body
// bytes, Range honoured or ignored or answered from the wrong offset), and
// every raw request is recorded, since escaping is a matter of exact bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct CScriptedAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double delay = 0;              // seconds before the answer
    size_t dropAfter = SIZE_MAX;   // body bytes sent before the connection is cut
    double stallAfterDrop = 0;     // hold the cut connection open this long, or until the client hangs up
    double trickleAfterDrop = 0;   // then the rest a byte a second for this long, or until the client hangs up
    bool honourRange = true;       // answer "Range: bytes=N-" with a 206
    long long rangeStartShift = 0; // a 206 claiming this many bytes off
    bool endless = false;          // the body sent again and again, without a length, until the client hangs up
};

class CScriptedHttpServer {
public:
    CScriptedHttpServer();
    ~CScriptedHttpServer();
    CScriptedHttpServer(const CScriptedHttpServer&) = delete;
    CScriptedHttpServer& operator=(const CScriptedHttpServer&) = delete;

    uint16_t Port() const { return m_port; }
    std::string Url(const std::string& target) const;
    // The answer to a path (the target before "?"); others get a 404.
    void SetAnswer(const std::string& path, CScriptedAnswer answer);
    // Each request's target as sent, and its whole head.
    std::vector<std::string> Targets() const;
    std::vector<std::string> Heads() const;
    std::vector<std::string> Bodies() const;

private:
    void Run();
    void Serve(int fd);

    int m_listen = -1;
    int m_stopPipe[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, CScriptedAnswer> m_answers;
    std::vector<std::string> m_targets;
    std::vector<std::string> m_heads;
    std::vector<std::string> m_bodies;
};
