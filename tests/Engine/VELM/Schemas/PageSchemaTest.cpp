/*
 * Loads page parts through CXEKPage and compares both the bound object tree and the diagnostics
 * with what each format version gives. The fixture writes the XML to a fixed path, sets the
 * version on m_context and returns only the log text that this load added. One test walks a
 * well-formed generated page in versions 1.0, 1.1 and 1.2; the other feeds small faulty bodies and
 * matches the log string exactly. It ends with loads that must return an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "support/velm/VelmBookFixture.h"
#include "tools/gen/books/VelmMiniBook.h"

namespace ORVIA_UNITY_ID {

namespace {

// Several loads in one test share m_context, so its diagnostic log keeps growing and its format is
// whatever the last load set. Each load therefore sets the version again and marks its own start
// in the log.
class PageSchemaTest : public VelmBookTest {
protected:
    // Loads the page part as the document does: through the page itself.
    std::wstring LoadPage(int32_t version, const std::string& xml, CXEKPage& page, int* result)
    {
        // Each call overwrites the same part, so this has to come before LoadContent and use the
        // same path as SetPath below.
        Write(L"/Doc_0/Pages/Page_0/Content.xml", xml);
        m_context.SetFormat(version, 16);
        page.SetContext(&m_context);
        page.SetPath(L"/Doc_0/Pages/Page_0/Content.xml");
        // Taken before the load: entries from earlier cases fall below this count and are left out
        // of the returned text.
        const int before = m_context.GetDiagLog().GetCount();
        *result = page.LoadContent();
        return DescribeFrom(before);
    }
};

// Page objects below a block, depth first, counting the blocks on the way.
void CountTree(const std::vector<CXEKNode*>* items, int depth, int* objects, int* maxDepth)
{
    // A block without children may have no list at all. Returning before maxDepth is touched means
    // that such a block adds no level.
    if (items == nullptr)
        return;
    *maxDepth = std::max(*maxDepth, depth);
    // Blocks are descended into but not counted as objects, and other kinds of node are passed
    // over. Called with depth 1, a list of one object and one block that holds another object
    // gives 2 objects and a maximum depth of 2.
    for (const CXEKNode* item : *items) {
        if (const auto* block = dynamic_cast<const CXEKPageBlock*>(item))
            CountTree(block->items, depth + 1, objects, maxDepth);
        else if (dynamic_cast<const CXEKPageObject*>(item) != nullptr)
            ++*objects;
    }
}

TEST_F(PageSchemaTest, GeneratedPagesBindInEveryVersion)
{
    // The text goes into the generated XML and the number into the context that decides what may
    // bind, so the two must name the same version.
    const struct {
        const char* text;
        int32_t version;
    } versions[] = {{"1.0", 0x100}, {"1.1", 0x101}, {"1.2", 0x102}};
    // The shape fixes the numbers checked below: nesting 5 gives the depth of 5, and
    // clipsPerObject 2 gives the two entries in clips.
    VelmPageShape shape;
    shape.nesting = 5;
    shape.clipsPerObject = 2;
    for (const auto& v : versions) {
        SCOPED_TRACE(v.text);
        CXEKPage page;
        // Starts at a value other than 0, so the success check below cannot pass on the initial
        // value.
        int result = -1;
        EXPECT_EQ(LoadPage(v.version, VelmPageXml(v.text, shape), page, &result), L"");
        EXPECT_EQ(result, 0);
        // ASSERT is used where the next line dereferences the pointer. It leaves the whole test,
        // so a failure here also skips the versions still to come.
        ASSERT_NE(page.templateIDs, nullptr);
        EXPECT_EQ(*page.templateIDs, (std::vector<int>{3, 4}));
        ASSERT_NE(page.area.bleedBox, nullptr);
        EXPECT_EQ(*page.area.bleedBox, CDoubleRect(0, 0, 212, 299));
        ASSERT_NE(page.pageRes, nullptr);
        // Made absolute against the page part's folder.
        EXPECT_EQ(page.pageRes->front(), L"/Doc_0/Pages/Page_0/Res.xml");
        ASSERT_NE(page.content, nullptr);
        EXPECT_EQ(page.content->GetParent(), &page);
        EXPECT_EQ(page.content->customTag->front()->id, 9);
        // Two layers are required before index 1 is read. The second is the body layer that the
        // rest of the loop examines.
        ASSERT_EQ(page.content->layer->size(), 2u);
        const CXEKLayer* body = (*page.content->layer)[1];
        EXPECT_EQ(body->type.kind, 4);
        EXPECT_EQ((*page.content->layer)[0]->type.kind, 5);
        EXPECT_EQ(body->layout, 3);
        ASSERT_EQ(body->pageBlock->size(), 2u);
        const CXEKPageBlock* block = body->pageBlock->front();
        EXPECT_EQ(block->GetParent(), body);
        EXPECT_EQ(block->flag, 1);
        EXPECT_EQ(block->boundary, CDoubleRect(0, 0, 100, 100));
        // Both sides are booleans: the anchor name must be null in 1.0 and present from 1.1 on.
        EXPECT_EQ(block->anchorName != nullptr, v.version >= 0x101);
        int objects = 0;
        int depth = 0;
        // Starts at depth 1 for the items of the outermost block, so five nested blocks end at
        // exactly 5.
        CountTree(block->items, 1, &objects, &depth);
        EXPECT_EQ(objects, 4);
        EXPECT_EQ(depth, 5);
        // The innermost block's first object, with its clips.
        const CXEKPageBlock* inner = block;
        // Follows the first child down until it is no longer a block. The dynamic_cast in the
        // condition is what makes the static_cast in the body valid. Each block on the way needs
        // at least one item, because front() on an empty list is undefined.
        while (dynamic_cast<const CXEKPageBlock*>(inner->items->front()) != nullptr)
            inner = static_cast<const CXEKPageBlock*>(inner->items->front());
        // Takes the last item of the innermost block; the generated page puts a page object there,
        // which the cast relies on.
        const auto* object = static_cast<const CXEKPageObject*>(inner->items->back());
        EXPECT_EQ(object->GetParent(), inner);
        EXPECT_EQ(object->baseRef, 1003);
        EXPECT_EQ(object->ctm.e, 3);
        EXPECT_EQ(object->drawParamId, 5);
        // A 1.0 object has no ID of its own and takes a temporary one.
        EXPECT_NE(object->id, 0);
        // Temporary IDs are negative. Together with the check above, a 1.0 object must have an ID
        // below zero and a later one an ID above zero.
        EXPECT_EQ(object->id < 0, v.version < 0x101);
        ASSERT_NE(object->clips, nullptr);
        ASSERT_EQ(object->clips->size(), 2u);
        const XEKClipArea& clip = object->clips->back()->area->front();
        EXPECT_EQ(clip.pageObject, 2001);
        EXPECT_EQ(clip.drawParam, 6);
        // From 1.1 on the area carries its own matrix with a = 2. A 1.0 area stays at the identity
        // matrix its record starts with, so a is 1.
        EXPECT_EQ(clip.ctm.a, v.version >= 0x101 ? 2 : 1);
        ASSERT_NE(page.actions, nullptr);
        EXPECT_EQ(page.actions->action->size(), 2u);

        // The time line must be there in 1.2 and absent before it; a time line bound too early
        // fails just as a missing one does.
        ASSERT_EQ(page.timeLine != nullptr, v.version >= 0x102);
        // Ends the pass for 1.0 and 1.1, which have no animations to examine.
        if (page.timeLine == nullptr)
            continue;
        const CXEKAnimationSet* set = page.timeLine->sets->front();
        EXPECT_EQ(*set->refIDList, (std::vector<int>{10, 11}));
        EXPECT_EQ(set->trigger, 3);
        ASSERT_EQ(set->animations->size(), 4u);
        // The animations keep document order, and the static_casts below depend on it: index 0 is
        // the simple animation, index 1 the motion animation.
        const int kinds[] = {CXEKAnimation::kSimple, CXEKAnimation::kMotion, CXEKAnimation::kSet,
                             CXEKAnimation::kColor};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((*set->animations)[i]->GetKind(), kinds[i]);
        const auto* simple = static_cast<const CXEKSimpleAnimation*>((*set->animations)[0]);
        EXPECT_EQ(simple->attributeName, L"Alpha");
        EXPECT_EQ(simple->begin.value, 500);
        EXPECT_EQ(simple->duration.value, 250);
        EXPECT_TRUE(simple->repeatCount.indefinite);
        EXPECT_EQ(simple->fill, 1);
        const auto* motion = static_cast<const CXEKMotionAnimation*>((*set->animations)[1]);
        EXPECT_EQ(motion->rotateType, 1);
        EXPECT_EQ(motion->rotateAngle, 90);
        EXPECT_EQ(motion->additive, 1);
    }
}

TEST_F(PageSchemaTest, PlantedFaultsGiveTheirCodes)
{
    // Kept apart from the bodies so that each case shows only what lies inside the page. The
    // closing tag is added in the loop.
    const std::string head = "<Page>";
    // Opens a layer and a block but closes neither; each case that uses it must supply the closing
    // tags itself.
    const std::string object = "<Layer><PageBlock ID='1'>";
    const struct {
        int32_t version;
        std::string body;
        // The complete log in order, entries joined by "; ", so one extra or reordered entry fails
        // the case. An entry holds two numbers, a name and, after the @, a path; some leave the
        // name or path empty. One fault can cause a second entry: an Animation without Trigger
        // logs 1009 for the attribute, is dropped, and then logs 1010 because TimeLine is left
        // without an Animation.
        const wchar_t* log;
    } cases[] = {
        {0x101, "<TimeLine><Animation RefIDList='1' Trigger='Click'/></TimeLine>", L"2:1003:TimeLine@/Page"},
        {0x102, "<TimeLine><Animation RefIDList='1'><MotionAnimation/></Animation></TimeLine>",
         L"2:1009:Trigger@/Page/TimeLine/Animation; 2:1010:Animation@/Page/TimeLine"},
        {0x102,
         "<TimeLine><Animation RefIDList='1' Trigger='PARALLEL'><SimpleAnimation/><MotionAnimation/>"
         "</Animation></TimeLine>",
         L"2:1009:AttributeName@/Page/TimeLine/Animation/SimpleAnimation"},
        {0x102, "<Content/><Content/>", L"2:1008:Content@/Page"},
        {0x102, "<Content>" + object + "<PageObject ID='2' Boundary='0 0 1 1'/></PageBlock></Layer></Content>",
         L"2:1009:BaseRef@/Page/Content/Layer/PageBlock/PageObject"},
        // Newer writers leave the Boundary out: the object reads without a word.
        {0x102, "<Content>" + object + "<PageObject ID='2' BaseRef='3'/></PageBlock></Layer></Content>", L""},
        {0x100,
         "<Content>" + object +
             "<PageObject ID='2' BaseRef='3' Boundary='0 0 1 1'><Clips>"
             "<Area PageObject='4' CTM='1 0 0 1 0 0'/></Clips></PageObject></PageBlock></Layer></Content>",
         L"2:1002:ID@; 2:1002:CTM@"},
        {0x102,
         "<Content>" + object +
             "<PageObject ID='2' BaseRef='3' Boundary='0 0 1 1'><Clips/></PageObject>"
             "</PageBlock></Layer></Content>",
         L"2:1010:Area@/Page/Content/Layer/PageBlock/PageObject/Clips"},
        {0x102, "<Actions><Action Event='ME'><Goto/></Action></Actions>",
         L"2:1010:Dest@/Page/Actions/Action/Goto; 2:1090:@; 2:1023:Action@/Page/Actions/Action; "
         L"2:1010:Action@/Page/Actions"},
        {0x102, "<Actions><Action Event='ME'><Region/><URI URI='u'/></Action></Actions>",
         L"2:1010:Area@/Page/Actions/Action/Region"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Names the index of the failing case, since the rows have no label of their own.
        SCOPED_TRACE(i);
        CXEKPage page;
        int result = -1;
        EXPECT_EQ(LoadPage(cases[i].version, head + cases[i].body + "</Page>", page, &result), cases[i].log);
        // Faults inside a readable part are reported in the log alone: the load still returns 0 in
        // each of these cases.
        EXPECT_EQ(result, 0);
    }
    // A failed part reports the page's own location.
    CXEKPage page;
    int result = -1;
    // The XML breaks off with both elements open, so this is a failure of the part itself and
    // shows in the result, unlike the cases above.
    LoadPage(0x102, "<Page><Content>", page, &result);
    EXPECT_NE(result, 0);
    // Neither a context nor a path has been set here, and LoadContent must answer with an error
    // instead of using them.
    CXEKPage nowhere;
    EXPECT_NE(nowhere.LoadContent(), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
