/*
 * Tests StoreMigrate, which brings an owner's tables up to date by running numbered SQL steps, and
 * StoreSchemaVersion, which tells how far an owner has got. The fixture keeps one in-memory
 * database with a Log table, and the migrations write into it beside their real work. A test
 * migrates, then compares the log with the recorded version: the log shows what ran, the version
 * what the store remembers. The helpers each open a session of their own, so the state carried
 * from call to call is in the database and not in a session.
 */
#include "Classes/Store/StoreSchema.h"

#include "Classes/Store/StoreStatement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

// Each migration writes its number into a log table, so the log tells
// which ran, how often and in which order.
class StoreSchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An in-memory database lasts as long as its connection, so the connection is kept for the
        // whole test while sessions come and go.
        ASSERT_EQ(CStoreConnection::Open(":memory:", &m_connection), StoreResult::kOk);
        CStoreSession session(*m_connection);
        ASSERT_EQ(session.Exec("CREATE TABLE Log (Step integer)"), StoreResult::kOk);
    }

    std::vector<int> Log()
    {
        CStoreSession session(*m_connection);
        // Rows get rising rowids as they are inserted, so this order is the order in which the
        // migrations ran.
        CStoreStatement statement(session, "SELECT Step FROM Log ORDER BY rowid");
        std::vector<int> steps;
        while (statement.Next())
            steps.push_back(statement.ColumnInt(0));
        return steps;
    }

    int Version(std::string_view owner)
    {
        CStoreSession session(*m_connection);
        int version = -1;
        // A fatal assertion cannot be used in a function that returns a value. If the lookup
        // fails, the test is marked failed and goes on with whatever version then holds.
        EXPECT_EQ(StoreSchemaVersion(session, owner, &version), StoreResult::kOk);
        return version;
    }

    int Migrate(std::string_view owner, std::span<const CStoreMigration> migrations)
    {
        CStoreSession session(*m_connection);
        return StoreMigrate(session, owner, migrations);
    }

    std::unique_ptr<CStoreConnection> m_connection;
};

// Tests pass the whole list or its first few entries, which plays an older program opening the
// same database.
const CStoreMigration kFour[] = {
    {1, "CREATE TABLE Book (ID integer PRIMARY KEY); INSERT INTO Log VALUES (1)"},
    {2, "ALTER TABLE Book ADD COLUMN Title varchar; INSERT INTO Log VALUES (2)"},
    // Needs the column of 2: run out of order, it would fail.
    {3, "INSERT INTO Book (Title) VALUES ('first'); INSERT INTO Log VALUES (3)"},
    {4, "CREATE INDEX BookTitle ON Book (Title); INSERT INTO Log VALUES (4)"},
};

TEST_F(StoreSchemaTest, MigrationsRunOnceAndInOrder)
{
    EXPECT_EQ(Version("Library"), 0);
    const std::span<const CStoreMigration> firstThree(kFour, 3);
    ASSERT_EQ(Migrate("Library", firstThree), StoreResult::kOk);
    EXPECT_EQ(Log(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Version("Library"), 3);

    ASSERT_EQ(Migrate("Library", firstThree), StoreResult::kOk);
    EXPECT_EQ(Log(), (std::vector<int>{1, 2, 3}));

    // A later program with one more: only that one runs.
    ASSERT_EQ(Migrate("Library", kFour), StoreResult::kOk);
    EXPECT_EQ(Log(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Version("Library"), 4);
}

TEST_F(StoreSchemaTest, OwnersCountApart)
{
    // Numbered 1 again, although Library has a 1 of its own. It logs 10 so that the two can be
    // told apart.
    const CStoreMigration kit[] = {{1, "CREATE TABLE Notes (ID integer); INSERT INTO Log VALUES (10)"}};
    ASSERT_EQ(Migrate("Library", std::span<const CStoreMigration>(kFour, 2)), StoreResult::kOk);
    ASSERT_EQ(Migrate("Kit", kit), StoreResult::kOk);
    EXPECT_EQ(Version("Library"), 2);
    EXPECT_EQ(Version("Kit"), 1);
    EXPECT_EQ(Log(), (std::vector<int>{1, 2, 10}));
}

TEST_F(StoreSchemaTest, FailedMigrationLeavesNoTrace)
{
    const CStoreMigration failing[] = {
        kFour[0],
        {2, "INSERT INTO Log VALUES (2); INSERT INTO Missing VALUES (1)"},
        kFour[2],
    };
    EXPECT_EQ(Migrate("Library", failing), StoreResult::kStatementFailed);
    // 1 stays; 2's first statement is rolled back with it; 3 never ran.
    EXPECT_EQ(Log(), (std::vector<int>{1}));
    // The version advances with each migration that succeeds, not once for the list, so a later
    // run would resume at 2.
    EXPECT_EQ(Version("Library"), 1);
    CStoreSession session(*m_connection);
    EXPECT_FALSE(session.InTransaction());
}

TEST_F(StoreSchemaTest, RefusedLists)
{
    // Numbers have to run 1, 2, 3 without a break. These lists hold 1 and 3, 1 twice, and a start
    // at 2.
    const CStoreMigration gap[] = {kFour[0], kFour[2]};
    const CStoreMigration twice[] = {kFour[0], kFour[0]};
    const CStoreMigration fromTwo[] = {kFour[1]};
    for (std::span<const CStoreMigration> list :
         {std::span<const CStoreMigration>(gap), std::span<const CStoreMigration>(twice),
          std::span<const CStoreMigration>(fromTwo)})
        EXPECT_EQ(Migrate("Library", list), StoreResult::kInvalidArgument);
    // Two of the lists begin with a valid first migration, and it did not run either: a list is
    // refused as a whole before its first step.
    EXPECT_TRUE(Log().empty());

    // A file a newer program wrote is left as it is.
    ASSERT_EQ(Migrate("Library", kFour), StoreResult::kOk);
    // The database stands at 4 and this list ends at 2.
    EXPECT_EQ(Migrate("Library", std::span<const CStoreMigration>(kFour, 2)), StoreResult::kSchemaTooNew);
    EXPECT_EQ(Log(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Version("Library"), 4);
}

}  // namespace ORVIA_UNITY_ID
