// PDF images over hostile dictionaries and data.
//
// Input: a flags byte, the image dictionary's text (16-bit little-endian
// length, then PDF syntax, parsed by the object parser), a second
// dictionary's text in the same form, then the data. Object 2 0 is the image
// stream over the data, object 1 0 a second stream over the same data with
// the second dictionary (what SMask or Mask may refer to). Flags: bits 0-1
// choose the converted size (full, half, a tenth, 3 x 2 pixels), bits 2-4
// the matrix it is drawn with on a 64 x 64 page (upright, turned a quarter,
// mirrored, at an angle, enlarged past the page), bit 5 makes it a Type 3
// glyph's and bit 6 asks for stencils without grey edges.
//
// The image is loaded, drawn, its held samples converted, its flipped copies
// and its full decode made, and it must compare equal to itself. Whatever
// the dictionary says, what comes out must be a bitmap whose buffers hold
// every row its header describes.
#include <cstdlib>
#include <vector>

#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Image/BitmapHeader.h"
#include "Engine/PDF/Image/Image.h"
#include "Engine/PDF/Image/ImageLimits.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfDictText.h"
#include "fuzz/PdfEngineStart.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// A header and its rows describe a bitmap that lies within the budget and
// whose rows the buffer holds (touching the last byte lets the sanitizers
// see an over-short buffer).
void CheckBitmap(const DPKBitmapHeader* header, const uint8_t* bits, int64_t size)
{
    if (!header)
        return;
    FUZZ_CHECK(header->size == sizeof(DPKBitmapHeader));
    FUZZ_CHECK(header->width > 0 && header->height != 0);
    const int64_t rows = std::abs(int64_t(header->height));
    FUZZ_CHECK(DPKImageSizeFits(header->width, rows, 1));
    if (!bits || size < 0)
        return;
    const int64_t bytes = DPKBitmapStride(header->width, header->bitCount) * rows;
    FUZZ_CHECK(bytes <= size);
    volatile uint8_t last = bits[bytes - 1];
    (void)last;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartPdfEngineOnce();

    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    const std::vector<uint8_t> imageText = in.Take(in.U16());
    const std::vector<uint8_t> otherText = in.Take(in.U16());
    const std::vector<uint8_t> body(in.Rest(), in.Rest() + in.Left());

    CPdfDocumentDouble doc;
    const CDPKValue imageDict = ParsePdfDictText(doc, imageText);
    const CDPKValue otherDict = ParsePdfDictText(doc, otherText);
    MemoryFileOp file(body);
    CDPKFileStream* whole =
        CDPKFileStream::Create(&doc, &file, 0, -1, int32_t(body.size()), CDPKValue::Null(), nullptr, 1024);
    FUZZ_CHECK(whole != nullptr);
    whole->AddRef();
    {
        CDPKValue other;
        CDPKValue stream;
        CDPKStream::CreateFromParser(other, &doc, 1, 1, 0, otherDict, whole, 0, int32_t(body.size()));
        CDPKStream::CreateFromParser(stream, &doc, 1, 2, 0, imageDict, whole, 0, int32_t(body.size()));
        doc.Put(1, 0, other);
        doc.Put(2, 0, stream);

        CDPKResourceCache cache(&doc);
        CDPKResources resources;
        resources.Init(&doc, nullptr, nullptr, &cache, false);
        CDPKImage image;
        image.SetResources(&resources);
        image.SetSource(stream, PdfRef(2, 0));
        image.Load(1);
        if (image.Load(2)) {
            FuzzGatePassed();
            const DPKMatrix placements[] = {{40, 0, 0, 40, 10, 10},       {0, 40, -40, 0, 50, 10},
                                            {-40, 0, 0, 40, 50, 10},      {30, 20, -20, 30, 30, 5},
                                            {900, 0, 0, 700, -300, -200}, {0.5, 0, 0, 0.25, 3, 3},
                                            {40, 0, 30, 40, 0, 0},        {1e9, 0, 0, 1e9, 0, 0}};
            PixelTarget page(64, 64);
            CPDFDrawDevice device;
            CDrawCanvas* canvas = device.CreateTargetCanvas(1, &page.buffer, nullptr, nullptr);
            CDPKGState* state = CDPKGState::InitDefaults(CDPKGState::Create());
            FUZZ_CHECK(canvas != nullptr && state != nullptr);
            const DPKMatrix& ctm = placements[(flags >> 2) & 7];
            state->SetCTM(ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f);
            state->type3Glyph = (flags & 0x20) ? 1 : 0;
            state->fillAlpha = 0.5;
            int deviceValues = 0;
            const DPKMatrix toDevice{1, 0, 0, -1, 0, 64};
            image.Draw(&device, canvas, toDevice, nullptr, 0, state, (flags & 0x40) ? &deviceValues : nullptr, nullptr);
            delete state;
            device.ReleaseCanvas(canvas);
            FUZZ_CHECK(image.IsDecoded());
            const DPKBitmapHeader* full = image.GetFullSizeHeader();
            FUZZ_CHECK(full != nullptr);
            if (!image.HoldsDCTData())
                CheckBitmap(image.GetHeader(), image.GetBits(), image.GetBitsSize());
            const double divisors[] = {1, 2, 10, 0};
            const double divisor = divisors[flags & 3];
            if (divisor > 0)
                image.ConvertAtSize(full->width / divisor, std::abs(full->height) / divisor);
            else
                image.ConvertAtSize(3, 2);
            if (!image.HoldsDCTData())
                CheckBitmap(image.GetHeader(), image.GetBits(), image.GetBitsSize());
            image.PrepareFlippedImage();
            CheckBitmap(image.GetFlippedHeader(), image.GetFlippedBits(), -1);
            image.PrepareFlippedMask();
            CheckBitmap(image.GetFlippedMaskHeader(), image.GetFlippedMaskBits(), -1);
            CheckBitmap(image.GetMaskHeader(), image.GetMaskBits(), -1);
            image.DecodeFully();
            FUZZ_CHECK(!CDPKImage::CompareDecoded(&image, &image));
        }
        // The objects hold windows on the file: they go before it.
        doc.Clear();
    }
    whole->Release();
    return 0;
}

}  // namespace ORVIA_UNITY_ID
