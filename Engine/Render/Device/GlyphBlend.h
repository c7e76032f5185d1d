// Text reaches the devices as coverage images. Coverage becomes colour
// through the text gamma table and a table of 256 premultiplied colours built
// once per colour, so a glyph pixel costs one lookup and one blend.
#pragma once

#include <cstdint>
#include <vector>

class CRasterBitmap;
class CRegion;

// A glyph's coverage: mode 0 one byte per pixel; 1 and 2 three bytes per
// pixel for LCD text (sub-pixels red, green, blue, or blue, green, red).
// Width counts sub-pixels in modes 1 and 2.
struct GlyphCoverageImage {
    int mode;
    int width;
    int rows;
    int pitch;
    const unsigned char* buffer;
};

class CTextGamma {
public:
    CTextGamma();
    // Values outside 0.1..10 (and NaN) become 1.0; an unchanged value keeps
    // the table as it is.
    void Set(double gamma);
    double Gamma() const { return m_gamma; }
    const uint8_t* Table() const { return m_table; }

private:
    double m_gamma = 1.0;
    uint8_t m_table[256];
};

// Entry v: the premultiplied colour with each channel scaled by
// (gamma[v] + 1) / 256.
void BuildGlyphColorTable(uint32_t premultiplied, const uint8_t* gammaTable, uint32_t table[256]);
// Entry v: the plain colour premultiplied with alpha
// ((alpha + 1) * gamma[v]) / 256.
void BuildAlphaGlyphColorTable(uint32_t argb, const uint8_t* gammaTable, uint32_t table[256]);

// Blends a glyph straight into a 32-bit store, limited to the store and to
// the clip. Mode 0 places the glyph at (round(x), round(y)); modes 1 and 2 at
// (floor(x), round(y)) with the sub-pixel phase taken from x, and leave the
// touched pixels opaque. The scratch buffer only grows.
void BlendGlyphCoverage(CRasterBitmap& target, const CRegion& clip, const GlyphCoverageImage& glyph, double x, double y,
                        const uint32_t table[256], std::vector<uint8_t>& lcdScratch);
