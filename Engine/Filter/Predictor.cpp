/*
 * Rebuilds rows from stored differences and produces such differences, one row at a time, with no
 * state kept between calls. TiffRowBytes and PngRowBytes give the row size that the undo and apply
 * functions work on. Undoing runs left to right, since a sample may need its left neighbour
 * already restored, while TiffApply runs right to left so that it still reads original neighbours.
 * PngUndo also needs prev to be restored already, so PNG rows go from top to bottom. Sums and
 * differences wrap at the byte or sample size, which lets an undo reverse the matching apply
 * exactly.
 */
#include "Engine/Filter/Predictor.h"

#include <cstdlib>
#include <cstring>

#include "Engine/Base/ByteReader.h"
#include "Engine/Filter/CodecLimits.h"

namespace Predictor {

namespace {

// Picks whichever of left (a), above (b) and upper left (c) lies nearest to a + b - c. The
// distances simplify: to a it is |b - c|, to b it is |a - c|. For a = 10, b = 20, c = 12 they come
// to 8, 2 and 6, so b wins. Ties go to a, then b; undo and apply must keep the same order or rows
// no longer round-trip.
inline uint8_t Paeth(int a, int b, int c)
{
    int pa = std::abs(b - c);
    int pb = std::abs(a - c);
    int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Paeth undo with the pixel width fixed at compile time, so that the left
// neighbours stay in registers.
template <size_t Bpp>
void UndoPaethFixed(uint8_t* row, const uint8_t* prev, size_t rowBytes)
{
    // Zeros stand for the missing pixel left of the row, both in this row and in the one above.
    int a[Bpp] = {};
    int c[Bpp] = {};
    size_t i = 0;
    for (; i + Bpp <= rowBytes; i += Bpp) {
        for (size_t k = 0; k < Bpp; ++k) {
            int b = prev[i + k];
            int p = b - c[k];
            int pc = a[k] - c[k];
            int pa = p < 0 ? -p : p;
            int pb = pc < 0 ? -pc : pc;
            // p and pc are still signed, and their sum is a + b - 2c, so this is the same third
            // distance as in Paeth.
            int pcc = p + pc < 0 ? -(p + pc) : p + pc;
            int pred = (pa <= pb && pa <= pcc) ? a[k] : (pb <= pcc ? b : c[k]);
            int v = static_cast<uint8_t>(row[i + k] + pred);
            row[i + k] = static_cast<uint8_t>(v);
            a[k] = v;
            c[k] = b;
        }
    }
    // Fewer than Bpp bytes remain, so each k is used once and a and c need no further update.
    for (size_t k = 0; i < rowBytes; ++i, ++k) {
        int pred = Paeth(a[k], prev[i], c[k]);
        row[i] = static_cast<uint8_t>(row[i] + pred);
    }
}

bool IsPackedSampleSize(int bitsPerComponent)
{
    return bitsPerComponent == 1 || bitsPerComponent == 2 || bitsPerComponent == 4;
}

// Sample i of a row of packed samples, most significant bits first.
inline unsigned PackedSample(const uint8_t* row, size_t i, int bits)
{
    size_t bit = i * size_t(bits);
    // A 1-, 2- or 4-bit sample never straddles two bytes. Sample 5 at 2 bits starts at bit 10, so
    // it lies in byte 1 with a shift of 8 - 2 - 2 = 4.
    unsigned shift = 8u - unsigned(bits) - unsigned(bit & 7);
    return (row[bit >> 3] >> shift) & ((1u << bits) - 1);
}

inline void SetPackedSample(uint8_t* row, size_t i, int bits, unsigned value)
{
    size_t bit = i * size_t(bits);
    unsigned shift = 8u - unsigned(bits) - unsigned(bit & 7);
    // The mask keeps neighbouring samples intact and also wraps the value: at 4 bits a sum of 9 +
    // 10 = 19 is stored as 3, and the unsigned difference 2 - 7 as 11.
    unsigned mask = ((1u << bits) - 1) << shift;
    row[bit >> 3] = static_cast<uint8_t>((row[bit >> 3] & ~mask) | ((value << shift) & mask));
}

size_t PackedSampleCount(size_t rowBytes, int bits, size_t samples)
{
    size_t whole = rowBytes * 8 / size_t(bits);
    return samples < whole ? samples : whole;
}

} // namespace

bool TiffRowBytes(int columns, int colors, int bitsPerComponent, uint32_t& rowBytes)
{
    if (columns < 1 || colors < 1 || bitsPerComponent < 1)
        return false;
    uint64_t bits = uint64_t(columns) * uint64_t(colors) * uint64_t(bitsPerComponent);
    uint64_t bytes = bits / 8;
    // Dropping the partial byte can leave nothing: three 1-bit samples give 3 / 8 = 0 bytes, which
    // is refused. On failure rowBytes is not written.
    if (bytes == 0 || bytes > CodecLimits::kMaxRowBytes)
        return false;
    rowBytes = static_cast<uint32_t>(bytes);
    return true;
}

bool PngRowBytes(int columns, int colors, int bitsPerComponent, uint32_t& rowBytes, uint32_t& bytesPerPixel)
{
    if (columns < 1 || colors < 1 || bitsPerComponent < 1)
        return false;
    uint64_t pixelBits = uint64_t(colors) * uint64_t(bitsPerComponent);
    uint64_t bytes = (uint64_t(columns) * pixelBits + 7) / 8;
    if (bytes > CodecLimits::kMaxRowBytes)
        return false;
    rowBytes = static_cast<uint32_t>(bytes);
    // Rounding up keeps the distance at 1 or more for pixels smaller than a byte; three 4-bit
    // components, 12 bits, give 2.
    bytesPerPixel = static_cast<uint32_t>((pixelBits + 7) / 8);
    return true;
}

void TiffUndo(uint8_t* row, size_t rowBytes, int colors, int bitsPerComponent, size_t samples)
{
    if (IsPackedSampleSize(bitsPerComponent)) {
        size_t count = PackedSampleCount(rowBytes, bitsPerComponent, samples);
        for (size_t i = size_t(colors); i < count; ++i) {
            unsigned sum = PackedSample(row, i, bitsPerComponent) + PackedSample(row, i - size_t(colors), bitsPerComponent);
            SetPackedSample(row, i, bitsPerComponent, sum);
        }
        return;
    }
    if (bitsPerComponent != 8 && bitsPerComponent != 16)
        return;
    if (bitsPerComponent == 16) {
        size_t distance = size_t(colors) * 2;
        // This local hides the samples parameter, so the sample limit plays no part in 16-bit
        // rows.
        const CByteSpan samples(row, rowBytes);
        for (size_t i = distance; i + 1 < rowBytes; i += 2)
            PutBE(row + i, samples.U16BE(i) + samples.U16BE(i - distance), 2);
        return;
    }
    size_t distance = size_t(colors);
    for (size_t i = distance; i < rowBytes; ++i)
        row[i] = static_cast<uint8_t>(row[i] + row[i - distance]);
}

void TiffApply(uint8_t* row, size_t rowBytes, int colors, int bitsPerComponent, size_t samples)
{
    if (IsPackedSampleSize(bitsPerComponent)) {
        size_t count = PackedSampleCount(rowBytes, bitsPerComponent, samples);
        // Visits count - 1 down to colors; the first pixel has no left neighbour and stays as the
        // starting value.
        for (size_t i = count; i-- > size_t(colors);) {
            unsigned difference = PackedSample(row, i, bitsPerComponent) -
                                  PackedSample(row, i - size_t(colors), bitsPerComponent);
            SetPackedSample(row, i, bitsPerComponent, difference);
        }
        return;
    }
    if (bitsPerComponent != 8 && bitsPerComponent != 16)
        return;
    if (bitsPerComponent == 16) {
        size_t distance = size_t(colors) * 2;
        if (rowBytes < distance + 2)
            return;
        // Offset of the last whole sample: 7 bytes give 6 - 2 = 4, and the odd byte stays
        // unchanged. The check above keeps this subtraction from wrapping on a tiny row.
        size_t last = (rowBytes & ~size_t(1)) - 2;
        const CByteSpan samples(row, rowBytes);
        for (size_t i = last; i >= distance; i -= 2) {
            PutBE(row + i, static_cast<unsigned>(samples.U16BE(i) - samples.U16BE(i - distance)), 2);
            if (i < distance + 2)
                break;
        }
        return;
    }
    size_t distance = size_t(colors);
    for (size_t i = rowBytes; i-- > distance;)
        row[i] = static_cast<uint8_t>(row[i] - row[i - distance]);
}

bool PngUndo(int filterType, uint8_t* row, const uint8_t* prev, size_t rowBytes, size_t bpp)
{
    switch (filterType) {
    case 0:
        return true;
    case 1:
        for (size_t i = bpp; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        return true;
    case 3: {
        size_t i = 0;
        for (; i < bpp && i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
        // The sum is formed wider than a byte, so its carry survives the halving: (200 + 101) >> 1
        // is 150.
        for (; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>(row[i] + ((unsigned(row[i - bpp]) + prev[i]) >> 1));
        return true;
    }
    case 4:
        switch (bpp) {
        case 1: UndoPaethFixed<1>(row, prev, rowBytes); return true;
        case 2: UndoPaethFixed<2>(row, prev, rowBytes); return true;
        case 3: UndoPaethFixed<3>(row, prev, rowBytes); return true;
        case 4: UndoPaethFixed<4>(row, prev, rowBytes); return true;
        case 6: UndoPaethFixed<6>(row, prev, rowBytes); return true;
        case 8: UndoPaethFixed<8>(row, prev, rowBytes); return true;
        default: break;
        }
        for (size_t i = 0; i < rowBytes; ++i) {
            int a = i >= bpp ? row[i - bpp] : 0;
            int c = i >= bpp ? prev[i - bpp] : 0;
            row[i] = static_cast<uint8_t>(row[i] + Paeth(a, prev[i], c));
        }
        return true;
    default:
        return false;
    }
}

// The prediction uses the unfiltered row, so out must not be the same memory as row: writing
// out[i] would spoil the left neighbour for byte i + bpp. A filter type outside 1-4 predicts 0 and
// copies the row.
void PngApply(int filterType, uint8_t* out, const uint8_t* row, const uint8_t* prev, size_t rowBytes, size_t bpp)
{
    for (size_t i = 0; i < rowBytes; ++i) {
        int a = i >= bpp ? row[i - bpp] : 0;
        int b = prev[i];
        int c = i >= bpp ? prev[i - bpp] : 0;
        int pred = 0;
        switch (filterType) {
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) >> 1; break;
        case 4: pred = Paeth(a, b, c); break;
        default: break;
        }
        out[i] = static_cast<uint8_t>(row[i] - pred);
    }
}

} // namespace Predictor
