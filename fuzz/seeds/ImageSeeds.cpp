// The seeds of the image decoders and the bitmap transforms.
#include "fuzz/seeds/SeedFolder.h"

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/BitmapTransformDrive.h"
#include "fuzz/FuzzInput.h"
#include "support/images/ImageFileBuilder.h"

// Makes small image files for the decoder named by the format, and raw bitmaps with transform
// parameters for the bitmap drive. Image files are encoded in memory from two checker pictures,
// sample bytes or literal rows, and an unknown format name adds nothing. The transform seeds come
// from a table whose rows are written field by field: header, matrix, rectangle, angles, palette
// and pixels. Sizes are worked out by hand or from the depth, so dimensions and data must change
// together.
void ImageSeeds(SeedFolder& seeds, const char* format)
{
    using namespace testimage;
    // The second colour is half transparent, so this picture serves the kinds that can carry
    // alpha; the opaque one serves the rest.
    const Picture checker = Checker(7, 5, 0xFFFF0000, 0x8000FF00);
    const Picture opaque = Checker(9, 4, 0xFF102030, 0xFFF0E0D0);
    const std::string f = format;
    if (f == "png") {
        seeds.Add("rgba", EncodePNG(checker, PngKind::kRGBA));
        seeds.Add("rgb-interlaced", EncodePNG(opaque, PngKind::kRGB, true));
        seeds.Add("gray", EncodePNG(opaque, PngKind::kGray));
        seeds.Add("palette", EncodePNG(checker, PngKind::kPalette));
    } else if (f == "jpeg") {
        seeds.Add("gray", EncodeJPEG(opaque, 1, 80));
        seeds.Add("rgb", EncodeJPEG(opaque, 3, 80));
        seeds.Add("cmyk", EncodeJPEG(opaque, 4, 80));
    } else if (f == "gif") {
        // GIF pixels are either clear or solid, so this checker uses alpha 0 and 255 only.
        seeds.Add("transparent", EncodeGIF(Checker(7, 5, 0x00000000, 0xFF00FF00)));
        seeds.Add("interlaced", EncodeGIF(opaque, true));
        seeds.Add("offset-frame", EncodeGIF(opaque, false, 20, 10, 3, 2));
    } else if (f == "tiff") {
        TiffPage gray = TiffPage::Make(6, 4, 1, 8, PHOTOMETRIC_MINISBLACK);
        gray.data = Sample(24);
        TiffPage rgba = TiffPage::Make(5, 3, 4, 8, PHOTOMETRIC_RGB);
        rgba.extraSample = EXTRASAMPLE_ASSOCALPHA;
        rgba.data = Sample(60);
        TiffPage bilevel = TiffPage::Make(20, 6, 1, 1, PHOTOMETRIC_MINISWHITE);
        // Rows are padded to whole bytes: 20 pixels at one bit take 3 bytes, and 6 rows make 18.
        bilevel.data = Sample(18);
        bilevel.compression = COMPRESSION_PACKBITS;
        TiffPage tiled = TiffPage::Make(20, 20, 1, 8, PHOTOMETRIC_MINISBLACK);
        // The side of 20 is not a multiple of 16, so the page needs two by two tiles, with those
        // at the right and bottom only partly filled.
        tiled.tileSize = 16;
        tiled.data = Sample(400);
        tiled.compression = COMPRESSION_LZW;
        seeds.Add("gray", EncodeTIFF({gray}));
        seeds.Add("rgba-big-endian", EncodeTIFF({rgba}, true));
        seeds.Add("bilevel-packbits", EncodeTIFF({bilevel}));
        seeds.Add("tiled-lzw-two-pages", EncodeTIFF({tiled, gray}));
    } else if (f == "bmp") {
        const std::vector<uint32_t> table = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        // BMP rows are padded to 4 bytes, so three pixels take one byte and three of padding.
        seeds.Add("1bit", EncodeBMP(3, 2, 1, 0, {0, 0xFFFFFF}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}));
        seeds.Add("4bit", EncodeBMP(3, 2, 4, 0, table, {0x32, 0x10, 0, 0, 0x01, 0x20, 0, 0}));
        // A negative height stores the top row first. Nine bytes a row are padded to 12, which
        // gives 24 for two rows.
        seeds.Add("24bit-topdown", EncodeBMP(3, -2, 24, 0, {}, Sample(24)));
        seeds.Add("32bit-alpha", EncodeBMP(3, 2, 32, 0, {}, Sample(24)));
        seeds.Add("16bit-fields",
                  EncodeBMP(3, 2, 16, 3, {}, Sample(16), Bytes{0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}));
        // RLE8: a run, an absolute run, end of line, end of bitmap.
        seeds.Add("rle8", EncodeBMP(3, 2, 8, 1, table, {2, 3, 1, 2, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1}));
        // A run alternates the two halves of its byte: 4, 0x12 gives the pixels 1, 2, 1, 2.
        seeds.Add("rle4", EncodeBMP(4, 2, 4, 2, table, {4, 0x12, 0, 0, 4, 0x30, 0, 1}));
    }
}

