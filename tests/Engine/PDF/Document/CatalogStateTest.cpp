/*
 * Checks how a catalog and its page tree become a page count, page objects, page boxes and named
 * destinations. The tests build a small document with the page tree builder, read its catalog with
 * ReadCatalog and then question the catalog state, mostly by page index. Pages are made on first
 * request and kept in a slot per index, and the tests follow them from there through caching to
 * release. No state is shared between tests, and the catalog state is declared after the document
 * and the builder, so it is destroyed while both still exist.
 */
#include "Engine/PDF/Document/CatalogState.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Document/Page.h"
#include "support/pdf/PdfPageTreeBuilder.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Far above the page counts of the ordinary trees, so the limit matters only where a case sets out
// to exceed it.
constexpr int kObjectLimit = 1000;

// Five pages under two levels; page i is object 3 + i.
void FivePages(CPdfPageTreeBuilder& tree)
{
    // Object 5 hangs directly between two nodes, so page order 3, 4, 5, 6, 7 comes out only if
    // both depths are walked in Kids order. The MediaBox stands on the root alone and reaches the
    // pages by inheritance.
    tree.Pages(2, 5, {10, 5, 11}, {{"MediaBox", PdfNumbers({0, 0, 500, 700})}});
    tree.Pages(10, 2, {3, 4});
    tree.Pages(11, 2, {6, 7});
    for (int n : {3, 4, 5, 6})
        tree.Page(n);
    tree.Page(7, {{"CropBox", PdfNumbers({10, 20, 210, 320})}, {"Rotate", PdfInteger(90)}});
}

TEST(CatalogStateTest, RootMustBeACatalog)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    FivePages(tree);
    DPKCatalogState catalog;
    // Pages leads to a sound tree here, so the wrong Type alone must cause the refusal.
    CDPKValue notCatalog = doc.Dict({{"Type", doc.NameValue("Pages")}, {"Pages", PdfRef(2, 0)}});
    EXPECT_EQ(catalog.ReadCatalog(&doc, notCatalog, nullptr, kObjectLimit, nullptr), 0);
    EXPECT_EQ(catalog.ReadCatalog(&doc, CDPKValue::Null(), nullptr, kObjectLimit, nullptr), 0);
    EXPECT_FALSE(catalog.IsLoaded());
    // The same state object loads after two refusals, so a failed read leaves nothing behind that
    // blocks a later one.
    EXPECT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    EXPECT_EQ(catalog.PageCount(), 5);
}

// The page count sizes the page table and the box caches: an integer no
// larger than the objects the file declares is taken; any other Count is
// damage, and the tree's pages are counted instead.
TEST(CatalogStateTest, UnusablePageCountIsCounted)
{
    // The tree holds one page, so a refused Count shows as 1 and an accepted one as itself. With
    // limit 10, a Count of 11 gives 1, but a Count of 10 gives 10 although only one page exists. A
    // real is refused even when its value is whole, and 0 is accepted as an empty document.
    struct Case {
        const char* name;
        CDPKValue count;
        int limit;
        int pages;
    } cases[] = {
        {"real", PdfReal(5.0), kObjectLimit, 1},
        {"negative", PdfInteger(-1), kObjectLimit, 1},
        {"above the objects declared", PdfInteger(2000000000), kObjectLimit, 1},
        {"one above the limit", PdfInteger(11), 10, 1},
        {"at the limit", PdfInteger(10), 10, 10},
        {"zero", PdfInteger(0), kObjectLimit, 0},
    };
    for (const Case& c : cases) {
        CPdfDocumentDouble doc;
        CPdfPageTreeBuilder tree(doc);
        tree.Pages(2, c.count, {3});
        tree.Page(3);
        DPKCatalogState catalog;
        EXPECT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, c.limit, nullptr), 1) << c.name;
        EXPECT_EQ(catalog.PageCount(), c.pages) << c.name;
    }
}

TEST(CatalogStateTest, PagesNotADictionaryFailsWithoutHints)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    DPKCatalogState catalog;
    // Object 2 was never put into the document, so Pages leads to nothing, and there are no hints
    // to take the pages from instead.
    EXPECT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 0);
}

