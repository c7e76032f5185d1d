/*
 * Converts matrices, rectangles and points to and from space-separated numbers. The parsers share
 * ParseNumbers, which fills a local array, and they write the caller's object only after every
 * number has been read. The formatters for matrices and rectangles share AppendNumbers, and build
 * a local string before assigning it to the output.
 */
#include "Engine/Base/GeometryText.h"

#include "Engine/Base/NumberFormat.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Base/WideString.h"

namespace {

constexpr int kDecimals = 3;

bool HasDigit(const wchar_t* from, const wchar_t* to)
{
    for (; from < to; ++from) {
        if (*from >= L'0' && *from <= L'9')
            return true;
    }
    return false;
}

// Reads count numbers; each but the last must be followed by a space.
bool ParseNumbers(const wchar_t* text, double* values, int count)
{
    if (text == nullptr)
        return false;
    const wchar_t* p = text;
    for (int i = 0; i < count; ++i) {
        const wchar_t* end = nullptr;
        values[i] = WideStringToDouble(p, &end);
        // The text consumed must contain a digit, so an empty field or a lone sign fails instead
        // of counting as a number.
        if (!HasDigit(p, end))
            return false;
        // Nothing is checked after the last number, which is why a matrix's closing bracket need
        // not be removed.
        if (i + 1 < count) {
            if (*end != L' ')
                return false;
            p = end + 1;
        }
    }
    return true;
}

void AppendNumbers(const double* values, int count, CWideString& out)
{
    CWideString number;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out.AppendChar(L' ');
        FormatDouble(values[i], number, kDecimals);
        out.Append(number);
    }
}

} // namespace

CFloatMatrix* ParseFloatMatrix(const wchar_t* text, CFloatMatrix& out)
{
    // This test must come before the bracket loop, which reads through text; the null test in
    // ParseNumbers would be too late.
    if (text == nullptr)
        return nullptr;
    while (*text == L'[')
        ++text;
    double v[6];
    if (!ParseNumbers(text, v, 6))
        return nullptr;
    out.a = static_cast<float>(v[0]);
    out.b = static_cast<float>(v[1]);
    out.c = static_cast<float>(v[2]);
    out.d = static_cast<float>(v[3]);
    out.e = static_cast<float>(v[4]);
    out.f = static_cast<float>(v[5]);
    return &out;
}

namespace {

void AppendMatrixValues(const CFloatMatrix& m, CWideString& text)
{
    const double v[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    AppendNumbers(v, 6, text);
}

} // namespace

void FormatFloatMatrix(const CFloatMatrix& m, CWideString& out)
{
    CWideString text(L"[");
    AppendMatrixValues(m, text);
    text.AppendChar(L']');
    out = text;
}

void FormatMatrixValues(const CFloatMatrix& m, CWideString& out)
{
    CWideString text;
    AppendMatrixValues(m, text);
    out = text;
}

CDoubleRect* ParseDoubleRect(const wchar_t* text, CDoubleRect& out)
{
    double v[4];
    if (!ParseNumbers(text, v, 4))
        return nullptr;
    // The last two numbers are sizes, not corners: 10 20 30 40 gives right 40 and bottom 60.
    out = CDoubleRect(v[0], v[1], v[0] + v[2], v[1] + v[3]);
    return &out;
}

void FormatDoubleRect(const CDoubleRect& r, CWideString& out)
{
    // Turns the corners back into sizes, so that ParseDoubleRect can read the result, to within
    // the three-decimal rounding.
    const double v[4] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    CWideString text;
    AppendNumbers(v, 4, text);
    out = text;
}

CDoubleVector* ParseDoublePoint(const wchar_t* text, CDoubleVector& out)
{
    double v[2];
    if (!ParseNumbers(text, v, 2))
        return nullptr;
    out = CDoubleVector(v[0], v[1]);
    return &out;
}

// Both coordinates get exactly three decimals: (1, 2.5) becomes 1.000 2.500.
void FormatPointPair(const CDoubleVector& p, CWideString& out) { out.Format(L"%.3f %.3f", p.x, p.y); }
