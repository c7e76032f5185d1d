#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/Base/FloatMatrix.h"
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"
#include "Engine/VELM/PageContent/Resources/FileCluster.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "support/bytes/IfcFileBuilder.h"
#include "support/images/ImageFileBuilder.h"
#include "support/render/DeviceOnTarget.h"
#include "support/velm/VelmResRoundTrip.h"

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const wchar_t* kClusterPath = L"/Doc_0/Res/c.ifc";
constexpr const wchar_t* kPngPath = L"/Doc_0/Res/p.png";

// An "!IFC" file whose blocks are the given pixel rows.
std::string ClusterFile(const std::vector<IfcFileBuilder::Item>& items)
{
    IfcFileBuilder::IfcFile file;
    file.groups.push_back({items});
    const Bytes bytes = file.Build();
    return std::string(bytes.begin(), bytes.end());
}

// A grey colour space of the depth (none given for 0), cluster 7 and inline
// image 8 on block 1.
std::string InlineImage(int bits, const std::string& imageAttributes = "")
{
    const std::string depth = bits != 0 ? " BitsPerComponent='" + std::to_string(bits) + "'" : "";
    return VelmResPartXml("<ColorSpaces><ColorSpace ID='1' Type='GRAY'" + depth +
                          "/></ColorSpaces><Images><ImageFileCluster ID='7' BaseLoc='c.ifc'/><Image ID='8'" +
                          imageAttributes +
                          "><Data><ImageFileEx BaseRef='7' Index='1' ColorSpace='1'/></Data></Image></Images>");
}

std::string PartImage(const std::string& imageAttributes = "")
{
    return VelmResPartXml("<Images><Image ID='8'" + imageAttributes +
                          "><Data><ImageFile>p.png</ImageFile></Data></Image></Images>");
}

void PutLE32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutLE16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

class ImageUnitTest : public VelmResRoundTripTest {
protected:
    static CXEKImageUnit* Image(const CXEKResourcePart& part)
    {
        return Find<CXEKImageUnit>(part, 8, kXEKKindImage);
    }

    // The unit drawn over a 30 x 20 target.
    static void DrawInto(CXEKImageUnit* unit, DeviceOnTarget& target)
    {
        CFloatMatrix matrix;
        matrix.a = 30;
        matrix.d = 20;
        unit->Draw(&target.device, matrix, nullptr);
    }
};

} // namespace

// A 3 x 2 block of 8-bit rows (bottom row first, rows padded to 4 bytes)
// becomes this exact BMP file: the file header, the 40-byte header, a
// 256-entry grey palette and the rows as stored.
TEST_F(ImageUnitTest, InlineEightBitBlockGivesExactBmpFile)
{
    const std::string rows("\x00\x80\xFF\x00\xFF\x00\x80\x00", 8);
    Write(kClusterPath, ClusterFile({{rows, 3, 2}}));
    auto part = LoadPart(InlineImage(8), 0x101);
    CXEKImageUnit* unit = Image(*part);
    ASSERT_NE(unit, nullptr);

    Bytes expected = {'B', 'M'};
    PutLE32(expected, 14 + 40 + 1024 + 8);
    PutLE32(expected, 0);
    PutLE32(expected, 14 + 40 + 1024);
    PutLE32(expected, 40);
    PutLE32(expected, 3);
    PutLE32(expected, 2);
    PutLE16(expected, 1);
    PutLE16(expected, 8);
    for (int i = 0; i < 6; ++i)
        PutLE32(expected, 0);
    for (uint32_t g = 0; g < 256; ++g)
        PutLE32(expected, 0xFF000000u | g << 16 | g << 8 | g);
    expected.insert(expected.end(), rows.begin(), rows.end());

    XEKFileData data;
    ASSERT_EQ(unit->GetImageData(&data), 0);
    EXPECT_EQ(Bytes(data.data, data.data + data.size), expected);
    EXPECT_EQ(std::wstring(data.fileType), L"bmp");
    EXPECT_EQ(CXEKImageUnit::FreeFileData(&data), 0);
    EXPECT_EQ(data.data, nullptr);
}

