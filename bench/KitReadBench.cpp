// Books read through the reading kit as the application reads them, by
// `orvia read`; whole processes, timed by the wall clock, against mutool
// drawing the PDF twin of the same 100-page mixed book (text, vector and
// shape pages) at the phone's 640 x 960 pixels.
//
// Both read the book's fixed pages (--strategy fixed: the builder's books
// carry a story, which a phone would read reflowed).
//
// KitTurnPages: the kit started, the book opened on a phone, then a script
// tapping the right quarter 99 times (slide animation, each turn drawn and
// its neighbour prepared), a PNG of the window after each tap; against
// `mutool draw -w 640 -h 960 -o m%d.png TWIN.pdf 1-100`.
//
// KitReadFirstPage: the kit started, the scene made, page 1 drawn and the
// window's PNG written; against `mutool draw -w 640 -h 960 -o m.png TWIN.pdf 1`.
//
// KitTurnPages counts the pages each side drew before the timing (ours the
// first page and one written picture a turn, mutool one picture a page)
// and the two must agree; it runs three repetitions, the median counting.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "BenchAgree.h"
#include "BenchProcess.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/VelmTwinPages.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kReadPages = 100;
constexpr uint32_t kReadSeed = 98;

struct ReadFiles {
    ScratchFolder folder;
    std::string velm, pdf, script;
    bool ok = false;

    ReadFiles() : velm(folder.Join("book.velm")), pdf(folder.Join("twin.pdf")), script(folder.Join("turns.script"))
    {
        ok = WriteVelmMixedBook(velm, pdf, kReadPages, kReadSeed) == 0;
        std::ofstream out(script);
        for (int i = 1; i < kReadPages; ++i)
            out << "tap 300,240\n";
    }
};

const ReadFiles& Files()
{
    static const ReadFiles files;
    return files;
}

void Run(benchmark::State& state, const std::vector<std::string>& command, const char* failure)
{
    if (!Files().ok) {
        state.SkipWithError("the book and its twin could not be made");
        return;
    }
    for (auto _ : state) {
        if (RunProcess(command) != 0) {
            state.SkipWithError(failure);
            return;
        }
    }
}

std::vector<std::string> TurnCommand(bool ours, const std::string& out)
{
    const ReadFiles& f = Files();
    if (ours)
        return {BesideBenchmark("../tools/orvia"), "read", f.velm, "--strategy", "fixed", "--script", f.script,
                "--snapshot", out};
    return {"mutool", "draw", "-w", "640", "-h", "960", "-o", out + "/m%d.png", f.pdf, "1-100"};
}

// The pages a side draws, from the pictures one run writes into a folder of
// its own: ours draws the first page before its script and writes one
// picture a turn after it. -1 when the run fails.
double TurnedPages(bool ours)
{
    const ReadFiles& f = Files();
    const std::string out = f.folder.Join(ours ? "check-ours" : "check-ref");
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (!f.ok || RunProcess(TurnCommand(ours, out)) != 0)
        return -1;
    double pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out, error))
        pictures += entry.path().extension() == ".png";
    std::filesystem::remove_all(out, error);
    return pictures + (ours ? 1 : 0);
}

void KitTurnPages(benchmark::State& state, bool ours)
{
    if (!Files().ok) {
        state.SkipWithError("the book and its twin could not be made");
        return;
    }
    static const double our = TurnedPages(true);
    static const double ref = TurnedPages(false);
    if (!BenchAgree(state, "pages", ours ? our : ref, ours ? ref : our))
        return;
    const std::string out = Files().folder.Join(ours ? "ours" : "ref");
    std::error_code error;
    std::filesystem::create_directories(out, error);
    Run(state, TurnCommand(ours, out), ours ? "orvia read failed" : "mutool failed or is missing");
}

void KitTurnPagesOurs(benchmark::State& state) { KitTurnPages(state, true); }
void KitTurnPagesRef(benchmark::State& state) { KitTurnPages(state, false); }

void KitReadFirstPageOurs(benchmark::State& state)
{
    const ReadFiles& f = Files();
    Run(state, {BesideBenchmark("../tools/orvia"), "read", f.velm, "--strategy", "fixed", "--page", "1", "-o", f.folder.Join("p.png")},
        "orvia read failed");
}

void KitReadFirstPageRef(benchmark::State& state)
{
    const ReadFiles& f = Files();
    Run(state, {"mutool", "draw", "-w", "640", "-h", "960", "-o", f.folder.Join("m.png"), f.pdf, "1"},
        "mutool failed or is missing");
}

} // namespace

BENCHMARK(KitTurnPagesOurs)->Name("KitTurnPages/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(KitTurnPagesRef)->Name("KitTurnPages/ref")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(KitReadFirstPageOurs)->Name("KitReadFirstPage/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitReadFirstPageRef)->Name("KitReadFirstPage/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
