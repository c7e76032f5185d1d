// DeleteBooks: 1,000 selected books deleted through the library screen's
// deletion (deleteBook: for each, as the content views call it after the
// confirmation: record, file, page-break folder, cover, bookmark list; one
// reload after the last), against the same statements through the sqlite3
// C API, the same files removed, then the group's listing once. Neither side
// knows what a page-break folder holds: both list it and remove what it
// finds, then the folder; both try the book's bookmark list, which is not
// there. Both sides start every iteration from the same freshly written
// library (outside the timing), and before the timing each deletes it once
// untimed: the records and files each removed must be the other's.
#include <benchmark/benchmark.h>

#include "Classes/Annotation/DocAnnotation.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Navigation.h"
#include "bench/BenchAgree.h"
#include "bench/BenchLibrary.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kDeleted = 1000;

struct DeleteLibrary : CBenchLibrary {
    DeleteLibrary() : CBenchLibrary("delete") { ok = PrepareScreen(); }

    std::string Book(int i) const { return home + "/Documents/del" + std::to_string(i) + ".pdf"; }
    std::string Cover(int i) const
    {
        return home + "/Library/UserData/History/LocalBooks/del" + std::to_string(i) + ".pdf.jpg";
    }
    std::string PagesBreak(int i) const
    {
        return home + "/Library/UserData/PagesBreak/LocalBooks/del" + std::to_string(i) + ".pdf";
    }

    // The books, their covers and page-break caches written and recorded.
    bool Fill()
    {
        pf::CFileManager::MakeFolder(home + "/Library/UserData/History/LocalBooks", true);
        const bool committed = Write([this] {
            for (int i = 0; i < kDeleted; ++i) {
                std::ofstream(Book(i)) << "%PDF-1.4 book " << i;
                std::ofstream(Cover(i)) << "jpeg " << i;
                pf::CFileManager::MakeFolder(PagesBreak(i), true);
                std::ofstream(PagesBreak(i) + "/del" + std::to_string(i) + ".pdf_2.00.json") << "{}";
                BookBaseFullInfo book(pf::FromUTF8(Book(i)));
                book.setTitle(pf::FromUTF8("Title " + std::to_string(i)));
                book.setGroupID(kLocalGroupID);
                book.setDate(u"2026-12-16 06:22:10 +0000");
                book.setTotalNo(10);
                book.setCoverPath(pf::FromUTF8(Cover(i)));
                database->insertFileInfo(book);
            }
        });
        return committed && database->getFileInfoCount() == kDeleted;
    }

    // The books' files, covers and page-break folders there are.
    int Entries() const
    {
        int entries = 0;
        struct stat st {};
        for (int i = 0; i < kDeleted; ++i)
            for (const std::string& path : {Book(i), Cover(i), PagesBreak(i)})
                entries += ::lstat(path.c_str(), &st) == 0;
        return entries;
    }

    bool ok = false;
};

DeleteLibrary& Library()
{
    static DeleteLibrary library;
    return library;
}

// What one deletion removed: records and entries (files, covers, folders).
struct DeleteResult {
    double records = -1, entries = -1;
};

// The library screen over the freshly written library, every book selected.
struct DeleteScreen {
    explicit DeleteScreen(DeleteLibrary& library)
    {
        auto model = std::make_shared<BookSrcData>();
        model->useDatabase(library.database);
        screen = std::make_shared<BookManagerViewController>();
        screen->setBookSrcData(model);
        navigation = pf::CNavigationController::Create(screen);
        navigation->View();
        navigation->ViewWillAppear(false);
        selected = *screen->arrBooksDisplay();
        for (const auto& book : selected)
            screen->addBooksToOperationArray(book);
    }
    ~DeleteScreen()
    {
        navigation.reset();
        screen.reset();
        BookManagerViewController::releaseCurrentBookManager();
    }
    void Run()
    {
        for (const auto& book : selected)
            screen->deleteBook(book);
    }
    std::shared_ptr<BookManagerViewController> screen;
    std::shared_ptr<pf::CNavigationController> navigation;
    BookInfoList selected;
};

// The library filled, deleted by run, and what went.
template <typename Deletion>
DeleteResult DeleteOnce(DeleteLibrary& library, Deletion&& run)
{
    if (!library.Fill())
        return {};
    const int records = library.database->getFileInfoCount();
    const int entries = library.Entries();
    run();
    return {double(records - library.database->getFileInfoCount()), double(entries - library.Entries())};
}

DeleteResult DeleteOnceRef(DeleteLibrary& library);

// Both sides' deletions, run once untimed.
bool DeleteAgree(benchmark::State& state, bool ours)
{
    static const DeleteResult our = [] {
        DeleteLibrary& library = Library();
        ORGloble::setContainerHome(library.home);
        return DeleteOnce(library, [&library] { DeleteScreen(library).Run(); });
    }();
    static const DeleteResult ref = DeleteOnceRef(Library());
    const DeleteResult& mine = ours ? our : ref;
    const DeleteResult& theirs = ours ? ref : our;
    return BenchAgree(state, "records", mine.records, theirs.records) &&
           BenchAgree(state, "entries", mine.entries, theirs.entries);
}

void DeleteBooksOurs(benchmark::State& state)
{
    DeleteLibrary& library = Library();
    if (!library.ok) {
        state.SkipWithError("library not written");
        return;
    }
    if (!DeleteAgree(state, true))
        return;
    ORGloble::setContainerHome(library.home);
    size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!library.Fill()) {
            state.SkipWithError("books not written");
            break;
        }
        auto screen = std::make_unique<DeleteScreen>(library);
        state.ResumeTiming();
        screen->Run();
        state.PauseTiming();
        left = screen->screen->arrBooksDisplay() ? screen->screen->arrBooksDisplay()->size() : 0;
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["left"] = static_cast<double>(left);
}
BENCHMARK(DeleteBooksOurs)->Name("DeleteBooks/ours")->Unit(benchmark::kMillisecond)->Iterations(5);

