// A library book read through the reading screen as whole processes:
//
// ReadPagePdf: `orvia library read gri.pdf --device tablet --page 10 -o`
// (the library model's record and pre-open, the reading screen's scene,
// restore, the jump, the drawing and the snapshot, the position saved on
// leaving) against `mutool draw -w 768 -h 1004 -o` of that page.
//
// ReadPageEpub: `orvia library read ubuntu-packaging-guide.epub --device
// tablet --page 20 -o` with the book's pagination cache present (made by an
// untimed read first) against `mutool draw -W 768 -H 1004 -o` of page 20,
// which lays the book out itself: its accelerator file is kept out by a
// private temporary folder per run, made and removed untimed, as
// EpubPagesBench does. Both skipped without the corpus.
#include <benchmark/benchmark.h>

#include "BenchProcess.h"
#include "Platform/Foundation/FileManager.h"
#include "support/common/Corpus.h"
#include "support/common/ScratchFolder.h"

#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// A container whose library holds one corpus book (scanned once).
struct ReadLibrary {
    explicit ReadLibrary(const char* name)
        : home("/tmp/orvia-read-bench-" + std::string(name) + "-" + std::to_string(getpid())), book(name)
    {
        pf::CFileManager::Remove(home);
        pf::CFileManager::MakeFolder(home + "/Documents", true);
        source = CorpusDocument(name);
        if (source.empty() || ::symlink(source.c_str(), (home + "/Documents/" + name).c_str()) != 0)
            return;
        orvia = BesideBenchmark("../tools/orvia");
        ok = RunProcess({orvia, "library", "--home", home, "scan"}) == 0;
    }
    ~ReadLibrary() { pf::CFileManager::Remove(home); }
    std::vector<std::string> Read(const std::string& page) const
    {
        return {orvia, "library", "--home", home, "read", book, "--device", "tablet", "--page", page,
                "-o", home + "/ours.png"};
    }
    std::string home, book, source, orvia;
    bool ok = false;
};

void ReadOurs(benchmark::State& state, const char* name, const std::string& page)
{
    static std::map<std::string, std::unique_ptr<ReadLibrary>> libraries;
    auto& library = libraries[name];
    if (!library)
        library = std::make_unique<ReadLibrary>(name);
    if (!library->ok) {
        state.SkipWithError("corpus book missing (scripts/fetch-corpus.sh) or the scan failed");
        return;
    }
    // The first read paginates a reflowed book and leaves its cache.
    if (RunProcess(library->Read(page)) != 0) {
        state.SkipWithError("orvia library read failed");
        return;
    }
    for (auto _ : state) {
        if (RunProcess(library->Read(page)) != 0) {
            state.SkipWithError("orvia library read failed");
            return;
        }
    }
}

void ReadRef(benchmark::State& state, const char* name, const std::vector<std::string>& size, const std::string& page)
{
    const std::string source = CorpusDocument(name);
    if (source.empty()) {
        state.SkipWithError("corpus book missing (scripts/fetch-corpus.sh)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<ScratchFolder>();
        const PrivateFolderEnvironment environment(folder->Path());
        std::vector<std::string> command = {"mutool", "draw", "-q"};
        command.insert(command.end(), size.begin(), size.end());
        command.insert(command.end(), {"-o", folder->Path() + "/ref.png", source, page});
        state.ResumeTiming();
        const int status = RunProcessWithEnvironment(command, environment.Get());
        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
        if (status != 0) {
            state.SkipWithError("mutool failed or is missing");
            return;
        }
    }
}

void ReadPagePdfOurs(benchmark::State& state) { ReadOurs(state, "gri.pdf", "10"); }
void ReadPagePdfRef(benchmark::State& state) { ReadRef(state, "gri.pdf", {"-w", "768", "-h", "1004"}, "10"); }
void ReadPageEpubOurs(benchmark::State& state) { ReadOurs(state, "ubuntu-packaging-guide.epub", "20"); }
void ReadPageEpubRef(benchmark::State& state)
{
    ReadRef(state, "ubuntu-packaging-guide.epub", {"-W", "768", "-H", "1004"}, "20");
}

} // namespace

BENCHMARK(ReadPagePdfOurs)->Name("ReadPagePdf/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadPagePdfRef)->Name("ReadPagePdf/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadPageEpubOurs)->Name("ReadPageEpub/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadPageEpubRef)->Name("ReadPageEpub/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
