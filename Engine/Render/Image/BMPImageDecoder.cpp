#include "Engine/Render/Image/BMPImageDecoder.h"

#include "Engine/Base/ByteReader.h"
#include "Engine/Render/Image/ImageStream.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kRGB = 0;
constexpr uint32_t kRLE8 = 1;
constexpr uint32_t kRLE4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kMaxHeaderSize = 124;
// Headers, masks and a full colour table come on top of the pixels.
constexpr size_t kMaxFileSize = static_cast<size_t>(CRasterBitmap::kMaxPixels) * 4 + 4096;

// One channel of a bit-field pixel scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        while (bits + shift < 32 && ((m >> (shift + bits)) & 1))
            ++bits;
    }
    unsigned Get(uint32_t pixel) const
    {
        if (!bits)
            return 0;
        uint32_t v = (pixel & mask) >> shift;
        uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        v &= max;
        return static_cast<unsigned>((uint64_t(v) * 255 + max / 2) / max);
    }
};

struct BmpInfo {
    int width = 0;
    int height = 0;
    bool topDown = false;
    unsigned bitCount = 0;
    uint32_t compression = kRGB;
    uint32_t pixelOffset = 0;
    Channel red, green, blue, alpha;
    bool hasMasks = false;
    uint32_t palette[256] = {};
};

bool ParseHeader(CByteSpan data, BmpInfo* info)
{
    if (data.Size() < kFileHeaderSize + 4 || data.U8(0) != 'B' || data.U8(1) != 'M')
        return false;
    info->pixelOffset = data.U32LE(10);
    uint32_t headerSize = data.U32LE(14);
    if (headerSize != kCoreHeaderSize && (headerSize < kInfoHeaderSize || headerSize > kMaxHeaderSize))
        return false;
    if (!data.Has(kFileHeaderSize, headerSize))
        return false;
    const CByteSpan h = data.Sub(kFileHeaderSize, headerSize);
    int64_t width, height;
    uint32_t colorsUsed = 0;
    size_t entrySize = 4;
    if (headerSize == kCoreHeaderSize) {
        width = h.U16LE(4);
        height = h.I16LE(6);
        info->bitCount = h.U16LE(10);
        entrySize = 3;
    } else {
        width = h.I32LE(4);
        height = h.I32LE(8);
        info->bitCount = h.U16LE(14);
        info->compression = h.U32LE(16);
        colorsUsed = h.U32LE(32);
    }
    info->topDown = height < 0;
    height = height < 0 ? -height : height;
    if (width < 1 || height < 1 || width > CRasterBitmap::kMaxDimension || height > CRasterBitmap::kMaxDimension)
        return false;
    info->width = static_cast<int>(width);
    info->height = static_cast<int>(height);

    size_t tableStart = kFileHeaderSize + headerSize;
    switch (info->compression) {
    case kRGB:
        if (info->bitCount != 1 && info->bitCount != 4 && info->bitCount != 8 && info->bitCount != 16 &&
            info->bitCount != 24 && info->bitCount != 32)
            return false;
        break;
    case kRLE8:
        if (info->bitCount != 8 || info->topDown)
            return false;
        break;
    case kRLE4:
        if (info->bitCount != 4 || info->topDown)
            return false;
        break;
    case kBitFields:
    case kAlphaBitFields: {
        if (info->bitCount != 16 && info->bitCount != 32)
            return false;
        size_t maskCount = info->compression == kAlphaBitFields ? 4 : 3;
        CByteSpan masks;
        if (headerSize >= kInfoHeaderSize + 4 * maskCount) {
            masks = h.Sub(kInfoHeaderSize);
        } else {
            // The masks follow a short header.
            if (!data.Has(tableStart, 4 * maskCount))
                return false;
            masks = data.Sub(tableStart, 4 * maskCount);
            tableStart += 4 * maskCount;
        }
        info->red = Channel(masks.U32LE(0));
        info->green = Channel(masks.U32LE(4));
        info->blue = Channel(masks.U32LE(8));
        if (maskCount == 4 || headerSize >= kInfoHeaderSize + 16)
            info->alpha = Channel(masks.U32LE(12));
        info->hasMasks = true;
        break;
    }
    default:
        return false;
    }

    if (info->bitCount <= 8) {
        size_t count = colorsUsed ? std::min<uint32_t>(colorsUsed, 256) : (1u << info->bitCount);
        size_t available = data.Size() > tableStart ? (data.Size() - tableStart) / entrySize : 0;
        count = std::min(count, available);
        for (size_t i = 0; i < count; ++i) {
            const CByteSpan e = data.Sub(tableStart + i * entrySize, entrySize);
            info->palette[i] = 0xFF000000u | e.U24LE(0); // blue, green, red
        }
        // Indices past the table are black.
        for (size_t i = count; i < 256; ++i)
            info->palette[i] = 0xFF000000u;
    }
    if (info->pixelOffset < tableStart || info->pixelOffset > data.Size())
        return false;
    return true;
}

