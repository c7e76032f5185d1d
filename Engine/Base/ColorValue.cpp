/*
 * Turns color text into the components of a kind such as gray, RGB or CMYK and derives from them
 * the four bytes that the color word and the arithmetic use. Parse fills m_ints or m_reals and
 * then has UpdateRGB work out m_color; SetARGB and SetRGB write components and bytes together.
 * CMYK becomes RGB by blending fixed corner colors. ColorDifference, ScaleColorDifference and
 * ColorAddDifference, called in that order, work on the bytes alone and give a color part of the
 * way between two others.
 */
#include "Engine/Base/ColorValue.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Base/WideString.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kColorValueFile = EngineResult::LocationFile::kShared;
constexpr int kColorValueTooShort = EngineResult::Location(kColorValueFile, 26);

// Red, green and blue of each corner of the CMYK cube, indexed by the bits
// cyan 8, magenta 4, yellow 2, black 1 (a set bit: the ink is fully present).
constexpr double kCorners[16][3] = {
    {1, 1, 1},
    {0.1373, 0.1216, 0.1255},
    {1, 0.949, 0},
    {0.1098, 0.102, 0},
    {0.9255, 0, 0.549},
    {0.1412, 0, 0},
    {0.9294, 0.1098, 0.1412},
    {0.1333, 0, 0},
    {0, 0.6784, 0.9373},
    {0, 0.0588, 0.1412},
    {0, 0.651, 0.3137},
    {0, 0.0745, 0},
    {0.1804, 0.1922, 0.5725},
    {0, 0, 0.0078},
    {0.2118, 0.2119, 0.2235},
    {0, 0, 0},
};

uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// Truncates rather than rounds: 0.5 gives 127.5 and so 127. The tests before the cast keep out
// values a byte cannot hold, whose conversion would be undefined.
uint8_t UnitToByte(double fraction)
{
    double v = fraction * 255.0;
    if (!(v > 0)) // also NaN
        return 0;
    return v >= 255 ? 255 : static_cast<uint8_t>(v);
}

} // namespace

// NaN fails both comparisons and comes back unchanged; in a CMYK conversion UnitToByte later makes
// it 0.
double ClampUnit(double value)
{
    if (value < 0)
        return 0;
    return value > 1 ? 1 : value;
}

void ConvertCMYKToRGB(double c, double m, double y, double k, ColorBytes* out)
{
    out->alpha = 255;
    // Ink this close to none counts as pure white. Without the shortcut a cyan of 0.00005 alone
    // would blend to a red of 0.99995, which truncates to 254.
    auto tiny = [](double v) { return v > -0.0001 && v < 0.0001; };
    if (tiny(c) && tiny(m) && tiny(y) && tiny(k)) {
        out->red = out->green = out->blue = 255;
        return;
    }
    const double ink[4] = {ClampUnit(c), ClampUnit(m), ClampUnit(y), ClampUnit(k)};
    double rgb[3];
    BlendCMYKCorners(ink, rgb);
    out->red = UnitToByte(rgb[0]);
    out->green = UnitToByte(rgb[1]);
    out->blue = UnitToByte(rgb[2]);
}

// A corner's weight is the product, over the four inks, of the ink's amount where the corner has
// it and of the remainder to 1 where it has not. For inks within 0 to 1 the weights add up to 1,
// which is why the caller clamps first. Cyan 0.5 alone weights corners 0 and 8 by half each: green
// is 0.5 * 1 + 0.5 * 0.6784 = 0.8392, byte 213.
void BlendCMYKCorners(const double ink[4], double rgb[3])
{
    rgb[0] = rgb[1] = rgb[2] = 0;
    for (int corner = 0; corner < 16; ++corner) {
        double weight = 1;
        for (int i = 0; i < 4; ++i) {
            // Index 0 is tested against the highest bit, so ink must come in the order cyan,
            // magenta, yellow, black.
            bool present = (corner >> (3 - i)) & 1;
            weight *= present ? ink[i] : 1 - ink[i];
        }
        for (int ch = 0; ch < 3; ++ch)
            rgb[ch] += kCorners[corner][ch] * weight;
    }
}

