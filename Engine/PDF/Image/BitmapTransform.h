// Brings a decoded image bitmap into device orientation and size. The
// image's matrix is split into simple steps (mirror, flip, shear, a rotation
// near a quarter turn, scale) run one after the other on intermediate
// bitmaps; a matrix that does not fit that pattern maps every destination
// pixel back into the source instead.
//
// Every operation takes a header (with its palette) and pixel rows, and on
// success hands back a new header (the input's, with its palette) and new
// rows, both malloc'd, the rows starting white; the caller frees both. They
// return 1 on success and 0 on failure, with nothing allocated.
#pragma once

#include <cstdint>

#include "Engine/Base/AffineMatrix.h"
#include "Engine/PDF/Image/BitmapHeader.h"

// A destination rectangle in device pixels, edges inclusive: the full scaled
// size is (right - left + 1) x (bottom - top + 1).
struct DPKBitmapRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The part of the destination that is wanted: offset (x, y) into the full
// scaled image and the most columns and rows to produce.
struct DPKBitmapWindow {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The whole transform. matrix maps the unit square to device pixels. mapped
// receives 1 when the general mapping ran: it maps only the window of its
// device box (offsets from the box's top left) and its rows run from the device
// top downwards, while the stepwise result keeps the bottom-up row order of a
// positive height. grey asks 1-bit bitmaps to be reduced to 8-bit grey.
// precision sets how finely skew and rotation are compared (the image code
// passes 1000).
int DPKTransformBitmap24(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                         uint8_t** outPixels, const CAffineMatrix& matrix, const DPKBitmapWindow& window,
                         const DPKBitmapRect& destination, int* mapped, int grey, int precision);

// Palette index of pixel (x, y) (in memory row order) of a 1-, 4- or 8-bit
// bitmap; 0 without a palette, the first pixel byte outside the bitmap.
int DPKBitmapPaletteIndex(const DPKBitmapHeader* header, const uint8_t* pixels, int32_t x, int32_t y);

// The steps. Depths taken: 1, 4, 8, 24 and 32 bits per pixel.
int DPKBitmapTo24(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                  uint8_t** outPixels);
int DPKFlipBitmap(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                  uint8_t** outPixels);
int DPKMirrorBitmap(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                    uint8_t** outPixels, bool horizontal, bool vertical);
// Horizontal shear by skew degrees.
int DPKShearBitmap(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                   uint8_t** outPixels, double skew);
// Rotation by degrees; 90 and 270 transpose exactly.
int DPKRotateBitmap(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                    uint8_t** outPixels, double degrees);
// Scale to the destination rectangle, producing only the window; scaleX and
// scaleY (destination pixels per source pixel) choose bilinear enlargement
// when both exceed 1. 1-bit bitmaps stay 1-bit (or become 8-bit grey), all
// others come out 24-bit.
int DPKScaleBitmap(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                   uint8_t** outPixels, double scaleX, double scaleY, const DPKBitmapWindow& window,
                   const DPKBitmapRect& destination, int grey);
// Inverse mapping of every pixel of the matrix's device box into the source;
// rows run from the box's top downwards.
int DPKMapBitmap(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader, uint8_t** outPixels,
                 const CAffineMatrix& matrix);
