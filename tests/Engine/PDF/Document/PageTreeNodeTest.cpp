#include "Engine/PDF/Document/PageTreeNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine/PDF/Document/CatalogState.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "support/pdf/PdfPageTreeBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kObjectLimit = 1000;

struct TreeCase {
    std::string name;
    // Builds the tree under object 2 (the catalog's Pages).
    std::function<void(CPdfPageTreeBuilder&, CPdfDocumentDouble&)> build;
    int pageCount;
    // Page object numbers by index as the tree records them; 0 unknown.
    std::vector<int> objects;
    // Page objects that get no index.
    std::vector<int> unindexed;
};

class PageTreeCases : public testing::TestWithParam<TreeCase> {};

TEST_P(PageTreeCases, IndexesAndObjectNumbers)
{
    const TreeCase& c = GetParam();
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    c.build(tree, doc);
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    ASSERT_EQ(catalog.PageCount(), c.pageCount);
    ASSERT_NE(catalog.TreeRoot(), nullptr);
    for (size_t i = 0; i < c.objects.size(); ++i) {
        const int index = static_cast<int>(i);
        EXPECT_EQ(catalog.TreeRoot()->FindNode(index)->ObjectNumberAt(index), c.objects[i]) << "index " << i;
        if (c.objects[i] > 0) {
            // The first index recorded for an object number is kept.
            int first = 0;
            while (c.objects[static_cast<size_t>(first)] != c.objects[i])
                ++first;
            EXPECT_EQ(catalog.PageIndexOf(c.objects[i]), first) << "object " << c.objects[i];
            CDPKPage* page = catalog.PageAt(index);
            ASSERT_NE(page, nullptr) << "index " << i;
            int number = 0;
            page->GetObjectRef(&number, nullptr);
            EXPECT_EQ(number, c.objects[i]);
        }
    }
    for (int object : c.unindexed)
        EXPECT_EQ(catalog.PageIndexOf(object), -1) << "object " << object;

    // The kids are read as far as the pages asked for: asked from the last
    // page back, the tree numbers its pages as it does from the first on.
    DPKCatalogState backwards;
    ASSERT_EQ(backwards.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    for (size_t i = c.objects.size(); i-- > 0;) {
        const int index = static_cast<int>(i);
        EXPECT_EQ(backwards.TreeRoot()->FindNode(index)->ObjectNumberAt(index), c.objects[i]) << "index " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, PageTreeCases,
    testing::Values(
        TreeCase{"Flat",
                 [](CPdfPageTreeBuilder& t, CPdfDocumentDouble&) {
                     t.Pages(2, 3, {3, 4, 5});
                     t.Page(3);
                     t.Page(4);
                     t.Page(5);
                 },
                 3,
                 {3, 4, 5},
                 {}},
        TreeCase{"TwoLevels",
                 [](CPdfPageTreeBuilder& t, CPdfDocumentDouble&) {
                     t.Pages(2, 5, {10, 5, 11});
                     t.Pages(10, 2, {3, 4});
                     t.Pages(11, 2, {6, 7});
                     for (int n : {3, 4, 5, 6, 7})
                         t.Page(n);
                 },
                 5,
                 {3, 4, 5, 6, 7},
                 {}},
        // Its pages get no index; the next Page kid takes its first index.
        TreeCase{"KidCountNotInteger",
                 [](CPdfPageTreeBuilder& t, CPdfDocumentDouble& d) {
                     t.Pages(2, 3, {10, 5, 6});
                     t.Pages(10, d.NameValue("Two"), {3, 4});
                     for (int n : {3, 4, 5, 6})
                         t.Page(n);
                 },
                 3,
                 {5, 6, 0},
                 {3, 4}},
        TreeCase{"KidOfUnknownTypeSkipped",
                 [](CPdfPageTreeBuilder& t, CPdfDocumentDouble& d) {
                     t.Pages(2, 2, {3, 9, 4});
                     d.IndirectDict(9, 0, {{"Type", d.NameValue("Annot")}});
                     t.Page(3);
                     t.Page(4);
                 },
                 2,
                 {3, 4},
                 {}},
        // The same page twice keeps its first index; the slots still count.
        TreeCase{"PageListedTwice",
                 [](CPdfPageTreeBuilder& t, CPdfDocumentDouble&) {
                     t.Pages(2, 3, {3, 3, 4});
                     t.Page(3);
                     t.Page(4);
                 },
                 3,
                 {3, 3, 4},
                 {}},
        TreeCase{"KidsBeyondCountSkipped",
                 [](CPdfPageTreeBuilder& t, CPdfDocumentDouble&) {
                     t.Pages(2, 2, {3, 4, 5, 10});
                     t.Pages(10, 1, {6});
                     for (int n : {3, 4, 5, 6})
                         t.Page(n);
                 },
                 2,
                 {3, 4},
                 {5, 6}},
        // A child claiming more pages than its parent holds only reaches
        // the parent's range.
        TreeCase{"OversizedKidCount",
                 [](CPdfPageTreeBuilder& t, CPdfDocumentDouble&) {
                     t.Pages(2, 2, {10});
                     t.Pages(10, 900, {3, 4, 5});
                     for (int n : {3, 4, 5})
                         t.Page(n);
                 },
                 2,
                 {3, 4},
                 {5}},
        // A kid leading back to the root is a kid of unknown Type.
        TreeCase{"CycleToRoot",
                 [](CPdfPageTreeBuilder& t, CPdfDocumentDouble&) {
                     t.Pages(2, 2, {3, 2, 4});
                     t.Page(3);
                     t.Page(4);
                 },
                 2,
                 {3, 4},
                 {}},
        TreeCase{"CycleThroughChild",
                 [](CPdfPageTreeBuilder& t, CPdfDocumentDouble&) {
                     t.Pages(2, 3, {10, 5});
                     t.Pages(10, 2, {3, 11});
                     t.Pages(11, 1, {4, 10});
                     for (int n : {3, 4, 5})
                         t.Page(n);
                 },
                 3,
                 {3, 4, 5},
                 {}},
        // A Pages node listed twice serves its first place only.
        TreeCase{"PagesNodeListedTwice",
                 [](CPdfPageTreeBuilder& t, CPdfDocumentDouble&) {
                     t.Pages(2, 4, {10, 10});
                     t.Pages(10, 2, {3, 4});
                     t.Page(3);
                     t.Page(4);
                 },
                 4,
                 {3, 4, 0, 0},
                 {}},
        // Two nodes over one Kids array: the second gets a range, no pages.
        TreeCase{"SharedKidsArray",
                 [](CPdfPageTreeBuilder& t, CPdfDocumentDouble& d) {
                     t.Pages(2, 4, {10, 11});
                     CDPKValue kids;
                     CDPKArray::Create(kids, &d, 1, 20, 0);
                     kids.GetArray()->Append(PdfRef(3, 0));
                     kids.GetArray()->Append(PdfRef(4, 0));
                     d.Put(20, 0, kids);
                     for (int n : {10, 11})
                         d.IndirectDict(n, 0, {{"Type", d.NameValue("Pages")}, {"Count", PdfInteger(2)},
                                               {"Kids", PdfRef(20, 0)}});
                     t.Page(3);
                     t.Page(4);
                 },
                 4,
                 {3, 4, 0, 0},
                 {}},
        // A direct page dictionary is recorded as -1 and found by walking.
        TreeCase{"DirectPage",
                 [](CPdfPageTreeBuilder& t, CPdfDocumentDouble& d) {
                     CDPKValue pages = t.Pages(2, 2, {3});
                     CDPKValue kids;
                     pages.GetDict()->Get(kids, d.Name("Kids"));
                     kids.GetArray()->Append(d.Dict({{"Type", d.NameValue("Page")}}));
                     t.Page(3);
                 },
                 2,
                 {3, -1},
                 {}}),
    [](const testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

TEST(PageTreeNodeTest, DirectPageIsMadeByWalkingTheKids)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    CDPKValue pages = tree.Pages(2, 2, {3});
    CDPKValue kids;
    pages.GetDict()->Get(kids, doc.Name("Kids"));
    kids.GetArray()->Append(doc.Dict({{"Type", doc.NameValue("Page")}, {"Rotate", PdfInteger(90)}}));
    tree.Page(3);
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    CDPKPage* page = catalog.PageAt(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetRotation(), 90);
    int number = 0;
    page->GetObjectRef(&number, nullptr);
    EXPECT_EQ(number, -1);
}

TEST(PageTreeNodeTest, LoadPageMakesOnlyThatPage)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    tree.Pages(2, 5, {10, 5, 11});
    tree.Pages(10, 2, {3, 4});
    tree.Pages(11, 2, {6, 7});
    for (int n : {3, 4, 5, 6, 7})
        tree.Page(n);
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    EXPECT_EQ(catalog.TreeRoot()->LoadPage(4), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(catalog.PeekPage(i), nullptr) << i;
    ASSERT_NE(catalog.PeekPage(4), nullptr);
    EXPECT_EQ(catalog.PeekPage(4)->ParentNode(), catalog.TreeRoot()->FindNode(4));
    EXPECT_EQ(catalog.TreeRoot()->FindNode(4)->First(), 3);
}

// Opening a book reads the root of its page tree only, and a page asked for
// reads the nodes and page objects on the way to it, not the whole tree.
TEST(PageTreeNodeTest, KidsAreReadAsFarAsThePageAskedFor)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    constexpr int kNodes = 20;
    constexpr int kPerNode = 50;
    std::vector<int> pageNumbers;
    for (int n = 0; n < kNodes; ++n) {
        CDPKValue kids = doc.Array({});
        for (int p = 0; p < kPerNode; ++p) {
            const int number = 1000 + n * kPerNode + p;
            kids.GetArray()->Append(PdfRef(number, 0));
            tree.Page(number);
            pageNumbers.push_back(number);
        }
        doc.IndirectDict(10 + n, 0,
                         {{"Type", doc.NameValue("Pages")}, {"Count", PdfInteger(kPerNode)}, {"Kids", kids}});
    }
    CDPKValue rootKids = doc.Array({});
    for (int n = 0; n < kNodes; ++n)
        rootKids.GetArray()->Append(PdfRef(10 + n, 0));
    doc.IndirectDict(2, 0,
                     {{"Type", doc.NameValue("Pages")}, {"Count", PdfInteger(kNodes * kPerNode)}, {"Kids", rootKids}});
    DPKCatalogState catalog;
    doc.loads = 0;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit * 10, nullptr), 1);
    EXPECT_LE(doc.loads, 2);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(catalog.PageAt(i), nullptr);
    EXPECT_LT(doc.loads, 20);

    // A page object's index needs the whole tree; the pages then stay
    // where they were.
    const int last = kNodes * kPerNode - 1;
    EXPECT_EQ(catalog.PageIndexOf(pageNumbers.back()), last);
    EXPECT_EQ(catalog.PageIndexOf(pageNumbers[kPerNode + 1]), kPerNode + 1);
    CDPKPage* page = catalog.PageAt(last);
    ASSERT_NE(page, nullptr);
    int number = 0;
    page->GetObjectRef(&number, nullptr);
    EXPECT_EQ(number, pageNumbers.back());
}

