/*
 * Tests the SQLite store on real files in a scratch folder: opening and reopening, refused opens,
 * two connection objects over one handle, and damaged files. Open hands out a CStoreConnection, a
 * CStoreSession is made on it, and statements and transactions run on the session. The inner
 * blocks matter: they end a session, and with it what it holds, before the connection is closed or
 * another session is needed. Failures come back as StoreResult codes.
 */
#include "Classes/Store/StoreConnection.h"

#include "Classes/Store/StoreStatement.h"
#include "Classes/Store/StoreTransaction.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace ORVIA_UNITY_ID {

int Count(CStoreSession& session, const char* sql)
{
    // Gives the first column of the first row. -1 stands for no row, which keeps an empty result
    // apart from a count of 0.
    CStoreStatement statement(session, sql);
    return statement.Next() ? statement.ColumnInt(0) : -1;
}

TEST(StoreConnectionTest, OpensWithWriteAheadLogAndKeepsRows)
{
    ScratchFolder folder;
    const std::string path = folder.Join("library.sqlite");
    {
        std::unique_ptr<CStoreConnection> connection;
        ASSERT_EQ(CStoreConnection::Open(path, &connection), StoreResult::kOk);
        ASSERT_NE(connection->lock(), nullptr);
        CStoreSession session(*connection);
        CStoreStatement mode(session, "PRAGMA journal_mode");
        ASSERT_TRUE(mode.Next());
        EXPECT_EQ(mode.ColumnText(0), "wal");
        EXPECT_EQ(session.Exec("CREATE TABLE FileInfo (FileID integer); INSERT INTO FileInfo VALUES (7)"),
                  StoreResult::kOk);
    }
    // The first connection was closed at the end of the block, so the row found now comes from the
    // file.
    std::unique_ptr<CStoreConnection> again;
    ASSERT_EQ(CStoreConnection::Open(path, &again), StoreResult::kOk);
    CStoreSession session(*again);
    EXPECT_EQ(Count(session, "SELECT FileID FROM FileInfo"), 7);
}

TEST(StoreConnectionTest, RefusedOpens)
{
    ScratchFolder folder;
    std::unique_ptr<CStoreConnection> connection;
    // Missing parent folders are not created.
    EXPECT_EQ(CStoreConnection::Open(folder.Join("no/such/folder/x.sqlite"), &connection), StoreResult::kCannotOpen);
    EXPECT_EQ(CStoreConnection::Open(folder.Path(), &connection), StoreResult::kCannotOpen);
    EXPECT_EQ(CStoreConnection::Open("", &connection), StoreResult::kInvalidArgument);
    EXPECT_EQ(CStoreConnection::Open(folder.Join("x.sqlite"), nullptr), StoreResult::kInvalidArgument);
    // The refused opens have left no connection behind in the out-pointer.
    EXPECT_EQ(connection, nullptr);
}

