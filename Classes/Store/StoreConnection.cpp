#include "Classes/Store/StoreConnection.h"

#include "Classes/Store/StoreStatement.h"

#include <sqlite3.h>

#include <iterator>

namespace {

// Prepared statements kept per connection.
constexpr size_t kCachedStatements = 24;

// How long a statement waits for another connection's lock on the file
// before it answers kBusy.
constexpr int kBusyWaitMilliseconds = 5000;

// The journal mode is kept in the file, so asking for it reads the file's
// first page: a file that is no database fails here, not at its first use.
int WriteAheadLog(CStoreSession& session)
{
    CStoreStatement statement(session, "PRAGMA journal_mode=WAL");
    if (!statement.Next())
        return statement.result() != StoreResult::kOk ? statement.result() : StoreResult::kFailed;
    return StoreResult::kOk;
}

} // namespace

CStoreConnection::CStoreConnection(sqlite3* handle, Owned) : m_handle(handle), m_lock(&m_ownLock), m_owned(true) {}

CStoreConnection::~CStoreConnection()
{
    // A connection over a borrowed handle finalizes its own statements; the
    // handle's owner closes it after (a closed handle waits for them).
    for (const CachedStatement& cached : m_cached)
        sqlite3_finalize(cached.statement);
    if (m_owned)
        sqlite3_close_v2(m_handle);
}

sqlite3_stmt* CStoreConnection::TakeCached(std::string_view sql) const
{
    for (auto it = m_cached.rbegin(); it != m_cached.rend(); ++it) {
        if (it->sql == sql) {
            sqlite3_stmt* statement = it->statement;
            m_cached.erase(std::next(it).base());
            return statement;
        }
    }
    return nullptr;
}

void CStoreConnection::KeepCached(std::string_view sql, sqlite3_stmt* statement) const
{
    // A reset statement holds no read of the file and no transaction open.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (m_cached.size() >= kCachedStatements) {
        sqlite3_finalize(m_cached.front().statement);
        m_cached.erase(m_cached.begin());
    }
    m_cached.push_back({std::string(sql), statement});
}

int CStoreConnection::Open(const std::string& path, std::unique_ptr<CStoreConnection>* out)
{
    if (out == nullptr || path.empty())
        return StoreResult::kInvalidArgument;
    sqlite3* handle = nullptr;
    // Every use of the handle, ours and the users' we hand it to, runs under
    // the connection's lock, so SQLite's own lock around each call is not
    // needed.
    const int opened = sqlite3_open_v2(path.c_str(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        // SQLite hands out a handle even when it fails, to carry the message.
        sqlite3_close_v2(handle);
        return StoreResultOfSQLite(opened);
    }
    std::unique_ptr<CStoreConnection> connection(new CStoreConnection(handle, Owned{}));
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, kBusyWaitMilliseconds);
    int result = StoreResult::kOk;
    {
        CStoreSession session(*connection);
        result = WriteAheadLog(session);
    }
    if (result != StoreResult::kOk)
        return result;
    *out = std::move(connection);
    return StoreResult::kOk;
}

CStoreSession::CStoreSession(const CStoreConnection& connection)
    : m_connection(&connection), m_handle(connection.handle())
{
    if (m_handle != nullptr && connection.lock() != nullptr)
        m_held = std::unique_lock<std::mutex>(*connection.lock());
}

int CStoreSession::Exec(std::string_view sql)
{
    if (m_handle == nullptr)
        return StoreResult::kNoConnection;
    // sqlite3_exec wants a terminated text.
    const std::string text(sql);
    return StoreResultOfSQLite(sqlite3_exec(m_handle, text.c_str(), nullptr, nullptr, nullptr));
}

int64_t CStoreSession::LastInsertRowID() const { return m_handle ? sqlite3_last_insert_rowid(m_handle) : -1; }

bool CStoreSession::InTransaction() const { return m_handle != nullptr && sqlite3_get_autocommit(m_handle) == 0; }

std::string CStoreSession::ErrorText() const
{
    return m_handle ? sqlite3_errmsg(m_handle) : sqlite3_errstr(SQLITE_MISUSE);
}

int CStoreSession::CheckIntegrity()
{
    CStoreStatement statement(*this, "PRAGMA integrity_check");
    // A whole file gives the one row "ok"; a damaged one a row per fault.
    if (!statement.Next())
        return statement.result() != StoreResult::kOk ? statement.result() : StoreResult::kFailed;
    if (statement.ColumnText(0) != "ok")
        return StoreResult::kDamaged;
    return statement.Next() ? StoreResult::kDamaged : statement.result();
}
