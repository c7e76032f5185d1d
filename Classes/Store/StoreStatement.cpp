/*
 * Carries one statement of a session through its life: taken from the connection's cache or
 * prepared, bound, stepped, read, and given back on destruction. The first failure of any stage
 * stays in m_result and stops further stepping, so a caller can bind and step without checks in
 * between and ask result() at the end. Columns give values only while m_onRow is set, which Step
 * keeps up to date.
 */
#include "Classes/Store/StoreStatement.h"

#include <sqlite3.h>

#include <limits>

CStoreStatement::CStoreStatement(CStoreSession& session, std::string_view sql)
{
    if (session.handle() == nullptr) {
        m_result = StoreResult::kNoConnection;
        return;
    }
    if (sql.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        m_result = StoreResult::kInvalidArgument;
        return;
    }
    m_connection = session.m_connection;
    m_sql = sql;
    // A cached statement was reset and its bindings cleared when it was kept, so it starts like a
    // new one.
    m_statement = m_connection ? m_connection->TakeCached(sql) : nullptr;
    if (m_statement != nullptr)
        return;
    // Only the first statement of the text is compiled; a text of several belongs in
    // CStoreSession::Exec.
    const int prepared =
        sqlite3_prepare_v2(session.handle(), sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr);
    if (prepared != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        m_result = StoreResultOfSQLite(prepared);
    } else if (m_statement == nullptr) {
        // Text without a statement (blank, or only a comment).
        m_result = StoreResult::kInvalidArgument;
    }
}

// Has to run while the session still holds the lock, since KeepCached changes the shared list
// without taking it.
CStoreStatement::~CStoreStatement()
{
    if (m_statement == nullptr)
        return;
    if (m_connection != nullptr)
        m_connection->KeepCached(m_sql, m_statement);
    else
        sqlite3_finalize(m_statement);
}

void CStoreStatement::Keep(int sqliteCode)
{
    if (m_result == StoreResult::kOk)
        m_result = StoreResultOfSQLite(sqliteCode);
}

// Parameters count from 1; an index out of range, or a bind after the first step, is kept as
// kMisuse.
void CStoreStatement::BindInt(int index, int64_t value)
{
    if (m_statement != nullptr)
        Keep(sqlite3_bind_int64(m_statement, index, value));
}

void CStoreStatement::BindDouble(int index, double value)
{
    if (m_statement != nullptr)
        Keep(sqlite3_bind_double(m_statement, index, value));
}

void CStoreStatement::BindText(int index, std::string_view text) { BindText(index, text, true); }

void CStoreStatement::BindKeptText(int index, std::string_view text) { BindText(index, text, false); }

// Without a copy SQLite reads the caller's own bytes, which must stay in place and unchanged until
// this statement is destroyed.
void CStoreStatement::BindText(int index, std::string_view text, bool copy)
{
    if (m_statement == nullptr)
        return;
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        Keep(SQLITE_TOOBIG);
        return;
    }
    // Kept text is let go with the other values when the statement goes back
    // to its connection (reset, its bindings cleared) or is finalized.
    Keep(sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                           copy ? SQLITE_TRANSIENT : SQLITE_STATIC));
}

void CStoreStatement::BindNull(int index)
{
    if (m_statement != nullptr)
        Keep(sqlite3_bind_null(m_statement, index));
}

int CStoreStatement::Step()
{
    // Cleared before the early return, so columns stop answering once the rows have ended.
    m_onRow = false;
    // SQLite would start a finished statement over; ours stays finished.
    if (m_statement == nullptr || m_result != StoreResult::kOk || m_done)
        return SQLITE_DONE;
    const int stepped = sqlite3_step(m_statement);
    if (stepped == SQLITE_ROW)
        m_onRow = true;
    else if (stepped == SQLITE_DONE)
        m_done = true;
    else
        Keep(stepped);
    return stepped;
}

int CStoreStatement::Run()
{
    Step();
    return m_result;
}

// False means the end or a failure; result() tells them apart.
bool CStoreStatement::Next() { return Step() == SQLITE_ROW; }

// Columns are only asked of a row: SQLite leaves them undefined elsewhere.
bool CStoreStatement::IsNull(int column) const
{
    return !m_onRow || sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

// SQLite gives the lower 32 bits, so 4294967297 reads as 1; larger values need ColumnInt64.
int CStoreStatement::ColumnInt(int column) const { return m_onRow ? sqlite3_column_int(m_statement, column) : 0; }

int64_t CStoreStatement::ColumnInt64(int column) const
{
    return m_onRow ? sqlite3_column_int64(m_statement, column) : 0;
}

double CStoreStatement::ColumnDouble(int column) const
{
    return m_onRow ? sqlite3_column_double(m_statement, column) : 0.0;
}

std::string_view CStoreStatement::ColumnText(int column) const
{
    if (!m_onRow)
        return {};
    // The text is asked for before its length because this call may convert the value to UTF-8,
    // and the byte count must be that of the converted text. The view points into SQLite's memory
    // and is not valid past the next step.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    if (text == nullptr)
        return {};
    return std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
}
