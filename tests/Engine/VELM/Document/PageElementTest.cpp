/*
 * Tests how a page is edited and written back to XML, mostly through the page element that
 * EnsureElement returns. Tests on the PageElementTest fixture put XML parts into a package, load a
 * page at a chosen version and check what is written; the PageEdit tests open a whole book made
 * from EditPage and change boxes, objects, units, actions and templates. Edits are expected to
 * mark the element as modified, and saving the part clears that mark. Error codes are checked
 * along with results, since callers tell refused input from failed writes by them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageElement.h"
#include "Engine/VELM/Document/TemplatePage.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmOpenedBook.h"
#include "support/velm/VelmXmlOut.h"
#include "tools/gen/books/VelmMiniBook.h"
#include "tools/gen/books/VelmResPart.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr const wchar_t* kPagePath = L"/Doc_0/Pages/Page_0/Content.xml";
constexpr const wchar_t* kResPath = L"/Doc_0/Pages/Page_0/Res.xml";

// The resources the generated page names: its draw parameters, the units
// of its objects and clips, and the script its RunScript runs.
const std::string kPageRes =
    "<DrawParams><DrawParam ID='5'/><DrawParam ID='6'/></DrawParams>"
    "<Scripts><Script ID='14' LanguageType='JavaScript'><Code>x</Code></Script></Scripts>"
    "<Paths><Path ID='1000'><Rect>0 0 5 5</Rect></Path><Path ID='1001'><Rect>0 0 5 5</Rect></Path>"
    "<Path ID='1002'><Rect>0 0 5 5</Rect></Path><Path ID='1003'><Rect>0 0 5 5</Rect></Path>"
    "<Path ID='2000'><Rect>0 0 9 9</Rect></Path></Paths>";

// What the round trip compares for one page object; e and f are the offsets from its matrix. The
// defaulted comparison covers every field and compares the floats exactly.
struct ObjectRow {
    int32_t id;
    int32_t baseRef;
    int32_t drawParam;
    float e;
    float f;
    int clips;
    bool operator==(const ObjectRow&) const = default;
};

// Collects the rows in iteration order, so a changed order shows up as a difference too. With
// withIds false the ID is set to 0 in every row, which takes it out of the comparison; the round
// trip does this for version 1.0. A page without content gives an empty list.
std::vector<ObjectRow> Objects(const CXEKPage& page, bool withIds)
{
    std::vector<ObjectRow> rows;
    if (page.content == nullptr)
        return rows;
    CXEKPageObjectIterator iterator;
    iterator.Init(page.content->layer);
    while (iterator.Next()) {
        const CXEKPageObject* object = iterator.GetObject();
        rows.push_back({withIds ? object->id : 0, object->baseRef, object->drawParamId, object->ctm.e, object->ctm.f,
                        object->GetClipCount()});
    }
    return rows;
}

// The operation kinds of the actions in order.
std::vector<int> OperationKinds(const CXEKActions* actions)
{
    // No actions at all gives an empty list, so a page without an Actions element compares equal
    // to one with no writable operation.
    std::vector<int> kinds;
    if (actions != nullptr)
        actions->ForEachOperation([&](const CXEKActionOp* op) { kinds.push_back(op->GetKind()); });
    return kinds;
}

// Templates by ID for the pages of the tests.
class TemplateSource final : public IXEKTemplateSource {
public:
    bool FindTemplatePage(int32_t id, XEKTemplateRef* out) override
    {
        const auto found = pages.find(id);
        if (found == pages.end())
            return false;
        out->id = id;
        out->zOrderType = 1;
        out->page = found->second.get();
        return true;
    }
    std::map<int32_t, std::unique_ptr<CXEKPage>> pages;
};

// Writes the page to a memory stream and returns the text. The result goes back to the caller
// instead of being checked here, because some tests expect a failure; in that case the text is
// empty, not a partial page.
std::string WrittenPage(CXEKPage& page, int32_t profile, int32_t version, int* result)
{
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
    *result = page.EnsureElement()->WritePage(stream, profile, version);
    std::string text = *result == 0 ? VelmStreamText(stream) : std::string();
    // The text is already copied into a string at this point, so the stream can go.
    ReleaseStream(&stream);
    return text;
}

class PageElementTest : public VelmBookTest {
protected:
    // The page part bound at the version (read with the full profile's
    // schema, as a book of any profile is).
    std::unique_ptr<CXEKPage> Load(int32_t version, const std::string& xml, int level = 1)
    {
        // Puts the XML into the package first, as LoadContent reads the part from there.
        Write(kPagePath, xml);
        // Must come before LoadContent, which reads the page under the format set in the context.
        m_context.SetFormat(version, 16);
        auto page = std::make_unique<CXEKPage>();
        page->SetContext(&m_context);
        page->SetPath(kPagePath);
        EXPECT_EQ(page->LoadContent(level), 0);
        return page;
    }

    // For tests in which the write has to succeed; those that expect a failure call WrittenPage
    // and look at the result.
    std::string Written(CXEKPage& page, int32_t profile, int32_t version)
    {
        int result = -1;
        std::string text = WrittenPage(page, profile, version, &result);
        EXPECT_EQ(result, 0);
        return text;
    }
};

// Loads the generated page, writes it, loads the written text as a second page and compares the
// two, for three versions with four profiles each. What a version or profile can't hold is worked
// out beforehand and expected to be gone, and everything else has to come back.
TEST_F(PageElementTest, GeneratedPageComesBackPerVersionAndProfile)
{
    const struct {
        const char* text;
        int32_t version;
    } versions[] = {{"1.0", 0x100}, {"1.1", 0x101}, {"1.2", 0x102}};
    for (const auto& v : versions) {
        for (const int32_t profile : {1, 2, 8, 16}) {
            SCOPED_TRACE(std::string(v.text) + " profile " + std::to_string(profile));
            Write(kResPath, VelmResPartXml(kPageRes));
            auto first = Load(v.version, VelmPageXml(v.text), 2);
            const std::vector<ObjectRow> objects = Objects(*first, v.version >= 0x101);
            std::vector<int> kinds;
            // The expected list keeps the operations that may be written for this profile and
            // version. The writer has to leave out exactly the others and keep the order.
            for (const int kind : OperationKinds(first->actions))
                if (XEKActionOpWritable(kind, profile, v.version))
                    kinds.push_back(kind);
            const std::string text = Written(*first, profile, v.version);
            // Both pages use the same path and context, so the first one is released before its
            // part is overwritten.
            first.reset();

            auto second = Load(v.version, text, 2);
            // Template: the list from 1.2, its first ID in 1.1, none in 1.0.
            const std::vector<int> templates = v.version >= 0x102   ? std::vector<int>{3, 4}
                                               : v.version == 0x101 ? std::vector<int>{3}
                                                                    : std::vector<int>{};
            EXPECT_EQ(second->templateIDs != nullptr ? *second->templateIDs : std::vector<int>{}, templates);
            // These are ASSERTs where the next lines dereference what was checked.
            ASSERT_TRUE(second->HasOwnBox());
            EXPECT_EQ(*second->area.physicalBox, CDoubleRect(0, 0, 210, 297));
            EXPECT_EQ(*second->area.applicationBox, CDoubleRect(0, 0, 210, 297));
            EXPECT_EQ(*second->area.contentBox, CDoubleRect(0, 0, 200, 280));
            EXPECT_EQ(*second->area.bleedBox, CDoubleRect(0, 0, 212, 299));
            ASSERT_NE(second->pageRes, nullptr);
            EXPECT_EQ(*second->pageRes, std::vector<CWideString>{CWideString(kResPath)});
            // The content's own custom tag stays with it.
            ASSERT_NE(second->content->customTag, nullptr);
            EXPECT_EQ(second->content->customTag->front()->id, 9);
            EXPECT_EQ(Objects(*second, v.version >= 0x101), objects);
            EXPECT_EQ(OperationKinds(second->actions), kinds);
            // The time line is written from 1.2 on, and not for profile 1.
            const bool timeLine = v.version >= 0x102 && profile != 1;
            ASSERT_EQ(second->timeLine != nullptr, timeLine);
            if (timeLine) {
                ASSERT_EQ(second->timeLine->GetAnimationSetCount(), 1);
                EXPECT_EQ(*second->timeLine->GetAnimationSet(0)->refIDList, (std::vector<int>{10, 11}));
                EXPECT_EQ(second->timeLine->GetAnimationSet(0)->animations->size(), 4u);
            }
            // Written again: the same text.
            EXPECT_EQ(Written(*second, profile, v.version), text);
        }
    }
}

// The missing script doesn't stop the load, since Load itself expects success. It shows up at the
// write, and there only for a profile that writes RunScript: 16 fails, 8 does not.
TEST_F(PageElementTest, UnresolvedScriptFailsTheWriteInsteadOfWritingItsID)
{
    // No resource part: the RunScript of the page finds no script 14.
    auto page = Load(0x102, VelmPageXml("1.2"), 2);
    int result = -1;
    WrittenPage(*page, 16, 0x102, &result);
    EXPECT_EQ(result, 1094);
    // Where RunScript is not written at all nothing fails.
    WrittenPage(*page, 8, 0x102, &result);
    EXPECT_EQ(result, 0);
}

TEST_F(PageElementTest, TemplateAttributeOnlyForTheOwnList)
{
    // No resource part is written in this test, so the page is built without actions: a RunScript
    // could not find its script and would fail the write.
    VelmPageShape shape;
    shape.actions = false;
    shape.timeLine = false;
    // From the edited list of 5 and 7, version 1.2 writes both IDs, 1.1 only the first and 1.0 no
    // attribute at all.
    const struct {
        int32_t version;
        const char* written; // after the edit
    } cases[] = {{0x102, "Template=\"[5 7]\""}, {0x101, "Template=\"5\""}, {0x100, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto page = Load(c.version, VelmPageXml("1.0", shape));
        const std::vector<int> inherited{5, 7};
        // With 1 the list counts as inherited. The page uses it, but the write below must not turn
        // it into a Template attribute.
        page->SetTemplateIds(&inherited, 1);
        EXPECT_EQ(Written(*page, 16, c.version).find("Template="), std::string::npos);
        // Moved there and back: the same list, now the page's own.
        CXEKPageElement* element = page->EnsureElement();
        // Two moves turn 5, 7 into 7, 5 and back into 5, 7. The edit itself makes the list the
        // page's own, even though its contents end up unchanged.
        ASSERT_EQ(element->MoveTemplate(0, 1), 0);
        ASSERT_EQ(element->MoveTemplate(0, 1), 0);
        EXPECT_EQ(*page->templateIDs, inherited);
        const std::string text = Written(*page, 16, c.version);
        if (c.written == nullptr)
            EXPECT_EQ(text.find("Template="), std::string::npos);
        else
            EXPECT_NE(text.find(c.written), std::string::npos) << text;
    }
}

// The page holds its templates twice, as IDs in templateIDs and as resolved pages behind GetChild.
// Each edit has to change both in the same way, or the page would show other templates than it
// writes.
TEST_F(PageElementTest, TemplateEditsKeepBothListsInStep)
{
    // Declared before the page so that it is destroyed after it.
    TemplateSource source;
    for (const int id : {5, 7, 9})
        source.pages[id] = std::make_unique<CXEKPage>();
    CXEKPage page;
    const std::vector<int> ids{5, 7};
    page.SetTemplateIds(&ids, 0);
    page.SetTemplateSource(&source);
    CXEKPageElement* element = page.EnsureElement();
    // Only its ID matters for the insert: the list gains 9, and the resolved child is the source's
    // page 9, not this object. The test keeps ownership of it.
    std::unique_ptr<CXEKTemplatePage> nine(CXEKTemplatePage::Create());
    nine->id = 9;

    EXPECT_EQ(element->InsertTemplate(0, nullptr), 5);
    // An index past the end appends.
    ASSERT_EQ(element->InsertTemplate(99, nine.get()), 0);
    EXPECT_EQ(*page.templateIDs, (std::vector<int>{5, 7, 9}));
    // Called once, after the insert. The move and removal below are checked without calling it
    // again, so they have to keep the resolved pages in step themselves.
    page.ResolveTemplates();
    EXPECT_EQ(page.GetChild(2), source.pages[9].get());
    EXPECT_TRUE(element->IsModified());
    EXPECT_NE(page.unsavedChanges & CXEKPageElement::kUnsavedBit, 0u);

    // A move onto itself is refused like a bad index. The list has three entries here, so 3 is
    // already out of range.
    EXPECT_EQ(element->MoveTemplate(0, 0), 5);
    EXPECT_EQ(element->MoveTemplate(3, 0), 5);
    ASSERT_EQ(element->MoveTemplate(0, 1), 0);
    EXPECT_EQ(*page.templateIDs, (std::vector<int>{7, 5, 9}));
    EXPECT_EQ(page.GetChild(0), source.pages[7].get());
    EXPECT_EQ(page.GetChild(1), source.pages[5].get());

    // Of 7, 5, 9 index 3 doesn't exist; removing index 0 drops the 7 and leaves 5, 9.
    EXPECT_EQ(element->RemoveTemplate(3), 5);
    ASSERT_EQ(element->RemoveTemplate(0), 0);
    EXPECT_EQ(*page.templateIDs, (std::vector<int>{5, 9}));
    EXPECT_EQ(page.GetChild(1), source.pages[9].get());

    element->ClearTemplates();
    // Clearing leaves no list at all, not an empty one. A later move therefore gets its own code
    // and not the 5 for a bad index.
    EXPECT_EQ(page.templateIDs, nullptr);
    EXPECT_EQ(page.GetChild(0), nullptr);
    EXPECT_EQ(element->MoveTemplate(0, 1), CXEKPageElement::kMoveNoIdList);
}

// Pages of an opened book: the document's page area (0 0 200 200) is what
// pages without an Area of their own fall back to.
VelmBookPage EditPage()
{
    VelmBookPage page;
    // Text 6 names font 4, so a replacement limited to font 3 has a unit it must leave alone. Path
    // 7 is used by object 103 and twice inside composite 10, which makes it a unit that is still
    // needed after one of its objects goes.
    page.res = "<Fonts><Font ID='3' FontName='DejaVu Sans'/></Fonts>"
               "<Texts><Text ID='5' Font='3' Size='10'><TextCode x='10' y='20' CharDistance='4'>abca</TextCode>"
               "</Text><Text ID='6' Font='4' Size='10'><TextCode x='10' y='40'>aa</TextCode></Text></Texts>"
               "<Paths><Path ID='7' Fill='true'><Rect>0 0 5 5</Rect></Path>"
               "<Path ID='8' Fill='true'><Rect>0 0 2 2</Rect></Path></Paths>"
               "<CompositeGraphicUnits><CompositeGraphicUnit ID='10' Width='20' Height='20'>"
               "<Content><Layer><PageBlock ID='11'><PageObject ID='12' BaseRef='7' CTM='1 0 0 1 1 0'/>"
               "<PageObject ID='13' BaseRef='8' CTM='1 0 0 1 2 0'/><PageObject ID='14' BaseRef='7' CTM='1 0 0 1 3 0'/>"
               "</PageBlock></Layer></Content></CompositeGraphicUnit></CompositeGraphicUnits>";
    // One object in the background layer and four in the body. The highest object ID on the page
    // is 104, and new objects are expected to get higher ones.
    page.content = "<Layer Type='Background'><PageBlock ID='80'><PageObject ID='100' BaseRef='8'/></PageBlock></Layer>"
                   "<Layer><PageBlock ID='90'><PageObject ID='101' BaseRef='5'/><PageObject ID='102' BaseRef='6'/>"
                   "<PageObject ID='103' BaseRef='7' CTM='1 0 0 1 10 20'/>"
                   "<PageObject ID='104' BaseRef='10' CTM='1 0 0 1 50 60'/></PageBlock></Layer>";
    return page;
}

TEST(PageEditBoxes, AreaIsWrittenOnlyForOwnBoxes)
{
    VelmOpenedBook book({EditPage()});
    CXEKPage* page = book.Page(1);
    ASSERT_NE(page, nullptr);
    // Having no box of its own doesn't make GetPageBox fail: the next check gets an answer all the
    // same.
    ASSERT_FALSE(page->HasOwnBox());
    CDoubleRect box;
    ASSERT_EQ(page->GetPageBox(0, &box), 0);
    int result = -1;
    // The document's boxes answer, but the page part stays without an Area.
    EXPECT_EQ(WrittenPage(*page, 16, 0x102, &result).find("<Area"), std::string::npos);
    EXPECT_EQ(result, 0);

    // Only a bleed box of its own: the other boxes come from the document;
    // the content box (the physical box) only where it is required, the
    // bleed box only when it differs from the physical box.
    CXEKPageElement* element = page->EnsureElement();
    // In 1.0 and 1.1 the content box is expected even where it equals the physical box; in 1.2 it
    // is left out. The second case differs from the physical box by 0.00005, which counts as
    // equal, so no bleed box is written for it.
    const struct {
        CDoubleRect bleed;
        int32_t version;
        bool contentBox;
        bool bleedBox;
    } cases[] = {
        {CDoubleRect(0, 0, 200, 200), 0x102, false, false},
        {CDoubleRect(0, 0, 200.00005, 200), 0x102, false, false},
        {CDoubleRect(0, 0, 200, 200), 0x101, true, false},
        {CDoubleRect(0, 0, 200, 200), 0x100, true, false},
        {CDoubleRect(-3, -3, 203, 203), 0x102, false, true},
        {CDoubleRect(-3, -3, 203, 203), 0x100, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Box type 3 is the bleed box. Each call replaces the one set before, so all cases can
        // share one page.
        ASSERT_EQ(element->SetPageBox(3, &c.bleed), 0);
        const std::string text = WrittenPage(*page, 16, c.version, &result);
        ASSERT_EQ(result, 0);
        EXPECT_NE(text.find("<Area><PhysicalBox>0 0 200 200</PhysicalBox><ApplicationBox>0 0 200 200"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("<ContentBox>0 0 200 200</ContentBox>") != std::string::npos, c.contentBox);
        // The rectangle is given by its edges but written as position and size: from -3 to 203 is
        // a width of 206.
        EXPECT_EQ(text.find("<BleedBox>-3 -3 206 206</BleedBox>") != std::string::npos, c.bleedBox) << text;
    }
    // Types run from 0 to 3, so 4 is refused, and so is a missing rectangle.
    EXPECT_EQ(element->SetPageBox(4, &box), 5);
    EXPECT_EQ(element->SetPageBox(0, nullptr), 5);
}

TEST(PageEditBoxes, RotateTurnsBoxesAndObjects)
{
    VelmOpenedBook book({EditPage()});
    CXEKPage* page = book.Page(1);
    ASSERT_NE(page, nullptr);
    CXEKPageElement* element = page->EnsureElement();
    // Only the physical box is set, yet all four types must answer with the turned size, 297 by
    // 210, with the corner back at (0, 0).
    const CDoubleRect a4(0, 0, 210, 297);
    ASSERT_EQ(element->SetPageBox(0, &a4), 0);
    ASSERT_EQ(element->Rotate(90), 0);
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        CDoubleRect box;
        ASSERT_EQ(page->GetPageBox(type, &box), 0);
        EXPECT_NEAR(box.left, 0, 1e-3);
        EXPECT_NEAR(box.top, 0, 1e-3);
        EXPECT_NEAR(box.right, 297, 1e-3);
        EXPECT_NEAR(box.bottom, 210, 1e-3);
    }
    // The object at (10, 20) of the upright page is still on the turned page,
    // at the place the turn takes it to.
    CXEKPageObject* object = page->GetObjectById(103);
    ASSERT_NE(object, nullptr);
    // The object's matrix applied to the point (0, 0) gives the object's place on the page.
    CDoubleVector origin(0, 0);
    CFloatMatrix::TransformPoint(object->GetCTM(), origin);
    // The matrix holds floats and the turn goes through trigonometry or rounding, so places are
    // compared with a tolerance. The two places allowed below are (277, 10) and (20, 200).
    const auto at = [&](double x, double y) { return std::fabs(origin.x - x) < 1e-2 && std::fabs(origin.y - y) < 1e-2; };
    // A quarter turn either way round.
    EXPECT_TRUE(at(297 - 20, 10) || at(20, 210 - 10)) << origin.x << " " << origin.y;
    EXPECT_TRUE(element->IsModified());
}

TEST(PageEditObjects, NewObjectsJoinTheirLayerAndLeaveAgain)
{
    VelmOpenedBook book({EditPage()});
    CXEKPage* page = book.Page(1);
    ASSERT_NE(page, nullptr);
    // The page and its edit interface are two views of one object. Asking either for the other
    // must lead back to the same page, as the next checks show.
    auto* edit = static_cast<IXEKPageEdit*>(page->QueryInterface(CXEKPage::kPageEditInterfaceId));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->QueryInterface(CXEKPage::kPageInterfaceId), static_cast<IXEKPage*>(page));
    EXPECT_EQ(edit->QueryInterface(CXEKPage::kPageEditInterfaceId), edit);

    CXEKPageObject* before = page->GetObjectById(103);
    ASSERT_NE(before, nullptr);
    CXEKPageObject* added = nullptr;
    // Passing an object places the new one directly in front of it, here between 102 and 103.
    ASSERT_EQ(edit->AddObject(&added, before), 0);
    ASSERT_NE(added, nullptr);
    EXPECT_GT(added->id, 104);
    CXEKPageObject* background = nullptr;
    // Layer type 5 leads to the background layer, so the new object lands behind object 100 and
    // ahead of the whole body.
    ASSERT_EQ(edit->NewObjectInLayer(5, &background), 0);
    CXEKPageObject* inserted = nullptr;
    // Past the last layer: a new layer with a first block takes it.
    ASSERT_EQ(edit->InsertObject(7, 0, &inserted, nullptr), 0);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(page->content->GetLayerCount(), 3);

    // Every object of the page in drawing order, the new ones without a
    // unit too.
    const auto order = [&] {
        std::vector<int32_t> ids;
        // Goes through the layers and blocks directly instead of using the iterator. A block may
        // have no item list, and an item that is not a page object is skipped.
        for (const CXEKLayer* layer : *page->content->layer)
            for (const CXEKPageBlock* block : *layer->pageBlock)
                if (block->items != nullptr)
                    for (CXEKNode* item : *block->items)
                        if (auto* object = dynamic_cast<CXEKPageObject*>(item))
                            ids.push_back(object->id);
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<int32_t>{100, background->id, 101, 102, added->id, 103, 104, inserted->id}));
    EXPECT_TRUE(page->IsModified());
    // The edit also has to register the page with its context, next to the flag on the page
    // itself.
    EXPECT_EQ(page->GetContext()->GetModifiedNodes().count(page), 1u);

    EXPECT_EQ(edit->RemoveObject(added->id, 0), 0);
    EXPECT_EQ(edit->RemoveObject(inserted->id, 0), 0);
    EXPECT_EQ(edit->RemoveObject(background->id, 0), 0);
    // An ID that is not on the page answers 3005 and changes nothing.
    EXPECT_EQ(edit->RemoveObject(99999, 0), 3005);
    EXPECT_EQ(order(), (std::vector<int32_t>{100, 101, 102, 103, 104}));
}

TEST(PageEditObjects, RemovingAnObjectReleasesAUnitNoOtherObjectShows)
{
    VelmOpenedBook book({EditPage()});
    CXEKPage* page = book.Page(1);
    ASSERT_NE(page, nullptr);
    CXEKPageElement* element = page->EnsureElement();
    CXEKResourceSet* set = page->GetResourceSet();
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->FindResource(6, kXEKKindText), nullptr);
    // The 1 asks for the unit to be released along with the object. Text 6 is shown by object 102
    // alone, so it leaves the resource set.
    ASSERT_EQ(element->RemoveObject(102, 1), 0);
    EXPECT_EQ(set->FindResource(6, kXEKKindText), nullptr);
    // Path 7 is shown by object 103 and inside the composite: it stays, and
    // the page still draws.
    ASSERT_EQ(element->RemoveObject(103, 1), 0);
    EXPECT_EQ(page->GetObjectById(103), nullptr);
    // Level 3 needs path 7 for the composite of object 104, so this would fail if the path had
    // been released with object 103.
    EXPECT_EQ(page->EnsureLevel(3), 0);
}

// ExplodeComposite returns the number of inner objects, or -1 for an object that isn't a
// composite. Without an output array it only counts, so a caller can ask for the size first and
// then pass an array with that much room.
TEST(PageEditObjects, ExplodeCompositeOnlyForComposites)
{
    VelmOpenedBook book({EditPage()});
    CXEKPage* page = book.Page(1);
    ASSERT_NE(page, nullptr);
    CXEKPageElement* element = page->EnsureElement();
    CXEKPageObject* composite = page->GetObjectById(104);
    ASSERT_NE(composite, nullptr);
    CXEKPageObject* out[3] = {};
    EXPECT_EQ(element->ExplodeComposite(page->GetObjectById(103), out), -1);
    EXPECT_EQ(element->ExplodeComposite(nullptr, out), -1);
    // Counting changes nothing.
    EXPECT_EQ(element->ExplodeComposite(composite, nullptr), 3);
    EXPECT_FALSE(element->IsModified());
    EXPECT_EQ(page->GetObjectById(104), composite);

    ASSERT_EQ(element->ExplodeComposite(composite, out), 3);
    EXPECT_EQ(page->GetObjectById(104), nullptr);
    // The composite stands at (50, 60) and its inner objects at 1, 2 and 3 across. Each offset is
    // added to that of the composite: 50 + 1 = 51, and so on, while y stays 60.
    const float xs[] = {51, 52, 53};
    for (int n = 0; n < 3; ++n) {
        ASSERT_NE(out[n], nullptr);
        // The pieces become objects of the page that can be found by their own IDs, and the
        // composite's object is gone.
        EXPECT_EQ(page->GetObjectById(out[n]->id), out[n]);
        EXPECT_EQ(out[n]->GetCTM().e, xs[n]);
        EXPECT_EQ(out[n]->GetCTM().f, 60);
    }
}

// Grouping moves the objects into a new composite placed where they were:
// exploding the group gives them back at their places. A group with an
// object that is not on the page is refused before anything moves.
TEST(PageEditObjects, GroupedObjectsComeBackWhereTheyWere)
{
    VelmOpenedBook book({EditPage()});
    CXEKPage* page = book.Page(1);
    ASSERT_NE(page, nullptr);
    CXEKPageElement* element = page->EnsureElement();
    CXEKPageObject* objects[] = {page->GetObjectById(103), page->GetObjectById(104)};
    ASSERT_NE(objects[0], nullptr);
    ASSERT_NE(objects[1], nullptr);
    EXPECT_EQ(element->GroupObjects(nullptr, 2), nullptr);
    EXPECT_EQ(element->GroupObjects(objects, 0), nullptr);
    // Has the ID of an object on the page but is another instance. GroupObjects has to go by the
    // object itself, not by its ID, to refuse it.
    CXEKPageObject stray;
    stray.id = 103;
    CXEKPageObject* withStray[] = {objects[1], &stray};
    EXPECT_EQ(element->GroupObjects(withStray, 2), nullptr);
    // Object 104 came first in the refused list, so it would be missing here if objects were moved
    // one by one before the check.
    EXPECT_EQ(page->GetObjectById(104), objects[1]);
    EXPECT_FALSE(element->IsModified());

    CXEKPageObject* group = element->GroupObjects(objects, 2);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(page->GetObjectById(103), nullptr);
    EXPECT_EQ(page->GetObjectById(104), nullptr);
    EXPECT_EQ(page->GetObjectById(group->id), group);
    auto* composite = dynamic_cast<CXEKCompositeUnit*>(group->GetUnit());
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(group->GetBaseRef(), composite->id);
    // The group takes the place of object 103, the upper left of the two. Object 104 at (50, 60)
    // then lies at (40, 40) inside the group, and exploding adds the (10, 20) again.
    EXPECT_EQ(group->GetCTM().e, 10);
    EXPECT_EQ(group->GetCTM().f, 20);
    EXPECT_TRUE(element->IsModified());
    // The new composite has to be complete enough for the page to be brought to level 3.
    EXPECT_EQ(page->EnsureLevel(3), 0);

    CXEKPageObject* out[2] = {};
    ASSERT_EQ(element->ExplodeComposite(group, out), 2);
    ASSERT_NE(out[0], nullptr);
    ASSERT_NE(out[1], nullptr);
    EXPECT_EQ(out[0]->GetCTM().e, 10);
    EXPECT_EQ(out[0]->GetCTM().f, 20);
    EXPECT_EQ(out[1]->GetCTM().e, 50);
    EXPECT_EQ(out[1]->GetCTM().f, 60);
}

TEST(PageEditObjects, ReplaceCharChangesTheFontsTextUnitsOnly)
{
    VelmOpenedBook book({EditPage()});
    CXEKPage* page = book.Page(1);
    ASSERT_NE(page, nullptr);
    CXEKPageElement* element = page->EnsureElement();
    auto* five = dynamic_cast<CXEKTextUnit*>(page->GetObjectById(101)->GetUnit());
    auto* six = dynamic_cast<CXEKTextUnit*>(page->GetObjectById(102)->GetUnit());
    ASSERT_TRUE(five != nullptr && six != nullptr);
    // Replacing a character by itself is accepted and does nothing.
    EXPECT_EQ(element->ReplaceChar(3, L'a', L'a'), 0);
    EXPECT_EQ(five->firstTextCode->text, CWideString(L"abca"));
    EXPECT_EQ(element->ReplaceChar(3, L'a', L'z'), 0);
    // Both places of the letter change, the first and the last.
    EXPECT_EQ(five->firstTextCode->text, CWideString(L"zbcz"));
    // Unit 6 contains the letter too but uses another font.
    EXPECT_EQ(six->firstTextCode->text, CWideString(L"aa"));
    EXPECT_EQ(element->ReplaceCharInFont(nullptr, L'a', L'z'), 5);
}

TEST(PageEditObjects, ActionsAndTimeLineAreMadeOnceAndRemoved)
{
    VelmOpenedBook book({EditPage()});
    CXEKPage* page = book.Page(1);
    ASSERT_NE(page, nullptr);
    CXEKPageElement* element = page->EnsureElement();
    ASSERT_EQ(page->actions, nullptr);
    IXEKActions* actions = element->GetOrCreateActions();
    // The first call creates the object and hangs it on the page, and later calls return the same
    // one. The page keeps ownership, so the pointer is no longer valid after RemoveActions.
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions, static_cast<IXEKActions*>(page->actions));
    EXPECT_EQ(element->GetOrCreateActions(), actions);
    EXPECT_EQ(page->actions->GetParent(), page);
    CXEKPageAnimation* timeLine = element->GetOrCreateTimeLine();
    ASSERT_NE(timeLine, nullptr);
    EXPECT_EQ(element->GetOrCreateTimeLine(), timeLine);
    element->RemoveActions();
    element->RemoveTimeLine();
    EXPECT_EQ(page->actions, nullptr);
    EXPECT_EQ(page->timeLine, nullptr);
    EXPECT_TRUE(element->IsModified());
}

// Merging moves the layers of the source into the target and empties the source. The matrix
// applies to the incoming objects only.
TEST(PageEditObjects, MergeMovesTheSourceOnlyThroughTheMatrix)
{
    VelmOpenedBook book({EditPage(), EditPage()});
    CXEKPage* target = book.Page(1);
    CXEKPage* source = book.Page(2);
    ASSERT_TRUE(target != nullptr && source != nullptr);
    // The source's content has to be loaded before its layers can be counted, and the count has to
    // be taken before the merge empties it.
    ASSERT_EQ(source->EnsureLevel(2), 0);
    const int sourceLayers = source->content->GetLayerCount();
    const int targetLayers = target->content->GetLayerCount();
    CFloatMatrix shift;
    shift.e = 100;
    CXEKPageElement* element = target->EnsureElement();
    EXPECT_EQ(element->MergePage(nullptr, shift, 0, nullptr), CXEKPageElement::kMergeNoSource);
    ASSERT_EQ(element->MergePage(source, shift, 0, nullptr), 0);
    EXPECT_EQ(target->content->GetLayerCount(), sourceLayers + targetLayers);
    // The source no longer has the layers it gave away.
    EXPECT_EQ(source->content->GetLayerCount(), 0);
    // This page's own objects stay put; the merged ones moved by the matrix.
    std::vector<float> xs;
    // Only the objects showing units 7 and 10 are compared, since those have an offset of their
    // own. The target gives 10 and 50, the merged ones 10 + 100 and 50 + 100. The iterator stays
    // on the page's own layers: objects inside the composite do not appear in the list.
    CXEKPageObjectIterator iterator;
    iterator.Init(target->content->layer);
    while (iterator.Next())
        if (iterator.GetObject()->baseRef == 7 || iterator.GetObject()->baseRef == 10)
            xs.push_back(iterator.GetObject()->ctm.e);
    EXPECT_EQ(xs, (std::vector<float>{10, 50, 110, 150}));
    EXPECT_TRUE(element->IsModified());
}

// Detaching takes an object off its page without destroying it, and from then on the caller has to
// find it a new page. The unit has to be handed over separately, through the target's resource
// set.
TEST(PageEditObjects, DetachedObjectMovesToAnotherPage)
{
    VelmOpenedBook book({EditPage(), EditPage()});
    CXEKPage* target = book.Page(1);
    CXEKPage* source = book.Page(2);
    ASSERT_TRUE(target != nullptr && source != nullptr);
    CXEKPageObject* object = source->GetObjectById(102);
    ASSERT_NE(object, nullptr);
    // Fetched before the detach, to check later that the object still holds the same unit.
    CXEKGraphicUnit* unit = object->GetUnit();
    CXEKPageElement* from = source->EnsureElement();
    EXPECT_EQ(from->DetachObject(4242, 0), 3005);
    ASSERT_EQ(from->DetachObject(102, 0), 0);
    EXPECT_EQ(source->GetObjectById(102), nullptr);
    // The unit left the source's resources but lives on with the object.
    EXPECT_EQ(source->GetResourceSet()->FindResource(6, kXEKKindText), nullptr);
    EXPECT_EQ(object->GetUnit(), unit);
    EXPECT_TRUE(from->IsModified());

    CXEKPageElement* to = target->EnsureElement();
    EXPECT_EQ(to->AttachObject(nullptr), 5);
    // The unit goes into the target's resources before the object is attached, so that the object
    // arrives on a page that already has its unit.
    ASSERT_EQ(target->GetResourceSet()->EnsureElement()->AddResource(unit, 0, nullptr), 0);
    // The target has an object 102 as well. It is removed first so that the ID is free for the
    // incoming one.
    ASSERT_EQ(to->RemoveObject(102, 0), 0);
    ASSERT_EQ(to->AttachObject(object), 0);
    EXPECT_EQ(target->GetObjectById(102), object);
    // A text unit without an annotation goes to the body layer.
    EXPECT_EQ(target->content->FindLayerOfType(4)->FindParentBlockOf(object) != nullptr, true);
}

TEST_F(PageElementTest, GotosIntoARemovedRangeLeaveThePage)
{
    auto page = Load(0x101, VelmPageXml("1.1"));
    // Counts afresh on each call, since the removals change the action list.
    const auto gotos = [&] {
        int count = 0;
        for (const int kind : OperationKinds(page->actions))
            count += kind == CXEKActionOp::kGoto ? 1 : 0;
        return count;
    };
    ASSERT_EQ(gotos(), 1);
    CXEKPageElement* element = page->EnsureElement();
    // The Goto leads to page 2.
    ASSERT_EQ(element->RemoveGotosInRange(3, 5), 0);
    EXPECT_EQ(gotos(), 1);
    ASSERT_EQ(element->RemoveGotosInRange(1, 3), 0);
    EXPECT_EQ(gotos(), 0);
}

// No part is written for this path: the page comes from InitNewPage alone and is at level 2
// without a load. The path has to be set beforehand, as the folder of the new resource set is
// taken from it.
TEST_F(PageElementTest, NewPageGetsResourcesAndALayer)
{
    auto page = std::make_unique<CXEKPage>();
    page->SetContext(&m_context);
    page->SetPath(L"/Doc_0/Pages/Page_5/Content.xml");
    CXEKPageElement* element = page->EnsureElement();
    ASSERT_EQ(element->InitNewPage(), 0);
    EXPECT_EQ(page->GetLevel(), 2);
    ASSERT_NE(page->content, nullptr);
    EXPECT_EQ(page->content->GetLayerCount(), 1);
    ASSERT_NE(page->GetResourceSet(), nullptr);
    EXPECT_EQ(page->GetResourceSet()->folder, CWideString(L"/Doc_0/Pages/Page_5/"));
    CXEKPageObject* object = nullptr;
    ASSERT_EQ(element->NewObject(&object), 0);
    // The new layer already has a block, and without a given place the object goes there.
    EXPECT_EQ(page->content->GetLayer(0)->pageBlock->front()->items->size(), 1u);
}

TEST_F(PageElementTest, SavePartWritesAChangedPageIntoThePackage)
{
    VelmPageShape shape;
    shape.actions = false;
    Write(kResPath, VelmResPartXml(kPageRes));
    auto page = Load(0x102, VelmPageXml("1.2", shape), 2);
    CXEKPageElement* element = page->EnsureElement();
    // Unchanged: nothing is written, the part stays as it was.
    ASSERT_EQ(element->SavePart(16, 0x102, 1), 0);
    const CDoubleRect box(0, 0, 100, 150);
    ASSERT_EQ(element->SetPageBox(0, &box), 0);
    EXPECT_NE(page->unsavedChanges & CXEKPageElement::kUnsavedBit, 0u);
    // A successful save has to clear three marks: the element's modified state, the unsaved bit on
    // the page and the page's entry among the context's modified nodes. If one stayed, the page
    // would still count as changed.
    ASSERT_EQ(element->SavePart(16, 0x102, 1), 0);
    EXPECT_FALSE(element->IsModified());
    EXPECT_EQ(page->unsavedChanges & CXEKPageElement::kUnsavedBit, 0u);
    EXPECT_EQ(m_context.GetModifiedNodes().count(page.get()), 0u);
    page.reset();

    // A fresh page object, so the values below can only come from the saved part and not from
    // memory.
    auto again = std::make_unique<CXEKPage>();
    again->SetContext(&m_context);
    again->SetPath(kPagePath);
    ASSERT_EQ(again->LoadContent(2), 0);
    ASSERT_NE(again->area.physicalBox, nullptr);
    EXPECT_EQ(*again->area.physicalBox, box);
    ASSERT_NE(again->timeLine, nullptr);
    EXPECT_EQ(*again->pageRes, std::vector<CWideString>{CWideString(kResPath)});
}

// A memory stream that takes only so many bytes; later writes fail.
class LimitedStream final : public CEosDynamicMemoryStream {
public:
    explicit LimitedStream(int64_t limit) : m_limit(limit) {}
    int Write(const void* data, int64_t length) override
    {
        // A write that would pass the limit is refused whole and doesn't count. With a limit of 7,
        // a write of 5 bytes passes and one of 3 fails, but one of 2 after it would pass again.
        // The page writer therefore has to stop at the first failure, as a later success must not
        // hide it.
        if (m_written + length > m_limit)
            return EngineResult::kFailed;
        m_written += length;
        return CEosDynamicMemoryStream::Write(data, length);
    }

private:
    int64_t m_limit;
    int64_t m_written = 0;
};

TEST_F(PageElementTest, EveryFailedWriteIsReported)
{
    Write(kResPath, VelmResPartXml(kPageRes));
    auto page = Load(0x102, VelmPageXml("1.2"), 2);
    CXEKPageElement* element = page->EnsureElement();
    EXPECT_EQ(element->WritePage(nullptr, 16, 0x102), 5);
    int result = -1;
    // A full write gives the length that the loop below cuts short.
    const size_t total = WrittenPage(*page, 16, 0x102, &result).size();
    ASSERT_EQ(result, 0);
    // Cut anywhere, the write fails with a code, never with 0.
    std::set<int> codes;
    // A write that covers bytes a to b fails for each limit from a up to b - 1. Steps of 7
    // therefore hit every write of at least 7 bytes, while the loop stays short: one that covers
    // 100 to 110 fails at limit 105.
    for (size_t limit = 0; limit < total; limit += 7) {
        LimitedStream stream(static_cast<int64_t>(limit));
        const int written = element->WritePage(&stream, 16, 0x102);
        ASSERT_NE(written, 0) << limit;
        ASSERT_NE(written, 1) << limit;
        // Collects the distinct codes, so the check below can ask whether each step was reached by
        // some limit.
        codes.insert(written);
    }
    // The page's own steps answer with their places; the content, actions
    // and time line writers' own codes pass through.
    for (const int code : {CXEKPageElement::kWriteDeclaration, CXEKPageElement::kWriteTemplateList,
                           CXEKPageElement::kWriteAreaStart, CXEKPageElement::kWritePhysicalBox,
                           CXEKPageElement::kWriteContentBox, CXEKPageElement::kWriteBleedBox,
                           CXEKPageElement::kWritePageRes, CXEKPageElement::kWriteContentStart,
                           CXEKPageElement::kWriteContentTags, CXEKPageElement::kWriteActionsStart,
                           CXEKPageElement::kWriteTimeLineStart})
        EXPECT_EQ(codes.count(code), 1u) << code;
    // With room for exactly the whole page nothing may fail, which shows that the codes above came
    // from the limit.
    LimitedStream whole(static_cast<int64_t>(total));
    EXPECT_EQ(element->WritePage(&whole, 16, 0x102), 0);
}

// A resource in the page's own folder is written by its short path, while one elsewhere keeps its
// full path, and the order stays as read. Neither resource part is in the package here: reading at
// level 1 and writing work on the paths alone.
TEST_F(PageElementTest, ResourcePathsOutsideThePageFolderStayAbsolute)
{
    auto page = Load(0x102, "<?xml version='1.0' encoding='UTF-8'?><Page><PageRes>Res.xml</PageRes>"
                            "<PageRes>/Doc_0/Common/Res.xml</PageRes></Page>");
    const std::string text = Written(*page, 16, 0x102);
    EXPECT_NE(text.find("<PageRes>Res.xml</PageRes><PageRes>/Doc_0/Common/Res.xml</PageRes>"), std::string::npos)
        << text;
}

} // namespace

}  // namespace ORVIA_UNITY_ID
