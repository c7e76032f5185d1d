/*
 * Exercises StoreRun, which prepares a text, binds a list of values, steps the statement and hands
 * its rows to a reader, all in one call. The fixture gives the tests a file database with an Item
 * table whose Name is both NOT NULL and UNIQUE, so that a write can be made to fail in two ways
 * after it has prepared. LevelCapture takes the place of the log sink while a call runs, which
 * lets a test compare the returned code and the logged line together. The last test does without
 * the fixture and uses a connection that has no handle.
 */
#include "Classes/Store/StoreRun.h"

#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/Log.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

class StoreRunTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so names inserted by one test cannot collide
    // with the UNIQUE key in another.
    void SetUp() override
    {
        ASSERT_EQ(CStoreConnection::Open(m_folder.Join("run.sqlite"), &m_connection), StoreResult::kOk);
        CStoreSession session(*m_connection);
        ASSERT_EQ(session.Exec("CREATE TABLE Item (ID integer PRIMARY KEY, Name varchar NOT NULL UNIQUE)"),
                  StoreResult::kOk);
    }

    // Declared before the connection: members are destroyed in reverse order, so the connection
    // goes before the folder that holds its file.
    ScratchFolder m_folder;
    std::unique_ptr<CStoreConnection> m_connection;
};

// Every line logged while it lives, with its level.
class LevelCapture {
public:
    LevelCapture()
    {
        // The sink captures this object's address, so the capture must stay where it is until the
        // destructor has put the previous sink back. Captures that overlap have to end in reverse
        // order, or an older one would restore the wrong sink.
        m_previous = pf::SetLogSink(
            [this](pf::ELogLevel level, std::string_view line) { lines.emplace_back(level, std::string(line)); });
    }
    ~LevelCapture() { pf::SetLogSink(std::move(m_previous)); }

    std::vector<std::pair<pf::ELogLevel, std::string>> lines;

private:
    pf::LogSink m_previous;
};

TEST_F(StoreRunTest, BindsEachKindOfValue)
{
    // typeof() shows the storage class SQLite gave the value, and quote() its exact content as an
    // SQL literal. Together they tell NULL from empty text, and the integer 1 from the text '1'.
    const struct {
        const char* name;
        CStoreValue value;
        const char* type;   // typeof() of the parameter
        const char* quoted; // quote() of it
    } cases[] = {
        {"int", -7, "integer", "-7"},
        {"int64", int64_t{1} << 40, "integer", "1099511627776"},
        {"bool", true, "integer", "1"},
        {"float", 2.5f, "real", "2.5"},
        {"double", -0.125, "real", "-0.125"},
        {"literal", "it's", "text", "'it''s'"},
        {"string", std::string("\u00e9t\u00e9"), "text", "'\u00e9t\u00e9'"},
        // A view's end is its length, not a terminator.
        {"view", std::string_view("viewed", 4), "text", "'view'"},
        {"empty text", std::string(), "text", "''"},
        {"null", std::nullopt, "null", "NULL"},
        {"absent text", std::optional<std::string>(), "null", "NULL"},
        {"present text", std::optional<std::string>("here"), "text", "'here'"},
    };
    CStoreSession session(*m_connection);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string type;
        std::string quoted;
        int rows = 0;
        // ?1 stands twice in the text but is one parameter, so a single value serves both columns.
        ASSERT_EQ(StoreRun(session, "SELECT typeof(?1), quote(?1)", {c.value}, {},
                           [&](const CStoreStatement& row) {
                               ++rows;
                               type = row.ColumnText(0);
                               quoted = row.ColumnText(1);
                           }),
                  StoreResult::kOk);
        EXPECT_EQ(rows, 1);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(quoted, c.quoted);
    }
    // Values go to parameters 1, 2, ... in order, from a braced list or a
    // list made apart.
    std::string joined;
    const auto join = [&joined](const CStoreStatement& row) { joined += row.ColumnText(0); };
    EXPECT_EQ(StoreRun(session, "SELECT ?1 || ?2 || ?3", {"a", 2, "c"}, {}, join), StoreResult::kOk);
    // The absent value is bound as NULL. Without coalesce() it would turn the whole concatenation
    // into NULL, because || with a NULL operand gives NULL.
    const auto apart = StoreValues(std::string("d"), 5, std::nullopt, 0.5);
    EXPECT_EQ(StoreRun(session, "SELECT ?1 || ?2 || coalesce(?3, '-') || ?4", apart, {}, join), StoreResult::kOk);
    // The first call adds "a2c" and the second "d5-0.5", where the dash comes from the NULL third
    // value.
    EXPECT_EQ(joined, "a2cd5-0.5");
}

