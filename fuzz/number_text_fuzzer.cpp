// The text forms of numbers, flags, hexadecimal bytes, geometry and
// durations. First byte: bit 0 set takes the wide text four bytes per
// character (any 32-bit value), clear one byte per character; bits 1-3 the
// decimals of the formatting round trip; the next byte the size of the
// formatting and hexadecimal buffers. The rest is the text, cut at its first
// zero.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/GeometryText.h"
#include "Engine/Base/NumberFormat.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Base/TextHelpers.h"
#include "Engine/Base/TimeText.h"
#include "Engine/Base/WideString.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/FuzzText.h"

namespace ORVIA_UNITY_ID {

namespace {

template <typename Char>
void CheckEnd(const Char* text, const Char* end, size_t length)
{
    FUZZ_CHECK(end != nullptr && end >= text && end <= text + length);
}

// A value written with the given decimals reads back within half a unit of
// the last decimal (and the parser's own rounding on long digit runs).
void CheckFormatRoundTrip(double value, int decimals)
{
    if (!std::isfinite(value))
        return;
    CWideString text;
    FormatDouble(value, text, decimals);
    const wchar_t* end = nullptr;
    double back = WideStringToDouble(text.GetString(), &end);
    FUZZ_CHECK(end == text.GetString() + text.GetLength());
    // Decimals above 6 count as 6.
    const int used = decimals < 6 ? decimals : 6;
    double tolerance = 0.5 * std::pow(10.0, -used) * 1.0001 + std::fabs(value) * 1e-12;
    FUZZ_CHECK(std::fabs(back - value) <= tolerance);
}

void CheckPointRoundTrip(const CDoubleVector& p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return;
    CWideString text;
    FormatPointPair(p, text);
    CDoubleVector back;
    FUZZ_CHECK(ParseDoublePoint(text.GetString(), back) == &back);
    FUZZ_CHECK(std::fabs(back.x - p.x) <= 0.00051 + std::fabs(p.x) * 1e-12);
    FUZZ_CHECK(std::fabs(back.y - p.y) <= 0.00051 + std::fabs(p.y) * 1e-12);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    uint8_t mode = in.Byte();
    int decimals = (mode >> 1) & 7;
    int bufferSize = in.Byte();

    std::string narrow(reinterpret_cast<const char*>(in.Rest()), in.Left());
    narrow.resize(std::strlen(narrow.c_str()));
    std::wstring wide = TakeWideText(in, mode & 1);
    const wchar_t* w = wide.c_str();

    const char* narrowEnd = nullptr;
    double n1 = StringToDouble(narrow.c_str(), &narrowEnd);
    CheckEnd(narrow.c_str(), narrowEnd, narrow.size());
    if (narrowEnd != narrow.c_str())
        FuzzGatePassed();
    NarrowToDouble(narrow.c_str(), &narrowEnd);
    CheckEnd(narrow.c_str(), narrowEnd, narrow.size());
    const wchar_t* wideEnd = nullptr;
    double w1 = WideStringToDouble(w, &wideEnd);
    CheckEnd(w, wideEnd, wide.size());
    WideToDouble(w, &wideEnd);
    CheckEnd(w, wideEnd, wide.size());

    WideToInt(w);
    WideToInt2(w);
    FUZZ_CHECK(WideToNonNegativeInt(w) >= 0);
    ParseBoolText(w);
    int hexByte = ScanHexByte(w);
    FUZZ_CHECK(hexByte >= 0 && hexByte <= 255);

    CWideString text(w);
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size_t(bufferSize)]);
    HexTextToBytes(text, bytes.get(), bufferSize);

    CWideString unescaped(text);
    UnescapeBackslashes(unescaped);
    FUZZ_CHECK(unescaped.GetLength() <= text.GetLength());

    CFloatMatrix matrix;
    if (ParseFloatMatrix(w, matrix)) {
        CWideString out;
        FormatFloatMatrix(matrix, out);
    }
    CDoubleRect rect;
    if (ParseDoubleRect(w, rect)) {
        CWideString out;
        FormatDoubleRect(rect, out);
    }
    CDoubleVector point;
    if (ParseDoublePoint(w, point))
        CheckPointRoundTrip(point);
    CDuration duration;
    if (ParseTimeSeconds(w, duration)) {
        CWideString out;
        FormatTimeSeconds(duration, out);
    }
    if (ParseTimeValue(w, duration)) {
        CWideString out;
        FormatTimeMilliseconds(duration, out);
    }

    CheckFormatRoundTrip(n1, decimals);
    CheckFormatRoundTrip(w1, decimals);
    // Buffers of exactly the stated size: whatever is written stays inside
    // and is terminated.
    std::unique_ptr<wchar_t[]> wideBuffer(new wchar_t[size_t(bufferSize)]);
    std::unique_ptr<char[]> narrowBuffer(new char[size_t(bufferSize)]);
    FormatDoubleDigits(w1, wideBuffer.get(), bufferSize, decimals);
    if (bufferSize > 0)
        FUZZ_CHECK(std::wcslen(wideBuffer.get()) < size_t(bufferSize));
    DoubleToNarrowText(n1, narrowBuffer.get(), bufferSize, decimals);
    if (bufferSize > 0)
        FUZZ_CHECK(std::strlen(narrowBuffer.get()) < size_t(bufferSize));
    int radix = 2 + hexByte % 15;
    IntToText(int64_t(WideToInt(w)) * (hexByte + 1), narrowBuffer.get(), bufferSize, radix);
    WideIntToString(int64_t(WideToInt(w)) * (hexByte + 1), wideBuffer.get(), bufferSize, radix);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
