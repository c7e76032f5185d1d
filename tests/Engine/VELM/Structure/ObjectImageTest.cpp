#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Structure/ObjectImage.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "support/images/ImageSamples.h"
#include "support/render/PixelTarget.h"
#include "support/velm/VelmOpenedBook.h"

namespace ORVIA_UNITY_ID {

namespace {

using ImageSamples::Bytes;

// Page objects: 201 a red 10 x 5 rectangle; 202 two red squares 10 apart
// at (50, 60) and (80, 60); 203 the red rectangle again inside block 301,
// reflowed as one block; block 302 (object 204) is reflowed object by
// object. Object 205's path has no width.
VelmBookPage ObjectPage()
{
    VelmBookPage page;
    page.res = "<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='8'/></ColorSpaces>"
               "<DrawParams><DrawParam ID='9'><FillColor Value='R 255 0 0'/></DrawParam></DrawParams>"
               "<Paths><Path ID='11' Stroke='false' Fill='true'><AbbreviatedData>R 0 0 10 5</AbbreviatedData></Path>"
               "<Path ID='12' Stroke='false' Fill='true'><AbbreviatedData>R 50 60 10 10 R 80 60 10 10"
               "</AbbreviatedData></Path>"
               "<Path ID='13' Fill='true'><AbbreviatedData>M 5 0 L 5 10</AbbreviatedData></Path></Paths>";
    page.content = "<Layer><PageBlock ID='300'><PageObject ID='201' BaseRef='11' DrawParam='9'/>"
                   "<PageObject ID='202' BaseRef='12' DrawParam='9'/><PageObject ID='205' BaseRef='13'/></PageBlock>"
                   "<PageBlock ID='301' Flag='ReflowAsBlock'><PageObject ID='203' BaseRef='11' DrawParam='9'/>"
                   "</PageBlock><PageBlock ID='302'><PageObject ID='204' BaseRef='11' DrawParam='9'/></PageBlock>"
                   "</Layer>";
    return page;
}

struct Decoded {
    int width = 0;
    int height = 0;
    Bytes rgb;
    bool Red(int x, int y) const { return Near(x, y, 255, 0, 0); }
    bool White(int x, int y) const { return Near(x, y, 255, 255, 255); }
    bool Near(int x, int y, int r, int g, int b) const
    {
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        return std::abs(rgb[at] - r) < 48 && std::abs(rgb[at + 1] - g) < 48 && std::abs(rgb[at + 2] - b) < 48;
    }
};

// The frame's size from the baseline start-of-frame marker, and the rows.
Decoded Decode(const __EK_FLOWIMAGEDATA& image)
{
    Decoded out;
    const auto* bytes = static_cast<const uint8_t*>(image.data);
    const Bytes file(bytes, bytes + image.size);
    for (size_t i = 0; i + 8 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            out.height = file[i + 5] << 8 | file[i + 6];
            out.width = file[i + 7] << 8 | file[i + 8];
            break;
        }
    }
    out.rgb = ImageSamples::DecodeJpeg(file);
    return out;
}

// The first entry of the first quantisation table.
int FirstQuantiser(const __EK_FLOWIMAGEDATA& image)
{
    const auto* bytes = static_cast<const uint8_t*>(image.data);
    for (int i = 0; i + 5 < image.size; ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDB)
            return bytes[i + 5];
    return -1;
}

class ObjectImageTest : public ::testing::Test {
protected:
    ObjectImageTest() : m_book({ObjectPage()}) {}
    ~ObjectImageTest() override { CXEKStructureDoc::FreeImageData(&m_image); }

    CXEKPage* Page() { return m_book.Page(1); }

