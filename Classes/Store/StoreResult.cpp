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
