// Small image files for decoder and device tests, written with the format
// libraries themselves (and our own bytes for BMP).
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <vector>

namespace testimage {

using Bytes = std::vector<uint8_t>;

// Pixels are plain (not premultiplied) ARGB words, rows top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
    uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

Picture Checker(int width, int height, uint32_t a, uint32_t b);

enum class PngKind { kRGBA, kRGB, kGray, kPalette };

Bytes EncodePNG(const Picture& pic, PngKind kind = PngKind::kRGBA, bool interlace = false);

// components: 1 grey (the blue byte), 3 RGB, 4 CMYK.
Bytes EncodeJPEG(const Picture& pic, int components = 3, int quality = 95);

// Colours with alpha 0 become the transparent index.
Bytes EncodeGIF(const Picture& pic, bool interlace = false, int screenWidth = 0, int screenHeight = 0, int left = 0,
                int top = 0);

struct TiffPage {
    int width = 0;
    int height = 0;
    int samples = 1; // samples per pixel
    int bits = 8;    // bits per sample
    int photometric = PHOTOMETRIC_MINISBLACK;
    int extraSample = -1; // EXTRASAMPLE_* for a fourth sample, or -1
    int rowsPerStrip = 0; // 0: one strip
    int tileSize = 0;     // nonzero: square tiles of this size
    int compression = COMPRESSION_NONE;
    Bytes data; // packed rows, contiguous samples

    static TiffPage Make(int width, int height, int samples, int bits, int photometric)
    {
        TiffPage page;
        page.width = width;
        page.height = height;
        page.samples = samples;
        page.bits = bits;
        page.photometric = photometric;
        return page;
    }
};

Bytes EncodeTIFF(const std::vector<TiffPage>& pages, bool bigEndian = false);

// A BMP file: file header, 40-byte info header (or the given extra header
// bytes), colour table and pixel data as given.
Bytes EncodeBMP(int width, int height, int bitCount, uint32_t compression, const std::vector<uint32_t>& table,
                const Bytes& pixels, const Bytes& masks = {});

// The pixel data of a run-length BMP (compression 1, 8-bit indices, or 2,
// 4-bit), code by code.
class BmpRunWriter {
public:
    explicit BmpRunWriter(bool fourBit = false) : m_fourBit(fourBit) {}
    // count (1-255) pixels of value; 4-bit runs alternate its two nibbles.
    BmpRunWriter& Run(int count, uint8_t value);
    // 3-255 pixels as stored, padded to a 16-bit boundary (4-bit indices
    // packed two to a byte).
    BmpRunWriter& Absolute(const std::vector<uint8_t>& indices);
    BmpRunWriter& EndOfLine();
    BmpRunWriter& EndOfBitmap();
    // Moves right and up (rows count from the bottom).
    BmpRunWriter& Delta(int right, int up);
    const Bytes& Data() const { return m_bytes; }

private:
    bool m_fourBit;
    Bytes m_bytes;
};

} // namespace testimage