    VelmOpenedBook m_book;
    __EK_FLOWIMAGEDATA m_image{};
};

// A 10 x 5 box at 0.1 mm a unit and scale 2: 0.755 pixels a unit, so 7 x 3
// pixels, all of them the rectangle's red, in a baseline JPEG of quality 80
// whose bytes free() takes.
TEST_F(ObjectImageTest, ASmallObjectBecomesASevenByThreeJpeg)
{
    ASSERT_EQ(CXEKStructureDoc::ExportObjectImage(Page(), 201, 0.1, 2.0, &m_image), 0);
    EXPECT_STREQ(m_image.type, L"jpg");
    ASSERT_NE(m_image.data, nullptr);
    ASSERT_GT(m_image.size, 0);
    // At quality 80 the base luminance table's first entry, 16, is scaled
    // to 40%.
    EXPECT_EQ(FirstQuantiser(m_image), 6);
    const Decoded image = Decode(m_image);
    ASSERT_EQ(image.width, 7);
    ASSERT_EQ(image.height, 3);
    ASSERT_EQ(image.rgb.size(), 7u * 3 * 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_TRUE(image.Red(x, y)) << x << "," << y;
}

// The box's corner is the image's corner: the two squares lie at both ends
// with white paper between them, whatever their place on the page.
TEST_F(ObjectImageTest, TheBoxIsMappedOntoTheWholeImage)
{
    ASSERT_EQ(CXEKStructureDoc::ExportObjectImage(Page(), 202, 1.0, 1.0, &m_image), 0);
    const Decoded image = Decode(m_image);
    // 40 x 10 units at 3.78 pixels a unit.
    ASSERT_EQ(image.width, 151);
    ASSERT_EQ(image.height, 37);
    EXPECT_TRUE(image.Red(10, 18));
    EXPECT_TRUE(image.White(75, 18));
    EXPECT_TRUE(image.Red(140, 18));
}

TEST_F(ObjectImageTest, OnlyABlockReflowedAsOneBlockHasAPicture)
{
    ASSERT_EQ(CXEKStructureDoc::ExportObjectImage(Page(), 301, 0.1, 2.0, &m_image), 0);
    const Decoded image = Decode(m_image);
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 3);
    EXPECT_TRUE(image.Red(3, 1));
    CXEKStructureDoc::FreeImageData(&m_image);
    EXPECT_EQ(CXEKStructureDoc::ExportObjectImage(Page(), 302, 0.1, 2.0, &m_image), CXEKStructureDoc::kObjectEmptyBox);
    EXPECT_EQ(m_image.data, nullptr);
}

// What cannot be drawn leaves the record without data: no page or object
// (1), an empty box, a unit size or scale that is not positive (the location
// code), and an image beyond the pixel cap (8) rather than a size that
// wraps round into a small buffer.
TEST_F(ObjectImageTest, RefusedExportsLeaveNoData)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        bool page;
        int32_t id;
        double unit;
        double scale;
        int expected;
    };
    const Case cases[] = {
        {"no page", false, 201, 0.1, 2, 1},
        {"no object", true, 999, 0.1, 2, 1},
        {"no width", true, 205, 0.1, 2, CXEKStructureDoc::kObjectEmptyBox},
        {"zero unit", true, 201, 0, 2, CXEKStructureDoc::kObjectEmptyBox},
        {"zero scale", true, 201, 0.1, 0, CXEKStructureDoc::kObjectEmptyBox},
        {"negative scale", true, 201, 0.1, -2, CXEKStructureDoc::kObjectEmptyBox},
        {"NaN scale", true, 201, 0.1, kNaN, CXEKStructureDoc::kObjectEmptyBox},
        // 10 x 5 units at this scale is 755,906 x 377,953 pixels: 1.1 TB
        // of pixels, whose 32-bit byte count would wrap.
        {"huge scale", true, 201, 0.1, 1e7, 8},
        {"one side too long", true, 201, 0.1, 1e9, 8},
        {"infinite scale", true, 201, 0.1, kInf, 8},
    };
    for (const Case& c : cases) {
        __EK_FLOWIMAGEDATA image{};
        image.data = &image; // must be cleared
        EXPECT_EQ(CXEKStructureDoc::ExportObjectImage(c.page ? Page() : nullptr, c.id, c.unit, c.scale, &image),
                  c.expected)
            << c.name;
        EXPECT_EQ(image.data, nullptr) << c.name;
    }
}

TEST_F(ObjectImageTest, FreeImageDataClearsTheRecord)
{
    ASSERT_EQ(CXEKStructureDoc::ExportObjectImage(Page(), 201, 0.1, 2.0, &m_image), 0);
    CXEKStructureDoc::FreeImageData(&m_image);
    EXPECT_EQ(m_image.data, nullptr);
    EXPECT_EQ(m_image.size, 0);
    EXPECT_EQ(m_image.type[0], 0);
    CXEKStructureDoc::FreeImageData(nullptr);
}

