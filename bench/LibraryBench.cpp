// LibraryQueries: a library database of 10,000 generated books in 20 groups,
// half of them with a reading position: every group listed by each sort type
// of a group (0-4, 6), the recent books, 2,000 FileID lookups and 200 title
// searches through BookDatabase, against the same statements run through the
// sqlite3 C API on the same file into plain structs, titles and paths sorted
// by the same ICU collator (zh-Hans).
//
// LibraryInsert: 10,000 books added as a scan adds them (the path looked up,
// the row inserted, then updated with the book's facts) into a fresh copy of
// the template, against the same statements through the C API on a copy of
// the same file with the same pragmas.
//
// Both pairs count what they did (rows read; books added) and must agree
// before the timing; each runs five repetitions, the median counting.
#include <benchmark/benchmark.h>

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"
#include "bench/BenchAgree.h"
#include "bench/BenchLibrary.h"
#include "bench/BenchRandom.h"

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kBooks = 10000;
constexpr int kGroups = 20; // 1, 2 and 18 of the user's, two of them locked
// The lookups step through the paths by 7919, which shares no factor with 10,000: indexes 0, 7919,
// 5838 and so on, with no path asked twice in a pass.
constexpr int kLookups = 2000;
constexpr int kSearches = 200;
// Each value is also an index into kClauses in QueriesRef. Its entry 5 is empty, so adding 5 here
// would leave a bare ORDER BY there, which does not prepare and yields no rows.
constexpr int kGroupSorts[] = {0, 1, 2, 3, 4, 6};

const char16_t* const kWords[] = {u"river", u"Stone", u"night", u"Garden", u"天空", u"河流", u"故事", u"light",
                                  u"Ocean", u"山", u"wind", u"书"};

// Three words drawn with repeats allowed. It draws from the caller's generator, so an extra draw
// here shifts the values of every book made after it.
std::u16string Title(BenchRandom& random)
{
    std::u16string title;
    for (int w = 0; w < 3; ++w)
        title += std::u16string(w ? u" " : u"") + kWords[random.Next() % std::size(kWords)];
    return title;
}

// The container with the template copied in, for a process; removed at exit.
struct BenchContainer {
    // The process id keeps two runs at the same time out of each other's folder. A folder left
    // under the same name is cleared before the new one is made.
    explicit BenchContainer(const char* name)
        : home("/tmp/orvia-library-bench-" + std::string(name) + "-" + std::to_string(getpid()))
    {
        pf::CFileManager::Remove(home);
        pf::CFileManager::MakeFolder(home + "/Documents", true);
        pf::CFileManager::MakeFolder(home + "/Library/Caches", true);
    }
    ~BenchContainer() { pf::CFileManager::Remove(home); }
    // A fresh database file from the template; its path.
    std::string Fresh(const std::string& name) const
    {
        // The home is one setting for the whole process, not one per container, so it is pointed
        // here before the database path is asked for and the template copied.
        ORGloble::setContainerHome(home);
        const std::string file = pf::ToUTF8(BookSrcData::getDatabasePath());
        // SQLite keeps recent commits in the -wal file beside the database. One left from an
        // earlier file must not lie next to a new one of the same name.
        for (const char* suffix : {"", "-wal", "-shm"})
            std::remove((file + suffix).c_str());
        BookSrcData::copyDatabaseToDocument();
        const std::string copy = home + "/" + name;
        // The insert pair asks for the same name in every repetition, so the last round's copy is
        // still here.
        for (const char* suffix : {"", "-wal", "-shm"})
            std::remove((copy + suffix).c_str());
        pf::CFileManager::Copy(file, copy);
        return copy;
    }
    std::string home;
};

