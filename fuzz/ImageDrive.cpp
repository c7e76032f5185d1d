#include "fuzz/ImageDrive.h"

#include <algorithm>
#include <memory>

#include "Engine/Render/Image/MemoryImageStream.h"
#include "Engine/Render/Image/RasterBitmap.h"
#include "fuzz/FuzzTarget.h"

namespace {

// Pixels looked at per image: every one of a small image, the first rows of
// a large one.
constexpr int64_t kCheckedPixels = int64_t(1) << 20;

void CheckPixels(const CRasterBitmap& bitmap)
{
    FUZZ_CHECK(bitmap.HasPixels());
    FUZZ_CHECK(CRasterBitmap::IsAcceptableSize(bitmap.Width(), bitmap.Height()));
    FUZZ_CHECK(bitmap.Stride() >= bitmap.Width() * bitmap.BytesPerPixel());
    int64_t budget = kCheckedPixels;
    for (int y = 0; y < bitmap.Height() && budget > 0; ++y) {
        for (int x = 0; x < bitmap.Width(); ++x, --budget) {
            uint32_t p = bitmap.PixelAt(x, y);
            uint32_t a = p >> 24;
            FUZZ_CHECK(((p >> 16) & 0xFF) <= a && ((p >> 8) & 0xFF) <= a && (p & 0xFF) <= a);
        }
    }
    // The last row as well, where a short buffer would end.
    const int last = bitmap.Height() - 1;
    for (int x = 0; x < bitmap.Width(); ++x)
        bitmap.PixelAt(x, last);
}

} // namespace

void RunImageDecoder(ImageDecoderFactory factory, int format, const uint8_t* data, size_t size)
{
    uint8_t none = 0;
    CImageStreamRef stream(new CMemoryImageStream(size ? data : &none, size));
    FUZZ_CHECK(stream->Rewind());
    std::unique_ptr<CImageDecoder> decoder(factory(stream.Get()));
    if (!decoder)
        return;
    FUZZ_CHECK(decoder->GetFormat() == format);
    // Whatever one factory claims, the registry finds a decoder for.
    FUZZ_CHECK(stream->Rewind());
    FUZZ_CHECK(CreateImageDecoder(stream.Get()) != nullptr);

    FUZZ_CHECK(stream->Rewind());
    CRasterBitmap bounds;
    bool boundsOk = decoder->Decode(stream.Get(), &bounds, CImageDecoder::kDecodeBounds);
    FUZZ_CHECK(stream->Rewind());
    CRasterBitmap pixels;
    bool pixelsOk = decoder->Decode(stream.Get(), &pixels, CImageDecoder::kDecodePixels);
    if (pixelsOk) {
        CheckPixels(pixels);
        FuzzGatePassed();
    }
    if (boundsOk && pixelsOk)
        FUZZ_CHECK(bounds.Width() == pixels.Width() && bounds.Height() == pixels.Height());
}
