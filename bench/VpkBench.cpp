// The VPK package against libarchive's ZIP on the same parts, made by the
// bench (seeded): 2,000 parts of 1-64 KiB of XML-like text, about 40 MiB.
//   VpkReadAll    open a package our writer made (every part deflated, full
//                 rewrite) and read every part whole; libarchive reads the
//                 same members from a ZIP (deflate level 9) it wrote;
//   VpkWriteSave  write the parts deflated into a new package and save it in
//                 full; libarchive writes the ZIP at level 9;
//   VpkOpenList   open a package of 20,000 small parts spread over 8
//                 incremental saves (coded tables) and list every part;
//                 libzip opens a ZIP of the same names and lists them from
//                 its central directory (libarchive would walk every local
//                 header). Both count the names and must agree before the
//                 timing.
#include "BenchFile.h"

#include <benchmark/benchmark.h>

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchAgree.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "ZipReference.h"

namespace ORVIA_UNITY_ID {

namespace {

// Times writing, reading and listing packages of generated parts, each against a ZIP holding the
// same parts. Parts come from seeded generators and are kept in static objects, so both sides work
// on the same data. The files to be read or listed are made by a shared fixture on first use,
// outside the timed loops, while the write cases make and remove their own. Results are checked by
// total bytes when reading and by part counts when listing, so a side that does less work fails
// instead of looking fast.
constexpr int kParts = 2000;
constexpr int kSmallParts = 20000;
constexpr int kSaves = 8;
constexpr size_t kPiece = 65536;
// The calls that take this array also pass its length as a plain 2, which has to change with the
// array.
const VPKFilterSpec kDeflate[] = {{2, nullptr}, {255, nullptr}};

// The same name is held narrow for the ZIP libraries and wide for the package. Widening copies
// character by character, which is right because the generated names are plain ASCII.
struct Part {
    std::string name;
    std::wstring wide;
    std::string text;
};

// The process ID keeps two runs at the same time from writing over each other's files.
std::string Temp(const char* what) { return "/tmp/orvia_bench_" + std::string(what) + "_" + std::to_string(getpid()); }

// XML-like text of about the size asked for.
std::string PartText(std::mt19937& gen, size_t size)
{
    static const char* const words[] = {"the",   "reader",  "turned", "a",      "page",     "of",      "her",
                                        "book",  "and",     "light",  "fell",   "across",   "river",   "evening",
                                        "quiet", "chapter", "again",  "window", "TextCode", "Boundary"};
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Page><Content><Layer>";
    while (text.size() < size) {
        text += "<TextObject ID=\"" + std::to_string(gen() % 100000) + "\" Boundary=\"" + std::to_string(gen() % 200) +
                " " + std::to_string(gen() % 300) + " 120 12\"><TextCode>";
        for (int w = 0; w < 8; ++w) {
            // 20 is the number of entries in words and has to follow when a word is added or
            // removed.
            text += words[gen() % 20];
            text += ' ';
        }
        text += "</TextCode></TextObject>";
    }
    // The loop overshoots by up to one text object, so the text is cut to the exact size, often in
    // the middle of a tag. The parts serve as bytes to compress, not as XML to parse.
    text.resize(size);
    return text;
}

const std::vector<Part>& Parts()
{
    // Made once from a fixed seed and shared by the read and write cases.
    static const std::vector<Part> parts = [] {
        std::vector<Part> out;
        std::mt19937 gen(28);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < kParts; ++i) {
            Part p;
            p.name = "/Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml";
            p.wide.assign(p.name.begin(), p.name.end());
            const double u = unit(gen);
            // Squaring u favours small parts while sizes still span 1 KiB to just under 64 KiB: u
            // = 0.5 gives 1024 + 16128 = 17152 bytes, not the midpoint. The mean is about 22 KiB.
            p.text = PartText(gen, 1024 + static_cast<size_t>(63 * 1024 * u * u));
            out.push_back(std::move(p));
        }
        return out;
    }();
    return parts;
}

// Returns a package that the caller must delete, or null when it cannot be created. The callers
// here all use the default argument.
CVPKPackage* NewPackage(uint8_t noPartTree = 1)
{
    // Static, so the pointer placed in params stays valid after this function returns.
    static const std::wstring work = L"/tmp";
    const VPKPackageParams params{work.c_str(), L"/tmp/", 3, 0, noPartTree};
    CVPKPackage* package = nullptr;
    if (CreatePackage(1, &params, &package) != 0)
        return nullptr;
    return package;
}

int WritePackage(const std::string& path, const std::vector<Part>& parts)
{
    CVPKPackage* package = NewPackage();
    if (package == nullptr)
        return 1;
    const std::wstring wide(path.begin(), path.end());
    int result = package->Create(CWideString(wide.c_str()), 16, 258, 4, 0);
    // The first nonzero result, that of Create included, ends the loop, skips the save and is
    // returned. The package is deleted either way.
    for (const Part& p : parts) {
        if (result != 0)
            break;
        result = package->WritePartFromBuffer(CWideString(p.wide.c_str()), p.text.data(),
                                              static_cast<int64_t>(p.text.size()), kDeflate, 2, false);
    }
    if (result == 0)
        result = package->Save(false, false);
    delete package;
    return result;
}

// A ZIP of the parts (names without the leading '/') at deflate level 9.
void WriteZip(const std::string& path, const std::vector<Part>& parts)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_zip_set_compression_deflate(a);
    // Options go to the format already chosen, so this has to follow archive_write_set_format_zip.
    archive_write_set_options(a, "zip:compression-level=9");
    archive_write_open_filename(a, path.c_str());
    for (const Part& p : parts) {
        archive_entry* e = archive_entry_new();
        // Skips the leading '/', so names in the ZIP are relative.
        archive_entry_set_pathname(e, p.name.c_str() + 1);
        archive_entry_set_size(e, static_cast<la_int64_t>(p.text.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // Writes out the size, type and permissions set above, so they must be complete by now;
        // the data of the entry follows.
        archive_write_header(a, e);
        archive_write_data(a, p.text.data(), p.text.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

struct Files {
    std::string package;
    std::string zip;
    std::string many;
    std::string manyZip;
    std::vector<Part> small;
};

// Whichever read or list benchmark comes first builds all four files; later calls return the same
// paths. The small parts are kept as well, since both the package and the ZIP are written from
// them.
const Files& Fixture()
{
    static const Files files = [] {
        Files f;
        f.package = Temp("vpk") + ".vpk";
        f.zip = Temp("vpkzip") + ".zip";
        f.many = Temp("vpkmany") + ".vpk";
        f.manyZip = Temp("vpkmanyzip") + ".zip";
        WritePackage(f.package, Parts());
        WriteZip(f.zip, Parts());

        std::mt19937 gen(2028);
        for (int i = 0; i < kSmallParts; ++i) {
            Part p;
            // The remainder by 97 spreads the items over 97 folders: item 100 goes to Res_3.
            p.name = "/Doc_0/Res/Res_" + std::to_string(i % 97) + "/Item_" + std::to_string(i) + ".xml";
            p.wide.assign(p.name.begin(), p.name.end());
            p.text = PartText(gen, 100 + gen() % 300);
            f.small.push_back(std::move(p));
        }
        CVPKPackage* package = NewPackage();
        const std::wstring wide(f.many.begin(), f.many.end());
        int result = package != nullptr ? package->Create(CWideString(wide.c_str()), 16, 258, 4, 0) : 1;
        // 20,000 / 8 is 2,500 parts for each save, with no remainder. A save count that does not
        // divide evenly would leave the last parts out of the package but not out of the ZIP, and
        // ListAgree would then stop the listing cases.
        const int perSave = kSmallParts / kSaves;
        for (int s = 0; s < kSaves && result == 0; ++s) {
            for (int i = s * perSave; i < (s + 1) * perSave && result == 0; ++i) {
                const Part& p = f.small[static_cast<size_t>(i)];
                result = package->WritePartFromBuffer(CWideString(p.wide.c_str()), p.text.data(),
                                                      static_cast<int64_t>(p.text.size()), kDeflate, 2, false);
            }
            // Saved after each batch on the same open package, with true as first argument where
            // WritePackage passes false for its full save. This gives the file its 8 increments.
            if (result == 0)
                result = package->Save(true, false);
        }
        delete package;
        WriteZip(f.manyZip, f.small);
        // The files stay until the process ends, because several benchmarks share them and each
        // may be run more than once.
        for (const std::string* path : {&f.package, &f.zip, &f.many, &f.manyZip})
            RemoveAtExit(*path);
        return f;
    }();
    return files;
}

int64_t TotalSize(const std::vector<Part>& parts)
{
    int64_t total = 0;
    for (const Part& p : parts)
        total += static_cast<int64_t>(p.text.size());
    return total;
}

// Creating, opening and deleting the package are timed together with the reading. Each part is
// read in pieces of up to 64 KiB into one buffer that is reused.
void VpkReadAll_ours(benchmark::State& state)
{
    const Files& f = Fixture();
    const std::wstring wide(f.package.begin(), f.package.end());
    std::vector<unsigned char> buffer(kPiece);
    const int64_t expected = TotalSize(Parts());
    for (auto _ : state) {
        CVPKPackage* package = NewPackage();
        if (package == nullptr || package->OpenPathReadOnly(CWideString(wide.c_str()), 0) != 0) {
            state.SkipWithError("open");
            // The package may be null here, when NewPackage failed; delete accepts that.
            delete package;
            return;
        }
        int64_t total = 0;
        for (const Part& p : Parts()) {
            const CWideString name(p.wide.c_str());
            VPKPartRequest request{255, nullptr};
            IEosStream* stream = nullptr;
            if (package->OpenPartStream(name, &stream, 0, &request, false) != 0 || stream->Open(kEosOpenRead) != 0) {
                state.SkipWithError("part");
                break;
            }
            for (;;) {
                int64_t got = 0;
                // An error ends the part just as its end does, so a failed read is not reported
                // here but through the total, which then falls short of the expected size.
                if (stream->Read(buffer.data(), kPiece, &got) != 0 || got == 0)
                    break;
                total += got;
            }
            stream->Close();
            package->ReleasePartCache(name);
        }
        delete package;
        if (total != expected)
            state.SkipWithError("short");
    }
}

void VpkReadAll_ref(benchmark::State& state)
{
    const Files& f = Fixture();
    const int64_t expected = TotalSize(Parts());
    for (auto _ : state) {
        const int64_t total = ReadZipWithLibarchive(f.zip);
        // A negative total is an error code: -1 is reported as a failure to open, other negative
        // values as a failure in a member.
        if (total < 0 || total != expected) {
            state.SkipWithError(total == -1 ? "open" : (total < 0 ? "member" : "short"));
            return;
        }
    }
}

void VpkWriteSave_ours(benchmark::State& state)
{
    const std::string path = Temp("vpkwrite") + ".vpk";
    // Called for its side effect: the parts are generated now, so the first timed pass does not
    // include making them.
    Parts();
    for (auto _ : state) {
        if (WritePackage(path, Parts()) != 0)
            state.SkipWithError("write");
    }
    std::remove(path.c_str());
}

void VpkWriteSave_ref(benchmark::State& state)
{
    const std::string path = Temp("vpkwritezip") + ".zip";
    Parts();
    for (auto _ : state)
        WriteZip(path, Parts());
    std::remove(path.c_str());
}

// The package opened and listed; its parts, -1 when it does not open.
int64_t ListPackage(const std::string& path)
{
    const std::wstring wide(path.begin(), path.end());
    CVPKPackage* package = NewPackage();
    std::vector<CWideString> names;
    const bool listed = package != nullptr && package->OpenPathReadOnly(CWideString(wide.c_str()), 0) == 0 &&
                        package->ListParts(CWideString(L"/"), names) == 0;
    // Deleted whether or not listing worked. The count is taken from the vector, which does not
    // need the package any more.
    delete package;
    return listed ? int64_t(names.size()) : -1;
}

// The archive opened and its names listed from the central directory; -1
// when it does not open.
int64_t ListZip(const std::string& path)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return -1;
    std::vector<std::string> names;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    // The lower bound of 0 keeps a negative count from turning into a huge size in the conversion.
    names.reserve(size_t(std::max<zip_int64_t>(entries, 0)));
    for (zip_int64_t i = 0; i < entries; ++i) {
        // Each name is copied, as the library's pointer belongs to the archive. An entry without a
        // name is left out, so the count returned can be lower than the number of entries.
        if (const char* name = zip_get_name(archive, zip_uint64_t(i), 0))
            names.emplace_back(name);
    }
    // Closes the archive without writing anything back.
    zip_discard(archive);
    return int64_t(names.size());
}

// Both sides' part counts, found once untimed.
bool ListAgree(benchmark::State& state, bool ours)
{
    const Files& f = Fixture();
    // Static, so each file is counted once however often the benchmarks are entered. Fixture has
    // to be called first, since it makes the files.
    static const int64_t our = ListPackage(f.many);
    static const int64_t ref = ListZip(f.manyZip);
    // Each side passes its own count first and the other's second. The second check, against the
    // 20,000 parts written, catches what the first cannot: two sides that agree on a wrong number,
    // such as -1 from both.
    return BenchAgree(state, "parts", double(ours ? our : ref), double(ours ? ref : our)) &&
           BenchAgree(state, "parts_written", double(ours ? our : ref), kSmallParts);
}

void VpkOpenList_ours(benchmark::State& state)
{
    // Besides comparing the counts, this builds the fixture, so the loop below times nothing but
    // opening, listing and closing.
    if (!ListAgree(state, true))
        return;
    const Files& f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ListPackage(f.many));
}

void VpkOpenList_ref(benchmark::State& state)
{
    if (!ListAgree(state, false))
        return;
    const Files& f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ListZip(f.manyZip));
}

} // namespace

BENCHMARK(VpkReadAll_ours)->Name("VpkReadAll/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(VpkReadAll_ref)->Name("VpkReadAll/ref")->Unit(benchmark::kMillisecond);
// A fixed count of two replaces the library's own choice of iterations, so the time shown is the
// mean of two full writes.
BENCHMARK(VpkWriteSave_ours)->Name("VpkWriteSave/ours")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(VpkWriteSave_ref)->Name("VpkWriteSave/ref")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(VpkOpenList_ours)->Name("VpkOpenList/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(VpkOpenList_ref)->Name("VpkOpenList/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
