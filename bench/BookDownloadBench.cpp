// BookDownload: a 256 MiB book served by the platform's HTTP server on
// 127.0.0.1 (on its own thread), downloaded as a whole process. Ours:
// `orvia library download` (the download queue's session, the OPDS handler
// and its connection through a ".temp" file, the library record added
// before and after the transfer). Ref: `curl -s -o` of the same URL.
//
// BookDownloadResume: the same book with 40% of it already received.
// Ours: `orvia library downloads resume` continuing the temporary file of a
// saved queue entry. Ref: `wget -c` continuing a copy of the same partial
// file. Both sides count the bytes they end with, which must be the book's.
#include <benchmark/benchmark.h>

#include "bench/BenchHttpServer.h"
#include "bench/BenchProcess.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kBookSize = size_t(256) << 20;
constexpr size_t kPartSize = kBookSize * 4 / 10;
const char kBookId[] = "bench-book";

// The served book, a library container and the loopback server, made once
// for all four sides.
class CBookDownloadFixture {
public:
    CBookDownloadFixture()
    {
        m_folder = std::filesystem::temp_directory_path() / ("orvia-book-download-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "root");
        {
            std::ofstream out(m_folder / "root" / "book.txt", std::ios::binary);
            std::string block(1 << 20, '\0');
            for (size_t m = 0; m < kBookSize / block.size(); ++m) {
                for (size_t i = 0; i < block.size(); ++i)
                    block[i] = static_cast<char>('a' + (i * 7 + m) % 26);
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
        }
        m_server = std::make_unique<CBenchHttpServer>((m_folder / "root").string());
        m_url = m_server->Url("/book.txt");
        m_orvia = BesideBenchmark("../tools/orvia");
        m_ready = !m_orvia.empty() && RunProcess({m_orvia, "library", "--home", Home(), "init"}) == 0;
    }
    ~CBookDownloadFixture()
    {
        m_server.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    bool Ready() const { return m_ready; }
    const std::string& Url() const { return m_url; }
    std::string Home() const { return (m_folder / "home").string(); }
    // Where the OPDS handler puts a TXT book of our identifier.
    std::string Saved() const { return Home() + "/Library/Caches/OnlineShop/OPDS/Books/TXT/" + kBookId + ".txt"; }
    std::string RefFile() const { return (m_folder / "ref.txt").string(); }
    int Orvia(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {m_orvia, "library", "--home", Home()});
        return RunProcess(args);
    }
    // The first 40% of the book at path.
    void WritePart(const std::string& path) const
    {
        std::ifstream in(m_folder / "root" / "book.txt", std::ios::binary);
        std::string part(kPartSize, '\0');
        in.read(part.data(), static_cast<std::streamsize>(part.size()));
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(part.data(), std::streamsize(part.size()));
    }
    // The saved queue as the library screen leaves it when the application
    // ends during the transfer.
    void WriteQueue() const
    {
        std::filesystem::create_directories(Home() + "/Library/UserData/Outlines");
        std::ofstream(Home() + "/Library/UserData/Outlines/downloadingsessions.plist", std::ios::trunc)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><dict>"
               "<key>strIdentifier</key><string>"
            << kBookId << "</string><key>type</key><integer>3</integer><key>downloadtype</key><integer>2</integer>"
            << "<key>requestSaveUrl</key><string>" << m_url << "</string><key>filePath</key><string>" << Saved()
            << "</string></dict></array></plist>\n";
    }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<CBenchHttpServer> m_server;
    std::string m_url;
    std::string m_orvia;
    bool m_ready = false;
};

CBookDownloadFixture& BookFixture()
{
    static CBookDownloadFixture fixture;
    return fixture;
}

size_t SizeOf(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size_t(size);
}

void Remove(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

void Finish(benchmark::State& state, bool failed, size_t bytes)
{
    if (failed)
        state.SkipWithError("a download failed or its file is not the book");
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBookSize));
}

// One side: the untimed preparation, the timed run, and the file it ends
// with, which must be the whole book.
void TimeDownloads(benchmark::State& state, const std::function<void()>& prepare, const std::function<int()>& run,
                   const std::string& result)
{
    bool failed = !BookFixture().Ready();
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        failed |= run() != 0;
        bytes = SizeOf(result);
        failed |= bytes != kBookSize;
    }
    Remove(result);
    Finish(state, failed, bytes);
}

void BM_BookDownload_ours(benchmark::State& state)
{
    CBookDownloadFixture& f = BookFixture();
    TimeDownloads(
        state, [&] { Remove(f.Saved()); },
        [&] {
            return f.Orvia({"download", "--kind", "opds", "--id", kBookId, "--type", "7", f.Url()});
        },
        f.Saved());
}

void BM_BookDownload_ref(benchmark::State& state)
{
    CBookDownloadFixture& f = BookFixture();
    TimeDownloads(
        state, [&] { Remove(f.RefFile()); },
        [&] {
            return RunProcess({"curl", "-s", "--noproxy", "*", "-o", f.RefFile(), f.Url()});
        },
        f.RefFile());
}

void BM_BookDownloadResume_ours(benchmark::State& state)
{
    CBookDownloadFixture& f = BookFixture();
    TimeDownloads(
        state,
        [&] {
            Remove(f.Saved());
            std::filesystem::create_directories(std::filesystem::path(f.Saved()).parent_path());
            f.WritePart(f.Saved() + ".temp");
            f.WriteQueue();
        },
        [&] {
            return f.Orvia({"downloads", "resume", kBookId});
        },
        f.Saved());
}

void BM_BookDownloadResume_ref(benchmark::State& state)
{
    CBookDownloadFixture& f = BookFixture();
    TimeDownloads(
        state, [&] { f.WritePart(f.RefFile()); },
        [&] {
            return RunProcess({"wget", "-q", "--no-proxy", "-c", "-O", f.RefFile(), f.Url()});
        },
        f.RefFile());
}

} // namespace

BENCHMARK(BM_BookDownload_ours)->Name("BookDownload/ours")->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_BookDownload_ref)->Name("BookDownload/ref")->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_BookDownloadResume_ours)
    ->Name("BookDownloadResume/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();
BENCHMARK(BM_BookDownloadResume_ref)
    ->Name("BookDownloadResume/ref")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();

} // namespace ORVIA_UNITY_ID
