#include "tests/tools/common/FrontEndFixture.h"

#include "support/common/ScratchFolder.h"
#include "support/images/ImageFileBuilder.h"
#include "support/kit/KitPdfBooks.h"
#include "support/pdf/QpdfFixture.h"
#include "support/render/PageCompare.h"
#include "tools/common/ReadScript.h"
#include "tools/gen/books/EpubBookBuilder.h"
#include "tools/gen/books/VelmBook.h"
#include "tools/gen/books/VelmTwinPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace ORVIA_UNITY_ID {

struct ReadRun {
    int status = -1;
    std::string out;
};

// `orvia read` as a user runs it: the front end, which runs the read
// program beside it. Standard error goes with the output.
ReadRun RunOrviaRead(const std::string& arguments)
{
    ReadRun run;
    const std::string command = std::string(ORVIA_FRONT_END) + " read " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Failures before any book opens: usage 2, unreadable or unknown books 1
// naming what they are, a book of a known format that cannot be read 1
// naming the format.
TEST(ReadCommandTest, ExitCodes)
{
    ScratchFolder folder;
    const std::string text = folder.WriteFile("book.txt", "Line one\nLine two\n");
    const std::string script = folder.WriteFile("bad.script", "tap 1,2\nswipe 3,4\n");
    // The head of an EPUB package: a ZIP entry named mimetype first.
    const std::string epub = folder.WriteFile("book.epub", std::string("PK\3\4", 4) + std::string(26, '\0') +
                                                               "mimetypeapplication/epub+zip");
    const struct {
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"", 2, "no book given"},
        {Quoted(text) + " --page 0", 2, "--page takes a page number from 1"},
        {Quoted(text) + " --layout 4", 2, "--layout takes 0 to 3"},
        {Quoted(text) + " --device tablet-2x", 2,
         "--device takes phone, phone-tall, tablet, tablet-retina or tablet-1x"},
        {Quoted(text) + " --page 2 --position page=3", 2, "exclude each other"},
        {Quoted(folder.Join("missing.velm")), 1, "cannot be opened"},
        {Quoted(text) + " --script " + Quoted(script), 2, "line 2: unknown step 'swipe'"},
        {Quoted(epub), 1, "the EPUB book cannot be read"},
        {Quoted(text) + " --page 2", 2, "TXT books have no page numbers"},
        {Quoted(text) + " --strategy fixed", 2, "TXT books are reflowed only"},
        {Quoted(folder.WriteFile("book.pdf", KitPdfBook({PdfTestPage()}))) + " --strategy reflow", 2,
         "PDF books have fixed pages only"},
        {Quoted(folder.Join("book.pdf")) + " --font-size 16", 2, "PDF books have fixed pages: --font-size"},
        {Quoted(text) + " --font-size 0.5", 2, "--font-size takes a number of pixels from 1 to 512"},
    };
    for (const auto& c : cases) {
        const ReadRun run = RunOrviaRead(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << "\n" << run.out;
    }
}

// Every script line the command runs is in its help, in the form the
// script takes.
TEST(ReadCommandTest, HelpNamesEveryScriptLine)
{
    const ReadRun help = RunOrviaRead("--help");
    ASSERT_EQ(help.status, 0) << help.out;
    std::string flat = help.out;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    const struct {
        const char* form;
        const char* line;
    } lines[] = {
        {"tap X,Y", "tap 1,2"},
        {"double-tap X,Y", "double-tap 1,2"},
        {"long-press X,Y", "long-press 1,2"},
        {"drag X1,Y1 X2,Y2 [fling]", "drag 1,2 3,4 fling"},
        {"pinch X,Y S", "pinch 1,2 2"},
        {"wait S", "wait 1"},
        {"goto KEY=VALUE,...", "goto page=2"},
        {"strategy fixed|reflow", "strategy reflow"},
        {"bookmark add", "bookmark add"},
        {"bookmark delete N", "bookmark delete 1"},
        {"update", "update"},
        {"print", "print"},
        {"print selection", "print selection"},
        {"page-image N WxH FILE", "page-image 1 10x10 a.png"},
        {"search WORD", "search word"},
        {"paginate", "paginate"},
        {"handle start|end X,Y", "handle end 1,2"},
        {"menu KEY", "menu copy"},
        {"mark KEY=VALUE,...", "mark color=1"},
        {"draw X1,Y1 X2,Y2 ...", "draw 1,2 3,4 5,6"},
        {"note TEXT", "note a few words"},
        {"annotations [N]", "annotations 2"},
        {"video", "video"},
    };
    for (const auto& l : lines) {
        EXPECT_NE(flat.find(l.form), std::string::npos) << l.form << "\n" << help.out;
        std::vector<CReadStep> steps;
        std::string why;
        EXPECT_TRUE(ParseReadScript(std::string(l.line) + "\n", steps, why)) << l.line << ": " << why;
    }
}

// A VELM book read at a page: the position lines and a snapshot of the
// phone's pixels.
TEST(ReadCommandTest, VelmBookAtAPage)
{
    ScratchFolder folder;
    VelmBookSpec spec;
    spec.documents[0].pages = 4;
    const std::string book = folder.Join("book.velm");
    ASSERT_EQ(WriteVelmBook(spec, book), 0);
    const std::string png = folder.Join("p.png");
    const ReadRun run = RunOrviaRead(Quoted(book) + " --strategy fixed --page 3 -o " + Quoted(png));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Format: VELM\nStrategy: fixed\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Page: 3\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Has bookmark: no\n"), std::string::npos) << run.out;
    // The PNG's header: the window at the phone's scale 2.
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 24u);
    auto word = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
    };
    EXPECT_EQ(word(16), 640u);
    EXPECT_EQ(word(20), 960u);
}