// A linearized file's page count comes from the linearization dictionary,
// and its pages from the hint table, whatever its Pages entry holds.
TEST(CatalogStateTest, LinearizedFileWithBrokenPagesOpensThroughTheHints)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    tree.Page(3, {{"Rotate", PdfInteger(180)}});
    tree.Page(4);
    doc.Put(2, 0, PdfInteger(7)); // Pages is no dictionary
    DPKLinearizationHints hints;
    hints.pageCount = 2;
    hints.pageObjects = {3, 4};
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), &hints, kObjectLimit, nullptr), 1);
    EXPECT_EQ(catalog.PageCount(), 2);
    EXPECT_EQ(catalog.TreeRoot(), nullptr);
    CDPKPage* first = catalog.PageAt(0);
    ASSERT_NE(first, nullptr);
    // Only object 3 carries this rotation, which shows that slot 0 was filled from the first
    // hinted object.
    EXPECT_EQ(first->GetRotation(), 180);
    ASSERT_NE(catalog.PageAt(1), nullptr);
    // With no tree to search, the index can come only from the hinted object numbers.
    EXPECT_EQ(catalog.PageIndexOf(4), 1);
}

TEST(CatalogStateTest, PageAtMakesEachPageOnce)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    FivePages(tree);
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    // Valid indexes are 0 to 4; both neighbours give null.
    EXPECT_EQ(catalog.PageAt(-1), nullptr);
    EXPECT_EQ(catalog.PageAt(5), nullptr);
    CDPKPage* page = catalog.PageAt(2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(catalog.PageAt(2), page);
    // Still 1 after two requests: PageAt adds no reference per call, so a caller that wants to
    // keep the page takes its own with AddRef.
    EXPECT_EQ(page->GetRefCount(), 1);
    EXPECT_EQ(page->Index(), 2);
}

TEST(CatalogStateTest, PageIndexOfObjectNumber)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    FivePages(tree);
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    EXPECT_EQ(catalog.PageIndexOf(5), 2);
    // Object 10 exists but is an inner node and not a page, so it gets the same answer as the
    // absent object 99.
    EXPECT_EQ(catalog.PageIndexOf(10), -1);
    EXPECT_EQ(catalog.PageIndexOf(99), -1);
}

TEST(CatalogStateTest, CachedBoxesAreThePageBoxesOfKindsOneAndZero)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    FivePages(tree);
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    EXPECT_EQ(catalog.GetCachedVisibleBox(-1), nullptr);
    EXPECT_EQ(catalog.GetCachedMediaBox(5), nullptr);
    // Index 0 has only the inherited MediaBox; index 4 adds a CropBox and a rotation.
    for (int index : {0, 4}) {
        // The first request makes the page; later ones hand out the same
        // rectangle.
        const DPKRect* visible = catalog.GetCachedVisibleBox(index);
        const DPKRect* media = catalog.GetCachedMediaBox(index);
        ASSERT_NE(visible, nullptr);
        ASSERT_NE(media, nullptr);
        EXPECT_EQ(catalog.GetCachedVisibleBox(index), visible);
        EXPECT_EQ(catalog.GetCachedMediaBox(index), media);
        DPKRect expected;
        // PeekPage gives null for a page not yet made, so this relies on the cached box requests
        // above having made it.
        catalog.PeekPage(index)->GetBox(1, &expected);
        EXPECT_EQ(visible->top, expected.top);
        EXPECT_EQ(visible->right, expected.right);
        catalog.PeekPage(index)->GetBox(0, &expected);
        EXPECT_EQ(media->left, expected.left);
        EXPECT_EQ(media->top, expected.top);
        EXPECT_EQ(media->right, expected.right);
        EXPECT_EQ(media->bottom, expected.bottom);
    }
    // Page 4: crop box 200 x 300 turned by Rotate 90; the inherited MediaBox
    // relative to it.
    const DPKRect* visible = catalog.GetCachedVisibleBox(4);
    EXPECT_EQ(visible->top, 200);
    EXPECT_EQ(visible->right, 300);
    const DPKRect* media = catalog.GetCachedMediaBox(4);
    // Measured from the crop corner (10, 20), the MediaBox 0 0 500 700 has left -10 and bottom
    // -20. The quarter turn swaps the other two: 500 - 10 = 490 becomes the top and 700 - 20 = 680
    // the right.
    EXPECT_EQ(media->left, -10);
    EXPECT_EQ(media->top, 490);
    EXPECT_EQ(media->right, 680);
    EXPECT_EQ(media->bottom, -20);
}

