/*
 * Translates SQLite's codes into the store's own, and turns a store code back into words for an
 * open that failed. Several SQLite codes share one store code, so the way back lets one code speak
 * for its group and the exact cause is lost.
 */
#include "Classes/Store/StoreResult.h"

#include <sqlite3.h>

int StoreResultOfSQLite(int sqliteCode)
{
    // Extended codes carry the primary code in their low byte.
    switch (sqliteCode & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return StoreResult::kOk;
    case SQLITE_NOMEM:
        return StoreResult::kOutOfMemory;
    case SQLITE_CANTOPEN:
        return StoreResult::kCannotOpen;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return StoreResult::kDamaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreResult::kBusy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return StoreResult::kReadOnly;
    // An extended code such as SQLITE_IOERR_READ (266) lands here too, since 266 & 0xff is 10,
    // SQLITE_IOERR.
    case SQLITE_IOERR:
        return StoreResult::kIOError;
    case SQLITE_FULL:
        return StoreResult::kFull;
    case SQLITE_CONSTRAINT:
        return StoreResult::kConstraint;
    case SQLITE_ERROR:
    case SQLITE_SCHEMA:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
        return StoreResult::kStatementFailed;
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
        return StoreResult::kMisuse;
    default:
        return StoreResult::kFailed;
    }
}

const char* StoreOpenFailureText(int code)
{
    struct Words {
        int store;
        int sqlite;
    };
    // kDamaged takes the words of SQLITE_NOTADB even when SQLITE_CORRUPT or SQLITE_FORMAT led to
    // it.
    static constexpr Words kWords[] = {
        {StoreResult::kCannotOpen, SQLITE_CANTOPEN}, {StoreResult::kDamaged, SQLITE_NOTADB},
        {StoreResult::kBusy, SQLITE_BUSY},           {StoreResult::kReadOnly, SQLITE_READONLY},
        {StoreResult::kIOError, SQLITE_IOERR},       {StoreResult::kFull, SQLITE_FULL},
    };
    for (const Words& words : kWords) {
        if (words.store == code)
            return sqlite3_errstr(words.sqlite);
    }
    // Codes outside the table, kOk included, get SQLite's generic error words.
    return sqlite3_errstr(SQLITE_ERROR);
}
