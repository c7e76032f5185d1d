// The PDF annotation store: every kit kind written into a page without
// annotations, saved and read back into the same kit objects; notes with
// their pop-ups, deletion keeping the other objects' indexes, what is
// hidden before a page is drawn, and protected documents left untouched.
#include "Classes/Annotation/PDFAnnotation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/PDF/Annot/Annotation.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/common/Corpus.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfAnnotPage.h"
#include "support/pdf/QpdfFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// The page of a 600 x 800 view over a 600 x 800 page. Page units start at
// the page's top-left corner with y upward, so the page spans y from -800
// to 0 and a file y of 720 is -80; view y runs down.
const pf::CRect kView = pf::MakeRect(0, 0, 600, 800);
const pf::CRect kPage = pf::MakeRect(0, -800, 600, 800);

// pageEntries goes into the dictionary of the page; extra adds objects keyed by object number.
// Number 1 is overwritten with the catalog, so callers pick numbers clear of the catalog and the
// page tree, such as 20.
std::string OnePageBook(const std::string& pageEntries = "", std::map<int, std::string> extra = {})
{
    extra[1] = "<</Type/Catalog/Pages 2 0 R>>";
    AddPdfPages(extra, 3, 1, 4, {{0, pageEntries}});
    return PdfFileOfObjects(extra);
}

// The document's current bytes, changed by a save. Opening them as a second document tests what
// was written, not what the first one still holds in memory.
std::string BytesOf(const PdfMemoryDocument& book)
{
    return std::string(book.file.Bytes().begin(), book.file.Bytes().end());
}

// index counts from 0 in page 1's annotation list, pop-ups included. Null for a missing list or an
// index past the end, which tests also use to check that the list ends where it should.
CDPKAnnotation* AnnotationAt(CDPKDoc& document, unsigned index)
{
    auto* page = static_cast<CDPKPage*>(document.GetPage(1)->GetInterface(kDPKPageInterfaceObject));
    IDPKAnnotList* list = page->GetAnnotList();
    if (list == nullptr || index >= unsigned(list->GetCount()))
        return nullptr;
    return static_cast<CDPKAnnotation*>(list->GetAt(index)->QueryInterface(kDPKAnnotInterfaceObject));
}

// Rectangles are in page units with y at the top edge and a negative height: (100, -80, 300, -20)
// covers y from -80 down to -100.
std::shared_ptr<CMKAnnHighlightObject> Highlight(std::vector<pf::CRect> rects)
{
    auto mark = std::make_shared<CMKAnnHighlightObject>();
    mark->setNPageNumber(1);
    mark->setRectsArray(std::move(rects));
    mark->setColor(pf::MakeColor(0, 1, 0));
    return mark;
}

template <typename T>
std::shared_ptr<T> LineMark(int32_t style)
{
    // Sets no colour, so the store's output shows the default one: the real-book listing expects
    // C=[1 0 0] for such marks.
    auto mark = std::make_shared<T>();
    mark->setNPageNumber(1);
    mark->setRectsArray({pf::MakeRect(100, -200, 200, -12)});
    mark->setStyle(style);
    mark->setWidth(2);
    return mark;
}

// Builds a new object on each call, so a test can compare what it read back with a second Pencil()
// that the store has never touched.
std::shared_ptr<CMKAnnPencilObject> Pencil()
{
    auto pencil = std::make_shared<CMKAnnPencilObject>();
    pencil->setNPageNumber(1);
    pencil->setArrayPoints({pf::MakePoint(100, -400), pf::MakePoint(150, -350), pf::MakePoint(200, -380)});
    pencil->setWidth(3);
    pencil->setColor(pf::MakeColor(0, 0, 1));
    return pencil;
}

// The position is the lower-left corner of the note's icon: (50, -700) on a page 800 high becomes
// a rectangle starting at file (50, 100), 29 wide and 25 high.
std::shared_ptr<CMKAnnNoteObject> Note(const std::u16string& text, double x, double y)
{
    auto note = std::make_shared<CMKAnnNoteObject>();
    note->setNPageNumber(1);
    note->setStrContent(text);
    note->setPtPosition(pf::MakePoint(x, y));
    return note;
}

// The top of page 1's visible box in the file.
double VisibleTop(CDPKDoc& document)
{
    // The page taken here is released again before returning. A missing page or an unreadable box
    // gives 0, which the caller rejects with ASSERT_GT.
    IDPKPage* page = document.GetPage(1);
    DPKRect box;
    const bool read = page != nullptr && page->GetBox(kDPKBoxVisible, &box) != 0;
    if (page != nullptr)
        document.ReleasePage(page, 0);
    return read ? box.top : 0;
}