// A prepared statement bound (when a text is given), stepped to its end
// and reset; the first column of the last row, or -1.
int64_t Run(sqlite3_stmt* statement, const std::string& bound)
{
    int64_t value = -1;
    if (!statement)
        return value;
    if (!bound.empty())
        sqlite3_bind_text(statement, 1, bound.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_type(statement, 0) == SQLITE_INTEGER ? sqlite3_column_int64(statement, 0) : 1;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return value;
}

// One statement prepared, run and finalized.
int64_t Step(sqlite3* db, const std::string& sql, const std::string& bound = {})
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return -1;
    const int64_t value = Run(statement, bound);
    sqlite3_finalize(statement);
    return value;
}

// The statements the library's connection keeps prepared between uses (its
// text never changes: the values are bound), prepared once here too.
struct KeptStatements {
    explicit KeptStatements(sqlite3* db)
    {
        sqlite3_prepare_v2(db, "SELECT FileID FROM FileInfo WHERE FilePath = ?", -1, &byPath, nullptr);
        sqlite3_prepare_v2(db, "select name from sqlite_master WHERE type = \"table\" AND name = ?", -1, &table,
                           nullptr);
    }
    ~KeptStatements()
    {
        sqlite3_finalize(byPath);
        sqlite3_finalize(table);
    }
    sqlite3_stmt* byPath = nullptr;
    sqlite3_stmt* table = nullptr;
};

// A folder emptied by listing it, then removed.
void RemoveListedFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) {
        ::close(fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    for (const std::string& name : names)
        ::unlinkat(fd, name.c_str(), 0);
    ::closedir(folder);
    ::rmdir(path.c_str());
}

// The books' bookmark lists, named as the library names them.
std::vector<std::string> BookmarkFiles(const DeleteLibrary& library)
{
    std::vector<std::string> files;
    const std::string folder = ORGloble::getLibraryPath() + "/UserData/Bookmarks/";
    for (int i = 0; i < kDeleted; ++i)
        files.push_back(folder + CMKDocAnnotation::BookmarkFileName(pf::FromUTF8(library.Book(i))));
    return files;
}

// The whole deletion: every book's statements and files, then the reload.
size_t DeleteRef(sqlite3* db, const KeptStatements& kept, const DeleteLibrary& library,
                 const std::vector<std::string>& bookmarks)
{
    for (int i = 0; i < kDeleted; ++i) {
        // The statements the library's deletion runs for one book.
        const std::string relative = "del" + std::to_string(i) + ".pdf";
        for (const char* table : {"FileHistoryInfo", "FileCropInfo", "FileDownloadInfo"}) {
            const int64_t id = Run(kept.byPath, relative);
            Step(db, std::string("DELETE FROM ") + table + " WHERE FileID = " + std::to_string(id));
        }
        const int64_t id = Run(kept.byPath, relative);
        if (Run(kept.table, "FileAnnotationsInfo") > 0)
            Step(db, "DELETE FROM FileAnnotationsInfo WHERE FileID = " + std::to_string(id));
        Step(db, "DELETE FROM FileInfo WHERE FileID = " + std::to_string(id));
        ::unlink(library.Book(i).c_str());
        RemoveListedFolder(library.PagesBreak(i));
        ::unlink(library.Cover(i).c_str());
        ::unlink(bookmarks[size_t(i)].c_str());
    }
    // The one reload: the group's books listed again.
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT FilePath, OrderInGroup, FileSourceID, Title, Author, TotalPageCount, CoverPath, "
                       "IDentifier, GroupID, Publisher FROM FileInfo WHERE GroupID = 1 ORDER BY DateAdded DESC",
                       -1, &statement, nullptr);
    size_t left = 0;
    while (statement && sqlite3_step(statement) == SQLITE_ROW)
        ++left;
    sqlite3_finalize(statement);
    return left;
}

DeleteResult DeleteOnceRef(DeleteLibrary& library)
{
    sqlite3* db = nullptr;
    DeleteResult result;
    if (sqlite3_open(library.file.c_str(), &db) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        ORGloble::setContainerHome(library.home);
        const std::vector<std::string> bookmarks = BookmarkFiles(library);
        const KeptStatements kept(db);
        result = DeleteOnce(library, [&] { DeleteRef(db, kept, library, bookmarks); });
    }
    sqlite3_close_v2(db);
    return result;
}

void DeleteBooksRef(benchmark::State& state)
{
    DeleteLibrary& library = Library();
    sqlite3* db = nullptr;
    if (!library.ok || sqlite3_open(library.file.c_str(), &db) != SQLITE_OK) {
        state.SkipWithError("library not written");
        sqlite3_close(db);
        return;
    }
    if (!DeleteAgree(state, false)) {
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    ORGloble::setContainerHome(library.home);
    const std::vector<std::string> bookmarks = BookmarkFiles(library);
    size_t left = 0;
    {
        const KeptStatements kept(db);
        for (auto _ : state) {
            state.PauseTiming();
            if (!library.Fill()) {
                state.SkipWithError("books not written");
                break;
            }
            state.ResumeTiming();
            left = DeleteRef(db, kept, library, bookmarks);
        }
    }
    state.counters["left"] = static_cast<double>(left);
    // Closed once the kept statements are finalized, as they go.
    sqlite3_close_v2(db);
}
BENCHMARK(DeleteBooksRef)->Name("DeleteBooks/ref")->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

}  // namespace ORVIA_UNITY_ID
