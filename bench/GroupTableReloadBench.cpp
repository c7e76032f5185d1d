// GroupTableReload: the group table of a library of 1,000 groups (and 3,000
// books spread over them) reloaded from the database as the table does it:
// the group listing through the library database, then the rows in view
// built, each asking for its group's book count. The reference runs the same
// two statements through the sqlite3 C API on the same file, reads the rows
// into plain structs and counts the same groups' books. The library's
// connection keeps its statements prepared by their text between uses; the
// reference keeps its own the same way. Both sides count the groups and the
// rows in view, and must agree before the timing.
#include <benchmark/benchmark.h>

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BookMgrGroupTableViewController.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "bench/BenchAgree.h"
#include "bench/BenchLibrary.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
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

struct GroupResult {
    double groups = -1, visible = -1;
};

// The phone's table over the library, whose rows in view are the
// reference's count.
struct GroupTable {
    explicit GroupTable(GroupLibrary& library)
        : device(pf::CurrentDevice()), answers(std::make_shared<CDatabaseLibrary>(*library.database)),
          table(std::make_shared<BookMgrGroupTableViewController>())
    {
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhoneTall));
        table->setDelegate(answers);
        table->setLibrary(answers);
        table->View();
    }
    ~GroupTable()
    {
        table.reset();
        pf::SetCurrentDevice(device);
    }
    GroupResult Reload()
    {
        table->setGroupArrayAndReloadData();
        return {double(table->arrGroup.size()), double(table->tableView()->VisibleCells().size())};
    }
    const pf::CDeviceFacts device;
    std::shared_ptr<CDatabaseLibrary> answers;
    std::shared_ptr<BookMgrGroupTableViewController> table;
};

GroupResult GroupRefOnce();

// Both sides' results, found once untimed.
bool GroupAgree(benchmark::State& state, bool ours)
{
    static const GroupResult our = [] {
        GroupLibrary& library = Library();
        return library.ok ? GroupTable(library).Reload() : GroupResult{};
    }();
    static const GroupResult ref = GroupRefOnce();
    const GroupResult& mine = ours ? our : ref;
    const GroupResult& theirs = ours ? ref : our;
    return BenchAgree(state, "groups", mine.groups, theirs.groups) &&
           BenchAgree(state, "visible", mine.visible, theirs.visible);
}

void GroupTableReloadOurs(benchmark::State& state)
{
    GroupLibrary& library = Library();
    if (!library.ok) {
        state.SkipWithError("library not written");
        return;
    }
    if (!GroupAgree(state, true))
        return;
    GroupTable table(library);
    for (auto _ : state)
        benchmark::DoNotOptimize(table.Reload());
}
BENCHMARK(GroupTableReloadOurs)->Name("GroupTableReload/ours")->Unit(benchmark::kMicrosecond);

struct PlainGroup {
    int id = 0, sort = 0;
    std::string name, password;
};

// Statements kept prepared by their text between uses, reset after each,
// as the library's connection keeps its own.
class KeptStatements {
public:
    explicit KeptStatements(sqlite3* db) : m_db(db) {}
    ~KeptStatements()
    {
        for (auto& [sql, statement] : m_kept)
            sqlite3_finalize(statement);
    }
    KeptStatements(const KeptStatements&) = delete;
    KeptStatements& operator=(const KeptStatements&) = delete;

    sqlite3_stmt* Take(const std::string& sql)
    {
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            if (it->first == sql) {
                sqlite3_stmt* statement = it->second;
                m_kept.erase(it);
                return statement;
            }
        }
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr);
        return statement;
    }
    void Keep(const std::string& sql, sqlite3_stmt* statement)
    {
        if (statement == nullptr)
            return;
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        m_kept.emplace_back(sql, statement);
    }

private:
    sqlite3* m_db;
    std::vector<std::pair<std::string, sqlite3_stmt*>> m_kept;
};

// As many rows as the phone's table shows: the recent row and the rest of
// its 503 points.
constexpr int kVisible = 11;

GroupResult GroupRefReload(KeptStatements& kept, int* books)
{
    std::vector<PlainGroup> groups(1);
    const std::string listing =
        "SELECT GroupID, GroupName, GroupOrderType, GroupPassword FROM FileGroupInfo ORDER BY GroupOrder";
    sqlite3_stmt* list = kept.Take(listing);
    while (list != nullptr && sqlite3_step(list) == SQLITE_ROW) {
        PlainGroup g;
        g.id = sqlite3_column_int(list, 0);
        if (const unsigned char* text = sqlite3_column_text(list, 1))
            g.name = reinterpret_cast<const char*>(text);
        g.sort = sqlite3_column_int(list, 2);
        if (const unsigned char* text = sqlite3_column_text(list, 3))
            g.password = reinterpret_cast<const char*>(text);
        groups.push_back(std::move(g));
    }
    kept.Keep(listing, list);
    *books = 0;
    int visible = 1;
    for (int i = 1; i < kVisible && size_t(i) < groups.size(); ++i, ++visible) {
        const std::string sql =
            "SELECT COUNT(*) FROM FileInfo WHERE GroupID = '" + std::to_string(groups[size_t(i)].id) + "'";
        sqlite3_stmt* count = kept.Take(sql);
        if (count != nullptr && sqlite3_step(count) == SQLITE_ROW)
            *books += sqlite3_column_int(count, 0);
        kept.Keep(sql, count);
    }
    return {double(groups.size()), double(visible)};
}

GroupResult GroupRefOnce()
{
    GroupLibrary& library = Library();
    sqlite3* db = nullptr;
    GroupResult result;
    if (library.ok && sqlite3_open_v2(library.file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        KeptStatements kept(db);
        int books = 0;
        result = GroupRefReload(kept, &books);
    }
    sqlite3_close(db);
    return result;
}

void GroupTableReloadRef(benchmark::State& state)
{
    GroupLibrary& library = Library();
    sqlite3* db = nullptr;
    if (!library.ok || sqlite3_open_v2(library.file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("library not written");
        return;
    }
    if (!GroupAgree(state, false)) {
        sqlite3_close(db);
        return;
    }
    int books = 0;
    {
        KeptStatements kept(db);
        for (auto _ : state)
            benchmark::DoNotOptimize(GroupRefReload(kept, &books));
    }
    state.counters["books"] = double(books);
    sqlite3_close(db);
}
BENCHMARK(GroupTableReloadRef)->Name("GroupTableReload/ref")->Unit(benchmark::kMicrosecond);

} // namespace

}  // namespace ORVIA_UNITY_ID
