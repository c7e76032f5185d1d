// One statement from its text to its last row in a call: prepared, its
// parameters bound, stepped to its end with each row handed to the caller,
// and a failure logged in the caller's words. The library's operations
// differ only in those, so none of them walks a statement by hand.
#pragma once

#include "Classes/Store/StoreConnection.h"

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

    void Bind(CStoreStatement& statement, int index) const;

private:
    std::variant<std::monostate, int64_t, double, std::string> m_value;
};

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

// Runs sql on the session with values bound to parameters 1, 2, ... in
// order, stepping to its end and handing every row to row (when given).
// kOk, else the code of the first failure, its line logged; the rows before
// a failed step have been read.
int StoreRun(CStoreSession& session, std::string_view sql, std::span<const CStoreValue> values,
             const CStoreFailureLines& lines = {}, const StoreRowReader& row = {});
inline int StoreRun(CStoreSession& session, std::string_view sql, std::initializer_list<CStoreValue> values,
                    const CStoreFailureLines& lines = {}, const StoreRowReader& row = {})
{
    return StoreRun(session, sql, std::span<const CStoreValue>(values.begin(), values.size()), lines, row);
}