// The index settles the path, the format and the group, and the generator fills in the rest. Book
// 10 becomes shelf3/book10.pdf, and the index in the name keeps paths unique. With 20 groups, book
// 0 goes to group 1, book 19 to group 20 and book 20 to group 1 again, 500 books in each; with
// groups at 0 all go to group 1.
BookBaseFullInfo GeneratedBook(const std::string& home, BenchRandom& random, int i, int groups)
{
    BookBaseFullInfo book(pf::FromUTF8(home + "/Documents/shelf" + std::to_string(i % 7) + "/book" +
                                       std::to_string(i) + (i % 3 ? ".pdf" : ".epub")));
    book.setTitle(Title(random));
    book.setAuthor(pf::FromUTF8("Author " + std::to_string(random.Next() % 500)));
    book.setPublisher(pf::FromUTF8("House " + std::to_string(random.Next() % 40)));
    book.setGroupID(groups > 0 ? 1 + i % groups : 1);
    // Years run from 2010 to 2024, and days stop at 28 so that the date exists in every month.
    char date[40];
    std::snprintf(date, sizeof date, "20%02u-%02u-%02u 10:00:00 +0000", 10 + random.Next() % 15,
                  1 + random.Next() % 12, 1 + random.Next() % 28);
    book.setDate(pf::FromUTF8(date));
    book.setFileSize(static_cast<int32_t>(random.Next() % 50000000));
    book.setTotalNo(random.Next() % 900);
    book.setCoverPath(pf::FromUTF8(home + "/Library/UserData/History/LocalBooks/book" + std::to_string(i) + ".jpg"));
    return book;
}

// The queries' library: made once per process.
struct QueryLibrary {
    // Fills the library inside one transaction, from the BEGIN to the COMMIT further down, because
    // SQLite otherwise commits each statement by itself. The sessions sit in their own blocks so
    // that each gives up the lock before the database's own inserts need it.
    QueryLibrary() : container("queries")
    {
        file = container.Fresh("queries.sqlite");
        database = std::make_unique<BookDatabase>(file);
        {
            CStoreSession session(database->connection());
            session.Exec("BEGIN");
        }
        for (int g = 3; g <= kGroups; ++g) {
            BookGroupInfo group;
            group.setGroupName(pf::FromUTF8("Group " + std::to_string(g)));
            database->insertGroupInfo(group, g);
        }
        BenchRandom random{107};
        for (int i = 0; i < kBooks; ++i) {
            const BookBaseFullInfo book = GeneratedBook(container.home, random, i, kGroups);
            database->insertFileInfo(book);
            // Every second book gets a reading position, 5,000 in all, on pages 0 to 299.
            if (i % 2 == 0) {
                BookHistoryInfo history(book.path());
                history.curPageNo = i % 300;
                database->insertFileHistory(history);
            }
            paths.push_back(book.path());
        }
        {
            CStoreSession session(database->connection());
            // The two locked groups. The reference leaves their books out of the recent books and
            // the searches, but still lists the groups themselves.
            session.Exec("UPDATE FileGroupInfo SET GroupPassword = '0000' WHERE GroupID IN (5, 9)");
            // Reading times are worked out from the FileID, so they do not depend on the clock. Id
            // 25 gives 2026-03-17 01:00:00: day 10 + 25 % 18, hour 25 % 24. Days stay within 10 to
            // 27 and hours have two digits, so comparing the texts compares the times.
            session.Exec("UPDATE FileHistoryInfo SET LastReadingTime = '2026-03-' || (10 + FileID % 18) || ' ' || "
                         "printf('%02d', FileID % 24) || ':00:00 +0000'");
            ok = session.Exec("COMMIT") == 0;
        }
        // The database's own operations take the lock: none may run while a
        // session above holds it.
        ok = ok && database->getFileInfoCount() == kBooks;
        // The twelve words are taken in turn, so each is searched 16 or 17 times in a pass.
        for (int s = 0; s < kSearches; ++s)
            keys.push_back(kWords[s % std::size(kWords)]);
    }
    // Declared before the database so that it is destroyed after it: the connection closes first,
    // then the folder is removed.
    BenchContainer container;
    std::string file;
    std::unique_ptr<BookDatabase> database;
    std::vector<std::u16string> paths;
    std::vector<std::u16string> keys;
    bool ok = false;
};

// Made on the first call. The benchmarks call it before their loops, which keeps the filling out
// of the timing.
QueryLibrary& Library()
{
    static QueryLibrary library;
    return library;
}