TEST_F(StoreRunTest, RowReaderSeesEveryRowInOrder)
{
    CStoreSession session(*m_connection);
    std::vector<int> seen;
    const auto read = [&seen](const CStoreStatement& row) { seen.push_back(row.ColumnInt(0)); };
    // The recursion adds i + 1 as long as i is below the bound value, so with 1000 the last row is
    // 1000 itself.
    EXPECT_EQ(StoreRun(session,
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) SELECT i FROM n",
                       {1000}, {}, read),
              StoreResult::kOk);
    ASSERT_EQ(seen.size(), 1000u);
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], static_cast<int>(i) + 1);
    // A statement without rows runs once and calls nobody.
    seen.clear();
    EXPECT_EQ(StoreRun(session, "INSERT INTO Item (Name) VALUES (?)", {"one"}, {}, read), StoreResult::kOk);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(StoreRun(session, "SELECT ID FROM Item WHERE Name = ?", {"none"}, {}, read), StoreResult::kOk);
    EXPECT_TRUE(seen.empty());
    // The same text again takes its own values, not the last call's.
    EXPECT_EQ(StoreRun(session, "INSERT INTO Item (Name) VALUES (?)", {"two"}), StoreResult::kOk);
    EXPECT_EQ(
        StoreRun(session, "SELECT Name FROM Item ORDER BY ID", {}, {},
                 [&seen](const CStoreStatement& row) { seen.push_back(static_cast<int>(row.ColumnText(0).size())); }),
        StoreResult::kOk);
    // "one" and "two" are three characters each. Had the second insert kept the first call's
    // value, the UNIQUE key would have refused it and one row would be left.
    EXPECT_EQ(seen, (std::vector<int>{3, 3}));
}

TEST_F(StoreRunTest, FailureAnswersItsCodeAndLogsTheCallersLine)
{
    CStoreSession session(*m_connection);
    ASSERT_EQ(StoreRun(session, "INSERT INTO Item (Name) VALUES (?)", {"taken"}), StoreResult::kOk);
    // The first line is for a text that does not prepare, the second for a failure after that,
    // while binding or stepping. In both, %@ becomes the statement's text with its question marks
    // still in it, so the bound values do not reach the log.
    const CStoreFailureLines lines{"Error: failed to %@", "step failed: %@."};
    const struct {
        const char* name;
        const char* sql;
        std::vector<CStoreValue> values;
        int code;
        std::string line;
    } cases[] = {
        {"no such table",
         "SELECT * FROM Missing",
         {},
         StoreResult::kStatementFailed,
         "Error: failed to SELECT * FROM Missing"},
        {"syntax", "SELEKT 1", {}, StoreResult::kStatementFailed, "Error: failed to SELEKT 1"},
        {"unique key",
         "INSERT INTO Item (Name) VALUES (?)",
         {"taken"},
         StoreResult::kConstraint,
         "step failed: INSERT INTO Item (Name) VALUES (?)."},
        {"not null",
         "INSERT INTO Item (Name) VALUES (?)",
         {std::nullopt},
         StoreResult::kConstraint,
         "step failed: INSERT INTO Item (Name) VALUES (?)."},
        // A value without its parameter: the statement does not run.
        {"one value too many",
         "INSERT INTO Item (Name) VALUES (?)",
         {"extra", 2},
         StoreResult::kMisuse,
         "step failed: INSERT INTO Item (Name) VALUES (?)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the count of one line below belongs to this call alone.
        LevelCapture capture;
        EXPECT_EQ(StoreRun(session, c.sql, c.values, lines), c.code);
        ASSERT_EQ(capture.lines.size(), 1u);
        EXPECT_EQ(capture.lines[0].first, pf::ELogLevel::kError);
        EXPECT_EQ(capture.lines[0].second, c.line);
    }
    // Starts at -1 so that a reader that was not called cannot pass for a count of zero.
    int count = -1;
    StoreRun(session, "SELECT COUNT(*) FROM Item", {}, {},
             [&count](const CStoreStatement& row) { count = row.ColumnInt(0); });
    // Just the row inserted at the start is there: none of the refused inserts left one, including
    // the one whose first value, "extra", had a parameter to go to.
    EXPECT_EQ(count, 1);

    // Without lines a failure is only answered.
    LevelCapture quiet;
    EXPECT_EQ(StoreRun(session, "SELECT * FROM Missing", {}), StoreResult::kStatementFailed);
    // Only the prepare line is given. This text prepares and then breaks the unique key when it
    // steps, so the line does not apply and nothing is logged.
    EXPECT_EQ(StoreRun(session, "INSERT INTO Item (Name) VALUES ('taken')", {}, {"only when it does not prepare"}),
              StoreResult::kConstraint);
    EXPECT_TRUE(quiet.lines.empty());
}

TEST_F(StoreRunTest, RowsBeforeAFailedStepAreRead)
{
    // Rows reach the reader as they are stepped, not after the statement has ended well. A caller
    // that gets a failure may therefore already have acted on some rows: here 1 to 4 arrive, and
    // then the fifth step fails.
    CStoreSession session(*m_connection);
    std::vector<int64_t> seen;
    LevelCapture capture;
    // abs() of the smallest integer overflows, at the fifth row.
    EXPECT_EQ(StoreRun(session,
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9) "
                       "SELECT abs(CASE WHEN i = 5 THEN -9223372036854775807 - 1 ELSE i END) FROM n",
                       {}, {"", "failed at a row"},
                       [&seen](const CStoreStatement& row) { seen.push_back(row.ColumnInt64(0)); }),
              StoreResult::kStatementFailed);
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 3, 4}));
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].second, "failed at a row");
}