TEST(PageTreeNodeTest, FindNodeOutsideTheRangeIsNull)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    tree.Pages(2, 2, {3, 4});
    tree.Page(3);
    tree.Page(4);
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    EXPECT_EQ(catalog.TreeRoot()->FindNode(-1), nullptr);
    EXPECT_EQ(catalog.TreeRoot()->FindNode(2), nullptr);
    EXPECT_EQ(catalog.TreeRoot()->FindNode(1), catalog.TreeRoot());
    EXPECT_EQ(catalog.TreeRoot()->LoadPage(2), 0);
}

TEST(PageTreeNodeTest, KidsNotAnArrayEndsTheWalk)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    doc.IndirectDict(2, 0, {{"Type", doc.NameValue("Pages")}, {"Count", PdfInteger(1)}, {"Kids", PdfRef(3, 0)}});
    tree.Page(3);
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    EXPECT_FALSE(catalog.TreeRoot()->IndexKids(INT32_MAX));
    EXPECT_EQ(catalog.PageAt(0), nullptr);
}

// Nodes of Count 0 that each list all the others would make every order of
// them a path; each Pages object serves one place, so the tree stays as
// small as the file.
TEST(PageTreeNodeTest, NodesListingEachOtherStaySmall)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    constexpr int kNodes = 60;
    for (int n = 0; n < kNodes; ++n) {
        CDPKValue kids = doc.Array({});
        for (int k = 0; k < kNodes; ++k)
            kids.GetArray()->Append(PdfRef(10 + k, 0));
        kids.GetArray()->Append(PdfRef(5, 0));
        doc.IndirectDict(10 + n, 0,
                         {{"Type", doc.NameValue("Pages")}, {"Count", PdfInteger(n == 0 ? 1 : 0)}, {"Kids", kids}});
    }
    tree.Page(5);
    tree.Pages(2, 1, {10});
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    EXPECT_EQ(catalog.PageIndexOf(5), 0);
    ASSERT_NE(catalog.PageAt(0), nullptr);
}

// A chain of Pages nodes deeper than the limit is cut there without running
// the stack out.
TEST(PageTreeNodeTest, DeepChainIsCut)
{
    CPdfDocumentDouble doc;
    CPdfPageTreeBuilder tree(doc);
    const int depth = CDPKPageTreeNode::kMaxDepth + 50;
    for (int level = 0; level < depth; ++level)
        tree.Pages(10 + level, 1, {10 + level + 1});
    tree.Page(10 + depth);
    tree.Pages(2, 1, {10});
    DPKCatalogState catalog;
    ASSERT_EQ(catalog.ReadCatalog(&doc, tree.Catalog(2), nullptr, kObjectLimit, nullptr), 1);
    EXPECT_EQ(catalog.PageIndexOf(10 + depth), -1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
