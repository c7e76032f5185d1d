#include "Engine/Render/Image/TIFFImageDecoder.h"

#include "Engine/Render/Image/ImageStream.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Grey images up to this many pixels stay 32-bit; larger ones are indexed.
constexpr int64_t kIndexedGreyThreshold = 4096;
// No single allocation libtiff makes for us may exceed what the largest
// acceptable 32-bit image needs.
constexpr tmsize_t kMaxLibraryAllocation = static_cast<tmsize_t>(CRasterBitmap::kMaxPixels) * 4;

// The client data handed to libtiff.
struct StreamHandle {
    CImageStream* stream;
    uint64_t position = 0;
    int64_t length = -1;
};

uint64_t HandleLength(StreamHandle* h)
{
    if (h->length < 0) {
        // Memory streams report what remains, so measure from the start.
        uint64_t position = h->position;
        h->length = h->stream->Rewind() ? static_cast<int64_t>(h->stream->GetLength()) : 0;
        h->stream->Rewind();
        h->position = h->stream->Skip(static_cast<size_t>(position));
    }
    return static_cast<uint64_t>(h->length);
}

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* h = static_cast<StreamHandle*>(handle);
    if (size <= 0)
        return 0;
    size_t got = h->stream->Read(buffer, static_cast<size_t>(size));
    h->position += got;
    return static_cast<tmsize_t>(got);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

// Streams only move forward, so any seek backwards starts over from the top.
// The result is the new position, as libtiff expects of a seek.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* h = static_cast<StreamHandle*>(handle);
    auto signedOffset = static_cast<int64_t>(offset);
    int64_t target;
    switch (whence) {
    case SEEK_SET:
        target = signedOffset;
        break;
    case SEEK_CUR:
        target = static_cast<int64_t>(h->position) + signedOffset;
        break;
    case SEEK_END:
        target = static_cast<int64_t>(HandleLength(h)) + signedOffset;
        break;
    default:
        return 0;
    }
    if (target < 0)
        return static_cast<toff_t>(-1);
    auto wanted = static_cast<uint64_t>(target);
    if (wanted < h->position) {
        if (!h->stream->Rewind())
            return static_cast<toff_t>(-1);
        h->position = 0;
    }
    h->position += h->stream->Skip(static_cast<size_t>(wanted - h->position));
    return h->position;
}

int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) { return HandleLength(static_cast<StreamHandle*>(handle)); }

int MapProc(thandle_t, void**, toff_t*) { return 0; }

void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff's messages about a damaged file are of no use to the reader; the
// decode result carries the failure.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

struct RGBAImageGuard {
    TIFFRGBAImage* img;
    ~RGBAImageGuard() { TIFFRGBAImageEnd(img); }
};

bool IsIndexedGrey(TIFF* tif, const TIFFRGBAImage& img, uint32_t width, uint32_t height)
{
    if (int64_t(width) * height <= kIndexedGreyThreshold)
        return false;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // Grey with an alpha sample keeps 32-bit pixels so the alpha survives.
    return (img.photometric == PHOTOMETRIC_MINISWHITE || img.photometric == PHOTOMETRIC_MINISBLACK) &&
           planar == PLANARCONFIG_CONTIG && img.bitspersample <= 8 && img.alpha == 0;
}

bool DecodeIndexedGrey(TIFF* tif, TIFFRGBAImage& img, uint32_t width, uint32_t height, CRasterBitmap* bitmap)
{
    if (!bitmap->Allocate(static_cast<int>(width), static_cast<int>(height), RasterFormat::kIndex8))
        return false;
    uint32_t* palette = bitmap->Palette();
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
    bitmap->SetOpaque(true);

    // Decode one strip or row of tiles at a time so every block is read once.
    uint32_t band = 0;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
    band = std::clamp<uint32_t>(band, 1, height);
    std::vector<uint32_t> scratch;
    try {
        scratch.resize(static_cast<size_t>(width) * band);
    } catch (...) {
        return false;
    }
    for (uint32_t y = 0; y < height; y += band) {
        uint32_t rows = std::min(band, height - y);
        img.row_offset = static_cast<int>(y);
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, scratch.data(), width, rows))
            return false;
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t* src = scratch.data() + static_cast<size_t>(r) * width;
            uint8_t* dst = bitmap->Row8(static_cast<int>(y + r));
            for (uint32_t x = 0; x < width; ++x)
                dst[x] = static_cast<uint8_t>(TIFFGetR(src[x]));
        }
    }
    return true;
}

