// HttpDownload: a 256 MiB file served on loopback by the platform's HTTP
// server (on a run loop of its own thread), fetched by our client as a
// resumable download (temporary file, then renamed into place) and by
// libcurl's easy interface writing the same file with the same receive
// buffer.
#include <benchmark/benchmark.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Net/HttpClient.h"
#include "bench/BenchHttpServer.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// Times fetching one 256 MiB file over loopback in two ways, each ending in a file on disk whose
// size is checked. The fixture writes the file and starts the server on first use, and both
// benchmarks take the URL and the destination path from it, so they have to run one after the
// other. Each iteration deletes what it fetched, so the next one starts without a destination
// file.
constexpr size_t kFileSize = size_t(256) << 20;

// The served file and the loopback server, made once for both halves.
class CDownloadFixture {
public:
    CDownloadFixture()
    {
        m_folder = std::filesystem::temp_directory_path() / ("orvia-http-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "root");
        {
            // The inner scope closes the stream, so the whole file is on disk before the server
            // starts.
            std::ofstream out(m_folder / "root" / "book.bin", std::ios::binary);
            std::string block(1 << 20, '\0');
            for (size_t m = 0; m < kFileSize / block.size(); ++m) {
                // Byte i of block m is (i * 131 + m) mod 256: block 0 begins 0, 131, 6 and block 1
                // begins 1, 132, 7, so no two of the 256 blocks are alike.
                for (size_t i = 0; i < block.size(); ++i)
                    block[i] = static_cast<char>(i * 131 + m);
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
        }
        m_server = std::make_unique<CBenchHttpServer>((m_folder / "root").string());
        m_url = m_server->Url("/book.bin");
    }
    ~CDownloadFixture()
    {
        // The server goes before the folder it serves. The error_code overload keeps a failed
        // removal from throwing out of the destructor.
        m_server.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    const std::string& Url() const { return m_url; }
    std::string Destination() const { return (m_folder / "dest.bin").string(); }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<CBenchHttpServer> m_server;
    std::string m_url;
};

CDownloadFixture& Fixture()
{
    // Built on the first call, which both benchmarks make ahead of their timed loops.
    static CDownloadFixture fixture;
    return fixture;
}

class CDone final : public IHttpRequestDelegate {
public:
    void RequestFinished(CHttpRequest&) override { finished = true; }
    void RequestFailed(CHttpRequest&) override { failed = true; }
    bool finished = false;
    bool failed = false;
};

void BM_HttpDownload_ours(benchmark::State& state)
{
    CDownloadFixture& fixture = Fixture();
    CSystemClock clock;
    CRunLoop loop(clock);
    SetMainRunLoop(&loop);
    CHttpClientConfig config;
    config.loopbackOnly = true;
    CHttpClient client(config);
    const std::string dest = fixture.Destination();
    for (auto _ : state) {
        // Declared before the request, which holds a plain pointer to it, so it is destroyed after
        // the local request handle.
        CDone done;
        auto request = CHttpRequest::Create(fixture.Url());
        request->SetDownloadDestination(dest, dest + ".temp");
        request->SetAllowResume(true);
        request->SetTimeout(kFileDownloadTimeout);
        request->SetDelegate(&done);
        request->Start(&client);
        loop.RunUntil([&] { return done.finished || done.failed; }, 120);
        // A wait that ends with neither flag set counts as a failure too. Testing finished first
        // keeps file_size, which throws on a missing file, from running after a failed request.
        if (!done.finished || std::filesystem::file_size(dest) != kFileSize)
            state.SkipWithError("download failed");
        std::remove(dest.c_str());
    }
    // The loop is a local, so the global pointer to it is cleared before it goes away.
    SetMainRunLoop(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

size_t WriteToFile(char* data, size_t size, size_t count, void* user)
{
    // fwrite counts items, while libcurl expects bytes; a total below size * count makes it abort
    // the transfer.
    return std::fwrite(data, size, count, static_cast<FILE*>(user)) * size;
}

void BM_HttpDownload_ref(benchmark::State& state)
{
    CDownloadFixture& fixture = Fixture();
    const std::string dest = fixture.Destination();
    for (auto _ : state) {
        FILE* file = std::fopen(dest.c_str(), "wb");
        // A new handle each round, so no connection is carried over from the round before.
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, fixture.Url().c_str());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
        // The receive buffer our client uses, so that the pair compares the
        // clients and not their buffer sizes.
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
        const CURLcode code = curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        // Closing flushes the stdio buffer; file_size could come out short before that.
        std::fclose(file);
        if (code != CURLE_OK || std::filesystem::file_size(dest) != kFileSize)
            state.SkipWithError("download failed");
        std::remove(dest.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

} // namespace

// Wall time, because the server works on another thread and waiting for it costs this thread no
// CPU time.
BENCHMARK(BM_HttpDownload_ours)->Name("HttpDownload/ours")->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_HttpDownload_ref)->Name("HttpDownload/ref")->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
