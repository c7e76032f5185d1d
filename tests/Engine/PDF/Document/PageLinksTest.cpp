// A page's links and annotation list: the records GetLinks hands out, the
// change states that creating and removing the list move, and what the page
// queues for the save.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Action/Action.h"
#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Render/RenderCache.h"
#include "support/pdf/PdfMemoryDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

// Page 1 (object 3) has the annotations; page 2 (object 4) has none.
std::string Book(const std::string& annots, const std::map<int, std::string>& extra = {})
{
    // Extra objects go in first, so the catalog replaces an extra numbered 1. The tests number
    // theirs from 10 up to stay clear of the catalog and the pages.
    std::map<int, std::string> objects = extra;
    objects[1] = "<</Type/Catalog/Pages 2 0 R>>";
    // An empty string leaves the Annots key out altogether, which is a different case from an
    // empty array.
    AddPdfPages(objects, 3, 2, 5, {{0, annots.empty() ? "" : "/Annots " + annots}});
    return PdfFileOfObjects(objects);
}

class PageLinksTest : public testing::Test {
protected:
    // Each call replaces the fixture's document and destroys the one before, so a page or list
    // obtained earlier must not be used after another Open.
    CDPKPage& Open(const std::string& bytes, int number = 1)
    {
        book = std::make_unique<PdfMemoryDocument>(bytes);
        EXPECT_TRUE(book->opened);
        return *static_cast<CDPKPage*>(book->document->GetPage(number)->GetInterface(kDPKPageInterfaceObject));
    }
    // Looks at the page's dictionary and not at the list object, so it shows whether the entry
    // itself was added or taken out. None and null both count as absent.
    static bool HasAnnots(CDPKPage& page)
    {
        CDPKValue annots;
        page.Dictionary().GetDict()->GetRaw(annots, DPKNames::Annots);
        return !annots.IsNone() && !annots.IsNull();
    }

    std::unique_ptr<PdfMemoryDocument> book;
};

TEST_F(PageLinksTest, OneRecordPerAnnotationWithTheLinksBlocks)
{
    CDPKPage& page = Open(Book("[<</Subtype/Text/Rect[1 2 3 4]>> <</Subtype/Link/Rect[10 20 30 40]/A<</S/URI/URI"
                               "(http://a.b)>>>> <</Subtype/Link/Rect[0 0 1 1]/Dest(missing)>> <</Subtype/Link/Rect[0 "
                               "0 1 1]/Dest[1/Fit]>> <</Subtype/Link/Rect[0 0 1 1]/A<</S/Named/N/NextPage>>>> "
                               "<</Subtype/Link/Rect[0 0 1 1]>>]"));
    ASSERT_NE(page.GetAnnotList(), nullptr);
    __DPK_LINKINFO* records = nullptr;
    int count = 0;
    ASSERT_EQ(page.GetLinks(&records, &count), 1);
    ASSERT_EQ(count, 6);
    // Annotations that are no links still get a record, with kind 0 and no data, so record indexes
    // match the Annots array. A link whose named destination is missing keeps the GoTo kind but
    // has no block, so data must be checked before use even when the kind is set. A named action
    // carries no block either.
    const struct {
        int kind;
        bool data;
    } expected[] = {
        {0, false}, {kDPKActionURI, true}, {kDPKActionGoTo, false}, {kDPKActionGoTo, true}, {kDPKActionNamed, false},
        {0, false}};
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(records[i].actionKind, expected[i].kind) << i;
        EXPECT_EQ(records[i].data != nullptr, expected[i].data) << i;
    }
    EXPECT_EQ(records[0].rectangle.top, 4);
    EXPECT_EQ(records[1].rectangle.left, 10);
    EXPECT_EQ(std::wstring(static_cast<__DPK_URIINFO*>(records[1].data)->uri), L"http://a.b");
    // The destination array counts pages from 0 and the record from 1, so [1/Fit] gives page 2.
    EXPECT_EQ(static_cast<__DPK_GOTOINFO*>(records[3].data)->page, 2);
    // The URI and GoTo blocks are read before this call, since the records and their data are not
    // to be used once freed.
    EXPECT_EQ(page.FreeLinks(records, count), 1);

    DPKRect hit;
    CDPKAction* action = nullptr;
    ASSERT_NE(page.HitTestLink(20, 30, &hit, &action), nullptr);
    EXPECT_EQ(hit.right, 30);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetType(), kDPKActionURI);
    // The point (2, 3) lies inside the Text annotation's rectangle [1 2 3 4], but only links are
    // hit.
    EXPECT_EQ(page.HitTestLink(2, 3, &hit, &action), nullptr);

    CDPKPage& empty = *static_cast<CDPKPage*>(book->document->GetPage(2)->GetInterface(kDPKPageInterfaceObject));
    // The odd start value shows that GetLinks leaves the count alone when it returns 0. Removing a
    // list the page never had queues nothing.
    count = -7;
    EXPECT_EQ(empty.GetAnnotList(), nullptr);
    EXPECT_EQ(empty.GetLinks(&records, &count), 0);
    EXPECT_EQ(count, -7);
    empty.RemoveAnnotList();
    empty.QueueChanges();
    EXPECT_TRUE(book->document->Queue().empty());
}

