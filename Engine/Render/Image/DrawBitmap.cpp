/*
 * Holds a bitmap that is decoded from some image source and then changed in place. Files, engine
 * streams and device-independent bitmaps are each wrapped in an image stream and pass through
 * DecodeInto, which reports no result, so callers look at HasPixels afterwards. Code that writes
 * pixels calls EnsureARGB32 first, because the loops address 32-bit rows with colours
 * premultiplied by alpha. ApplyPixelFunction validates its request before touching anything, then
 * takes either the mask path or the colour path; where a callback is given, pixels reach it in
 * batches.
 */
#include "Engine/Render/Image/DrawBitmap.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/Render/Image/DIBFileStream.h"
#include "Engine/Render/Image/DrawStreamAdapter.h"
#include "Engine/Render/Image/ImageDecoder.h"
#include "Engine/Render/Image/MemoryImageStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Pixel functions run over batches of this many pixels.
constexpr int kBatch = 4096;

// Takes over the caller's reference: the stream is released whether or not the decode succeeds.
void DecodeInto(CImageStream* stream, CRasterBitmap* raster)
{
    if (stream) {
        DecodeImageStream(stream, raster, CImageDecoder::kDecodePixels);
        stream->Release();
    }
}

// A value from the pixel function as a byte: v * scale truncated into 0..255.
unsigned ToByte(double v)
{
    // Written as a negated comparison so that NaN from a pixel function also becomes 0.
    if (!(v > 0))
        return 0;
    double b = v * 255.0;
    return b >= 255.0 ? 255u : static_cast<unsigned>(b);
}

double Clamp01(double v)
{
    if (!(v > 0))
        return 0;
    return v > 1 ? 1 : v;
}

// Column storage for one batch.
class Batch {
public:
    explicit Batch(int columns) : m_data(static_cast<size_t>(columns) * kBatch)
    {
        // The pointers lead into m_data, which must therefore never be resized after this. Column
        // i starts at element i * kBatch.
        for (int i = 0; i < columns; ++i)
            m_pointers.push_back(m_data.data() + static_cast<size_t>(i) * kBatch);
    }
    double& At(int column, int index) { return m_pointers[column][index]; }
    double** Columns() { return m_pointers.data(); }

private:
    std::vector<double> m_data;
    std::vector<double*> m_pointers;
};

