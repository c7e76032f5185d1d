// A library book read through the reading screen as whole processes:
//
// ReadPagePdf: `orvia library read gri.pdf --device tablet --page 10 -o`
// (the library model's record and pre-open, the reading screen's scene,
// restore, the jump, the drawing and the snapshot, the position saved on
// leaving) against `mutool draw -w 768 -h 1004 -o` of that page.
//
// ReadPageEpub: `orvia library read ubuntu-packaging-guide.epub --device
// tablet --page 20 -o` against `mutool draw -W 768 -H 1004 -S SIZE -o` of
// page 20 with the text at the reader's size. Both read warm: ours with the
// book's pagination cache present, mutool with its accelerator file (the
// chapters' page counts, kept in its temporary folder) present; each is
// made by an untimed first run, and mutool's private folder is kept for the
// pair's runs as ours keeps its container.
//
// Both check before the timing that each side wrote its picture (the same
// width; the height is reported) and, for the EPUB book, that both lay the
// book out into as many pages within a twentieth (ours prints its count,
// mutool's is the pages of its text output at the same size). Both skipped
// without the corpus.
#include <benchmark/benchmark.h>

#include "BenchAgree.h"
#include "BenchProcess.h"
#include "Platform/Foundation/FileManager.h"
#include "support/common/Corpus.h"
#include "support/common/ScratchFolder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr char kEpubReaderSize[] = "18.3";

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

// The width and height of a PNG file; zero when it is none.
void PngSize(const std::string& path, double* width, double* height)
{
    *width = *height = 0;
    unsigned char head[24] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return;
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got != sizeof head || head[1] != 'P' || head[2] != 'N' || head[3] != 'G')
        return;
    const auto be = [&head](int at) {
        return double((uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) | (uint32_t(head[at + 2]) << 8) |
                      head[at + 3]);
    };
    *width = be(16);
    *height = be(20);
}

// The picture's width is what both sides must agree on; its height is
// reported (ours shows the reading screen's bars, mutool the page alone).
bool PictureAgree(benchmark::State& state, const std::string& mine, const std::string& theirs)
{
    double width = 0, height = 0, otherWidth = 0, otherHeight = 0;
    PngSize(mine, &width, &height);
    PngSize(theirs, &otherWidth, &otherHeight);
    state.counters["height"] = height;
    return BenchAgree(state, "width", width, otherWidth);
}

// The standard output of a shell command line; empty when it fails.
std::string Capture(const std::string& line)
{
    std::string out;
    if (std::FILE* pipe = ::popen(line.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, got);
        if (::pclose(pipe) != 0)
            out.clear();
    }
    return out;
}

const ReadLibrary* ReadLibraryOf(const char* name)
{
    static std::map<std::string, std::unique_ptr<ReadLibrary>> libraries;
    auto& library = libraries[name];
    if (!library)
        library = std::make_unique<ReadLibrary>(name);
    return library->ok ? library.get() : nullptr;
}

// mutool's side of a book: its command, and the private folder its runs
// share when they read warm (made and filled by a first run, untimed).
struct MutoolRead {
    MutoolRead(const char* name, const std::vector<std::string>& size, const std::string& page, bool warm)
        : source(CorpusDocument(name)), warm(warm)
    {
        if (source.empty())
            return;
        command = {"mutool", "draw", "-q"};
        command.insert(command.end(), size.begin(), size.end());
        command.insert(command.end(), {"-o", folder.Path() + "/ref.png", source, page});
        if (warm) {
            const PrivateFolderEnvironment environment(folder.Path());
            ok = RunProcessWithEnvironment(command, environment.Get()) == 0;
        } else {
            ok = true;
        }
    }
    // One run; its exit status. A cold run gets a private folder of its own.
    int Run(benchmark::State* state) const
    {
        if (warm) {
            const PrivateFolderEnvironment environment(folder.Path());
            return RunProcessWithEnvironment(command, environment.Get());
        }
        if (state != nullptr)
            state->PauseTiming();
        auto fresh = std::make_unique<ScratchFolder>();
        const PrivateFolderEnvironment environment(fresh->Path());
        if (state != nullptr)
            state->ResumeTiming();
        const int status = RunProcessWithEnvironment(command, environment.Get());
        if (state != nullptr)
            state->PauseTiming();
        fresh.reset();
        if (state != nullptr)
            state->ResumeTiming();
        return status;
    }
    std::string Picture() const { return folder.Path() + "/ref.png"; }
    ScratchFolder folder;
    std::string source;
    std::vector<std::string> command;
    bool warm;
    bool ok = false;
};

const MutoolRead* MutoolReadOf(const char* name, const std::vector<std::string>& size, const std::string& page,
                               bool warm)
{
    static std::map<std::string, std::unique_ptr<MutoolRead>> reads;
    auto& read = reads[name];
    if (!read) {
        read = std::make_unique<MutoolRead>(name, size, page, warm);
        // The picture both sides are checked by.
        if (read->ok && !warm)
            read->ok = read->Run(nullptr) == 0;
    }
    return read->ok ? read.get() : nullptr;
}

