#include "Engine/EPUB/Book/PageBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

#include "BookFixture.h"
#include "Engine/Base/ColorValue.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "support/images/ImageFileBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// One unit on a page as the tests look at it, bottom first.
struct Unit {
    int kind = 0;
    unsigned fill = 0;   // ARGB of the fill colour, 0 without
    unsigned stroke = 0; // ARGB of the stroke colour, 0 without
    double lineWidth = 0;
    bool filled = false;
    bool stroked = false;
    CXEKGraphicUnit* unit = nullptr;
};

unsigned Word(const CColorValue* color)
{
    if (color == nullptr)
        return 0;
    int a = 0, r = 0, g = 0, b = 0;
    color->GetARGB(&a, &r, &g, &b);
    return static_cast<unsigned>(a) << 24 | static_cast<unsigned>(r) << 16 | static_cast<unsigned>(g) << 8 |
           static_cast<unsigned>(b);
}

std::vector<Unit> Units(CXEKPage* page)
{
    std::vector<Unit> units;
    CXEKLayer* layer = page->content != nullptr ? page->content->GetLayer(0) : nullptr;
    if (layer == nullptr || layer->pageBlock == nullptr)
        return units;
    for (CXEKPageBlock* block : *layer->pageBlock) {
        if (block->items == nullptr)
            continue;
        for (CXEKNode* node : *block->items) {
            auto* object = dynamic_cast<CXEKPageObject*>(node);
            if (object == nullptr || object->GetUnit() == nullptr)
                continue;
            Unit u;
            u.unit = object->GetUnit();
            u.kind = u.unit->GetResourceKind();
            if (const CXEKDrawParam* param = object->GetDrawParam()) {
                u.fill = Word(param->GetFillColor(true));
                u.stroke = Word(param->GetStrokeColor(true));
                u.lineWidth = param->GetLineWidth();
            }
            if (auto* path = dynamic_cast<CXEKPathUnit*>(u.unit)) {
                u.filled = path->GetFill();
                u.stroked = path->GetStroke();
            }
            units.push_back(u);
        }
    }
    return units;
}

std::vector<std::wstring> LinkTargets(const Unit& unit)
{
    std::vector<std::wstring> targets;
    if (CXEKActions* actions = unit.unit->GetActions()) {
        actions->ForEachOperation([&](CXEKActionOp* op) {
            if (auto* uri = dynamic_cast<CXEKURIAction*>(op))
                targets.emplace_back(uri->uri.GetString());
        });
    }
    return targets;
}

} // namespace

class EPKPageBuilderTest : public EpkBookTest {
protected:
    // Chapter 1's first page of a small book of that body and style sheet,
    // handed to inspect and drawn into grey pixels; empty when the book
    // does not open or the page does not draw.
    std::vector<unsigned char> DrawFirstPage(const std::string& body, const std::string& css, int* width,
                                             int* height, const std::function<void(CXEKPage*)>& inspect = {})
    {
        int status = 0;
        CEPKBook* book = OpenBook(BookWithChapter(body, css), &status);
        EXPECT_EQ(status, 0);
        if (status != 0)
            return {};
        IEPKChapter* chapter = book->GetChapter(1);
        CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(1, nullptr));
        EXPECT_NE(page, nullptr);
        if (page == nullptr)
            return {};
        if (inspect)
            inspect(page);
        std::vector<unsigned char> gray = Draw(book, page, width, height);
        chapter->ReleasePage(page);
        return gray;
    }
};

TEST(EPKPageBuilderLinks, TargetsOfInternalAndExternalLinks)
{
    EXPECT_EQ(CEPKPageBuilder::LinkTarget(3, 7, L"part2", nullptr), L"ePub2VELM://7#part2");
    EXPECT_EQ(CEPKPageBuilder::LinkTarget(3, 12, L"", nullptr), L"ePub2VELM://12");
    EXPECT_EQ(CEPKPageBuilder::LinkTarget(7, 0, nullptr, L"#note"), L"ePub2VELM://7#note");
    EXPECT_EQ(CEPKPageBuilder::LinkTarget(7, 0, nullptr, L"http://example.org/a"), L"http://example.org/a");
    EXPECT_EQ(CEPKPageBuilder::LinkTarget(7, 0, nullptr, nullptr), L"");
}

