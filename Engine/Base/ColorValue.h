// The VELM engine's colour: the components as the document writes them (gray,
// RGB, ARGB, real RGB, CMYK, alpha and CMYK) and the 8-bit ARGB colour that
// drawing uses, kept in step by UpdateRGB.
#pragma once

#include <cstdint>
#include <vector>

class CWideString;

// The cached colour in memory order; read as one 32-bit word it is 0xAARRGGBB.
struct ColorBytes {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t alpha = 0;
};

// Per-channel difference of two cached colours, for animations.
struct ColorDifferenceValue {
    int alpha = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
};

class CColorValue {
public:
    enum Kind { kNone = 0, kGray = 1, kRGB = 2, kARGB = 3, kRealRGB = 4, kCMYK = 5, kAlphaCMYK = 6 };

    CColorValue() = default;

    // Parses "[R 255 0 0]", "AR #80 0 0 #ff", "C 0 0 0 1" and the other forms.
    // 0 on success; 9990026 for text shorter than 3 characters and 5 for an
    // unknown kind letter, both leaving the colour unchanged.
    int Parse(const wchar_t* text);
    // The text form of kinds 2, 3, 5 and 6; the other kinds write nothing.
    void ToString(CWideString& out) const;
    // Recomputes the cached colour from the components, each integer
    // component having the given number of bits (1 to 16; other values 8).
    void UpdateRGB(int bits);
    void GetARGB(int* alpha, int* red, int* green, int* blue) const;
    // The components are stored as given; the cached colour clamps them.
    void SetARGB(int alpha, int red, int green, int blue);
    void SetRGB(int red, int green, int blue);
    // An RGB colour without components: it writes nothing until a setter
    // gives it a colour, and its cached colour is all zero.
    void SetEmptyRGB();

    int GetKind() const { return m_kind; }
    int GetCount() const { return m_count; }
    const ColorBytes& GetColor() const { return m_color; }
    uint32_t GetColorWord() const;
    // Integer components of kinds 1 to 3, real components of kinds 4 to 6.
    const std::vector<int>& GetIntComponents() const { return m_ints; }
    const std::vector<double>& GetRealComponents() const { return m_reals; }

private:
    friend void ColorAddDifference(CColorValue* out, const CColorValue& color, const ColorDifferenceValue& d);

    int m_kind = kNone;
    ColorBytes m_color;
    std::vector<int> m_ints;
    std::vector<double> m_reals;
    int m_count = 0;
};

// The colour when Parse succeeded, else null.
CColorValue* ParseColorValue(const wchar_t* text, CColorValue* color);
// Multilinear interpolation between the 16 corners of the CMYK cube; alpha 255.
void ConvertCMYKToRGB(double c, double m, double y, double k, ColorBytes* out);
// Red, green and blue (unclamped, nominally 0..1) of the inks cyan, magenta,
// yellow and black, blended from the sixteen corners of the CMYK cube.
void BlendCMYKCorners(const double ink[4], double rgb[3]);
double ClampUnit(double value);
// a minus b per channel of the cached colours.
void ColorDifference(ColorDifferenceValue* out, const CColorValue& a, const CColorValue& b);
// Each channel of the difference times the factor, truncated toward zero
// (saturating at the int range; NaN gives 0).
void ScaleColorDifference(ColorDifferenceValue* out, const ColorDifferenceValue& d, double factor);
// out becomes an RGB colour without components whose cached colour is color
// plus the difference per channel, alpha included, clamped to 0 to 255.
void ColorAddDifference(CColorValue* out, const CColorValue& color, const ColorDifferenceValue& d);