// The library and the kit's annotation table share one connection and its
// lock: a transaction of one holds the lock to its end, so a statement of
// the other waits for it instead of landing inside it (and being rolled
// back with it).
TEST(StoreConnectionTest, SharedConnectionKeepsTransactionsApart)
{
    ScratchFolder folder;
    std::unique_ptr<CStoreConnection> library;
    ASSERT_EQ(CStoreConnection::Open(folder.Join("library.sqlite"), &library), StoreResult::kOk);
    {
        CStoreSession session(*library);
        ASSERT_EQ(session.Exec("CREATE TABLE FileInfo (FileID integer); CREATE TABLE Notes (Text varchar)"),
                  StoreResult::kOk);
    }
    // Uses the library's handle and lock, so both objects speak to one SQLite connection and thus
    // share its transaction state. It is declared after library and so destroyed before it.
    CStoreConnection kit(library->handle(), library->lock());

    std::promise<void> begun;
    // Declared outside the block on purpose. A future from std::async waits for its task when
    // destroyed; inside the block it would go before the transaction and session, and wait for a
    // task that is itself waiting for their lock. It also goes before begun and kit, which the
    // task uses by reference.
    std::future<int> noted;
    {
        CStoreSession session(*library);
        CStoreTransaction transaction(session);
        ASSERT_EQ(session.Exec("INSERT INTO FileInfo VALUES (1)"), StoreResult::kOk);
        noted = std::async(std::launch::async, [&] {
            // Signals before the session is made, since anything after this may block on the lock
            // and the wait below would then not return.
            begun.set_value();
            CStoreSession kitSession(kit);
            return kitSession.Exec("INSERT INTO Notes VALUES ('kept')");
        });
        begun.get_future().wait();
        // Still unfinished after 100 ms: the insert is held back while the transaction is open.
        EXPECT_EQ(noted.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
        // The library gives up its transaction.
        EXPECT_EQ(transaction.Rollback(), StoreResult::kOk);
    }
    EXPECT_EQ(noted.get(), StoreResult::kOk);
    CStoreSession session(kit);
    // The rolled-back row is gone, while the note, written after the lock was freed, has stayed.
    EXPECT_EQ(Count(session, "SELECT count(*) FROM FileInfo"), 0);
    EXPECT_EQ(Count(session, "SELECT count(*) FROM Notes"), 1);
}

// A file of some hundred rows, whole, as SQLite wrote it.
std::string WholeFile(const ScratchFolder& folder)
{
    const std::string path = folder.Join("whole.sqlite");
    std::unique_ptr<CStoreConnection> connection;
    EXPECT_EQ(CStoreConnection::Open(path, &connection), StoreResult::kOk);
    {
        CStoreSession session(*connection);
        // Leaving write-ahead mode puts the content into the one file, with no log beside it to
        // miss. 400 rows of 300 random bytes make 120,000 bytes, which is why the test can expect
        // more than 100,000.
        EXPECT_EQ(session.Exec("PRAGMA journal_mode=DELETE; CREATE TABLE Row (N integer, Body blob);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                               "INSERT INTO Row SELECT i, randomblob(300) FROM n"),
                  StoreResult::kOk);
    }
    // Closes the database before its bytes are read.
    connection.reset();
    return ScratchFolder::ReadFile(path);
}

// A damaged file answers a code: when it is opened, or at the first
// statement that meets the damage; nothing crashes.
TEST(StoreConnectionTest, DamagedFilesAnswerCodes)
{
    ScratchFolder folder;
    const std::string whole = WholeFile(folder);
    ASSERT_GT(whole.size(), 100000u);
    std::string garbage(8192, '\0');
    // A fixed seed gives the same noise on each run. The 32-bit product wraps by design, and the
    // top byte is used because the low bits of such a generator repeat quickly.
    uint32_t seed = 12345;
    for (char& c : garbage) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 24);
    }
    std::string scribbled = whole;
    // Leaves the first two pages of 4096 bytes as they were and keeps the file's length, so Open
    // finds nothing wrong and the damage shows up later. The XOR value is not zero, so each byte
    // it touches does change.
    for (size_t i = 8192; i < scribbled.size(); i += 7)
        scribbled[i] = static_cast<char>(scribbled[i] ^ 0x5a);
    const struct {
        const char* name;
        std::string bytes;
        int open;  // the code of Open
        int check; // when it opened: the code of the integrity check
    } cases[] = {
        {"garbage", garbage, StoreResult::kDamaged, 0},
        {"text", "these are notes, not a database\n", StoreResult::kDamaged, 0},
        {"header cut", whole.substr(0, 60), StoreResult::kDamaged, 0},
        {"first page only", whole.substr(0, 4096), StoreResult::kDamaged, 0},
        {"half", whole.substr(0, whole.size() / 2), StoreResult::kDamaged, 0},
        {"last page cut", whole.substr(0, whole.size() - 4096), StoreResult::kDamaged, 0},
        {"scribbled pages", scribbled, StoreResult::kOk, StoreResult::kDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.WriteFile(std::string(c.name) + ".sqlite", c.bytes);
        std::unique_ptr<CStoreConnection> connection;
        ASSERT_EQ(CStoreConnection::Open(path, &connection), c.open);
        // A refused file has no connection to query, and its check value of 0 is not used.
        if (c.open != StoreResult::kOk) {
            EXPECT_EQ(connection, nullptr);
            continue;
        }
        CStoreSession session(*connection);
        EXPECT_EQ(session.CheckIntegrity(), c.check);
        // Reading every row meets the damage too.
        CStoreStatement all(session, "SELECT sum(length(Body)) FROM Row");
        // The sum needs the whole table, so the damaged pages are met here. Next ends the loop on
        // an error as well as at the last row; result() tells the two apart.
        while (all.Next()) {
        }
        EXPECT_EQ(all.result(), StoreResult::kDamaged);
    }
}

}  // namespace ORVIA_UNITY_ID