// Backgrounds, then borders, then the text; the reader's text colour takes
// over text and borders and drops the backgrounds.
TEST_F(EPKPageBuilderTest, DecorationsUnderTheTextAndTheReadersTextColour)
{
    const std::string css = "body{margin:0} div{background-color:#00ff00; border:2px solid #0000ff; padding:4px}"
                            "p{color:#ff0000; margin:0; font-size:24px}";
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader);
        int status = 0;
        CEPKBook* book = OpenBook(BookWithChapter("<div><p>Boxed words.</p></div>", css), &status);
        ASSERT_EQ(status, 0);
        if (reader) {
            const int gray[4] = {255, 0x40, 0x40, 0x40};
            ASSERT_EQ(book->SetTextColor(gray), 0);
        }
        IEPKChapter* chapter = book->GetChapter(1);
        CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(1, nullptr));
        ASSERT_NE(page, nullptr);
        const std::vector<Unit> units = Units(page);
        ASSERT_FALSE(units.empty());
        int lastDecoration = -1;
        int firstText = -1;
        int backgrounds = 0;
        int borders = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            const Unit& u = units[i];
            if (u.kind == kXEKKindText) {
                if (firstText < 0)
                    firstText = static_cast<int>(i);
                // Sizes of text units are points: 24 px at 96 dpi.
                EXPECT_DOUBLE_EQ(static_cast<CXEKTextUnit*>(u.unit)->size, 18.0);
                EXPECT_EQ(u.fill, reader ? 0xFF404040u : 0xFFFF0000u);
                continue;
            }
            ASSERT_EQ(u.kind, kXEKKindPath);
            lastDecoration = static_cast<int>(i);
            if (u.filled) {
                ++backgrounds;
                EXPECT_EQ(u.fill, 0xFF00FF00u);
                EXPECT_EQ(borders, 0) << "a background above a border";
            } else {
                ++borders;
                EXPECT_EQ(u.stroke, reader ? 0xFF404040u : 0xFF0000FFu);
            }
        }
        EXPECT_EQ(backgrounds, reader ? 0 : 1);
        EXPECT_EQ(borders, 1);
        ASSERT_GE(firstText, 0);
        EXPECT_LT(lastDecoration, firstText);
        chapter->ReleasePage(page);
    }
}

// A double border of 3 px: two lines of 1 px, one px outside and inside the
// edge line.
TEST_F(EPKPageBuilderTest, ADoubleBorderDrawsTwoThinLines)
{
    int status = 0;
    CEPKBook* book = OpenBook(BookWithChapter("<div><p>Double.</p></div>",
                                              "body{margin:0} div{border:3px double #000000; margin:10px}"),
                              &status);
    ASSERT_EQ(status, 0);
    IEPKChapter* chapter = book->GetChapter(1);
    CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(1, nullptr));
    ASSERT_NE(page, nullptr);
    const double px = 25.4 / 96 / book->GetDocumentUnit();
    std::vector<double> lefts;
    for (const Unit& u : Units(page)) {
        if (u.kind != kXEKKindPath)
            continue;
        EXPECT_NEAR(u.lineWidth, px, 1e-3);
        double bounds[4] = {0, 0, 0, 0};
        ASSERT_TRUE(u.unit->ComputeBounds(nullptr, bounds));
        lefts.push_back(bounds[0]);
    }
    ASSERT_EQ(lefts.size(), 2u);
    EXPECT_NEAR(std::fabs(lefts[0] - lefts[1]), 2 * px, 1e-3);
    chapter->ReleasePage(page);
}