uint64_t RowBytes(const BmpInfo& info) { return (uint64_t(info.width) * info.bitCount + 31) / 32 * 4; }

// Whether the image may be allocated, decided before it is: the size lies
// within the pixel budget every decoder keeps, and plain rows are all there.
// Run-length data has no such floor: end-of-line, delta and end-of-bitmap
// codes leave any number of pixels clear in a few bytes, so a compact image
// is checked by walking its codes once without a bitmap.
bool DataCoversImage(CByteSpan data, const BmpInfo& info)
{
    if (!CRasterBitmap::IsAcceptableSize(info.width, info.height))
        return false;
    if (info.compression == kRLE8 || info.compression == kRLE4)
        return true;
    return RowBytes(info) * uint64_t(info.height) <= data.Size() - info.pixelOffset;
}

bool DecodeUncompressed(CByteSpan data, const BmpInfo& info, CRasterBitmap* bitmap)
{
    const uint64_t rowBytes = RowBytes(info);
    if (!data.Has(info.pixelOffset, rowBytes * info.height))
        return false;
    auto row = [&](int r) { return data.Sub(info.pixelOffset + rowBytes * r, rowBytes); };
    Channel red = info.red, green = info.green, blue = info.blue, alpha = info.alpha;
    if (!info.hasMasks) {
        if (info.bitCount == 16) {
            red = Channel(0x7C00);
            green = Channel(0x03E0);
            blue = Channel(0x001F);
        } else {
            red = Channel(0x00FF0000);
            green = Channel(0x0000FF00);
            blue = Channel(0x000000FF);
        }
    }
    // Plain 32-bit rows often leave the fourth byte zero; it is alpha only
    // when some pixel sets it.
    bool useAlpha = alpha.bits > 0;
    if (info.bitCount == 32 && !info.hasMasks) {
        for (int r = 0; r < info.height && !useAlpha; ++r) {
            const uint8_t* src = row(r).Data();
            for (int x = 0; x < info.width; ++x)
                if (src[4 * x + 3]) {
                    useAlpha = true;
                    break;
                }
        }
        if (useAlpha)
            alpha = Channel(0xFF000000);
    }

    for (int r = 0; r < info.height; ++r) {
        const CByteSpan line = row(r);
        const uint8_t* src = line.Data();
        uint32_t* dst = bitmap->Row32(info.topDown ? r : info.height - 1 - r);
        for (int x = 0; x < info.width; ++x) {
            switch (info.bitCount) {
            case 1:
                dst[x] = info.palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                dst[x] = info.palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                break;
            case 8:
                dst[x] = info.palette[src[x]];
                break;
            case 24:
                // Blue, green, red: the little-endian form of the colour word.
                dst[x] = 0xFF000000u | line.U24LE(3 * static_cast<size_t>(x));
                break;
            default: {
                const size_t at = static_cast<size_t>(x);
                uint32_t p = info.bitCount == 16 ? line.U16LE(2 * at) : line.U32LE(4 * at);
                unsigned a = useAlpha ? alpha.Get(p) : 255;
                dst[x] = PremultiplyARGB(a, red.Get(p), green.Get(p), blue.Get(p));
                break;
            }
            }
        }
    }
    return true;
}

