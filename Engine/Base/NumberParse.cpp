/*
 * Reads decimal numbers, integers, flags and hexadecimal bytes from text. Narrow and wide decimals
 * share ParseDecimal, so both follow the same rules; the public functions check for null text
 * before calling it. ParseDecimalInt serves the plain integer readers, while WideToNonNegativeInt
 * goes through wcstol and so accepts other bases.
 */
#include "Engine/Base/NumberParse.h"

#include "Engine/Base/WideString.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace {

// The largest power of ten that a double can hold is 1e308.
constexpr int kMaxExponent = 308;

template <typename Char>
bool IsDigit(Char c)
{
    return c >= '0' && c <= '9';
}

template <typename Char>
double ParseDecimal(const Char* text, const Char** end)
{
    const Char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    double sign = 1;
    if (*p == '+' || *p == '-') {
        if (*p == '-')
            sign = -1;
        ++p;
    }
    double sum = 0;
    // Summing in a double means a long run of digits loses precision instead of wrapping round.
    while (IsDigit(*p))
        sum = sum * 10 + (*p++ - '0');
    if (*p == '.') {
        ++p;
        double divisor = 10;
        // Each digit is added at its own place: "1.25" is 1 + 2 / 10 + 5 / 100.
        while (IsDigit(*p)) {
            sum += (*p++ - '0') / divisor;
            divisor *= 10;
        }
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') {
            negative = *p == '-';
            ++p;
        }
        int exponent = 0;
        while (IsDigit(*p)) {
            // Capping while accumulating keeps a long run of digits from
            // overflowing the counter.
            if (exponent <= kMaxExponent)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (exponent > kMaxExponent)
            exponent = kMaxExponent;
        double power = 1;
        // Large steps keep the multiplications few: 308 takes six steps of 50 and one of 8.
        while (exponent >= 50) {
            power *= 1e50;
            exponent -= 50;
        }
        while (exponent >= 8) {
            power *= 1e8;
            exponent -= 8;
        }
        while (exponent-- > 0)
            power *= 10;
        sum = negative ? sum / power : sum * power;
    }
    if (end != nullptr)
        *end = p;
    return sign * sum;
}

int ParseDecimalInt(const wchar_t* text)
{
    if (text == nullptr)
        return 0;
    const wchar_t* p = text;
    while (*p == L' ' || *p == L'\t')
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') {
        negative = *p == L'-';
        ++p;
    }
    // Accumulate the magnitude towards the limit of the sign it will carry, so
    // that INT_MIN is reachable and nothing overflows.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    while (IsDigit(*p)) {
        value = value * 10 + (*p++ - L'0');
        // The check after each digit keeps value far inside long long. "2147483648" is capped to
        // 2147483647, but with a minus sign the limit is 2147483648 and the result is INT_MIN.
        if (value >= limit) {
            value = limit;
            while (IsDigit(*p))
                ++p;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

double StringToDouble(const char* text, const char** end)
{
    if (text == nullptr) {
        // With null text there is no position to report, so the caller's end pointer becomes null
        // as well.
        if (end != nullptr)
            *end = nullptr;
        return 0;
    }
    return ParseDecimal(text, end);
}

double WideStringToDouble(const wchar_t* text, const wchar_t** end)
{
    if (text == nullptr) {
        if (end != nullptr)
            *end = nullptr;
        return 0;
    }
    return ParseDecimal(text, end);
}

double NarrowToDouble(const char* text, const char** end) { return StringToDouble(text, end); }

double WideToDouble(const wchar_t* text, const wchar_t** end) { return WideStringToDouble(text, end); }

int WideToInt(const wchar_t* text) { return ParseDecimalInt(text); }

int WideToInt2(const wchar_t* text) { return ParseDecimalInt(text); }

int WideToNonNegativeInt(const wchar_t* text)
{
    if (text == nullptr)
        return 0;
    const long value = std::wcstol(text, nullptr, 0);
    if (value < 0)
        return 0;
    // The comparison is done in long, which can be wider than int, before the value is narrowed.
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool ParseBoolText(const wchar_t* text)
{
    if (text == nullptr)
        return false;
    // Only spaces are skipped, so a leading tab gives false. The rest of the word is not checked:
    // "true" and "T" both count.
    while (*text == L' ')
        ++text;
    return *text == L'T' || *text == L't';
}

int ScanHexByte(const wchar_t* text)
{
    if (text == nullptr)
        return 0;
    while (std::iswspace(static_cast<wint_t>(*text)))
        ++text;
    int value = 0;
    // Stops after two digits: "41B" gives 65 and leaves the B, while "4" gives 4.
    for (int i = 0; i < 2 && IsHexDigit(*text); ++i, ++text)
        value = value * 16 + HexDigitValue(*text);
    return value;
}

void HexTextToBytes(const CWideString& text, uint8_t* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return;
    std::memset(buffer, 0, static_cast<size_t>(size));
    const wchar_t* hex = text.GetString();
    // Bytes beyond the text keep their zeros. Characters that are not hexadecimal count as 0, so
    // "G1" gives 1.
    const int count = std::min(text.GetLength() / 2, size);
    for (int i = 0; i < count; ++i)
        buffer[i] = static_cast<uint8_t>(HexDigitValue(hex[2 * i]) * 16 + HexDigitValue(hex[2 * i + 1]));
}