TEST(PDFAnnotationTest, EveryKitKindIsSavedAndReadBack)
{
    PdfMemoryDocument book(OnePageBook());
    ASSERT_TRUE(book.opened);
    CMKPDFAnnotation store(book.document.get());
    // Two lines of text: y at the top, negative heights.
    EXPECT_EQ(store.addAnnot(Highlight({pf::MakeRect(100, -80, 300, -20), pf::MakeRect(100, -110, 150, -20)})), 1);
    EXPECT_EQ(store.addAnnot(LineMark<CMKAnnUnderlineObject>(kMKAnnLineStyleDash)), 1);
    EXPECT_EQ(store.addAnnot(LineMark<CMKAnnCrosslineObject>(kMKAnnLineStyleDotDash)), 1);
    EXPECT_EQ(store.addAnnot(Pencil()), 1);
    EXPECT_EQ(store.addAnnot(Note(u"a note \u4E2D", 50, -700)), 1);
    // Adding already puts the annotations into the open document, but the store counts as changed
    // until saveAnnotation.
    EXPECT_TRUE(store.bChanged());
    store.saveAnnotation();
    EXPECT_FALSE(store.bChanged());

    // The dictionaries as written.
    CDPKAnnotation* highlight = AnnotationAt(*book.document, 0);
    ASSERT_NE(highlight, nullptr);
    // 4 is the PDF flag for printing the annotation.
    EXPECT_EQ(highlight->GetFlags(), 4);
    EXPECT_EQ(PdfAnnotEntry(highlight->Dictionary(), "Border"), "[ 0 0 5 ]");
    // The box around both lines. y -80 is file y 720 and the line is 20 high, so it spans 700 to
    // 720; the second, at -110, spans 670 to 690. The wider line sets the right edge, 100 + 300 =
    // 400.
    EXPECT_EQ(PdfAnnotEntry(highlight->Dictionary(), "Rect"), "[ 100 670 400 720 ]");
    // Four corners for each line, in the order top left, top right, bottom left, bottom right. The
    // reading tests rely on the same order.
    EXPECT_EQ(PdfAnnotEntry(highlight->Dictionary(), "QuadPoints"),
              "[ 100 720 400 720 100 700 400 700 100 690 250 690 100 670 250 670 ]");
    // The line style is stored as the dash array of the border, and reading derives the style from
    // it again: 8 4 for dashes, 8 4 2 4 for dots and dashes.
    EXPECT_EQ(PdfAnnotEntry(AnnotationAt(*book.document, 1)->Dictionary(), "Border"), "[ 0 0 1 [ 8 4 ] ]");
    EXPECT_EQ(PdfAnnotEntry(AnnotationAt(*book.document, 2)->Dictionary(), "Border"), "[ 0 0 1 [ 8 4 2 4 ] ]");
    EXPECT_EQ(PdfAnnotEntry(AnnotationAt(*book.document, 3)->Dictionary(), "BS"), "<</W 3>>");
    EXPECT_EQ(PdfAnnotEntry(AnnotationAt(*book.document, 4)->Dictionary(), "Rect"), "[ 50 100 79 125 ]");
    // Five objects were added but the list holds six: a note brings its pop-up, placed right after
    // it. The two refer to each other through /Parent and /Popup.
    CDPKAnnotation* popup = AnnotationAt(*book.document, 5);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetKind(), kDPKAnnotPopup);
    // 28 is 4 + 8 + 16: print, do not scale with the zoom, do not turn with the page.
    EXPECT_EQ(popup->GetFlags(), 28);
    EXPECT_NE(PdfAnnotEntry(popup->Dictionary(), "Parent").find(" 0 R"), std::string::npos);
    const std::string text = PdfValueText(AnnotationAt(*book.document, 4)->Dictionary());
    EXPECT_NE(text.find("/Popup "), std::string::npos) << text;

    PdfMemoryDocument reopened(BytesOf(book));
    ASSERT_TRUE(reopened.opened);
    CMKPDFAnnotation again(reopened.document.get());
    // The two rectangles give the scale from page units to the view; being equal in size here,
    // they leave lengths as they are.
    auto objects = again.getAnnObjectsfromPage(1, kView, kPage);
    ASSERT_NE(objects, nullptr);
    const auto& read = *objects->annObjects();
    // The pop-up belongs to its note and is not an object of its own.
    ASSERT_EQ(read.size(), 5u);
    const int32_t types[] = {kMKAnnTypeHighlight, kMKAnnTypeUnderline, kMKAnnTypeCrossline, kMKAnnTypePencil,
                             kMKAnnTypeNote};
    const std::u16string device = pf::FromUTF8(pf::CurrentDevice().name);
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i]->nType(), types[i]);
        // nIndex is the place in the page's annotation list, not among the kit objects. The two
        // agree here because the one pop-up comes last.
        EXPECT_EQ(read[i]->nIndex(), i);
        EXPECT_EQ(read[i]->nPageNumber(), 1);
        EXPECT_EQ(read[i]->author(), device);
        EXPECT_TRUE(std::regex_match(pf::ToUTF8(read[i]->createdTime()),
                                     std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    }
    auto* mark = static_cast<CMKAnnHighlightObject*>(read[0].get());
    ASSERT_EQ(mark->rectsArray().size(), 2u);
    EXPECT_EQ(mark->rectsArray()[1], pf::MakeRect(100, -110, 150, -20));
    EXPECT_EQ(mark->color(), pf::MakeColor(0, 1, 0));
    ASSERT_EQ(mark->dataArray().size(), 2u);
    // dataArray holds the same lines for the view, where y runs down: page y -80 with height -20
    // becomes view y 80 with height 20.
    EXPECT_EQ(std::get<pf::CRect>(mark->dataArray()[0]), pf::MakeRect(100, 80, 300, 20));
    EXPECT_EQ(static_cast<CMKAnnUnderlineObject*>(read[1].get())->style(), kMKAnnLineStyleDash);
    EXPECT_EQ(static_cast<CMKAnnCrosslineObject*>(read[2].get())->style(), kMKAnnLineStyleDotDash);
    auto* pencil = static_cast<CMKAnnPencilObject*>(read[3].get());
    EXPECT_EQ(pencil->arrayPoints(), Pencil()->arrayPoints());
    EXPECT_EQ(pencil->width(), 3);
    EXPECT_EQ(pencil->color(), pf::MakeColor(0, 0, 1));
    auto* note = static_cast<CMKAnnNoteObject*>(read[4].get());
    EXPECT_EQ(note->strContent(), u"a note \u4E2D");
    EXPECT_EQ(note->ptPosition(), pf::MakePoint(50, -700));
    // Set apart from a note just made by the user: one read from the file is not new.
    EXPECT_FALSE(note->bAddedNew());
}