// An EPUB book through the kit: a chapter's page from the position, and a
// script's paginate that counts every chapter and numbers the pages.
TEST(ReadCommandTest, EpubBookPagedAndPaginated)
{
    ScratchFolder folder;
    CEpubBookBuilder builder = CEpubBookBuilder::SmallBook();
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += "<p>Paragraph " + std::to_string(i) + " of the first chapter, long enough to fill a line or two.</p>";
    builder.Set("OEBPS/text/ch1.xhtml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
                                        "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>One</title></head><body>" +
                                            body + "</body></html>\n");
    const std::string book = folder.Join("book.epub");
    EXPECT_TRUE(builder.WriteTo(book));
    const ReadRun at = RunOrviaRead(Quoted(book) + " --position chapter=1,page=2");
    ASSERT_EQ(at.status, 0) << at.out;
    EXPECT_NE(at.out.find("Format: EPUB\nStrategy: reflow\nPage: 1\n"), std::string::npos) << at.out;
    EXPECT_EQ(at.out.find("Percent: 0\n"), std::string::npos) << at.out;

    const std::string script = folder.WriteFile("paginate.script", "paginate\n");
    const ReadRun run = RunOrviaRead(Quoted(book) + " --script " + Quoted(script));
    ASSERT_EQ(run.status, 0) << run.out;
    int total = 0, first = 0, second = 0, third = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "Pages: %d\nChapter 1 pages: %d\nChapter 2 pages: %d\nChapter 3 pages: %d",
                          &total, &first, &second, &third),
              4)
        << run.out;
    EXPECT_GT(first, 1);
    EXPECT_EQ(total, first + second + third);
    EXPECT_NE(run.out.find("Current page number: 1\nTotal number: " + std::to_string(total) + "\n"), std::string::npos)
        << run.out;

    // --page counts the pages of the whole book, as the pass lays them out;
    // a page past the end opens the last one.
    const struct {
        int asked, shown;
    } pages[] = {{2, 2}, {first + 1, first + 1}, {total, total}, {total + 5, total}};
    for (const auto& p : pages) {
        const ReadRun paged = RunOrviaRead(Quoted(book) + " --page " + std::to_string(p.asked));
        ASSERT_EQ(paged.status, 0) << p.asked << "\n" << paged.out;
        EXPECT_NE(paged.out.find("Current page number: " + std::to_string(p.shown) +
                                 "\nTotal number: " + std::to_string(total) + "\n"),
                  std::string::npos)
            << p.asked << "\n"
            << paged.out;
    }
}