// Every query once through the library database; the rows read.
size_t QueriesOurs(QueryLibrary& library)
{
    BookDatabase& db = *library.database;
    size_t rows = 0;
    for (int g = 1; g <= kGroups; ++g) {
        for (const int sort : kGroupSorts) {
            // The sort type reaches getBooksByGroup through the user defaults, not as an argument,
            // so it has to be set before each listing.
            ORGloble::userDefaults().Set(u"bookSortType", pf::CValue::Integer(sort));
            BookGroupInfo group;
            group.setGroupID(g);
            rows += db.getBooksByGroup(group).size();
        }
    }
    BookGroupInfo recent;
    recent.setGroupID(kRecentGroupID);
    rows += db.getBooksByGroup(recent).size();
    // A lookup counts as one row when the path is found and none when it is not.
    for (int i = 0; i < kLookups; ++i)
        rows += db.getFileIDbyPath(library.paths[(i * 7919) % kBooks]) >= 0;
    for (const std::u16string& key : library.keys)
        rows += db.searchBooksByKey(key, 1, 1)->size();
    return rows;
}

double QueriesRefOnce();

// Both sides' rows, read once untimed.
bool QueriesAgree(benchmark::State& state, bool ours)
{
    // Static, so each side's pass runs once per process, whichever benchmark asks first. Both give
    // -1 when the library could not be written, and two equal failures would look like agreement,
    // so callers check the library before they come here.
    static const double our = Library().ok ? double(QueriesOurs(Library())) : -1;
    static const double ref = QueriesRefOnce();
    return BenchAgree(state, "rows", ours ? our : ref, ours ? ref : our);
}

void LibraryQueriesOurs(benchmark::State& state)
{
    QueryLibrary& library = Library();
    if (!library.ok) {
        state.SkipWithError("library not written");
        return;
    }
    if (!QueriesAgree(state, true))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(QueriesOurs(library));
}
BENCHMARK(LibraryQueriesOurs)->Name("LibraryQueries/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);

struct PlainBook {
    std::string path, title, author, cover, identifier, publisher;
    int order = 0, source = 0, total = 0, group = 0;
};

// Owns the ICU collator that orders titles and paths. It compares UTF-8 directly, so the rows need
// no conversion before sorting.
struct Collator {
    Collator()
    {
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open("zh-Hans", &status);
    }
    ~Collator() { ucol_close(collator); }
    bool Less(const std::string& a, const std::string& b) const
    {
        // Set anew for each comparison: ICU functions return at once when handed a status that
        // already holds a failure.
        UErrorCode status = U_ZERO_ERROR;
        return ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                static_cast<int32_t>(b.size()), &status) == UCOL_LESS;
    }
    UCollator* collator = nullptr;
};

// SQL NULL comes back as a null pointer, which std::string cannot be built from, so it becomes an
// empty text. The pointer lasts only until the statement moves on; callers copy it at once.
const char* Text(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Runs one SELECT whose columns must stand in the order of head in QueriesRef, since they are read
// by number. A null groups means no filter and a null bound means no parameter. A statement that
// does not prepare gives no rows, which then shows up as a smaller count.
std::vector<PlainBook> Rows(sqlite3* db, const std::string& sql, const std::set<int>* groups, const char* bound)
{
    std::vector<PlainBook> books;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return books;
    if (bound)
        sqlite3_bind_text(statement, 1, bound, -1, SQLITE_TRANSIENT);
    const std::string documents = Library().container.home + "/Documents/";
    const std::string library = Library().container.home + "/Library/";
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // Column 8 is the GroupID. The test comes before any text is copied, so a hidden row costs
        // little. It also runs after the SQL's own LIMIT, so a filtered query can return fewer
        // rows than the limit.
        if (groups && !groups->contains(sqlite3_column_int(statement, 8)))
            continue;
        PlainBook book;
        book.path = documents + Text(statement, 0);
        book.order = sqlite3_column_int(statement, 1);
        book.source = sqlite3_column_int(statement, 2);
        book.title = Text(statement, 3);
        book.author = Text(statement, 4);
        book.total = sqlite3_column_int(statement, 5);
        book.cover = library + Text(statement, 6);
        book.identifier = Text(statement, 7);
        book.group = sqlite3_column_int(statement, 8);
        books.push_back(std::move(book));
    }
    sqlite3_finalize(statement);
    return books;
}

