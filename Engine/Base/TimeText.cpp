#include "Engine/Base/TimeText.h"

#include "Engine/Base/NumberFormat.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Base/WideString.h"

#include <cmath>
#include <cwchar>

namespace {

const wchar_t* const kIndefinite = L"indefinite";
constexpr int kDecimals = 3;

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool ContainsDigit(const wchar_t* text)
{
    for (; *text != 0; ++text) {
        if (IsDigit(*text))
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
    double value = 0;
    while (IsDigit(*text))
        value = value * 10 + (*text++ - L'0');
    if (*text == L'.') {
        ++text;
        double divisor = 10;
        while (IsDigit(*text)) {
            value += (*text++ - L'0') / divisor;
            divisor *= 10;
        }
    }
    *end = text;
    return value;
}

} // namespace

CDuration* ParseTimeSeconds(const wchar_t* text, CDuration& out)
{
    if (text == nullptr)
        return nullptr;
    const wchar_t* rest = SkipSpaces(text);
    if (ContainsDigit(rest)) {
        out.value = WideStringToDouble(rest);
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

CDuration* ParseTimeValue(const wchar_t* text, CDuration& out)
{
    if (text == nullptr)
        return nullptr;
    const wchar_t* rest = SkipSpaces(text);
    if (ContainsDigit(rest)) {
        const wchar_t* unit = nullptr;
        const double number = ParsePlainNumber(rest, &unit);
        out.value = std::wcsncmp(unit, L"ms", 2) == 0 ? number : number * 1000;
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

void FormatTimeSeconds(const CDuration& d, CWideString& out)
{
    if (d.indefinite) {
        out = kIndefinite;
        return;
    }
    FormatDouble(d.value, out, kDecimals);
}

void FormatTimeMilliseconds(const CDuration& d, CWideString& out)
{
    if (d.indefinite) {
        out = kIndefinite;
        return;
    }
    const double seconds = d.value * 0.001;
    if (std::fabs(seconds) < 0.1) {
        FormatDouble(d.value, out, kDecimals);
        out.Append(L"ms");
    } else {
        FormatDouble(seconds, out, kDecimals);
    }
}