TEST(PDFAnnotationTest, DashesAndDates)
{
    // None or one number counts as style 1, and three or four as 4. With two, the lengths decide:
    // 3 3 gives 2, while 2 5, a gap longer than its dash, gives 3.
    const struct {
        std::vector<double> dash;
        int32_t style;
    } cases[] = {{{}, 1}, {{3}, 1}, {{3, 3}, 2}, {{2, 5}, 3}, {{8, 4, 2, 4}, 4}, {{1, 2, 3}, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(CMKPDFAnnotation::lineStyleOfDash(c.dash.data(), int(c.dash.size())), c.style) << c.dash.size();
    // The time is taken as written: the +08'00' offset is dropped and the hour stays 03.
    EXPECT_EQ(CMKPDFAnnotation::createdTimeOfDate(u"D:20240102030405+08'00'"), u"2024-01-02 03:04:05");
    // Written by tools that leave the prefix out.
    EXPECT_EQ(CMKPDFAnnotation::createdTimeOfDate(u"20240102030405Z"), u"2024-01-02 03:04:05");
    // A date that stops after the year gives an empty string, not a time filled up with defaults.
    EXPECT_EQ(CMKPDFAnnotation::createdTimeOfDate(u"D:2024"), u"");
    EXPECT_TRUE(std::regex_match(pf::ToUTF8(CMKPDFAnnotation::getCurrentTime()),
                                 std::regex(R"(D:\d{14}[+-]\d\d'\d\d')")));
}

TEST(PDFAnnotationTest, DeletingANoteTakesOnlyItsPopupAndKeepsIndexes)
{
    // A foreign pop-up without a parent (index 0) must survive.
    PdfMemoryDocument book(OnePageBook("/Annots[20 0 R]", {{20, "<</Type/Annot/Subtype/Popup/Rect[0 0 9 9]>>"}}));
    ASSERT_TRUE(book.opened);
    CMKPDFAnnotation store(book.document.get());
    auto note = Note(u"one", 10, -790);
    auto highlight = Highlight({pf::MakeRect(100, -80, 300, -20)});
    ASSERT_EQ(store.addAnnot(note), 1);
    ASSERT_EQ(store.addAnnot(highlight), 1);
    // The foreign pop-up has index 0, the note 1, its own pop-up 2, and so the highlight 3.
    EXPECT_EQ(note->nIndex(), 1u);
    EXPECT_EQ(highlight->nIndex(), 3u);
    ASSERT_EQ(store.deleteAnnot(note), 1);
    // The note and its pop-up went; the highlight moved down with the list.
    EXPECT_EQ(highlight->nIndex(), 1u);
    ASSERT_NE(AnnotationAt(*book.document, 0), nullptr);
    // Without a /Parent that names the note, this pop-up is not the note's and stays, although it
    // has the same kind as the one removed.
    EXPECT_EQ(AnnotationAt(*book.document, 0)->GetKind(), kDPKAnnotPopup);
    EXPECT_EQ(AnnotationAt(*book.document, 1)->GetKind(), kDPKAnnotHighlight);
    EXPECT_EQ(AnnotationAt(*book.document, 2), nullptr);
    // An edit after the deletion reaches the highlight.
    highlight->setColor(pf::MakeColor(1, 0, 0));
    // The annotation to change is found through nIndex. Had the highlight kept its old index 3,
    // this would look past the end of a list of two.
    store.updateAnnObject(highlight);
    const double* color = nullptr;
    // GetColor answers the number of components, 3 for RGB, and points color at them.
    ASSERT_EQ(AnnotationAt(*book.document, 1)->GetColor(&color), 3);
    EXPECT_EQ(color[0], 1);
    EXPECT_EQ(color[1], 0);
    // A stale index of another kind edits nothing.
    auto stale = Note(u"stale", 0, 0);
    // Index 1 is now the highlight, but the object is a note. The kinds are compared before
    // anything is written, so the highlight gets no contents.
    stale->setNIndex(1);
    store.updateAnnObject(stale);
    EXPECT_EQ(AnnotationAt(*book.document, 1)->GetContents(), nullptr);
}

TEST(PDFAnnotationTest, HidesOnlyWhatTheKitDraws)
{
    // In order: a sound highlight, one whose corners reach y 20 in a rectangle ending at 10, an
    // ink with a stroke, an ink without, a note, a pop-up, and a square, which is no kit kind.
    const std::string annots =
        "/Annots[<</Type/Annot/Subtype/Highlight/Rect[0 0 10 10]/QuadPoints[0 10 10 10 0 0 10 0]>>"
        "<</Type/Annot/Subtype/Highlight/Rect[0 0 10 10]/QuadPoints[0 20 10 20 0 0 10 0]>>"
        "<</Type/Annot/Subtype/Ink/Rect[0 0 10 10]/InkList[[1 1 5 5]]>>"
        "<</Type/Annot/Subtype/Ink/Rect[0 0 10 10]>>"
        "<</Type/Annot/Subtype/Text/Rect[0 0 10 10]>>"
        "<</Type/Annot/Subtype/Popup/Rect[0 0 10 10]>>"
        "<</Type/Annot/Subtype/Square/Rect[0 0 10 10]>>]";
    PdfMemoryDocument book(OnePageBook(annots));
    ASSERT_TRUE(book.opened);
    CMKPDFAnnotation store(book.document.get());
    // Hiding keeps the page renderer from painting what the kit paints itself; whatever the kit
    // cannot draw has to stay visible, or it would vanish from the page.
    store.hiddenAnnot(1);
    // The highlight whose quadrilaterals overshoot its rectangle, and the
    // ink without strokes, are read without geometry: the page draws them.
    const bool hidden[] = {true, false, true, false, true, true, false};
    for (unsigned i = 0; i < std::size(hidden); ++i)
        EXPECT_EQ(!AnnotationAt(*book.document, i)->IsVisible(), hidden[i]) << i;
}

// One page of visible box and rotation, with a highlight, an ink point and
// a note both as the file keeps them and in page units: origin at the
// top-left corner of the page as shown, y upward.
struct PageSpaceCase {
    const char* name;
    const char* boxes; // entries of the page dictionary
    // Size after turning: a crop box 300 wide and 200 high is shown 200 by 300 when turned by a
    // quarter or three quarters.
    double shownWidth, shownHeight;
    // Corners in reading order, top left, top right, bottom left, bottom right as the reader sees
    // them. On a turned page the first corner is therefore not the top left one in file
    // coordinates.
    double quad[8]; // the highlight's quadrilateral in the file
    // For an upright page, x is file x minus the box's left and y is file y minus its top. Turned
    // by 90 degrees, the box's lower-left corner (50, 100) is the shown top left, so file (61,
    // 120) becomes x 120 - 100 = 20, y -(61 - 50) = -11.
    pf::CRect page; // ... in page units
    pf::CRect view; // ... in the view, one view point per page unit
    pf::CPoint inkFile, inkPage;
    // This order differs from a PDF /Rect, which is left, bottom, right, top, so the test that
    // builds the file rearranges the values.
    DPKRect noteFile; // left, top, right, bottom
    // The lower-left corner of the note as shown. Turned by 180 degrees, the shown origin is file
    // (350, 100), and the corner comes from the note's right and top: x 350 - 89 = 261, y -(135 -
    // 100) = -35.
    pf::CPoint anchor;
};

// The media box is 600 x 800 from the origin throughout.
const PageSpaceCase kPageSpaceCases[] = {
    {"upright from the origin", "", 600, 800, {100, 720, 400, 720, 100, 700, 400, 700},
     pf::MakeRect(100, -80, 300, -20), pf::MakeRect(100, 80, 300, 20), pf::MakePoint(100, 400),
     pf::MakePoint(100, -400), {50, 125, 79, 100}, pf::MakePoint(50, -700)},
    // A mark at file y 277-289 on a box from y 100 to 300 lies 11-23 below
    // the top of the page.
    {"crop box at (50, 100), 200 high", "/CropBox[50 100 350 300]", 300, 200,
     {70, 289, 110, 289, 70, 277, 110, 277}, pf::MakeRect(20, -11, 40, -12), pf::MakeRect(20, 11, 40, 12),
     pf::MakePoint(150, 200), pf::MakePoint(100, -100), {60, 135, 89, 110}, pf::MakePoint(10, -190)},
    {"crop box at (300, 500), 100 high", "/CropBox[300 500 500 600]", 200, 100,
     {320, 590, 360, 590, 320, 578, 360, 578}, pf::MakeRect(20, -10, 40, -12), pf::MakeRect(20, 10, 40, 12),
     pf::MakePoint(300, 500), pf::MakePoint(0, -100), {330, 595, 359, 570}, pf::MakePoint(30, -30)},
    // Turned pages: the text runs along the file's y (90, 270) or
    // leftward (180); the shown top-left corner moves with the turn.
    {"turned a quarter", "/CropBox[50 100 350 300]/Rotate 90", 200, 300, {61, 120, 61, 160, 73, 120, 73, 160},
     pf::MakeRect(20, -11, 40, -12), pf::MakeRect(20, 11, 40, 12), pf::MakePoint(150, 200),
     pf::MakePoint(100, -100), {60, 135, 89, 110}, pf::MakePoint(10, -39)},
    {"turned half", "/CropBox[50 100 350 300]/Rotate 180", 300, 200, {330, 111, 290, 111, 330, 123, 290, 123},
     pf::MakeRect(20, -11, 40, -12), pf::MakeRect(20, 11, 40, 12), pf::MakePoint(150, 200),
     pf::MakePoint(200, -100), {60, 135, 89, 110}, pf::MakePoint(261, -35)},
    {"turned three quarters", "/CropBox[50 100 350 300]/Rotate -90", 200, 300,
     {339, 280, 339, 240, 327, 280, 327, 240}, pf::MakeRect(20, -11, 40, -12), pf::MakeRect(20, 11, 40, 12),
     pf::MakePoint(150, 200), pf::MakePoint(100, -200), {60, 135, 89, 110}, pf::MakePoint(165, -290)},
};

// Serves both to build PDF source and to compare with PdfAnnotEntry, so the spaces inside the
// brackets matter. The stream writes whole numbers without a decimal point.
std::string Numbers(std::initializer_list<double> values)
{
    std::ostringstream text;
    text << "[";
    for (double v : values)
        text << " " << v;
    text << " ]";
    return text.str();
}

// The rectangle that bounds a quadrilateral, as the file writes it.
std::string QuadBounds(const double (&q)[8])
{
    // x values sit at even places and y values at odd ones. Taking minimum and maximum makes it
    // work for turned pages too: the half-turned case gives [ 290 111 330 123 ] although its first
    // corner is (330, 111).
    const auto [left, right] = std::minmax({q[0], q[2], q[4], q[6]});
    const auto [bottom, top] = std::minmax({q[1], q[3], q[5], q[7]});
    return Numbers({left, bottom, right, top});
}

// The top edge is y 0 and the bottom -shownHeight, whatever the page's box or rotation.
pf::CRect ShownPage(const PageSpaceCase& c) { return pf::MakeRect(0, -c.shownHeight, c.shownWidth, c.shownHeight); }
pf::CRect ShownView(const PageSpaceCase& c) { return pf::MakeRect(0, 0, c.shownWidth, c.shownHeight); }

TEST(PDFAnnotationTest, MarksInTheFileAreReadInPageUnits)
{
    for (const PageSpaceCase& c : kPageSpaceCases) {
        SCOPED_TRACE(c.name);
        const double* q = c.quad;
        // Written by hand rather than through the store, so a mistake made equally in writing and
        // reading cannot cancel out. The ink's rectangle leaves one unit around its single point.
        const std::string annots =
            "/Annots[<</Type/Annot/Subtype/Highlight/Rect" + QuadBounds(c.quad) + "/QuadPoints" +
            Numbers({q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]}) + ">>" +
            "<</Type/Annot/Subtype/Ink/Rect" +
            Numbers({c.inkFile.x - 1, c.inkFile.y - 1, c.inkFile.x + 1, c.inkFile.y + 1}) + "/InkList[" +
            Numbers({c.inkFile.x, c.inkFile.y}) + "]>>" + "<</Type/Annot/Subtype/Text/Rect" +
            Numbers({c.noteFile.left, c.noteFile.bottom, c.noteFile.right, c.noteFile.top}) + ">>]";
        PdfMemoryDocument book(OnePageBook(std::string(c.boxes) + annots));
        ASSERT_TRUE(book.opened);
        CMKPDFAnnotation store(book.document.get());
        auto objects = store.getAnnObjectsfromPage(1, ShownView(c), ShownPage(c));
        ASSERT_NE(objects, nullptr);
        const auto& read = *objects->annObjects();
        ASSERT_EQ(read.size(), 3u);
        auto* mark = static_cast<CMKAnnHighlightObject*>(read[0].get());
        ASSERT_EQ(mark->rectsArray().size(), 1u);
        EXPECT_EQ(mark->rectsArray()[0], c.page);
        ASSERT_EQ(mark->dataArray().size(), 1u);
        EXPECT_EQ(std::get<pf::CRect>(mark->dataArray()[0]), c.view);
        auto* pencil = static_cast<CMKAnnPencilObject*>(read[1].get());
        EXPECT_EQ(pencil->arrayPoints(), std::vector<pf::CPoint>{c.inkPage});
        EXPECT_EQ(static_cast<CMKAnnNoteObject*>(read[2].get())->ptPosition(), c.anchor);
    }
}

TEST(PDFAnnotationTest, MarksInPageUnitsAreWrittenInFileCoordinates)
{
    for (const PageSpaceCase& c : kPageSpaceCases) {
        SCOPED_TRACE(c.name);
        PdfMemoryDocument book(OnePageBook(c.boxes));
        ASSERT_TRUE(book.opened);
        CMKPDFAnnotation store(book.document.get());
        auto pencil = Pencil();
        // 30 to the right and 20 further down, which gives the stroke a second point to follow
        // through the round trip.
        const pf::CPoint second = pf::MakePoint(c.inkPage.x + 30, c.inkPage.y - 20);
        pencil->setArrayPoints({c.inkPage, second});
        ASSERT_EQ(store.addAnnot(Highlight({c.page})), 1);
        // Always at x 100 to 300 and y -200 to -212, which lies outside the smaller pages. It must
        // come back unchanged all the same: coordinates are converted, not clipped to the page.
        ASSERT_EQ(store.addAnnot(LineMark<CMKAnnCrosslineObject>(kMKAnnLineStyleSolid)), 1);
        ASSERT_EQ(store.addAnnot(pencil), 1);
        ASSERT_EQ(store.addAnnot(Note(u"n", c.anchor.x, c.anchor.y)), 1);
        store.saveAnnotation();

        PdfMemoryDocument reopened(BytesOf(book));
        ASSERT_TRUE(reopened.opened);
        CDPKAnnotation* highlight = AnnotationAt(*reopened.document, 0);
        ASSERT_NE(highlight, nullptr);
        const double* q = c.quad;
        // The same table as in the reading test, used the other way round: page units go in and
        // the file's corners must come out, in the same order.
        EXPECT_EQ(PdfAnnotEntry(highlight->Dictionary(), "QuadPoints"),
                  Numbers({q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]}));
        EXPECT_EQ(PdfAnnotEntry(highlight->Dictionary(), "Rect"), QuadBounds(c.quad));
        const std::string ink = PdfAnnotEntry(AnnotationAt(*reopened.document, 2)->Dictionary(), "InkList");
        const std::string first = Numbers({c.inkFile.x, c.inkFile.y});
        // The ink list is an array of strokes, hence the extra "[ " in front. The closing bracket
        // is cut off because the second point follows, and the space left at the end keeps 200
        // from matching 2000. rfind from position 0 tests for a prefix.
        EXPECT_EQ(ink.rfind("[ " + first.substr(0, first.size() - 1), 0), 0u) << ink;

        // And the store reads back what the kit gave it.
        CMKPDFAnnotation again(reopened.document.get());
        auto objects = again.getAnnObjectsfromPage(1, ShownView(c), ShownPage(c));
        ASSERT_NE(objects, nullptr);
        const auto& read = *objects->annObjects();
        // Four objects from five annotations, since the note's pop-up is not counted.
        ASSERT_EQ(read.size(), 4u);
        EXPECT_EQ(static_cast<CMKAnnHighlightObject*>(read[0].get())->rectsArray(), std::vector<pf::CRect>{c.page});
        EXPECT_EQ(static_cast<CMKAnnCrosslineObject*>(read[1].get())->rectsArray(),
                  LineMark<CMKAnnCrosslineObject>(kMKAnnLineStyleSolid)->rectsArray());
        EXPECT_EQ(static_cast<CMKAnnPencilObject*>(read[2].get())->arrayPoints(),
                  (std::vector<pf::CPoint>{c.inkPage, second}));
        EXPECT_EQ(static_cast<CMKAnnNoteObject*>(read[3].get())->ptPosition(), c.anchor);
    }
}

