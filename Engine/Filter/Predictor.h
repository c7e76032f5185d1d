// Row predictors shared by the Flate and LZW codecs: TIFF horizontal
// differencing and the PNG row filters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Predictor {

// Bytes of one row. TIFF rows drop a partial last byte; PNG rows round up.
// False when the shape is empty or a row would exceed the row limit.
bool TiffRowBytes(int columns, int colors, int bitsPerComponent, uint32_t& rowBytes);
bool PngRowBytes(int columns, int colors, int bitsPerComponent, uint32_t& rowBytes, uint32_t& bytesPerPixel);

// TIFF predictor for 1-, 2-, 4-, 8- or 16-bit samples (16-bit most
// significant byte first, smaller ones packed from the high bits down); the
// distance is one pixel of colors components, sums wrap at the sample size.
// Packed samples: at most `samples` of them are changed, so the padding bits
// of a row's last byte stay as they are; by default every whole sample in
// rowBytes. Other sample sizes leave the row unchanged.
void TiffUndo(uint8_t* row, size_t rowBytes, int colors, int bitsPerComponent, size_t samples = SIZE_MAX);
void TiffApply(uint8_t* row, size_t rowBytes, int colors, int bitsPerComponent, size_t samples = SIZE_MAX);

// Undoes PNG filter type 0-4 in place; prev is the row above (zeros for the
// first). False for any other filter type.
bool PngUndo(int filterType, uint8_t* row, const uint8_t* prev, size_t rowBytes, size_t bytesPerPixel);
// Writes the row filtered with type 0-4 into out.
void PngApply(int filterType, uint8_t* out, const uint8_t* row, const uint8_t* prev, size_t rowBytes,
              size_t bytesPerPixel);

} // namespace Predictor
