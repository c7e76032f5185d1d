/*
 * Checks page rendering up to the point of drawing: which requests are refused, how the view
 * becomes a matrix and a clip, and what the device is handed. Most tests bind a generated
 * document, start from the valid request made by Option and alter what they are about. A recording
 * device takes the place of a real one and notes attachment, clip rectangles and paths. The last
 * tests cover the page boxes and the unit conversions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/VELM/Document/Doc.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmDocDoubles.h"

namespace ORVIA_UNITY_ID {

namespace {

class DocRenderTest : public VelmBookTest {
protected:
    void Read(const std::string& xml)
    {
        Write(L"/Doc_0/Document.xml", xml);
        m_context.SetFormat(0x102, 16);
        m_doc.SetContext(&m_context);
        Bind(L"/Doc_0/Document.xml", m_context.GetSchemaSet()->GetDocumentSchema(), &m_doc);
        m_doc.SetPageFactory(MakeVelmTestPage);
    }

    // A request that passes every check for page 1, showing 200 by 300 units. The target is just
    // the address of a member, so it is non-null and stays valid as long as the fixture.
    __EK_RENDEROPTION Option() const
    {
        __EK_RENDEROPTION option;
        option.nPageIndex = 1;
        option.nDevType = 1;
        option.pDevTarget = const_cast<int*>(&m_target);
        option.rcView = {0, 0, 200, 300};
        return option;
    }

    CXEKDoc m_doc;
    int m_target = 1;
};

TEST_F(DocRenderTest, RequestsAreCheckedBeforeAnyDrawing)
{
    Read(VelmDocumentOfPages(2));
    // Both entry points make the same checks but have their own codes, 35 apart in each row, so a
    // code also tells which call refused the request.
    struct Case {
        const char* name;
        void (*change)(__EK_RENDEROPTION&);
        int code;
        int targetCode;
    } cases[] = {
        {"page 0", [](__EK_RENDEROPTION& o) { o.nPageIndex = 0; }, 20421139, 20421174},
        {"page beyond", [](__EK_RENDEROPTION& o) { o.nPageIndex = 3; }, 20421139, 20421174},
        {"no target", [](__EK_RENDEROPTION& o) { o.pDevTarget = nullptr; }, 20421140, 20421175},
        {"zoom 0", [](__EK_RENDEROPTION& o) { o.dScaleX = 0; }, 20421141, 20421176},
        {"zoom y negative", [](__EK_RENDEROPTION& o) { o.dScaleY = -1; }, 20421141, 20421176},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh request for each case keeps the changes from adding up.
        __EK_RENDEROPTION option = Option();
        c.change(option);
        EXPECT_EQ(m_doc.RenderPage(&option, nullptr), c.code);
        EXPECT_EQ(m_doc.RenderPageToTarget(&option, nullptr), c.targetCode);
    }
    EXPECT_EQ(m_doc.RenderPage(nullptr, nullptr), 5);
}

TEST_F(DocRenderTest, AViewOutsideThePageDrawsNothing)
{
    Read(VelmDocumentOfPages(1));
    VelmRecordingDevice device;
    __EK_RENDEROPTION option = Option();
    // The page ends at x = 200 and the view starts at 201. An empty overlap counts as success, and
    // the device is not even attached.
    option.rcView = {201, 0, 400, 300};
    EXPECT_EQ(m_doc.RenderOnDevice(&device, &option, nullptr, nullptr), 0);
    EXPECT_FALSE(device.attached);
    // The page is not left held by the render.
    m_doc.SetPageCacheSize(1);
    m_doc.ReleasePage(m_doc.GetPage(1));
    EXPECT_TRUE(m_doc.IsPageLoaded(1));
}

TEST_F(DocRenderTest, MatrixZoomsTurnsOffsetsThenScalesToDevicePixels)
{
    Read(VelmDocumentOfPages(1));
    __EK_RENDEROPTION option = Option();
    option.rcView = {10, 20, 110, 220};
    option.dScaleX = 2;
    option.dScaleY = 3;
    option.dOffsetX = 5;
    option.dOffsetY = 7;
    CFloatMatrix m;
    CXEKDoc::BuildRenderMatrix(option, 0.1, 254, 127, m);
    // (x, y) -> ((x - 10) * 2 + 5, (y - 20) * 3 + 7), then 0.1 mm a unit at
    // 254 and 127 dpi: 1 and 0.5 pixel per unit.
    EXPECT_NEAR(m.a, 2, 1e-5);
    EXPECT_NEAR(m.d, 1.5, 1e-5);
    // The offsets go through the zoom and the pixel scale: (-10 * 2 + 5) * 1 = -15 and (-20 * 3 +
    // 7) * 0.5 = -26.5.
    EXPECT_NEAR(m.e, -15, 1e-4);
    EXPECT_NEAR(m.f, -26.5, 1e-4);

    option.dRotate = 90;
    option.dOffsetX = 0;
    option.dOffsetY = 0;
    // A unit of 25.4 mm at 1 dpi is exactly one pixel, so only zoom and rotation remain visible in
    // the result.
    CXEKDoc::BuildRenderMatrix(option, 25.4, 1, 1, m);
    // Lies one unit to the right of the view's corner. Zooming first gives a length of 2; turning
    // first would let the y zoom act on it and give 3, so the expected 2 fixes the order.
    CDoubleVector point(10 + 1, 20);
    CFloatMatrix::TransformPoint(m, point);
    // One unit along x, zoomed by 2, turned a quarter the other way.
    EXPECT_NEAR(std::fabs(point.y), 2, 1e-4);
    EXPECT_NEAR(point.x, 0, 1e-4);
}

TEST_F(DocRenderTest, SmallRotationsClipWithARectangleLargerOnesWithAPath)
{
    Read(VelmDocumentOfPages(1));
    // The two angles lie on either side of 0.0001, below which the rotation is ignored for
    // clipping.
    for (double rotate : {0.00005, 0.0002}) {
        SCOPED_TRACE(rotate);
        VelmRecordingDevice device;
        device.dpi = 254;
        __EK_RENDEROPTION option = Option();
        option.dRotate = rotate;
        option.rcView = {-50, -50, 100, 100};
        EXPECT_EQ(m_doc.RenderOnDevice(&device, &option, nullptr, nullptr), 0);
        EXPECT_TRUE(device.attached);
        EXPECT_TRUE(device.detached);
        EXPECT_EQ(device.attachOption, 0);
        if (rotate < 0.0001) {
            ASSERT_EQ(device.rects.size(), 1u);
            // The page box cut by the view: 0..100 units, moved by the
            // view's corner, one pixel a unit.
            EXPECT_NEAR(device.rects[0].left, 50, 1e-2);
            // The view ends at 100, before the page's 200, and 100 + 50 = 150.
            EXPECT_NEAR(device.rects[0].right, 150, 1e-2);
            EXPECT_EQ(device.paths, 0);
        } else {
            EXPECT_TRUE(device.rects.empty());
            EXPECT_EQ(device.paths, 1);
        }
    }
}

TEST_F(DocRenderTest, ACallerRecordMakesTheAttachOptionOne)
{
    Read(VelmDocumentOfPages(1));
    VelmRecordingDevice device;
    __EK_RENDEROPTION option = Option();
    int record = 7;
    // A non-null record alone changes the option from 0 to 1; the device still gets the request's
    // own target.
    EXPECT_EQ(m_doc.RenderOnDevice(&device, &option, &record, nullptr), 0);
    EXPECT_EQ(device.attachOption, 1);
    EXPECT_EQ(device.attachTarget, option.pDevTarget);
}

TEST_F(DocRenderTest, PageAreaFallsBackToThePhysicalBox)
{
    Read(VelmDocumentOfPages(1));
    XEKPageArea& area = m_doc.commonData->pageArea;
    *area.physicalBox = CDoubleRect(1, 2, 31, 42);
    // The wrapped references bind to the pointers inside the area, so setting box to null clears
    // the member itself. GetPageArea needs that null to fall back.
    for (CDoubleRect*& box : {std::ref(area.applicationBox), std::ref(area.contentBox), std::ref(area.bleedBox)}) {
        delete box;
        box = nullptr;
    }
    __EK_BOX box;
    for (int type = 0; type < 4; ++type) {
        EXPECT_EQ(m_doc.GetPageArea(type, &box), 0) << type;
        EXPECT_EQ(box.left, 1);
        EXPECT_EQ(box.right, 31);
        EXPECT_EQ(box.bottom, 42);
    }
    area.contentBox = new CDoubleRect(5, 5, 6, 6);
    // Type 2 is the content box, which now answers for itself instead of falling back.
    EXPECT_EQ(m_doc.GetPageArea(2, &box), 0);
    EXPECT_EQ(box.right, 6);
    // Types run from 0 to 3; 4 has a code of its own.
    EXPECT_EQ(m_doc.GetPageArea(4, &box), 20421358);
}

TEST_F(DocRenderTest, PageAreaWithoutBoxesAnswersZerosAndTheTypesCode)
{
    Read(VelmDocumentOfPages(1));
    XEKPageArea& area = m_doc.commonData->pageArea;
    for (CDoubleRect*& box :
         {std::ref(area.physicalBox), std::ref(area.applicationBox), std::ref(area.contentBox), std::ref(area.bleedBox)}) {
        delete box;
        box = nullptr;
    }
    // Filled with ones, so the zeros below must have been written by the failing call.
    __EK_BOX box{1, 1, 1, 1};
    const int codes[] = {20421321, 20421332, 20421343, 20421354};
    for (int type = 0; type < 4; ++type) {
        EXPECT_EQ(m_doc.GetPageArea(type, &box), codes[type]);
        EXPECT_EQ(box.right, 0);
    }
    // A document that was never bound has no common data to ask, and reports this with a different
    // code from a missing box.
    CXEKDoc empty;
    EXPECT_EQ(empty.GetPageArea(0, &box), 20421310);
}

TEST_F(DocRenderTest, UnitsComeFromTheContextAsSinglePrecision)
{
    Read(VelmDocumentOfPages(1));
    m_context.SetUnit(0.1);
    EXPECT_EQ(m_doc.GetUnit(), 0.1f);
    // The double 0.1 is narrowed to float, so 10 units give about 1.000000015 mm; comparing with
    // exactly 1 would fail here.
    EXPECT_DOUBLE_EQ(m_doc.UnitToMM(10), 10 * double(0.1f));
    __EK_BOX box{0, 0, 254, 508};
    m_doc.BoxUnitToInch(&box);
    // 254 units of 0.1 mm are 25.4 mm, one inch; the tolerance absorbs the rounding of the float
    // unit.
    EXPECT_NEAR(box.right, 1, 1e-6);
    EXPECT_NEAR(m_doc.InchToUnit(1), 254, 1e-4);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
