// LibraryRescan: the second rescan of a library of 10,000 generated TXT
// books that have not changed (BookSrcData::checkBooks: the stale-record
// pass, the walk of Documents, the store folders), against the same lookups
// through the sqlite3 C API on the same file: every row's path read and its
// file stat'ed, then the folder listed and every book name looked up by its
// stored path. Both count the books the rescan keeps (ours the records left,
// the reference the names it found) and must agree before the timing; five
// repetitions, the median counting.
//
// CoverPdf: `orvia library cover` on fresh records (the cover file removed
// first) of cplusplus.pdf, gri.pdf and lshort-zh-cn.pdf at the phone's 240 x
// 320 pixels, JPEG quality 1.0, as whole processes, against `pdftoppm -f 1
// -l 1 -scale-to-x 240 -scale-to-y 320 -jpeg -jpegopt quality=100` of the
// same books. Skipped without the corpus (scripts/fetch-corpus.sh).
#include <benchmark/benchmark.h>

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"
#include "bench/BenchAgree.h"
#include "bench/BenchLibrary.h"
#include "bench/BenchProcess.h"
#include "support/common/Corpus.h"

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kRescanBooks = 10000;

// 10,000 TXT files in Documents, each recorded with a cover path, and the
// model made once (its first start behind it).
struct RescanLibrary {
    RescanLibrary() : home("/tmp/orvia-rescan-bench-" + std::to_string(getpid()))
    {
        pf::CFileManager::Remove(home);
        pf::CFileManager::MakeFolder(home + "/Documents", true);
        pf::CFileManager::MakeFolder(home + "/Library/Caches", true);
        ORGloble::setContainerHome(home);
        file = pf::ToUTF8(BookSrcData::getDatabasePath());
        BookSrcData::copyDatabaseToDocument();
        BookSrcData::copyHelpDoctoDocument();
        pf::CFileManager::Remove(home + "/Documents/HowtoMake.velm");
        database = std::make_shared<BookDatabase>(file);
        {
            CStoreSession session(database->connection());
            session.Exec("BEGIN");
        }
        for (int i = 0; i < kRescanBooks; ++i) {
            const std::string name = "book" + std::to_string(i) + ".txt";
            std::ofstream(home + "/Documents/" + name) << "Chapter " << i << "\n";
            BookBaseFullInfo book(pf::FromUTF8(home + "/Documents/" + name));
            book.setTitle(pf::FromUTF8("book" + std::to_string(i)));
            book.setGroupID(1);
            book.setTotalNo(1);
            book.setCoverPath(pf::FromUTF8(home + "/Library/UserData/History/LocalBooks/" + name + ".jpg"));
            database->insertFileInfo(book);
        }
        {
            CStoreSession session(database->connection());
            ok = session.Exec("COMMIT") == 0;
        }
        model.setDatabaseOpener([database = database] { return database; });
        model.initMembers();
        ok = ok && !model.checkBooks() && database->getFileInfoCount() == kRescanBooks;
    }
    ~RescanLibrary() { pf::CFileManager::Remove(home); }
    std::string home;
    std::string file;
    std::shared_ptr<BookDatabase> database;
    BookSrcData model;
    bool ok = false;
};

RescanLibrary& Rescan()
{
    static RescanLibrary library;
    return library;
}

double RescanRefOnce();

// Both sides' books after one rescan, found untimed.
bool RescanAgree(benchmark::State& state, bool ours)
{
    static const double our = [] {
        RescanLibrary& library = Rescan();
        return library.model.checkBooks() ? -1.0 : double(library.database->getFileInfoCount());
    }();
    static const double ref = RescanRefOnce();
    return BenchAgree(state, "books", ours ? our : ref, ours ? ref : our);
}

