/*
 * Takes a statement from its text to the last row wanted. StoreRun prepares it, lets each
 * CStoreValue bind itself by the type it holds, then steps it and passes the rows to the reader.
 * Failures of binding and of stepping gather in the statement and are looked at once, after the
 * loop.
 */
#include "Classes/Store/StoreRun.h"

#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/Log.h"

namespace {

void LogFailure(std::string_view line, std::string_view sql)
{
    if (line.empty())
        return;
    std::string text(line);
    // Only the first "%@" is replaced; a line without one is logged as it stands.
    if (const size_t at = text.find("%@"); at != std::string::npos)
        text.replace(at, 2, sql);
    pf::Log(pf::ELogLevel::kError, text);
}

} // namespace

void CStoreValue::Bind(CStoreStatement& statement, int index) const
{
    if (const auto* integer = std::get_if<int64_t>(&m_value))
        statement.BindInt(index, *integer);
    else if (const auto* real = std::get_if<double>(&m_value))
        statement.BindDouble(index, *real);
    else if (const auto* text = std::get_if<std::string>(&m_value))
        statement.BindKeptText(index, *text);
    else
        statement.BindNull(index);
}

int StoreRun(CStoreSession& session, std::string_view sql, std::span<const CStoreValue> values,
             const CStoreFailureLines& lines, const StoreRowReader& row, EStoreRows rows)
{
    CStoreStatement statement(session, sql);
    if (!statement) {
        LogFailure(lines.prepare, sql);
        return statement.result();
    }
    int index = 1;
    for (const CStoreValue& value : values)
        value.Bind(statement, index++);
    while (statement.Next()) {
        if (row)
            row(statement);
        if (rows == EStoreRows::kFirst)
            break;
    }
    // A failed bind makes the first Next return false, so it arrives here too, with no row read.
    if (statement.result() != StoreResult::kOk)
        LogFailure(lines.step, sql);
    return statement.result();
}
