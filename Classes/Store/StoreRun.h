// One statement from its text to its last row in a call: prepared, its
// parameters bound, stepped to its end with each row handed to the caller,
// and a failure logged in the caller's words. The library's operations
// differ only in those, so none of them walks a statement by hand.
#pragma once

#include "Classes/Store/StoreConnection.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

class CStoreStatement;

// The value of one parameter: NULL, an integer, a real or UTF-8 text.
class CStoreValue {
public:
    CStoreValue(std::nullopt_t) {}
    template <std::integral T>
    CStoreValue(T value) : m_value(static_cast<int64_t>(value))
    {
    }
    template <std::floating_point T>
    CStoreValue(T value) : m_value(static_cast<double>(value))
    {
    }
    CStoreValue(std::string text) : m_value(std::move(text)) {}
    CStoreValue(std::string_view text) : m_value(std::string(text)) {}
    CStoreValue(const char* text) : m_value(std::string(text)) {}
    // Absent text is NULL.
    CStoreValue(std::optional<std::string> text)
    {
        if (text)
            m_value = std::move(*text);
    }

    // Its text is bound without a copy: the value outlives the statement.
    void Bind(CStoreStatement& statement, int index) const;

private:
    std::variant<std::monostate, int64_t, double, std::string> m_value;
};

// Values made in place, for a list made apart from the statement it is
// run with: a vector made from a braced list copies its values, texts and
// all, and a statement's few values need no room of their own on the heap.
template <typename... Values>
std::array<CStoreValue, sizeof...(Values)> StoreValues(Values&&... values)
{
    return {CStoreValue(std::forward<Values>(values))...};
}

// The lines logged (as errors) when a statement fails; "%@" in a line
// stands for the statement's text. An empty line logs nothing.
struct CStoreFailureLines {
    constexpr CStoreFailureLines() = default;
    constexpr CStoreFailureLines(std::string_view prepareLine, std::string_view stepLine = {})
        : prepare(prepareLine), step(stepLine)
    {
    }

    std::string_view prepare; // the statement does not prepare
    std::string_view step;    // a value does not bind, or a step fails
};

// Sees each row; the statement is on the row for the call only.
using StoreRowReader = std::function<void(const CStoreStatement&)>;

// How far a statement is stepped: to its end, every row read, or once, for
// a statement whose first row is all its caller wants (a lookup by a unique
// key, a count, a test whether a row exists).
enum class EStoreRows { kAll, kFirst };

// Runs sql on the session with values bound to parameters 1, 2, ... in
// order, handing the rows to row (when given) as far as rows says. kOk, else
// the code of the first failure, its line logged; the rows before a failed
// step have been read.
int StoreRun(CStoreSession& session, std::string_view sql, std::span<const CStoreValue> values,
             const CStoreFailureLines& lines = {}, const StoreRowReader& row = {}, EStoreRows rows = EStoreRows::kAll);
inline int StoreRun(CStoreSession& session, std::string_view sql, std::initializer_list<CStoreValue> values,
                    const CStoreFailureLines& lines = {}, const StoreRowReader& row = {},
                    EStoreRows rows = EStoreRows::kAll)
{
    return StoreRun(session, sql, std::span<const CStoreValue>(values.begin(), values.size()), lines, row, rows);
}