TEST(CatalogStateTest, ReleasedPageLeavesItsSlotAndIsMadeAgain)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    FivePages(tree);
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    CDPKPage* page = catalog.PageAt(1);
    ASSERT_NE(page, nullptr);
    page->AddRef();
    // Release returns the count that is left. The slot keeps the page at 1 and is emptied when the
    // count reaches 0.
    EXPECT_EQ(page->Release(), 1);
    EXPECT_EQ(catalog.PeekPage(1), page);
    EXPECT_EQ(page->Release(), 0);
    EXPECT_EQ(catalog.PeekPage(1), nullptr);
    // Tested only for not being null, since the new page may get the old one's address.
    EXPECT_NE(catalog.PageAt(1), nullptr);
}

TEST(CatalogStateTest, NamedDestinationFromTheDestsDictionary)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    FivePages(tree);
    // A key whose value is null must read the same as a key that is absent.
    CDPKValue dests = doc.Dict({{"Intro", tree.Refs({3})}, {"Gone", CDPKValue::Null()}});
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2, {{"Dests", dests}}), nullptr, kObjectLimit, nullptr), 1);
    EXPECT_TRUE(catalog.FindNamedDestination("Intro").IsArray());
    EXPECT_TRUE(catalog.FindNamedDestination("Gone").IsNull());
    EXPECT_TRUE(catalog.FindNamedDestination("Absent").IsNull());
}

// Inherited attributes flow from the nodes to the pages.
TEST(CatalogStateTest, InheritedAttributes)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    CDPKValue resources = doc.Dict({{"ProcSet", doc.Array({doc.NameValue("PDF")})}});
    tree.Pages(2, 3, {10, 5},
               {{"MediaBox", PdfNumbers({0, 0, 400, 600})},
                {"Rotate", PdfInteger(270)},
                {"Resources", resources}});
    tree.Pages(10, 2, {3, 4}, {{"CropBox", PdfNumbers({50, 50, 350, 550})}});
    tree.Page(3);
    // The Rotate of 0 is written out, so it must override the inherited 270 and not be taken for a
    // missing entry.
    tree.Page(4, {{"MediaBox", PdfNumbers({0, 0, 300, 300})}, {"Rotate", PdfInteger(0)}});
    tree.Page(5);
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    // Rectangles are left, top, right, bottom. Page 0 keeps its node's CropBox whole, as it lies
    // inside the MediaBox. Page 1 has that box cut at 300 on the right and at the top. Page 2
    // hangs on the root, has no CropBox and shows the full MediaBox.
    struct Expect {
        int index;
        DPKRect visible;
        int rotate;
    } expects[] = {
        {0, {50, 550, 350, 50}, 270},
        {1, {50, 300, 300, 50}, 0}, // the node's CropBox, cut to the page's own MediaBox
        {2, {0, 600, 400, 0}, 270},
    };
    for (const Expect& e : expects) {
        CDPKPage* page = catalog.PageAt(e.index);
        ASSERT_NE(page, nullptr);
        DPKRect visible;
        // Kind 2 answers in the page's own coordinates: page 0 keeps 50, 550, 350, 50 despite its
        // rotation of 270, where kind 1 gives the turned box.
        page->GetBox(2, &visible);
        EXPECT_EQ(visible.left, e.visible.left) << e.index;
        EXPECT_EQ(visible.top, e.visible.top) << e.index;
        EXPECT_EQ(visible.right, e.visible.right) << e.index;
        EXPECT_EQ(visible.bottom, e.visible.bottom) << e.index;
        EXPECT_EQ(page->GetRotation(), e.rotate) << e.index;
        // Only the root holds Resources, two levels above pages 0 and 1 and one above page 2.
        EXPECT_TRUE(page->Attributes()->GetResources().IsDict()) << e.index;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
