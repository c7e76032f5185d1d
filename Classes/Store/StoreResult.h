// Status codes of the SQLite store: 0 for success, the engine's shared codes
// where they fit, and the store's own from 6800 to 6899. SQLite's own result
// codes never leave the store; StoreResultOfSQLite turns them into these.
#pragma once

#include "Engine/Base/EngineResult.h"

namespace StoreResult {

constexpr int kOk = EngineResult::kOk;
constexpr int kInvalidArgument = EngineResult::kInvalidArgument;
constexpr int kOutOfMemory = EngineResult::kOutOfMemory;

constexpr int kBase = EngineResult::Range::kStore.first;
constexpr int kNoConnection = kBase + 1;    // the store was made without a database
constexpr int kCannotOpen = kBase + 2;      // the file could not be opened or made
constexpr int kDamaged = kBase + 3;         // the file is not a database, or its pages are malformed
constexpr int kBusy = kBase + 4;            // another connection holds the file past the wait
constexpr int kReadOnly = kBase + 5;        // the file or its folder cannot be written
constexpr int kIOError = kBase + 6;         // reading or writing the file failed
constexpr int kFull = kBase + 7;            // the disk is full
constexpr int kConstraint = kBase + 8;      // a row broke a constraint (unique key, NOT NULL)
constexpr int kStatementFailed = kBase + 9; // the statement is wrong for the schema (syntax, a missing table)
constexpr int kSchemaTooNew = kBase + 10;   // the file's schema is newer than this program's migrations
constexpr int kMisuse = kBase + 11;         // a call out of order (a finished statement, a bad parameter index)
constexpr int kFailed = kBase + 12;         // any other failure SQLite reports
constexpr int kLast = EngineResult::Range::kStore.last;
static_assert(kFailed <= kLast, "the store's codes stay in its range");

} // namespace StoreResult

// The store's code for a result code of SQLite (primary or extended):
// kOk for SQLITE_OK, SQLITE_ROW and SQLITE_DONE.
int StoreResultOfSQLite(int sqliteCode);
// SQLite's words for an open that failed with the store's code.
const char* StoreOpenFailureText(int code);
