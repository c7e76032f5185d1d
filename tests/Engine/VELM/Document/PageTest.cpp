/*
 * Checks how a page loads, finds its boxes, resolves templates, draws and answers hit tests. Most
 * tests build a page in memory from units, layers and blocks, bind it, draw it to a pixel or
 * call-logging target, and read back single pixels. The template tests feed pages through a small
 * ID-to-page map, while the later tests go through a document, either with a page factory or with
 * a whole opened book. Drawing a page first brings it to the level it needs, so tests that look at
 * the steps in between raise the level by hand. Pages obtained from a document stay held until
 * they are released to it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/PageContent/IXEKCancel.h"
#include "support/render/CallLogDevice.h"
#include "support/render/PixelTarget.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmDocDoubles.h"
#include "support/velm/VelmOpenedBook.h"
#include "support/velm/VelmScenePage.h"

namespace ORVIA_UNITY_ID {

namespace {

// The top byte is alpha, followed by red, green and blue, so all four are opaque.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

// The document's template list for the tests: templates by ID, each with
// its layering.
class TemplateList final : public IXEKTemplateSource {
public:
    // Leaves `out` untouched when the ID is unknown. An entry with a null page still counts as
    // found, which is how the tests tell a template that did not load from one that does not
    // exist.
    bool FindTemplatePage(int32_t id, XEKTemplateRef* out) override
    {
        ++lookups;
        const auto found = templates.find(id);
        if (found == templates.end())
            return false;
        *out = found->second;
        return true;
    }
    // A second call with the same ID replaces the entry. The tests keep the pages themselves and
    // pass plain pointers, or null for a template that did not load.
    void Add(int32_t id, CXEKPage* page, int32_t zOrderType) { templates[id] = XEKTemplateRef{id, zOrderType, page}; }

    std::map<int32_t, XEKTemplateRef> templates;
    int lookups = 0;
};

// A page without content of its own, for boxes and templates.
std::unique_ptr<CXEKPage> EmptyPage(CXEKDoc* doc = nullptr)
{
    // The content is put in by hand, so the page has something to bind and draw without reading a
    // part.
    auto page = std::make_unique<CXEKPage>(doc, 1, L"");
    page->content = new CXEKPageContent();
    page->content->SetParent(page.get());
    return page;
}

// Answers "stop" from the given call on.
class CancelAfter final : public IXEKDrawCancel {
public:
    explicit CancelAfter(int calls) : m_left(calls) {}
    // The count drops on each question and the test is made on the value before the drop: with 2,
    // the first two answers are false and the third is true. With 0 the very first answer is
    // already true. Later answers stay true because the count only falls further.
    bool IsCancelled() override { return m_left-- <= 0; }

private:
    int m_left;
};

} // namespace

TEST(PageTest, LevelsRiseInOrderAndAFailedParseKeepsTheLevel)
{
    VelmScenePage scene;
    scene.AddUnit(5, 0, 0, 10, 10);
    // The object has ID 1 and names unit 5. The two numbers differ so that a mix-up between object
    // ID and unit ID would show.
    CXEKPageObject* object = VelmScenePage::Place(VelmScenePage::AddBlock(scene.AddLayer()), 1, 5);
    EXPECT_EQ(scene.page.GetLevel(), 0);
    EXPECT_EQ(scene.page.LoadContent(1), 0);
    EXPECT_EQ(scene.page.GetLevel(), 1);
    scene.Bind();
    EXPECT_EQ(scene.page.GetLevel(), 2);
    EXPECT_NE(object->GetUnit(), nullptr);
    // Binding finds the object's unit but leaves its boundary uncomputed; that waits for level 3.
    EXPECT_FALSE(object->boundaryValid);
    // Level 3 draws once without a device: every object is prepared.
    EXPECT_EQ(scene.page.EnsureLevel(3), 0);
    EXPECT_EQ(scene.page.GetLevel(), 3);
    EXPECT_TRUE(object->boundaryValid);
    // Asking for a level already passed succeeds and does not take the page back down.
    EXPECT_EQ(scene.page.LoadContent(1), 0);
    EXPECT_EQ(scene.page.GetLevel(), 3);

    // A page whose part cannot be read answers a code each time and stays
    // at level 0, so a later request tries again.
    CXEKPage unreadable(nullptr, 1, L"/Doc_0/Pages/Page_9/Content.xml");
    // There is no document behind this page, so its part cannot be read.
    EXPECT_NE(unreadable.EnsureLevel(2), 0);
    // Draw loads what it needs by itself, so it reports the same kind of failure instead of
    // drawing an empty page.
    EXPECT_NE(unreadable.Draw(nullptr, CFloatMatrix(), nullptr, nullptr), 0);
    EXPECT_EQ(unreadable.GetLevel(), 0);
    EXPECT_EQ(unreadable.GetContent(), nullptr);
    EXPECT_EQ(unreadable.GetResourceSet(), nullptr);
}

TEST(PageTest, BoxesFallBackToOwnPhysicalBoxTemplatesAndTheDocument)
{
    CXEKDoc doc;
    // The document sets only a physical and a content box. A request for an application box must
    // therefore fall through to the physical one, while a content box is answered directly.
    doc.commonData = new XEKCommonData();
    doc.commonData->pageArea.physicalBox = new CDoubleRect(0, 0, 100, 200);
    doc.commonData->pageArea.contentBox = new CDoubleRect(5, 5, 95, 195);
    TemplateList list;
    std::unique_ptr<CXEKPage> boxless = EmptyPage(&doc);
    std::unique_ptr<CXEKPage> bleedOnly = EmptyPage(&doc);
    bleedOnly->area.bleedBox = new CDoubleRect(-2, -2, 52, 52);
    list.Add(3, boxless.get(), 1);
    list.Add(4, bleedOnly.get(), 1);

    std::unique_ptr<CXEKPage> own = EmptyPage(&doc);
    own->area.physicalBox = new CDoubleRect(0, 0, 210, 297);
    own->area.applicationBox = new CDoubleRect(10, 10, 200, 287);
    std::unique_ptr<CXEKPage> templated = EmptyPage(&doc);
    templated->SetTemplateSource(&list);
    // ID 99 is not in the list. The flag 1 goes with the expectation below that TemplatesInherited
    // answers true.
    const std::vector<int> ids{3, 4, 99};
    templated->SetTemplateIds(&ids, 1);
    std::unique_ptr<CXEKPage> bare = EmptyPage(&doc);

    // In `type`, 1 asks for the application box, 2 for the content box and 3 for the bleed box, as
    // the cases show.
    struct Case {
        const char* name;
        CXEKPage* page;
        int type;
        int result;
        CDoubleRect box;
    } cases[] = {
        {"own application box", own.get(), 1, 0, {10, 10, 200, 287}},
        {"content box falls to own physical box", own.get(), 2, 0, {0, 0, 210, 297}},
        {"bleed box falls to own physical box", own.get(), 3, 0, {0, 0, 210, 297}},
        // The boxless template is passed over; the one with only a bleed
        // box answers from its own fallbacks, which end at the document.
        {"template with a bleed box answers its bleed box", templated.get(), 3, 0, {-2, -2, 52, 52}},
        {"template without a content box asks the document", templated.get(), 2, 0, {5, 5, 95, 195}},
        {"document's physical box for an application box", bare.get(), 1, 0, {0, 0, 100, 200}},
        // Types above 3 skip the page's own boxes; the document refuses them.
        {"type 7 ends at the document", own.get(), 7, 20421358, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No expected box has these values, so a call that reports success without writing the box
        // fails the comparison.
        CDoubleRect box(-1, -1, -1, -1);
        EXPECT_EQ(c.page->GetPageBox(c.type, &box), c.result);
        if (c.result == 0) {
            EXPECT_EQ(box.left, c.box.left);
            EXPECT_EQ(box.top, c.box.top);
            EXPECT_EQ(box.right, c.box.right);
            EXPECT_EQ(box.bottom, c.box.bottom);
        }
    }
    // The ID that resolves to nothing is dropped; the others stay in order.
    ASSERT_EQ(templated->GetChildCount(), 2u);
    EXPECT_EQ(templated->GetChild(0), boxless.get());
    EXPECT_EQ(templated->GetChild(1), bleedOnly.get());
    // An index past the last template gives null, so callers need not check the count first.
    EXPECT_EQ(templated->GetChild(2), nullptr);
    EXPECT_TRUE(templated->TemplatesInherited());
    EXPECT_EQ(own->GetPageBox(1, nullptr), EngineResult::kInvalidArgument);
}

// A template entry whose part failed to load draws nothing, but the page
// keeps naming it, so saving the page does not lose the reference; an ID
// without any entry is dropped.
TEST(PageTest, AnUnloadedTemplateKeepsItsId)
{
    TemplateList list;
    std::unique_ptr<CXEKPage> loaded = EmptyPage();
    list.Add(3, loaded.get(), 1);
    list.Add(9, nullptr, 1);
    std::unique_ptr<CXEKPage> page = EmptyPage();
    page->SetTemplateSource(&list);
    // 9 has an entry without a page, 99 has no entry, and 3 is complete, so one list covers all
    // three outcomes.
    const std::vector<int> ids{9, 99, 3};
    page->SetTemplateIds(&ids, 0);
    page->ResolveTemplates();
    ASSERT_NE(page->templateIDs, nullptr);
    EXPECT_EQ(*page->templateIDs, (std::vector<int>{9, 3}));
    // Children and IDs are not parallel: the loaded page is child 0, though its ID 3 stands second
    // in templateIDs. An index from one list must not be used in the other.
    EXPECT_EQ(page->GetChild(0), loaded.get());
    EXPECT_EQ(page->GetChild(1), nullptr);
    CCallLogDevice device(16, 16);
    EXPECT_EQ(page->Draw(&device, CFloatMatrix(), nullptr, nullptr), 0);
}

// A template that names itself, or two that name each other, end: boxes
// fall to the document and each page draws once.
TEST(PageTest, TemplateCyclesEnd)
{
    CXEKDoc doc;
    doc.commonData = new XEKCommonData();
    doc.commonData->pageArea.physicalBox = new CDoubleRect(0, 0, 30, 30);
    TemplateList list;
    std::unique_ptr<CXEKPage> a = EmptyPage(&doc);
    std::unique_ptr<CXEKPage> b = EmptyPage(&doc);
    list.Add(1, a.get(), 1);
    list.Add(2, b.get(), 0);
    // Page a is template 1 and page b is template 2. The list given to b names a, and the list
    // given to a names both itself and b, which makes one direct cycle and one through two pages.
    const std::vector<int> toB{1};
    const std::vector<int> toA{1, 2};
    a->SetTemplateSource(&list);
    b->SetTemplateSource(&list);
    a->SetTemplateIds(&toA, 0);
    b->SetTemplateIds(&toB, 0);
    // Both have a box of their own, so the walk for a content box goes from
    // template to template until its depth ends at the document.
    a->area.bleedBox = new CDoubleRect(0, 0, 1, 1);
    b->area.bleedBox = new CDoubleRect(0, 0, 2, 2);
    CDoubleRect box;
    EXPECT_EQ(a->GetPageBox(2, &box), 0);
    // 30 is the document's physical box. The bleed boxes, 1 and 2 wide, must not be taken for a
    // content box.
    EXPECT_EQ(box.right, 30);
    CCallLogDevice device(16, 16);
    // Returning at all is the main point here, since following the cycle without a limit would
    // never end.
    EXPECT_EQ(a->Draw(&device, CFloatMatrix(), nullptr, nullptr), 0);
    EXPECT_EQ(b->Draw(&device, CFloatMatrix(), nullptr, nullptr), 0);
}

// Background templates first, the content, then the foreground templates,
// each template under the page's matrix.
TEST(PageTest, TemplatesDrawAroundTheContent)
{
    VelmScenePage background;
    background.AddUnit(1, 0, 0, 64, 64, kRed);
    VelmScenePage::Place(VelmScenePage::AddBlock(background.AddLayer()), 10, 1);
    background.Bind();
    VelmScenePage foreground;
    foreground.AddUnit(2, 40, 0, 64, 64, kBlue);
    VelmScenePage::Place(VelmScenePage::AddBlock(foreground.AddLayer()), 20, 2);
    foreground.Bind();
    VelmScenePage scene;
    scene.AddUnit(3, 20, 0, 50, 64, kGreen);
    VelmScenePage::Place(VelmScenePage::AddBlock(scene.AddLayer()), 30, 3);
    scene.Bind();
    TemplateList list;
    // Layering 0 puts a template in front of the content and 1 puts it behind.
    list.Add(7, &foreground.page, 0);
    list.Add(8, &background.page, 1);
    scene.page.SetTemplateSource(&list);
    // The foreground template is named first on purpose: if templates were drawn in list order,
    // the red one would cover the blue one.
    const std::vector<int> ids{7, 8};
    scene.page.SetTemplateIds(&ids, 0);

    PixelTarget target(64, 64);
    CDrawDevice device;
    ASSERT_TRUE(device.AttachTarget(1, &target.buffer, 0, nullptr, nullptr));
    // Halving turns units into pixels as follows: red spans x from 0 to 32, green from 10 to 25
    // and blue from 20 to 32. Pixel 15 is thus unit 30, inside green and left of blue.
    const CFloatMatrix half{0.5f, 0, 0, 0.5f, 0, 0};
    EXPECT_EQ(scene.page.Draw(&device, half, nullptr, nullptr), 0);
    device.DetachTarget();
    EXPECT_EQ(target.At(5, 5), kRed);    // background only
    EXPECT_EQ(target.At(15, 5), kGreen); // content over the background
    EXPECT_EQ(target.At(28, 5), kBlue);  // foreground over the content
    EXPECT_EQ(target.At(40, 40), kWhite); // beyond the half-size page
    // Drawing raised the page from the level 2 that Bind left it at.
    EXPECT_EQ(scene.page.GetLevel(), 3);
}

TEST(PageTest, TheCancelObjectStopsBetweenLayersBlocksAndObjects)
{
    // Number of times the cancel object lets drawing go on. 0 stops at the first question, and 100
    // is more than a page with two blocks asks for.
    struct Case {
        int answersBeforeStop;
        bool firstDrawn;
        bool secondDrawn;
    } cases[] = {
        {0, false, false},
        {100, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answersBeforeStop);
        VelmScenePage scene;
        CTestRectUnit* first = scene.AddUnit(1, 0, 0, 10, 10, kRed);
        CTestRectUnit* second = scene.AddUnit(2, 20, 0, 30, 10, kGreen);
        CXEKLayer* layer = scene.AddLayer();
        VelmScenePage::Place(VelmScenePage::AddBlock(layer), 1, 1);
        VelmScenePage::Place(VelmScenePage::AddBlock(layer), 2, 2);
        scene.Bind();
        CCallLogDevice device(64, 64);
        CancelAfter cancel(c.answersBeforeStop);
        // A stopped draw still returns 0, so a caller cannot tell from the code whether the page
        // is complete.
        EXPECT_EQ(scene.page.Draw(&device, CFloatMatrix(), nullptr, &cancel), 0);
        EXPECT_EQ(!first->drawn.empty(), c.firstDrawn);
        EXPECT_EQ(!second->drawn.empty(), c.secondDrawn);
    }
    // Stopping once the first block is drawn: its object shows, the second
    // block's does not.
    VelmScenePage scene;
    CTestRectUnit* first = scene.AddUnit(1, 0, 0, 10, 10, kRed);
    scene.AddUnit(2, 20, 0, 30, 10, kGreen);
    CXEKLayer* layer = scene.AddLayer();
    VelmScenePage::Place(VelmScenePage::AddBlock(layer), 1, 1);
    VelmScenePage::Place(VelmScenePage::AddBlock(layer), 2, 2);
    scene.Bind();
    // Reaching level 3 beforehand keeps the preparing pass out of the draw that is being measured.
    ASSERT_EQ(scene.page.EnsureLevel(3), 0);
    class StopAfterFirstBlock final : public IXEKDrawCancel {
    public:
        explicit StopAfterFirstBlock(const CTestRectUnit& unit) : m_unit(unit) {}
        // Tied to what was drawn rather than to a count of questions, so the test does not depend
        // on how often drawing asks.
        bool IsCancelled() override { return !m_unit.drawn.empty(); }

    private:
        const CTestRectUnit& m_unit;
    } stop(*first);
    // An entry left over from the preparing pass would make `stop` answer true at once, and the
    // red square would never appear.
    first->drawn.clear();
    CCallLogDevice device(64, 64);
    EXPECT_EQ(scene.page.Draw(&device, CFloatMatrix(), nullptr, &stop), 0);
    EXPECT_EQ(device.target.At(5, 5), kRed);
    EXPECT_EQ(device.target.At(25, 5), kWhite);
}

TEST(PageTest, HitTestsFindTheTopmostObjectBelowAStop)
{
    VelmScenePage scene;
    scene.AddUnit(1, 0, 0, 20, 20);
    CTestRectUnit* annotated = scene.AddUnit(2, 10, 10, 30, 30);
    // Only the second unit carries an annotation, which is what the last argument of HitTest
    // filters on.
    annotated->annot = new CXEKAnnot();
    scene.AddUnit(3, 50, 50, 60, 60);
    CXEKPageBlock* block = VelmScenePage::AddBlock(scene.AddLayer());
    // Objects placed later lie on top. The first two overlap from 10 to 20 in both directions, so
    // (15, 15) hits both of them.
    CXEKPageObject* below = VelmScenePage::Place(block, 11, 1);
    CXEKPageObject* top = VelmScenePage::Place(block, 12, 2);
    CXEKPageObject* far = VelmScenePage::Place(block, 13, 3);
    // No unit 99 exists, so this object stays without a unit after binding and must be left out of
    // the searches.
    CXEKPageObject* unresolved = VelmScenePage::Place(block, 14, 99);
    scene.Bind();
    CXEKPageObject stranger;

    EXPECT_EQ(scene.page.HitTest(15, 15, false), top);
    EXPECT_EQ(scene.page.HitTestBelow(15, 15, top, false), below);
    // An object that is not on the page sets no limit, so the search starts from the top as
    // HitTest does.
    EXPECT_EQ(scene.page.HitTestBelow(15, 15, &stranger, false), top);
    // The first object covers this point but has no annotation, so the filtered search finds
    // nothing.
    EXPECT_EQ(scene.page.HitTest(5, 5, true), nullptr);
    EXPECT_EQ(scene.page.HitTest(15, 15, true), top);
    EXPECT_EQ(scene.page.HitTest(40, 40, false), nullptr);

    XEKObjectInfo info;
    EXPECT_EQ(scene.page.GetObjectInfoAt(55, 55, &info), 1);
    EXPECT_EQ(info.objectId, 13);
    EXPECT_EQ(info.unitKind, kXEKKindPath);
    // Element 2 of the boundary is the right edge, here that of the square from 50 to 60.
    EXPECT_EQ(info.boundary[2], 60);
    EXPECT_EQ(info.hasAnnot, 0);
    EXPECT_EQ(info.actionEvent, 3);
    EXPECT_EQ(scene.page.GetObjectInfoAt(45, 45, &info), 0);

    // Mode 0 wants objects wholly inside the rectangle, 1 those that touch it, and 2 ignores the
    // rectangle. The corners may come in either order: {35, 35, -1, -1} is read as -1 to 35, which
    // holds the first two squares but not the one from 50 to 60. Results run from the bottom
    // object to the top one.
    struct Case {
        const char* name;
        CDoubleRect rect;
        int mode;
        std::vector<CXEKPageObject*> found;
    } cases[] = {
        {"inside, given right to left", {35, 35, -1, -1}, 0, {below, top}},
        {"touching", {25, 25, 55, 55}, 1, {top, far}},
        {"every object with a unit", {0, 0, 1, 1}, 2, {below, top, far}},
        {"none inside", {0, 0, 5, 5}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at 99 shows that the count is written even when nothing is found.
        uint32_t count = 99;
        CXEKPageObject** array = nullptr;
        EXPECT_EQ(scene.page.GetObjectsInRect(c.rect, c.mode, &count, &array), 0);
        ASSERT_EQ(count, c.found.size());
        EXPECT_EQ(array == nullptr, c.found.empty());
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(array[i], c.found[i]);
        // The array was handed out by the page and goes back to it. The empty case passes null
        // here.
        scene.page.ReleaseBuffer(array);
    }

    EXPECT_EQ(scene.page.GetObjectById(0), nullptr);
    EXPECT_EQ(scene.page.GetObjectById(12), top);
    EXPECT_EQ(scene.page.GetObjectById(14), nullptr); // its unit is missing
    EXPECT_NE(unresolved, nullptr);
}

TEST(PageTest, HiddenObjectsAreNotDrawn)
{
    VelmScenePage scene;
    scene.AddUnit(1, 0, 0, 10, 10, kRed);
    CXEKPageObject* object = VelmScenePage::Place(VelmScenePage::AddBlock(scene.AddLayer()), 1, 1);
    scene.Bind();
    // State type 0 is refused, while type 1 with value 0 hides the object.
    EXPECT_EQ(scene.page.SetObjectState(object, 0, 0), EngineResult::kInvalidArgument);
    EXPECT_EQ(scene.page.SetObjectState(object, 1, 0), 0);
    CCallLogDevice hidden(16, 16);
    scene.page.Draw(&hidden, CFloatMatrix(), nullptr, nullptr);
    EXPECT_EQ(hidden.target.At(5, 5), kWhite);
    scene.page.ClearObjectStates();
    // A fresh device, so that red can only come from this second draw.
    CCallLogDevice shown(16, 16);
    scene.page.Draw(&shown, CFloatMatrix(), nullptr, nullptr);
    EXPECT_EQ(shown.target.At(5, 5), kRed);
}

// A page of 40 x 20 units with a red square of 10 units in its top-left
// corner, made by the document's page cache.
class CornerPage final : public CXEKPage {
public:
    CornerPage(CXEKDoc* doc, uint32_t index) : CXEKPage(doc, index, L""), m_res(nullptr, L"/Doc_0/Res.xml")
    {
        area.physicalBox = new CDoubleRect(0, 0, 40, 20);
        content = new CXEKPageContent();
        content->SetParent(this);
        // The unit has to be in the resource part, and the part in the page's set, before
        // BindContent runs, because binding looks the unit up by its ID.
        m_res.EnsureElement()->AddResource(new CTestRectUnit(1, 0, 0, 10, 10, kRed), 1, nullptr);
        auto* layer = new CXEKLayer();
        content->layer = new std::vector<CXEKLayer*>{layer};
        layer->SetParent(content);
        VelmScenePage::Place(VelmScenePage::AddBlock(layer), 1, 1);
        CXEKResourceSet* set = GetResourceSet();
        // m_res is a member of this page, not a heap object, and is destroyed before the base
        // class. If the set owned its parts, it would delete memory it must not touch.
        set->ownsParts = false;
        set->parts.push_back(&m_res);
        BindContent();
    }

    // Matches the document's page factory: reports success through `result`, ignores the path and
    // returns a new page for the cache to keep.
    static CXEKPage* Make(CXEKDoc* doc, uint32_t index, const CWideString&, int* result)
    {
        *result = 0;
        return new CornerPage(doc, index);
    }

private:
    CXEKResourcePart m_res;
};

// Kept apart from PageTest because GoogleTest requires all tests of one suite to share the same
// fixture class.
class PageRenderTest : public VelmBookTest {};

// The page drawn through the document's RenderPage at quarter turns and
// offsets: the square lands where the request puts the page's corner.
TEST_F(PageRenderTest, RotationsAndOffsetsPlaceThePage)
{
    Write(L"/Doc_0/Document.xml", VelmDocumentOfPages(1));
    m_context.SetFormat(0x102, 16);
    CXEKDoc doc;
    doc.SetContext(&m_context);
    Bind(L"/Doc_0/Document.xml", m_context.GetSchemaSet()->GetDocumentSchema(), &doc);
    // Set before the first render, so that page 1 is a CornerPage when the document fetches it.
    doc.SetPageFactory(CornerPage::Make);
    // The offsets bring the turned page back into the target. A half turn alone would send the 40
    // x 20 page to negative coordinates, and the offset (40, 20) returns it to 0 to 40 by 0 to 20.
    struct Case {
        double rotate;
        double offsetX;
        double offsetY;
    } cases[] = {{0, 0, 0}, {0, 7, 5}, {90, 20, 40}, {180, 40, 20}, {270, 20, 0}, {90, 30, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rotate) + " " + std::to_string(c.offsetX));
        // 0.1 mm a unit at 254 dpi: a pixel a unit.
        PixelTarget target(64, 64, kWhite, kBitmapFormatOpaque, 254);
        __EK_RENDEROPTION option;
        option.nPageIndex = 1;
        option.pDevTarget = &target.buffer;
        option.rcView = {0, 0, 40, 20};
        option.dRotate = c.rotate;
        option.dOffsetX = c.offsetX;
        option.dOffsetY = c.offsetY;
        ASSERT_EQ(doc.RenderPage(&option, nullptr), 0);
        CFloatMatrix m;
        // A unit of 0.1 mm at 254 dpi is 0.1 / 25.4 * 254 = 1 pixel. The matrix carries one point
        // of the square and one blank point to the target; the fixed pixels checked further down
        // do not depend on it.
        CXEKDoc::BuildRenderMatrix(option, 0.1, 254, 254, m);
        CDoubleVector inside(5, 5);
        CDoubleVector blank(30, 15);
        CFloatMatrix::TransformPoint(m, inside);
        CFloatMatrix::TransformPoint(m, blank);
        for (const CDoubleVector& p : {inside, blank}) {
            // Pixels are read at these points next, so they must lie within the 64 x 64 target.
            ASSERT_GE(p.x, 0);
            ASSERT_GE(p.y, 0);
            ASSERT_LT(p.x, 64);
            ASSERT_LT(p.y, 64);
        }
        EXPECT_EQ(target.At(static_cast<int>(inside.x), static_cast<int>(inside.y)), kRed);
        EXPECT_EQ(target.At(static_cast<int>(blank.x), static_cast<int>(blank.y)), kWhite);
        // The square covers 10 x 10 = 100 pixels. The margin of 12 allows for one edge row of 10
        // gained or lost in turning, but not two.
        EXPECT_NEAR(target.Count(kRed), 100, 12);
        if (c.rotate == 180) {
            // Turned half way: the square is the far corner.
            EXPECT_EQ(target.At(35, 15), kRed);
        }
        // With offset (7, 5) the square covers 7 to 17 by 5 to 15, so pixel (8, 6) must be red.
        if (c.rotate == 0) {
            EXPECT_EQ(target.At(static_cast<int>(c.offsetX) + 1, static_cast<int>(c.offsetY) + 1), kRed);
        }
    }
}

// An object at opacity 0.5 goes through the layer guard: black over white
// comes out middle grey.
TEST(PageTest, TranslucentUnitsDrawThroughALayer)
{
    VelmScenePage scene;
    CTestRectUnit* unit = scene.AddUnit(1, 4, 4, 20, 20, 0xFF000000);
    unit->alpha = 0.5f;
    VelmScenePage::Place(VelmScenePage::AddBlock(scene.AddLayer()), 1, 1);
    scene.Bind();
    CCallLogDevice device(32, 32);
    EXPECT_EQ(scene.page.Draw(&device, CFloatMatrix(), nullptr, nullptr), 0);
    // Half of 255 is 127.5, close to 0x80, and the tolerance of 2 leaves room for rounding.
    EXPECT_TRUE(NearColor(device.target.At(10, 10), 0xFF808080, 2)) << std::hex << device.target.At(10, 10);
    EXPECT_EQ(device.target.At(2, 2), kWhite);
    EXPECT_EQ(device.Count("BeginLayer"), 1);
    EXPECT_EQ(device.Count("DrawLayer"), 1);
}


// The page the reading kit holds answers through its interface for its
// document (place, ID, unit), draws itself whatever page the request named,
// and goes back to the document's cache through the interface.
TEST(PageInterfaceTest, ThePageAnswersForItsDocumentDrawsItselfAndIsGivenBack)
{
    VelmBookPage square;
    // The path names no colour and is expected to come out black. The object's matrix moves it by
    // 100 units both ways.
    square.res = "<Paths><Path ID='7' Fill='true'><Rect>0 0 500 500</Rect></Path></Paths>";
    square.content = "<Layer><PageBlock ID='90'><PageObject ID='103' BaseRef='7' CTM='1 0 0 1 100 100'/>"
                     "</PageBlock></Layer>";
    // The square is on the middle page, so drawing a neighbour by mistake would leave the target
    // without black.
    VelmOpenedBook book({VelmBookPage(), square, VelmBookPage()});
    IXEKDoc* doc = book.Doc();
    ASSERT_NE(doc, nullptr);
    IXEKPage* page = doc->GetPage(2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPageIndex(), 2u);
    EXPECT_NE(page->GetPageId(), 0);
    EXPECT_EQ(page->GetPageId(), doc->GetPageId(2));
    EXPECT_NE(page->GetPageId(), doc->GetPageId(1));
    EXPECT_FLOAT_EQ(page->GetUnit(), doc->GetUnit());
    EXPECT_EQ(page->GetType(), 3);
    EXPECT_EQ(page->QueryInterface(IXEKPage::kInterfaceID), page);
    // Gives the implementing object behind the interface, which UnloadPage needs below.
    auto* object = static_cast<CXEKPage*>(page->QueryInterface(kXEKInterfaceObject));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<IXEKPage*>(object), page);

    CDoubleRect box;
    ASSERT_EQ(page->GetPageBox(1, &box), 0);
    PixelTarget byDoc(100, 100);
    PixelTarget byPage(100, 100);
    __EK_RENDEROPTION option;
    option.nPageIndex = 2;
    option.nDevType = kTargetBitmapBuffer;
    option.pDevTarget = &byDoc.buffer;
    option.rcView = __EK_BOX{box.left, box.top, box.right, box.bottom};
    // The page width in units times the unit in millimetres, divided by 25.4 and multiplied by 96,
    // is its width in pixels at 96 dpi. Dividing 100 by that fits the page to the target's width:
    // a page 210 mm wide would take about 794 pixels, so the scale would be about 0.126.
    option.dScaleX = option.dScaleY = 100.0 / ((box.right - box.left) * doc->GetUnit() / 25.4 * 96);
    ASSERT_EQ(doc->RenderPage(&option, nullptr), 0);
    // Names the wrong page on purpose. Render must ignore it and write the page's own index back
    // into the request.
    option.nPageIndex = 1;
    option.pDevTarget = &byPage.buffer;
    ASSERT_EQ(page->Render(&option, nullptr), 0);
    EXPECT_EQ(option.nPageIndex, 2);
    // Without this check, two blank targets would also pass the comparison that follows.
    EXPECT_GT(byPage.Count(0xFF000000), 0);
    EXPECT_EQ(byPage.pixels, byDoc.pixels);
    EXPECT_EQ(page->Render(nullptr, nullptr), EngineResult::kInvalidArgument);

    // Held by the caller until given back through the interface.
    auto* impl = static_cast<CXEKDoc*>(doc->QueryInterface(kXEKInterfaceObject));
    // UnloadPage answers 1 while the caller still holds the page and 0 once it has been released.
    // Neither pointer is used after that.
    EXPECT_EQ(impl->UnloadPage(object), 1);
    doc->ReleasePage(page);
    EXPECT_EQ(impl->UnloadPage(object), 0);
    // Releasing null must be harmless.
    doc->ReleasePage(nullptr);
}

// A page the caller holds is drawn as it is: its render takes nothing more
// from the page cache, where the document's render by index takes the page.
TEST(PageInterfaceTest, AHeldPageDrawsWithoutAnotherFetch)
{
    VelmOpenedBook book({VelmBookPage(), VelmBookPage()});
    IXEKDoc* doc = book.Doc();
    ASSERT_NE(doc, nullptr);
    auto* impl = static_cast<CXEKDoc*>(doc->QueryInterface(kXEKInterfaceObject));
    ASSERT_NE(impl, nullptr);
    IXEKPage* page = doc->GetPage(2);
    ASSERT_NE(page, nullptr);
    CDoubleRect box;
    ASSERT_EQ(page->GetPageBox(1, &box), 0);
    PixelTarget target(50, 50);
    __EK_RENDEROPTION option;
    option.nDevType = kTargetBitmapBuffer;
    option.pDevTarget = &target.buffer;
    option.rcView = __EK_BOX{box.left, box.top, box.right, box.bottom};
    option.dScaleX = option.dScaleY = 0.1;
    // Read after GetPage, so the fetch that obtained the page is already in the count.
    const uint64_t held = impl->PageAcquisitions();
    ASSERT_EQ(page->Render(&option, nullptr), 0);
    ASSERT_EQ(page->Render(&option, nullptr), 0);
    EXPECT_EQ(impl->PageAcquisitions(), held);
    // The request's page index was never set by this test; it is the one the page's own Render
    // wrote into it. Drawing by index takes the page from the cache, which adds one to the count.
    ASSERT_EQ(doc->RenderPage(&option, nullptr), 0);
    EXPECT_EQ(impl->PageAcquisitions(), held + 1);
    doc->ReleasePage(page);
}

}  // namespace ORVIA_UNITY_ID
