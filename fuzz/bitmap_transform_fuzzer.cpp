// The PDF bitmap transforms over a hostile header, pixels, matrix, window
// and destination: the whole transform and the rotation and shear steps on
// their own. Every result is read to its last byte.
#include <cstdlib>
#include <vector>

#include "Engine/PDF/Image/BitmapTransform.h"
#include "fuzz/BitmapTransformDrive.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

namespace D = BitmapTransformDrive;

// Takes ownership of what one transform call left. A failed call must leave both pointers null; a
// successful one hands over two malloc blocks, which are freed here once each pixel and palette
// byte has been read, so a block shorter than its header implies shows up under a memory checker.
void CheckAndFree(int ok, DPKBitmapHeader* header, uint8_t* pixels)
{
    if (!ok) {
        FUZZ_CHECK(header == nullptr && pixels == nullptr);
        return;
    }
    FUZZ_CHECK(header != nullptr && pixels != nullptr);
    FuzzGatePassed();
    FUZZ_CHECK(header->width > 0 && header->height != 0);
    // A negative height marks top-down rows. Widening before the negation keeps the lowest 32-bit
    // value from overflowing.
    const int64_t rows = header->height < 0 ? -int64_t(header->height) : header->height;
    const int64_t bytes = DPKBitmapStride(header->width, header->bitCount) * rows;
    unsigned sum = 0;
    for (int64_t i = 0; i < bytes; ++i)
        sum += pixels[i];
    const uint8_t* palette = DPKBitmapPalette(header);
    for (uint32_t i = 0; i < DPKBitmapPaletteCount(*header) * 4; ++i)
        sum += palette[i];
    // The volatile store keeps the compiler from dropping the reads above.
    volatile unsigned sink = sum;
    (void)sink;
    std::free(header);
    std::free(pixels);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    // Three bits fold onto indexes 0 to 4, so 5, 6 and 7 repeat 0, 1 and 2.
    const int bits = D::kDepths[(flags & 7) % 5];
    const int32_t width = in.Byte() % 64 + 1;
    const int32_t rows = in.Byte() % 64 + 1;
    uint32_t colorsUsed = in.Byte();
    // A palette cannot outgrow its depth: at 4 bits, 200 becomes 16.
    if (bits <= 8 && colorsUsed > (1u << bits))
        colorsUsed = 1u << bits;
    double m[6];
    for (double& v : m)
        v = int16_t(in.U16()) / D::kMatrixUnit;
    DPKBitmapRect rect;
    // The edges are left unordered, so inverted and empty rectangles occur too.
    rect.left = int16_t(in.U16());
    rect.top = int16_t(in.U16());
    rect.right = int16_t(in.U16());
    rect.bottom = int16_t(in.U16());
    DPKBitmapWindow window;
    window.x = int16_t(in.U16());
    window.y = int16_t(in.U16());
    window.width = in.Byte() * 4;
    window.height = in.Byte() * 4;
    // Eighths of a degree, from -4096 to 4095.875, so full turns and negative angles are covered.
    const double degrees = int16_t(in.U16()) / 8.0;
    const double skew = int8_t(in.U16() & 0xFF) / 2.0;

    // Zero colours used stands for the full table: at 4 bits that is 16 entries, or 64 bytes.
    const uint32_t entries = bits <= 8 ? (colorsUsed ? colorsUsed : 1u << bits) : 0;
    std::vector<uint8_t> header(sizeof(DPKBitmapHeader) + entries * 4);
    auto* h = reinterpret_cast<DPKBitmapHeader*>(header.data());
    h->size = sizeof(DPKBitmapHeader);
    h->width = width;
    h->height = (flags & D::kTopDown) ? -rows : rows;
    h->planes = 1;
    h->bitCount = uint16_t(bits);
    h->colorsUsed = colorsUsed;
    const std::vector<uint8_t> palette = in.Take(entries * 4);
    std::copy(palette.begin(), palette.end(), header.begin() + sizeof(DPKBitmapHeader));
    std::vector<uint8_t> pixels = in.Take(size_t(DPKBitmapStride(width, bits) * rows));
    // Short input is padded with zeros, so the buffer always holds the full stride times rows that
    // the header promises.
    pixels.resize(size_t(DPKBitmapStride(width, bits) * rows));

    const CAffineMatrix matrix(CLinearMatrix(m[0], m[1], m[2], m[3]), CDoubleOffset(m[4], m[5]));
    DPKBitmapHeader* outHeader = nullptr;
    uint8_t* outPixels = nullptr;
    int mapped = 0;
    int ok = DPKTransformBitmap24(h, pixels.data(), &outHeader, &outPixels, matrix, window, rect, &mapped,
                                  (flags & D::kGrey) ? 1 : 0, 1000);
    CheckAndFree(ok, outHeader, outPixels);

    // CheckAndFree got copies of the pointers, so these still hold freed addresses; without the
    // reset, a refusal that leaves them untouched would fail its null check.
    outHeader = nullptr;
    outPixels = nullptr;
    ok = DPKRotateBitmap(h, pixels.data(), &outHeader, &outPixels, degrees);
    CheckAndFree(ok, outHeader, outPixels);

    outHeader = nullptr;
    outPixels = nullptr;
    ok = DPKShearBitmap(h, pixels.data(), &outHeader, &outPixels, skew);
    CheckAndFree(ok, outHeader, outPixels);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
