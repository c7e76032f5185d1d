/*
 * Checks how a colour is read from text, stored, turned into one 32-bit word and written back. A
 * colour holds two things that are compared separately: the components as given, which may lie out
 * of range, and a cached colour with each channel limited to 0 to 255. Parsing and the setters
 * fill both, while adding a difference fills only the cached colour. Some tests run a table of
 * inputs through one path; the others take one object through several calls, where the order
 * matters.
 */
#include "Engine/Base/ColorValue.h"

#include "Engine/Base/WideString.h"

#include <gtest/gtest.h>

#include <string>

namespace ORVIA_UNITY_ID {

namespace {

// The result is a std::wstring of its own, so it outlives the local s and EXPECT_EQ compares
// characters, not pointers.
std::wstring Text(const CColorValue& c)
{
    CWideString s;
    c.ToString(s);
    return s.GetString();
}

struct ParseCase {
    const wchar_t* text;
    int kind;
    // Alpha is the top byte, then red, green and blue, so 0x800000FF is blue at alpha 128.
    uint32_t argb;
    const wchar_t* written; // ToString afterwards
};

TEST(ColorValueTest, ParsesEveryKind)
{
    // Real components are cut, not rounded, when scaled to a byte: 0.5 * 255 = 127.5 gives 0x7F in
    // the S and AC rows. A # marks a hexadecimal number, so #80 comes back as 128.
    const ParseCase cases[] = {
        {L"[R 255 0 0]", CColorValue::kRGB, 0xFFFF0000, L"[R 255 0 0]"},
        {L"R #ff #80 #00", CColorValue::kRGB, 0xFFFF8000, L"[R 255 128 0]"},
        {L"[AR 128 0 0 255]", CColorValue::kARGB, 0x800000FF, L"[AR 128 0 0 255]"},
        {L"AX 1 2 3", CColorValue::kRGB, 0xFF010203, L"[R 1 2 3]"}, // 'A' with another letter: RGB
        {L"[G 128]", CColorValue::kGray, 0xFF808080, L""},
        {L"[S 1 0.5 0 0]", CColorValue::kRealRGB, 0xFFFF7F00, L""},
        {L"[C 0 0 0 0]", CColorValue::kCMYK, 0xFFFFFFFF, L"[C 0.000000 0.000000 0.000000 0.000000]"},
        {L"[C 0 0 0 1]", CColorValue::kCMYK, 0xFF231F20, L"[C 0.000000 0.000000 0.000000 1.000000]"},
        {L"[AC 0.5 1 0 0 0]", CColorValue::kAlphaCMYK, 0x7F00ACEF,
         L"[AC 0.500000 1.000000 0.000000 0.000000 0.000000]"},
        {L"[R 300 -4]", CColorValue::kRGB, 0xFFFF0000, L"[R 255 0 0]"}, // clamped; a missing field reads 0
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A new object for each row keeps an earlier row's result from standing in for this one.
        CColorValue color;
        ASSERT_EQ(color.Parse(c.text), 0);
        EXPECT_EQ(color.GetKind(), c.kind);
        EXPECT_EQ(color.GetColorWord(), c.argb) << std::hex << color.GetColorWord();
        EXPECT_EQ(Text(color), c.written);
    }
}

TEST(ColorValueTest, ComponentsAreKeptAsWritten)
{
    CColorValue color;
    ASSERT_EQ(color.Parse(L"R #ff #80 #00"), 0);
    EXPECT_EQ(color.GetIntComponents(), (std::vector<int>{255, 128, 0}));
    ASSERT_EQ(color.Parse(L"[R 300 -4]"), 0);
    EXPECT_EQ(color.GetIntComponents(), (std::vector<int>{300, -4, 0}));
    // The # form works in a CMYK text too, and the 16 it gives is kept although it lies above 1.
    ASSERT_EQ(color.Parse(L"[AC 0.25 #10 0 0 1]"), 0);
    EXPECT_EQ(color.GetCount(), 5);
    EXPECT_EQ(color.GetRealComponents(), (std::vector<double>{0.25, 16, 0, 0, 1}));
}

TEST(ColorValueTest, RefusedTextLeavesTheColourUnchanged)
{
    CColorValue color;
    // This good parse comes first so that the refusals have a kind and a word they could spoil.
    ASSERT_EQ(color.Parse(L"[R 1 2 3]"), 0);
    EXPECT_EQ(color.Parse(L"R1"), 9990026);
    EXPECT_EQ(color.Parse(nullptr), 9990026);
    EXPECT_EQ(color.Parse(L"X 1 2 3"), 5); // an unknown kind letter is a failure
    EXPECT_EQ(color.GetKind(), CColorValue::kRGB);
    EXPECT_EQ(color.GetColorWord(), 0xFF010203u);
    // The free function reports failure as a null pointer and success as the pointer it was given.
    EXPECT_EQ(ParseColorValue(L"X 1 2 3", &color), nullptr);
    EXPECT_EQ(ParseColorValue(L"[G 7]", &color), &color);
}

TEST(ColorValueTest, UpdateRgbScalesByBitsPerComponent)
{
    struct Case {
        const wchar_t* text;
        int bits;
        // A component is scaled as value * 255 / (2^bits - 1) and then cut: 8 at 4 bits gives 8 *
        // 255 / 15 = 136, or 0x88.
        uint32_t argb;
    } cases[] = {
        {L"[G 15]", 4, 0xFFFFFFFF},   {L"[G 1]", 1, 0xFFFFFFFF},
        {L"[G 8]", 4, 0xFF888888},    {L"[R 65535 0 32768]", 16, 0xFFFF007F},
        {L"[G 128]", 0, 0xFF808080},                                             // outside 1 to 16: 8 bits
        {L"[G 128]", 17, 0xFF808080}, {L"[AR 2147483647 0 0 0]", 8, 0xFF000000}, // no overflow on huge values
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CColorValue color;
        ASSERT_EQ(color.Parse(c.text), 0);
        // Parsing has already limited 32768 to 255 in the cached colour, so the expected 0x7F can
        // only come from the stored component.
        color.UpdateRGB(c.bits);
        EXPECT_EQ(color.GetColorWord(), c.argb) << std::hex << color.GetColorWord();
    }
}

TEST(ColorValueTest, CmykCornersAndMixes)
{
    // Inks mix between fixed corner colours: half cyan lies midway between white (255, 255, 255)
    // and cyan (0, 172, 239), which cuts to 127, 213, 247. An ink of 0.00005 must count as none,
    // since plain mixing would cut red to 254.
    struct Case {
        double c, m, y, k;
        uint8_t r, g, b;
    } cases[] = {
        {0, 0, 0, 0, 255, 255, 255},   {0.00005, -0.00005, 0, 0, 255, 255, 255},
        {0, 0, 0, 1, 35, 31, 32},      {1, 0, 0, 0, 0, 172, 239},
        {1, 1, 1, 1, 0, 0, 0},         {2, -1, 0, 0, 0, 172, 239}, // limited to 0 to 1
        {0.5, 0, 0, 0, 127, 213, 247},
    };
    for (const Case& c : cases) {
        ColorBytes out;
        ConvertCMYKToRGB(c.c, c.m, c.y, c.k, &out);
        EXPECT_EQ(out.red, c.r);
        EXPECT_EQ(out.green, c.g);
        EXPECT_EQ(out.blue, c.b);
        EXPECT_EQ(out.alpha, 255);
    }
    EXPECT_EQ(ClampUnit(-0.5), 0);
    EXPECT_EQ(ClampUnit(0.25), 0.25);
    EXPECT_EQ(ClampUnit(7), 1);
}

TEST(ColorValueTest, SettersClampOnlyTheCachedColour)
{
    CColorValue color;
    color.SetARGB(-1, 300, 7, 255);
    EXPECT_EQ(color.GetKind(), CColorValue::kARGB);
    EXPECT_EQ(color.GetIntComponents(), (std::vector<int>{-1, 300, 7, 255}));
    int a, r, g, b;
    color.GetARGB(&a, &r, &g, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 7);
    EXPECT_EQ(b, 255);
    color.SetRGB(10, 20, 999);
    EXPECT_EQ(color.GetKind(), CColorValue::kRGB);
    EXPECT_EQ(color.GetColorWord(), 0xFF0A14FFu);
    // RGB text is written from the limited colour, so the 999 passed in shows up as 255.
    EXPECT_EQ(Text(color), L"[R 10 20 255]");
}

TEST(ColorValueTest, DifferencesAddBackWithClamping)
{
    CColorValue a, b, out;
    a.SetARGB(200, 250, 10, 0);
    b.SetARGB(100, 240, 20, 0);
    // Differences are signed and not limited, as green shows: 10 - 20 = -10.
    ColorDifferenceValue d;
    ColorDifference(&d, a, b);
    EXPECT_EQ(d.alpha, 100);
    EXPECT_EQ(d.red, 10);
    EXPECT_EQ(d.green, -10);
    EXPECT_EQ(d.blue, 0);

    // Alpha is added and limited as well: 200 + 100 gives 255, the top byte of the expected word.
    ColorAddDifference(&out, a, d); // red 250 + 10 clamps at 255
    EXPECT_EQ(out.GetKind(), CColorValue::kRGB);
    EXPECT_EQ(out.GetCount(), 0);
    EXPECT_EQ(out.GetColorWord(), 0xFFFF0000u);
    EXPECT_EQ(Text(out), L""); // no components to write
    ColorAddDifference(&out, a, ColorDifferenceValue{0, -300, 0, 0});
    EXPECT_EQ(out.GetColor().red, 0);
    EXPECT_EQ(out.GetColor().alpha, 200);
}

// An RGB colour without components drops what it held and writes nothing
// until a setter gives it a colour.
TEST(ColorValueTest, EmptyRGBHoldsNoComponents)
{
    CColorValue color;
    ASSERT_EQ(color.Parse(L"[AR 10 20 30 40]"), 0);
    // The cached colour is cleared along with the components, alpha included, so the word is 0 and
    // not opaque black.
    color.SetEmptyRGB();
    EXPECT_EQ(color.GetKind(), CColorValue::kRGB);
    EXPECT_EQ(color.GetCount(), 0);
    EXPECT_TRUE(color.GetIntComponents().empty());
    EXPECT_EQ(color.GetColorWord(), 0u);
    EXPECT_EQ(Text(color), L"");
    color.SetARGB(1, 2, 3, 4);
    EXPECT_EQ(Text(color), L"[AR 1 2 3 4]");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