void ReadOurs(benchmark::State& state, const char* name, const std::string& page, const MutoolRead* ref)
{
    const ReadLibrary* library = ReadLibraryOf(name);
    if (library == nullptr) {
        state.SkipWithError("corpus book missing (scripts/fetch-corpus.sh) or the scan failed");
        return;
    }
    // The first read paginates a reflowed book and leaves its cache.
    if (RunProcess(library->Read(page)) != 0) {
        state.SkipWithError("orvia library read failed");
        return;
    }
    if (ref == nullptr) {
        state.SkipWithError("mutool failed or is missing");
        return;
    }
    if (!PictureAgree(state, library->home + "/ours.png", ref->Picture()))
        return;
    for (auto _ : state) {
        if (RunProcess(library->Read(page)) != 0) {
            state.SkipWithError("orvia library read failed");
            return;
        }
    }
}

void ReadRef(benchmark::State& state, const char* name, const MutoolRead* ref, const std::string& page)
{
    if (ref == nullptr) {
        state.SkipWithError("corpus book missing (scripts/fetch-corpus.sh), or mutool failed or is missing");
        return;
    }
    const ReadLibrary* library = ReadLibraryOf(name);
    if (library == nullptr || RunProcess(library->Read(page)) != 0) {
        state.SkipWithError("corpus book missing (scripts/fetch-corpus.sh) or orvia library read failed");
        return;
    }
    if (!PictureAgree(state, ref->Picture(), library->home + "/ours.png"))
        return;
    for (auto _ : state) {
        if (ref->Run(&state) != 0) {
            state.SkipWithError("mutool failed or is missing");
            return;
        }
    }
}

const std::vector<std::string>& PdfSize()
{
    static const std::vector<std::string> size = {"-w", "768", "-h", "1004"};
    return size;
}

// The reader's text on the tablet: the kit's 10 points at 132 dpi, 18.3 px,
// which mutool (72 units a page inch, drawn at 72 dpi) takes as points.
const std::vector<std::string>& EpubSize()
{
    static const std::vector<std::string> size = {"-W", "768", "-H", "1004", "-S", kEpubReaderSize};
    return size;
}

// The EPUB book's pages on each side, found once untimed: ours as the read
// prints them, mutool's as the pages of its text output at the same size.
bool EpubPagesAgree(benchmark::State& state, bool ours)
{
    static const double our = [] {
        const ReadLibrary* library = ReadLibraryOf("ubuntu-packaging-guide.epub");
        if (library == nullptr)
            return -1.0;
        std::string line;
        for (const std::string& arg : library->Read("20"))
            line += "'" + arg + "' ";
        const std::string out = Capture(line + "2>/dev/null");
        const size_t at = out.find("Pages: ");
        return at == std::string::npos ? -1.0 : std::atof(out.c_str() + at + 7);
    }();
    static const double ref = [] {
        const std::string source = CorpusDocument("ubuntu-packaging-guide.epub");
        if (source.empty())
            return -1.0;
        ScratchFolder folder;
        std::string line = "TMPDIR='" + folder.Path() + "' mutool draw -q -F txt -o -";
        for (const std::string& arg : EpubSize())
            line += " " + arg;
        const std::string text = Capture(line + " '" + source + "' 2>/dev/null");
        double pages = 0;
        for (char c : text)
            pages += c == '\f';
        return text.empty() ? -1.0 : pages;
    }();
    return BenchAgree(state, "pages", ours ? our : ref, ours ? ref : our, 0.05);
}

const MutoolRead* PdfRef() { return MutoolReadOf("gri.pdf", PdfSize(), "10", false); }
const MutoolRead* EpubRef() { return MutoolReadOf("ubuntu-packaging-guide.epub", EpubSize(), "20", true); }

void ReadPagePdfOurs(benchmark::State& state) { ReadOurs(state, "gri.pdf", "10", PdfRef()); }
void ReadPagePdfRef(benchmark::State& state) { ReadRef(state, "gri.pdf", PdfRef(), "10"); }
void ReadPageEpubOurs(benchmark::State& state)
{
    if (EpubPagesAgree(state, true))
        ReadOurs(state, "ubuntu-packaging-guide.epub", "20", EpubRef());
}
void ReadPageEpubRef(benchmark::State& state)
{
    if (EpubPagesAgree(state, false))
        ReadRef(state, "ubuntu-packaging-guide.epub", EpubRef(), "20");
}

} // namespace

BENCHMARK(ReadPagePdfOurs)->Name("ReadPagePdf/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadPagePdfRef)->Name("ReadPagePdf/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadPageEpubOurs)->Name("ReadPageEpub/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadPageEpubRef)->Name("ReadPageEpub/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
