/*
 * Compares, lower-cases and trims header text byte by byte in plain ASCII, whatever the locale,
 * and looks headers up by a linear search through the list.
 */
#include "Platform/Net/HttpHeaders.h"

#include <algorithm>

namespace pf {

namespace {

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool IsHttpSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerChar(x) == LowerChar(y); });
}

std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = LowerChar(c);
    return out;
}

// The result points into the caller's bytes, which must outlive it; text made up of blanks alone
// gives an empty view.
std::string_view TrimHttpSpace(std::string_view text)
{
    while (!text.empty() && IsHttpSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsHttpSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// An absent header and one with an empty value look the same to the caller.
std::string FindHeader(const HttpHeaders& headers, std::string_view name)
{
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoringAsciiCase(key, name))
            return value;
    }
    return std::string();
}

} // namespace pf