// --font-size is pixels of the page image for every reflowed format: the zoom
// over the format's own text size at zoom 1 (on the phone an EPUB book's 10
// points at 326 dpi, a plain-text book's 19.2 points at scale 2), then the
// format's table or limits.
TEST(ReadCommandTest, FontSizeIsPixelsOfReflowedText)
{
    ScratchFolder folder;
    const std::string epub = folder.Join("book.epub");
    EXPECT_TRUE(CEpubBookBuilder::SmallBook().WriteTo(epub));
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "Line " + std::to_string(i) + " of the harbour book.\n";
    const std::string txt = folder.WriteFile("book.txt", text);
    const struct {
        const std::string& book;
        const char* pixels;
        double scale, within;
    } cases[] = {
        {epub, "45.27778", 1.0, 1e-4}, {epub, "68", 1.5, 1e-4},  {epub, "60", 1.35, 1e-4}, {epub, "20", 0.5, 1e-4},
        {epub, "500", 3.0, 1e-4},      {txt, "38.4", 1.0, 1e-4}, {txt, "57.6", 1.5, 0.05},
    };
    for (const auto& c : cases) {
        const ReadRun run = RunOrviaRead(Quoted(c.book) + " --font-size " + c.pixels);
        ASSERT_EQ(run.status, 0) << c.book << " " << c.pixels << "\n" << run.out;
        const size_t at = run.out.find("Flow scale: ");
        ASSERT_NE(at, std::string::npos) << run.out;
        EXPECT_NEAR(std::stod(run.out.substr(at + 12)), c.scale, c.within) << c.book << " " << c.pixels;
    }
}

// A protected book: 3 without a password and with a wrong one, read with
// the right one.
TEST(ReadCommandTest, ProtectedVelmBook)
{
    ScratchFolder folder;
    VelmBookSpec spec;
    spec.documents[0].pages = 2;
    spec.documents[0].protect = true;
    spec.documents[0].userPassword = L"reader";
    spec.documents[0].ownerPassword = L"owner";
    const std::string book = folder.Join("locked.velm");
    ASSERT_EQ(WriteVelmBook(spec, book), 0);
    EXPECT_EQ(RunOrviaRead(Quoted(book)).status, 3);
    EXPECT_EQ(RunOrviaRead(Quoted(book) + " --password wrong").status, 3);
    const ReadRun run = RunOrviaRead(Quoted(book) + " --password reader --strategy fixed --page 2");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Page: 2\n"), std::string::npos) << run.out;
}

// A script of quarter taps, a drag, a pinch and a bookmark: each turn's
// snapshot is the page a jump to it shows, the pinch zooms the page (and
// its sharp redraw runs), and the positions follow.
TEST(ReadCommandTest, ScriptOfTurnsDragPinchAndABookmark)
{
    ScratchFolder folder;
    const std::string book = folder.Join("book.velm");
    ASSERT_EQ(WriteVelmVectorBook(book, folder.Join("twin.pdf"), 6, 98), 0);
    const std::string script = folder.WriteFile("turns.script", "tap 300,240\n"
                                                                "tap 300,240\n"
                                                                "drag 300,240 20,240\n"
                                                                "pinch 160,240 2\n"
                                                                "bookmark add\n"
                                                                "print\n"
                                                                "tap 20,240\n");
    const std::string shots = folder.Join("shots");
    const ReadRun run =
        RunOrviaRead(Quoted(book) + " --strategy fixed --script " + Quoted(script) + " --snapshot " + Quoted(shots));
    ASSERT_EQ(run.status, 0) << run.out;
    // The print step: on page 4, bookmarked.
    EXPECT_NE(run.out.find("Page: 4\nPercent: 0.6667\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Has bookmark: yes\n"), std::string::npos) << run.out;
    // Zoomed, the left quarter scrolls within the page: still page 4.
    EXPECT_NE(run.out.find("Strategy: fixed\nPage: 4\n"), std::string::npos) << run.out;

    const struct {
        const char* shot;
        int page;
    } turns[] = {{"001.png", 2}, {"002.png", 3}, {"003.png", 4}};
    ColourPicture zoomed;
    ASSERT_TRUE(ReadPngPicture(shots + "/004.png", zoomed));
    for (const auto& t : turns) {
        const std::string jump = folder.Join("page" + std::to_string(t.page) + ".png");
        ASSERT_EQ(
            RunOrviaRead(Quoted(book) + " --strategy fixed --page " + std::to_string(t.page) + " -o " + Quoted(jump))
                .status,
            0);
        ColourPicture turned, shown;
        ASSERT_TRUE(ReadPngPicture(shots + "/" + t.shot, turned)) << t.shot;
        ASSERT_TRUE(ReadPngPicture(jump, shown));
        EXPECT_GE(CompareColours(turned, shown, 8).agree, 0.99) << t.shot;
        if (t.page == 4) {
            EXPECT_LT(CompareColours(zoomed, shown, 8).agree, 0.9) << "the pinch zoomed page 4";
        }
    }
}

