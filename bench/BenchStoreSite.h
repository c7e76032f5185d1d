// The test store site on a run loop of its own thread, so that a blocking
// client can fetch from it as well as the platform's: set up once by the
// caller's function on that thread (its pages and answers), its request log
// cleared every second so a long run does not grow it.
#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Net/HttpClient.h"
#include "support/store/StoreSite.h"

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>

class CBenchStoreSite {
public:
    explicit CBenchStoreSite(std::function<void(StoreSite&)> setUp)
    {
        std::promise<std::string> origin;
        auto ready = origin.get_future();
        m_thread = std::thread([this, &origin, &setUp] {
            pf::CSystemClock clock;
            pf::CRunLoop loop(clock);
            StoreSite site(loop);
            setUp(site);
            m_loop = &loop;
            origin.set_value(site.Started() ? site.Origin() : std::string());
            while (!m_stop) {
                loop.RunUntil([this] { return m_stop.load(); }, 1);
                site.ClearRequests();
            }
            m_loop = nullptr;
        });
        m_origin = ready.get();
    }
    ~CBenchStoreSite()
    {
        m_stop = true;
        if (pf::CRunLoop* loop = m_loop)
            loop->Post([] {});
        m_thread.join();
    }
    CBenchStoreSite(const CBenchStoreSite&) = delete;
    CBenchStoreSite& operator=(const CBenchStoreSite&) = delete;

    // Empty when the site did not start.
    const std::string& Origin() const { return m_origin; }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<pf::CRunLoop*> m_loop{nullptr};
    std::string m_origin;
};

// Our side of the store pairs, for its lifetime: a tablet, no log lines, a
// main run loop on the system clock, and the platform's HTTP client
// confined to loopback, as the application's store screens run.
class CBenchStoreMain {
public:
    CBenchStoreMain() : m_device(pf::CurrentDevice()), loop(m_clock)
    {
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
        m_log = pf::SetLogSink([](pf::ELogLevel, std::string_view) {});
        pf::SetMainRunLoop(&loop);
        pf::CHttpClientConfig config;
        config.loopbackOnly = true;
        pf::CHttpClient::SetSharedConfig(config);
    }
    ~CBenchStoreMain()
    {
        pf::SetMainRunLoop(nullptr);
        pf::SetLogSink(m_log);
        pf::SetCurrentDevice(m_device);
    }
    CBenchStoreMain(const CBenchStoreMain&) = delete;
    CBenchStoreMain& operator=(const CBenchStoreMain&) = delete;

private:
    pf::CDeviceFacts m_device;
    pf::LogSink m_log;
    pf::CSystemClock m_clock;

public:
    pf::CRunLoop loop;
};
