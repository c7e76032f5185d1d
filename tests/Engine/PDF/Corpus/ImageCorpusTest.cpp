// Real documents' images against pdfimages: every image XObject, parsed at
// the offset qpdf gives with the objects it refers to, decodes; its pixels
// equal what pdfimages -png writes for the same object within 2 per
// channel, and stencils bit for bit (JPEG images decoded as the device
// would decode them, held samples converted at full size).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Engine/PDF/Image/BitmapTransform.h"
#include "Engine/PDF/Image/Image.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "support/pdf/PdfCorpusDocument.h"
#include "support/pdf/PdfImagesView.h"

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<uint8_t>;

// The decoded image as RGB triples, first row first; false when it has no
// pixels.
bool DecodedRgb(CDPKImage& image, int& width, int& height, Bytes& rgb)
{
    image.DecodeAtTargetSize();
    const DPKBitmapHeader* header = image.GetHeader();
    const uint8_t* bits = image.GetBits();
    if (image.HoldsDCTData()) {
        if (!image.DecodeFully())
            return false;
        header = image.GetFullDecodeHeader();
        bits = image.GetFullDecodeBits();
    }
    if (!header || !bits)
        return false;
    width = header->width;
    height = std::abs(header->height);
    rgb.assign(size_t(width) * size_t(height) * 3, 0);
    const int64_t stride = DPKBitmapStride(width, header->bitCount);
    const uint8_t* palette = DPKBitmapPalette(header);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* to = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            const uint8_t* from;
            if (header->bitCount == 24)
                from = bits + y * stride + x * 3;
            else
                from = palette + 4 * DPKBitmapPaletteIndex(header, bits, x, y);
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return true;
}

class ImageCorpusTest : public PdfCorpusTest {};

TEST_P(ImageCorpusTest, ImagesEqualPdfimages)
{
    ORVIA_QPDF_VIEW_OR_SKIP(path, view);
    const std::vector<PdfImagesEntry> listed = PdfImagesOf(path);
    if (listed.empty())
        GTEST_SKIP() << "pdfimages gives no view of " << path;
    PdfCorpusDocument document(path);
    ASSERT_NE(document.whole, nullptr);
    CPdfDocumentDouble doc;
    ASSERT_TRUE(PutDocumentObjects(path, document.whole, doc));
    CDPKResourceCache cache(&doc);
    CDPKResources resources;
    resources.Init(&doc, nullptr, nullptr, &cache, false);

    // Every image XObject decodes.
    int images = 0;
    for (const QpdfXrefEntry& entry : view.entries) {
        CDPKValue value;
        doc.LoadObject(value, entry.number, entry.generation);
        if (!IsImageXObject(value))
            continue;
        ++images;
        CDPKImage image;
        image.SetResources(&resources);
        image.SetSource(value, PdfRef(entry.number, entry.generation));
        EXPECT_TRUE(image.Load(2)) << "object " << entry.number;
    }
    EXPECT_GT(images, 0);

    // Each object once, as pdfimages wrote it.
    std::set<int> compared;
    int failures = 0;
    for (const PdfImagesEntry& entry : listed) {
        if (entry.object < 0 || !compared.insert(entry.object).second)
            continue;
        SCOPED_TRACE("object " + std::to_string(entry.object) + " (" + entry.type + ", " + entry.color + ", " +
                     entry.encoding + ")");
        CDPKValue value;
        doc.LoadObject(value, entry.object, 0);
        ASSERT_TRUE(value.IsStream());
        CDPKImage image;
        image.SetResources(&resources);
        image.SetSource(value, PdfRef(entry.object, 0));
        ASSERT_TRUE(image.Load(2));
        int width = 0, height = 0;
        Bytes ours;
        ASSERT_TRUE(DecodedRgb(image, width, height, ours));
        PngRgb theirs;
        ASSERT_TRUE(ReadPngRgb(entry.png, theirs)) << entry.png;
        ASSERT_EQ(width, theirs.width);
        ASSERT_EQ(height, theirs.height);
        // pdfimages writes stencils as alpha: painted samples white. Ours
        // paint black.
        const bool stencil = entry.type == "stencil";
        if (stencil)
            for (uint8_t& byte : theirs.rgb)
                byte = uint8_t(255 - byte);
        const int tolerance = stencil ? 0 : 2;
        int worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            const int difference = std::abs(int(ours[i]) - int(theirs.rgb[i]));
            if (difference > worst) {
                worst = difference;
                at = i;
            }
        }
        EXPECT_LE(worst, tolerance) << "pixel " << at / 3 % size_t(width) << "," << at / 3 / size_t(width) << " ours "
                                    << int(ours[at]) << " theirs " << int(theirs.rgb[at]);
        if (worst > tolerance && ++failures > 10)
            break;
    }
    EXPECT_GT(compared.size(), 0u);
}

// The documents whose images the comparison covers: ICCBased, Indexed and
// JPEG images with soft masks, RGB and gray images, gray JPEG, 1-bit gray
// scans and a fax-coded stencil.
constexpr const char* kImageDocuments[] = {
    "texproposal.pdf", "cplusplus.pdf", "gri.pdf", "cnbook.pdf", "asymptote-by-example-zh-cn.pdf",
};

INSTANTIATE_TEST_SUITE_P(Documents, ImageCorpusTest, ::testing::ValuesIn(kImageDocuments), PdfCorpusTestName);

} // namespace

}  // namespace ORVIA_UNITY_ID
