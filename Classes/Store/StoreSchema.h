// Numbered schema migrations. The file keeps one row per owner of tables in
// the table "schema_version" (the library and the reading kit share one
// database file and number their migrations apart); a migration runs once,
// in its own transaction together with the new number, and in order.
#pragma once

#include "Classes/Store/StoreConnection.h"

#include <span>
#include <string_view>

struct CStoreMigration {
    int version;          // 1 for the first, each next one more
    std::string_view sql; // statements that take the tables from version - 1 to version
};

// The owner's version in the file; 0 when it has none yet (nor the table).
int StoreSchemaVersion(CStoreSession& session, std::string_view owner, int* version);

// Runs the owner's migrations above its version in the file, in order.
// kOk; kInvalidArgument when the list is not numbered 1, 2, 3...;
// kSchemaTooNew when the file is at a version beyond the list (a newer
// program wrote it; nothing is touched); else the code of the migration
// that failed, whose changes are rolled back (the ones before it stay).
int StoreMigrate(CStoreSession& session, std::string_view owner, std::span<const CStoreMigration> migrations);
