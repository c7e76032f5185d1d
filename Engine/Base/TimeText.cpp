/*
 * Reads and writes durations as text. Both parsers go through ParseDuration, which chooses between
 * a number and "indefinite" and leaves the unit to the reader function it is given. Both
 * formatters ask FormatIndefinite first and print a number only for a finite duration. CDuration
 * does not record its unit, so a value read by ParseTimeValue belongs with FormatTimeMilliseconds.
 */
#include "Engine/Base/TimeText.h"

#include "Engine/Base/NumberFormat.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Base/WideString.h"

#include <cmath>
#include <cwchar>

namespace {

const wchar_t* const kIndefinite = L"indefinite";
constexpr int kTimeDecimals = 3;

bool IsTimeDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool ContainsDigit(const wchar_t* text)
{
    for (; *text != 0; ++text) {
        if (IsTimeDigit(*text))
            return true;
    }
    return false;
}

const wchar_t* SkipSpaces(const wchar_t* text)
{
    while (*text == L' ')
        ++text;
    return text;
}

// The number part of a millisecond value: digits, '.', fraction digits.
double ParsePlainNumber(const wchar_t* text, const wchar_t** end)
{
    // Summed as a double, so a very long run of digits loses precision instead of overflowing an
    // integer.
    double value = 0;
    while (IsTimeDigit(*text))
        value = value * 10 + (*text++ - L'0');
    if (*text == L'.') {
        ++text;
        // For "12.75" the value goes from 12 to 12.7 and then, with divisor 100, to 12.75.
        double divisor = 10;
        while (IsTimeDigit(*text)) {
            value += (*text++ - L'0') / divisor;
            divisor *= 10;
        }
    }
    *end = text;
    return value;
}

double ReadSeconds(const wchar_t* text) { return WideStringToDouble(text); }

double ReadMilliseconds(const wchar_t* text)
{
    const wchar_t* unit = nullptr;
    const double number = ParsePlainNumber(text, &unit);
    // Compares only the first two characters of the unit. "250ms" stays 250, while "1.5s" and
    // "1.5" both become 1500.
    return std::wcsncmp(unit, L"ms", 2) == 0 ? number : number * 1000;
}

// Text with a digit is a number that readValue reads; otherwise only
// "indefinite" is a duration.
CDuration* ParseDuration(const wchar_t* text, CDuration& out, double (*readValue)(const wchar_t*))
{
    if (text == nullptr)
        return nullptr;
    const wchar_t* rest = SkipSpaces(text);
    if (ContainsDigit(rest)) {
        out.value = readValue(rest);
        out.indefinite = false;
        return &out;
    }
    if (std::wcscmp(rest, kIndefinite) == 0) {
        out.value = 0;
        out.indefinite = true;
        return &out;
    }
    return nullptr;
}

// "indefinite" into out; false for a finite duration.
bool FormatIndefinite(const CDuration& d, CWideString& out)
{
    if (d.indefinite)
        out = kIndefinite;
    return d.indefinite;
}

} // namespace

CDuration* ParseTimeSeconds(const wchar_t* text, CDuration& out) { return ParseDuration(text, out, ReadSeconds); }

CDuration* ParseTimeValue(const wchar_t* text, CDuration& out) { return ParseDuration(text, out, ReadMilliseconds); }

void FormatTimeSeconds(const CDuration& d, CWideString& out)
{
    if (!FormatIndefinite(d, out))
        FormatDouble(d.value, out, kTimeDecimals);
}

void FormatTimeMilliseconds(const CDuration& d, CWideString& out)
{
    if (FormatIndefinite(d, out))
        return;
    const double seconds = d.value * 0.001;
    // A value of 50 is 0.05 s and prints as "50ms"; 250 prints as 0.25 seconds. ParseTimeValue
    // reads a number without a unit as seconds, so both forms read back correctly.
    if (std::fabs(seconds) < 0.1) {
        FormatDouble(d.value, out, kTimeDecimals);
        out.Append(L"ms");
    } else {
        FormatDouble(seconds, out, kTimeDecimals);
    }
}