// Samples are packed without padding between rows, so index counts through the whole mask. The
// caller must have checked that index lies within the data.
uint32_t SampleAt(const PixelSampleMask& mask, uint64_t index)
{
    int bits = mask.bitsPerSample;
    if (bits < 8) {
        uint64_t bit = index * bits;
        unsigned byte = mask.data[bit / 8];
        // The first sample sits in the highest bits. With 2 bits, index 5 starts at bit 10: byte
        // 1, shift 8 - 2 - 2 = 4, so bits 5 and 4 of that byte.
        unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
        return (byte >> shift) & ((1u << bits) - 1);
    }
    if (bits == 8)
        return mask.data[index];
    if (bits == 16) {
        uint16_t v;
        // Copied rather than cast, since the mask data need not be aligned. The value is taken in
        // the machine's byte order.
        std::memcpy(&v, mask.data + index * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, mask.data + index * 4, 4);
    return v;
}

// p with each of its four bytes scaled by sample / 255, truncated: both
// byte pairs at once in 16-bit lanes, where a product is at most 255 * 255
// and (x + 1 + (x >> 8)) >> 8 is x / 255 for every such x.
uint32_t ScaleBytes(uint32_t p, uint32_t sample)
{
    // The largest product, 65025, gives 65025 + 1 + 254 = 65280, which still fits in 16 bits, so
    // no lane carries into its neighbour, and the result is 255.
    auto lanes = [sample](uint32_t pair) {
        const uint32_t x = pair * sample;
        return ((x + 0x00010001u + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    };
    return lanes(p & 0x00FF00FFu) | (lanes((p >> 8) & 0x00FF00FFu) << 8);
}

// A plain mask of 8-bit samples without a function, the common case of
// composite units: the same result as the general loop below (every byte
// times sample / 255, truncated; the pixels from the first sample the data
// lacks onwards left as they are), with the mask column of each bitmap
// column found once rather than per pixel.
void ApplyByteMask(CRasterBitmap& raster, const PixelSampleMask& mask)
{
    const int W = raster.Width(), H = raster.Height();
    const uint64_t samples = static_cast<uint64_t>(mask.length);
    // Nearest-sample mapping, rounded down: a mask 3 wide over a bitmap 6 wide gives columns 0, 0,
    // 1, 1, 2, 2.
    std::vector<uint64_t> columns(static_cast<size_t>(W));
    for (int u = 0; u < W; ++u)
        columns[static_cast<size_t>(u)] = static_cast<uint64_t>(u) * mask.width / W;
    for (int m = 0; m < H; ++m) {
        uint32_t* row = raster.Row32(m);
        const uint64_t rowBase = static_cast<uint64_t>(mask.width) * (static_cast<uint64_t>(m) * mask.height / H);
        // Columns only grow: the row is whole when its last sample is there.
        int end = W;
        if (rowBase + columns[static_cast<size_t>(W) - 1] >= samples)
            end = static_cast<int>(std::partition_point(columns.begin(), columns.end(),
                                                        [&](uint64_t c) { return rowBase + c < samples; }) -
                                   columns.begin());
        const uint8_t* base = mask.data + rowBase;
        for (int u = 0; u < end; ++u) {
            const uint32_t sample = base[columns[static_cast<size_t>(u)]];
            if (sample != 255)
                row[u] = sample == 0 ? 0 : ScaleBytes(row[u], sample);
        }
        // Stops for good, like the general loop: a later row stays as it is even if it maps to the
        // same mask row.
        if (end < W)
            return;
    }
}

// Scales the bitmap by a mask stretched over its whole area. Without a callback all four bytes are
// multiplied by the sample. With one, the callback receives pixel alpha and mask sample in columns
// 0 and 1 and puts the new alpha in column 2. A function without a context counts as no function.
void ApplySampleMask(CRasterBitmap& raster, const PixelFunctionDesc& desc)
{
    const PixelSampleMask* mask = desc.mask;
    if (!mask || !mask->data || mask->width <= 0 || mask->height <= 0 || mask->length <= 0)
        return;
    int bits = mask->bitsPerSample;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 32)
        return;
    if (bits == 8 && !(desc.function && desc.context)) {
        ApplyByteMask(raster, *mask);
        return;
    }
    // Length is in bytes, so 10 bytes of 1-bit samples hold 80 samples.
    uint64_t samples = static_cast<uint64_t>(mask->length) * 8 / bits;
    double maximum = bits == 32 ? 4294967295.0 : static_cast<double>((uint64_t(1) << bits) - 1);
    int W = raster.Width(), H = raster.Height();
    bool useFunction = desc.function && desc.context;
    Batch batch(3);
    std::vector<uint32_t*> where;
    where.reserve(kBatch);
    auto flush = [&]() {
        int n = static_cast<int>(where.size());
        // A nonzero result from the callback leaves the pixels of this batch unchanged.
        if (n && desc.function(desc.context, desc.mode, batch.Columns(), n) == 0) {
            for (int i = 0; i < n; ++i) {
                uint32_t p = *where[i];
                unsigned oldAlpha = p >> 24;
                unsigned alpha = ToByte(batch.At(2, i));
                // Premultiplied colours must follow their alpha: going from alpha 128 to 64 gives
                // factor 0.5, and a red of 64 becomes 32. The division relies on pixels of zero
                // alpha having been kept out of the batch.
                double factor = static_cast<double>(alpha) / oldAlpha;
                unsigned r = std::min(255u, static_cast<unsigned>(((p >> 16) & 0xFF) * factor));
                unsigned g = std::min(255u, static_cast<unsigned>(((p >> 8) & 0xFF) * factor));
                unsigned b = std::min(255u, static_cast<unsigned>((p & 0xFF) * factor));
                *where[i] = (alpha << 24) | (r << 16) | (g << 8) | b;
            }
        }
        where.clear();
    };
    for (int m = 0; m < H; ++m) {
        uint32_t* row = raster.Row32(m);
        uint64_t rowBase = static_cast<uint64_t>(mask->width) * (static_cast<uint64_t>(m) * mask->height / H);
        for (int u = 0; u < W; ++u) {
            uint64_t index = static_cast<uint64_t>(u) * mask->width / W + rowBase;
            if (index >= samples) {
                // Pixels gathered before the data ran out still have to be written.
                if (useFunction)
                    flush();
                return;
            }
            uint32_t sample = SampleAt(*mask, index);
            uint32_t p = row[u];
            if (!useFunction) {
                auto scale = [&](unsigned byte) {
                    // The product needs 64 bits, as 255 times a 32-bit sample overflows 32. With
                    // 4-bit samples, byte 200 and sample 7 give 200 * 7 / 15 = 93.
                    return static_cast<uint32_t>(std::min<uint64_t>(255, uint64_t(byte) * sample / uint64_t(maximum)));
                };
                row[u] = (scale(p >> 24) << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) |
                         scale(p & 0xFF);
                continue;
            }
            if ((p >> 24) == 0)
                continue;
            // The position in where is also the row in the batch columns; flush depends on the two
            // staying in step.
            int i = static_cast<int>(where.size());
            batch.At(0, i) = (p >> 24) / 255.0;
            batch.At(1, i) = sample / maximum;
            where.push_back(&row[u]);
            // The columns hold kBatch entries, so a full batch must go out before the next pixel
            // is added.
            if (static_cast<int>(where.size()) == kBatch)
                flush();
        }
    }
    if (useFunction)
        flush();
}

// Writes the four outputs (alpha, red, green, blue in 0..1) back premultiplied.
uint32_t Premultiplied(double a, double r, double g, double b)
{
    // Alpha is clamped before it multiplies the colours, so no colour byte can exceed the alpha
    // byte. Alpha 0.5 with red 1 gives 127 for both.
    a = Clamp01(a);
    return (ToByte(a) << 24) | (ToByte(Clamp01(r) * a) << 16) | (ToByte(Clamp01(g) * a) << 8) | ToByte(Clamp01(b) * a);
}

// Fills four columns from column onwards with alpha, red, green and blue. The pixel's alpha must
// not be zero, because the colours are divided by it: alpha 128 with red 64 gives red 0.5.
// Clamping covers colours larger than their alpha.
void PutUnpremultiplied(Batch& batch, int column, int index, uint32_t p)
{
    unsigned a = p >> 24;
    batch.At(column, index) = a / 255.0;
    batch.At(column + 1, index) = Clamp01(static_cast<double>((p >> 16) & 0xFF) / a);
    batch.At(column + 2, index) = Clamp01(static_cast<double>((p >> 8) & 0xFF) / a);
    batch.At(column + 3, index) = Clamp01(static_cast<double>(p & 0xFF) / a);
}

// Runs the callback over one bitmap or a pair. Inputs occupy columns 0 to 3, and 4 to 7 for the
// second bitmap; the four outputs follow, so they start at column 4 or 8. Results go to raster
// only.
void ApplyColourFunction(CRasterBitmap& raster, CRasterBitmap* second, const PixelFunctionDesc& desc)
{
    int inputs = second ? 8 : 4;
    Batch batch(inputs + 4);
    std::vector<uint32_t*> where;
    where.reserve(kBatch);
    auto flush = [&]() {
        int n = static_cast<int>(where.size());
        if (n && desc.function(desc.context, desc.mode, batch.Columns(), n) == 0) {
            for (int i = 0; i < n; ++i)
                *where[i] = Premultiplied(batch.At(inputs, i), batch.At(inputs + 1, i), batch.At(inputs + 2, i),
                                          batch.At(inputs + 3, i));
        }
        where.clear();
    };
    int W = raster.Width(), H = raster.Height();
    // Only the area common to both bitmaps, aligned at the top left corner, is changed.
    if (second) {
        W = std::min(W, second->Width());
        H = std::min(H, second->Height());
    }
    for (int y = 0; y < H; ++y) {
        uint32_t* row = raster.Row32(y);
        for (int x = 0; x < W; ++x) {
            uint32_t p = row[x];
            // Fully transparent pixels have no colour to recover and are left as they are; the
            // same holds where the second bitmap is transparent.
            if ((p >> 24) == 0)
                continue;
            uint32_t q = 0;
            if (second) {
                q = second->PixelAt(x, y);
                if ((q >> 24) == 0)
                    continue;
            }
            int i = static_cast<int>(where.size());
            PutUnpremultiplied(batch, 0, i, p);
            if (second)
                PutUnpremultiplied(batch, 4, i, q);
            where.push_back(&row[x]);
            if (static_cast<int>(where.size()) == kBatch)
                flush();
        }
    }
    // The last batch is usually not full and would otherwise be lost.
    flush();
}

} // namespace

CDrawBitmap::CDrawBitmap(int width, int height) { m_raster.Allocate(width, height, RasterFormat::kARGB32); }

CDrawBitmap::CDrawBitmap(const wchar_t* path)
{
    if (!path)
        return;
    const EosFileStreamParam param{path, 0};
    IEosStream* file = nullptr;
    if (CreateStream(&file, kEosStreamFile, &param, kEosOpenRead) != 0)
        return;
    // The decode is over when DecodeInto returns: the adapter is gone then.
    DecodeInto(new CDrawStreamAdapter(file), &m_raster);
    // The adapter does not own the file stream, so the reference obtained from CreateStream is
    // given up here.
    ReleaseStream(&file);
}

CDrawBitmap::CDrawBitmap(IEosStream* stream)
{
    if (stream)
        DecodeInto(new CDrawStreamAdapter(stream), &m_raster);
}

CDrawBitmap::CDrawBitmap(const DIBInfoHeader* header, const void* bits, bool encoded)
{
    if (!header || !bits)
        return;
    // Encoded data is read as a file of its own, with sizeImage as its length; raw rows need a BMP
    // file header put in front first.
    if (encoded)
        DecodeInto(new CMemoryImageStream(bits, header->sizeImage), &m_raster);
    else
        DecodeInto(new CDIBFileStream(header, bits), &m_raster);
}

CDrawBitmap::CDrawBitmap(const CDrawBitmap& other) : IDrawBitmap()
{
    other.m_raster.CopyTo32(&m_raster);
    m_raster.SetOpaque(false);
}

bool CDrawBitmap::EnsureARGB32()
{
    if (!m_raster.HasPixels())
        return false;
    if (m_raster.Format() == RasterFormat::kARGB32)
        return true;
    CRasterBitmap expanded;
    // Expansion goes into a separate store, so a failure leaves the present pixels intact.
    if (!m_raster.CopyTo32(&expanded))
        return false;
    m_raster.Swap(expanded);
    return true;
}

IDrawBitmap* CDrawBitmap::Clone() { return new CDrawBitmap(*this); }

CRasterBitmap* CDrawBitmap::GetSkBitmap() { return m_raster.HasPixels() ? &m_raster : nullptr; }

int CDrawBitmap::GetWidth() { return m_raster.HasPixels() ? m_raster.Width() : 0; }

int CDrawBitmap::GetHeight() { return m_raster.HasPixels() ? m_raster.Height() : 0; }

// Copies the pixel's four bytes and returns its alpha. A result of 0 means either a fully
// transparent pixel or a refused call, in which case bgra is not written.
int CDrawBitmap::GetPixel(int x, int y, uint8_t* bgra)
{
    if (!m_raster.HasPixels() || !bgra || x < 0 || y < 0 || x >= m_raster.Width() || y >= m_raster.Height())
        return 0;
    m_raster.BeginDirectAccess();
    uint32_t p = m_raster.PixelAt(x, y);
    std::memcpy(bgra, &p, 4);
    return static_cast<int>(p >> 24);
}

void CDrawBitmap::SetPixel(int x, int y, const uint8_t* bgra)
{
    // EnsureARGB32 comes last so that a call outside the bitmap does not expand an indexed store.
    if (!bgra || x < 0 || y < 0 || x >= m_raster.Width() || y >= m_raster.Height() || !EnsureARGB32())
        return;
    m_raster.BeginDirectAccess();
    std::memcpy(&m_raster.Row32(y)[x], bgra, 4);
    m_raster.EndDirectAccess();
}

void CDrawBitmap::ApplyPixelFunction(const PixelFunctionDesc* desc)
{
    if (!desc || !m_raster.HasPixels())
        return;
    if (desc->mode != 0 && desc->mode != 2 && desc->mode != 3)
        return;
    if (desc->kind != 1 && desc->kind != 2 && desc->kind != 3)
        return;
    // Kind 1 can work from the mask alone; the other kinds have nothing to do without a callback.
    if (desc->kind != 1 && !desc->function)
        return;
    CRasterBitmap* second = nullptr;
    if (desc->kind == 2) {
        second = desc->second ? desc->second->GetSkBitmap() : nullptr;
        if (!second)
            return;
    }
    // Done after all checks, so a rejected request leaves an indexed bitmap indexed.
    if (!EnsureARGB32())
        return;
    m_raster.BeginDirectAccess();
    if (desc->kind == 1)
        ApplySampleMask(m_raster, *desc);
    else
        ApplyColourFunction(m_raster, second, *desc);
    m_raster.EndDirectAccess();
}

IDrawBitmap* CDrawBitmap::ApplySoftMask(IDrawBitmap*, const CDoubleRect*, const CDoubleRect*, const SoftMaskTransfer*)
{
    return nullptr;
}

// Bounds go into a temporary raster that receives no pixels here, and both outputs are written
// only after success. Releasing the adapter also closes the caller's stream.
int GetImageFileSize(IEosStream* stream, int* width, int* height)
{
    if (!stream || !width || !height)
        return 0;
    auto* adapter = new CDrawStreamAdapter(stream);
    CRasterBitmap bounds;
    bool ok = DecodeImageStream(adapter, &bounds, CImageDecoder::kDecodeBounds);
    adapter->Release();
    if (!ok)
        return 0;
    *width = bounds.Width();
    *height = bounds.Height();
    return 1;
}