// Walks the run-length codes and paints each pixel that lands inside the
// image into bitmap (none when it is null, which only checks the codes).
// False when the data ends, or a run leaves it, before the end-of-bitmap
// code or the last row. Pixels past the right edge (a long run, a delta
// beyond the width) are dropped; x stops at the width, so a long stream of
// such codes can neither overflow it nor cost more than its bytes.
bool WalkRLE(CByteSpan data, const BmpInfo& info, CRasterBitmap* bitmap)
{
    const bool four = info.compression == kRLE4;
    CByteCursor in(data, info.pixelOffset);
    int x = 0, row = 0; // row counts from the bottom
    // Count pixels from x on, the i-th of them of colour index(i).
    auto paint = [&](unsigned count, auto index) {
        const unsigned inside = std::min<unsigned>(count, static_cast<unsigned>(info.width - x));
        if (bitmap != nullptr) {
            uint32_t* line = bitmap->Row32(info.height - 1 - row) + x;
            for (unsigned i = 0; i < inside; ++i)
                line[i] = info.palette[index(i) & 0xFF];
        }
        x += static_cast<int>(inside);
    };
    for (;;) {
        const unsigned count = in.U8(), value = in.U8();
        if (in.Failed())
            return false; // the data ends before the end-of-bitmap mark
        if (count) {
            paint(count, [&](unsigned i) { return four ? ((i & 1) ? value & 0xF : value >> 4) : value; });
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++row;
            break;
        case 1: // end of bitmap
            return true;
        case 2: { // delta: right and up
            const unsigned right = in.U8(), up = in.U8();
            if (in.Failed())
                return false;
            x = static_cast<int>(std::min<unsigned>(static_cast<unsigned>(x) + right, static_cast<unsigned>(info.width)));
            row += static_cast<int>(up);
            break;
        }
        default: { // absolute run, padded to a 16-bit boundary
            const size_t bytes = four ? (value + 1) / 2 : value;
            const CByteSpan run = in.Bytes(bytes);
            if (in.Failed())
                return false;
            paint(value, [&](unsigned i) {
                return four ? ((i & 1) ? run.U8(i / 2) & 0xF : run.U8(i / 2) >> 4) : run.U8(i);
            });
            if (bytes & 1)
                in.Skip(1);
            break;
        }
        }
        if (row >= info.height)
            return true;
    }
}

bool DecodeRLE(CByteSpan data, const BmpInfo& info, CRasterBitmap* bitmap)
{
    for (int y = 0; y < info.height; ++y)
        std::memset(bitmap->Row32(y), 0, static_cast<size_t>(info.width) * 4);
    return WalkRLE(data, info, bitmap);
}

} // namespace

CImageDecoder* CBMPImageDecoder::Factory(CImageStream* stream)
{
    char mark[2];
    if (!stream || stream->Read(mark, 2) != 2 || mark[0] != 'B' || mark[1] != 'M')
        return nullptr;
    return new CBMPImageDecoder;
}

bool CBMPImageDecoder::Decode(CImageStream* stream, CRasterBitmap* bitmap, int mode)
{
    if (!stream || !bitmap)
        return false;
    std::vector<uint8_t> data;
    if (mode == kDecodeBounds) {
        // The headers are enough for the size.
        data.resize(kFileHeaderSize + kMaxHeaderSize);
        data.resize(stream->Read(data.data(), data.size()));
    } else {
        try {
            if (!ReadWholeImageStream(stream, kMaxFileSize, &data))
                return false;
        } catch (...) {
            return false;
        }
    }
    const CByteSpan bytes(data);
    BmpInfo info;
    if (mode == kDecodeBounds) {
        if (bytes.Size() < kFileHeaderSize + 16 || bytes.U8(0) != 'B' || bytes.U8(1) != 'M')
            return false;
        uint32_t headerSize = bytes.U32LE(14);
        const CByteSpan h = bytes.Sub(kFileHeaderSize);
        int64_t width, height;
        if (headerSize == kCoreHeaderSize) {
            width = h.U16LE(4);
            height = h.I16LE(6);
        } else if (headerSize >= kInfoHeaderSize && h.Has(0, 12)) {
            width = h.I32LE(4);
            height = h.I32LE(8);
        } else {
            return false;
        }
        height = height < 0 ? -height : height;
        if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
            return false;
        bitmap->SetInfo(static_cast<int>(width), static_cast<int>(height), RasterFormat::kARGB32);
        return true;
    }
    if (!ParseHeader(bytes, &info) || !DataCoversImage(bytes, info))
        return false;
    const bool runLength = info.compression == kRLE8 || info.compression == kRLE4;
    // Damaged run-length data is refused before the bitmap is allocated.
    if (runLength && !WalkRLE(bytes, info, nullptr))
        return false;
    if (!bitmap->Allocate(info.width, info.height, RasterFormat::kARGB32))
        return false;
    if (runLength)
        return DecodeRLE(bytes, info, bitmap);
    return DecodeUncompressed(bytes, info, bitmap);
}
