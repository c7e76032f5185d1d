/*
 * Brings an owner's tables up to date one numbered step at a time. StoreMigrate makes the version
 * table, reads the owner's number through StoreSchemaVersion and hands each migration above it to
 * RunMigration. The number in the file advances with each step, so after a failure the next call
 * resumes at the step that failed.
 */
#include "Classes/Store/StoreSchema.h"

#include "Classes/Store/StoreStatement.h"
#include "Classes/Store/StoreTransaction.h"

namespace {

constexpr const char* kCreateVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_version (Owner TEXT PRIMARY KEY NOT NULL, Version INTEGER NOT NULL)";

// Asked first because a SELECT from a missing table does not prepare, and StoreSchemaVersion has
// to answer 0 for a new file.
int TableExists(CStoreSession& session, bool* exists)
{
    CStoreStatement statement(session, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
    *exists = statement.Next();
    return statement.result();
}

int SetVersion(CStoreSession& session, std::string_view owner, int version)
{
    // Owner is the primary key, so REPLACE swaps out the owner's earlier row where a plain INSERT
    // would fail.
    CStoreStatement statement(session, "INSERT OR REPLACE INTO schema_version (Owner, Version) VALUES (?, ?)");
    statement.BindText(1, owner);
    statement.BindInt(2, version);
    return statement.Run();
}

int RunMigration(CStoreSession& session, std::string_view owner, const CStoreMigration& migration)
{
    CStoreTransaction transaction(session);
    if (transaction.result() != StoreResult::kOk)
        return transaction.result();
    int result = session.Exec(migration.sql);
    if (result == StoreResult::kOk)
        result = SetVersion(session, owner, migration.version);
    if (result == StoreResult::kOk)
        result = transaction.Commit();
    return result;
}

} // namespace

int StoreSchemaVersion(CStoreSession& session, std::string_view owner, int* version)
{
    if (version == nullptr)
        return StoreResult::kInvalidArgument;
    *version = 0;
    bool exists = false;
    const int checked = TableExists(session, &exists);
    if (checked != StoreResult::kOk || !exists)
        return checked;
    CStoreStatement statement(session, "SELECT Version FROM schema_version WHERE Owner = ?");
    statement.BindText(1, owner);
    if (statement.Next())
        *version = statement.ColumnInt(0);
    return statement.result();
}

int StoreMigrate(CStoreSession& session, std::string_view owner, std::span<const CStoreMigration> migrations)
{
    // The stored version later serves as an index into the list, which works only if entry i
    // carries version i + 1.
    for (size_t i = 0; i < migrations.size(); ++i) {
        if (migrations[i].version != static_cast<int>(i) + 1)
            return StoreResult::kInvalidArgument;
    }
    int result = session.Exec(kCreateVersionTable);
    int version = 0;
    if (result == StoreResult::kOk)
        result = StoreSchemaVersion(session, owner, &version);
    if (result != StoreResult::kOk)
        return result;
    // Cast to size_t, a negative number would be huge: the loop below would run nothing and report
    // success.
    if (version < 0)
        return StoreResult::kDamaged;
    if (version > static_cast<int>(migrations.size()))
        return StoreResult::kSchemaTooNew;
    // At version 2 of 4 the loop starts at index 2, which is migration 3.
    for (size_t i = static_cast<size_t>(version); i < migrations.size(); ++i) {
        result = RunMigration(session, owner, migrations[i]);
        if (result != StoreResult::kOk)
            return result;
    }
    return StoreResult::kOk;
}
