// StoreRequests: 2,000 GETs of a 4 KiB XML answer, one after another,
// served on loopback by the platform's HTTP server (on a run loop of its own
// thread). Ours: a new store connection per request, its URL built and
// escaped, the answer delivered on the main run loop. Ref: libcurl's easy
// interface with one handle reused for every request. Both count the
// answers and bytes they received.
#include <benchmark/benchmark.h>

#include "Classes/BookStore/Net/NetConnection.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/HttpServer.h"

#include <curl/curl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

constexpr int kRequests = 2000;
// Both halves check the bytes they received against this size, so Answer has to return exactly
// this many.
constexpr size_t kAnswerSize = 4096;

std::string Answer()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><List><TotalCount>2000</TotalCount>";
    // Stops within 64 bytes of the full size or just past that mark. The head is 73 bytes and a
    // record 67 or 68, so the loop ends after 59 records at 4075 bytes, and the closing tag makes
    // it 4082.
    for (int i = 0; xml.size() < kAnswerSize - 64; ++i)
        xml += "<Record><Title>Book " + std::to_string(i) + "</Title><Identifier>" + std::to_string(1000 + i) +
               "</Identifier></Record>";
    xml += "</List>";
    // Pads to 4089 with spaces, here 7, and the empty comment's 7 bytes bring it to 4096. XML
    // allows both after the root element. Longer records or a longer head could push the text past
    // 4089, and resize would then cut the closing tag instead of padding.
    xml.resize(kAnswerSize - 7, ' ');
    xml += "<!---->";
    return xml;
}

// The answer file and the loopback server, made once for both halves.
class CStoreFixture {
public:
    CStoreFixture()
    {
        // The process id keeps two runs at the same time from sharing, and deleting, one folder.
        m_folder = std::filesystem::temp_directory_path() / ("orvia-store-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the server is started.
        std::ofstream(m_folder / "mobile.mvc", std::ios::binary) << Answer();
        std::promise<uint16_t> port;
        auto ready = port.get_future();
        // The loop and server are locals of this thread, so they are created, run and destroyed on
        // it. The members it reads are already initialised, as the thread starts in the
        // constructor's body.
        m_thread = std::thread([this, &port] {
            CSystemClock clock;
            CRunLoop loop(clock);
            CHttpServerConfig config;
            config.address = "127.0.0.1";
            // Port 0 lets the system choose a free port. The real one is known only after Start,
            // which is why it comes back through the promise.
            config.port = 0;
            config.documentRoot = m_folder.string();
            CHttpServer server(loop, config);
            server.Start();
            m_loop = &loop;
            port.set_value(server.Port());
            while (!m_stop)
                loop.RunUntil([this] { return m_stop.load(); }, 1);
            m_loop = nullptr;
        });
        // Waits in get until the server has started, so a constructed fixture has a complete base
        // URL.
        m_base = "http://127.0.0.1:" + std::to_string(ready.get()) + "/mobile.mvc?";
    }
    ~CStoreFixture()
    {
        m_stop = true;
        if (CRunLoop* loop = m_loop)
            loop->Post([] {});
        // Joined before the folder is removed, so the server is gone by the time its files are.
        m_thread.join();
        std::error_code ec;
        // The overload with an error code reports a failure there and does not throw, which
        // matters in a destructor.
        std::filesystem::remove_all(m_folder, ec);
    }
    const std::string& Base() const { return m_base; }

private:
    std::filesystem::path m_folder;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<CRunLoop*> m_loop{nullptr};
    std::string m_base;
};

CStoreFixture& Fixture()
{
    // Built on the first call, which both benchmarks make before their timed loops, and destroyed
    // at program exit.
    static CStoreFixture fixture;
    return fixture;
}

// The reference spells the same query out in its URL; keep the two equal so that both halves ask
// for the same thing.
const char16_t kQuery[] = u"api=getbooklist&type=recommend&pageNo=1&pageSize=10&token=QXRT70859MW";

// Collects the outcome of one request at a time. Both callbacks set done, so the wait ends on
// failure as well as on success, while failed stays set and stops further requests. The counts run
// on over all iterations.
class CAnswers final : public RequestSessionDelegate {
public:
    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
    void downloadDidFinish(CHttpRequest& request) override
    {
        ++answers;
        bytes += request.ResponseBody().size();
        done = true;
    }
    void didFailWithError(NetConnection&, const CHttpError&) override
    {
        failed = true;
        done = true;
    }
    int answers = 0;
    size_t bytes = 0;
    bool done = false;
    bool failed = false;
};

void BM_StoreRequests_ours(benchmark::State& state)
{
    CStoreFixture& fixture = Fixture();
    CSystemClock clock;
    CRunLoop loop(clock);
    // Set before the first request because answers are delivered on the main run loop, and reset
    // after the timed loop because this one is a local about to be destroyed.
    SetMainRunLoop(&loop);
    CHttpClientConfig config;
    config.loopbackOnly = true;
    CHttpClient client(config);
    const std::u16string base = FromUTF8(fixture.Base());
    CAnswers answers;
    for (auto _ : state) {
        for (int i = 0; i < kRequests && !answers.failed; ++i) {
            NetConnection connection;
            connection.setClient(&client);
            connection.setDelegate(&answers);
            connection.setStrHost(base);
            connection.setStrRequest(kQuery);
            // Must be cleared before sending: still true from the previous answer, it would end
            // the wait at once. The connection stays in scope until the wait is over.
            answers.done = false;
            connection.sendRequestByGET();
            loop.RunUntil([&] { return answers.done; }, 30);
        }
    }
    SetMainRunLoop(nullptr);
    if (answers.failed || answers.bytes != size_t(answers.answers) * kAnswerSize)
        state.SkipWithError("a request failed");
    // An average per iteration, 2000 when the requests were answered.
    state.counters["answers"] = double(answers.answers) / double(state.iterations());
    state.counters["bytes"] = double(answers.bytes) / double(state.iterations());
}

size_t Count(char* /*data*/, size_t size, size_t count, void* user)
{
    *static_cast<size_t*>(user) += size * count;
    // Counts the bytes without keeping them. Returning less than was offered would make libcurl
    // abort the transfer.
    return size * count;
}

void BM_StoreRequests_ref(benchmark::State& state)
{
    CStoreFixture& fixture = Fixture();
    const std::string url = fixture.Base() + "api=getbooklist&type=recommend&pageNo=1&pageSize=10&token=QXRT70859MW";
    // Reusing one handle lets libcurl keep its connection open from one request to the next where
    // the server allows it.
    CURL* easy = curl_easy_init();
    size_t bytes = 0;
    int answers = 0;
    bool failed = false;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Count);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
    for (auto _ : state) {
        for (int i = 0; i < kRequests && !failed; ++i) {
            // CURLE_OK also covers an HTTP error status; the byte check after the loop catches an
            // answer whose size is not 4096.
            failed = curl_easy_perform(easy) != CURLE_OK;
            ++answers;
        }
    }
    curl_easy_cleanup(easy);
    if (failed || bytes != size_t(answers) * kAnswerSize)
        state.SkipWithError("a request failed");
    state.counters["answers"] = double(answers) / double(state.iterations());
    state.counters["bytes"] = double(bytes) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_StoreRequests_ours)->Name("StoreRequests/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreRequests_ref)->Name("StoreRequests/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
