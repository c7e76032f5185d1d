/*
 * Tests that a transaction keeps its writes only when it is committed, first within one process
 * and then across the death of a writer. The fixture tests check commit, rollback at scope exit,
 * nesting and a begin that fails. The parameterized test forks a child that writes to a database
 * file, waits for its one-byte signal over a pipe, kills it, and reopens the file to see which
 * rows survived. The order matters there: the parent opens the database only after the child has
 * been reaped, so no SQLite connection crosses the fork and the file has one user at a time.
 */
#include "Classes/Store/StoreTransaction.h"

#include "Classes/Store/StoreStatement.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace ORVIA_UNITY_ID {

// A statement that fails or has no row answers -1, so a broken query cannot pass for an empty
// table.
int Count(CStoreSession& session, const char* sql)
{
    CStoreStatement statement(session, sql);
    return statement.Next() ? statement.ColumnInt(0) : -1;
}

class StoreTransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CStoreConnection::Open(m_folder.Join("t.sqlite"), &m_connection), StoreResult::kOk);
        CStoreSession session(*m_connection);
        ASSERT_EQ(session.Exec("CREATE TABLE Row (N integer)"), StoreResult::kOk);
    }

    int Rows()
    {
        CStoreSession session(*m_connection);
        return Count(session, "SELECT count(*) FROM Row");
    }

    ScratchFolder m_folder;
    std::unique_ptr<CStoreConnection> m_connection;
};

TEST_F(StoreTransactionTest, CommitKeepsAndScopeExitRollsBack)
{
    {
        CStoreSession session(*m_connection);
        CStoreTransaction transaction(session);
        ASSERT_EQ(transaction.result(), StoreResult::kOk);
        EXPECT_TRUE(session.InTransaction());
        ASSERT_EQ(session.Exec("INSERT INTO Row VALUES (1)"), StoreResult::kOk);
        EXPECT_EQ(transaction.Commit(), StoreResult::kOk);
        // The transaction ends at the commit, not when its object goes out of scope.
        EXPECT_FALSE(session.InTransaction());
        // Once committed there is nothing left to commit or undo.
        EXPECT_EQ(transaction.Commit(), StoreResult::kMisuse);
        EXPECT_EQ(transaction.Rollback(), StoreResult::kMisuse);
    }
    {
        CStoreSession session(*m_connection);
        // Declared after the session and so destroyed before it, which leaves the session usable
        // for the rollback.
        CStoreTransaction transaction(session);
        ASSERT_EQ(session.Exec("INSERT INTO Row VALUES (2)"), StoreResult::kOk);
    }
    // Row 1 was committed. Row 2 went with its transaction, which left scope without a commit.
    EXPECT_EQ(Rows(), 1);
    CStoreSession session(*m_connection);
    EXPECT_FALSE(session.InTransaction());
}

TEST_F(StoreTransactionTest, NestedTransactionsAreSavepoints)
{
    const struct {
        bool innerCommits, outerCommits;
        int rows;
    } cases[] = {
        {true, true, 2},
        {false, true, 1}, // the inner one undone, the outer one kept
        {true, false, 0}, // the outer rollback takes the committed inner one too
    };
    for (const auto& c : cases) {
        {
            CStoreSession session(*m_connection);
            // Runs before the outer transaction begins, so the table stays emptied even in the
            // case that rolls the outer one back.
            ASSERT_EQ(session.Exec("DELETE FROM Row"), StoreResult::kOk);
            CStoreTransaction outer(session);
            ASSERT_EQ(session.Exec("INSERT INTO Row VALUES (1)"), StoreResult::kOk);
            {
                CStoreTransaction inner(session);
                ASSERT_EQ(inner.result(), StoreResult::kOk);
                ASSERT_EQ(session.Exec("INSERT INTO Row VALUES (2)"), StoreResult::kOk);
                if (c.innerCommits) {
                    EXPECT_EQ(inner.Commit(), StoreResult::kOk);
                }
            }
            // Ending the inner transaction, either way, must leave the outer one open. A plain
            // ROLLBACK in its place would have ended both.
            EXPECT_TRUE(session.InTransaction());
            if (c.outerCommits) {
                EXPECT_EQ(outer.Commit(), StoreResult::kOk);
            }
        }
        EXPECT_EQ(Rows(), c.rows) << c.innerCommits << c.outerCommits;
    }
}

TEST_F(StoreTransactionTest, FailedBeginIsReported)
{
    CStoreConnection none(nullptr, nullptr);
    CStoreSession session(none);
    CStoreTransaction transaction(session);
    EXPECT_EQ(transaction.result(), StoreResult::kNoConnection);
    EXPECT_EQ(transaction.Commit(), StoreResult::kNoConnection);
}

