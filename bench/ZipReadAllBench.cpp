// ZipReadAll: opening an archive of 2,000 deflated members (about 40 MiB
// unpacked) and reading every member to its end, through our reader and
// through libarchive, over the same file. Both sides check each member's
// CRC-32 as its end is read (libarchive does by default and reports a
// mismatch as an error). libarchive also writes the archive.
#include "BenchFile.h"

#include <benchmark/benchmark.h>

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Zip/ZipArchive.h"
#include "ZipReference.h"

namespace ORVIA_UNITY_ID {

namespace {

// 2000 members of 20480 bytes make 40,960,000 bytes, the total that both benchmarks must reach for
// a run to count.
constexpr int kMembers = 2000;
constexpr size_t kMemberSize = 20 * 1024;
// Same piece size as in ReadZipWithLibarchive, so both sides offer equal room per read. It is
// larger than a whole member.
constexpr size_t kPiece = 65536;

// Pads the number to four digits, so 7 gives OEBPS/Text/chapter0007.xhtml. The names stay plain
// ASCII, which Archive relies on when it widens them one char at a time.
std::string MemberName(int i)
{
    char name[64];
    std::snprintf(name, sizeof name, "OEBPS/Text/chapter%04d.xhtml", i);
    return name;
}

// Word-like text, so that the members compress as book text does.
std::string MemberText(std::mt19937& gen)
{
    static const char* const words[] = {"the",   "reader", "turned", "a",       "page",   "of",    "her",
                                        "book",  "and",    "light",  "fell",    "across", "river", "evening",
                                        "quiet", "<p>",    "</p>",   "chapter", "again",  "window"};
    std::string text;
    text.reserve(kMemberSize);
    while (text.size() < kMemberSize) {
        // The word and the separator are drawn in separate statements, which fixes the order of
        // the two gen() calls and so keeps the text the same for a given seed.
        text += words[gen() % 20];
        text += gen() % 9 == 0 ? "\n" : " ";
    }
    // The last word or separator can run past the size, so the text is cut back. The total checks
    // need each member to be exactly kMemberSize long.
    text.resize(kMemberSize);
    return text;
}

struct Fixture {
    std::string path;
    std::wstring widePath;
    std::vector<std::wstring> names;
};

// Builds the archive on the first call and returns the same fixture afterwards. Both benchmarks
// call it before their timing loop, so writing the file is not measured.
const Fixture& Archive()
{
    static const Fixture fixture = [] {
        Fixture f;
        // The process id keeps two benchmark processes running at once from writing the same file.
        f.path = "/tmp/orvia_bench_zip_" + std::to_string(getpid()) + ".zip";
        f.widePath.assign(f.path.begin(), f.path.end());
        // A fixed seed gives the same member texts in every run, so timings of different runs
        // compare the same data.
        std::mt19937 gen(7);
        archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        archive_write_zip_set_compression_deflate(a);
        archive_write_open_filename(a, f.path.c_str());
        for (int i = 0; i < kMembers; ++i) {
            const std::string name = MemberName(i);
            const std::string text = MemberText(gen);
            archive_entry* e = archive_entry_new();
            archive_entry_set_pathname(e, name.c_str());
            archive_entry_set_size(e, static_cast<la_int64_t>(text.size()));
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_write_header(a, e);
            archive_write_data(a, text.data(), text.size());
            archive_entry_free(e);
            // Kept in the order of writing, so our reader asks for the members in the order in
            // which libarchive walks them.
            f.names.emplace_back(name.begin(), name.end());
        }
        // Closing finishes the archive, including the ZIP central directory, so it has to come
        // before any reader opens the file.
        archive_write_close(a);
        archive_write_free(a);
        RemoveAtExit(f.path);
        return f;
    }();
    return fixture;
}

void ZipReadAll_ours(benchmark::State& state)
{
    const Fixture& f = Archive();
    std::vector<unsigned char> buffer(kPiece);
    for (auto _ : state) {
        // Constructed inside the loop, so each iteration pays for opening the archive again, as
        // the libarchive side does.
        CZipArchive zip(ZipArchiveParam{L"/tmp", 0});
        if (zip.Open(f.widePath.c_str()) != 0) {
            state.SkipWithError("open");
            return;
        }
        int64_t total = 0;
        for (const std::wstring& name : f.names) {
            IEosStream* member = nullptr;
            // The short circuit matters: member is used only after ReadEntry has answered 0.
            if (zip.ReadEntry(name.c_str(), &member, 0) != 0 || member->Open(kEosOpenRead) != 0) {
                state.SkipWithError("member");
                return;
            }
            for (;;) {
                int64_t got = 0;
                if (member->Read(buffer.data(), kPiece, &got) != 0 || got == 0)
                    break;
                total += got;
            }
            member->Close();
        }
        // A member that yields too few or too many bytes moves the total away from the expected
        // figure.
        if (total != int64_t(kMembers) * int64_t(kMemberSize))
            state.SkipWithError("short");
    }
}

void ZipReadAll_ref(benchmark::State& state)
{
    const Fixture& f = Archive();
    for (auto _ : state) {
        const int64_t total = ReadZipWithLibarchive(f.path);
        if (total < 0 || total != int64_t(kMembers) * int64_t(kMemberSize)) {
            // The codes of ReadZipWithLibarchive become the same three messages our side uses: -1
            // is "open", another negative value is "member", and a wrong total is "short".
            state.SkipWithError(total == -1 ? "open" : (total < 0 ? "member" : "short"));
            return;
        }
    }
}

} // namespace

BENCHMARK(ZipReadAll_ours)->Name("ZipReadAll/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ZipReadAll_ref)->Name("ZipReadAll/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