TEST_F(StoreRunTest, FirstRowOnlyStepsOnce)
{
    CStoreSession session(*m_connection);
    std::vector<int64_t> seen;
    LevelCapture capture;
    // The failing row is never stepped to.
    EXPECT_EQ(StoreRun(
                  session,
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9) "
                  "SELECT abs(CASE WHEN i = 2 THEN -9223372036854775807 - 1 ELSE i END) FROM n",
                  {}, {"", "failed at a row"},
                  [&seen](const CStoreStatement& row) { seen.push_back(row.ColumnInt64(0)); }, EStoreRows::kFirst),
              StoreResult::kOk);
    // Row 2 would overflow in abs(), so kOk and an empty log together show that no second step was
    // made.
    EXPECT_EQ(seen, (std::vector<int64_t>{1}));
    EXPECT_TRUE(capture.lines.empty());
    // A write runs as it does to its end.
    EXPECT_EQ(StoreRun(session, "INSERT INTO Item (Name) VALUES (?)", {"once"}, {}, {}, EStoreRows::kFirst),
              StoreResult::kOk);
    // The refusal also proves that the insert before it went in, since the key can only collide
    // with a stored row.
    EXPECT_EQ(
        StoreRun(session, "INSERT INTO Item (Name) VALUES (?)", {"once"}, {"", "refused"}, {}, EStoreRows::kFirst),
        StoreResult::kConstraint);
    // The capture has been in place since before the select, so one line means that the select and
    // the first insert logged nothing.
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].second, "refused");
}

TEST(StoreRunSessionTest, WithoutConnectionNothingRunsAndThePrepareLineIsLogged)
{
    // A null handle is a valid way to build a connection. The session on it answers kNoConnection,
    // and StoreRun treats that like a text that did not prepare.
    CStoreConnection none(nullptr, nullptr);
    CStoreSession session(none);
    LevelCapture capture;
    bool called = false;
    EXPECT_EQ(StoreRun(session, "SELECT 1", {1}, {"Error: failed to %@", "never"},
                       [&called](const CStoreStatement&) { called = true; }),
              StoreResult::kNoConnection);
    EXPECT_FALSE(called);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].second, "Error: failed to SELECT 1");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
