/*
 * Tests the prepared statement class together with the session and connection beneath it. A
 * statement takes its text from a session, is bound, stepped with Next or Run and read by column;
 * when it goes out of scope, the underlying SQLite statement is reset and kept with the connection
 * for the next use of the same text. Several tests look past the wrapper and walk SQLite's own
 * list of statements on the handle, since reuse and leftover reads do not show in the results. The
 * others cover binding, column reading, and how a first failure stays with a statement.
 */
#include "Classes/Store/StoreStatement.h"

#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <memory>
#include <mutex>
#include <string>

namespace ORVIA_UNITY_ID {

class StoreStatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CStoreConnection::Open(m_folder.Join("items.sqlite"), &m_connection), StoreResult::kOk);
        CStoreSession session(*m_connection);
        ASSERT_EQ(session.Exec("CREATE TABLE Item (ID integer PRIMARY KEY, Name varchar NOT NULL, Size float);"
                               "INSERT INTO Item VALUES (1, 'one', 1.5), (2, 'two', NULL), (3, 'three', 3);"),
                  StoreResult::kOk);
    }

    // The statements the handle holds: all of them, or those still reading
    // or writing (stepped and not reset).
    static int Statements(sqlite3* handle, bool busyOnly)
    {
        int count = 0;
        // Passing null to sqlite3_next_stmt gives the handle's first statement, and passing a
        // statement gives the one after it, until null ends the list.
        for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s != nullptr; s = sqlite3_next_stmt(handle, s))
            count += !busyOnly || sqlite3_stmt_busy(s);
        return count;
    }
    static bool HasStatement(sqlite3* handle, const std::string& sql)
    {
        for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s != nullptr; s = sqlite3_next_stmt(handle, s))
            if (sql == sqlite3_sql(s))
                return true;
        return false;
    }
    // Counts statements in the middle of their work. One that is merely kept for reuse has been
    // reset and does not count.
    int OpenStatements() const { return Statements(m_connection->handle(), true); }

    ScratchFolder m_folder;
    std::unique_ptr<CStoreConnection> m_connection;
};

TEST_F(StoreStatementTest, LeavesNothingReadingOnScopeExit)
{
    CStoreSession session(*m_connection);
    ASSERT_EQ(OpenStatements(), 0);
    // Setting up the table may already have left statements on the handle, so later counts are
    // taken relative to this one.
    const int kept = Statements(m_connection->handle(), false);
    {
        CStoreStatement finished(session, "SELECT ID FROM Item");
        while (finished.Next()) {
        }
        // Left on its first row: a statement not stepped to its end keeps
        // a read open on the file until it is finalized.
        CStoreStatement midway(session, "SELECT ID FROM Item");
        ASSERT_TRUE(midway.Next());
        // ID 1 is taken, so the step fails. A statement that ended in an error must be let go on
        // scope exit just like one that finished or one that was not stepped.
        CStoreStatement failed(session, "INSERT INTO Item (ID, Name) VALUES (1, 'again')");
        EXPECT_EQ(failed.Run(), StoreResult::kConstraint);
        CStoreStatement unstepped(session, "SELECT Name FROM Item");
        EXPECT_EQ(Statements(m_connection->handle(), false), kept + 4);
        // SQLite leaves the write-ahead log only when no statement reads.
        EXPECT_NE(session.Exec("PRAGMA journal_mode=DELETE"), StoreResult::kOk);
    }
    EXPECT_EQ(OpenStatements(), 0);
    CStoreStatement mode(session, "PRAGMA journal_mode=DELETE");
    ASSERT_TRUE(mode.Next());
    EXPECT_EQ(mode.ColumnText(0), "delete");
}

