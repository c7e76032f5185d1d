// Dates and their text. A date is seconds since 1970-01-01 00:00:00 UTC; the
// present date comes from the process clock, so the virtual clock of a test
// sets it. Formatters take their own time zone and locale: nothing here reads
// or changes the process's time zone.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace pf {

class CDate {
public:
    CDate() = default;
    explicit CDate(double secondsSince1970) : m_seconds(secondsSince1970) {}
    static CDate Now();

    double SecondsSince1970() const { return m_seconds; }
    CDate AddingSeconds(double seconds) const { return CDate(m_seconds + seconds); }

    // The platform's standard text of a date: "yyyy-MM-dd HH:mm:ss +0000" in
    // UTC (seconds cut, not rounded). Texts of dates from year 1 to 9999
    // order as the dates do.
    std::u16string Description() const;

    auto operator<=>(const CDate&) const = default;

private:
    double m_seconds = 0;
};

// Formats and parses dates with an ICU pattern ("yyyy-MM-dd HH:mm:ss Z",
// "yyyy/MM/dd  HH:mm") in an explicit time zone and locale. Parsing is
// strict: the whole text must match the pattern with valid field values.
// Thread-safe.
class CDateFormatter {
public:
    // zone: an ICU zone id ("UTC", "Asia/Shanghai", "GMT+08:00"); an unknown
    // id gives a formatter that is not valid. locale: an ICU locale id; the
    // default keeps digits and names fixed whatever the user's settings.
    explicit CDateFormatter(std::u16string_view pattern, std::string_view zone = "UTC",
                            const char* locale = "en_US_POSIX");
    ~CDateFormatter();
    CDateFormatter(const CDateFormatter&) = delete;
    CDateFormatter& operator=(const CDateFormatter&) = delete;

    bool IsValid() const { return m_format != nullptr; }
    // Empty when the formatter is not valid.
    std::u16string Format(CDate date) const;
    // No value when the text does not match or the formatter is not valid.
    std::optional<CDate> Parse(std::u16string_view text) const;

private:
    void* m_format = nullptr;    // the ICU formatter
    bool m_leadingSpace = false; // the pattern starts with white space
    mutable std::mutex m_mutex;
};

} // namespace pf