// Palettes, offsets and row lengths by depth; a block whose size does not
// match its width, height and depth gives no picture.
TEST_F(ImageUnitTest, InlineBlockSizesByDepth)
{
    const struct {
        int bits;
        std::string rows;
        uint32_t offset;
        bool valid;
    } cases[] = {
        {1, std::string("\x80\0\0\0\x40\0\0\0", 8), 14 + 40 + 8, true},
        {24, std::string(24, '\x11'), 14 + 40, true},
        {24, std::string(23, '\x11'), 0, false},
        {32, std::string(24, '\x22'), 14 + 40, true},
        {4, std::string(8, '\x33'), 0, false},
        // No depth given: 8 bits, and the colour space says it took them.
        {0, std::string(8, '\x44'), 14 + 40 + 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        Write(kClusterPath, ClusterFile({{c.rows, 3, 2}}));
        std::wstring log;
        auto part = LoadPart(InlineImage(c.bits), 0x101, 16, &log);
        EXPECT_EQ(log.find(L"1:1211:") != std::wstring::npos, c.bits == 0) << log;
        CXEKImageUnit* unit = Image(*part);
        // A depth the colour space refuses leaves the unit without one.
        if (unit == nullptr) {
            EXPECT_FALSE(c.valid);
            continue;
        }
        XEKFileData data;
        const int result = unit->GetImageData(&data);
        EXPECT_EQ(result == 0, c.valid);
        if (result != 0) {
            EXPECT_EQ(data.data, nullptr);
            continue;
        }
        ASSERT_GE(data.size, 54u);
        uint32_t offset = 0;
        std::memcpy(&offset, data.data + 10, 4);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(data.size, c.offset + c.rows.size());
        if (c.bits == 1) {
            // Black, then white.
            EXPECT_EQ(Bytes(data.data + 54, data.data + 62), (Bytes{0, 0, 0, 255, 255, 255, 255, 255}));
        }
        CXEKImageUnit::FreeFileData(&data);
    }
}

// Block sizes multiply in 64 bits: a 60000 x 60000 block is refused with
// 8 before its rows are looked at, not wrapped into a small size.
TEST_F(ImageUnitTest, HugeBlockIsRefusedWithoutOverflow)
{
    Write(kClusterPath, ClusterFile({{std::string(16, '\0'), 60000, 60000}}));
    auto part = LoadPart(InlineImage(32), 0x101);
    auto* record = dynamic_cast<CXEKImageRecord*>(Image(*part)->data.file);
    ASSERT_NE(record, nullptr);
    const DIBInfoHeader* header = nullptr;
    const uint8_t* bits = nullptr;
    EXPECT_EQ(record->GetBitmap(&header, &bits), 8);
    EXPECT_EQ(XEKBitmapRowBytes(60000, 32), 240000);
    EXPECT_EQ(XEKBitmapRowBytes(3, 24), 12);
    EXPECT_EQ(XEKBitmapRowBytes(0, 8), -1);
}

// The 8-bit block drawn through the device: the stored rows are bottom-up.
TEST_F(ImageUnitTest, InlineEightBitBlockDraws)
{
    Write(kClusterPath, ClusterFile({{std::string("\x00\x80\xFF\x00\xFF\x00\x80\x00", 8), 3, 2}}));
    auto part = LoadPart(InlineImage(8), 0x101);
    DeviceOnTarget target(30, 20, 0xFF0000FF);
    DrawInto(Image(*part), target);
    const struct {
        int x, y;
        uint32_t color;
    } probes[] = {
        {5, 5, 0xFFFFFFFF}, {15, 5, 0xFF000000}, {25, 5, 0xFF808080},
        {5, 15, 0xFF000000}, {15, 15, 0xFF808080}, {25, 15, 0xFFFFFFFF},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(NearColor(target.target.At(p.x, p.y), p.color, 12))
            << p.x << "," << p.y << " " << std::hex << target.target.At(p.x, p.y);
}

// A PNG part drawn twice: the second draw decodes the kept stream from its
// start again (a stream left at its end would decode nothing).
TEST_F(ImageUnitTest, PngPartDrawsAndDrawsAgain)
{
    testimage::Picture picture{2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000}};
    const Bytes png = testimage::EncodePNG(picture);
    ASSERT_LE(png.size(), 1024u);
    Write(kPngPath, std::string(png.begin(), png.end()));
    auto part = LoadPart(PartImage(), 0x102);
    CXEKImageUnit* unit = Image(*part);
    ASSERT_NE(unit, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        DeviceOnTarget target(30, 20, 0xFFFFFFFF);
        DrawInto(unit, target);
        EXPECT_TRUE(NearColor(target.target.At(3, 2), 0xFFFF0000, 12)) << std::hex << target.target.At(3, 2);
        EXPECT_TRUE(NearColor(target.target.At(27, 2), 0xFF00FF00, 12));
        EXPECT_TRUE(NearColor(target.target.At(3, 17), 0xFF0000FF, 12));
        EXPECT_TRUE(NearColor(target.target.At(27, 17), 0xFF000000, 12));
    }
    XEKFileData data;
    ASSERT_EQ(unit->GetImageData(&data), 0);
    EXPECT_EQ(Bytes(data.data, data.data + data.size), png);
    EXPECT_EQ(std::wstring(data.fileType), L"png");
    CXEKImageUnit::FreeFileData(&data);
}

// A unit whose picture cannot be had draws nothing and the target stays as
// it was.
TEST_F(ImageUnitTest, MissingPictureDrawsNothing)
{
    auto part = LoadPart(PartImage(), 0x102);
    DeviceOnTarget target(30, 20, 0xFF123456);
    DrawInto(Image(*part), target);
    EXPECT_EQ(target.target.Count(0xFF123456), 30 * 20);
}

// The checks made when an "Image" element has been read.
TEST_F(ImageUnitTest, LoadChecks)
{
    Write(kClusterPath, ClusterFile({{std::string(8, '\0'), 3, 2}}));
    const struct {
        std::string xml;
        const wchar_t* log;
        bool registered;
        double unitWidth;
    } cases[] = {
        {PartImage(" Width='-1'"), L"2:1123", false, 1.0},
        {PartImage(" UnitWidth='0' UnitHeight='2'"), L"1:1124", true, 1.0},
        {VelmResPartXml("<Images><Image ID='8'><Data/></Image></Images>"), L"2:1122", false, 1.0},
        // The cluster named is not there.
        {VelmResPartXml("<ColorSpaces><ColorSpace ID='1' Type='GRAY' BitsPerComponent='8'/></ColorSpaces><Images><Image ID='8'><Data>"
                        "<ImageFileEx BaseRef='9' Index='1' ColorSpace='1'/></Data></Image></Images>"),
         L"2:1122", false, 1.0},
        {InlineImage(8, " UnitWidth='3'"), L"", true, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        std::wstring log;
        auto part = LoadPart(c.xml, 0x101, 16, &log);
        EXPECT_NE(log.find(c.log), std::wstring::npos) << log;
        if (*c.log == 0) {
            EXPECT_EQ(log.find(L":112"), std::wstring::npos) << log;
        }
        CXEKImageUnit* unit = Image(*part);
        EXPECT_EQ(unit != nullptr, c.registered);
        if (unit != nullptr) {
            EXPECT_EQ(unit->unitWidth, c.unitWidth);
        }
    }
}

// The strings a unit names: its annotation's attachment, then the
// substitution picture, then a part picture's file; an inline picture
// names no file of its own.
TEST_F(ImageUnitTest, CollectsTheAnnotationSubstitutionAndPictureParts)
{
    Write(kClusterPath, ClusterFile({{std::string(8, '\0'), 3, 2}}));
    const std::string annot = "<Annot Type='Attachment' Creator='me' Flag='0' LastModDate='2024-01-01'>"
                              "<Galleries><Attachment>/Doc_0/Att/a.bin</Attachment></Galleries></Annot>";
    const std::string substitution = "<Substitution>s.jpg</Substitution>";
    const struct {
        const char* name;
        std::string xml;
        std::vector<std::wstring> strings;
    } cases[] = {
        {"part picture alone", PartImage(), {L"/Doc_0/Res/p.png"}},
        {"everything",
         VelmResPartXml("<Images><Image ID='8'>" + annot + substitution +
                        "<Data><ImageFile>p.png</ImageFile></Data></Image></Images>"),
         {L"/Doc_0/Att/a.bin", L"/Doc_0/Res/s.jpg", L"/Doc_0/Res/p.png"}},
        {"inline picture with a substitution",
         VelmResPartXml("<ColorSpaces><ColorSpace ID='1' Type='GRAY' BitsPerComponent='8'/></ColorSpaces><Images>"
                        "<ImageFileCluster ID='7' BaseLoc='c.ifc'/><Image ID='8'>" +
                        substitution + "<Data><ImageFileEx BaseRef='7' Index='1' ColorSpace='1'/></Data></Image>"
                        "</Images>"),
         {L"/Doc_0/Res/s.jpg"}},
        {"inline picture alone", InlineImage(8), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = LoadPart(c.xml, 0x102, 16);
        CXEKImageUnit* unit = Image(*part);
        ASSERT_NE(unit, nullptr);
        std::vector<CWideString> strings;
        unit->CollectStrings(strings);
        std::vector<std::wstring> got;
        for (const CWideString& s : strings)
            got.emplace_back(s.GetString());
        EXPECT_EQ(got, c.strings);
    }
}

// Written back at every version: an inline picture of a 1.1 document
// saved as 1.2 becomes "Image_8.bmp" beside the part, at 1.1 it stays
// inline; unit sizes within 0.0001 of 1 are left out.
TEST_F(ImageUnitTest, WritesBackByVersion)
{
    Write(kClusterPath, ClusterFile({{std::string("\x00\x80\xFF\x00\xFF\x00\x80\x00", 8), 3, 2}}));
    auto part = LoadPart(InlineImage(8, " Width='3' Height='2' UnitWidth='1.00005' UnitHeight='1.0002'"), 0x101);
    CXEKImageUnit* unit = Image(*part);
    ASSERT_NE(unit, nullptr);
    XEKFileData bmp;
    ASSERT_EQ(unit->GetImageData(&bmp), 0);

    const std::string at11 = Written(*part, 16, 0x101);
    EXPECT_NE(at11.find("<ImageFileEx BaseRef=\"7\" Index=\"1\" ColorSpace=\"1\"/>"), std::string::npos) << at11;
    EXPECT_NE(at11.find("<ImageFileCluster ID=\"7\" BaseLoc=\"c.ifc\"/>"), std::string::npos) << at11;
    EXPECT_NE(at11.find("Width=\"3\" Height=\"2\""), std::string::npos) << at11;
    EXPECT_EQ(at11.find("UnitWidth"), std::string::npos) << at11;
    EXPECT_NE(at11.find("UnitHeight="), std::string::npos) << at11;

    const std::string at12 = Written(*part, 16, 0x102);
    EXPECT_NE(at12.find("<Data><ImageFile>Image_8.bmp</ImageFile></Data>"), std::string::npos) << at12;
    EXPECT_EQ(at12.find("ImageFileEx"), std::string::npos) << at12;
    EXPECT_EQ(at12.find("ImageFileCluster"), std::string::npos) << at12;
    uint8_t* stored = nullptr;
    int64_t size = 0;
    ASSERT_EQ(m_context.ReadPartData(L"/Doc_0/Res/Image_8.bmp", CXEKPartKey(), &stored, &size, 1), 0);
    EXPECT_EQ(Bytes(stored, stored + size), Bytes(bmp.data, bmp.data + bmp.size));
    delete[] stored;
    CXEKImageUnit::FreeFileData(&bmp);

    // A part picture writes its path relative to the part's folder.
    Write(kPngPath, "x");
    auto filePart = LoadPart(PartImage(), 0x102);
    const std::string file = Written(*filePart, 16, 0x102);
    EXPECT_NE(file.find("<Data><ImageFile>p.png</ImageFile></Data>"), std::string::npos) << file;
}

// A cluster whose part cannot be read is reported once; later blocks fail
// with the location code and log nothing more.
TEST_F(ImageUnitTest, UnreadableClusterIsReportedOnce)
{
    CXEKImageFileCluster cluster;
    cluster.id = 7;
    cluster.baseLoc = L"/Doc_0/Res/none.ifc";
    cluster.SetContext(&m_context);
    const int before = m_context.GetDiagLog().GetCount();
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    int width = 0;
    int height = 0;
    EXPECT_EQ(cluster.GetBlock(3, &bytes, &count, &width, &height), CXEKImageFileCluster::kNoBlock);
    EXPECT_EQ(DescribeFrom(before).find(L"2:1120"), 0u) << DescribeFrom(before);
    const int after = m_context.GetDiagLog().GetCount();
    EXPECT_EQ(cluster.GetBlock(3, &bytes, &count, &width, &height), CXEKImageFileCluster::kNoBlock);
    EXPECT_EQ(m_context.GetDiagLog().GetCount(), after);
}

// Blocks and the data kept for writing the cluster again.
TEST_F(ImageUnitTest, ClusterBlocksAndData)
{
    const std::string file = ClusterFile({{"abcd", 4, 1}, {"efgh", 1, 4}});
    Write(kClusterPath, file);
    auto part = LoadPart(InlineImage(8), 0x101);
    auto* cluster = Find<CXEKImageFileCluster>(*part, 7, kXEKKindImageFile);
    ASSERT_NE(cluster, nullptr);
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    int width = 0;
    int height = 0;
    ASSERT_EQ(cluster->GetBlock(2, &bytes, &count, &width, &height), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), count), "efgh");
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(cluster->GetBlock(9, &bytes, &count, &width, &height), CXEKImageFileCluster::kNoBlock);
    uint8_t* data = nullptr;
    int64_t length = 0;
    ASSERT_EQ(cluster->GetData(&data, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length)), file);
    delete[] data;
}

