// The library database's lock held for one operation's statements. The
// lock is a plain mutex: an operation that called another locking one while
// holding it would wait for itself, so debug builds stop there instead.
#pragma once

#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <cassert>

class BookDatabase::Session {
public:
    explicit Session(BookDatabase& database) : m_session((Enter(), *database.m_connection)) {}
    ~Session() { --Depth(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    CStoreSession& store() { return m_session; }

private:
    static int& Depth()
    {
        thread_local int depth = 0;
        return depth;
    }
    static void Enter()
    {
        assert(Depth() == 0 && "a library operation took the database lock while holding it");
        ++Depth();
    }

    CStoreSession m_session;
};

// Small helpers of the database's operations.
namespace BookDatabaseRows {

inline void LogError(const std::string& line) { pf::Log(pf::ELogLevel::kError, line); }

inline BookText ColumnTextOrNone(CStoreStatement& statement, int column)
{
    if (statement.IsNull(column))
        return std::nullopt;
    return pf::FromUTF8(statement.ColumnText(column));
}

inline void BindTextOrNull(CStoreStatement& statement, int index, const BookText& text)
{
    if (text)
        statement.BindText(index, pf::ToUTF8(*text));
    else
        statement.BindNull(index);
}

} // namespace BookDatabaseRows
