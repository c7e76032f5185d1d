// HubLoadGroup: the library screen's first appearance on a library of
// 10,000 books in group 1: the last-book record restored, the group's books
// fetched (getBooksFromGroupIDThread), the list handed to the shelf (a book
// view each) and one reload; against the same listing through the sqlite3 C
// API into plain structs, paths made absolute as the library makes them.
#include <benchmark/benchmark.h>

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Navigation.h"
#include "bench/BenchLibrary.h"
#include "bench/BenchRandom.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kBooks = 10000;

// The container's database holding the books.
struct HubLibrary : CBenchLibrary {
    HubLibrary() : CBenchLibrary("hub")
    {
        BenchRandom random{109};
        ok = Write([&] {
            for (int i = 0; i < kBooks; ++i) {
                BookBaseFullInfo book(pf::FromUTF8(home + "/Documents/book" + std::to_string(i) + ".pdf"));
                book.setTitle(pf::FromUTF8("Title " + std::to_string(random.Next() % 100000)));
                book.setAuthor(pf::FromUTF8("Author " + std::to_string(random.Next() % 500)));
                book.setGroupID(kLocalGroupID);
                char date[40];
                std::snprintf(date, sizeof date, "20%02u-%02u-%02u 10:00:00 +0000", 10 + random.Next() % 15,
                              1 + random.Next() % 12, 1 + random.Next() % 28);
                book.setDate(pf::FromUTF8(date));
                book.setTotalNo(random.Next() % 900);
                book.setCoverPath(pf::FromUTF8(home + "/Library/UserData/History/LocalBooks/book" +
                                               std::to_string(i) + ".pdf.jpg"));
                database->insertFileInfo(book);
            }
        });
        ok = ok && database->getFileInfoCount() == kBooks && PrepareScreen();
    }
    bool ok = false;
};

HubLibrary& Library()
{
    static HubLibrary library;
    return library;
}

// The library screen made and shown on the library; the books it shows.
size_t AppearOnce(HubLibrary& library, benchmark::State* state)
{
    auto model = std::make_shared<BookSrcData>();
    model->useDatabase(library.database);
    auto screen = std::make_shared<BookManagerViewController>();
    screen->setBookSrcData(model);
    auto navigation = pf::CNavigationController::Create(screen);
    navigation->View();
    navigation->ViewWillAppear(false);
    const size_t shown = screen->bookShelfViewController()->arrForBookBodys.size();
    benchmark::DoNotOptimize(shown);
    if (state != nullptr)
        state->PauseTiming();
    navigation.reset();
    screen.reset();
    BookManagerViewController::releaseCurrentBookManager();
    if (state != nullptr)
        state->ResumeTiming();
    return shown;
}

void HubLoadGroupOurs(benchmark::State& state)
{
    HubLibrary& library = Library();
    if (!library.ok) {
        state.SkipWithError("library not written");
        return;
    }
    ORGloble::setContainerHome(library.home);
    // The application's pictures and fonts are read once a process, at
    // launch; one appearance before the timing reads them, so that the
    // iterations measure the library screen (the reference's database
    // pages are as warm).
    static const bool warm = AppearOnce(library, nullptr) > 0;
    benchmark::DoNotOptimize(warm);
    size_t shown = 0;
    for (auto _ : state)
        shown = AppearOnce(library, &state);
    state.counters["books"] = static_cast<double>(shown);
}
BENCHMARK(HubLoadGroupOurs)->Name("HubLoadGroup/ours")->Unit(benchmark::kMillisecond);

struct PlainBook {
    std::string path, title, author, cover, identifier, publisher;
    int order = 0, source = 0, total = 0, group = 0;
};

const char* Text(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

void HubLoadGroupRef(benchmark::State& state)
{
    HubLibrary& library = Library();
    sqlite3* db = nullptr;
    if (!library.ok || sqlite3_open(library.file.c_str(), &db) != SQLITE_OK) {
        state.SkipWithError("library not written");
        sqlite3_close(db);
        return;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, 5000);
    const std::string documents = library.home + "/Documents/";
    const std::string libraryFolder = library.home + "/Library/";
    size_t shown = 0;
    for (auto _ : state) {
        std::vector<PlainBook> books;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT FilePath, OrderInGroup, FileSourceID, Title, Author, TotalPageCount, CoverPath, "
                           "IDentifier, GroupID, Publisher FROM FileInfo WHERE GroupID = 1 ORDER BY DateAdded DESC",
                           -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            PlainBook book;
            book.path = documents + Text(statement, 0);
            book.order = sqlite3_column_int(statement, 1);
            book.source = sqlite3_column_int(statement, 2);
            book.title = Text(statement, 3);
            book.author = Text(statement, 4);
            book.total = sqlite3_column_int(statement, 5);
            book.cover = libraryFolder + Text(statement, 6);
            book.identifier = Text(statement, 7);
            book.group = sqlite3_column_int(statement, 8);
            book.publisher = Text(statement, 9);
            books.push_back(std::move(book));
        }
        sqlite3_finalize(statement);
        shown = books.size();
        benchmark::DoNotOptimize(books.data());
    }
    state.counters["books"] = static_cast<double>(shown);
    sqlite3_close(db);
}
BENCHMARK(HubLoadGroupRef)->Name("HubLoadGroup/ref")->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace ORVIA_UNITY_ID