// A border on one side of a heading and a block's background: every path
// keeps its first operation, so the border is one line (two when double)
// across the heading with nothing running to it from the page's corner, and
// the background is filled.
TEST_F(EPKPageBuilderTest, OneSidedBordersAndBackgroundsDrawWhereTheyBelong)
{
    struct Case {
        const char* style;
        int lines;
    } cases[] = {{"solid", 1}, {"double", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const std::string css = std::string("body{margin:0} h1{margin:0 0 16px 0; font-size:12px; "
                                            "border-bottom:6px ") +
                                c.style + " #000000} div{background-color:#000000; color:#000000}";
        int width = 0;
        int height = 0;
        const std::vector<unsigned char> gray =
            DrawFirstPage("<h1>Title</h1><div>Shaded</div>", css, &width, &height, [](CXEKPage* page) {
                for (const Unit& u : Units(page)) {
                    if (auto* path = dynamic_cast<CXEKPathUnit*>(u.unit)) {
                        ASSERT_FALSE(path->GetOpcodes().empty());
                        const int first = path->GetOpcodes().front();
                        EXPECT_TRUE(first == kXEKPathOpStart || first == kXEKPathOpRect);
                    }
                }
            });
        ASSERT_FALSE(gray.empty());
        auto dark = [&](int x, int y) { return gray[static_cast<size_t>(y) * width + x] < 128; };
        // Bands of rows dark across most of the page: the border's lines,
        // then the shaded block.
        std::vector<int> bandStarts;
        bool inBand = false;
        for (int y = 0; y < height; ++y) {
            int run = 0;
            int longest = 0;
            for (int x = 0; x < width; ++x) {
                run = dark(x, y) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            const bool across = longest >= width * 8 / 10;
            if (across && !inBand)
                bandStarts.push_back(y);
            inBand = across;
        }
        ASSERT_EQ(bandStarts.size(), static_cast<size_t>(c.lines + 1));
        // Left of the page's margin, above the border: untouched.
        for (int y = 0; y < bandStarts[0]; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_FALSE(dark(x, y)) << x << "," << y;
    }
}

// With the kit's settings (its own int of the layout parameters at 1) the
// body's margin and the book's margins (2 mm, 7.6 px) combine as the host
// says: the larger of each pair.
TEST_F(EPKPageBuilderTest, TheBodysMarginWidensTheBooksMargins)
{
    // The style sheet and where the text starts (px).
    const std::pair<std::string, int> cases[] = {{"body{margin:0 0 0 30px}", 30}, {"body{margin:0}", 8}};
    for (const auto& [css, left] : cases) {
        SCOPED_TRACE(css);
        int width = 0, height = 0;
        const std::vector<unsigned char> gray = DrawFirstPage("<p>Margin</p>", css + " p{margin:0}", &width, &height);
        ASSERT_FALSE(gray.empty());
        int leftmost = width;
        for (size_t i = 0; i < gray.size(); ++i)
            if (gray[i] < 128)
                leftmost = std::min(leftmost, static_cast<int>(i % static_cast<size_t>(width)));
        EXPECT_GE(leftmost, left - 1);
        EXPECT_LE(leftmost, left + 3);
    }
}

TEST_F(EPKPageBuilderTest, LinksBecomeUriActionsOfTheirText)
{
    int status = 0;
    CEPKBook* book = OpenBook(BookWithChapter("<p><a href=\"ch2.xhtml#x\">Inner</a> and "
                                              "<a href=\"#here\">here</a> and "
                                              "<a href=\"http://example.org/\">outer</a>.</p><p id=\"here\">H</p>"),
                              &status);
    ASSERT_EQ(status, 0);
    IEPKChapter* chapter = book->GetChapter(1);
    CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(1, nullptr));
    ASSERT_NE(page, nullptr);
    std::vector<std::wstring> targets;
    for (const Unit& u : Units(page))
        for (const std::wstring& target : LinkTargets(u))
            if (targets.empty() || targets.back() != target)
                targets.push_back(target);
    EXPECT_EQ(targets, (std::vector<std::wstring>{L"ePub2VELM://2#x", L"ePub2VELM://1#here", L"http://example.org/"}));
    int chapterNumber = 0;
    ASSERT_EQ(book->ResolveLink(targets[0].c_str(), &chapterNumber), 0);
    EXPECT_EQ(chapterNumber, 2);
    chapter->ReleasePage(page);
}

// An embedded font and a PNG picture: the text is set in the book's own
// font, the picture becomes an image unit, and both draw.
TEST_F(EPKPageBuilderTest, AnEmbeddedFontAndAPictureDraw)
{
    std::ifstream font(kDejaVu, std::ios::binary);
    if (!font)
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const std::string program((std::istreambuf_iterator<char>(font)), std::istreambuf_iterator<char>());
    CEpubBookBuilder builder =
        BookWithChapter("<p class=\"own\">Own font</p><p><img src=\"../images/dot.png\" alt=\"\"/></p>",
                        "@font-face{font-family:Mine; src:url(../fonts/mine.ttf)} p.own{font-family:Mine}");
    builder.Set("OEBPS/fonts/mine.ttf", program);
    testimage::Picture black;
    black.width = 40;
    black.height = 20;
    black.argb.assign(40 * 20, 0xFF000000u);
    const testimage::Bytes png = testimage::EncodePNG(black, testimage::PngKind::kRGB);
    builder.Set("OEBPS/images/dot.png", std::string(png.begin(), png.end()), false);
    int status = 0;
    CEPKBook* book = OpenBook(builder, &status);
    ASSERT_EQ(status, 0);
    IEPKChapter* chapter = book->GetChapter(1);
    CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(1, nullptr));
    ASSERT_NE(page, nullptr);
    bool ownFont = false;
    int images = 0;
    for (const Unit& u : Units(page)) {
        if (auto* text = dynamic_cast<CXEKTextUnit*>(u.unit))
            ownFont |= text->fontResource != nullptr && text->fontResource->embeddedFont != nullptr &&
                       text->fontResource->fontName == CWideString(L"Mine");
        images += u.kind == kXEKKindImage ? 1 : 0;
    }
    EXPECT_TRUE(ownFont);
    EXPECT_EQ(images, 1);
    int width = 0;
    int height = 0;
    const std::vector<unsigned char> gray = Draw(book, page, &width, &height);
    ASSERT_FALSE(gray.empty());
    // The picture: a black block of 40 x 20 px somewhere below the text.
    int blackRows = 0;
    for (int y = 0; y < height; ++y) {
        int run = 0;
        int longest = 0;
        for (int x = 0; x < width; ++x) {
            run = gray[static_cast<size_t>(y) * width + x] < 40 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        blackRows += longest >= 36 ? 1 : 0;
    }
    EXPECT_GE(blackRows, 16);
    chapter->ReleasePage(page);
}

// An SVG line's stroke-width and stroke-dasharray, as attributes or in its
// style attribute, reach the drawing: the ink's height is the width and the
// dashes are separate runs of ink along the line.
TEST_F(EPKPageBuilderTest, SvgStrokeWidthAndDashesDraw)
{
    const struct {
        const char* attributes;
        int thickness; // px, at a scale of 1
        int dashes;    // runs of ink along the line
    } kCases[] = {
        {"stroke-width=\"8\" stroke-dasharray=\"20 10\"", 8, 6},
        {"style=\"stroke-width: 4; stroke-dasharray: 30\"", 4, 3},
        {"stroke-width=\"2\" style=\"stroke-width:6\"", 6, 1},
        {"stroke-dasharray=\"none\"", 1, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.attributes);
        int width = 0, height = 0;
        const std::vector<unsigned char> gray =
            DrawFirstPage("<div><svg width=\"200\" height=\"40\" viewBox=\"0 0 200 40\"><line x1=\"10\" y1=\"20\" "
                          "x2=\"190\" y2=\"20\" stroke=\"black\" " +
                              std::string(c.attributes) + "/></svg></div>",
                          "body{margin:0}", &width, &height);
        ASSERT_FALSE(gray.empty());
        int inkedRows = 0;
        int fullest = -1;
        int fullestCount = 0;
        for (int y = 0; y < height; ++y) {
            int count = 0;
            for (int x = 0; x < width; ++x)
                count += gray[static_cast<size_t>(y) * width + x] < 100 ? 1 : 0;
            inkedRows += count > 0 ? 1 : 0;
            if (count > fullestCount) {
                fullestCount = count;
                fullest = y;
            }
        }
        EXPECT_GE(inkedRows, c.thickness - 1);
        EXPECT_LE(inkedRows, c.thickness + 2);
        ASSERT_GE(fullest, 0);
        int runs = 0;
        for (int x = 0; x < width; ++x) {
            const bool ink = gray[static_cast<size_t>(fullest) * width + x] < 100;
            const bool before = x > 0 && gray[static_cast<size_t>(fullest) * width + x - 1] < 100;
            runs += ink && !before ? 1 : 0;
        }
        EXPECT_EQ(runs, c.dashes);
    }
}

// A rule whose border has no colour of its own (the built-in sheet gives
// "border: 1px inset") is stroked in the text colour; a border colour wins.
TEST_F(EPKPageBuilderTest, ARuleWithoutBorderColourTakesTheTextColour)
{
    const std::pair<std::string, unsigned> kCases[] = {{"", 0xFF000000u},
                                                       {"hr{color:#ff0000}", 0xFFFF0000u},
                                                       {"body{color:#00ff00}", 0xFF00FF00u},
                                                       {"hr{color:#ff0000; border-color:#0000ff}", 0xFF0000FFu}};
    for (const auto& [css, colour] : kCases) {
        SCOPED_TRACE(css);
        std::vector<unsigned> strokes;
        int width = 0, height = 0;
        const std::vector<unsigned char> gray =
            DrawFirstPage("<p>a</p><hr/><p>b</p>", css, &width, &height, [&](CXEKPage* page) {
                for (const Unit& u : Units(page))
                    if (u.kind == kXEKKindPath && u.stroked)
                        strokes.push_back(u.stroke);
            });
        ASSERT_FALSE(strokes.empty());
        for (unsigned stroke : strokes)
            EXPECT_EQ(stroke, colour);
        // The rule is inked across most of the page's width.
        int widest = 0;
        for (int y = 0; y < height; ++y) {
            int count = 0;
            for (int x = 0; x < width; ++x)
                count += gray[static_cast<size_t>(y) * width + x] < 230 ? 1 : 0;
            widest = std::max(widest, count);
        }
        EXPECT_GT(widest, width / 2);
    }
}

// A picture inside a link becomes a link like the link's text; a picture
// outside one stays without actions.
TEST_F(EPKPageBuilderTest, APictureInsideALinkBecomesALink)
{
    testimage::Picture black;
    black.width = 20;
    black.height = 10;
    black.argb.assign(20 * 10, 0xFF000000u);
    const testimage::Bytes png = testimage::EncodePNG(black, testimage::PngKind::kRGB);
    CEpubBookBuilder builder =
        BookWithChapter("<p><a href=\"ch2.xhtml#x\"><img src=\"../images/dot.png\" alt=\"\"/></a> "
                        "<a href=\"http://example.org/\"><img src=\"../images/dot.png\" alt=\"\"/></a> "
                        "<img src=\"../images/dot.png\" alt=\"\"/></p>");
    builder.Set("OEBPS/images/dot.png", std::string(png.begin(), png.end()), false);
    int status = 0;
    CEPKBook* book = OpenBook(builder, &status);
    ASSERT_EQ(status, 0);
    IEPKChapter* chapter = book->GetChapter(1);
    CXEKPage* page = static_cast<CXEKPage*>(chapter->GetPage(1, nullptr));
    ASSERT_NE(page, nullptr);
    std::vector<std::vector<std::wstring>> images;
    for (const Unit& u : Units(page))
        if (u.kind == kXEKKindImage)
            images.push_back(LinkTargets(u));
    EXPECT_EQ(images, (std::vector<std::vector<std::wstring>>{{L"ePub2VELM://2#x"}, {L"http://example.org/"}, {}}));
    chapter->ReleasePage(page);
}

}  // namespace ORVIA_UNITY_ID
