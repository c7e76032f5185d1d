// GroupTableReload: the group table of a library of 1,000 groups (and 3,000
// books spread over them) reloaded from the database as the table does it:
// the group listing through the library database, then the rows in view
// built, each asking for its group's book count. The reference runs the same
// two statements through the sqlite3 C API on the same file, reads the rows
// into plain structs and counts the same groups' books.
#include <benchmark/benchmark.h>

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BookMgrGroupTableViewController.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "bench/BenchLibrary.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kGroups = 1000;
constexpr int kBooks = 3000;

// The library screen's side of the table over one database.
class CDatabaseLibrary : public BookMgrGroupTableViewDelegate, public BookMgrGroupTableLibrary {
public:
    explicit CDatabaseLibrary(BookDatabase& database) : m_database(database) {}
    BookGroupList getGroupArrayFromDatabase() override { return m_database.getFileGroupInfo(); }
    int getNumberOfBooksFromDatabaseWithGroupID(int32_t id) override { return m_database.getNumberOfFilesInGroup(id); }
    void didSelectGroupTableViewController(const std::shared_ptr<BookGroupInfo>&) override {}
    bool addGroup(const BookGroupInfo&, int) override { return false; }
    bool updateGroup(const BookGroupInfo&, int) override { return false; }
    bool isExistGroupByName(const std::u16string&) override { return false; }
    void removeGroupByID(int32_t) override {}
    void editDone(BookMgrGroupTableViewController&) override {}

private:
    BookDatabase& m_database;
};

struct GroupLibrary : CBenchLibrary {
    GroupLibrary() : CBenchLibrary("group")
    {
        const bool committed = Write([this] {
            for (int g = 0; g < kGroups; ++g) {
                BookGroupInfo group;
                group.setGroupName(pf::FromUTF8("Group " + std::to_string(g) + (g % 7 ? "" : " 书架")));
                database->insertGroupInfo(group, 3 + g);
            }
            CStoreSession session(database->connection());
            session.Exec("UPDATE FileGroupInfo SET GroupPassword = '0000' WHERE GroupID % 10 = 5");
        });
        for (int i = 0; i < kBooks; ++i) {
            BookBaseFullInfo book(pf::FromUTF8(home + "/Documents/book" + std::to_string(i) + ".pdf"));
            book.setTitle(pf::FromUTF8("Book " + std::to_string(i)));
            book.setGroupID(1 + (i * 7) % (kGroups + 2));
            book.setDate(u"2026-01-01 10:00:00 +0000");
            database->insertFileInfo(book);
        }
        ok = committed && database->getFileInfoCount() == kBooks && database->getGroupInfoCount() >= kGroups;
    }
    bool ok = false;
};

GroupLibrary& Library()
{
    static GroupLibrary library;
    return library;
}

void GroupTableReloadOurs(benchmark::State& state)
{
    GroupLibrary& library = Library();
    if (!library.ok) {
        state.SkipWithError("library not written");
        return;
    }
    // The phone's table, whose rows in view are the reference's count.
    const pf::CDeviceFacts device = pf::CurrentDevice();
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhoneTall));
    auto answers = std::make_shared<CDatabaseLibrary>(*library.database);
    auto table = std::make_shared<BookMgrGroupTableViewController>();
    table->setDelegate(answers);
    table->setLibrary(answers);
    table->View();
    size_t rows = 0;
    for (auto _ : state) {
        table->setGroupArrayAndReloadData();
        rows = table->arrGroup.size() + table->tableView()->VisibleCells().size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["visible"] = static_cast<double>(table->tableView()->VisibleCells().size());
    state.counters["groups"] = static_cast<double>(table->arrGroup.size());
    table.reset();
    pf::SetCurrentDevice(device);
}
BENCHMARK(GroupTableReloadOurs)->Name("GroupTableReload/ours")->Unit(benchmark::kMicrosecond);

struct PlainGroup {
    int id = 0, sort = 0;
    std::string name, password;
};

void GroupTableReloadRef(benchmark::State& state)
{
    GroupLibrary& library = Library();
    sqlite3* db = nullptr;
    if (!library.ok || sqlite3_open_v2(library.file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("library not written");
        return;
    }
    // As many rows as the phone's table shows: the recent row and the rest
    // of its 503 points.
    constexpr int kVisible = 11;
    size_t rows = 0;
    for (auto _ : state) {
        std::vector<PlainGroup> groups(1);
        sqlite3_stmt* list = nullptr;
        sqlite3_prepare_v2(db, "SELECT GroupID, GroupName, GroupOrderType, GroupPassword FROM FileGroupInfo ORDER BY "
                               "GroupOrder", -1, &list, nullptr);
        while (sqlite3_step(list) == SQLITE_ROW) {
            PlainGroup g;
            g.id = sqlite3_column_int(list, 0);
            if (const unsigned char* text = sqlite3_column_text(list, 1))
                g.name = reinterpret_cast<const char*>(text);
            g.sort = sqlite3_column_int(list, 2);
            if (const unsigned char* text = sqlite3_column_text(list, 3))
                g.password = reinterpret_cast<const char*>(text);
            groups.push_back(std::move(g));
        }
        sqlite3_finalize(list);
        int books = 0;
        for (int i = 1; i < kVisible && size_t(i) < groups.size(); ++i) {
            const std::string sql =
                "SELECT COUNT(*) FROM FileInfo WHERE GroupID = '" + std::to_string(groups[size_t(i)].id) + "'";
            sqlite3_stmt* count = nullptr;
            sqlite3_prepare_v2(db, sql.c_str(), -1, &count, nullptr);
            if (sqlite3_step(count) == SQLITE_ROW)
                books += sqlite3_column_int(count, 0);
            sqlite3_finalize(count);
        }
        rows = groups.size() + size_t(books);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(db);
}
BENCHMARK(GroupTableReloadRef)->Name("GroupTableReload/ref")->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace ORVIA_UNITY_ID
