// The layout of a bitmap_transform fuzz input, shared by the target and its
// seed writer. Sizes are kept small (64 x 64 bitmaps, matrices within +-512
// pixels, windows up to 1020 pixels) so that every run is quick; the size
// budget itself is covered by the unit tests.
//
//   byte   depth (low 3 bits mod 5: 1, 4, 8, 24, 32), 0x08 grey, 0x10 a
//          negative height
//   byte   width - 1 (mod 64)
//   byte   rows - 1 (mod 64)
//   byte   colours used (at most 2^depth)
//   6 x u16  matrix a b c d e f, each (int16) / 64
//   4 x u16  destination left top right bottom (int16)
//   2 x u16  window x, y (int16); 2 bytes window width, height (x 4)
//   2 x u16  a rotation (int16 / 8 degrees) and a shear (int8 / 2 degrees)
//            for the single steps
//   then the palette (4 bytes an entry) and the pixel rows
#pragma once

#include <cstdint>

namespace BitmapTransformDrive {

constexpr int kDepths[5] = {1, 4, 8, 24, 32};
constexpr uint8_t kGrey = 0x08;
constexpr uint8_t kTopDown = 0x10;
constexpr double kMatrixUnit = 64;

} // namespace BitmapTransformDrive