// Associated alpha means the file's colour samples are premultiplied
// already; a damaged or hostile file can still hold a channel above its
// alpha, which no premultiplied pixel may have.
uint32_t ClampToAlpha(uint32_t p)
{
    const uint32_t a = p >> 24;
    const uint32_t r = std::min((p >> 16) & 0xFF, a);
    const uint32_t g = std::min((p >> 8) & 0xFF, a);
    const uint32_t b = std::min(p & 0xFF, a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

bool DecodeARGB(TIFFRGBAImage& img, uint32_t width, uint32_t height, CRasterBitmap* bitmap)
{
    // libtiff premultiplies unassociated alpha of colour images but hands
    // grey samples over as they are.
    bool premultiply = img.alpha == EXTRASAMPLE_UNASSALPHA &&
                       (img.photometric == PHOTOMETRIC_MINISWHITE || img.photometric == PHOTOMETRIC_MINISBLACK);
    if (!bitmap->Allocate(static_cast<int>(width), static_cast<int>(height), RasterFormat::kARGB32))
        return false;
    auto* raster = reinterpret_cast<uint32_t*>(bitmap->Pixels());
    if (!TIFFRGBAImageGet(&img, raster, width, height))
        return false;
    // libtiff packs red in the low byte; our words keep blue there.
    size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = raster[i];
        p = (p & 0xFF00FF00u) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
        raster[i] = premultiply ? PremultiplyColor(p) : img.alpha == EXTRASAMPLE_ASSOCALPHA ? ClampToAlpha(p) : p;
    }
    return true;
}

} // namespace

CImageDecoder* SkTIFFImageDecoder::Factory(CImageStream* stream)
{
    uint8_t mark[2];
    if (!stream || stream->Read(mark, 2) != 2)
        return nullptr;
    if ((mark[0] == 'I' && mark[1] == 'I') || (mark[0] == 'M' && mark[1] == 'M'))
        return new SkTIFFImageDecoder;
    return nullptr;
}

bool SkTIFFImageDecoder::Decode(CImageStream* stream, CRasterBitmap* bitmap, int mode)
{
    if (!stream || !bitmap)
        return false;
    StreamHandle handle{stream};
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), QuietHandler, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxLibraryAllocation);
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("r", "r", &handle, ReadProc, WriteProc, SeekProc, CloseProc,
                                                            SizeProc, MapProc, UnmapProc, options.get()));
    if (!tif || !TIFFSetDirectory(tif.get(), 0))
        return false;
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
        return false;
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
        return false;
    if (mode == kDecodeBounds) {
        bitmap->SetInfo(static_cast<int>(width), static_cast<int>(height), RasterFormat::kARGB32);
        return true;
    }
    if (!CRasterBitmap::IsAcceptableSize(width, height))
        return false;

    char message[1024] = {0};
    TIFFRGBAImage img;
    // Stop at the first damaged block: a picture with holes is not a success.
    if (!TIFFRGBAImageOK(tif.get(), message) || !TIFFRGBAImageBegin(&img, tif.get(), 1, message)) {
        TIFFErrorExtR(tif.get(), TIFFFileName(tif.get()), "%s", message);
        return false;
    }
    RGBAImageGuard guard{&img};
    img.req_orientation = ORIENTATION_TOPLEFT;
    if (img.width != width || img.height != height)
        return false;
    if (IsIndexedGrey(tif.get(), img, width, height))
        return DecodeIndexedGrey(tif.get(), img, width, height, bitmap);
    return DecodeARGB(img, width, height, bitmap);
}
