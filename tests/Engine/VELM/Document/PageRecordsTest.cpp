/*
 * Checks the records a page hands out about its text, runs, paths and images, and the enumerators
 * that yield the same units one at a time. The book has two pages: one with every kind of object
 * the tests need, and one with a single path for the answers given when a kind is absent. A Get
 * call returns the head of a linked list that stays readable until FreeRecords or until the same
 * call is made again. An enumerator must be moved with Next before it has a current object, and it
 * goes back through the matching release call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageEnumerators.h"
#include "Engine/VELM/Document/PageRecords.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "support/bytes/IfcFileBuilder.h"
#include "support/velm/VelmOpenedBook.h"

namespace ORVIA_UNITY_ID {

namespace {

// Text unit 5 (two runs) placed three times: without a draw parameter, with
// draw parameter 2 under a matrix within the identity tolerance, and scaled
// by 2 and moved; path 6 (even-odd, filled) with draw parameter 2 and path 7
// (default rule) without; an inline bitmap (image 8) and a part picture with
// no extension in its path and an annotation (image 9); an object whose unit
// does not exist.
VelmBookPage RecordsPage()
{
    VelmBookPage page;
    // Each unit here is shared by reference: objects in the content name a unit by BaseRef and a
    // draw parameter by its ID. The colours, width 2.5, join and cap of draw parameter 2 come back
    // in the expected values of the tests below.
    page.res = "<ColorSpaces><ColorSpace ID='1' Type='GRAY' BitsPerComponent='8'/></ColorSpaces>"
               "<DrawParams><DrawParam ID='2'><FillColor Value='R 10 20 30'/><StrokeColor Value='R 40 50 60'/>"
               "<Width>2.5</Width><Join>2</Join><Cap>1</Cap></DrawParam></DrawParams>"
               "<Fonts><Font ID='3' FontName='DejaVu Sans'/></Fonts>"
               "<Texts><Text ID='5' Font='3' Size='10'><TextCode x='10' y='20' CharDistance='4'>abc</TextCode>"
               "<TextCode x='10' y='40' CharDistance='4'>de</TextCode></Text></Texts>"
               "<Paths><Path ID='6' Fill='true' Rule='Even-Odd'><Start>0 0</Start><Line>10 0</Line>"
               "<Line>10 10</Line><Close>true</Close></Path><Path ID='7'><Rect>0 0 5 5</Rect></Path></Paths>"
               "<Images><ImageFileCluster ID='4' BaseLoc='c.ifc'/>"
               "<Image ID='8' Width='3' Height='2' UnitWidth='30' UnitHeight='20'>"
               "<Data><ImageFileEx BaseRef='4' Index='1' ColorSpace='1'/></Data></Image>"
               "<Image ID='9' Width='1' Height='1' UnitWidth='4' UnitHeight='5'>"
               "<Annot Type='Highlight' Creator='me' Flag='0' LastModDate='2024-01-01'/>"
               "<Data><ImageFile>noext</ImageFile></Data></Image></Images>";
    // IDs from 101 up belong to the page objects, single digits to the units they place. The tests
    // depend on telling the two apart, since text and path records carry the unit's ID while image
    // records carry the object's.
    page.content = "<Layer><PageBlock ID='90'>"
                   "<PageObject ID='101' BaseRef='5'/>"
                   "<PageObject ID='102' BaseRef='5' DrawParam='2' CTM='1 0 0 1 0.00005 0'/>"
                   "<PageObject ID='103' BaseRef='5' CTM='2 0 0 2 5 0'/>"
                   "<PageObject ID='104' BaseRef='6' DrawParam='2'/>"
                   "<PageObject ID='105' BaseRef='7'/>"
                   "<PageObject ID='106' BaseRef='8'/>"
                   "<PageObject ID='107' BaseRef='9'/>"
                   "<PageObject ID='108' BaseRef='999'/>"
                   "</PageBlock></Layer>";
    return page;
}

std::vector<VelmBookFile> RecordsFiles()
{
    IfcFileBuilder::IfcFile cluster;
    // The length of 8 is given because the bytes contain zeros, and a string built from the bare
    // literal would end at the first one. The size of 3 by 2 matches Image 8.
    cluster.groups.push_back({{{std::string("\x00\x80\xFF\x00\xFF\x00\x80\x00", 8), 3, 2}}});
    // The path without an extension serves the picture of Image 9, whose three bytes must come
    // back unchanged.
    return {{L"Pages/Page_0/Res/c.ifc", cluster.Build()}, {L"Pages/Page_0/Res/noext", {'x', 'y', 'z'}}};
}

// A page of one path and nothing else.
VelmBookPage PathOnlyPage()
{
    return {"<Layer><PageBlock ID='90'><PageObject ID='201' BaseRef='6'/></PageBlock></Layer>",
            "<Paths><Path ID='6'><Rect>0 0 5 5</Rect></Path></Paths>", ""};
}

// Collects the list into a vector so that records can be counted and indexed. It copies pointers
// only, so the result is of no use once the list is freed or replaced.
template <class Record>
std::vector<const Record*> Chain(const Record* head)
{
    std::vector<const Record*> records;
    for (; head != nullptr; head = head->next)
        records.push_back(head);
    return records;
}

class PageRecordsTest : public ::testing::Test {
protected:
    // Page 1 is the full page and page 2 the one with the single path; the order here sets the
    // numbers given to Page().
    PageRecordsTest() : m_book({RecordsPage(), PathOnlyPage()}, RecordsFiles()) {}

    CXEKPage& Page(uint32_t n = 1)
    {
        CXEKPage* page = m_book.Page(n);
        EXPECT_NE(page, nullptr);
        return *page;
    }

    VelmOpenedBook m_book;
};

} // namespace

TEST_F(PageRecordsTest, TextRecordsTakePlacementFontAndColours)
{
    CXEKPage& page = Page();
    XEKTextUnitInfo* head = nullptr;
    ASSERT_EQ(page.GetTextObjects(&head), 0);
    const auto records = Chain(head);
    ASSERT_EQ(records.size(), 3u);
    for (const XEKTextUnitInfo* record : records) {
        // All three records carry ID 5, the shared text unit, and not 101 to 103, the objects that
        // place it. The font is named by its own ID, 3.
        EXPECT_EQ(record->placement.id, 5);
        EXPECT_EQ(record->font.ident[0], 3);
        EXPECT_EQ(record->font.weight, 400);
        EXPECT_DOUBLE_EQ(record->font.size, 10);
        EXPECT_DOUBLE_EQ(record->size, 10);
        EXPECT_EQ(record->fill, 1);
        EXPECT_EQ(record->stroke, 0);
        EXPECT_EQ(record->readDirection, 0);
        // No clip: the empty clip rectangle.
        EXPECT_EQ(std::vector<double>(record->placement.clipBox, record->placement.clipBox + 4),
                  (std::vector<double>{0, 0, -1, -1}));
    }
    // Without a draw parameter the colours stay 0; with one, stroke comes
    // before fill.
    EXPECT_EQ(records[0]->strokeColor, 0u);
    EXPECT_EQ(records[0]->fillColor, 0u);
    // Colours are packed with full opacity on top, then red, green and blue: 40 50 60 is 28 32 3C
    // in hexadecimal, and the fill 10 20 30 is 0A 14 1E.
    EXPECT_EQ(records[1]->strokeColor, 0xFF28323Cu);
    EXPECT_EQ(records[1]->fillColor, 0xFF0A141Eu);
    EXPECT_EQ(std::vector<float>(records[2]->placement.ctm, records[2]->placement.ctm + 6),
              (std::vector<float>{2, 0, 0, 2, 5, 0}));
    // The boundary is handed over as the four edges left, top, right and bottom, not as a position
    // with a width and height.
    const CDoubleRect& boundary = page.GetObjectById(103)->GetBoundary();
    EXPECT_EQ(std::vector<double>(records[2]->placement.boundary, records[2]->placement.boundary + 4),
              (std::vector<double>{boundary.left, boundary.top, boundary.right, boundary.bottom}));
    EXPECT_EQ(page.FreeRecords(), 0);
}

// Runs of every text unit in page order; a matrix within 1e-4 of the
// identity copies box and positions, any other maps them; the positions
// stay readable after GetTextRuns returns.
TEST_F(PageRecordsTest, RunRecordsMapBoxAndPositionsThroughTheMatrix)
{
    CXEKPage& page = Page();
    // Objects 101, 102 and 103 place the same unit, so the runs taken from 101 serve as the
    // unmapped reference for all three.
    auto* unit = static_cast<CXEKTextUnit*>(page.GetObjectById(101)->GetUnit());
    XEKTextRunInfo* head = nullptr;
    ASSERT_EQ(page.GetTextRuns(&head), 0);
    const auto records = Chain(head);
    // Three placements of two runs each give six records. The remainder of i by 2 picks the run,
    // and records 4 and 5 belong to the scaled object 103.
    ASSERT_EQ(records.size(), 6u);
    for (size_t i = 0; i < records.size(); ++i) {
        const CXEKTextCode* run = unit->GetTextCode(static_cast<int>(i % 2));
        const XEKTextRunInfo& record = *records[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(std::wstring(record.text), std::wstring(run->text.GetString()));
        // The start x stays the run's own value even for object 103. Only the box and the
        // positions go through the matrix.
        EXPECT_DOUBLE_EQ(record.x, run->x);
        ASSERT_NE(record.positions, nullptr);
        // Object 103 is scaled by 2 and moved by 5 along x.
        const bool scaled = i >= 4;
        // An edge at 10 would become 2 * 10 + 5 = 25 for object 103. The tight tolerance matters
        // for object 102: mapping its shift of 0.00005 would be seen at 1e-9, so its positions
        // must have been copied.
        for (int c = 0; c < run->GetLength(); ++c)
            EXPECT_NEAR(record.positions[c], scaled ? 2 * run->charEdges[c] + 5 : run->charEdges[c], 1e-9);
        // Entries 0 and 2 of the box are along x and take both scale and shift. Entries 1 and 3
        // are along y and are only scaled, as the matrix moves nothing that way.
        const double expected[4] = {scaled ? 2 * run->box[0] + 5 : run->box[0], scaled ? 2 * run->box[1] : run->box[1],
                                    scaled ? 2 * run->box[2] + 5 : run->box[2], scaled ? 2 * run->box[3] : run->box[3]};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(record.box[k], expected[k], 1e-4);
    }
    // A second call replaces the list; the new one is as good.
    XEKTextRunInfo* again = nullptr;
    // From here on the earlier records must not be touched, since this call has replaced the list
    // they belong to.
    ASSERT_EQ(page.GetTextRuns(&again), 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->positions[1], unit->GetTextCode(0)->charEdges[1]);
    EXPECT_EQ(page.FreeRecords(), 0);
}

TEST_F(PageRecordsTest, PathRecordsGiveRuleColoursAndOps)
{
    CXEKPage& page = Page();
    XEKPathUnitInfo* head = nullptr;
    ASSERT_EQ(page.GetPathObjects(&head), 0);
    const auto records = Chain(head);
    ASSERT_EQ(records.size(), 2u);
    const XEKPathUnitInfo& evenOdd = *records[0];
    EXPECT_EQ(evenOdd.placement.id, 6);
    // The even-odd rule is reported as 2 and the default rule, seen on the second path, as 1.
    EXPECT_EQ(evenOdd.fillRule, 2);
    EXPECT_EQ(evenOdd.fill, 1);
    EXPECT_EQ(evenOdd.stroke, 1);
    EXPECT_DOUBLE_EQ(evenOdd.lineWidth, 2.5);
    EXPECT_EQ(evenOdd.fillColor, 0xFF0A141Eu);
    EXPECT_EQ(evenOdd.strokeColor, 0xFF28323Cu);
    const CXEKDrawParam* param = page.GetObjectById(104)->GetDrawParam();
    ASSERT_NE(param, nullptr);
    // Join is checked to be other than 0 first; otherwise a record whose join was never filled
    // could pass the comparison that follows.
    EXPECT_NE(param->GetLineJoin(), 0);
    EXPECT_EQ(evenOdd.join, param->GetLineJoin());
    EXPECT_EQ(evenOdd.cap, param->GetLineCap());
    // Start, two lines and the close make four operations in the order of the markup, so index 2
    // is the second line, to 10 10.
    ASSERT_EQ(evenOdd.opCount, 4);
    EXPECT_EQ(evenOdd.ops[0].opcode, kXEKPathOpStart);
    EXPECT_EQ(evenOdd.ops[2].opcode, kXEKPathOpLine);
    EXPECT_DOUBLE_EQ(evenOdd.ops[2].values[0], 10);
    EXPECT_DOUBLE_EQ(evenOdd.ops[2].values[1], 10);
    EXPECT_EQ(evenOdd.ops[3].opcode, kXEKPathOpClose);

    const XEKPathUnitInfo& plain = *records[1];
    // Path 7 has no draw parameter and no Fill, which shows the defaults: no filling, width 1.0,
    // colours and join 0. Its rectangle is one operation and is not broken into lines.
    EXPECT_EQ(plain.fillRule, 1);
    EXPECT_EQ(plain.fill, 0);
    EXPECT_DOUBLE_EQ(plain.lineWidth, 1.0);
    EXPECT_EQ(plain.fillColor, 0u);
    EXPECT_EQ(plain.join, 0);
    ASSERT_EQ(plain.opCount, 1);
    EXPECT_EQ(plain.ops[0].opcode, kXEKPathOpRect);
    EXPECT_EQ(page.FreeRecords(), 0);
}

TEST_F(PageRecordsTest, ImageRecordsCarryTheirFileData)
{
    CXEKPage& page = Page();
    XEKImageUnitInfo* head = nullptr;
    ASSERT_EQ(page.GetImageObjects(&head), 0);
    const auto records = Chain(head);
    ASSERT_EQ(records.size(), 2u);
    // Image records are named by their page object.
    EXPECT_EQ(records[0]->placement.id, 106);
    // The size is the unit's 30 by 20, not the 3 by 2 pixels of the bitmap.
    EXPECT_DOUBLE_EQ(records[0]->unitWidth, 30);
    EXPECT_DOUBLE_EQ(records[0]->unitHeight, 20);
    EXPECT_EQ(records[0]->embedded, 1);
    // The inline bitmap comes out as a complete BMP file. It starts with 'B', and its size must
    // exceed 54 bytes, the 14 of the file header plus the 40 of the usual info header, so there
    // are pixels behind them.
    EXPECT_EQ(std::wstring(records[0]->data.fileType), L"bmp");
    ASSERT_NE(records[0]->data.data, nullptr);
    EXPECT_EQ(records[0]->data.data[0], 'B');
    EXPECT_GT(records[0]->data.size, 54u);

    EXPECT_EQ(records[1]->placement.id, 107);
    // The file type comes from the extension of the picture's path. "noext" has none, so the type
    // is empty while the data is still delivered.
    EXPECT_EQ(std::wstring(records[1]->data.fileType), L"");
    ASSERT_EQ(records[1]->data.size, 3u);
    EXPECT_EQ(std::string(records[1]->data.data, records[1]->data.data + 3), "xyz");
    EXPECT_EQ(page.FreeRecords(), 0);
}

// A page without units of a kind answers its code with null and keeps no
// list of that kind.
TEST_F(PageRecordsTest, KindsWithoutUnitsAnswerTheirCodes)
{
    CXEKPage& page = Page(2);
    // The test object's address is just a handy pointer that isn't null and is never followed. It
    // shows that the calls clear the caller's pointer even when they fail.
    XEKTextUnitInfo* texts = reinterpret_cast<XEKTextUnitInfo*>(this);
    XEKTextRunInfo* runs = reinterpret_cast<XEKTextRunInfo*>(this);
    XEKImageUnitInfo* images = reinterpret_cast<XEKImageUnitInfo*>(this);
    XEKPathUnitInfo* paths = nullptr;
    // Each kind has its own code for having no units, so a caller can tell which kind was absent.
    // The path on the same page is still listed.
    EXPECT_EQ(page.GetTextObjects(&texts), 20940922);
    EXPECT_EQ(texts, nullptr);
    EXPECT_EQ(page.GetTextRuns(&runs), 20940967);
    EXPECT_EQ(runs, nullptr);
    EXPECT_EQ(page.GetImageObjects(&images), 20941042);
    EXPECT_EQ(images, nullptr);
    EXPECT_EQ(page.GetPathObjects(&paths), 0);
    EXPECT_EQ(Chain(paths).size(), 1u);
    // A missing output pointer answers 5 and not the code for having no text, although this page
    // has none.
    EXPECT_EQ(page.GetTextObjects(nullptr), 5);

    // A page that cannot be loaded still gives enumerators, over nothing.
    CXEKPage unreadable(nullptr, 1, L"/Doc_0/Pages/Page_9/Content.xml");
    std::unique_ptr<CXEKTextUnitEnumerator> units(unreadable.EnumerateTextUnits());
    ASSERT_NE(units, nullptr);
    EXPECT_FALSE(units->Next());
    XEKPathUnitInfo* none = nullptr;
    EXPECT_EQ(unreadable.GetPathObjects(&none), 20941005);
    EXPECT_EQ(none, nullptr);
}

TEST_F(PageRecordsTest, ObjectEnumeratorsFilterByKindAndAnnotation)
{
    CXEKPage& page = Page();
    // Runs an enumerator to its end, gathers the object IDs and hands it back to the page, so each
    // call below needs a new enumerator.
    const auto ids = [&](CXEKPageObjectEnumerator* enumerator) {
        std::vector<int32_t> seen;
        while (enumerator->Next())
            seen.push_back(enumerator->GetObject()->id);
        page.ReleaseObjectEnumerator(enumerator);
        return seen;
    };
    EXPECT_EQ(ids(page.EnumerateObjects(kXEKKindPath)), (std::vector<int32_t>{104, 105}));
    // The object without a resolved unit is never yielded.
    EXPECT_EQ(ids(page.EnumerateObjects(0)), (std::vector<int32_t>{101, 102, 103, 104, 105, 106, 107}));
    EXPECT_EQ(ids(page.EnumerateAnnotatedObjects()), (std::vector<int32_t>{107}));
    // An empty answer is a normal result here: the enumerator exists, and its first Next returns
    // false.
    EXPECT_EQ(ids(page.EnumerateObjectsWithCustomData()), (std::vector<int32_t>{}));

    CXEKPageObjectEnumerator* objects = page.EnumerateObjects(kXEKKindText);
    // Before the first Next there is no current object, and the transform is that of a default
    // matrix.
    EXPECT_EQ(objects->GetObject(), nullptr);
    EXPECT_TRUE(objects->GetTransform() == CFloatMatrix());
    objects->SetRunMode(true);
    EXPECT_TRUE(objects->IsRunMode());
    ASSERT_TRUE(objects->Next());
    ASSERT_TRUE(objects->Next());
    ASSERT_TRUE(objects->Next());
    // The third step reaches object 103, whose matrix scales by 2. The steps before it were 101
    // and 102, so the transform follows the current object.
    EXPECT_FLOAT_EQ(objects->GetTransform().a, 2);
    EXPECT_FALSE(objects->Next());
    // Running past the end clears the current object again, leaving the enumerator as it was
    // before its first step.
    EXPECT_EQ(objects->GetObject(), nullptr);
    page.ReleaseObjectEnumerator(objects);
    // Releasing null must be accepted, so a caller needn't test the pointer first.
    page.ReleaseObjectEnumerator(nullptr);
}

// Unit enumerators do nothing without a current object; a run enumerator
// walks the current unit's runs.
TEST_F(PageRecordsTest, UnitEnumeratorsWithoutACurrentObjectDoNothing)
{
    CXEKPage& page = Page();
    CXEKTextUnitEnumerator* texts = page.EnumerateTextUnits();
    ASSERT_NE(texts, nullptr);
    XEKTextUnitInfo record;
    // Fill answers 5 until Next has succeeded, and no run enumerator can be made without a current
    // unit.
    EXPECT_EQ(texts->Fill(&record), 5);
    EXPECT_EQ(texts->CreateRunEnumerator(), nullptr);
    ASSERT_TRUE(texts->Next());
    CXEKTextRunEnumerator* runs = texts->CreateRunEnumerator();
    ASSERT_NE(runs, nullptr);
    XEKTextRunInfo run;
    // A new run enumerator also stands in front of its first run, so it needs a Next of its own
    // before Fill works.
    EXPECT_EQ(runs->Fill(&run), 5);
    int count = 0;
    while (runs->Next()) {
        EXPECT_EQ(runs->Fill(&run), 0);
        ++count;
    }
    EXPECT_EQ(count, 2);
    delete[] run.positions;
    // The run enumerator walks the runs of the unit its parent stands on, so it is released before
    // the parent.
    CXEKTextUnitEnumerator::ReleaseRunEnumerator(runs);
    page.ReleaseTextUnitEnumerator(texts);
    page.ReleaseTextUnitEnumerator(nullptr);

    CXEKPathUnitEnumerator* paths = page.EnumeratePathUnits();
    XEKPathUnitInfo path;
    EXPECT_EQ(paths->Fill(&path), 5);
    ASSERT_TRUE(paths->Next());
    ASSERT_EQ(paths->Fill(&path), 0);
    EXPECT_NE(path.ops, nullptr);
    // The operations of a record filled by hand are released through this call, not by
    // FreeRecords. It also resets the pointer to null.
    CXEKPathUnitEnumerator::ReleaseOps(&path);
    EXPECT_EQ(path.ops, nullptr);
    page.ReleasePathUnitEnumerator(paths);

    CXEKImageUnitEnumerator* images = page.EnumerateImageUnits();
    XEKImageUnitInfo image;
    ASSERT_TRUE(images->Next());
    ASSERT_EQ(images->Fill(&image), 0);
    EXPECT_NE(image.data.data, nullptr);
    // Releasing the image data clears the pointer, the size and the file type together, so the
    // record no longer claims to hold a file.
    CXEKImageUnitEnumerator::ReleaseData(&image);
    EXPECT_EQ(image.data.data, nullptr);
    EXPECT_EQ(image.data.size, 0u);
    EXPECT_EQ(image.data.fileType[0], 0);
    page.ReleaseImageUnitEnumerator(images);
}

}  // namespace ORVIA_UNITY_ID