// A copied cluster whose part cannot be written into the new document
// keeps its old path (it is still read from there) and keeps the error; one
// whose part arrives takes the new path.
TEST_F(ImageUnitTest, CopiedClusterKeepsItsPathWhenTheWriteFails)
{
    Write(kClusterPath, ClusterFile({{"abcd", 4, 1}}));
    auto part = LoadPart(InlineImage(8), 0x101);
    auto* cluster = Find<CXEKImageFileCluster>(*part, 7, kXEKKindImageFile);
    ASSERT_NE(cluster, nullptr);
    ASSERT_EQ(cluster->Load(), 0);
    XEKPartCopyInfo copy;
    copy.folder = L"/Doc_1/Res/";

    CXEKDocContext unpackaged{L"/tmp"};
    CXEKImageFileClusterElement* element = cluster->EnsureElement();
    element->SetContext(&unpackaged, &copy);
    EXPECT_NE(element->lastCopyResult, 0);
    EXPECT_EQ(cluster->baseLoc, L"/Doc_0/Res/c.ifc");

    element->SetContext(&m_context, &copy);
    EXPECT_EQ(element->lastCopyResult, 0);
    EXPECT_EQ(cluster->baseLoc, L"/Doc_1/Res/c.ifc");
    uint8_t* stored = nullptr;
    int64_t size = 0;
    ASSERT_EQ(m_context.ReadPartData(L"/Doc_1/Res/c.ifc", CXEKPartKey(), &stored, &size, 1), 0);
    EXPECT_EQ(size, cluster->GetRawSize());
    delete[] stored;
}