// Bitmaps under the matrices that take each path: upright, a quarter turn,
// a small turn, a shear, a general turn and a mirrored reduction to grey.
void BitmapTransformSeeds(SeedFolder& seeds)
{
    namespace D = BitmapTransformDrive;
    struct Seed {
        const char* label;
        uint8_t flags;
        uint8_t width, rows;
        double m[6];
        int16_t rect[4];
        double degrees, skew;
    };
    const Seed list[] = {
        {"upright-24", 3, 16, 8, {32, 0, 0, -16, 0, 16}, {0, 0, 31, 15}, 90, 10},
        {"quarter-8", 2, 12, 7, {0, -12, -7, 0, 7, 12}, {0, 0, 6, 11}, 270, -20},
        {"turn-small-4", 1, 20, 20, {10, 0.2, -0.2, -10, 0, 10}, {0, 0, 9, 9}, 1.5, 30},
        {"shear-32", 4, 9, 9, {9, 0, 4, -9, 0, 9}, {0, 0, 12, 8}, 45, 60},
        {"turn-general-24", 3, 10, 6, {17, 10, 5, -8.6, 3, 20}, {0, 0, 22, 18}, 30, -45},
        {"reduce-grey-1", uint8_t(0 | D::kGrey | D::kTopDown), 63, 40, {-20, 0, 0, 13, 20, 0}, {0, 0, 19, 12}, 180, 5},
    };
    for (const Seed& s : list) {
        // The low three bits of the flags choose the depth, wrapped to the five there are.
        const int bits = D::kDepths[(s.flags & 7) % 5];
        FuzzInputWriter w;
        // Sizes are stored less one, so 16 is written as 15; a size of 0 would wrap to 255.
        w.Byte(s.flags).Byte(uint8_t(s.width - 1)).Byte(uint8_t(s.rows - 1)).Byte(0);
        for (double v : s.m)
            w.U16(uint16_t(int16_t(v * D::kMatrixUnit)));
        for (int16_t v : s.rect)
            w.U16(uint16_t(v));
        w.U16(0).U16(0).Byte(255).Byte(255);
        // Angles are in eighths of a degree, 1.5 becoming 12, and skews in halves. The skew goes
        // through uint8_t so that a negative one leaves the high byte zero: -20 gives -40, written
        // as 216.
        w.U16(uint16_t(int16_t(s.degrees * 8))).U16(uint16_t(uint8_t(int8_t(s.skew * 2))));
        const size_t entries = bits <= 8 ? size_t(1) << bits : 0;
        Bytes palette(entries * 4);
        // Depths above 8 have an empty palette, so the loop does not run and the divisor is never
        // computed from size 0.
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = uint8_t(i * 255 / (palette.size() - 1));
        w.Append(palette);
        // Rows are rounded up to 32 bits: 10 pixels of 24 bits are 30 bytes and take 32.
        w.Append(Sample(size_t((s.width * bits + 31) / 32 * 4) * s.rows));
        seeds.Add(s.label, w.Bytes());
    }
}