// A statement's text is prepared once and its statement kept for the next
// use, reset and with its bindings cleared; two uses at once get two
// statements; the kept ones are bounded and go with their connection.
TEST_F(StoreStatementTest, StatementsAreKeptForTheirText)
{
    sqlite3* handle = m_connection->handle();
    {
        CStoreSession session(*m_connection);
        const int before = Statements(handle, false);
        sqlite3_stmt* first = nullptr;
        for (int i = 0; i < 3; ++i) {
            CStoreStatement select(session, "SELECT Name FROM Item WHERE ID = ?");
            if (i == 0) {
                // Remembers the statement at the head of the handle's list, so that later rounds
                // can tell by its address whether they got the same one.
                first = sqlite3_next_stmt(handle, nullptr);
                select.BindInt(1, 1);
                ASSERT_TRUE(select.Next());
                EXPECT_EQ(select.ColumnText(0), "one");
            } else {
                // The same statement again, its earlier binding gone.
                EXPECT_EQ(sqlite3_next_stmt(handle, nullptr), first);
                // With the binding cleared the parameter is NULL, and ID = NULL matches no row.
                // Had the 1 survived, this would find "one" again.
                EXPECT_FALSE(select.Next());
                EXPECT_EQ(select.result(), StoreResult::kOk);
            }
        }
        // Three uses of one text have added one statement.
        EXPECT_EQ(Statements(handle, false), before + 1);
        {
            CStoreStatement outer(session, "SELECT ID FROM Item ORDER BY ID");
            ASSERT_TRUE(outer.Next());
            // The outer statement of the same text is still on its first row. Sharing it would
            // move or reset the outer one's position, so the inner gets a statement of its own,
            // and the outer goes on to ID 2 afterwards.
            CStoreStatement inner(session, "SELECT ID FROM Item ORDER BY ID");
            int rows = 0;
            while (inner.Next())
                ++rows;
            EXPECT_EQ(rows, 3);
            ASSERT_TRUE(outer.Next());
            EXPECT_EQ(outer.ColumnInt(0), 2);
        }
        // Two hundred different texts would leave as many statements if nothing were dropped. The
        // limit below is on what the handle holds in total.
        for (int i = 0; i < 200; ++i) {
            CStoreStatement distinct(session, "SELECT " + std::to_string(i));
            ASSERT_TRUE(distinct.Next());
            EXPECT_EQ(distinct.ColumnInt(0), i);
        }
        EXPECT_LE(Statements(handle, false), 32);
        EXPECT_EQ(OpenStatements(), 0);
    }
    // A connection over a borrowed handle finalizes what it kept.
    std::mutex lock;
    {
        // The handle still belongs to m_connection. This second connection must finalize the
        // statements it kept but leave the handle open, because the check after the block still
        // uses it.
        CStoreConnection borrowed(handle, &lock);
        CStoreSession session(borrowed);
        {
            CStoreStatement select(session, "SELECT 'borrowed'");
            ASSERT_TRUE(select.Next());
        }
        EXPECT_TRUE(HasStatement(handle, "SELECT 'borrowed'"));
    }
    EXPECT_FALSE(HasStatement(handle, "SELECT 'borrowed'"));
}

TEST_F(StoreStatementTest, BindsAndReadsColumns)
{
    CStoreSession session(*m_connection);
    {
        CStoreStatement insert(session, "INSERT INTO Item VALUES (?, ?, ?)");
        insert.BindInt(1, std::numeric_limits<int64_t>::max());
        // The length is given because the text has a zero byte inside: "t", the zero, and one
        // character of three UTF-8 bytes make 5. Binding and reading must both go by length, or
        // just "t" would come back.
        insert.BindText(2, std::string("t\0\xe4\xb8\xad", 5));
        insert.BindNull(3);
        ASSERT_EQ(insert.Run(), StoreResult::kOk);
        EXPECT_EQ(session.LastInsertRowID(), std::numeric_limits<int64_t>::max());
    }
    CStoreStatement select(session, "SELECT ID, Name, Size FROM Item ORDER BY ID");
    // A NULL Size reads as 0 through ColumnDouble, so IsNull is what tells it from a stored zero.
    // The 3 stored as an integer comes back as 3.0 from the float column.
    const struct {
        int64_t id;
        std::string name;
        bool sizeNull;
        double size;
    } rows[] = {
        {1, "one", false, 1.5},
        {2, "two", true, 0},
        {3, "three", false, 3},
        {std::numeric_limits<int64_t>::max(), std::string("t\0\xe4\xb8\xad", 5), true, 0},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(select.Next());
        EXPECT_EQ(select.ColumnInt64(0), row.id);
        EXPECT_EQ(select.ColumnText(1), row.name);
        EXPECT_EQ(select.IsNull(2), row.sizeNull);
        EXPECT_EQ(select.ColumnDouble(2), row.size);
    }
    EXPECT_FALSE(select.Next());
    EXPECT_EQ(select.result(), StoreResult::kOk);
    // Off its rows a statement answers empty values.
    EXPECT_TRUE(select.IsNull(0));
    EXPECT_EQ(select.ColumnText(1), "");
}

// Kept text is read where its owner keeps it, when the statement steps, and
// the statement kept for its text afterwards holds none of it.
TEST_F(StoreStatementTest, KeptTextIsReadInPlaceAndLetGo)
{
    CStoreSession session(*m_connection);
    const std::string sql = "INSERT INTO Item (ID, Name) VALUES (?, ?)";
    // Held by pointer so that the test can destroy the text at a chosen moment, while the SQLite
    // statement that was bound to it lives on.
    auto name = std::make_unique<std::string>("draft");
    {
        CStoreStatement insert(session, sql);
        insert.BindInt(1, 4);
        // No copy is made here, so the text must stay alive and in place until the statement has
        // run. The change to its first letter, made after binding, therefore ends up in the row as
        // "Draft".
        insert.BindKeptText(2, *name);
        (*name)[0] = 'D';
        ASSERT_EQ(insert.Run(), StoreResult::kOk);
    }
    // From here the text is gone. A kept statement still bound to it would read freed memory at
    // its next use.
    name.reset();
    {
        CStoreStatement again(session, sql);
        // Parameter 2 is left unbound on purpose, to see what the earlier use left behind.
        again.BindInt(1, 5);
        // Name is NOT NULL: an unbound parameter is NULL.
        EXPECT_EQ(again.Run(), StoreResult::kConstraint);
    }
    // Row 4 is the first insert. Row 5 was refused, so a second step finds nothing.
    CStoreStatement select(session, "SELECT Name FROM Item WHERE ID >= 4");
    ASSERT_TRUE(select.Next());
    EXPECT_EQ(select.ColumnText(0), "Draft");
    EXPECT_FALSE(select.Next());
}

