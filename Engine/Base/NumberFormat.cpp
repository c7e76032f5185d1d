/*
 * Turns numbers, flags and bytes into text. The three fixed-point functions share FormatFixed,
 * which works on a scaled 64-bit integer and reports failure by leaving an empty string;
 * FormatDouble takes that as its cue to fall back on printf formatting. The integer functions with
 * a radix share FormatRadix, which returns a status as well.
 */
#include "Engine/Base/NumberFormat.h"

#include "Engine/Base/WideString.h"

#include <cmath>
#include <string>

namespace {

constexpr int kMaxDecimals = 6;
// 2^64: the first scaled value that no longer fits the 64-bit digit buffer.
constexpr double kTwoTo64 = 18446744073709551616.0;

template <typename Char>
void FormatFixed(double value, Char* buffer, int size, int decimals)
{
    if (buffer == nullptr || size < 1)
        return;
    buffer[0] = 0;
    // The magnitude is formatted behind the sign, so halves round away from zero: -2.5 without
    // decimals gives "-3".
    if (value < 0) {
        if (size <= 2)
            return;
        buffer[0] = '-';
        FormatFixed(-value, buffer + 1, size - 1, decimals);
        // An empty magnitude means failure, so the sign goes too; a lone "-" would look like a
        // result.
        if (buffer[1] == 0)
            buffer[0] = 0;
        return;
    }
    if (decimals > kMaxDecimals)
        decimals = kMaxDecimals;
    if (decimals < 0)
        decimals = 0;

    double power = 1;
    for (int i = 0; i < decimals; ++i)
        power *= 10;
    // The value becomes an integer whose last digits are the fraction: 2.5 with three decimals is
    // 2500.5, cut to 2500.
    const double scaledValue = value * power + 0.5;
    // The range check comes before the conversion: casting a double at or
    // beyond 2^64 (or NaN) to an unsigned integer is undefined.
    if (!(scaledValue < kTwoTo64))
        return;
    const uint64_t scaled = static_cast<uint64_t>(scaledValue);

    int digits = 1;
    for (uint64_t rest = scaled / 10; rest != 0; rest /= 10)
        ++digits;
    // Values below 1 still get a leading zero: 0.05 with two decimals scales to 5, one digit,
    // giving -1, raised to 1.
    int integerDigits = digits - decimals;
    if (integerDigits < 1)
        integerDigits = 1;
    // The 2 covers the point and the terminator. Room is needed for the full fraction even if its
    // zeros are dropped later, so 3.0 with three decimals needs size 6.
    if (integerDigits + decimals + 2 > size)
        return;

    uint64_t rest = scaled;
    const int point = integerDigits;
    bool seenNonZero = false;
    buffer[point + decimals + 1] = 0;
    // Digits are written from the right. Until a nonzero one appears, terminators take their
    // place: 2500 gives 0, 0, 5 and the text ends after "2.5". If the whole fraction is zero, the
    // point becomes a terminator too.
    for (int i = decimals; i >= 1; --i) {
        const int digit = static_cast<int>(rest % 10);
        rest /= 10;
        if (digit != 0)
            seenNonZero = true;
        buffer[point + i] = seenNonZero ? static_cast<Char>('0' + digit) : Char(0);
    }
    buffer[point] = seenNonZero ? Char('.') : Char(0);
    for (int i = point - 1; i >= 0; --i) {
        buffer[i] = static_cast<Char>('0' + rest % 10);
        rest /= 10;
    }
}

template <typename Char>
int FormatRadix(int64_t value, Char* buffer, int size, int radix)
{
    if (buffer == nullptr || size < 1)
        return kIntToTextNoRoom;
    buffer[0] = 0;
    if (radix < 2 || radix > 16)
        return kIntToTextNoRoom;
    static const char kDigits[] = "0123456789abcdef";
    // The magnitude in unsigned arithmetic, so that INT64_MIN has one too.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Radix 2 is the longest case, with up to 64 digits.
    Char reversed[65];
    int count = 0;
    do {
        reversed[count++] = static_cast<Char>(kDigits[magnitude % static_cast<unsigned>(radix)]);
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    const int sign = value < 0 ? 1 : 0;
    if (sign + count > size - 1)
        return kIntToTextNoRoom;
    if (sign)
        buffer[0] = '-';
    for (int i = 0; i < count; ++i)
        buffer[sign + i] = reversed[count - 1 - i];
    buffer[sign + count] = 0;
    return 0;
}

} // namespace

void FormatDoubleDigits(double value, wchar_t* buffer, int size, int decimals)
{
    FormatFixed(value, buffer, size, decimals);
}

void DoubleToWideText(double value, wchar_t* buffer, int size, int decimals)
{
    FormatFixed(value, buffer, size, decimals);
}

void DoubleToNarrowText(double value, char* buffer, int size, int decimals)
{
    FormatFixed(value, buffer, size, decimals);
}

int IntToText(int64_t value, char* buffer, int size, int radix) { return FormatRadix(value, buffer, size, radix); }

wchar_t* WideIntToString(int64_t value, wchar_t* buffer, int size, int radix)
{
    // The status is dropped, so callers can recognise failure by the empty text.
    FormatRadix(value, buffer, size, radix);
    return buffer;
}

void FormatDouble(double value, CWideString& out, int decimals)
{
    constexpr int kBufferSize = 64;
    wchar_t buffer[kBufferSize];
    // The buffer is ample for any value in range, so an empty result means the value is too large
    // or not a number.
    FormatDoubleDigits(value, buffer, kBufferSize, decimals);
    if (buffer[0] != 0) {
        out = buffer;
        return;
    }
    if (decimals > kMaxDecimals)
        decimals = kMaxDecimals;
    if (decimals < 0)
        decimals = 0;
    out.Format(L"%.*f", decimals, value);
    // Only fraction zeros may go: without a point the zeros are part of the
    // integer (1e20 with no decimals must not shrink to "1").
    if (out.FindChar(L'.') >= 0) {
        // Zeros must go before the point: "2.000000" becomes "2." and then "2".
        out.TrimRight(L'0');
        out.TrimRight(L'.');
    }
}

void FormatInt(int value, CWideString& out) { out.Format(L"%d", value); }

void FormatInteger(int value, CWideString& out) { out.Format(L"%d", value); }

void FormatUnsigned(unsigned value, CWideString& out) { out.Format(L"%u", value); }

void FormatBool(bool value, CWideString& out) { out = value ? L"true" : L"false"; }

// The high half of each byte comes first, so bytes 0x0A and 0xFF give "0AFF". Null or empty input
// leaves out empty.
void FormatBytesHex(const uint8_t* bytes, int count, CWideString& out)
{
    out.Clear();
    if (bytes == nullptr || count <= 0)
        return;
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0F]);
    }
    out = text.c_str();
}
