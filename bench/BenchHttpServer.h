// The platform's HTTP server serving a folder on 127.0.0.1, on a run loop of
// its own thread, for the pairs that fetch over loopback.
#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Net/HttpServer.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

// The constructor starts a thread that holds the clock, loop and server as locals, then blocks
// until that thread hands back the port, so Url works once construction ends. The destructor
// raises m_stop, posts an empty task to the loop and joins the thread. After construction the two
// threads share the atomics m_stop and m_loop.
class CBenchHttpServer {
public:
    explicit CBenchHttpServer(std::string documentRoot)
    {
        std::promise<uint16_t> port;
        auto ready = port.get_future();
        m_thread = std::thread([this, &port, root = std::move(documentRoot)] {
            pf::CSystemClock clock;
            pf::CRunLoop loop(clock);
            pf::CHttpServerConfig config;
            config.address = "127.0.0.1";
            // Port 0 lets the system pick a free port, so the number is read back after Start.
            config.port = 0;
            config.documentRoot = root;
            pf::CHttpServer server(loop, config);
            server.Start();
            // Set before the port is handed over, so the destructor can reach a loop that is still
            // running.
            m_loop = &loop;
            port.set_value(server.Port());
            while (!m_stop)
                loop.RunUntil([this] { return m_stop.load(); }, 1);
            m_loop = nullptr;
        });
        m_port = ready.get();
    }
    ~CBenchHttpServer()
    {
        m_stop = true;
        if (pf::CRunLoop* loop = m_loop)
            loop->Post([] {});
        m_thread.join();
    }
    CBenchHttpServer(const CBenchHttpServer&) = delete;
    CBenchHttpServer& operator=(const CBenchHttpServer&) = delete;

    // "http://127.0.0.1:PORT" and the path.
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<pf::CRunLoop*> m_loop{nullptr};
    uint16_t m_port = 0;
};
