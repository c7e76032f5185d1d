// Typed formatting of platform text with printf-style specifiers:
// %@ %d %i %u %ld %lld %lu %llu %x %X %f %.2f %C %s %% and positional
// forms such as %1$@. Format strings are data (they come from string tables),
// so a specifier that does not match its argument, or has none, gives the
// marker text and a log line; nothing reads past the arguments given.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace pf {

// What a specifier does not match prints as this.
inline constexpr std::u16string_view kFormatMismatchMarker = u"(?)";

// One argument: integers and reals keep their type, text is platform text
// (%@), narrow text is UTF-8 (%s), a unit is one UTF-16 unit (%C).
class CFormatArg {
public:
    struct Unit {
        char16_t value;
    };
    CFormatArg(int v) : m_value(static_cast<int64_t>(v)) {}
    CFormatArg(long v) : m_value(static_cast<int64_t>(v)) {}
    CFormatArg(long long v) : m_value(static_cast<int64_t>(v)) {}
    CFormatArg(unsigned v) : m_value(static_cast<uint64_t>(v)) {}
    CFormatArg(unsigned long v) : m_value(static_cast<uint64_t>(v)) {}
    CFormatArg(unsigned long long v) : m_value(static_cast<uint64_t>(v)) {}
    CFormatArg(double v) : m_value(v) {}
    CFormatArg(std::u16string_view v) : m_value(v) {}
    CFormatArg(const std::u16string& v) : m_value(std::u16string_view(v)) {}
    CFormatArg(const char16_t* v) : m_value(std::u16string_view(v ? v : u"(null)")) {}
    CFormatArg(const char* v) : m_value(std::string_view(v ? v : "(null)")) {}
    CFormatArg(std::string_view v) : m_value(v) {}
    CFormatArg(Unit v) : m_value(v) {}
    CFormatArg(bool) = delete;

    using Value = std::variant<int64_t, uint64_t, double, std::u16string_view, std::string_view, Unit>;
    const Value& Get() const { return m_value; }

private:
    Value m_value;
};

std::u16string Format(std::u16string_view format, std::initializer_list<CFormatArg> args);

} // namespace pf
