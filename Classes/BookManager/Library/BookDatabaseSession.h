// The library database's lock held for one operation's statements. The
// lock is a plain mutex: an operation that called another locking one while
// holding it would wait for itself, so debug builds stop there instead.
#pragma once

#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/Store/StoreRun.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/Text.h"

#include <cassert>
#include <set>
#include <string_view>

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

// The lines most statements log when they fail ("%@": the statement).
constexpr std::string_view kFailedLine = "Error: failed to %@";
constexpr std::string_view kFailedLineDot = "Error: failed to %@.";
// The listings' and inserts' line when their statement does not prepare.
constexpr std::string_view kListingFailed = "Error: failed to insert:FileInfo";

inline BookText ColumnTextOrNone(const CStoreStatement& statement, int column)
{
    if (statement.IsNull(column))
        return std::nullopt;
    return pf::FromUTF8(statement.ColumnText(column));
}

// The value of a text parameter: NULL for absent text.
inline std::optional<std::string> Utf8OrNone(const BookText& text)
{
    if (!text)
        return std::nullopt;
    return pf::ToUTF8(*text);
}

// The group ids a statement lists; empty when it fails.
inline std::set<int32_t> GroupIDs(CStoreSession& session, std::string_view sql,
                                  std::initializer_list<CStoreValue> values)
{
    std::set<int32_t> ids;
    StoreRun(session, sql, values, {}, [&ids](const CStoreStatement& row) { ids.insert(row.ColumnInt(0)); });
    return ids;
}

} // namespace BookDatabaseRows