TEST(PDFAnnotationTest, ProtectedDocumentsStayByteIdentical)
{
    ScratchFolder folder;
    const std::string plain = folder.WriteFile("plain.pdf", OnePageBook());
    const std::string locked = folder.Join("locked.pdf");
    // An empty user password lets the document open without one, but with the limited rights of a
    // reader, not those of the owner.
    if (RunQpdf({"--encrypt", "", "owner", "128", "--use-aes=y", "--", plain, locked}) != 0)
        GTEST_SKIP() << "qpdf is not available";
    const std::string before = ScratchFolder::ReadFile(locked);
    {
        // The block closes the document and then the engine before the file is compared, so a
        // write made while closing would be noticed too. The engine is declared first because it
        // must outlive the document.
        PdfEngineHolder engine;
        CDPKDoc document;
        ASSERT_EQ(document.Open(folder.WideJoin("locked.pdf").c_str(), nullptr, 0), 1);
        CMKPDFAnnotation store(&document);
        // 0 means the annotation was not taken, where an open document answers 1. The empty list
        // below shows that nothing was added in memory either.
        EXPECT_EQ(store.addAnnot(Highlight({pf::MakeRect(100, -80, 300, -20)})), 0);
        EXPECT_EQ(store.addAnnot(Note(u"no", 1, 1)), 0);
        store.saveAnnotation();
        EXPECT_EQ(AnnotationAt(document, 0), nullptr);
    }
    EXPECT_EQ(ScratchFolder::ReadFile(locked), before);
}


