// ImportArchive/zip, ImportArchive/rar: an archive of 2,000 book files
// (128 KiB each, 256 MiB in all: word text, so deflate has work to do)
// handed in and unpacked into a scratch Documents by the library screen's
// `openBookfromWebsite` (entries streamed into temporary files and linked
// into place under their names; the queued additions are not run), as a
// deflated ZIP and as a stored RAR. Against libarchive reading the same
// archive and writing each entry's data into a new file of its name in the
// folder (`archive_read_data_into_fd`).
//
// The import removes the file handed in, so each round of either side gets
// a new hard link to the archive, and the reference removes its link as
// well; the unpacked books are removed between rounds. Both outside the
// timing.
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "bench/BenchRandom.h"
#include "tests/support/bytes/RarWriter.h"
#include "tools/gen/books/ZipWriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kBooks = 2000;
constexpr size_t kBookBytes = 128 * 1024;

// Text of words a book of the given number might hold.
std::vector<unsigned char> BookText(BenchRandom& r)
{
    static const char* const kWords[] = {"the",   "reader", "turned", "a",      "page",  "of",    "her",
                                         "book",  "and",    "light",  "fell",   "on",    "river", "stone",
                                         "house", "quiet",  "north",  "winter", "sang",  "slowly"};
    std::vector<unsigned char> text;
    text.reserve(kBookBytes + 16);
    while (text.size() < kBookBytes) {
        const char* word = kWords[r.Next() % (sizeof kWords / sizeof kWords[0])];
        text.insert(text.end(), word, word + std::char_traits<char>::length(word));
        text.push_back(r.Next() % 12 == 0 ? '\n' : ' ');
    }
    text.resize(kBookBytes);
    return text;
}

std::string BookName(int i)
{
    static const char* const kKinds[] = {"epub", "pdf", "txt", "velm"};
    char name[32];
    std::snprintf(name, sizeof name, "book%04d.%s", i, kKinds[i % 4]);
    return name;
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

// The two archives, made once; a container whose Documents the rounds
// unpack into.
struct ImportScene {
    std::string root;
    std::string home;
    std::string documents;
    std::string archives[2]; // the ZIP, the RAR
    bool ok = false;

    ImportScene()
    {
        char pattern[] = "/tmp/orvia-import-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        root = pattern;
        home = root + "/home";
        documents = home + "/Documents";
        std::error_code ec;
        std::filesystem::create_directories(documents, ec);
        BenchRandom r{110};
        CZipWriter zip;
        CRarWriter rar;
        for (int i = 0; i < kBooks; ++i) {
            const std::vector<unsigned char> text = BookText(r);
            zip.AddDeflated(BookName(i), text);
            RarTestEntry entry;
            entry.name = BookName(i);
            entry.data = text;
            rar.Add(entry);
        }
        archives[0] = root + "/books.zip";
        archives[1] = root + "/books.rar";
        ok = !ec && WriteBytes(archives[0], zip.Finish()) && WriteBytes(archives[1], rar.Finish());
    }
    ~ImportScene()
    {
        std::error_code ec;
        if (!root.empty())
            std::filesystem::remove_all(root, ec);
    }

    // A new link to the archive under the name it is handed in by.
    std::string HandIn(int kind) const
    {
        const std::string handed = root + (kind == 0 ? "/handed.zip" : "/handed.rar");
        ::unlink(handed.c_str());
        return ::link(archives[kind].c_str(), handed.c_str()) == 0 ? handed : std::string();
    }
    // The books unpacked by the last round, removed; how many there were.
    size_t Clear() const
    {
        size_t n = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(documents, ec)) {
            if (entry.is_regular_file(ec)) {
                ++n;
                std::filesystem::remove(entry.path(), ec);
            }
        }
        return n;
    }
};

ImportScene& TheScene()
{
    static ImportScene scene;
    return scene;
}

template <int kKind>
void ImportArchiveOurs(benchmark::State& state)
{
    ImportScene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("the archives cannot be made");
        return;
    }
    pf::CVirtualClock clock;
    pf::CRunLoop loop(clock);
    pf::SetProcessClock(&clock);
    pf::SetMainRunLoop(&loop);
    ORGloble::setContainerHome(scene.home);
    scene.Clear();
    {
        auto screen = std::make_shared<BookManagerViewController>();
        for (auto _ : state) {
            state.PauseTiming();
            const std::string handed = scene.HandIn(kKind);
            state.ResumeTiming();
            screen->openBookfromWebsite(pf::FromUTF8(handed));
            state.PauseTiming();
            // The additions queued for the main thread find no library.
            loop.RunOnce();
            const size_t unpacked = scene.Clear();
            state.ResumeTiming();
            if (unpacked != size_t(kBooks)) {
                state.SkipWithError("not every book unpacked");
                break;
            }
        }
    }
    loop.RunOnce();
    pf::SetMainRunLoop(nullptr);
    pf::SetProcessClock(nullptr);
}

// libarchive's reading of the archive, each entry's data into a new file.
size_t ExtractWithLibarchive(const std::string& archive, const std::string& folder)
{
    struct archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    archive_read_support_format_rar(a);
    size_t written = 0;
    if (archive_read_open_filename(a, archive.c_str(), 1 << 16) == ARCHIVE_OK) {
        struct archive_entry* entry = nullptr;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            const char* name = archive_entry_pathname(entry);
            if (name == nullptr || archive_entry_filetype(entry) != AE_IFREG)
                continue;
            const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0)
                continue;
            if (archive_read_data_into_fd(a, fd) == ARCHIVE_OK)
                ++written;
            ::close(fd);
        }
    }
    archive_read_free(a);
    return written;
}

template <int kKind>
void ImportArchiveRef(benchmark::State& state)
{
    ImportScene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("the archives cannot be made");
        return;
    }
    scene.Clear();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string handed = scene.HandIn(kKind);
        state.ResumeTiming();
        const size_t written = ExtractWithLibarchive(handed, scene.documents);
        ::unlink(handed.c_str());
        state.PauseTiming();
        const size_t unpacked = scene.Clear();
        state.ResumeTiming();
        if (written != size_t(kBooks) || unpacked != size_t(kBooks)) {
            state.SkipWithError("not every book unpacked");
            break;
        }
    }
}

} // namespace

BENCHMARK_TEMPLATE(ImportArchiveRef, 0)->Name("ImportArchive/ref/zip")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(ImportArchiveOurs, 0)->Name("ImportArchive/ours/zip")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(ImportArchiveRef, 1)->Name("ImportArchive/ref/rar")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(ImportArchiveOurs, 1)->Name("ImportArchive/ours/rar")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace ORVIA_UNITY_ID