TEST_F(StoreStatementTest, FailuresAreKeptAndStopTheStatement)
{
    CStoreSession session(*m_connection);
    // Answers -1 if the query itself fails, which no real count can equal.
    const auto count = [&] {
        CStoreStatement statement(session, "SELECT count(*) FROM Item");
        return statement.Next() ? statement.ColumnInt(0) : -1;
    };
    {
        CStoreStatement wrong(session, "SELEC ID FROM Item");
        EXPECT_FALSE(wrong);
        EXPECT_EQ(wrong.result(), StoreResult::kStatementFailed);
        EXPECT_FALSE(wrong.Next());
        // The statement keeps its first failure: Run answers the code from preparing instead of
        // trying to step.
        EXPECT_EQ(wrong.Run(), StoreResult::kStatementFailed);
    }
    {
        CStoreStatement missing(session, "SELECT * FROM Missing");
        EXPECT_EQ(missing.result(), StoreResult::kStatementFailed);
    }
    {
        // A parameter that does not exist: the row must not go in half bound.
        CStoreStatement insert(session, "INSERT INTO Item VALUES (?, ?, ?)");
        insert.BindInt(1, 10);
        insert.BindText(2, "ten");
        insert.BindDouble(4, 1.0);
        // The text has three parameters, so binding a fourth fails. The code is held from then on,
        // and Run returns it without stepping; otherwise a row with ID 10 and no Size would be
        // stored.
        EXPECT_EQ(insert.result(), StoreResult::kMisuse);
        EXPECT_EQ(insert.Run(), StoreResult::kMisuse);
    }
    EXPECT_EQ(count(), 3);
    {
        CStoreStatement insert(session, "INSERT INTO Item (ID) VALUES (11)");
        EXPECT_EQ(insert.Run(), StoreResult::kConstraint);
    }
    {
        // SQLite prepares a text of blanks and comments without an error but gives no statement
        // for it. The wrapper reports that as an invalid argument, so a caller does not take it
        // for a statement that ran.
        CStoreStatement blank(session, "  -- nothing");
        EXPECT_EQ(blank.result(), StoreResult::kInvalidArgument);
    }
    EXPECT_EQ(count(), 3);
}

TEST_F(StoreStatementTest, FinishedStatementDoesNotStartOver)
{
    CStoreSession session(*m_connection);
    CStoreStatement select(session, "SELECT ID FROM Item");
    int rows = 0;
    while (select.Next())
        ++rows;
    EXPECT_EQ(rows, 3);
    // A further sqlite3_step on a finished statement would start it from the beginning, so the
    // wrapper has to remember the end by itself.
    EXPECT_FALSE(select.Next());
    // An insert run twice goes in once.
    CStoreStatement insert(session, "INSERT INTO Item (Name) VALUES ('more')");
    EXPECT_EQ(insert.Run(), StoreResult::kOk);
    // The second call repeats the result and does not insert. The row has no ID of its own, so a
    // real second insert would get the next free one and show up as a count of 5, not 4.
    EXPECT_EQ(insert.Run(), StoreResult::kOk);
    CStoreStatement count(session, "SELECT count(*) FROM Item");
    ASSERT_TRUE(count.Next());
    EXPECT_EQ(count.ColumnInt(0), 4);
}

TEST(StoreSessionTest, WithoutConnectionEverythingAnswersItsCode)
{
    CStoreConnection none(nullptr, nullptr);
    CStoreSession session(none);
    EXPECT_EQ(session.result(), StoreResult::kNoConnection);
    EXPECT_EQ(session.Exec("SELECT 1"), StoreResult::kNoConnection);
    EXPECT_EQ(session.CheckIntegrity(), StoreResult::kNoConnection);
    EXPECT_FALSE(session.InTransaction());
    CStoreStatement statement(session, "SELECT 1");
    EXPECT_FALSE(statement);
    EXPECT_FALSE(statement.Next());
    EXPECT_EQ(statement.Run(), StoreResult::kNoConnection);
    // There is no handle to ask for a message, yet a caller that logs the text still gets
    // something to print.
    EXPECT_FALSE(session.ErrorText().empty());
}

TEST_F(StoreStatementTest, ErrorTextNamesTheLastFailure)
{
    CStoreSession session(*m_connection);
    // This is SQLite's own message for a handle whose last call succeeded.
    EXPECT_EQ(session.ErrorText(), "not an error");
    EXPECT_EQ(session.Exec("SELECT * FROM Missing"), StoreResult::kStatementFailed);
    EXPECT_EQ(session.ErrorText(), "no such table: Missing");
}

}  // namespace ORVIA_UNITY_ID