// The image interface reads the unit as loaded, and the editor, reached
// from the unit, its companion or either interface alike, changes it: the
// part is marked modified and writes back what was set.
TEST_F(ImageUnitTest, InterfacesReadAndEditTheUnit)
{
    Write(kPngPath, "png bytes");
    auto part = LoadPart(PartImage(" Width='3' Height='2' UnitWidth='2' UnitHeight='0.5'"), 0x102);
    CXEKImageUnit* unit = Image(*part);
    ASSERT_NE(unit, nullptr);
    auto* image = static_cast<IXEKImage*>(unit->QueryInterface(IXEKImage::kInterfaceId));
    auto* editor = static_cast<IXEKImageEditor*>(unit->QueryInterface(IXEKImageEditor::kInterfaceId));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(editor, nullptr);
    CXEKImageUnitElement* companion = unit->EnsureElement();
    const struct {
        void* asked;
        void* expected;
    } ways[] = {
        {companion->QueryInterface(45), image},
        {companion->QueryInterface(123), editor},
        {image->QueryInterface(123), editor},
        {editor->QueryInterface(45), image},
        {image->QueryInterface(44), static_cast<CXEKGraphicUnit*>(unit)},
        {image->QueryInterface(kXEKInterfaceObject), static_cast<CXEKIdObject*>(unit)},
        {editor->QueryInterface(122), static_cast<CXEKGraphicUnitElement*>(companion)},
    };
    for (const auto& way : ways)
        EXPECT_EQ(way.asked, way.expected);

    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_DOUBLE_EQ(image->GetUnitWidth(), 2.0);
    EXPECT_DOUBLE_EQ(image->GetUnitHeight(), 0.5);
    XEKFileData data;
    ASSERT_EQ(image->GetImageData(&data), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), data.size), "png bytes");
    EXPECT_EQ(image->FreeFileData(&data), 0);
    EXPECT_EQ(data.data, nullptr);
    EXPECT_EQ(data.size, 0u);
    EXPECT_EQ(image->GetSubstitutionData(&data), CXEKImageUnit::kNoSubstitution);

    EXPECT_FALSE(part->IsModified());
    editor->SetWidth(640);
    editor->SetHeight(480);
    editor->SetUnitWidth(4);
    editor->SetUnitHeight(3);
    EXPECT_TRUE(part->IsModified());
    EXPECT_EQ(unit->width, 640);
    EXPECT_DOUBLE_EQ(unit->GetBounds()[2], 4.0);
    EXPECT_DOUBLE_EQ(unit->GetBounds()[3], 3.0);

    const std::string text = Written(*part, 16, 0x102);
    EXPECT_NE(text.find("Width=\"640\" Height=\"480\" UnitWidth=\"4\" UnitHeight=\"3\""), std::string::npos) << text;
    auto again = LoadPart(text, 0x102, 16, nullptr, L"/Doc_0/Res2.xml");
    ASSERT_NE(Image(*again), nullptr);
    auto* reread = static_cast<IXEKImage*>(Image(*again)->QueryInterface(IXEKImage::kInterfaceId));
    EXPECT_EQ(reread->GetWidth(), 640);
    EXPECT_EQ(reread->GetHeight(), 480);
    EXPECT_DOUBLE_EQ(reread->GetUnitWidth(), 4.0);
    EXPECT_DOUBLE_EQ(reread->GetUnitHeight(), 3.0);
}

}  // namespace ORVIA_UNITY_ID
