// A prepared statement that finalizes itself when it goes out of scope.
// Made from a session (the connection's lock held), which it must not
// outlive. A failure is kept: once preparing, binding or stepping failed,
// the statement no longer steps and result() tells the code.
#pragma once

#include "Classes/Store/StoreConnection.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3_stmt;

class CStoreStatement {
public:
    CStoreStatement(CStoreSession& session, std::string_view sql);
    ~CStoreStatement();
    CStoreStatement(const CStoreStatement&) = delete;
    CStoreStatement& operator=(const CStoreStatement&) = delete;

    // True when the statement was prepared.
    explicit operator bool() const { return m_statement != nullptr; }
    // kOk, or the code of the first failure.
    int result() const { return m_result; }

    // Parameters are numbered from 1; text is UTF-8 and copied.
    void BindInt(int index, int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, std::string_view text);
    void BindNull(int index);
    // Text the caller leaves in place until the statement is gone, bound
    // without a copy.
    void BindKeptText(int index, std::string_view text);

    // Steps once: kOk when the statement ran (to a row or to its end), else
    // the code.
    int Run();
    // Steps to the next row: true on a row; false at the end (result()
    // stays kOk) or on a failure (result() tells it). A statement that came
    // to its end stays there.
    bool Next();

    // Columns of the current row, numbered from 0 (NULL, 0 or empty when
    // the statement is on no row). Text is UTF-8, valid until the next step.
    bool IsNull(int column) const;
    int ColumnInt(int column) const;
    int64_t ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    std::string_view ColumnText(int column) const;

private:
    void Keep(int sqliteCode);
    void BindText(int index, std::string_view text, bool copy);
    // Steps once and keeps a failure; the SQLite code (SQLITE_DONE once the
    // statement failed or finished).
    int Step();

    // The connection that keeps the statement for its text afterwards.
    const CStoreConnection* m_connection = nullptr;
    std::string m_sql;
    sqlite3_stmt* m_statement = nullptr;
    int m_result = 0;
    bool m_onRow = false;
    bool m_done = false;
};