// Both error returns come before any member is changed, so a rejected text leaves the earlier
// color in place.
int CColorValue::Parse(const wchar_t* text)
{
    CWideString body(text);
    if (body.GetLength() < 3)
        return kColorValueTooShort;
    if (body.GetAt(0) == L'[' && body.GetAt(static_cast<unsigned>(body.GetLength() - 1)) == L']')
        body = body.Mid(1, static_cast<unsigned>(body.GetLength() - 2));

    int kind, count;
    switch (body.GetAt(0)) {
    case L'A':
        if (body.GetAt(1) == L'C') {
            kind = kAlphaCMYK;
            count = 5;
        } else if (body.GetAt(1) == L'R') {
            kind = kARGB;
            count = 4;
        } else {
            kind = kRGB;
            count = 3;
        }
        break;
    case L'S':
        kind = kRealRGB;
        count = 4;
        break;
    case L'G':
        kind = kGray;
        count = 1;
        break;
    case L'R':
        kind = kRGB;
        count = 3;
        break;
    case L'C':
        kind = kCMYK;
        count = 4;
        break;
    default:
        return EngineResult::kInvalidArgument;
    }

    m_ints.clear();
    m_reals.clear();
    // Kinds numbered from kRealRGB up keep their components in m_reals, those below in m_ints.
    // UpdateRGB reads them by the same split, so a new kind must be numbered on the right side.
    const bool real = kind >= kRealRGB;
    for (int i = 0; i < count; ++i) {
        CWideString field;
        double value = 0;
        // The kind letters take the field before the first component, hence i + 2. A component
        // whose field cannot be had stays 0, so the array still gets count entries.
        if (body.GetField(L" ", i + 2, field) == 0) {
            const wchar_t* f = field.GetString();
            if (f[0] == L'#')
                value = ScanHexByte(f + 1);
            else
                value = real ? WideToDouble(f) : WideToInt(f);
        }
        if (real)
            m_reals.push_back(value);
        else
            m_ints.push_back(static_cast<int>(value));
    }
    m_kind = kind;
    m_count = count;
    UpdateRGB(8);
    return EngineResult::kOk;
}

// The bit depth applies to the integer kinds only: the largest value of that depth maps to 255.
// With 4 bits the maximum is 15, and a component of 7 becomes 7 * 255 / 15 = 119. A depth outside
// 1 to 16 is treated as 8.
void CColorValue::UpdateRGB(int bits)
{
    // A kind with too few components keeps these zeros, alpha included.
    m_color = ColorBytes{0, 0, 0, 0};
    const int64_t maximum = (bits >= 1 && bits <= 16) ? (int64_t{1} << bits) - 1 : 255;
    auto scaled = [&](int component) { return ClampByte(int64_t{component} * 255 / maximum); };
    switch (m_kind) {
    case kGray:
        if (m_ints.size() >= 1) {
            m_color.red = m_color.green = m_color.blue = scaled(m_ints[0]);
            m_color.alpha = 255;
        }
        break;
    case kRGB:
        if (m_ints.size() >= 3) {
            m_color.red = scaled(m_ints[0]);
            m_color.green = scaled(m_ints[1]);
            m_color.blue = scaled(m_ints[2]);
            m_color.alpha = 255;
        }
        break;
    case kARGB:
        if (m_ints.size() >= 4) {
            m_color.alpha = scaled(m_ints[0]);
            m_color.red = scaled(m_ints[1]);
            m_color.green = scaled(m_ints[2]);
            m_color.blue = scaled(m_ints[3]);
        }
        break;
    case kRealRGB:
        if (m_reals.size() >= 3) {
            m_color.red = UnitToByte(m_reals[0]);
            m_color.green = UnitToByte(m_reals[1]);
            m_color.blue = UnitToByte(m_reals[2]);
            m_color.alpha = 255;
        }
        break;
    case kCMYK:
        if (m_reals.size() >= 4)
            ConvertCMYKToRGB(m_reals[0], m_reals[1], m_reals[2], m_reals[3], &m_color);
        break;
    case kAlphaCMYK:
        if (m_reals.size() >= 5) {
            ConvertCMYKToRGB(m_reals[1], m_reals[2], m_reals[3], m_reals[4], &m_color);
            // Must follow the conversion, which sets alpha to 255.
            m_color.alpha = UnitToByte(m_reals[0]);
        }
        break;
    default:
        break;
    }
}