void LibraryRescanOurs(benchmark::State& state)
{
    RescanLibrary& library = Rescan();
    if (!library.ok) {
        state.SkipWithError("library not written");
        return;
    }
    if (!RescanAgree(state, true))
        return;
    for (auto _ : state) {
        const bool changed = library.model.checkBooks();
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(LibraryRescanOurs)->Name("LibraryRescan/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);

bool IsTxtName(const char* name)
{
    const size_t n = std::strlen(name);
    return n > 4 && strcasecmp(name + n - 4, ".txt") == 0;
}

// The reference's connection and its two statements.
struct RescanConnection {
    RescanConnection()
    {
        RescanLibrary& library = Rescan();
        db = library.ok ? BenchOpenLibraryFile(library.file) : nullptr;
        if (db == nullptr)
            return;
        sqlite3_prepare_v2(db, "SELECT FilePath, FileSourceID, CoverPath FROM FileInfo", -1, &rows, nullptr);
        sqlite3_prepare_v2(db, "SELECT FileID FROM FileInfo WHERE FilePath = ?", -1, &lookup, nullptr);
    }
    ~RescanConnection()
    {
        sqlite3_finalize(rows);
        sqlite3_finalize(lookup);
        sqlite3_close(db);
    }
    RescanConnection(const RescanConnection&) = delete;
    RescanConnection& operator=(const RescanConnection&) = delete;
    sqlite3* db = nullptr;
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* lookup = nullptr;
};

// One rescan: the rows whose file is missing, the names not recorded; the
// books found, -1 when something changed.
double RescanRef(const RescanConnection& connection, const std::string& documents)
{
    size_t missing = 0, unknown = 0, found = 0;
    while (sqlite3_step(connection.rows) == SQLITE_ROW) {
        const char* path = reinterpret_cast<const char*>(sqlite3_column_text(connection.rows, 0));
        struct stat info;
        if (path != nullptr && sqlite3_column_int(connection.rows, 1) == 0 &&
            stat((documents + path).c_str(), &info) != 0)
            ++missing;
    }
    sqlite3_reset(connection.rows);
    DIR* folder = opendir(documents.c_str());
    while (const dirent* entry = folder ? readdir(folder) : nullptr) {
        if (!IsTxtName(entry->d_name))
            continue;
        sqlite3_bind_text(connection.lookup, 1, entry->d_name, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(connection.lookup) != SQLITE_ROW)
            ++unknown;
        else
            ++found;
        sqlite3_reset(connection.lookup);
    }
    if (folder)
        closedir(folder);
    return missing + unknown == 0 ? double(found) : -1.0;
}

double RescanRefOnce()
{
    const RescanConnection connection;
    return connection.db != nullptr ? RescanRef(connection, Rescan().home + "/Documents/") : -1;
}

void LibraryRescanRef(benchmark::State& state)
{
    const RescanConnection connection;
    if (connection.db == nullptr) {
        state.SkipWithError("library not written");
        return;
    }
    if (!RescanAgree(state, false))
        return;
    const std::string documents = Rescan().home + "/Documents/";
    for (auto _ : state)
        benchmark::DoNotOptimize(RescanRef(connection, documents));
}
BENCHMARK(LibraryRescanRef)->Name("LibraryRescan/ref")->Unit(benchmark::kMillisecond)->Repetitions(5);

const char* const kCoverBooks[] = {"cplusplus.pdf", "gri.pdf", "lshort-zh-cn.pdf"};

// A container whose library holds the three books (scanned once).
struct CoverLibrary {
    CoverLibrary() : home("/tmp/orvia-cover-bench-" + std::to_string(getpid()))
    {
        pf::CFileManager::Remove(home);
        pf::CFileManager::MakeFolder(home + "/Documents", true);
        for (const char* name : kCoverBooks) {
            const std::string path = CorpusDocument(name);
            if (path.empty())
                return;
            if (::symlink(path.c_str(), (home + "/Documents/" + name).c_str()) != 0)
                return;
            sources.push_back(path);
        }
        orvia = BesideBenchmark("../tools/orvia");
        ok = RunProcess({orvia, "library", "--home", home, "scan"}) == 0;
    }
    ~CoverLibrary() { pf::CFileManager::Remove(home); }
    std::string home;
    std::string orvia;
    std::vector<std::string> sources;
    bool ok = false;
};

CoverLibrary& Covers()
{
    static CoverLibrary library;
    return library;
}

void CoverPdfOurs(benchmark::State& state)
{
    CoverLibrary& library = Covers();
    if (!library.ok) {
        state.SkipWithError("corpus books missing (scripts/fetch-corpus.sh) or the scan failed");
        return;
    }
    for (auto _ : state) {
        for (const char* name : kCoverBooks) {
            state.PauseTiming();
            std::remove((library.home + "/Library/UserData/History/LocalBooks/" + name + ".jpg").c_str());
            state.ResumeTiming();
            if (RunProcess({library.orvia, "library", "--home", library.home, "cover", name}) != 0) {
                state.SkipWithError("orvia library cover failed");
                return;
            }
        }
    }
}
BENCHMARK(CoverPdfOurs)->Name("CoverPdf/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void CoverPdfRef(benchmark::State& state)
{
    CoverLibrary& library = Covers();
    if (!library.ok) {
        state.SkipWithError("corpus books missing (scripts/fetch-corpus.sh) or the scan failed");
        return;
    }
    const std::string out = library.home + "/ref";
    for (auto _ : state) {
        for (const std::string& source : library.sources) {
            if (RunProcess({"pdftoppm", "-f", "1", "-l", "1", "-scale-to-x", "240", "-scale-to-y", "320", "-jpeg",
                            "-jpegopt", "quality=100", source, out}) != 0) {
                state.SkipWithError("pdftoppm failed");
                return;
            }
        }
    }
}
BENCHMARK(CoverPdfRef)->Name("CoverPdf/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

}  // namespace ORVIA_UNITY_ID
