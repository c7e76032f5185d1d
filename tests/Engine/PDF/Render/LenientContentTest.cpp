// Pages whose content breaks a rule the way real writers break it, and which
// viewers still draw: no resources, stream lengths missing or wrong, empty
// images, overlong names, text operators outside BT or with a shading between
// them, a font set only by a parameter dictionary, NUL bytes between
// operators. Each row is one small file, drawn whole and read as text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/pdf/PdfDrawnPage.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/pdf/PdfFileBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// A grey pixel that should be there: (x, y) from the top left.
struct GreyProbe {
    int x, y;
    int grey;
};

// A "0 g" square at 20..80 and a "0.5 g" square at 100..160, both 20..80
// high; black fill after them.
const char kSquares[] = "0 g 20 20 60 60 re f 0.5 g 100 20 60 60 re f 0 g ";
const std::vector<GreyProbe> kSquareProbes = {{50, 50, 0}, {130, 50, 128}, {90, 50, 255}, {50, 10, 255}};
const char kHelvetica[] = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>";

// Catalog 1, pages 2, page 3 (200 x 100) with pageEntries, content object 4
// written as contentObject (the whole "<<...>>stream...endstream"), further
// objects from 5 on.
std::string LenientFile(const std::string& pageEntries, const std::string& contentObject,
                        const std::vector<std::string>& objects = {})
{
    PdfFileBuilder b("%PDF-1.7\n");
    b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    b.Object(2, "<</Type/Pages/Count 1/Kids[3 0 R]>>");
    b.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 4 0 R" + pageEntries + ">>");
    b.Object(4, contentObject);
    int number = 5;
    for (const std::string& body : objects)
        b.Object(number++, body);
    const int64_t xref = b.XrefTable(number);
    b.Trailer("/Size " + std::to_string(number) + "/Root 1 0 R");
    b.StartXref(xref);
    return b.Text();
}

std::string StreamObject(const std::string& entries, const std::string& data)
{
    return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

std::string HexOf(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out + ">";
}

// Pixels darker than mid grey in the box [x0, x1) x [y0, y1).
int InkIn(const PdfDrawnPage& page, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += page.Grey(x, y) < 100;
    return n;
}

class LenientContentTest : public testing::Test {
protected:
    void SetUp() override { engine = std::make_unique<PdfEngineScope>(ORVIA_PDF_RESOURCE_ROOT); }
    void TearDown() override { engine.reset(); }
    std::unique_ptr<PdfEngineScope> engine;
};

} // namespace

TEST_F(LenientContentTest, BrokenContentIsDrawnAsViewersDrawIt)
{
    const std::string squares = kSquares;
    const std::string padding = [] {
        std::string text;
        for (int i = 0; i < 400; ++i)
            text += "% a comment line that pads the content stream\n";
        return text;
    }();
    const std::string longName = "F" + std::string(199, 'x');
    const std::string fontRes = "/Resources<</Font<</F 5 0 R>>>>";
    const std::string inlineImage = std::string("q 40 0 0 40 100 20 cm BI /W 2 /H 2 /CS /G /BPC 8 ID ") +
                                    std::string("\0\xFF\xFF\0", 4) + " EI" + std::string("\0\0Q\0", 4);
    const struct {
        const char* name;
        std::string file;
        std::vector<GreyProbe> probes;
        const char* text; // the page text, or null when not checked
        bool textInk;     // "Hi" at 165, 30 in 24 pt is drawn
    } cases[] = {
        {"no-resources", LenientFile("", StreamObject("", squares)), kSquareProbes, nullptr, false},
        {"no-length", LenientFile("/Resources<<>>", "<<>>stream\n" + squares + "\nendstream"), kSquareProbes, nullptr,
         false},
        {"length-much-too-short", LenientFile("/Resources<<>>", "<</Length 5>>stream\n" + squares + padding +
                                                                     "\nendstream"),
         kSquareProbes, nullptr, false},
        {"hex-length-too-short",
         LenientFile("/Resources<<>>", "<</Length 7/Filter/ASCIIHexDecode>>stream\n" + HexOf(squares + padding) +
                                           "\nendstream"),
         kSquareProbes, nullptr, false},
        // An image that holds no byte paints nothing, not its whole area in
        // samples of zero.
        {"image-length-0",
         LenientFile("/Resources<</XObject<</Im 5 0 R>>>>",
                     StreamObject("", "q 200 0 0 100 0 0 cm /Im Do Q " + squares),
                     {"<</Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8"
                      "/Filter/FlateDecode/Length 0>>stream\n\nendstream"}),
         {{50, 50, 0}, {130, 50, 128}, {10, 10, 255}, {190, 90, 255}}, nullptr, false},
        {"resource-name-200-bytes",
         LenientFile("/Resources<</Font<</" + longName + " 5 0 R>>>>",
                     StreamObject("", squares + "BT /" + longName + " 24 Tf 165 30 Td (Hi) Tj ET"), {kHelvetica}),
         kSquareProbes, "Hi", true},
        {"text-outside-bt",
         LenientFile(fontRes, StreamObject("", squares + "/F 24 Tf 1 0 0 1 165 30 Tm (Hi) Tj"), {kHelvetica}),
         kSquareProbes, "Hi", true},
        {"shading-inside-bt",
         LenientFile("/Resources<</Font<</F 5 0 R>>/Shading<</Sh 6 0 R>>>>",
                     StreamObject("", "BT /F 24 Tf 165 30 Td /Sh sh (Hi) Tj ET 0 g 20 20 60 60 re f"),
                     {kHelvetica, "<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 200 0]/Function<<"
                                  "/FunctionType 2/Domain[0 1]/C0[0.9]/C1[0.7]/N 1>>>>"}),
         {{50, 50, 0}, {2, 95, 230}}, "Hi", true},
        {"font-from-extgstate",
         LenientFile("/Resources<</ExtGState<</GS1<</Type/ExtGState/Font[5 0 R 24]>>>>>>",
                     StreamObject("", squares + "/GS1 gs BT 165 30 Td (Hi) Tj ET"), {kHelvetica}),
         kSquareProbes, "Hi", true},
        {"nul-after-inline-image", LenientFile("/Resources<<>>", StreamObject("", inlineImage + "0 g 20 20 60 60 re f")),
         {{50, 50, 0}, {90, 50, 255}}, nullptr, false},
    };
    for (const auto& c : cases) {
        const PdfDrawnPage page = DrawPdfPage(c.file, std::string("lenient-") + c.name);
        ASSERT_TRUE(page.drawn) << c.name;
        for (const GreyProbe& p : c.probes)
            EXPECT_NEAR(page.Grey(p.x, p.y), p.grey, 12) << c.name << " at " << p.x << "," << p.y;
        if (c.textInk) {
            EXPECT_GT(InkIn(page, 165, 50, 200, 72), 30) << c.name;
        } else {
            EXPECT_EQ(InkIn(page, 165, 0, 200, 100), 0) << c.name;
        }
        if (c.text != nullptr) {
            EXPECT_EQ(page.PlainText(), c.text) << c.name;
        }
    }
}

}  // namespace ORVIA_UNITY_ID