void CColorValue::ToString(CWideString& out) const
{
    out.Clear();
    if (m_count == 0)
        return;
    switch (m_kind) {
    case kRGB:
        // Written from the derived bytes, not from m_ints, so a component of 300 set through
        // SetRGB appears as 255.
        out.Format(L"[R %d %d %d]", m_color.red, m_color.green, m_color.blue);
        break;
    case kARGB:
        out.Format(L"[AR %d %d %d %d]", m_color.alpha, m_color.red, m_color.green, m_color.blue);
        break;
    case kCMYK:
        if (m_reals.size() >= 4)
            out.Format(L"[C %f %f %f %f]", m_reals[0], m_reals[1], m_reals[2], m_reals[3]);
        break;
    case kAlphaCMYK:
        if (m_reals.size() >= 5)
            out.Format(L"[AC %f %f %f %f %f]", m_reals[0], m_reals[1], m_reals[2], m_reals[3], m_reals[4]);
        break;
    default:
        break;
    }
}

void CColorValue::GetARGB(int* alpha, int* red, int* green, int* blue) const
{
    *alpha = m_color.alpha;
    *red = m_color.red;
    *green = m_color.green;
    *blue = m_color.blue;
}

void CColorValue::SetARGB(int alpha, int red, int green, int blue)
{
    m_kind = kARGB;
    // The components keep the arguments as given; only the bytes below are clamped, and ColorBytes
    // takes them in the order blue, green, red, alpha.
    m_ints = {alpha, red, green, blue};
    m_reals.clear();
    m_count = 4;
    m_color = ColorBytes{ClampByte(blue), ClampByte(green), ClampByte(red), ClampByte(alpha)};
}

void CColorValue::SetRGB(int red, int green, int blue)
{
    m_kind = kRGB;
    m_ints = {red, green, blue};
    m_reals.clear();
    m_count = 3;
    m_color = ColorBytes{ClampByte(blue), ClampByte(green), ClampByte(red), 255};
}

void CColorValue::SetEmptyRGB()
{
    m_kind = kRGB;
    m_ints.clear();
    m_reals.clear();
    // The count of 0 makes ToString return empty text.
    m_count = 0;
    m_color = ColorBytes{};
}

uint32_t CColorValue::GetColorWord() const
{
    // Widened before the shift because an alpha of 255 moved up 24 bits does not fit a signed int.
    // Alpha 255 with 1, 2, 3 gives 0xFF010203.
    return (static_cast<uint32_t>(m_color.alpha) << 24) | (static_cast<uint32_t>(m_color.red) << 16) |
           (static_cast<uint32_t>(m_color.green) << 8) | m_color.blue;
}

CColorValue* ParseColorValue(const wchar_t* text, CColorValue* color)
{
    return color && color->Parse(text) == EngineResult::kOk ? color : nullptr;
}

void ColorDifference(ColorDifferenceValue* out, const CColorValue& a, const CColorValue& b)
{
    // Subtracted as int, so each channel keeps its sign and lies between -255 and 255.
    const ColorBytes &x = a.GetColor(), &y = b.GetColor();
    out->alpha = x.alpha - y.alpha;
    out->red = x.red - y.red;
    out->green = x.green - y.green;
    out->blue = x.blue - y.blue;
}

namespace {

int ScaleChannel(int channel, double factor)
{
    // Truncation goes toward zero: -5 * 0.5 is -2.5 and becomes -2. NaN, the one value unequal to
    // itself, and results beyond int are caught before the cast, which would be undefined for
    // them.
    const double value = std::trunc(static_cast<double>(channel) * factor);
    if (!(value == value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

void ScaleColorDifference(ColorDifferenceValue* out, const ColorDifferenceValue& d, double factor)
{
    out->alpha = ScaleChannel(d.alpha, factor);
    out->red = ScaleChannel(d.red, factor);
    out->green = ScaleChannel(d.green, factor);
    out->blue = ScaleChannel(d.blue, factor);
}

void ColorAddDifference(CColorValue* out, const CColorValue& color, const ColorDifferenceValue& d)
{
    // A copy, so that out may be the same object as color although SetEmptyRGB clears it next.
    const ColorBytes c = color.GetColor();
    out->SetEmptyRGB();
    // The sum is taken in 64 bits because a scaled difference can reach the limits of int. Red 100
    // plus a quarter of a difference of 100 gives 125. Only the bytes are set, so a later
    // UpdateRGB would find no components and reset them to 0.
    out->m_color = ColorBytes{ClampByte(int64_t{c.blue} + d.blue), ClampByte(int64_t{c.green} + d.green),
                              ClampByte(int64_t{c.red} + d.red), ClampByte(int64_t{c.alpha} + d.alpha)};
}
