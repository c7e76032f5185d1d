#include "Engine/Render/Image/BMPImageDecoder.h"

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

uint16_t LE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t LE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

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

bool ParseHeader(const std::vector<uint8_t>& data, BmpInfo* info)
{
    if (data.size() < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M')
        return false;
    info->pixelOffset = LE32(&data[10]);
    uint32_t headerSize = LE32(&data[14]);
    if (headerSize != kCoreHeaderSize && (headerSize < kInfoHeaderSize || headerSize > kMaxHeaderSize))
        return false;
    if (data.size() < kFileHeaderSize + headerSize)
        return false;
    const uint8_t* h = &data[kFileHeaderSize];
    int64_t width, height;
    uint32_t colorsUsed = 0;
    size_t entrySize = 4;
    if (headerSize == kCoreHeaderSize) {
        width = LE16(h + 4);
        height = static_cast<int16_t>(LE16(h + 6));
        info->bitCount = LE16(h + 10);
        entrySize = 3;
    } else {
        width = static_cast<int32_t>(LE32(h + 4));
        height = static_cast<int32_t>(LE32(h + 8));
        info->bitCount = LE16(h + 14);
        info->compression = LE32(h + 16);
        colorsUsed = LE32(h + 32);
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
        const uint8_t* masks;
        if (headerSize >= kInfoHeaderSize + 4 * maskCount) {
            masks = h + kInfoHeaderSize;
        } else {
            // The masks follow a short header.
            if (data.size() < tableStart + 4 * maskCount)
                return false;
            masks = &data[tableStart];
            tableStart += 4 * maskCount;
        }
        info->red = Channel(LE32(masks));
        info->green = Channel(LE32(masks + 4));
        info->blue = Channel(LE32(masks + 8));
        if (maskCount == 4 || headerSize >= kInfoHeaderSize + 16)
            info->alpha = Channel(LE32(masks + 12));
        info->hasMasks = true;
        break;
    }
    default:
        return false;
    }

    if (info->bitCount <= 8) {
        size_t count = colorsUsed ? std::min<uint32_t>(colorsUsed, 256) : (1u << info->bitCount);
        size_t available = data.size() > tableStart ? (data.size() - tableStart) / entrySize : 0;
        count = std::min(count, available);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = &data[tableStart + i * entrySize];
            info->palette[i] = 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
        }
        // Indices past the table are black.
        for (size_t i = count; i < 256; ++i)
            info->palette[i] = 0xFF000000u;
    }
    if (info->pixelOffset < tableStart || info->pixelOffset > data.size())
        return false;
    return true;
}

bool DecodeUncompressed(const std::vector<uint8_t>& data, const BmpInfo& info, CRasterBitmap* bitmap)
{
    uint64_t rowBytes = (uint64_t(info.width) * info.bitCount + 31) / 32 * 4;
    if (info.pixelOffset + rowBytes * info.height > data.size())
        return false;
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
            const uint8_t* src = &data[info.pixelOffset + rowBytes * r];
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
        const uint8_t* src = &data[info.pixelOffset + rowBytes * r];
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
                dst[x] = 0xFF000000u | (uint32_t(src[3 * x + 2]) << 16) | (uint32_t(src[3 * x + 1]) << 8) |
                         src[3 * x];
                break;
            default: {
                uint32_t p = info.bitCount == 16 ? LE16(src + 2 * x) : LE32(src + 4 * x);
                unsigned a = useAlpha ? alpha.Get(p) : 255;
                dst[x] = PremultiplyARGB(a, red.Get(p), green.Get(p), blue.Get(p));
                break;
            }
            }
        }
    }
    return true;
}

bool DecodeRLE(const std::vector<uint8_t>& data, const BmpInfo& info, CRasterBitmap* bitmap)
{
    for (int y = 0; y < info.height; ++y)
        std::memset(bitmap->Row32(y), 0, static_cast<size_t>(info.width) * 4);
    bool four = info.compression == kRLE4;
    size_t pos = info.pixelOffset;
    int x = 0, row = 0; // row counts from the bottom
    auto put = [&](unsigned index) {
        if (x < info.width && row < info.height)
            bitmap->Row32(info.height - 1 - row)[x] = info.palette[index & 0xFF];
        ++x;
    };
    for (;;) {
        if (pos + 2 > data.size())
            return false; // the data ends before the end-of-bitmap mark
        unsigned count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count) {
            for (unsigned i = 0; i < count; ++i)
                put(four ? ((i & 1) ? value & 0xF : value >> 4) : value);
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++row;
            break;
        case 1: // end of bitmap
            return true;
        case 2: // delta
            if (pos + 2 > data.size())
                return false;
            x += data[pos];
            row += data[pos + 1];
            pos += 2;
            break;
        default: { // absolute run, padded to a 16-bit boundary
            size_t bytes = four ? (value + 1) / 2 : value;
            if (pos + bytes > data.size())
                return false;
            for (unsigned i = 0; i < value; ++i)
                put(four ? ((i & 1) ? data[pos + i / 2] & 0xF : data[pos + i / 2] >> 4) : data[pos + i]);
            pos += (bytes + 1) & ~size_t(1);
            break;
        }
        }
        if (row >= info.height)
            return true;
    }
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
    BmpInfo info;
    if (mode == kDecodeBounds) {
        if (data.size() < kFileHeaderSize + 16 || data[0] != 'B' || data[1] != 'M')
            return false;
        uint32_t headerSize = LE32(&data[14]);
        const uint8_t* h = &data[kFileHeaderSize];
        int64_t width, height;
        if (headerSize == kCoreHeaderSize) {
            width = LE16(h + 4);
            height = static_cast<int16_t>(LE16(h + 6));
        } else if (headerSize >= kInfoHeaderSize && data.size() >= kFileHeaderSize + 12) {
            width = static_cast<int32_t>(LE32(h + 4));
            height = static_cast<int32_t>(LE32(h + 8));
        } else {
            return false;
        }
        height = height < 0 ? -height : height;
        if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
            return false;
        bitmap->SetInfo(static_cast<int>(width), static_cast<int>(height), RasterFormat::kARGB32);
        return true;
    }
    if (!ParseHeader(data, &info))
        return false;
    if (!bitmap->Allocate(info.width, info.height, RasterFormat::kARGB32))
        return false;
    if (info.compression == kRLE8 || info.compression == kRLE4)
        return DecodeRLE(data, info, bitmap);
    return DecodeUncompressed(data, info, bitmap);
}
