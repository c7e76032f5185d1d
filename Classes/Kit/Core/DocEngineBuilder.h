// The small conversions every format engine and strategy of the kit needs
// between the kit's platform types and the engines' plain ones: engine pixel
// buffers to images, the drawing-device record a render call hands an
// engine, a page's paint box and pixel size from the settings, the page
// background, platform text to zero-terminated UTF-32 and back (whole
// characters both ways), three character classes of word selection, and the
// shared pixel buffer. Stateless but for that buffer, which only code holding
// the render lock touches.
//
// Pixel buffers crossing to and from the engines are 32 bits a pixel, rows of
// exactly width x 4 bytes, top row first, each pixel a native word with red,
// green and blue in its low three bytes and the high byte not read (Cairo's
// RGB24, pf::EPixelFormat::kOpaqueXRGB).
#pragma once

#include "Classes/Kit/Core/PageBuffer.h"
#include "Engine/Base/EngineRecords.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <optional>
#include <string>

// Document types of the kit (the book types a page size is asked for).
enum : int32_t {
    kMKDocTypeVELM = 0,
    kMKDocTypePDF = 1,
    kMKDocTypeTXT = 2,
    kMKDocTypeEPUB = 3,
};

class CMKDocEngineBuilder {
public:
    // An image over the buffer without a copy, at the screen's scale: the
    // buffer, a page buffer (CMKPageBuffer), is the image's from now on and
    // is freed when the image goes. A size no image may have answers an
    // empty image and frees the buffer all the same.
    static pf::CImage createImageByARGBData(uint8_t* pixels, int width, int height);
    // A copy of the pixels as an image; the caller keeps its buffer. Empty
    // for no pixels or a size no image may have.
    static pf::CImage createImageByARGBDataWithContext(const uint8_t* pixels, int width, int height);
    // createImageByARGBData; the position is not used.
    static pf::CImage generateBMPDatafromBytes(uint8_t* pixels, int x, int y, int width, int height);

    // The intersection of two boxes (left, top, right, bottom); the zero box
    // for boxes apart. Boxes that only touch give a box of no width or
    // height.
    static __EK_BOX getBoxIntersect(const __EK_BOX& a, const __EK_BOX& b);

    // Fills a drawing-device record: width, height, format 1 (opaque), rows
    // of width x 4 bytes, the resolution; the pixels only when given.
    static void setBaseDevOption(__EK_BITMAPBUFFER_DEV* device, int dpi, int width, int height, uint8_t* imageData);
    // At the settings' appDPI.
    static void setBaseDevOption(__EK_BITMAPBUFFER_DEV* device, int width, int height, uint8_t* imageData);
    // At appDPI; withImage: the pixels are the shared buffer's.
    static void setBaseDevOption(__EK_BITMAPBUFFER_DEV* device, int width, int height, bool withImage);

    // The margins in pixels: the settings' nMarginX and nMarginY times the
    // screen's scale.
    static void getRenderOffset(__EK_POS* offset);
    // For a page of pageSize points: the paint box in pixels (its left and
    // top the margins; for EPUB books the margins are added to the page's
    // right and bottom, for the others taken off) and the page's size in
    // whole pixels.
    static void getRenderPageSize(pf::CSize pageSize, __EK_BOX* rcPaint, int* width, int* height, int bookType);

    // Paints a page's background into the buffer at *pixels (size bytes,
    // width x height pixels): white without colour and image; else the
    // colour over the whole page; else the image stretched over it, or tiled
    // from the bottom edge. False (nothing painted) without pixels, or when
    // a colour or image is asked for and size cannot hold the page.
    static bool setEnvironmentBackgroundImageData(uint8_t** pixels, int width, int height, int64_t size,
                                                  const std::optional<pf::CColor>& color, const pf::CImage& image,
                                                  bool stretch);
    // The reader's background (the shared settings' colour, image and
    // stretch) painted over the whole of a page buffer.
    static bool paintSettingsBackground(CMKPageBuffer& buffer);
    // The same on the shared buffer.
    static bool setEnvironmentBackgroundWidth(int width, int height, int64_t size,
                                              const std::optional<pf::CColor>& color, const pf::CImage& image,
                                              bool stretch);

    // A new zero-terminated UTF-32 copy of the text (a character outside the
    // basic plane is one unit), freed with deleteWChar; null for empty text.
    static wchar_t* NSStringToWCharArray(std::u16string_view text);
    // The text of a zero-terminated UTF-32 string (a unit above U+FFFF
    // becomes its surrogate pair); empty for null.
    static std::u16string WCharArrayToNSString(const wchar_t* text);
    static void deleteWChar(wchar_t* text);

    // The ASCII letters and digits only.
    static bool isAlphaOrNumber(int c);
    // Word selection's punctuation: 32..47, 58..64, 128..254 and a list of
    // typographic marks; not 91..96 nor 123..127.
    static bool isPunct(int c);
    // A tab or a space.
    static bool isSpecial(int c);

    // The part after the last "/", or the path itself when it has none.
    static std::u16string getFileNameByExt(std::u16string_view path);

    // Stores a page image as a grid of tiles, each a PNG file named
    // "<prefix>_<row>_<column>.png" in the folder: ceiling(height / tile
    // height) rows and ceiling(width / tile width) columns, tile (r, c)
    // starting at (c x tile width, r x tile height), the last column and row
    // taking what remains. Each file is written whole or not at all. False
    // for no pixels, a tile or image size of no whole pixel, or a tile that
    // cannot be written; the caller keeps and frees its buffer.
    static bool saveTilesOfSize(pf::CSize tileSize, const uint8_t* pixels, pf::CSize imageSize,
                                const std::string& directory, const std::string& prefix);

    // The shared buffer's pixels, made white, resized.
    static uint8_t* getPageImageByte();
    static void erasePageImage();
    static void reSizeMap(pf::CSize size);
};