// The first column of each row as a set. If the statement does not prepare, the loop is skipped
// and the set is empty, and Rows then drops every book.
std::set<int> GroupSet(sqlite3* db, const char* sql)
{
    std::set<int> ids;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    while (statement && sqlite3_step(statement) == SQLITE_ROW)
        ids.insert(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
    return ids;
}

// The reference's connection to the library.
struct QueriesConnection {
    // Opens a second connection to the library's file and turns the paths into the relative UTF-8
    // form they are looked up by, all ahead of the timing. When db stays null the paths stay
    // empty, so callers must test db before running queries.
    QueriesConnection()
    {
        QueryLibrary& library = Library();
        db = library.ok ? BenchOpenLibraryFile(library.file) : nullptr;
        if (db == nullptr)
            return;
        for (const std::u16string& path : library.paths)
            paths.push_back(pf::ToUTF8(*BookDatabase::getPathRelative(path)));
    }
    ~QueriesConnection() { sqlite3_close(db); }
    // A copy would close the same handle twice.
    QueriesConnection(const QueriesConnection&) = delete;
    QueriesConnection& operator=(const QueriesConnection&) = delete;
    sqlite3* db = nullptr;
    std::vector<std::string> paths;
};

// Every query once through the C API; the rows read.
size_t QueriesRef(const QueriesConnection& connection)
{
    // These statics are built during the untimed pass of QueriesAgree, so the timed loop does not
    // pay for opening the collator.
    static const Collator collator;
    static const char* const kClauses[] = {"DateAdded DESC", "Title", "Author", "Publisher", "FileSize", "",
                                           "FilePath"};
    // Rows reads these columns by position, 0 to 8. The text ends at the table name so that a
    // WHERE or an alias with a join can follow.
    static const std::string head = "SELECT FilePath, OrderInGroup, FileSourceID, Title, Author, TotalPageCount, "
                                    "CoverPath, IDentifier, GroupID, Publisher FROM FileInfo";
    sqlite3* db = connection.db;
    const std::vector<std::string>& paths = connection.paths;
    size_t rows = 0;
    for (int g = 1; g <= kGroups; ++g) {
        for (const int sort : kGroupSorts) {
            // Listings carry no group filter, so locked groups count here too. All twenty groups
            // by six sorts come to 60,000 rows.
            std::vector<PlainBook> books =
                Rows(db, head + " WHERE GroupID = " + std::to_string(g) + " ORDER BY " + kClauses[sort] + " ", nullptr,
                     nullptr);
            // The ORDER BY names no collation, so the zh-Hans order comes from this sort. It is
            // stable and leaves equal titles as SQLite returned them.
            if (sort == 1)
                std::stable_sort(books.begin(), books.end(), [](const PlainBook& a, const PlainBook& b) {
                    return collator.Less(a.title, b.title);
                });
            if (sort == 6)
                std::stable_sort(books.begin(), books.end(),
                                 [](const PlainBook& a, const PlainBook& b) { return collator.Less(a.path, b.path); });
            rows += books.size();
        }
    }
    // Groups without a password, the only ones whose books may appear among the recent ones. The
    // LIMIT of 9 applies first, so books of locked groups use up places.
    const std::set<int> open = GroupSet(db, "SELECT GroupID FROM FileGroupInfo WHERE GroupPassword IS NULL");
    rows += Rows(db,
                 head + " AS a join FileHistoryInfo AS b ON a.FileID = b.FileID WHERE LastReadingTime > ? "
                        "ORDER BY LastReadingTime DESC LIMIT 9 ",
                 &open, "1900-01-01 00:00:00 +0000")
                .size();
    sqlite3_stmt* lookup = nullptr;
    sqlite3_prepare_v2(db, "SELECT FileID FROM FileInfo WHERE FilePath = ?", -1, &lookup, nullptr);
    for (int i = 0; i < kLookups; ++i) {
        // A statement that has been stepped takes new values only after a reset. It is prepared
        // once for all 2,000 lookups.
        sqlite3_reset(lookup);
        sqlite3_bind_text(lookup, 1, paths[(i * 7919) % kBooks].c_str(), -1, SQLITE_TRANSIENT);
        rows += sqlite3_step(lookup) == SQLITE_ROW;
    }
    sqlite3_finalize(lookup);
    // Group 1 stays searchable even if it has a password, unlike in the recent books.
    const std::set<int> visible =
        GroupSet(db, "SELECT GroupID FROM FileGroupInfo WHERE GroupPassword ISNULL OR GroupID = 1");
    // The single bound value serves all four LIKE tests through ?1. The words hold no % or _, so
    // they match literally, and LIKE ignores the case of ASCII letters. The UTF-8 temporary lives
    // until Rows returns, which is long enough.
    for (const std::u16string& key : Library().keys) {
        std::vector<PlainBook> books =
            Rows(db,
                 head + " WHERE (FilePath LIKE '%' || ?1 || '%') OR (Title LIKE '%' || ?1 || '%') OR (Author LIKE "
                        "'%' || ?1 || '%') OR (Publisher LIKE '%' || ?1 || '%') ORDER BY Title ",
                 &visible, pf::ToUTF8(key).c_str());
        std::stable_sort(books.begin(), books.end(),
                         [](const PlainBook& a, const PlainBook& b) { return collator.Less(a.title, b.title); });
        rows += books.size();
    }
    return rows;
}

double QueriesRefOnce()
{
    const QueriesConnection connection;
    return connection.db != nullptr ? double(QueriesRef(connection)) : -1;
}

void LibraryQueriesRef(benchmark::State& state)
{
    // Opened before the loop, so neither connecting nor converting the paths is timed.
    const QueriesConnection connection;
    if (connection.db == nullptr) {
        state.SkipWithError("library not written");
        return;
    }
    if (!QueriesAgree(state, false))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(QueriesRef(connection));
}
BENCHMARK(LibraryQueriesRef)->Name("LibraryQueries/ref")->Unit(benchmark::kMillisecond)->Repetitions(5);

// ---- inserts as a scan makes them ----

struct InsertBooks {
    // The books are generated once and shared by both sides, so each adds the same 10,000 paths
    // and facts. Passing 0 groups puts them all in group 1.
    InsertBooks() : container("insert")
    {
        BenchRandom random{119};
        for (int i = 0; i < kBooks; ++i)
            books.push_back(GeneratedBook(container.home, random, i, 0));
    }
    BenchContainer container;
    std::vector<BookBaseFullInfo> books;
};

InsertBooks& Inserts()
{
    static InsertBooks inserts;
    return inserts;
}

// The books added to a fresh copy of the template as a scan adds them; the
// books added. The copy is made and opened outside the timing.
int InsertOurs(benchmark::State* state, InsertBooks& inserts)
{
    // InsertAgree passes a null state for its untimed run, and then the clock is left alone.
    // Otherwise each pause must be matched by a resume, so that the timer is running again on
    // return.
    if (state != nullptr)
        state->PauseTiming();
    const std::string file = inserts.container.Fresh("insert-ours.sqlite");
    auto db = std::make_unique<BookDatabase>(file);
    if (state != nullptr)
        state->ResumeTiming();
    int added = 0;
    for (BookBaseFullInfo& book : inserts.books) {
        // A path already present is passed over and not counted. In a fresh copy none is, so the
        // total should reach kBooks.
        if (db->getFileIDbyPath(book.path()) >= 0)
            continue;
        // The row is first inserted with just its path and group; the update below brings the
        // title, author and other facts.
        BookBaseFullInfo fresh(book.path());
        fresh.setGroupID(1);
        if (!db->insertFileInfo(fresh))
            continue;
        added += db->updateFileInfo(book);
    }
    if (state != nullptr)
        state->PauseTiming();
    // Closes the database while the clock is stopped, and before the next Fresh() removes its
    // file.
    db.reset();
    if (state != nullptr)
        state->ResumeTiming();
    return added;
}

int InsertRef(benchmark::State* state, InsertBooks& inserts);

// Both sides' books added, once untimed.
bool InsertAgree(benchmark::State& state, bool ours)
{
    // Run once per process, each side on its own fresh copy.
    static const double our = InsertOurs(nullptr, Inserts());
    static const double ref = InsertRef(nullptr, Inserts());
    // Comparing with kBooks as well catches the case where both sides fall short by the same
    // number.
    return BenchAgree(state, "added", ours ? our : ref, ours ? ref : our) &&
           BenchAgree(state, "books", ours ? our : ref, kBooks);
}

void LibraryInsertOurs(benchmark::State& state)
{
    InsertBooks& inserts = Inserts();
    if (!InsertAgree(state, true))
        return;
    for (auto _ : state) {
        if (InsertOurs(&state, inserts) != kBooks) {
            state.SkipWithError("books not added");
            break;
        }
    }
}
// One iteration is a whole new database with 10,000 books; the five repetitions supply the samples
// for the median.
BENCHMARK(LibraryInsertOurs)->Name("LibraryInsert/ours")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// A missing text is stored as NULL, not as an empty string. SQLITE_TRANSIENT makes SQLite take its
// own copy, which is needed because the converted string is gone once the call ends.
void BindText(sqlite3_stmt* statement, int index, const BookText& text)
{
    if (text)
        sqlite3_bind_text(statement, index, pf::ToUTF8(*text).c_str(), -1, SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(statement, index);
}

int InsertRef(benchmark::State* state, InsertBooks& inserts)
{
    if (state != nullptr)
        state->PauseTiming();
    const std::string file = inserts.container.Fresh("insert-ref.sqlite");
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, 5000);
    // The index lets the lookups by path search instead of scanning the table. Being unique, it
    // also makes an insert of a path already there fail, and the loop then skips that book.
    sqlite3_exec(db, "CREATE UNIQUE INDEX IF NOT EXISTS FileInfoFilePath ON FileInfo(FilePath)", nullptr, nullptr,
                 nullptr);
    if (state != nullptr)
        state->ResumeTiming();
    int added = 0;
    sqlite3_stmt* lookup = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    // Prepared after the clock resumes, so their cost is counted, once for all the books.
    sqlite3_prepare_v2(db, "SELECT FileID FROM FileInfo WHERE FilePath = ?", -1, &lookup, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO FileInfo (FilePath, GroupID) VALUES (?, 1)", -1, &insert, nullptr);
    sqlite3_prepare_v2(db,
                       "UPDATE FileInfo SET FileFormat=?,GroupID=?,OrderInGroup=?,FileSourceID=?, DateAdded=?,"
                       "Title=?,Author=?,Publisher=?,PublishDate=?,TotalPageCount=?,FileSize=?,CoverPath=?,"
                       "IDentifier=? WHERE FileID = ?",
                       -1, &update, nullptr);
    // Each new book takes three lookups, one insert and one update. There is no BEGIN around them,
    // so SQLite commits every insert and every update by itself, 20,000 commits in a round.
    for (const BookBaseFullInfo& book : inserts.books) {
        const std::string path = pf::ToUTF8(*BookDatabase::getPathRelative(book.path()));
        const auto find = [&] {
            sqlite3_reset(lookup);
            sqlite3_bind_text(lookup, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            return sqlite3_step(lookup) == SQLITE_ROW ? sqlite3_column_int(lookup, 0) : -1;
        };
        // As the scan: look up, insert (which looks up again), update by the id.
        if (find() >= 0 || find() >= 0)
            continue;
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            continue;
        // The third lookup fetches the id the new row was given, which the update needs.
        const int id = find();
        sqlite3_reset(update);
        BindText(update, 1, book.format());
        sqlite3_bind_int(update, 2, book.groupID());
        sqlite3_bind_int(update, 3, book.order());
        sqlite3_bind_int(update, 4, book.classifier());
        BindText(update, 5, book.date());
        BindText(update, 6, book.title());
        BindText(update, 7, book.author());
        BindText(update, 8, book.publisher());
        BindText(update, 9, book.publisherDate());
        // A missing page count is written as 0, whereas missing texts become NULL.
        sqlite3_bind_int(update, 10, static_cast<int>(book.totalNo().value_or(0)));
        sqlite3_bind_int(update, 11, book.fileSize());
        BindText(update, 12, BookDatabase::getCoverPathRelative(book.coverPath()));
        BindText(update, 13, book.identifier());
        // Parameters 1 to 13 follow the SET list in order; the last one is the id in the WHERE
        // clause.
        sqlite3_bind_int(update, 14, id);
        added += sqlite3_step(update) == SQLITE_DONE;
    }
    // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while any is
    // left and would keep the file open.
    sqlite3_finalize(lookup);
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    if (state != nullptr)
        state->PauseTiming();
    sqlite3_close(db);
    if (state != nullptr)
        state->ResumeTiming();
    return added;
}

void LibraryInsertRef(benchmark::State& state)
{
    InsertBooks& inserts = Inserts();
    if (!InsertAgree(state, false))
        return;
    for (auto _ : state) {
        // The count is checked in every round, so a run that loses books is reported as an error
        // and not as a fast time.
        if (InsertRef(&state, inserts) != kBooks) {
            state.SkipWithError("books not added");
            break;
        }
    }
}
BENCHMARK(LibraryInsertRef)->Name("LibraryInsert/ref")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace

}  // namespace ORVIA_UNITY_ID