// Pixels of a picture that pass a test of their 0xAARRGGBB value.
size_t CountPixels(const ColourPicture& picture, bool (*test)(uint32_t))
{
    size_t n = 0;
    for (uint32_t p : picture.pixels)
        n += test(p) ? 1 : 0;
    return n;
}

bool IsBlue(uint32_t p) { return (p & 0xFF) > 200 && ((p >> 16) & 0xFF) < 60; }
// Ink: opaque and dark (where no view paints the snapshot is transparent).
bool IsDark(uint32_t p)
{
    return (p >> 24) > 128 && ((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128;
}

// Three PDF pages, each a blue box in its top half and a word.
std::string ThreePdfPages()
{
    std::vector<PdfTestPage> pages;
    for (int n = 1; n <= 3; ++n) {
        PdfTestPage page("0 0 1 rg 20 200 160 80 re f 0 g BT /F1 20 Tf 20 60 Td (page " + std::to_string(n) +
                         " harbour) Tj ET");
        page.mediaBox = "0 0 200 300";
        pages.push_back(page);
    }
    return KitPdfBook(pages);
}

// A book of pictures, a page a picture: the spine names the picture files,
// each with the XHTML page that shows it as its fallback, or the package is
// laid out in fixed pages holding one picture each (an img, or an image
// inside an svg).
// Each page is counted by the pass and shows its picture fitted to the page
// and centred, the small pictures enlarged as the large ones are shrunk.
TEST(ReadCommandTest, EpubOfPicturesFitsThemToThePage)
{
    const struct {
        const char* name;
        bool spineNamesPictures;
        const char* body;  // PIC stands for the picture's file name
        int width, height; // the picture's pixels
    } cases[] = {
        {"fallback, sized larger", true, "<img src=\"PIC\" alt=\"\" style=\"width:600px;height:800px\"/>", 60, 80},
        {"fallback, small", true, "<img src=\"PIC\" alt=\"\"/>", 60, 80},
        {"fixed pages, small img", false, "<div><img src=\"PIC\" alt=\"\"/></div>", 30, 20},
        {"fixed pages, svg image", false,
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "version=\"1.1\" width=\"40\" height=\"80\" viewBox=\"0 0 40 80\"><image width=\"40\" height=\"80\" "
         "xlink:href=\"PIC\"/></svg>",
         40, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        CEpubBookBuilder builder = CEpubBookBuilder::SmallBook();
        std::string manifest, spine;
        for (int n = 1; n <= 2; ++n) {
            const std::string page = "page" + std::to_string(n), picture = "pic" + std::to_string(n);
            manifest += "<item id=\"" + picture + "\" href=\"" + picture + ".png\" media-type=\"image/png\"" +
                        (c.spineNamesPictures ? " fallback=\"" + page + "\"" : std::string()) + "/><item id=\"" + page +
                        "\" href=\"" + page + ".xhtml\" media-type=\"application/xhtml+xml\"" +
                        (c.spineNamesPictures ? "" : " properties=\"svg\"") + "/>";
            spine += "<itemref idref=\"" + (c.spineNamesPictures ? picture : page) + "\"/>";
            std::string body = c.body;
            body.replace(body.find("PIC"), 3, picture + ".png");
            builder.Set("OEBPS/" + page + ".xhtml",
                        "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>P</title>"
                        "<meta name=\"viewport\" content=\"width=600, height=800\"/></head><body style=\"margin:0\">" +
                            body + "</body></html>");
            const testimage::Bytes png = testimage::EncodePNG(
                testimage::Checker(c.width, c.height, 0xFFFF0000u, 0xFFFF0000u), testimage::PngKind::kRGB);
            builder.Set("OEBPS/" + picture + ".png", std::string(png.begin(), png.end()), false);
        }
        builder.Set(
            CEpubBookBuilder::kOpfPath,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
            "version=\"3.0\" unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            "<dc:title>Pictures</dc:title><dc:identifier id=\"id\">pictures</dc:identifier><dc:language>en"
            "</dc:language>" +
                std::string(c.spineNamesPictures ? "" : "<meta property=\"rendition:layout\">pre-paginated</meta>") +
                "</metadata><manifest>"
                "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>" +
                manifest + "</manifest><spine toc=\"ncx\">" + spine + "</spine></package>");
        const std::string book = folder.Join("pictures.epub");
        ASSERT_TRUE(builder.WriteTo(book));
        const std::string script = folder.WriteFile("paginate.script", "paginate\n");
        for (const char* device : {"phone", "tablet"}) {
            SCOPED_TRACE(device);
            const std::string png = folder.Join(std::string("page-") + device + ".png");
            const ReadRun run = RunOrviaRead(Quoted(book) + " --device " + device + " --script " + Quoted(script) +
                                             " -o " + Quoted(png));
            ASSERT_EQ(run.status, 0) << run.out;
            EXPECT_NE(run.out.find("Pages: 2\n"), std::string::npos) << run.out;
            ColourPicture shown;
            ASSERT_TRUE(ReadPngPicture(png, shown));
            // The red picture's box on the page.
            int left = shown.width, right = -1, top = shown.height, bottom = -1;
            for (int y = 0; y < shown.height; ++y)
                for (int x = 0; x < shown.width; ++x) {
                    const uint32_t p = shown.At(x, y);
                    if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            ASSERT_GE(right, left) << "no picture on the page";
            const int w = right - left + 1, h = bottom - top + 1;
            // Fitted: it fills the page's width or its height (within its
            // margins), keeping its proportions, and stands in the middle.
            EXPECT_TRUE(w > shown.width * 8 / 10 || h > shown.height * 8 / 10) << w << "x" << h;
            EXPECT_NEAR(double(w) / h, double(c.width) / c.height, 0.03) << w << "x" << h;
            EXPECT_NEAR(left + right, shown.width, shown.width / 20) << left << ".." << right;
            EXPECT_NEAR(top + bottom, shown.height, shown.height / 20) << top << ".." << bottom;
        }
    }
}

// A page that cannot be drawn is not a page read: the run names it and
// fails, and the page says so instead of showing a blank.
TEST(ReadCommandTest, APageThatCannotBeDrawnIsReported)
{
    ScratchFolder folder;
    const std::string book = folder.WriteFile("broken.pdf", KitPdfBookWithAPageMissing());
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        const std::string picture = folder.Join(std::string("broken-") + device + ".png");
        const ReadRun broken = RunOrviaRead(Quoted(book) + " --device " + device + " --page 2 -o " + Quoted(picture));
        EXPECT_EQ(broken.status, 1) << broken.out;
        EXPECT_NE(broken.out.find("broken.pdf: page 2 cannot be read"), std::string::npos) << broken.out;
        ColourPicture shown;
        ASSERT_TRUE(ReadPngPicture(picture, shown));
        EXPECT_GT(CountPixels(shown, IsDark), 50u) << "the page tells it cannot be shown";
        const ReadRun sound = RunOrviaRead(Quoted(book) + " --device " + device + " --page 1");
        EXPECT_EQ(sound.status, 0) << sound.out;
        EXPECT_NE(sound.out.find("Page: 1\n"), std::string::npos) << sound.out;
    }
}

// A PDF book read at a page, searched page by page, one page drawn whole
// by itself, and the view cropped to the top left quarter of the pages.
TEST(ReadCommandTest, PdfBookSearchPageImageAndCrops)
{
    ScratchFolder folder;
    const std::string book = folder.WriteFile("book.pdf", ThreePdfPages());
    const std::string image = folder.Join("whole.png");
    const std::string script = folder.WriteFile("pdf.script", "search harbour\n"
                                                              "page-image 3 100x150 " +
                                                                  image +
                                                                  "\n"
                                                                  "crops 2 0,-150,100,150\n");
    const std::string shots = folder.Join("shots");
    const ReadRun run =
        RunOrviaRead(Quoted(book) + " --page 2 --script " + Quoted(script) + " --snapshot " + Quoted(shots));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Format: PDF\nStrategy: fixed\nPage: 2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Total number: 3\n"), std::string::npos) << run.out;
    // A line per hit, on every page, the match marked.
    for (int n = 1; n <= 3; ++n) {
        const std::string hit = std::to_string(n) + "\tpage " + std::to_string(n) + " [[harbour]]";
        EXPECT_NE(run.out.find(hit), std::string::npos) << hit << "\n" << run.out;
    }
    ColourPicture whole, before, cropped;
    ASSERT_TRUE(ReadPngPicture(image, whole));
    EXPECT_GT(CountPixels(whole, IsBlue), 0u);
    EXPECT_GT(CountPixels(whole, IsDark), 0u);
    ASSERT_TRUE(ReadPngPicture(shots + "/002.png", before));
    ASSERT_TRUE(ReadPngPicture(shots + "/003.png", cropped));
    // The quarter fills the view's width: the box's left half is drawn at
    // twice the scale, twice the whole box's area.
    const size_t blueBefore = CountPixels(before, IsBlue), blueCropped = CountPixels(cropped, IsBlue);
    EXPECT_GT(blueBefore, 0u);
    EXPECT_GT(blueCropped * 2, blueBefore * 3) << blueBefore << " " << blueCropped;
}

// The device's screen in pixels (the tablet's is 1536 x 2048 under both of its names, 768 x 1024 at
// scale 1), and a protected PDF book: 3 without the password and with a wrong one.
TEST(ReadCommandTest, PdfBookOnATabletAndProtected)
{
    ScratchFolder folder;
    const std::string plain = folder.WriteFile("plain.pdf", ThreePdfPages());
    const struct {
        const char* device;
        int width, height;
    } screens[] = {{"tablet", 1536, 2048}, {"tablet-retina", 1536, 2048}, {"tablet-1x", 768, 1024}};
    for (const auto& screen : screens) {
        const std::string png = folder.Join(std::string(screen.device) + ".png");
        const ReadRun tablet = RunOrviaRead(Quoted(plain) + " --device " + screen.device + " -o " + Quoted(png));
        ASSERT_EQ(tablet.status, 0) << screen.device << "\n" << tablet.out;
        ColourPicture shown;
        ASSERT_TRUE(ReadPngPicture(png, shown)) << screen.device;
        EXPECT_EQ(shown.width, screen.width) << screen.device;
        EXPECT_EQ(shown.height, screen.height) << screen.device;
        EXPECT_GT(CountPixels(shown, IsBlue), 0u) << screen.device;
    }

    const std::string locked = folder.Join("locked.pdf");
    if (RunQpdf({"--encrypt", "user", "owner", "128", "--use-aes=y", "--", plain, locked}) != 0)
        GTEST_SKIP() << "qpdf cannot run";
    EXPECT_EQ(RunOrviaRead(Quoted(locked)).status, 3);
    EXPECT_EQ(RunOrviaRead(Quoted(locked) + " --password wrong").status, 3);
    const ReadRun opened = RunOrviaRead(Quoted(locked) + " --password user --page 3");
    EXPECT_EQ(opened.status, 0) << opened.out;
    EXPECT_NE(opened.out.find("Page: 3\n"), std::string::npos) << opened.out;
}

// A plain-text book: its first page drawn (reflowed, its pages placed by
// byte offsets), a turn, and a search giving each hit's offset.
TEST(ReadCommandTest, TxtBookPagesAndSearch)
{
    ScratchFolder folder;
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "Line " + std::to_string(i) + " of the harbour book, with words enough to fill a line.\n";
    const std::string book = folder.WriteFile("book.txt", text);
    const std::string script = folder.WriteFile("txt.script", "tap 300,240\nprint\nsearch harbour\n");
    const std::string shots = folder.Join("shots");
    const std::string png = folder.Join("first.png");
    const ReadRun first = RunOrviaRead(Quoted(book) + " -o " + Quoted(png));
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("Format: TXT\nStrategy: reflow\n"), std::string::npos) << first.out;
    ColourPicture page1;
    ASSERT_TRUE(ReadPngPicture(png, page1));
    EXPECT_GT(CountPixels(page1, IsDark), 2000u) << "the first page shows its text";

    const ReadRun run = RunOrviaRead(Quoted(book) + " --script " + Quoted(script) + " --snapshot " + Quoted(shots));
    ASSERT_EQ(run.status, 0) << run.out;
    ColourPicture turned;
    ASSERT_TRUE(ReadPngPicture(shots + "/001.png", turned));
    EXPECT_GT(CountPixels(turned, IsDark), 2000u);
    EXPECT_LT(CompareColours(turned, page1, 8).agree, 0.98) << "the tap turned the page";
    size_t hits = 0;
    for (size_t at = run.out.find("[[harbour]]"); at != std::string::npos; at = run.out.find("[[harbour]]", at + 1)) {
        const size_t line = run.out.rfind('\n', at) + 1;
        const std::string place = run.out.substr(line, run.out.find('\t', line) - line);
        EXPECT_FALSE(place.empty());
        EXPECT_EQ(place.find_first_not_of("0123456789"), std::string::npos) << place;
        EXPECT_LT(std::stoul(place), text.size());
        ++hits;
    }
    EXPECT_EQ(hits, 40u) << run.out;
}

} // namespace ORVIA_UNITY_ID