// A writer that dies: a child process writes into the file and is killed
// with SIGKILL at the point of the case. The committed rows are 100 small
// ones; the second transaction writes 2,000 rows of 1 KiB with a cache of a
// few pages, so its pages are already in the write-ahead log, without the
// commit mark, when the child dies.
struct KilledWriter {
    const char* name;
    bool commitsSecond;
    int rowsAfter;
};

class StoreKilledWriterTest : public ::testing::TestWithParam<KilledWriter> {};

// Runs in the child: 'R' on the pipe once the writes stand as the case
// wants, 'F' when anything failed. Never returns.
[[noreturn]] void WriteAndWait(const std::string& path, bool commitsSecond, int pipeOut)
{
    // _exit skips destructors and exit handlers. The child is a copy of the test process, and a
    // normal exit would run the parent's cleanup and could print its buffered output a second
    // time.
    const auto fail = [&] {
        (void)!write(pipeOut, "F", 1);
        _exit(1);
    };
    std::unique_ptr<CStoreConnection> connection;
    if (CStoreConnection::Open(path, &connection) != StoreResult::kOk)
        fail();
    CStoreSession session(*connection);
    // The small cache cannot hold the second transaction's pages, so SQLite has to write them to
    // the log before the commit.
    if (session.Exec("PRAGMA cache_size=4; CREATE TABLE Row (N integer, Body blob)") != StoreResult::kOk)
        fail();
    {
        CStoreTransaction first(session);
        if (session.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                         "INSERT INTO Row SELECT i, NULL FROM n") != StoreResult::kOk ||
            first.Commit() != StoreResult::kOk)
            fail();
    }
    // Stays in scope through the endless wait below, so without a commit it is still open when the
    // kill comes and no destructor rolls it back.
    CStoreTransaction second(session);
    if (second.result() != StoreResult::kOk ||
        session.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                     "INSERT INTO Row SELECT 1000 + i, randomblob(1024) FROM n") != StoreResult::kOk)
        fail();
    if (commitsSecond && second.Commit() != StoreResult::kOk)
        fail();
    (void)!write(pipeOut, "R", 1);
    // pause() returns after a handled signal, so it is called again until SIGKILL ends the
    // process.
    for (;;)
        pause();
}

TEST_P(StoreKilledWriterTest, ReopenedFileHoldsWhatWasCommitted)
{
    const KilledWriter& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder.Join("library.sqlite");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        WriteAndWait(path, c.commitsSecond, pipeEnds[1]);
    }
    // With the parent's copy of the write end closed, the child holds the last one. If it dies
    // early, the pipe reports its end and the read gives 0 bytes, instead of the wait running to
    // its limit.
    close(pipeEnds[1]);
    pollfd ready{pipeEnds[0], POLLIN, 0};
    char said = 0;
    const bool heard = poll(&ready, 1, 60000) == 1 && read(pipeEnds[0], &said, 1) == 1;
    // Kill and reap come before the checks on what was heard. A failed assertion returns at once
    // and would otherwise leave the child waiting forever.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(pipeEnds[0]);
    ASSERT_TRUE(heard);
    ASSERT_EQ(said, 'R');
    // Confirms that the signal ended the child. After a regular exit the case would not have
    // tested a crash.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The dead writer's log is still there, with its frames.
    struct stat log {};
    ASSERT_EQ(stat((path + "-wal").c_str(), &log), 0);
    // The second transaction writes 2000 × 1024 = 2,048,000 bytes of bodies, so a log above
    // 1,048,576 bytes shows that its pages had reached the file, committed or not.
    EXPECT_GT(log.st_size, 1 << 20);

    std::unique_ptr<CStoreConnection> reopened;
    ASSERT_EQ(CStoreConnection::Open(path, &reopened), StoreResult::kOk);
    CStoreSession session(*reopened);
    EXPECT_EQ(session.CheckIntegrity(), StoreResult::kOk);
    EXPECT_EQ(Count(session, "SELECT count(*) FROM Row"), c.rowsAfter);
    // The second transaction numbers its rows from 1001 to 3000, so this counts the first one's
    // rows alone.
    EXPECT_EQ(Count(session, "SELECT count(*) FROM Row WHERE N <= 100"), 100);
    // The file takes writes again.
    EXPECT_EQ(session.Exec("INSERT INTO Row VALUES (0, NULL)"), StoreResult::kOk);
}

// Without the second commit the first 100 rows remain; with it there are 100 + 2000 = 2100.
INSTANTIATE_TEST_SUITE_P(Cases, StoreKilledWriterTest,
                         ::testing::Values(KilledWriter{"BeforeCommit", false, 100},
                                           KilledWriter{"AfterCommit", true, 2100}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace ORVIA_UNITY_ID
