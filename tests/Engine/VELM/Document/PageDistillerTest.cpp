/*
 * Drives the page distiller over a one-page book built in memory and checks text selection,
 * snapping, rectangle selection and the lookup of images, links and actions under a point. The
 * fixture opens the book, brings the page to level 3 so that its runs have boxes and character
 * edges, and keeps pointers to the distiller and the first two runs. Points on text are computed
 * from those runs, not written as fixed coordinates, so the tests don't hang on exact font
 * metrics. Select wraps the distiller's selection call and copies its output, which the tests then
 * compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageDistiller.h"
#include "Engine/VELM/Document/TextFragment.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "support/bytes/IfcFileBuilder.h"
#include "support/velm/VelmOpenedBook.h"

namespace ORVIA_UNITY_ID {

namespace {

// Characters 4 units apart. Two lines of text unit 5 (object 101), a third line in unit 6 (object
// 102), an inline bitmap at (100, 100), a filled square with a release
// action at (100, 150) and one with an annotation at (150, 150).
VelmBookPage DistillerPage()
{
    VelmBookPage page;
    page.res = "<ColorSpaces><ColorSpace ID='1' Type='GRAY' BitsPerComponent='8'/></ColorSpaces>"
               "<Fonts><Font ID='3' FontName='DejaVu Sans'/></Fonts>"
               "<Texts><Text ID='5' Font='3' Size='10'><TextCode x='10' y='20' CharDistance='4'>Hello world</TextCode>"
               "<TextCode x='10' y='40' CharDistance='4'>second line</TextCode></Text>"
               "<Text ID='6' Font='3' Size='10'><TextCode x='10' y='60' CharDistance='4'>third</TextCode></Text></Texts>"
               "<Paths><Path ID='11' Fill='true'>"
               "<Actions><Action Event='LMU'><URI URI='http://a/'/></Action></Actions><Rect>0 0 20 20</Rect></Path>"
               "<Path ID='12' Fill='true'>"
               "<Annot Type='Highlight' Creator='me' Flag='0' LastModDate='2024-01-01'/><Rect>0 0 20 20</Rect></Path></Paths>"
               "<Images><ImageFileCluster ID='4' BaseLoc='c.ifc'/>"
               "<Image ID='8' Width='3' Height='2' UnitWidth='30' UnitHeight='20'>"
               "<Data><ImageFileEx BaseRef='4' Index='1' ColorSpace='1'/></Data></Image></Images>";
    // The last two CTM numbers place a unit on the page. Path 11 is 20 by 20 and stands at (100,
    // 150), so it covers 100 to 120 across and 150 to 170 down, and the test point (110, 160) is
    // its middle. The 30 by 20 image at (100, 100) has its middle at (115, 110) in the same way.
    page.content = "<Layer><PageBlock ID='90'>"
                   "<PageObject ID='101' BaseRef='5'/><PageObject ID='102' BaseRef='6'/>"
                   "<PageObject ID='106' BaseRef='8' CTM='1 0 0 1 100 100'/>"
                   "<PageObject ID='111' BaseRef='11' CTM='1 0 0 1 100 150'/>"
                   "<PageObject ID='112' BaseRef='12' CTM='1 0 0 1 150 150'/>"
                   "</PageBlock></Layer>";
    return page;
}

std::vector<VelmBookFile> DistillerFiles()
{
    IfcFileBuilder::IfcFile cluster;
    // The length 8 must be given: the bytes contain zeros, the first one included, and a string
    // made from the literal alone would end there.
    cluster.groups.push_back({{{std::string("\x00\x80\xFF\x00\xFF\x00\x80\x00", 8), 3, 2}}});
    // The file name has to match the BaseLoc of image cluster 4 in the page's resources.
    return {{L"Pages/Page_0/Res/c.ifc", cluster.Build()}};
}

class PageDistillerTest : public ::testing::Test {
protected:
    // EXPECT is used here because gtest's ASSERT macros return from the function, which a
    // constructor doesn't allow.
    PageDistillerTest() : m_book({DistillerPage()}, DistillerFiles())
    {
        m_page = m_book.Page();
        EXPECT_NE(m_page, nullptr);
        // Runs are laid out by the first drawing.
        EXPECT_EQ(m_page->EnsureLevel(3), 0);
        m_distiller = static_cast<CXEKPageDistiller*>(m_page->QueryInterface(160));
        EXPECT_NE(m_distiller, nullptr);
        // The runs belong to the text unit, and the fixture only borrows them. The last test still
        // reads m_lineA after FreeRecords, so the unit has to outlive the distiller.
        auto* unit = static_cast<CXEKTextUnit*>(m_page->GetObjectById(101)->GetUnit());
        m_lineA = unit->GetTextCode(0);
        m_lineB = unit->GetTextCode(1);
    }

    // The middle of character c of the run (unplaced objects: unit space is
    // page space).
    static __EK_POS At(const CXEKTextCode* run, int c)
    {
        // charEdges[c] is the right edge of character c, so its left edge is the entry before it.
        // Character 0 has no entry before it and starts at the left side of the run's box. For c =
        // 4 the middle lies between charEdges[3] and charEdges[4].
        const double left = c == 0 ? run->box[0] : run->charEdges[c - 1];
        return {(left + run->charEdges[c]) / 2, (run->box[1] + run->box[3]) / 2};
    }

    // Holds copies, so a test can keep two selections side by side, as the forwards and backwards
    // ones are. The result starts at -1 so that an unset one can't pass for 0.
    struct Selection {
        int result = -1;
        std::wstring text;
        int boxCount = 0;
        std::vector<XEKTextBox> boxes;
    };
    Selection Select(const __EK_POS& start, const __EK_POS& end, int mode, int lineBreaks = 0, int mergeBoxes = 0)
    {
        Selection out;
        const XEKTextBox* boxes = nullptr;
        const wchar_t* text = nullptr;
        int length = 0;
        // lineBreaks sets what joins two lines of text: the drag test passes 1 and expects a
        // newline, the rectangle test leaves it 0 and gets a space.
        out.result = m_distiller->GetTextInfo(start, end, mode, &boxes, &out.boxCount, &text, &length, lineBreaks,
                                              mergeBoxes, 1);
        if (text != nullptr)
            out.text.assign(text, static_cast<size_t>(length));
        if (boxes != nullptr)
            out.boxes.assign(boxes, boxes + out.boxCount);
        return out;
    }

    // Declared before the pointers because they all lead into the book.
    VelmOpenedBook m_book;
    CXEKPage* m_page = nullptr;
    CXEKPageDistiller* m_distiller = nullptr;
    const CXEKTextCode* m_lineA = nullptr;
    const CXEKTextCode* m_lineB = nullptr;
};

} // namespace

// A drag starting on text selects in reading order from the start
// character to the end character, whichever way it goes.
TEST_F(PageDistillerTest, DragSelectsInReadingOrderBothWays)
{
    // Character 1 of the first line is the e of Hello and character 3 of the second is the o of
    // second; both ends are included. Each line gives one box, the first starting at the right
    // edge of the H.
    const Selection forwards = Select(At(m_lineA, 1), At(m_lineB, 3), 1, 1);
    ASSERT_EQ(forwards.result, 0);
    EXPECT_EQ(forwards.text, L"ello world\nseco");
    ASSERT_EQ(forwards.boxCount, 2);
    EXPECT_NEAR(forwards.boxes[0].left, m_lineA->charEdges[0], 0.01);
    EXPECT_NEAR(forwards.boxes[0].right, m_lineA->box[2], 0.01);
    EXPECT_NEAR(forwards.boxes[1].left, m_lineB->box[0], 0.01);
    EXPECT_NEAR(forwards.boxes[1].right, m_lineB->charEdges[3], 0.01);

    const Selection backwards = Select(At(m_lineB, 3), At(m_lineA, 1), 1, 1);
    ASSERT_EQ(backwards.result, 0);
    EXPECT_EQ(backwards.text, forwards.text);
    EXPECT_EQ(backwards.boxCount, 2);

    // Within one run the ends are swapped when the end comes first.
    const Selection reversed = Select(At(m_lineA, 6), At(m_lineA, 2), 1);
    // Characters 2 to 6 of "Hello world" are l, l, o, the space and w.
    ASSERT_EQ(reversed.result, 0);
    EXPECT_EQ(reversed.text, L"llo w");

    // A point on the run's far edge lies past its last character: the
    // selection ends with that character and reads nothing beyond it.
    const Selection toEdge = Select(At(m_lineA, 6), {m_lineA->box[2], At(m_lineA, 0).y}, 1);
    ASSERT_EQ(toEdge.result, 0);
    EXPECT_EQ(toEdge.text, L"world");
    ASSERT_EQ(toEdge.boxCount, 1);
    EXPECT_NEAR(toEdge.boxes[0].right, m_lineA->box[2], 0.01);
}

TEST_F(PageDistillerTest, PointsNearALineSnapToIt)
{
    // The offsets below are fractions of the line height and of the mean character width (11
    // characters in the run), so they scale with the font.
    const double height = m_lineA->box[3] - m_lineA->box[1];
    const double width = (m_lineA->box[2] - m_lineA->box[0]) / 11;
    const __EK_POS end = At(m_lineA, 6);
    struct Case {
        const char* name;
        __EK_POS start;
        uint32_t index;
    };
    const Case cases[] = {
        {"above the line at a character", {At(m_lineA, 4).x, m_lineA->box[1] - 0.3 * height}, 4},
        {"left of the line by half a character", {m_lineA->box[0] - 0.5 * width, At(m_lineA, 0).y}, 0},
        {"on a character", At(m_lineA, 2), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_distiller->TestTextStart(c.start, end), 1);
        // GetTextPositions turns the two points into object, run and character, with the snapped
        // start as the first position.
        __EK_GREFELEMPOS first;
        __EK_GREFELEMPOS last;
        ASSERT_EQ(m_distiller->GetTextPositions(c.start, end, &first, &last, 1), 0);
        EXPECT_EQ(first.objectId, 101);
        EXPECT_EQ(first.runIndex, 0u);
        EXPECT_EQ(first.charIndex, c.index);
        EXPECT_EQ(last.charIndex, 6u);
    }
    // Nothing lies ahead of a point right of and above all text.
    EXPECT_EQ(m_distiller->TestTextStart({150, 5}, {190, 8}), 2);
    EXPECT_EQ(m_distiller->GetTextRotation(At(m_lineA, 2), end), 0);
    EXPECT_EQ(m_distiller->HitTestText(At(m_lineA, 2).x, At(m_lineA, 2).y), 1);
    EXPECT_EQ(m_distiller->HitTestText(190, 5), 0);
}

TEST_F(PageDistillerTest, RectangleSelectsOverlappingRuns)
{
    const double mid = At(m_lineA, 4).x;
    struct Case {
        const char* name;
        __EK_POS start;
        __EK_POS end;
        const wchar_t* text;
    };
    // The second rectangle has no height and touches only characters 2 and 3, yet it takes the
    // whole run. The third reaches above and below the run and is cut by character: its right side
    // is in the middle of character 4, and that half is enough to include the o of Hello.
    const Case cases[] = {
        {"around both lines of the first unit",
         {m_lineA->box[0] - 1, m_lineA->box[1] - 1},
         {m_lineA->box[2] + 1, m_lineB->box[3] + 1},
         L"Hello world second line"},
        {"inside one run", At(m_lineA, 2), At(m_lineA, 3), L"Hello world"},
        {"over the first characters, taller than the run",
         {m_lineA->box[0] - 1, m_lineA->box[1] - 1},
         {mid, m_lineA->box[3] + 1},
         L"Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Selection got = Select(c.start, c.end, 2);
        ASSERT_EQ(got.result, 0);
        EXPECT_EQ(got.text, c.text);
    }
    // Another mode starting on an empty area selects by rectangle too.
    const Selection empty = Select({150, 5}, {190, 8}, 3);
    // Finding no text is a success with an empty result, not an error.
    EXPECT_EQ(empty.result, 0);
    EXPECT_EQ(empty.text, L"");
    EXPECT_EQ(empty.boxCount, 0);
}

TEST_F(PageDistillerTest, TextPositionsOfRunEnds)
{
    CXEKPageObject* text = m_page->GetObjectById(101);
    CXEKPageObject* other = m_page->GetObjectById(102);
    CXEKPageObject* path = m_page->GetObjectById(111);
    const CXEKTextCode* third = static_cast<CXEKTextUnit*>(other->GetUnit())->GetTextCode(0);
    struct Case {
        CXEKPageObject* object;
        const CXEKTextCode* run;
        int index;
        bool isEnd;
        int result;
        uint32_t charIndex;
    };
    // Index -1 stands for an end of the run: 11, the length of "Hello world", when isEnd is set,
    // otherwise 0. The refused cases are a missing object, a path object, a run of another
    // object's unit and a missing run.
    const Case cases[] = {
        {text, m_lineA, -1, true, 0, 11}, {text, m_lineA, -1, false, 0, 0}, {text, m_lineB, 5, false, 0, 5},
        {nullptr, m_lineA, 0, false, 1, 0}, {path, m_lineA, 0, false, 1, 0}, {text, third, 0, false, 1, 0},
        {text, nullptr, 0, false, 1, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        __EK_GREFELEMPOS position;
        EXPECT_EQ(CXEKPageDistiller::MakeTextPosition(cases[i].object, cases[i].run, cases[i].index, &position,
                                                      cases[i].isEnd),
                  cases[i].result);
        if (cases[i].result == 0) {
            EXPECT_EQ(position.charIndex, cases[i].charIndex);
        }
    }
}

TEST_F(PageDistillerTest, ImagesLinksAndActionsUnderAPoint)
{
    EXPECT_EQ(m_distiller->HitTestImage(115, 110), 1);
    EXPECT_EQ(m_distiller->HitTestImage(5, 190), 0);
    XEKImageHitInfo image;
    // Preset to show that the call leaves this field as the caller had it.
    image.reserved = 77;
    ASSERT_EQ(m_distiller->GetImageInfo(115, 110, &image), 0);
    EXPECT_EQ(image.reserved, 77);
    EXPECT_EQ(std::wstring(image.data.fileType), L"bmp");
    EXPECT_NE(image.data.data, nullptr);
    EXPECT_FLOAT_EQ(image.ctm[4], 100);
    EXPECT_DOUBLE_EQ(image.unitWidth, 30);
    EXPECT_EQ(image.fromPart, 0);
    // The distiller frees what it handed out before.
    XEKImageHitInfo again;
    ASSERT_EQ(m_distiller->GetImageInfo(115, 110, &again), 0);
    XEKImageHitInfo none;
    EXPECT_EQ(m_distiller->GetImageInfo(5, 190, &none), 20970257);

    XEKLinkHitInfo link;
    // Both squares count as links. The one with the action answers kind 1 and event 4, the
    // annotated one kind 0 and event 3.
    ASSERT_EQ(m_distiller->GetLinkInfo(110, 160, &link), 1);
    EXPECT_EQ(link.kind, 1);
    EXPECT_EQ(link.event, 4);
    EXPECT_EQ(link.operationKind, CXEKActionOp::kURI);
    EXPECT_DOUBLE_EQ(link.box[0], 100);
    ASSERT_EQ(m_distiller->GetLinkInfo(160, 160, &link), 1);
    EXPECT_EQ(link.kind, 0);
    EXPECT_EQ(link.event, 3);
    EXPECT_EQ(m_distiller->GetLinkInfo(5, 190, &link), 0);

    XEKURIInfo uri;
    // The event has to be the one GetLinkInfo reported for the point; event 3 at the same place
    // finds no action.
    ASSERT_EQ(m_distiller->GetActionInfo(110, 160, 4, &uri), 0);
    EXPECT_EQ(std::wstring(uri.uri), L"http://a/");
    EXPECT_EQ(m_distiller->GetActionInfo(110, 160, 3, &uri), 20970376);
}

// One distiller per page until the page frees its records; then a new one.
TEST_F(PageDistillerTest, PageKeepsOneDistillerUntilFreeRecords)
{
    EXPECT_EQ(m_page->QueryInterface(160), m_distiller);
    EXPECT_EQ(m_distiller->QueryInterface(160), static_cast<IXEKPageDistiller*>(m_distiller));
    EXPECT_EQ(m_distiller->QueryInterface(53), static_cast<IXEKPage*>(m_page));
    EXPECT_EQ(m_page->FreeRecords(), 0);
    // The old pointer must not be used after FreeRecords, and Select goes through m_distiller, so
    // it is fetched again first.
    m_distiller = static_cast<CXEKPageDistiller*>(m_page->QueryInterface(160));
    ASSERT_NE(m_distiller, nullptr);
    EXPECT_EQ(Select(At(m_lineA, 0), At(m_lineA, 4), 1).text, L"Hello");
}

}  // namespace ORVIA_UNITY_ID
