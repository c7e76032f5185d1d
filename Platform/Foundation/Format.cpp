/*
 * Formats UTF-16 text from typed arguments, checking each specifier against the argument it gets.
 * Format copies plain text through, ParseSpec turns what follows a '%' into a Spec, and Render
 * picks the output by conversion letter and argument type. Numbers go through snprintf with a
 * rebuilt specifier, while text and '@' values are padded here. A specifier that cannot be parsed,
 * has no argument or gets the wrong type leaves a marker in the output, and formatting goes on.
 */
#include "Platform/Foundation/Format.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <vector>

namespace pf {

namespace {

// One parsed specifier: flags, width and precision as written, the length
// modifier and the conversion letter.
struct Spec {
    std::string flags;
    // -1 means not written, which differs from 0: "%.0f" prints no decimals, while "%f" prints the
    // usual six.
    int width = -1;
    int precision = -1;
    int longs = 0; // 0, 1 (l) or 2 (ll)
    char conversion = 0;
    int position = 0; // 1-based when written as %n$
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads a decimal number of at most 4 digits; larger widths are refused.
bool ReadNumber(std::u16string_view f, size_t& i, int& value)
{
    value = 0;
    size_t digits = 0;
    while (i < f.size() && IsDigit(f[i])) {
        if (++digits > 4)
            return false;
        value = value * 10 + (f[i] - u'0');
        ++i;
    }
    return digits > 0;
}

// Parses the specifier after '%' at i; i ends after the conversion letter.
bool ParseSpec(std::u16string_view f, size_t& i, Spec& spec)
{
    // Positional form: digits then '$'.
    size_t j = i;
    // Reads ahead on j, so that digits without a '$' stay unread: "%2$d" sets position 2, while
    // "%05d" leaves i in place and is read again as flag '0' and width 5.
    int number = 0;
    if (ReadNumber(f, j, number) && j < f.size() && f[j] == u'$') {
        if (number < 1)
            return false;
        spec.position = number;
        i = j + 1;
    }
    while (i < f.size() && (f[i] == u'-' || f[i] == u'+' || f[i] == u' ' || f[i] == u'0' || f[i] == u'#'))
        spec.flags.push_back(static_cast<char>(f[i++]));
    if (i < f.size() && IsDigit(f[i]) && !ReadNumber(f, i, spec.width))
        return false;
    if (i < f.size() && f[i] == u'.') {
        ++i;
        // A dot without digits means precision 0, as in printf.
        spec.precision = 0;
        if (i < f.size() && IsDigit(f[i]) && !ReadNumber(f, i, spec.precision))
            return false;
    }
    while (i < f.size() && f[i] == u'l' && spec.longs < 2) {
        ++spec.longs;
        ++i;
    }
    if (i >= f.size())
        return false;
    const char16_t c = f[i++];
    switch (c) {
    case u'@':
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'f':
    case u'C':
    case u's':
        spec.conversion = static_cast<char>(c);
        return true;
    default:
        return false;
    }
}

// Rebuilds the specifier without its position and with a length that fits the type passed:
// "%2$08lx" becomes "%08llx".
std::string PrintfSpec(const Spec& spec, const char* length, char conversion)
{
    std::string s = "%" + spec.flags;
    if (spec.width >= 0)
        s += std::to_string(spec.width);
    if (spec.precision >= 0)
        s += "." + std::to_string(spec.precision);
    s += length;
    s.push_back(conversion);
    return s;
}

template <typename T>
std::u16string PrintNumber(const Spec& spec, const char* length, char conversion, T value)
{
    const std::string fmt = PrintfSpec(spec, length, conversion);
    char buffer[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(buffer, sizeof buffer, fmt.c_str(), value);
#pragma GCC diagnostic pop
    // snprintf returns the length the full text would have had, which a width of up to 9999 can
    // push past the buffer. The min keeps the view inside it, so the output ends at 511
    // characters.
    if (n < 0)
        return std::u16string(kFormatMismatchMarker);
    return FromUTF8(std::string_view(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1)));
}

// Pads text to the width, on the left unless the '-' flag is given.
std::u16string Pad(const Spec& spec, std::u16string text)
{
    // The width counts UTF-16 units, so a character outside the basic plane, stored as two units,
    // takes two places.
    if (spec.width > 0 && text.size() < static_cast<size_t>(spec.width)) {
        const std::u16string pad(static_cast<size_t>(spec.width) - text.size(), u' ');
        text = spec.flags.find('-') != std::string::npos ? text + pad : pad + text;
    }
    return text;
}

std::u16string RealText(double v)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return FromUTF8(std::string_view(buffer, static_cast<size_t>(r.ptr - buffer)));
}

// The argument printed by the specifier; no value when they do not match.
std::optional<std::u16string> Render(const Spec& spec, const CFormatArg::Value& arg)
{
    const auto* i64 = std::get_if<int64_t>(&arg);
    const auto* u64 = std::get_if<uint64_t>(&arg);
    const bool integer = i64 || u64;
    // Signed and unsigned arguments are brought to one 64-bit pattern, so either kind suits any
    // integer conversion and the specifier decides how the bits are read.
    const uint64_t bits = i64 ? static_cast<uint64_t>(*i64) : (u64 ? *u64 : 0);
    switch (spec.conversion) {
    case 'd':
    case 'i':
        if (!integer)
            return std::nullopt;
        // Without an 'l' just the low 32 bits count, as for a C int: 4294967297 prints as 1 with
        // "%d", and -1 prints as 4294967295 with "%u". One 'l' or two both mean 64 bits.
        if (spec.longs == 0)
            return PrintNumber(spec, "", 'd', static_cast<int32_t>(static_cast<uint32_t>(bits)));
        return PrintNumber(spec, "ll", 'd', static_cast<long long>(bits));
    case 'u':
    case 'x':
    case 'X':
        if (!integer)
            return std::nullopt;
        if (spec.longs == 0)
            return PrintNumber(spec, "", spec.conversion, static_cast<uint32_t>(bits));
        return PrintNumber(spec, "ll", spec.conversion, static_cast<unsigned long long>(bits));
    case 'f':
        if (const auto* d = std::get_if<double>(&arg))
            return PrintNumber(spec, "", 'f', *d);
        return std::nullopt;
    case 'C':
        if (const auto* unit = std::get_if<CFormatArg::Unit>(&arg))
            return Pad(spec, std::u16string(1, unit->value));
        // A negative integer has its high bits set in the pattern, so it fails this range test and
        // counts as a mismatch.
        if (integer && bits <= 0xFFFF)
            return Pad(spec, std::u16string(1, static_cast<char16_t>(bits)));
        return std::nullopt;
    case 's':
        if (const auto* s = std::get_if<std::string_view>(&arg))
            return Pad(spec, FromUTF8(*s));
        return std::nullopt;
    case '@':
        if (const auto* t = std::get_if<std::u16string_view>(&arg))
            return Pad(spec, std::u16string(*t));
        if (i64)
            return Pad(spec, FromUTF8(std::to_string(*i64)));
        if (u64)
            return Pad(spec, FromUTF8(std::to_string(*u64)));
        if (const auto* d = std::get_if<double>(&arg))
            return Pad(spec, RealText(*d));
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

std::u16string Format(std::u16string_view format, std::initializer_list<CFormatArg> args)
{
    // An initializer_list has no indexing, which positional specifiers need. The pointers stay
    // valid because the arguments outlive the call.
    const std::vector<const CFormatArg*> list = [&] {
        std::vector<const CFormatArg*> v;
        for (const CFormatArg& a : args)
            v.push_back(&a);
        return v;
    }();
    std::u16string out;
    size_t next = 0;
    bool logged = false;
    // Adds a marker for every mismatch but logs only the first of a call, so one bad format does
    // not flood the log.
    auto mismatch = [&](std::u16string_view what) {
        out += kFormatMismatchMarker;
        if (!logged) {
            logged = true;
            Log(ELogLevel::kWarning,
                "format: specifier '" + ToUTF8(what) + "' does not match its argument in \"" + ToUTF8(format) + "\"");
        }
    };
    for (size_t i = 0; i < format.size();) {
        if (format[i] != u'%') {
            out.push_back(format[i++]);
            continue;
        }
        const size_t start = i++;
        if (i < format.size() && format[i] == u'%') {
            out.push_back(u'%');
            ++i;
            continue;
        }
        Spec spec;
        if (!ParseSpec(format, i, spec)) {
            // An unknown specifier consumes no argument: its argument type
            // cannot be known. The rest of it is skipped, up to its letter.
            i = start + 1;
            while (i < format.size() &&
                   (IsDigit(format[i]) || format[i] == u'$' || format[i] == u'.' || format[i] == u'l' ||
                    format[i] == u'-' || format[i] == u'+' || format[i] == u' ' || format[i] == u'#'))
                ++i;
            // isalpha is defined only for unsigned char values and EOF, hence the range test
            // before it.
            if (i < format.size() && format[i] < 0x80 && std::isalpha(static_cast<int>(format[i])))
                ++i;
            mismatch(format.substr(start, i - start));
            continue;
        }
        // A positional specifier does not advance next: in "%2$@ %@" the first takes argument 2
        // and the second argument 1. An argument of the wrong type still uses up its turn, so
        // later specifiers keep their own arguments.
        const size_t index = spec.position > 0 ? static_cast<size_t>(spec.position - 1) : next++;
        const std::u16string_view text = format.substr(start, i - start);
        if (index >= list.size()) {
            mismatch(text);
            continue;
        }
        if (std::optional<std::u16string> rendered = Render(spec, list[index]->Get()))
            out += *rendered;
        else
            mismatch(text);
    }
    return out;
}

} // namespace pf