// Every kit kind added through the store to a copy of a real book, saved,
// then checked by qpdf, listed by MuPDF's script runner, drawn by
// pdftoppm, listed by our own front end and read back by the store; a
// protected copy of the same book stays byte-identical.
TEST(PDFAnnotationTest, RealBookAnnotatedThroughTheStore)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(corpus, "cplusplus.pdf");
    ScratchFolder folder;
    const std::string path = folder.Join("book.pdf");
    // qpdf ends with 3 when it finished with warnings, which a real book may well cause, so that
    // is accepted.
    if (RunQpdf({"--empty", "--pages", corpus, "1-2", "--", path}) > 3)
        GTEST_SKIP() << "qpdf is not available";
    const std::string original = ScratchFolder::ReadFile(path);
    {
        PdfEngineHolder engine;
        CDPKDoc document;
        ASSERT_EQ(document.Open(folder.WideJoin("book.pdf").c_str(), nullptr, 0), 1);
        CMKPDFAnnotation store(&document);
        // Page units count down from the top of the page (an upright page
        // whose box starts at the origin): the file y below is y - top.
        const double top = VisibleTop(document);
        ASSERT_GT(top, 0);
        // With y given as 60 - top, the upper edge is at file y 60 and the height of -20 puts the
        // lower one at 40. The listing below therefore expects [20 40 120 60].
        ASSERT_EQ(store.addAnnot(Highlight({pf::MakeRect(20, 60 - top, 100, -20)})), 1);
        auto underline = LineMark<CMKAnnUnderlineObject>(kMKAnnLineStyleDash);
        underline->setRectsArray({pf::MakeRect(20, 120 - top, 100, -12)});
        ASSERT_EQ(store.addAnnot(underline), 1);
        auto cross = LineMark<CMKAnnCrosslineObject>(kMKAnnLineStyleSolid);
        cross->setRectsArray({pf::MakeRect(20, 160 - top, 100, -12)});
        ASSERT_EQ(store.addAnnot(cross), 1);
        auto pencil = Pencil();
        pencil->setArrayPoints(
            {pf::MakePoint(20, 200 - top), pf::MakePoint(60, 240 - top), pf::MakePoint(100, 210 - top)});
        ASSERT_EQ(store.addAnnot(pencil), 1);
        ASSERT_EQ(store.addAnnot(Note(u"real book note", 20, 260 - top)), 1);
        store.saveAnnotation();
    }
    const std::string saved = ScratchFolder::ReadFile(path);
    // Both comparisons are needed: growth shows that something was saved, the equal beginning that
    // it was appended after the old bytes.
    ASSERT_GT(saved.size(), original.size());
    EXPECT_EQ(saved.compare(0, original.size(), original), 0) << "an incremental update keeps the old bytes";

    std::string report;
    // The shell is there to join the error output to the report, so a failure shows qpdf's own
    // messages.
    EXPECT_EQ(RunTool("sh", {"-c", "qpdf --check '" + path + "' 2>&1"}, &report), 0) << report;

    // Prints one line for each annotation with its type, rectangle, flags and colour. For a note
    // it follows /Popup and appends the pop-up's values; an absent entry is recognised by its text
    // as well as its value.
    const std::string script = folder.WriteFile("list.js", R"(
var doc = new Document(scriptArgs[0]);
var page = doc.loadPage(0);
var annots = page.getAnnotations();
for (var i = 0; i < annots.length; ++i) {
    var o = annots[i].getObject();
    var p = o.get("Popup");
    var none = p === undefined || p === null || String(p) == "undefined" || String(p) == "null";
    var popup = none ? "" : " popup=" + p.get("Subtype") + " F=" + p.get("F") + " " + p.get("Rect");
    print(annots[i].getType() + " " + o.get("Rect") + " F=" + o.get("F") + " C=" + o.get("C") + popup);
}
)");
    std::string listing;
    const int listed = RunTool("mutool", {"run", script, path}, &listing);
    // 127 is the shell's status for a command not found and -1 stands for a start that failed;
    // both skip this part instead of failing the test.
    if (listed != 127 && listed != -1) {
        EXPECT_EQ(listed, 0);
        // Ink and note are expected without flags, hence F=undefined, while the text marks carry
        // 4. The pop-up has the same rectangle as its note.
        for (const char* line :
             {"Highlight [20 40 120 60] F=4 C=[0 1 0]", "Underline [20 108 120 120] F=4 C=[1 0 0]",
              "StrikeOut [20 148 120 160] F=4 C=[1 0 0]", "Ink [20 200 100 240] F=undefined C=[0 0 1]",
              "Text [20 260 49 285] F=undefined C=undefined popup=", "Popup F=28 [20 260 49 285]"})
            EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    }

    // pdftoppm draws the marks: the page differs from the book's own.
    const std::string before = folder.WriteFile("before.pdf", original);
    // 20 dots per inch in grey is enough to tell the pages apart and keeps the images small. If
    // either drawing fails, the comparison is left out.
    if (RunTool("pdftoppm", {"-r", "20", "-f", "1", "-l", "1", "-gray", path, folder.Join("after")}) == 0 &&
        RunTool("pdftoppm", {"-r", "20", "-f", "1", "-l", "1", "-gray", before, folder.Join("before")}) == 0) {
        std::string a, b;
        // pdftoppm adds a page number to the name it was given, so the images are found by how
        // their names begin. The check for .pgm keeps before.pdf from being taken for one.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Join(""))) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("after", 0) == 0 && name.ends_with(".pgm"))
                a = ScratchFolder::ReadFile(entry.path().string());
            if (name.rfind("before", 0) == 0 && name.ends_with(".pgm"))
                b = ScratchFolder::ReadFile(entry.path().string());
        }
        // Without this, a missing image would leave a empty and the comparison below would pass
        // for the wrong reason.
        EXPECT_FALSE(a.empty());
        EXPECT_NE(a, b);
    }

    // Our front end lists them after a reopen.
    const std::string orvia =
        (std::filesystem::path(ORVIA_RESOURCE_DIR).parent_path() / "tools" / "orvia").string();
    std::string info;
    // The tool may not have been built; then, or if it fails, this check is passed over.
    if (std::filesystem::exists(orvia) && RunTool(orvia, {"info", path, "--pages", "1", "--annots"}, &info) == 0) {
        for (const char* kind : {"Highlight", "Underline", "StrikeOut", "Ink", "Text", "Popup"})
            EXPECT_NE(info.find(std::string(" ") + kind + " "), std::string::npos) << kind << "\n" << info;
    }

    // And the store reads back five kit objects (the pop-up is the note's).
    PdfEngineHolder engine;
    // A new engine and document, as the first pair was closed before the file was read, so these
    // objects come from the disk.
    CDPKDoc reopened;
    ASSERT_EQ(reopened.Open(folder.WideJoin("book.pdf").c_str(), nullptr, 0), 1);
    CMKPDFAnnotation store(&reopened);
    auto objects = store.getAnnObjectsfromPage(1, kView, kPage);
    ASSERT_NE(objects, nullptr);
    // kView and kPage need not fit this book's page size: that would affect view positions, and
    // here just the number of objects is checked.
    EXPECT_EQ(objects->annObjects()->size(), 5u);
}

}  // namespace

}  // namespace ORVIA_UNITY_ID