// Creating a list writes Annots into the page at once and marks the page changed; a second call
// returns the same list. Since the file never held this list, removing it drops the object
// entirely and takes the page back to unchanged, leaving nothing to save.
TEST_F(PageLinksTest, ANewListRemovedLeavesThePageUnchanged)
{
    CDPKPage& page = Open(Book(""));
    EXPECT_EQ(page.GetAnnotList(), nullptr);
    IDPKAnnotList* list = page.CreateAnnotList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(page.CreateAnnotList(), list);
    EXPECT_EQ(page.GetChangeState(), kDPKChangeChanged);
    EXPECT_EQ(page.AnnotList()->GetChangeState(), kDPKChangeNew);
    EXPECT_TRUE(HasAnnots(page));
    page.RemoveAnnotList();
    EXPECT_EQ(page.AnnotList(), nullptr);
    EXPECT_EQ(page.GetChangeState(), kDPKChangeNone);
    EXPECT_FALSE(HasAnnots(page));
    page.QueueChanges();
    EXPECT_TRUE(book->document->Queue().empty());
}

// Annotations read from the file: removing them frees their objects (and an
// Annots array of its own) and rewrites the page without Annots.
TEST_F(PageLinksTest, RemovingAnnotationsOfTheFileQueuesThem)
{
    // The same three annotations are tried with the array written directly in the page and with
    // the array as object 12, which then has to be freed as well.
    for (const bool ownArray : {false, true}) {
        const std::map<int, std::string> extra = {{10, "<</Subtype/Link/Rect[0 0 9 9]/Dest[0/Fit]>>"},
                                                  {11, "<</Subtype/Text/Rect[0 0 9 9]>>"},
                                                  {12, "[10 0 R 11 0 R <</Subtype/Square/Rect[0 0 1 1]>>]"}};
        CDPKPage& page = Open(Book(ownArray ? "12 0 R" : "[10 0 R 11 0 R <</Subtype/Square/Rect[0 0 1 1]>>]", extra));
        IDPKAnnotList* list = page.GetAnnotList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetCount(), 3);
        page.RemoveAnnotList();
        // After removal GetAnnotList returns null, while AnnotList still gives the list object,
        // now marked deleted. It is kept because the file's objects must still be freed.
        EXPECT_EQ(page.GetAnnotList(), nullptr);
        EXPECT_EQ(page.AnnotList()->GetChangeState(), kDPKChangeDeleted);
        EXPECT_EQ(page.GetChangeState(), kDPKChangeChanged);
        // The direct Square has no number to free.
        ASSERT_EQ(book->document->Queue().size(), 2u);
        // Removal has already queued objects 10 and 11. This call adds the page, and object 12
        // before it if the array has its own number: 2 + 1 = 3 entries, or 2 + 1 + 1 = 4.
        page.QueueChanges();
        const auto& queue = book->document->Queue();
        ASSERT_EQ(queue.size(), ownArray ? 4u : 3u);
        // Stops one short of the end, because the last entry is the rewritten page, object 3, and
        // those before it are the freed objects.
        for (size_t i = 0; i + 1 < queue.size(); ++i)
            EXPECT_EQ(queue[i]->changeKind, CDPKNewObject::kFreed) << i;
        EXPECT_EQ(queue.back()->changeKind, CDPKNewObject::kChanged);
        EXPECT_EQ(queue.back()->value.GetObject()->GetObjNum(), 3);
        EXPECT_FALSE(HasAnnots(page));

        // The removed list comes back, changed, with the page changed.
        EXPECT_EQ(page.CreateAnnotList(), static_cast<IDPKAnnotList*>(page.AnnotList()));
        EXPECT_EQ(page.AnnotList()->GetChangeState(), kDPKChangeChanged);
        // Only the list returns; the three removed annotations do not.
        EXPECT_EQ(page.AnnotList()->GetCount(), 0);
    }
}

// Rendering a page puts each appearance into a batch of its own after the
// page's content, with the annotation's visible flag.
TEST_F(PageLinksTest, AppearancesAreRenderedAfterThePageContent)
{
    // Both appearances share form 20, whose Length of 14 must match the bytes of "0 0 10 10 re f".
    // The Text annotation has no AP and so gives no batch: three annotations, two batches.
    CDPKPage& page =
        Open(Book("[<</Subtype/Square/Rect[10 10 110 60]/AP<</N 20 0 R>>>> <</Subtype/Text/Rect[0 0 1 1]>> "
                  "<</Subtype/Circle/Rect[0 0 50 50]/AP<</N 20 0 R>>>>]",
                  {{20, "<</BBox[0 0 100 50]/Length 14>>stream\n0 0 10 10 re f\nendstream"}}));
    ASSERT_NE(page.GetAnnotList(), nullptr);
    // Index 2 is the Circle. Hiding it does not drop its batch, which is still built and carries
    // visible 0.
    page.GetAnnotList()->GetAt(2)->SetVisible(false);
    ASSERT_EQ(page.Interpret(DPK_MODE_RENDER), 1);
    CDPKRenderCache* cache = page.GetRenderCache();
    ASSERT_NE(cache, nullptr);
    std::vector<CDPKResourceUseList*> batches;
    // The cache can hold other entries besides the appearances, so the key picks out the
    // annotation batches, in cache order.
    for (int i = 0; i < cache->GetEntryCount(); ++i) {
        if (cache->GetEntry(i)->key == CDPKResourceUseList::kKeyAnnotation)
            batches.push_back(cache->GetEntry(i));
    }
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_STREQ(batches[0]->GetName(), "AnnotContent");
    EXPECT_GE(batches[0]->Count(), 1);
    EXPECT_EQ(batches[0]->visible, 1);
    EXPECT_EQ(batches[1]->visible, 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