// The interface takes the page by index and the book's own unit (1 mm).
TEST_F(ObjectImageTest, TheInterfaceExportsFromAPageIndex)
{
    auto* doc = dynamic_cast<CXEKDoc*>(m_book.Doc());
    ASSERT_NE(doc, nullptr);
    CXEKStructureDoc structure(doc, 0, nullptr);
    IXEKStructureDoc& api = structure;
    ASSERT_EQ(api.ExportObjectImage(1, 201, 1.0, &m_image), 0);
    const Decoded image = Decode(m_image);
    EXPECT_EQ(image.width, 37);
    EXPECT_EQ(image.height, 18);
    __EK_FLOWIMAGEDATA none{};
    EXPECT_EQ(api.ExportObjectImage(0, 201, 1.0, &none), CXEKStructureDoc::kObjectNoPage);
    EXPECT_EQ(api.ExportObjectImage(2, 201, 1.0, &none), CXEKStructureDoc::kObjectNoPage);
    EXPECT_EQ(none.data, nullptr);
}

// Drawing onto the caller's device: the box into the destination, turned a
// quarter round when asked; a source box without extent is refused.
TEST_F(ObjectImageTest, DrawObjectPlacesTheBoxOnTheCallersDevice)
{
    PixelTarget target(40, 40);
    CDrawDevice* made = nullptr;
    ASSERT_EQ(CreateDrawDevice(kTargetBitmapBuffer, &target.buffer, &made), 0);
    std::unique_ptr<CDrawDevice> device(made);
    ASSERT_TRUE(device->AttachTarget(kTargetBitmapBuffer, &target.buffer, 0, nullptr, nullptr));
    // The 10 x 5 rectangle into the top-left 20 x 10 pixels.
    EXPECT_EQ(CXEKStructureDoc::DrawObject(Page(), 201, device.get(), CDoubleRect(0, 0, 10, 5), 0, 0, 20, 10, 0), 0);
    EXPECT_EQ(target.At(10, 5), 0xFFFF0000u);
    EXPECT_EQ(target.At(10, 15), 0xFFFFFFFFu);
    EXPECT_EQ(target.At(25, 5), 0xFFFFFFFFu);
    // Turned by 90 degrees about the destination corner (30, 20): x runs
    // down, y to the left.
    EXPECT_EQ(CXEKStructureDoc::DrawObject(Page(), 201, device.get(), CDoubleRect(0, 0, 10, 5), 30, 20, 10, 10, 90),
              0);
    EXPECT_EQ(target.At(27, 25), 0xFFFF0000u);
    EXPECT_EQ(target.At(33, 25), 0xFFFFFFFFu);
    EXPECT_EQ(CXEKStructureDoc::DrawObject(Page(), 201, device.get(), CDoubleRect(3, 3, 3, 9), 0, 0, 10, 10, 0), 5);
    EXPECT_EQ(CXEKStructureDoc::DrawObject(Page(), 999, device.get(), CDoubleRect(0, 0, 10, 5), 0, 0, 10, 10, 0), 1);
    EXPECT_EQ(CXEKStructureDoc::DrawObject(nullptr, 201, device.get(), CDoubleRect(0, 0, 10, 5), 0, 0, 10, 10, 0), 1);
    device->DetachTarget();
}

// The pixels become RGB in place before they are encoded: a blue, green,
// red picture decodes with its colours where they were.
TEST(ObjectImageJpegTest, EncodingReordersThePixelsInPlace)
{
    constexpr int kWidth = 16;
    constexpr int kHeight = 8;
    std::vector<uint32_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[y * kWidth + x] = x < 8 ? 0xFF0000FFu : 0xFF00FF00u; // blue | green
    unsigned char* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(XEKEncodeJPEG(reinterpret_cast<uint8_t*>(pixels.data()), kWidth, kHeight, &data, &size), 0);
    ASSERT_NE(data, nullptr);
    const Bytes rgb = ImageSamples::DecodeJpeg(Bytes(data, data + size));
    std::free(data);
    ASSERT_EQ(rgb.size(), size_t(kWidth) * kHeight * 3);
    const size_t left = (4 * kWidth + 2) * 3;
    const size_t right = (4 * kWidth + 13) * 3;
    EXPECT_LT(rgb[left], 40);
    EXPECT_GT(rgb[left + 2], 200);
    EXPECT_GT(rgb[right + 1], 200);
    EXPECT_LT(rgb[right + 2], 40);
    EXPECT_EQ(XEKEncodeJPEG(nullptr, kWidth, kHeight, &data, &size), 5);
    EXPECT_EQ(XEKEncodeJPEG(reinterpret_cast<uint8_t*>(pixels.data()), 0, kHeight, &data, &size), 5);
    EXPECT_EQ(data, nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
