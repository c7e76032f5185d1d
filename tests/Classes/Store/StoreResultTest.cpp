/*
 * Checks the two translations between SQLite's result codes and the store's own. The first test
 * sends primary and extended SQLite codes through StoreResultOfSQLite and compares the store code
 * that comes back. The second asks StoreOpenFailureText for the wording of a store code and
 * compares it with SQLite's message. Several SQLite codes fold into one store code, so the way
 * back reaches just one representative of each group.
 */
#include "Classes/Store/StoreResult.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace ORVIA_UNITY_ID {

TEST(StoreResultTest, SQLiteCodesBecomeStoreCodes)
{
    // An extended code carries its primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, which
    // is 11 + 256, and 11 is SQLITE_CORRUPT. Both forms appear here because a mapping that
    // compared whole values would miss the extended ones.
    const struct {
        int sqlite;
        int store;
    } cases[] = {
        {SQLITE_OK, StoreResult::kOk},
        {SQLITE_ROW, StoreResult::kOk},
        {SQLITE_DONE, StoreResult::kOk},
        {SQLITE_CORRUPT, StoreResult::kDamaged},
        {SQLITE_NOTADB, StoreResult::kDamaged},
        {SQLITE_CORRUPT_VTAB, StoreResult::kDamaged},
        {SQLITE_CANTOPEN, StoreResult::kCannotOpen},
        {SQLITE_CANTOPEN_ISDIR, StoreResult::kCannotOpen},
        {SQLITE_BUSY, StoreResult::kBusy},
        {SQLITE_BUSY_SNAPSHOT, StoreResult::kBusy},
        {SQLITE_LOCKED, StoreResult::kBusy},
        {SQLITE_READONLY, StoreResult::kReadOnly},
        {SQLITE_READONLY_DBMOVED, StoreResult::kReadOnly},
        {SQLITE_AUTH, StoreResult::kReadOnly},
        {SQLITE_IOERR, StoreResult::kIOError},
        {SQLITE_IOERR_SHORT_READ, StoreResult::kIOError},
        {SQLITE_FULL, StoreResult::kFull},
        {SQLITE_CONSTRAINT_UNIQUE, StoreResult::kConstraint},
        {SQLITE_CONSTRAINT_NOTNULL, StoreResult::kConstraint},
        {SQLITE_ERROR, StoreResult::kStatementFailed},
        {SQLITE_SCHEMA, StoreResult::kStatementFailed},
        {SQLITE_MISUSE, StoreResult::kMisuse},
        {SQLITE_RANGE, StoreResult::kMisuse},
        {SQLITE_NOMEM, StoreResult::kOutOfMemory},
        {SQLITE_INTERRUPT, StoreResult::kFailed},
        {SQLITE_PROTOCOL, StoreResult::kFailed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoreResultOfSQLite(c.sqlite), c.store) << sqlite3_errstr(c.sqlite) << " (" << c.sqlite << ")";
        // No SQLite code leaves the store as it is: every failure is a store code.
        if (c.store != StoreResult::kOk && c.store != StoreResult::kOutOfMemory) {
            // Store failures lie above kBase and up to and including kLast. Success and out of
            // memory are not held to that range.
            EXPECT_GT(c.store, StoreResult::kBase);
            EXPECT_LE(c.store, StoreResult::kLast);
        }
    }
}

TEST(StoreResultTest, OpenFailuresReadInSQLitesWords)
{
    // Failures without a closer SQLite match, kFailed and kOutOfMemory, share the general text of
    // SQLITE_ERROR.
    const struct {
        int store;
        int sqlite;
    } cases[] = {
        {StoreResult::kCannotOpen, SQLITE_CANTOPEN}, {StoreResult::kDamaged, SQLITE_NOTADB},
        {StoreResult::kBusy, SQLITE_BUSY},           {StoreResult::kReadOnly, SQLITE_READONLY},
        {StoreResult::kIOError, SQLITE_IOERR},       {StoreResult::kFull, SQLITE_FULL},
        {StoreResult::kFailed, SQLITE_ERROR},        {StoreResult::kOutOfMemory, SQLITE_ERROR},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(StoreOpenFailureText(c.store), sqlite3_errstr(c.sqlite)) << c.store;
}

}  // namespace ORVIA_UNITY_ID
